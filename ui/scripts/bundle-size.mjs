// Sizes of the built page (ui/dist), raw, gzip and brotli: every byte of the
// script and stylesheet loads in each of the three windows.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const dist = fileURLToPath(new URL("../dist/", import.meta.url));
const assets = join(dist, "assets");
const kb = (n) => `${(n / 1024).toFixed(1).padStart(8)} KB`;

function sizes(path) {
  const data = readFileSync(path);
  return {
    raw: data.length,
    gzip: gzipSync(data, { level: 9 }).length,
    brotli: brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
  };
}

let files;
try {
  files = readdirSync(assets);
} catch {
  console.error("ui/dist is missing: run `npm run build` first");
  process.exit(1);
}

const rows = [];
for (const name of readdirSync(dist).sort()) if (statSync(join(dist, name)).isFile()) rows.push([name, sizes(join(dist, name))]);
for (const name of files.sort()) if (statSync(join(assets, name)).isFile()) rows.push([`assets/${name}`, sizes(join(assets, name))]);

console.log(`${"file".padEnd(58)}${"raw".padStart(11)}${"gzip".padStart(11)}${"brotli".padStart(11)}`);
const total = { raw: 0, gzip: 0, brotli: 0 };
for (const [name, s] of rows) {
  console.log(`${name.padEnd(58)}${kb(s.raw)}${kb(s.gzip)}${kb(s.brotli)}`);
  for (const k of Object.keys(total)) total[k] += s[k];
}
console.log(`${"all files".padEnd(58)}${kb(total.raw)}${kb(total.gzip)}${kb(total.brotli)}`);
for (const ext of [".js", ".css"]) {
  const s = rows.filter(([n]) => n.endsWith(ext)).reduce((a, [, x]) => ({ raw: a.raw + x.raw, gzip: a.gzip + x.gzip, brotli: a.brotli + x.brotli }), { raw: 0, gzip: 0, brotli: 0 });
  console.log(`bundle ${ext.slice(1)}: ${s.raw} bytes raw, ${s.gzip} gzip, ${s.brotli} brotli`);
}
