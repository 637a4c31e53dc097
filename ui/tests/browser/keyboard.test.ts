import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { ProductStatus } from '../../src/bridge/types';
import { allInstallable, scriptedHost } from './scriptedHost';
import { checksSettled, focused, pageSuite, type OpenOptions } from './harness';

const openShared = pageSuite();

const open = (query: string, options: OpenOptions = {}) => openShared(query, options);
const card = (page: Page, id: string) => page.locator(`article.card[data-product="${id}"]`);
const emit = (page: Page, payload: unknown) =>
  page.evaluate(
    (event) => (window as unknown as { __emit(p: unknown): void }).__emit(event),
    payload,
  );

const installedHub: ProductStatus = {
  ...allInstallable[2]!,
  installed: {
    version: '1.0.0',
    location: 'C:\\apps\\gaming-hub\\1.0.0',
    managed: true,
    canLaunch: true,
  },
};

describe('focus follows replaced controls', () => {
  it('on a card: Install hands focus to Cancel, then to the progress block, then to Launch', async () => {
    const { page, context } = await open('', { host: scriptedHost({ statuses: allInstallable }) });
    const hub = card(page, 'gaming-hub');
    await hub.getByRole('button', { name: 'Install Orvanta Gaming Hub' }).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => focused(page)).toBe('button.btn.btn--ghost.btn--sm Cancel');
    await emit(page, { id: 'gaming-hub', phase: 'downloading', received: 10, total: 100 });
    expect(await focused(page)).toBe('button.btn.btn--ghost.btn--sm Cancel');
    // Cancel goes away once unpacking starts: the block itself keeps focus, not the document.
    await emit(page, { id: 'gaming-hub', phase: 'unpacking', received: 1, total: 3 });
    await expect.poll(() => focused(page)).toMatch(/^div\.job\.job--compact /);
    await page.evaluate(
      (status) =>
        (window as unknown as { __finishInstall(id: string, s: unknown): void }).__finishInstall(
          'gaming-hub',
          status,
        ),
      installedHub,
    );
    await expect
      .poll(() => focused(page))
      .toBe('button.btn.btn--primary.btn--sm Launch Orvanta Gaming Hub');
    await context.close();
  });

  it('opening a product from its card focuses its heading, and so does going back', async () => {
    const { page, context } = await open('');
    await checksSettled(page);
    await card(page, 'tavelle-engine').getByRole('button', { name: 'Details' }).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => focused(page)).toBe('h1.hero__title Tavelle Engine');
    await page.getByRole('button', { name: 'Library', exact: true }).last().focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => focused(page)).toBe('h1.page__title Velmora for Windows');
    // Tab goes on from the heading, not from the top of the window.
    await page.keyboard.press('Tab');
    expect(await focused(page)).toBe('button.btn.btn--secondary.btn--sm Check for updates');
    // The sidebar keeps its own focus when it changes the view.
    await page.locator('.nav__item[data-product="gaming-hub"]').focus();
    await page.keyboard.press('Enter');
    expect(await focused(page)).toMatch(/^button\.nav__item Gaming Hub/);
    await context.close();
  });

  it('the removal confirmation follows Uninstall in Tab order, and Escape or Keep returns to Uninstall', async () => {
    const { page, context } = await open('?demo=full');
    await expect
      .poll(() => card(page, 'tavelle-engine').locator('.pill').textContent())
      .toBe('Installed');
    await page.locator('.nav__item[data-product="tavelle-engine"]').click();
    const uninstall = page.getByRole('button', { name: 'Uninstall' });
    await uninstall.focus();
    await page.keyboard.press('Enter');
    expect(await uninstall.getAttribute('aria-expanded')).toBe('true');
    const order: string[] = [];
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    expect(order).toEqual([
      'button.btn.btn--danger.btn--sm Remove',
      'button.btn.btn--ghost.btn--sm Keep',
      'button.btn.btn--ghost Website',
    ]);
    await page.keyboard.press('Escape');
    expect(await page.locator('.confirm').count()).toBe(0);
    expect(await focused(page)).toBe('button.btn.btn--ghost Uninstall');
    expect(await uninstall.getAttribute('aria-expanded')).toBe('false');

    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    expect(await page.locator('.confirm').count()).toBe(0);
    expect(await focused(page)).toBe('button.btn.btn--ghost Uninstall');

    // Remove: Uninstall holds focus until the copy is gone, then Install takes it.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.getByText('Tavelle Engine was removed.').waitFor();
    await expect.poll(() => focused(page)).toBe('button.btn.btn--primary Install Tavelle Engine');
    await context.close();
  });

  it('in the settings, Update to hands focus to its bar, and a failed update to Check for updates', async () => {
    const { page, context } = await open('?demo=full');
    await page.getByRole('button', { name: 'Settings' }).click();
    const update = page.getByRole('main').getByRole('button', { name: 'Update to 0.2.0' });
    await update.focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => focused(page)).toBe('progress.bar Downloading the launcher update');
    await expect
      .poll(() => focused(page), { timeout: 10_000 })
      .toBe('button.btn.btn--secondary.btn--sm Check for updates');
    await context.close();
  });
});

