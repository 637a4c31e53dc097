import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { InstallProgress } from '../bridge/types';
import {
  createPreviewBridge,
  OFFLINE_MESSAGE,
  PREVIEW_DATA_FOLDER,
  previewMode,
  PREVIEW_STOPS,
} from './previewBridge';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function recorder(bridge: ReturnType<typeof createPreviewBridge>) {
  const events: InstallProgress[] = [];
  await bridge.onProgress((event) => events.push(event));
  return events;
}

describe('modes', () => {
  it.each([
    ['', 'today'],
    ['?demo=full', 'full'],
    ['?demo=offline', 'offline'],
    ['?demo=Full', 'today'],
    ['?demo=', 'today'],
    ['?other=full', 'today'],
  ])('%j selects %s', (query, mode) => {
    expect(previewMode(query)).toBe(mode);
  });

  it('starts every mode with "unknown" statuses that keep only the installed copy', async () => {
    const bridge = createPreviewBridge('?demo=full');
    const overview = await bridge.overview();
    expect(bridge.preview).toBe(true);
    expect(overview.launcherVersion).toBe('0.1.0');
    expect(overview.dataFolder).toBe(PREVIEW_DATA_FOLDER);
    expect(
      overview.products.map((p) => [p.id, p.availability, p.latest, p.installed?.version ?? null]),
    ).toEqual([
      ['tavelle-engine', 'unknown', null, '0.4.0'],
      ['tavelle-zerith', 'unknown', null, '0.9.0'],
      ['gaming-hub', 'unknown', null, null],
    ]);
  });

  it('answers a refresh after 600 ms', async () => {
    const bridge = createPreviewBridge('?demo=offline');
    const refresh = bridge.refreshProduct('gaming-hub');
    await vi.advanceTimersByTimeAsync(600);
    await expect(refresh).resolves.toMatchObject({
      availability: 'unreachable',
      message: OFFLINE_MESSAGE,
    });
  });

  it.each([
    ['?demo=full', { version: '0.2.0', sizeBytes: 4 * 1_048_576 }],
    ['', null],
  ])('the launcher check in %j answers %j', async (query, answer) => {
    const check = createPreviewBridge(query).checkLauncherUpdate();
    await vi.advanceTimersByTimeAsync(500);
    await expect(check).resolves.toEqual(answer);
  });

  it('the launcher check fails offline with the offline message', async () => {
    const check = createPreviewBridge('?demo=offline').checkLauncherUpdate();
    const outcome = expect(check).rejects.toBe(OFFLINE_MESSAGE);
    await vi.advanceTimersByTimeAsync(500);
    await outcome;
  });
});

describe('simulated install', () => {
  it('downloads the hub in 49 steps of 110 ms, then keeps setup open 2.4 s', async () => {
    const bridge = createPreviewBridge('');
    const events = await recorder(bridge);
    const install = bridge.installProduct('gaming-hub');
    await vi.advanceTimersByTimeAsync(49 * 110 - 1);
    const downloads = events.filter((event) => event.phase === 'downloading');
    expect(downloads).toHaveLength(49);
    expect(downloads.at(-1)).toEqual({
      id: 'gaming-hub',
      phase: 'downloading',
      received: 5_094_698,
      total: 5_094_698,
    });
    expect(downloads[1]?.received).toBe(Math.round(5_094_698 / 48));
    await vi.advanceTimersByTimeAsync(1);
    expect(events.at(-1)).toEqual({ id: 'gaming-hub', phase: 'installing', received: 0, total: 0 });
    await vi.advanceTimersByTimeAsync(2400);
    await expect(install).resolves.toMatchObject({
      installed: { version: '0.1.0-beta.1', location: null, managed: false, canLaunch: true },
      updateAvailable: false,
    });
  });

  it('unpacks an archive in 11 steps and places it in the data folder', async () => {
    const bridge = createPreviewBridge('?demo=full');
    const removal = bridge.uninstallProduct('tavelle-engine');
    await vi.advanceTimersByTimeAsync(300);
    await removal;
    const events = await recorder(bridge);
    const install = bridge.installProduct('tavelle-engine');
    await vi.runAllTimersAsync();
    expect(events.filter((e) => e.phase === 'unpacking').map((e) => e.received)).toEqual([
      0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300,
    ]);
    await expect(install).resolves.toMatchObject({
      installed: {
        version: '0.4.0',
        location: `${PREVIEW_DATA_FOLDER}\\apps\\tavelle-engine\\0.4.0`,
        managed: true,
      },
    });
  });

  it('a cancel during the download ends it at the next step; after it, it has no effect', async () => {
    const bridge = createPreviewBridge('');
    const events = await recorder(bridge);
    const first = bridge.installProduct('gaming-hub');
    const cancelled = expect(first).rejects.toBe('Download cancelled.');
    await vi.advanceTimersByTimeAsync(300);
    await bridge.cancelInstall('gaming-hub');
    await vi.advanceTimersByTimeAsync(110);
    await cancelled;
    expect(events.every((event) => event.phase === 'downloading')).toBe(true);

    const second = bridge.installProduct('gaming-hub');
    await vi.advanceTimersByTimeAsync(49 * 110 + 100);
    await bridge.cancelInstall('gaming-hub');
    await vi.runAllTimersAsync();
    await expect(second).resolves.toMatchObject({ installed: { version: '0.1.0-beta.1' } });
  });

  it('fails for a product without a published build', async () => {
    await expect(createPreviewBridge('').installProduct('tavelle-engine')).rejects.toBe(
      'This product has no published build yet.',
    );
  });

  it('uninstall removes even a copy from its own setup', async () => {
    const bridge = createPreviewBridge('?demo=full');
    const removal = bridge.uninstallProduct('tavelle-zerith');
    await vi.advanceTimersByTimeAsync(300);
    await expect(removal).resolves.toMatchObject({ installed: null, updateAvailable: false });
  });
});

describe('simulated launcher update', () => {
  it('reports 21 launcher steps, then stops with the preview sentence', async () => {
    const bridge = createPreviewBridge('?demo=full');
    const events = await recorder(bridge);
    const update = bridge.installLauncherUpdate();
    const outcome = expect(update).rejects.toBe(PREVIEW_STOPS);
    await vi.runAllTimersAsync();
    await outcome;
    expect(events).toHaveLength(21);
    expect(events.every((event) => event.id === 'launcher')).toBe(true);
    expect(events.at(-1)?.received).toBe(4 * 1_048_576);
  });

  it('fails at once when no update is offered', async () => {
    await expect(createPreviewBridge('').installLauncherUpdate()).rejects.toBe(
      'The launcher is already up to date.',
    );
  });
});
