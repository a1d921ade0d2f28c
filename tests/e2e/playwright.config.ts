// End-to-end runs of the built web client in Debian's Chromium against the local backend.
// scripts/test.d/40-e2e starts the backend, builds the client and sets the PLOVA_E2E_* values.
import { defineConfig } from "@playwright/test";

const spki = process.env.PLOVA_E2E_SPKI ?? "";

export default defineConfig({
  testDir: "./web",
  outputDir: "../../build/e2e/test-results",
  timeout: 60_000,
  expect: { timeout: 15_000 },
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [["list"]],
  use: {
    baseURL: process.env.PLOVA_E2E_APP_URL,
    headless: true,
    // TLS stays checked: the launch flag below trusts exactly the local server's key.
    ignoreHTTPSErrors: false,
    trace: "retain-on-failure",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        ...(spki ? [`--ignore-certificate-errors-spki-list=${spki}`] : []),
      ],
    },
  },
});
