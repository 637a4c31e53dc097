import { describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { checksSettled, focused, pageSuite, screenshot, SIZES } from './harness';

const openPageOf = pageSuite();

async function open(
  query: string,
  size: { width: number; height: number } = SIZES[0],
  options: { reducedMotion?: 'reduce'; host?: string } = {},
): Promise<{ page: Page; context: BrowserContext }> {
  const { page, context, errors } = await openPageOf(query, { size, ...options });
  expect(errors).toEqual([]);
  return { page, context };
}

const card = (page: Page, id: string) => page.locator(`article.card[data-product="${id}"]`);

describe('demo modes', () => {
  for (const size of SIZES) {
    it(`today at ${size.width}x${size.height}: two products unpublished, the hub ready, no Install all`, async () => {
      const { page, context } = await open('', size);
      // Every card is read once all three checks have answered, whichever answered last.
      await checksSettled(page);
      expect(await card(page, 'gaming-hub').locator('.pill').textContent()).toBe(
        'Ready to install',
      );
      expect(await card(page, 'tavelle-engine').locator('.pill').textContent()).toBe(
        'Not published yet',
      );
      expect(await card(page, 'tavelle-zerith').locator('.card__meta').textContent()).toBe(
        'No Windows build published yet',
      );
      expect(await card(page, 'gaming-hub').locator('.card__meta').textContent()).toBe(
        'Version 0.1.0-beta.1 · 4.9 MB',
      );
      expect(await page.getByRole('button', { name: 'Install all' }).count()).toBe(0);
      expect(await page.locator('.sidebar__flag').textContent()).toBe('Preview data');
      expect(await page.locator('.sidebar__version').textContent()).toContain('Version 0.1.0');
      // The page never scrolls sideways, whatever the window's width.
      expect(
        await page.locator('.content').evaluate((el) => el.scrollWidth <= el.clientWidth),
      ).toBe(true);
      // As many 16.5rem-or-wider columns as fit: three in the wide window, two in the small one.
      const columns = await page
        .locator('.grid')
        .evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
      expect(columns).toBe(size.width >= 1200 ? 3 : 2);
      await screenshot(page, 'library-today');
      await context.close();
    });

    it(`full at ${size.width}x${size.height}: installed engine, IDE update, launcher update offered`, async () => {
      const { page, context } = await open('?demo=full', size);
      await checksSettled(page);
      expect(await card(page, 'tavelle-zerith').locator('.pill').textContent()).toBe(
        'Update available',
      );
      expect(await card(page, 'tavelle-zerith').locator('.card__meta').textContent()).toBe(
        '0.9.0 installed · 0.9.2 available',
      );
      expect(await card(page, 'tavelle-engine').locator('.pill').textContent()).toBe('Installed');
      expect(await card(page, 'gaming-hub').locator('.pill').textContent()).toBe(
        'Ready to install',
      );
      await page.locator('.nav__item--update').waitFor();
      expect(await page.locator('.nav__item--update').textContent()).toBe(' Update to 0.2.0');
      await screenshot(page, 'library-full');
      await context.close();
    });
  }

  it('offline: every product could not be checked, and a launcher check shows the message', async () => {
    const { page, context } = await open('?demo=offline');
    for (const id of ['tavelle-engine', 'tavelle-zerith', 'gaming-hub']) {
      await expect
        .poll(() => card(page, id).locator('.pill').textContent())
        .toBe('Could not check');
    }
    await card(page, 'gaming-hub').getByRole('button', { name: 'Details' }).click();
    const message =
      'The Velmora download service could not be reached. Check your connection and try again.';
    expect(await page.locator('.notice--problem').textContent()).toBe(message);
    await screenshot(page, 'product-offline');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Check for updates' }).click();
    await expect.poll(() => page.locator('.row__hint--problem').textContent()).toBe(message);
    await screenshot(page, 'settings-offline');
    await context.close();
  });
});

describe('installing', () => {
  it('shows progress on the card, cancels, then installs the hub through its setup', async () => {
    const { page, context } = await open('');
    const hub = card(page, 'gaming-hub');
    await hub.getByRole('button', { name: 'Install Orvanta Gaming Hub' }).click();
    await expect.poll(() => hub.locator('.job__text').textContent()).toMatch(/^Downloading \d+%$/);
    expect(await hub.locator('.pill').textContent()).toBe('Downloading');
    // The picture shows a bar that has started to fill.
    await expect
      .poll(() => hub.locator('progress').evaluate((bar: HTMLProgressElement) => bar.value))
      .toBeGreaterThan(0);
    await screenshot(page, 'library-downloading');
    await hub.getByRole('button', { name: 'Cancel' }).click();
    await page.getByText('The Orvanta Gaming Hub download was cancelled.').waitFor();
    expect(await hub.locator('.job').count()).toBe(0);

    await hub.getByRole('button', { name: 'Details' }).click();
    await page.getByRole('button', { name: 'Install Orvanta Gaming Hub' }).click();
    // A speed shows once a second sample is at least 500 ms after the first.
    await expect
      .poll(() => page.locator('.job__detail').textContent())
      .toMatch(/ of 4\.9 MB · [\d.]+ [KM]B\/s/);
    await screenshot(page, 'product-downloading');
    await page.locator('.job__text', { hasText: 'Setup is open' }).waitFor({ timeout: 15_000 });
    expect(
      await page
        .locator('.bar')
        .evaluate((bar) => (bar as HTMLProgressElement).matches(':indeterminate')),
    ).toBe(true);
    await page
      .getByText('Orvanta Gaming Hub 0.1.0-beta.1 is installed.')
      .waitFor({ timeout: 10_000 });
    expect(await page.locator('.hero .pill').textContent()).toBe('Installed');
    expect(await page.getByRole('button', { name: 'Open folder' }).count()).toBe(0);
    await screenshot(page, 'product-installed');
    await context.close();
  });
});

describe('notifications', () => {
  it('are announced politely, stack oldest first and can be dismissed', async () => {
    const { page, context } = await open('?demo=full');
    await expect
      .poll(() => card(page, 'tavelle-engine').locator('.pill').textContent())
      .toBe('Installed');
    const region = page.getByRole('region', { name: 'Notifications' });
    expect(await region.getAttribute('aria-live')).toBe('polite');
    await card(page, 'tavelle-engine').getByRole('button', { name: 'Details' }).click();
    await page.getByRole('button', { name: 'Uninstall' }).click();
    await page
      .getByRole('group', { name: 'Remove Tavelle Engine' })
      .getByRole('button', { name: 'Remove' })
      .click();
    await page.getByText('Tavelle Engine was removed.').waitFor();
    await screenshot(page, 'toast-removed');
    // Dismissed from the keyboard, the last notification hands focus to the view's heading.
    await region.getByRole('button', { name: 'Dismiss' }).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => region.locator('.toast').count()).toBe(0);
    await expect.poll(() => focused(page)).toBe('h1.hero__title Tavelle Engine');
    await context.close();
  });
});

