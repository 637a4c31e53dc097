import { createReadStream, existsSync, mkdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

const uiRoot = fileURLToPath(new URL('../../', import.meta.url));
const dist = join(uiRoot, 'dist');
export const screenshotFolder = join(uiRoot, '..', 'build', 'ui-screenshots');

const types: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

/** Serves the built page from ui/dist on a loopback port. */
export async function serveDist(): Promise<{ origin: string; close: () => Promise<void> }> {
  if (!existsSync(join(dist, 'index.html')))
    throw new Error('ui/dist is missing: run npm run build first');
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    const file = normalize(join(dist, path === '/' ? 'index.html' : path));
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

/** Debian's Chromium, headless, with nothing reaching beyond this machine; each launch gets a fresh profile. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export const SIZES = [
  { width: 1200, height: 760 },
  { width: 960, height: 620 },
] as const;

/** The smallest window (960 by 620) at 200 % zoom: 480 CSS pixels wide, drawn with two device pixels each. */
export const ZOOMED = { width: 480, height: 310, deviceScaleFactor: 2 } as const;

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(screenshotFolder, { recursive: true });
  const { width, height } = page.viewportSize() ?? { width: 0, height: 0 };
  await pageAtRest(page);
  await page.screenshot({ path: join(screenshotFolder, `${name}-${width}x${height}.png`) });
}

/**
 * Waits until every animation and transition that ends has ended (a view's rise, a notification's
 * entrance, a bar's width), also those that start while it waits, then for the next frame. Endless
 * ones (the busy pulse, the progress sweep) belong to the resting page. Whatever a test measures or
 * pictures after this is the page at rest, however slowly a busy machine ran the animations.
 */
export async function pageAtRest(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const ending = () =>
      document.getAnimations().filter((animation) => {
        const end = Number(animation.effect?.getComputedTiming().endTime ?? Infinity);
        return animation.playState === 'running' && Number.isFinite(end);
      });
    for (let moving = ending(); moving.length > 0; moving = ending()) {
      // A cancelled animation rejects its promise; it has stopped moving all the same.
      await Promise.all(moving.map((animation) => animation.finished.catch(() => undefined)));
    }
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
}

/**
 * Everything in the content, the sidebar and the notifications that reaches sideways out of its box:
 * an element past its parent's edges or past the box that clips it, or a line of text past its own
 * element. Decorative glows, positioned helpers and ellipsed names go beyond on purpose.
 */
export async function sidewaysOverflow(page: Page): Promise<string[]> {
  await pageAtRest(page);
  return page.evaluate(() => {
    const problems: string[] = [];
    const describe = (el: Element) =>
      `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${(el.textContent ?? '').trim().slice(0, 40)}"`;
    type Box = { left: number; right: number };
    const clipBox = (el: Element): Box & { ellipsis: boolean } => {
      for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
        const style = getComputedStyle(up);
        if (style.overflowX !== 'visible') {
          const left = up.getBoundingClientRect().left + up.clientLeft;
          return {
            left,
            right: left + up.clientWidth,
            ellipsis: style.textOverflow === 'ellipsis',
          };
        }
      }
      return { left: 0, right: document.documentElement.clientWidth, ellipsis: false };
    };
    const outside = (rect: DOMRect, box: Box) =>
      rect.left < box.left - 0.5 || rect.right > box.right + 0.5;
    const report = (what: string, rect: DOMRect, box: Box, edge: string) =>
      problems.push(
        `${what} spans ${Math.round(rect.left)}..${Math.round(rect.right)}, ${edge} ${Math.round(box.left)}..${Math.round(box.right)}`,
      );
    const skipped = (el: Element) =>
      el.closest('.card__glow, .hero__glow, .visually-hidden') !== null;
    for (const root of document.querySelectorAll('.content, .sidebar, .toasts')) {
      for (const el of root.querySelectorAll('*')) {
        if (skipped(el)) continue;
        const rect = el.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0) continue;
        const clip = clipBox(el);
        if (clip.ellipsis) continue;
        if (outside(rect, clip)) report(describe(el), rect, clip, 'clipped to');
        const positioned = ['absolute', 'fixed'].includes(getComputedStyle(el).position);
        const parent = el.parentElement!.getBoundingClientRect();
        if (!positioned && outside(rect, parent)) report(describe(el), rect, parent, 'parent');
        if (getComputedStyle(el).textOverflow === 'ellipsis') continue;
        for (const node of el.childNodes) {
          if (node.nodeType !== Node.TEXT_NODE || (node.textContent ?? '').trim() === '') continue;
          const range = document.createRange();
          range.selectNodeContents(node);
          for (const line of range.getClientRects()) {
            if (outside(line, rect)) report(`text of ${describe(el)}`, line, rect, 'element');
          }
        }
      }
    }
    return problems;
  });
}

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

