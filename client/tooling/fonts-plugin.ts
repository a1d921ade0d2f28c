// Ships the Instrument Serif faces and their licence under /fonts/, copied at build time from
// the npm package that carries them under the SIL Open Font License.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

const FILES: Array<[string, string]> = [
  ["files/instrument-serif-latin-400-normal.woff2", "fonts/InstrumentSerif-Regular.woff2"],
  ["files/instrument-serif-latin-400-italic.woff2", "fonts/InstrumentSerif-Italic.woff2"],
  ["LICENSE", "fonts/INSTRUMENT_SERIF_LICENSE.txt"],
];

const FONT_FACES = [
  ["normal", "fonts/InstrumentSerif-Regular.woff2"],
  ["italic", "fonts/InstrumentSerif-Italic.woff2"],
]
  .map(
    ([style, file]) =>
      `@font-face{font-family:"Instrument Serif";font-style:${style};font-weight:400;` +
      `font-display:swap;src:url("${file}") format("woff2")}`,
  )
  .join("");

export function instrumentSerifFonts(): Plugin {
  const require = createRequire(import.meta.url);
  const packageDir = dirname(require.resolve("@fontsource/instrument-serif/package.json"));
  const read = (from: string) => readFileSync(join(packageDir, from));
  return {
    name: "plova-instrument-serif",
    generateBundle() {
      for (const [from, to] of FILES) {
        this.emitFile({ type: "asset", fileName: to, source: read(from) });
      }
    },
    // Declared here rather than in index.html's own style so the CSS pipeline doesn't try to
    // resolve the font addresses, which only exist in the output.
    transformIndexHtml: {
      order: "post",
      handler: () => [{ tag: "style", children: FONT_FACES, injectTo: "head" }],
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const match = FILES.find(([, to]) => request.url?.endsWith(`/${to}`));
        if (!match) return next();
        response.setHeader("Content-Type", contentType(match[1]));
        response.end(read(match[0]));
      });
    },
  };
}

function contentType(file: string): string {
  return file.endsWith(".woff2") ? "font/woff2" : "text/plain; charset=utf-8";
}
