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

  it('declares only the faces the page sets, Latin WOFF2 only, with swap display', () => {
    const css = read(`assets/${assets.find((file) => file.endsWith('.css'))}`);
    const faces = css.match(/@font-face\{[^}]*\}/g) ?? [];
    const described = faces.map((face) => {
      const family = face.match(/font-family:\s*"?'?([^;"']+)/)![1];
      const weight = face.match(/font-weight:\s*(\d+)/)![1];
      expect(face).toMatch(/font-display:\s*swap/);
      // One source each: a second format is a file the page ships and neither engine reads.
      expect(face).toMatch(
        /src:\s*url\([^)]*latin-\d+-normal-[\w-]+\.woff2\) format\("woff2"\)[;}]/,
      );
      return `${family} ${weight}`;
    });
    expect(described.sort()).toEqual([
      'Geist Mono 400',
      'Geist Mono 500',
      'Geist Sans 600',
      'Inter 400',
      'Inter 500',
    ]);
    const fonts = assets.filter((file) => /\.woff2?$/.test(file));
    expect(fonts.every((file) => /-latin-\d+-normal-[\w-]+\.woff2$/.test(file))).toBe(true);
    expect(fonts).toHaveLength(described.length);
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

  it('ships the four images as lossless WebP at their sizes', () => {
    // A lossless WebP (VP8L) keeps the width and height less one in 14 bits each after its
    // signature byte; a lossy one would change the artwork's pixels.
    const size = (prefix: string) => {
      const file = assets.find((name) => name.startsWith(prefix) && name.endsWith('.webp'));
      expect(file, prefix).toBeDefined();
      const webp = readFileSync(join(dist, 'assets', file!));
      expect(webp.toString('latin1', 0, 4)).toBe('RIFF');
      expect(webp.toString('latin1', 8, 16)).toBe('WEBPVP8L');
      const bits = webp.readUInt32LE(21);
      return [(bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1];
    };
    expect(size('velmora-wordmark-')).toEqual([378, 120]);
    for (const logo of ['tavelle-engine-', 'tavelle-zerith-', 'orvanta-'])
      expect(size(logo)).toEqual([256, 256]);
    expect(assets.filter((file) => /\.(png|jpe?g|gif)$/.test(file))).toEqual([]);
  });
});
