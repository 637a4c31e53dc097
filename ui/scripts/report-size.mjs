// Prints the gzip size of the built main chunk (the page's module entry), which the launcher embeds.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const GOAL_BYTES = 40 * 1024;
const dist = fileURLToPath(new URL('../dist/', import.meta.url));
const page = readFileSync(join(dist, 'index.html'), 'utf8');
const entry = page.match(/<script type="module"[^>]*src="\.?\/?([^"]+)"/);
if (!entry) {
  console.error('report-size: the built page names no module entry');
  process.exit(1);
}
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const code = readFileSync(join(dist, entry[1]));
const gzipped = gzipSync(code, { level: 9 }).length;
console.log(
  `main chunk ${entry[1]}: ${kib(code.length)} raw, ${kib(gzipped)} gzip (goal: under ${kib(GOAL_BYTES)} gzip)`,
);
for (const file of readdirSync(join(dist, 'assets'))) {
  if (file.endsWith('.js') && `assets/${file}` !== entry[1]) {
    const other = readFileSync(join(dist, 'assets', file));
    console.log(`other chunk assets/${file}: gzip ${kib(gzipSync(other, { level: 9 }).length)}`);
  }
}