describe('screen readers', () => {
  // A minute of events is close to a thousand round trips to the browser: on a busy machine that
  // takes longer than the usual limit, while the page's own clock moves only when the test says.
  it(
    'hear each phase and at most one progress update every 10 seconds over a minute, and the result once',
    { timeout: 300_000 },
    async () => {
      const { page, context } = await open('', {
        host: scriptedHost({ statuses: allInstallable }),
        fakeClock: true,
      });
      // From here on the page's time moves only when the test moves it.
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await card(page, 'gaming-hub')
        .getByRole('button', { name: 'Install Orvanta Gaming Hub' })
        .click();
      const status = card(page, 'gaming-hub').getByRole('status');
      const heard: string[] = [];
      const hear = (text: string) => {
        if (heard.at(-1) !== text) heard.push(text);
      };
      hear((await status.textContent()) ?? '');
      // A minute of download events, one every 125 ms. Each step reads what the region said after
      // the last one and sends the next event in one call, so the test makes half the round trips.
      const total = 480 * 1000;
      const region = '.card[data-product="gaming-hub"] [role="status"]';
      for (let step = 1; step <= 480; step += 1) {
        hear(
          await page.evaluate(
            ({ selector, event }) => {
              const said = document.querySelector(selector)?.textContent ?? '';
              (window as unknown as { __emit(p: unknown): void }).__emit(event);
              return said;
            },
            {
              selector: region,
              event: { id: 'gaming-hub', phase: 'downloading', received: step * 1000 - 500, total },
            },
          ),
        );
        await page.clock.runFor(125);
      }
      hear((await status.textContent()) ?? '');
      expect(await card(page, 'gaming-hub').locator('.job__text').textContent()).toBe(
        'Downloading 99%',
      );
      await emit(page, { id: 'gaming-hub', phase: 'unpacking', received: 0, total: 3 });
      hear((await status.textContent()) ?? '');
      expect(heard[0]).toBe('Getting ready');
      expect(heard[1]).toBe('Downloading 0%');
      expect(heard.at(-1)).toBe('Unpacking files');
      const updates = heard.slice(2, -1);
      // One at 10, 20, 30, 40 and 50 seconds: the minute ends just before the sixth.
      expect(updates).toHaveLength(5);

      // The finished install reaches the polite region once, as one notification.
      await page.evaluate(
        (s) =>
          (window as unknown as { __finishInstall(id: string, s: unknown): void }).__finishInstall(
            'gaming-hub',
            s,
          ),
        installedHub,
      );
      await page.getByText('Orvanta Gaming Hub 1.0.0 is installed.').waitFor();
      const announced = await page.evaluate(() =>
        [
          ...document.querySelectorAll(
            '[role="status"], [aria-live="polite"], [aria-live="assertive"], [role="alert"]',
          ),
        ]
          .map((region) => region.textContent ?? '')
          .filter((text) => text.includes('is installed.')),
      );
      expect(announced).toEqual(['Orvanta Gaming Hub 1.0.0 is installed.']);
      await context.close();
    },
  );
});
