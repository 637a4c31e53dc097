import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { allInstallable, scriptedHost } from './scriptedHost';
import {
  axeViolations,
  checksSettled,
  screenshot,
  pageSuite,
  sidewaysOverflow,
  SIZES,
  ZOOMED,
  type OpenOptions,
} from './harness';

const openShared = pageSuite();

const open = (query: string, options: OpenOptions = {}) => openShared(query, options);
const card = (page: Page, id: string) => page.locator(`article.card[data-product="${id}"]`);

// An error that carries an address with no break in it, as a proxy or TLS failure does.
const longAddress =
  'The release bucket could not be reached (https://releases.velmora.example/latest.json?signature=3f9a0c6be1d24f7a9c0e5b8d7f6a4c3b2e1d0f9a8b7c6d5e4f3a2b1c0d9e8f7a).';

const failingStart = `
  window.__velmoraHost = Object.freeze({
    invoke: (command) => command === 'overview' ? Promise.reject(${JSON.stringify(longAddress)}) : Promise.resolve(null),
    listen: () => Promise.resolve(() => {}),
  });
`;

interface ViewCase {
  name: string;
  query?: string;
  host?: string;
  /** Brings the page into the state to check. */
  prepare(page: Page): Promise<void>;
}

const views: ViewCase[] = [
  { name: 'library-today', prepare: (page) => checksSettled(page) },
  { name: 'library-full', query: '?demo=full', prepare: (page) => checksSettled(page) },
  {
    name: 'library-install-all',
    host: scriptedHost({ statuses: allInstallable }),
    prepare: (page) => page.getByRole('button', { name: 'Install all' }).waitFor(),
  },
  {
    name: 'product-engine-confirm',
    query: '?demo=full',
    async prepare(page) {
      await checksSettled(page);
      await page.locator('.nav__item[data-product="tavelle-engine"]').click();
      await page.getByRole('button', { name: 'Uninstall' }).click();
    },
  },
  {
    name: 'product-zerith',
    query: '?demo=full',
    async prepare(page) {
      await checksSettled(page);
      await page.locator('.nav__item[data-product="tavelle-zerith"]').click();
    },
  },
  {
    name: 'product-hub-downloading',
    async prepare(page) {
      await checksSettled(page);
      await page.locator('.nav__item[data-product="gaming-hub"]').click();
      await page.getByRole('button', { name: 'Install Orvanta Gaming Hub' }).click();
      await expect
        .poll(() => page.locator('.job__detail').textContent())
        .toMatch(/ · [\d.]+ [KM]B\/s/);
    },
  },
  {
    name: 'product-unreachable-long',
    host: scriptedHost({
      statuses: allInstallable.map((status) => ({
        ...status,
        availability: 'unreachable',
        latest: null,
        message: longAddress,
      })),
    }),
    async prepare(page) {
      await page.locator('.nav__item[data-product="tavelle-engine"]').click();
      await page.locator('.notice--problem').waitFor();
    },
  },
  {
    name: 'toasts-long',
    host: scriptedHost({ statuses: allInstallable, refreshFailure: longAddress }),
    prepare: (page) => expect.poll(() => page.locator('.toast').count()).toBe(3),
  },
  {
    name: 'settings-full',
    query: '?demo=full',
    async prepare(page) {
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('main').getByRole('button', { name: 'Update to 0.2.0' }).waitFor();
    },
  },
  {
    name: 'settings-offline',
    query: '?demo=offline',
    async prepare(page) {
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('button', { name: 'Check for updates' }).click();
      await page.locator('.row__hint--problem').waitFor();
    },
  },
  {
    name: 'start-error-long',
    host: failingStart,
    prepare: (page) => page.locator('.page--stopped').waitFor(),
  },
];

describe('every view', () => {
  for (const view of views) {
    it(`${view.name}: nothing runs out sideways at 1200, 960 and 480 CSS px, and axe finds nothing`, async () => {
      const { page, context, errors } = await open(
        view.query ?? '',
        view.host ? { host: view.host } : {},
      );
      await view.prepare(page);
      expect(await axeViolations(page)).toEqual([]);
      for (const size of [...SIZES, ZOOMED]) {
        await page.setViewportSize({ width: size.width, height: size.height });
        expect(await sidewaysOverflow(page), `at ${size.width} wide`).toEqual([]);
        await screenshot(page, `view-${view.name}`);
      }
      expect(errors).toEqual([]);
      await context.close();
    });
  }
});

/** The buttons of the product page's action row, grouped by the line they sit on. */
function actionLines(page: Page): Promise<string[][]> {
  return page.locator('.actions__row button').evaluateAll((buttons) => {
    const lines = new Map<number, string[]>();
    for (const button of buttons) {
      const top = Math.round(button.getBoundingClientRect().top);
      lines.set(top, [...(lines.get(top) ?? []), (button.textContent ?? '').trim()]);
    }
    return [...lines.values()];
  });
}