describe('product page', () => {
  for (const size of SIZES) {
    it(`engine at ${size.width}x${size.height}: tan accent, details, managed notice and removal confirmation`, async () => {
      const { page, context } = await open('?demo=full', size);
      await expect
        .poll(() => card(page, 'tavelle-engine').locator('.pill').textContent())
        .toBe('Installed');
      await page.locator('.nav__item[data-product="tavelle-engine"]').click();
      expect(
        await page
          .locator('.nav__item[data-product="tavelle-engine"]')
          .getAttribute('aria-current'),
      ).toBe('page');
      expect(
        await page.locator('.eyebrow--accent').evaluate((el) => getComputedStyle(el).color),
      ).toBe('rgb(217, 199, 173)');
      await expect
        .poll(() => page.locator('.facts__row').allTextContents())
        .toEqual([
          'Installed version0.4.0',
          'Latest version0.4.0',
          'Download size148 MB',
          'Released18 Nov 2026',
          'PackagePortable build (ZIP)',
          'Code signingNot signed yet',
          'PlatformWindows, 64-bit',
          'LocationC:\\Users\\you\\AppData\\Local\\Velmora\\Launcher\\apps\\tavelle-engine\\0.4.0\\TavelleEngine',
        ]);
      expect(await page.locator('.notice').textContent()).toContain(
        'The launcher keeps Tavelle Engine in its own folder',
      );
      await page.getByRole('button', { name: 'Uninstall' }).click();
      await page.getByRole('group', { name: 'Remove Tavelle Engine' }).waitFor();
      expect(
        await page.locator('.content').evaluate((el) => el.scrollWidth <= el.clientWidth),
      ).toBe(true);
      await screenshot(page, 'product-engine-confirm');
      await page.locator('.facts__row').last().scrollIntoViewIfNeeded();
      await screenshot(page, 'product-engine-details');
      // Moving to another product closes the confirmation.
      await page.locator('.nav__item[data-product="tavelle-zerith"]').click();
      await page.locator('.nav__item[data-product="tavelle-engine"]').click();
      expect(await page.locator('.confirm').count()).toBe(0);
      await context.close();
    });
  }

  it('IDE: update with a separate Launch button, and the brand accent', async () => {
    const { page, context } = await open('?demo=full');
    await expect
      .poll(() => card(page, 'tavelle-zerith').locator('.pill').textContent())
      .toBe('Update available');
    await card(page, 'tavelle-zerith').locator('.card__open').click();
    const row = page.locator('.actions__row');
    expect(await row.locator('button').allTextContents()).toEqual([
      ' Update',
      ' Launch',
      ' Open folder',
      ' Uninstall',
      ' Website',
    ]);
    expect(
      await page.locator('.eyebrow--accent').evaluate((el) => getComputedStyle(el).color),
    ).toBe('rgb(255, 143, 233)');
    await screenshot(page, 'product-zerith');
    await context.close();
  });
});

