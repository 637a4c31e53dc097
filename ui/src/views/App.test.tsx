import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Overview, ProductStatus } from '../bridge/types';
import { build, copy, deferred, scriptedBridge, status } from '../testing/scriptedBridge';
import { App } from './App';

afterEach(cleanup);

const IDS = ['tavelle-engine', 'tavelle-zerith', 'gaming-hub'] as const;

/** Renders the page over a bridge whose overview answers with the given statuses. */
async function renderWith(products?: ProductStatus[]) {
  const scripted = scriptedBridge();
  if (products) {
    const overview: Overview = { launcherVersion: '0.1.0', dataFolder: 'C:\\data', products };
    scripted.bridge.overview.mockResolvedValue(overview);
    scripted.bridge.checkLauncherUpdate.mockResolvedValue(null);
  }
  const view = render(<App bridge={scripted.bridge} />);
  if (products) await screen.findByText('Version 0.1.0');
  return { ...scripted, view };
}

const card = (id: string) =>
  document.querySelector<HTMLElement>(`article.card[data-product="${id}"]`)!;

describe('library', () => {
  it('before any status, every card is checking and every sidebar dot is muted', async () => {
    await renderWith();
    for (const id of IDS) {
      const inside = within(card(id));
      expect(inside.getByText('Checking', { selector: '.pill' })).toBeTruthy();
      expect(inside.getByText('Looking for the current build')).toBeTruthy();
      expect((inside.getByRole('button', { name: 'Checking' }) as HTMLButtonElement).disabled).toBe(
        true,
      );
    }
    const dots = [...document.querySelectorAll('.nav .dot')];
    expect(dots.map((dot) => dot.className)).toEqual([
      'dot dot--muted',
      'dot dot--muted',
      'dot dot--muted',
    ]);
    expect(dots.map((dot) => dot.getAttribute('aria-label'))).toEqual([
      'Checking',
      'Checking',
      'Checking',
    ]);
  });

  it.each([
    [1, false],
    [2, true],
    [3, true],
  ])('with %i installable products, Install all shows: %s', async (count, shown) => {
    await renderWith(
      IDS.map((id, i) =>
        status(id, i < count ? { latest: build() } : { availability: 'unpublished' }),
      ),
    );
    expect(screen.queryByRole('button', { name: 'Install all' }) !== null).toBe(shown);
  });

  it('an installed copy that cannot be started and has no update leaves only Details', async () => {
    await renderWith([
      status('tavelle-engine', { installed: { ...copy(), canLaunch: false } }),
      status('tavelle-zerith', { availability: 'unpublished' }),
      status('gaming-hub', { availability: 'unpublished' }),
    ]);
    const foot = card('tavelle-engine').querySelector('.card__foot')!;
    expect([...foot.querySelectorAll('button')].map((button) => button.textContent)).toEqual([
      'Details',
    ]);
  });

  it('icons are hidden from assistive technology and never focusable', async () => {
    await renderWith();
    const icons = [...document.querySelectorAll('svg.icon')];
    expect(icons.length).toBeGreaterThanOrEqual(3);
    for (const icon of icons) {
      expect(icon.getAttribute('aria-hidden')).toBe('true');
      expect(icon.getAttribute('focusable')).toBe('false');
    }
  });
});

describe('progress', () => {
  it('a download of unknown size reads 0%, has an indeterminate bar and shows 0 B as its total', async () => {
    const { emit } = await renderWith(IDS.map((id) => status(id, { latest: build() })));
    fireEvent.click(
      within(card('gaming-hub')).getByRole('button', { name: 'Install Orvanta Gaming Hub' }),
    );
    expect(
      await within(card('gaming-hub')).findByText('Getting ready', { selector: '.job__text' }),
    ).toBeTruthy();
    emit({ id: 'gaming-hub', phase: 'downloading', received: 2048, total: 0 });
    fireEvent.click(document.querySelector('.nav__item[data-product="gaming-hub"]')!);
    await screen.findByText('Downloading 0%', { selector: '.job__text' });
    expect(screen.getByRole('status').textContent).toBe('Downloading 0%');
    const bar = screen.getByRole('progressbar', { name: 'Downloading 0%' });
    expect(bar.hasAttribute('value')).toBe(false);
    expect(document.querySelector('.job__detail')?.textContent).toBe('2.0 KB of 0 B');
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
    emit({ id: 'gaming-hub', phase: 'installing', received: 0, total: 0 });
    expect(await screen.findByText('Setup is open', { selector: '.job__text' })).toBeTruthy();
    // A new phase reaches screen readers at once.
    expect(screen.getByRole('status').textContent).toBe('Setup is open');
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    expect(document.querySelector('.job__detail')?.textContent).toBe(
      'Finish the setup window to continue.',
    );
  });
});