describe('seams', () => {
  it('the action row stays on one line or wraps as its two groups, never leaving one button alone', async () => {
    const { page, context } = await open('?demo=full');
    await checksSettled(page);
    await page.locator('.nav__item[data-product="tavelle-zerith"]').click();
    expect(await actionLines(page)).toEqual([
      ['Update', 'Launch', 'Open folder', 'Uninstall', 'Website'],
    ]);
    await page.setViewportSize(SIZES[1]);
    expect(await actionLines(page)).toEqual([
      ['Update', 'Launch'],
      ['Open folder', 'Uninstall', 'Website'],
    ]);
    await context.close();
  });

  for (const size of SIZES) {
    it(`at ${size.width}x${size.height} the library tools stay beside the lede whether or not Install all shows`, async () => {
      for (const setup of [
        { query: '' },
        { query: '', host: scriptedHost({ statuses: allInstallable }) },
      ]) {
        const { page, context } = await open(setup.query, {
          size,
          ...(setup.host ? { host: setup.host } : {}),
        });
        await expect
          .poll(() => page.getByRole('button', { name: 'Check for updates' }).count())
          .toBe(1);
        const place = await page.evaluate(() => {
          const box = (selector: string) =>
            document.querySelector(selector)!.getBoundingClientRect();
          return {
            introRight: box('.page__intro').right,
            toolsLeft: box('.page__tools').left,
            titleLines:
              box('.page__title').height /
              parseFloat(getComputedStyle(document.querySelector('.page__title')!).lineHeight),
          };
        });
        expect(place.toolsLeft).toBeGreaterThan(place.introRight);
        expect(Math.round(place.titleLines)).toBe(1);
        await context.close();
      }
    });
  }

  it('card meta lines break only between their parts, and the hero title keeps clear of its edge at 640', async () => {
    const { page, context } = await open('?demo=full', { size: ZOOMED });
    await expect
      .poll(() => card(page, 'tavelle-zerith').locator('.card__meta').textContent())
      .toBe('0.9.0 installed · 0.9.2 available');
    const lines = await page.locator('.card__meta').evaluateAll((metas) =>
      metas.map((meta) => ({
        lines: Math.round(
          meta.getBoundingClientRect().height / parseFloat(getComputedStyle(meta).lineHeight),
        ),
        partLines: [...meta.querySelectorAll('.part')].map((part) => part.getClientRects().length),
      })),
    );
    // The narrow card wraps the IDE's meta line, and each part stays whole on its line.
    expect(lines.some((meta) => meta.lines > 1)).toBe(true);
    for (const meta of lines) expect(meta.partLines.every((count) => count === 1)).toBe(true);

    await page.setViewportSize({ width: 640, height: 400 });
    await page.locator('.nav__item[data-product="tavelle-zerith"]').click();
    const room = await page.evaluate(() => {
      const hero = document.querySelector('.hero')!;
      const title = document.querySelector('.hero__title')!;
      const range = document.createRange();
      range.selectNodeContents(title);
      const textRight = Math.max(...[...range.getClientRects()].map((line) => line.right));
      const heroContentRight =
        hero.getBoundingClientRect().right - parseFloat(getComputedStyle(hero).paddingRight);
      return heroContentRight - textRight;
    });
    expect(room).toBeGreaterThanOrEqual(0);
    await screenshot(page, 'product-zerith-narrow');
    await context.close();
  });
});

/** Contrast ratio of two opaque sRGB colours given as "rgb(r, g, b)". */
function contrast(a: string, b: string): number {
  const luminance = (colour: string) => {
    const [r, g, bl] = colour
      .match(/\d+(\.\d+)?/g)!
      .slice(0, 3)
      .map(Number)
      .map((channel) => {
        const c = channel / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      }) as [number, number, number];
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

describe('sidebar', () => {
  it('marks a busy product with a steady ring that stands out 3:1 against the sidebar, for every accent', async () => {
    const { page, context } = await open('', { host: scriptedHost({ statuses: allInstallable }) });
    for (const id of ['tavelle-engine', 'tavelle-zerith', 'gaming-hub']) {
      await card(page, id)
        .getByRole('button', { name: /^Install / })
        .click();
    }
    const rings = await page.locator('.nav .dot--busy').evaluateAll((dots) =>
      dots.map((dot) => {
        const ring = getComputedStyle(dot, '::before');
        return {
          product: dot.closest('[data-product]')!.getAttribute('data-product'),
          colour: ring.borderTopColor,
          width: parseFloat(ring.borderTopWidth),
          animation: ring.animationName,
          sidebar: getComputedStyle(document.querySelector('.sidebar')!).backgroundColor,
        };
      }),
    );
    expect(rings.map((ring) => ring.product)).toEqual([
      'tavelle-engine',
      'tavelle-zerith',
      'gaming-hub',
    ]);
    for (const ring of rings) {
      expect(ring.width).toBeGreaterThanOrEqual(1);
      expect(ring.animation).toBe('none');
      expect(contrast(ring.colour, ring.sidebar), ring.product!).toBeGreaterThanOrEqual(3);
    }
    await screenshot(page, 'sidebar-busy');
    await context.close();
  });
});