/** The accessibility rules axe-core finds broken on the page as it stands, one line per finding. */
export async function axeViolations(page: Page): Promise<string[]> {
  // Contrast is measured on what is painted: text half way through a fade-in reads too faint.
  await pageAtRest(page);
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => {
    const axe = (
      window as unknown as {
        axe: {
          run(
            context: Document,
          ): Promise<{ violations: { id: string; nodes: { target: string[] }[] }[] }>;
        };
      }
    ).axe;
    const result = await axe.run(document);
    return result.violations.map(
      (violation) =>
        `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`,
    );
  });
  return found;
}

export interface OpenOptions {
  /** Viewport in CSS pixels, with the device pixel ratio for zoomed windows. */
  size?: { width: number; height: number; deviceScaleFactor?: number };
  /** A window host script (see scriptedHost); without it the page runs on its preview data. */
  host?: string;
  /** Installs a fake clock before the page runs, so a test can run time forward. */
  fakeClock?: boolean;
  /** The user's motion setting; without it the page may animate. */
  reducedMotion?: 'reduce';
}

/** Opens the built page in a fresh context (British English, UTC) and waits for the root view. */
export async function openPage(
  browser: Browser,
  origin: string,
  query: string,
  options: OpenOptions = {},
): Promise<{ page: Page; context: BrowserContext; errors: string[] }> {
  const size: { width: number; height: number; deviceScaleFactor?: number } =
    options.size ?? SIZES[0];
  const { deviceScaleFactor, ...viewport } = size;
  const context = await browser.newContext({
    viewport,
    deviceScaleFactor: deviceScaleFactor ?? 1,
    locale: 'en-GB',
    timezoneId: 'UTC',
    reducedMotion: options.reducedMotion ?? 'no-preference',
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (options.fakeClock) await page.clock.install();
  if (options.host) await page.addInitScript(options.host);
  await page.goto(`${origin}/${query}`);
  await page.locator('.app').waitFor();
  return { page, context, errors };
}

export type PageOpener = (query: string, options?: OpenOptions) => ReturnType<typeof openPage>;

/**
 * One served page and one browser for the test file that calls this at its top: started before
 * its first test, closed after its last. Returns how to open the page in a fresh context.
 */
export function pageSuite(): PageOpener {
  let browser: Browser | undefined;
  let server: Awaited<ReturnType<typeof serveDist>> | undefined;
  beforeAll(async () => {
    server = await serveDist();
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  return (query, options = {}) => {
    if (!browser || !server) throw new Error('the page suite has not started');
    return openPage(browser, server.origin, query, options);
  };
}

/**
 * Waits until the library's first round of checks is over: no card says "Checking" and the Check
 * for updates button is enabled again. Views opened before that still change under the test.
 */
export async function checksSettled(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Check for updates', disabled: false }).waitFor();
  await page
    .locator('article.card .pill', { hasText: 'Checking' })
    .first()
    .waitFor({ state: 'detached' });
}

/** A short description of the element that has keyboard focus: its accessible name or its class. */
export function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'body';
    const name = active.getAttribute('aria-label') ?? (active.textContent ?? '').trim();
    return `${active.tagName.toLowerCase()}.${[...active.classList].join('.')} ${name}`.trim();
  });
}