describe('product page', () => {
  it('opening another product from the sidebar closes the removal confirmation', async () => {
    await renderWith([
      status('tavelle-engine', { latest: build(), installed: copy() }),
      status('tavelle-zerith', { latest: build(), installed: copy() }),
      status('gaming-hub', { availability: 'unpublished' }),
    ]);
    fireEvent.click(within(card('tavelle-engine')).getByRole('button', { name: 'Details' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Uninstall' }));
    expect(screen.getByRole('group', { name: 'Remove Tavelle Engine' })).toBeTruthy();
    const nav = screen.getByRole('navigation', { name: 'Launcher sections' });
    fireEvent.click(within(nav).getByText('Tavelle Zerith'));
    fireEvent.click(within(nav).getByText('Tavelle Engine'));
    await screen.findByRole('heading', { name: 'Tavelle Engine' });
    expect(screen.queryByRole('group')).toBeNull();
  });

  it('a copy from its own setup is removed at once, without the confirmation', async () => {
    const { bridge } = await renderWith([
      status('tavelle-engine', { availability: 'unpublished' }),
      status('tavelle-zerith', { latest: build(), installed: copy('1.0.0', false) }),
      status('gaming-hub', { availability: 'unpublished' }),
    ]);
    fireEvent.click(within(card('tavelle-zerith')).getByRole('button', { name: 'Details' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Uninstall' }));
    expect(bridge.uninstallProduct).toHaveBeenCalledWith('tavelle-zerith');
    expect(screen.queryByRole('group')).toBeNull();
  });
});

describe('settings', () => {
  it('while a product installs, the launcher update waits', async () => {
    const { bridge } = await renderWith(IDS.map((id) => status(id, { latest: build() })));
    const check = deferred<{ version: string; sizeBytes: number } | null>();
    bridge.checkLauncherUpdate.mockReturnValue(check.promise);
    fireEvent.click(
      within(card('gaming-hub')).getByRole('button', { name: 'Install Orvanta Gaming Hub' }),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Check for updates' }));
    check.resolve({ version: '0.2.0', sizeBytes: 4_194_304 });
    const update = await within(screen.getByRole('main')).findByRole('button', {
      name: 'Update to 0.2.0',
    });
    expect((update as HTMLButtonElement).disabled).toBe(true);
    expect(
      screen.getByText('Version 0.2.0 is ready. Wait for the current install to finish first.', {
        selector: '.row__hint',
      }),
    ).toBeTruthy();
    expect(
      screen.getByText('Update to 0.2.0', { selector: '.nav__item--update .nav__name' }),
    ).toBeTruthy();
  });
});

describe('settings in the Linux build', () => {
  afterEach(() => vi.unstubAllEnvs());

  it('a newer launcher is named with the package manager and never downloaded', async () => {
    vi.stubEnv('VITE_VELMORA_PLATFORM', 'Linux');
    const { bridge } = await renderWith(IDS.map((id) => status(id, { latest: build() })));
    bridge.checkLauncherUpdate.mockResolvedValue({ version: '0.2.0', sizeBytes: 4_194_304 });
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Check for updates' }));
    expect(
      await screen.findByText(
        'Version 0.2.0 is available from your package manager. Update the velmora-launcher package to get it.',
        { selector: '.row__hint' },
      ),
    ).toBeTruthy();
    const main = within(screen.getByRole('main'));
    expect(main.queryByRole('button', { name: /Update to/ })).toBeNull();
    expect(main.getByRole('button', { name: 'Check for updates' })).toBeTruthy();
    expect(
      screen.getByText('Version 0.2.0 available', { selector: '.nav__item--update .nav__name' }),
    ).toBeTruthy();
    expect(bridge.installLauncherUpdate).not.toHaveBeenCalled();
  });
});

describe('start-up', () => {
  it('shows the start-error page beside the sidebar when the overview fails', async () => {
    const { bridge } = scriptedBridge();
    bridge.overview.mockRejectedValue('The data folder could not be read.');
    render(<App bridge={bridge} />);
    expect(await screen.findByText('The launcher could not start')).toBeTruthy();
    expect(screen.getByText('The data folder could not be read.').className).toBe('page__lede');
    expect(document.querySelector('.page.page--stopped')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Launcher sections' })).toBeTruthy();
  });

  it('ends the progress subscription when the page goes away', async () => {
    const { view, handlers } = await renderWith(IDS.map((id) => status(id)));
    expect(handlers).toHaveLength(1);
    view.unmount();
    expect(handlers).toHaveLength(0);
  });
});
