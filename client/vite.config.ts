import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { readClientBuildSettings, settingsPath } from "./tooling/build-settings";
import { instrumentSerifFonts } from "./tooling/fonts-plugin";

const settings = readClientBuildSettings(
  settingsPath(fileURLToPath(new URL(".", import.meta.url))),
);

export default defineConfig({
  // Relative, so the same files work at plova://app/ and under /app/ on the local server.
  base: "./",
  plugins: [react(), instrumentSerifFonts()],
  define: {
    __PLOVA_BUILD_SETTINGS__: JSON.stringify(settings),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    // Every chunk becomes one /assets/<name>-<8 hash chars>.js file.
    rollupOptions: {
      output: {
        // Letters and digits only, so "name-hash.js" splits unambiguously at the last hyphen.
        hashCharacters: "base36",
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: "assets/[name]-[hash:8][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["tests/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/setup.ts"],
  },
});