describe('settings', () => {
  it('downloads the launcher update and ends in the preview failure', async () => {
    const { page, context } = await open('?demo=full');
    await page.locator('.nav__item--update').click();
    const updateButton = page.getByRole('main').getByRole('button', { name: 'Update to 0.2.0' });
    await updateButton.waitFor();
    expect(await page.locator('.row__path').textContent()).toBe(
      'C:\\Users\\you\\AppData\\Local\\Velmora\\Launcher',
    );
    await screenshot(page, 'settings-update-available');
    await page.setViewportSize(SIZES[1]);
    await screenshot(page, 'settings-update-available');
    await page.setViewportSize(SIZES[0]);
    await updateButton.click();
    await page.getByRole('progressbar', { name: 'Downloading the launcher update' }).waitFor();
    await expect
      .poll(() => page.locator('.row__hint').first().textContent())
      .toMatch(/^Downloading version 0\.2\.0: [1-9]\d*%$/);
    await screenshot(page, 'settings-update-downloading');
    await expect
      .poll(() => page.locator('.row__hint--problem').textContent(), { timeout: 10_000 })
      .toBe('The browser preview stops here. The app would now close and open the new setup.');
    await context.close();
  });

  it('the data folder can be selected while the rest of the page cannot', async () => {
    const { page, context } = await open('');
    await page.getByRole('button', { name: 'Settings' }).click();
    const select = (selector: string) =>
      page
        .locator(selector)
        .first()
        .evaluate((el) => getComputedStyle(el).userSelect);
    expect(await select('.row__path')).toBe('text');
    expect(await select('.page__title')).toBe('none');
    await context.close();
  });
});

// A host whose overview fails: the page runs as it would inside the launcher's window.
const failingHost = `
  window.__velmoraHost = Object.freeze({
    invoke: (command) => command === 'overview'
      ? Promise.reject(new Error('The data folder could not be read (Access is denied. (os error 5)).'))
      : Promise.resolve(null),
    listen: () => Promise.resolve(() => {}),
  });
`;

describe('start-up', () => {
  for (const size of SIZES) {
    it(`shows the start-error page at ${size.width}x${size.height} when the overview fails`, async () => {
      const { page, context } = await open('', size, { host: failingHost });
      await page.getByText('The launcher could not start').waitFor();
      expect(await page.locator('.page--stopped .page__lede').textContent()).toBe(
        'The data folder could not be read (Access is denied. (os error 5)).',
      );
      expect(await page.locator('.sidebar__flag').count()).toBe(0);
      const preview = await page.evaluate(() =>
        performance
          .getEntriesByType('resource')
          .some((entry) => entry.name.includes('previewBridge')),
      );
      expect(preview).toBe(false);
      await screenshot(page, 'start-error');
      await context.close();
    });
  }
});

describe('reduced motion', () => {
  it('stops the busy pulse and the indeterminate sweep', async () => {
    const { page, context } = await open('', SIZES[0], { reducedMotion: 'reduce' });
    const hub = card(page, 'gaming-hub');
    await hub.getByRole('button', { name: 'Install Orvanta Gaming Hub' }).click();
    const animation = (selector: string, pseudo?: string) =>
      page
        .locator(selector)
        .first()
        .evaluate((el, part) => {
          const style = getComputedStyle(el, part);
          return `${style.animationDuration} ${style.animationIterationCount}`;
        }, pseudo);
    await page.locator('.dot--busy').waitFor();
    // The busy dot pulses its fill; its ring stands still.
    expect(await animation('.dot--busy', '::after')).toBe('1e-05s 1');
    expect(await animation('.pill--busy .pill__dot')).toBe('1e-05s 1');
    const sweep = await page.evaluate(() => {
      const bar = document.createElement('progress');
      bar.className = 'bar';
      document.body.append(bar);
      const style = getComputedStyle(bar);
      return `${style.animationName} ${style.animationDuration} ${style.animationIterationCount}`;
    });
    expect(sweep).toBe('sweep 1e-05s 1');
    await hub.getByRole('button', { name: 'Cancel' }).click();
    await context.close();
  });
});
