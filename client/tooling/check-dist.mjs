// Checks the shape of client/dist that the desktop host embeds: one root element, one main
// script under /assets/ with an 8-character hash, no inline scripts (the content policy allows
// only 'self'), the heartbeat worker and the fonts with their licence.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

const dist = process.argv[2] ?? "dist";
const problems = [];
const html = readFileSync(join(dist, "index.html"), "utf8");

if ((html.match(/id="root"/g) ?? []).length !== 1)
  problems.push("index.html needs exactly one root element");
for (const script of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
  if (!/\bsrc=/.test(script[1])) problems.push("index.html has an inline script");
  if (script[2].trim()) problems.push("a script element has inline content");
}
const main = /<script[^>]*src="\.\/(assets\/index-[a-z0-9]{8}\.js)"/.exec(html);
if (!main) problems.push("index.html doesn't load ./assets/index-<8 hash chars>.js");
else if (!existsSync(join(dist, main[1]))) problems.push(`${main[1]} is missing`);
for (const file of readdirSync(join(dist, "assets"))) {
  if (!/^[A-Za-z0-9_.-]+-[a-z0-9]{8}\.(js|css|wasm)$/.test(file))
    problems.push(`unexpected asset name ${file}`);
}
for (const file of [
  "realtime-heartbeat.js",
  "fonts/InstrumentSerif-Regular.woff2",
  "fonts/InstrumentSerif-Italic.woff2",
  "fonts/INSTRUMENT_SERIF_LICENSE.txt",
]) {
  if (!existsSync(join(dist, file))) problems.push(`${file} is missing`);
}
if (
  !/Open Font License/.test(readFileSync(join(dist, "fonts/INSTRUMENT_SERIF_LICENSE.txt"), "utf8"))
) {
  problems.push("the font licence notice is not the SIL Open Font License");
}
if (problems.length) {
  for (const problem of problems) console.error(`check-dist: ${problem}`);
  process.exit(1);
}
console.log("check-dist: client/dist has the shape the host embeds");
