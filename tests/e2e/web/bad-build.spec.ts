// A build whose settings carry a service-role key must refuse to connect and say so. The build
// is served from disk through request interception: it never reaches a backend.
import { readdirSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { join, normalize } from "node:path";
import { expect, test } from "@playwright/test";

const dist = process.env.PLOVA_E2E_BAD_DIST;
const ORIGIN = "https://bad-build.plova.test";
// The desktop host's content policy for its own origin (the backend domains don't matter here).
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
  "img-src 'self' data: https:; connect-src 'self'; object-src 'none'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";
const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".woff2": "font/woff2",
  ".txt": "text/plain",
};

test("a service-role key in the build settings shows “This build can't connect”", async ({
  page,
}) => {
  test.skip(!dist, "PLOVA_E2E_BAD_DIST is not set (run scripts/test.d/40-e2e)");
  const requestsElsewhere: string[] = [];
  const refused: string[] = [];
  const loaded: string[] = [];
  page.on("response", (response) => {
    if (response.ok()) loaded.push(new URL(response.url()).pathname);
  });
  page.on("console", (message) => {
    if (/Refused to|Content Security Policy/i.test(message.text())) refused.push(message.text());
  });
  page.on("request", (request) => {
    if (!request.url().startsWith(ORIGIN)) requestsElsewhere.push(request.url());
  });
  await page.route(`${ORIGIN}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname.replace(/^\/app\/?/, "") || "index.html";
    const file = normalize(join(dist!, path));
    if (!file.startsWith(normalize(dist!))) return route.fulfill({ status: 404 });
    try {
      const body = await readFile(file);
      const type = TYPES[file.slice(file.lastIndexOf("."))] ?? "application/octet-stream";
      return route.fulfill({
        status: 200,
        body,
        contentType: type,
        headers: { "Content-Security-Policy": POLICY },
      });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });

  await page.goto(`${ORIGIN}/app/`);
  await expect(page.getByRole("heading", { name: "This build can't connect" })).toBeVisible();
  await expect(page.getByText("The backend key is a secret (service role) key.")).toBeVisible();
  expect(requestsElsewhere).toEqual([]);
  // Under the host's content policy nothing was refused: no inline script, the theme's inline
  // style, the fonts and the heartbeat worker are all allowed.
  await expect(page.locator("style#qbzm-theme")).toHaveCount(1);
  await page.evaluate(() => document.fonts.load('16px "Instrument Serif"'));
  expect(refused).toEqual([]);
  expect(loaded).toEqual(
    expect.arrayContaining([
      "/app/realtime-heartbeat.js",
      "/app/fonts/InstrumentSerif-Regular.woff2",
    ]),
  );

  // The secret key itself never made it into the files.
  const secret = process.env.PLOVA_E2E_BAD_KEY;
  expect(secret).toBeTruthy();
  for (const name of readdirSync(join(dist!, "assets"))) {
    expect(await readFile(join(dist!, "assets", name), "utf8")).not.toContain(secret!);
  }
});
