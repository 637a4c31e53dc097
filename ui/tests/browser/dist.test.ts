import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// What the launcher embeds: checked on the built files themselves.
const dist = fileURLToPath(new URL('../../dist/', import.meta.url));
const page = readFileSync(join(dist, 'index.html'), 'utf8');
const assets = readdirSync(join(dist, 'assets'));
const read = (file: string) => readFileSync(join(dist, file), 'utf8');

describe('built page', () => {
  it('is one document with one module entry, one style sheet and an empty root', () => {
    expect(page).toMatch(/<html lang="en">/);
    expect(page).toMatch(/<meta name="color-scheme" content="dark"/);
    expect(page).toMatch(/<title>Velmora Launcher<\/title>/);
    expect(page.match(/<script /g)).toHaveLength(1);
    expect(page).toMatch(/<script type="module"[^>]* src="\.\/assets\/index-[\w-]+\.js"/);
    expect(page.match(/rel="stylesheet"/g)).toHaveLength(1);
    expect(page).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
    expect(assets.filter((file) => file.endsWith('.css'))).toHaveLength(1);
  });

  it('keeps the preview data out of the main chunk and loads it as its own chunk', () => {
    const entry = page.match(/src="\.\/(assets\/index-[\w-]+\.js)"/)![1]!;
    const main = read(entry);
    const preview = assets.find(
      (file) => file.startsWith('previewBridge-') && file.endsWith('.js'),
    );
    expect(preview).toBeDefined();
    expect(main).not.toContain('The browser preview stops here.');
    expect(read(`assets/${preview}`)).toContain('The browser preview stops here.');
    expect(main).toContain(preview);
  });

  it('declares each font weight once, Latin only, WOFF2 before WOFF, with swap display', () => {
    const css = read(`assets/${assets.find((file) => file.endsWith('.css'))}`);
    const faces = css.match(/@font-face\{[^}]*\}/g) ?? [];
    const described = faces.map((face) => {
      const family = face.match(/font-family:\s*"?'?([^;"']+)/)![1];
      const weight = face.match(/font-weight:\s*(\d+)/)![1];
      expect(face).toMatch(/font-display:\s*swap/);
      expect(face).toMatch(
        /url\([^)]*latin-\d+-normal-[\w-]+\.woff2\) format\("woff2"\),\s*url\([^)]*\.woff\) format\("woff"\)/,
      );
      return `${family} ${weight}`;
    });
    expect(described.sort()).toEqual([
      'Geist Mono 400',
      'Geist Mono 500',
      'Geist Sans 500',
      'Geist Sans 600',
      'Inter 400',
      'Inter 500',
      'Inter 600',
    ]);
    expect(
      assets
        .filter((file) => /\.woff2?$/.test(file))
        .every((file) => /-latin-\d+-normal-/.test(file)),
    ).toBe(true);
  });

  it('preloads only font files the style sheet itself loads', () => {
    // A preload the page never uses is a wasted request before the first paint; one that misses
    // the style sheet's file makes the browser fetch the font twice.
    const css = read(`assets/${assets.find((file) => file.endsWith('.css'))}`);
    const preloads = [
      ...page.matchAll(
        /<link\s+rel="preload"\s+href="\.\/assets\/([^"]+)"\s+as="font"\s+type="font\/woff2"\s+crossorigin/g,
      ),
    ].map((m) => m[1]!);
    expect(preloads.length).toBeGreaterThan(0);
    for (const file of preloads) {
      expect(assets).toContain(file);
      expect(css).toContain(file);
    }
    expect(page.match(/rel="preload"/g)).toHaveLength(preloads.length);
  });

  it('ships the four images at their sizes', () => {
    const size = (prefix: string) => {
      const png = readFileSync(
        join(
          dist,
          'assets',
          assets.find((file) => file.startsWith(prefix) && file.endsWith('.png'))!,
        ),
      );
      return [png.readUInt32BE(16), png.readUInt32BE(20)];
    };
    expect(size('velmora-wordmark-')).toEqual([378, 120]);
    for (const logo of ['tavelle-engine-', 'tavelle-zerith-', 'orvanta-'])
      expect(size(logo)).toEqual([256, 256]);
  });
});
