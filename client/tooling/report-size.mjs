// Prints the size of the initial script chunk named by dist/index.html, raw and gzip-compressed.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const dist = process.argv[2] ?? "dist";
const html = readFileSync(join(dist, "index.html"), "utf8");
const match = /<script[^>]*type="module"[^>]*src="\.?\/?([^"]+)"/.exec(html);
if (!match) {
  console.error("report-size: no module script in index.html");
  process.exit(1);
}
const source = readFileSync(join(dist, match[1]));
const gzip = gzipSync(source, { level: 9 }).length;
console.log(
  `initial script chunk ${match[1]}: ${source.length} bytes, gzip ${gzip} bytes (${(gzip / 1024).toFixed(1)} KiB)`,
);
