import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LauncherUpdate, Overview } from '../bridge/types';
import { build, copy, deferred, scriptedBridge, status } from '../testing/scriptedBridge';
import { createLauncherStore } from './store';

const IDS = ['tavelle-engine', 'tavelle-zerith', 'gaming-hub'];

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** A store over a scripted bridge; the monotonic clock follows the fake timers. */
function setup() {
  const scripted = scriptedBridge();
  const store = createLauncherStore(scripted.bridge, {
    monotonicNow: () => Date.now(),
    wallNow: () => Date.now(),
  });
  return { ...scripted, store, state: () => store.getState() };
}

const overview = (
  products = IDS.map((id) => status(id, { availability: 'unknown' })),
): Overview => ({
  launcherVersion: '0.1.0',
  dataFolder: 'C:\\data',
  products,
});

describe('start-up', () => {
  it('subscribes first, then shows the overview, refreshes every product and checks quietly', async () => {
    const { bridge, store, state } = setup();
    bridge.overview.mockResolvedValue(overview());
    bridge.checkLauncherUpdate.mockRejectedValue('The bucket is down.');
    store.start();
    expect(bridge.onProgress.mock.invocationCallOrder[0]).toBeLessThan(
      bridge.overview.mock.invocationCallOrder[0]!,
    );
    await vi.runAllTimersAsync();
    expect(state().overview?.launcherVersion).toBe('0.1.0');
    expect(Object.keys(state().statuses)).toEqual(IDS);
    expect(bridge.refreshProduct.mock.calls.map(([id]) => id)).toEqual(IDS);
    expect(state().checking).toEqual({
      'tavelle-engine': true,
      'tavelle-zerith': true,
      'gaming-hub': true,
    });
    // A quiet check that fails leaves no message anywhere.
    expect(state().update).toEqual({ step: 'idle' });
    expect(state().toasts).toEqual([]);
  });

  it('shows the start error and starts nothing else when the overview fails', async () => {
    const { bridge, store, state } = setup();
    bridge.overview.mockRejectedValue('   ');
    store.start();
    await vi.runAllTimersAsync();
    expect(state().startError).toBe('Something went wrong. Please try again.');
    expect(state().overview).toBeNull();
    expect(bridge.refreshProduct).not.toHaveBeenCalled();
    expect(bridge.checkLauncherUpdate).not.toHaveBeenCalled();
  });

  it('ignores results after the root view went away and ends a late subscription', async () => {
    const { bridge, store, state } = setup();
    const late = deferred<Overview>();
    const subscription = deferred<() => void>();
    const unsubscribe = vi.fn();
    bridge.overview.mockReturnValue(late.promise);
    bridge.onProgress.mockReturnValue(subscription.promise);
    store.start();
    store.dispose();
    late.resolve(overview());
    subscription.resolve(unsubscribe);
    await vi.runAllTimersAsync();
    expect(state().overview).toBeNull();
    expect(unsubscribe).toHaveBeenCalledOnce();
  });
});

describe('progress and speed', () => {
  it('estimates speed only from 500 ms on and smooths it 60/40', async () => {
    const { bridge, store, state, emit } = setup();
    store.start();
    await vi.runAllTimersAsync();
    void state().install('gaming-hub');
    const at = (received: number) =>
      emit({ id: 'gaming-hub', phase: 'downloading', received, total: 10_000_000 });

    at(0);
    expect(state().jobs['gaming-hub']).toEqual({
      phase: 'downloading',
      received: 0,
      total: 10_000_000,
      speed: 0,
    });
    vi.advanceTimersByTime(499);
    at(400_000);
    expect(state().jobs['gaming-hub']?.speed).toBe(0); // younger than 500 ms: the sample's speed, 0
    vi.advanceTimersByTime(501); // 1000 ms after the first sample
    at(1_000_000);
    expect(state().jobs['gaming-hub']?.speed).toBe(1_000_000);
    vi.advanceTimersByTime(1000);
    at(3_000_000); // instant 2 000 000 B/s
    expect(state().jobs['gaming-hub']?.speed).toBe(1_400_000);
    vi.advanceTimersByTime(100);
    at(3_100_000);
    expect(state().jobs['gaming-hub']?.speed).toBe(1_400_000);
    emit({ id: 'gaming-hub', phase: 'unpacking', received: 3, total: 30 });
    expect(state().jobs['gaming-hub']).toEqual({
      phase: 'unpacking',
      received: 3,
      total: 30,
      speed: 0,
    });
    expect(bridge.installProduct).toHaveBeenCalledWith('gaming-hub');
  });

  it('starts a fresh estimate for each install', async () => {
    const { bridge, store, state, emit } = setup();
    const first = deferred<never>();
    bridge.installProduct.mockReturnValueOnce(first.promise);
    store.start();
    const install = state().install('gaming-hub');
    emit({ id: 'gaming-hub', phase: 'downloading', received: 0, total: 100 });
    vi.advanceTimersByTime(1000);
    emit({ id: 'gaming-hub', phase: 'downloading', received: 50, total: 100 });
    expect(state().jobs['gaming-hub']?.speed).toBe(50);
    first.reject('Download cancelled.');
    await install;
    void state().install('gaming-hub');
    vi.advanceTimersByTime(1000);
    emit({ id: 'gaming-hub', phase: 'downloading', received: 60, total: 100 });
    expect(state().jobs['gaming-hub']?.speed).toBe(0);
  });

  it('drops events for products without a job and launcher events outside a download', async () => {
    const { store, state, emit } = setup();
    store.start();
    await vi.runAllTimersAsync();
    emit({ id: 'gaming-hub', phase: 'downloading', received: 1, total: 2 });
    emit({ id: 'launcher', phase: 'downloading', received: 1, total: 2 });
    expect(state().jobs).toEqual({});
    expect(state().update).toEqual({ step: 'idle' });
  });
});

describe('notifications', () => {
  it('keeps the last four; the dropped one leaves at once and its timer does nothing', async () => {
    const { bridge, store, state } = setup();
    bridge.openLink.mockRejectedValue('No browser.');
    store.start();
    for (let i = 0; i < 5; i++) state().openLink('website');
    await vi.advanceTimersByTimeAsync(0);
    expect(state().toasts.map((toast) => toast.id)).toEqual([2, 3, 4, 5]);
    state().dismiss(3);
    expect(state().toasts.map((toast) => toast.id)).toEqual([2, 4, 5]);
  });

  it.each([
    ['error', 12_000],
    ['success', 6_000],
  ] as const)('an %s notification stays %i ms', async (kind, ms) => {
    const { bridge, store, state } = setup();
    bridge.openDataFolder.mockRejectedValue('Explorer could not be started.');
    bridge.uninstallProduct.mockResolvedValue(status('gaming-hub'));
    store.start();
    if (kind === 'error') state().openDataFolder();
    else await state().uninstall('gaming-hub');
    await vi.advanceTimersByTimeAsync(0);
    expect(state().toasts.map((toast) => toast.kind)).toEqual([kind]);
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(state().toasts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(state().toasts).toHaveLength(0);
  });
});

describe('install', () => {
  it.each([
    [
      status('gaming-hub', { installed: copy('0.1.0') }),
      true,
      'success',
      'Orvanta Gaming Hub 0.1.0 is installed.',
    ],
    [
      status('gaming-hub', { installed: copy(null, false) }),
      true,
      'success',
      'Orvanta Gaming Hub is installed.',
    ],
    [
      status('gaming-hub', {
        installed: copy('0.1.0'),
        latest: build('0.2.0'),
        updateAvailable: true,
      }),
      false,
      'info',
      'Setup closed before it finished, so Orvanta Gaming Hub was not updated.',
    ],
    [
      status('gaming-hub'),
      false,
      'info',
      'Setup closed before it finished, so Orvanta Gaming Hub is not installed.',
    ],
  ])('%#: completes with %s and tells the user', async (returned, result, kind, text) => {
    const { bridge, store, state } = setup();
    bridge.installProduct.mockResolvedValue(returned);
    store.start();
    const done = state().install('gaming-hub');
    expect(state().jobs['gaming-hub']?.phase).toBe('starting');
    expect(state().busy).toBe(true);
    await expect(done).resolves.toBe(result);
    expect(state().toasts.map(({ kind, text }) => ({ kind, text }))).toEqual([{ kind, text }]);
    expect(state().statuses['gaming-hub']).toBe(returned);
    expect(state().jobs).toEqual({});
    expect(state().busy).toBe(false);
  });

  it.each([
    ['Download cancelled.', 'info', 'The Tavelle Engine download was cancelled.'],
    [new Error('Download cancelled.'), 'info', 'The Tavelle Engine download was cancelled.'],
    ['The package checksum does not match.', 'error', 'The package checksum does not match.'],
  ])('a failure %j gives an %s notification', async (failure, kind, text) => {
    const { bridge, store, state } = setup();
    bridge.installProduct.mockRejectedValue(failure);
    store.start();
    await expect(state().install('tavelle-engine')).resolves.toBe(false);
    expect(state().toasts.map(({ kind, text }) => ({ kind, text }))).toEqual([{ kind, text }]);
    expect(state().jobs).toEqual({});
  });

  it('refuses a second install of the same product without a call', async () => {
    const { bridge, store, state } = setup();
    store.start();
    void state().install('gaming-hub');
    await expect(state().install('gaming-hub')).resolves.toBe(false);
    expect(bridge.installProduct).toHaveBeenCalledOnce();
    expect(state().toasts).toEqual([]);
  });

  it('cancel asks the service and ignores its failure', async () => {
    const { bridge, store, state } = setup();
    bridge.cancelInstall.mockRejectedValue('No such install.');
    store.start();
    state().cancel('gaming-hub');
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.cancelInstall).toHaveBeenCalledWith('gaming-hub');
    expect(state().toasts).toEqual([]);
  });
});

describe('installAll', () => {
  it('installs one after another in catalogue order and stops at the first that does not finish', async () => {
    const { bridge, store, state } = setup();
    bridge.overview.mockResolvedValue(overview(IDS.map((id) => status(id, { latest: build() }))));
    bridge.installProduct
      .mockResolvedValueOnce(status('tavelle-engine', { installed: copy() }))
      .mockRejectedValueOnce('Download cancelled.');
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    const all = state().installAll();
    expect(state().installingAll).toBe(true);
    await all;
    expect(bridge.installProduct.mock.calls.map(([id]) => id)).toEqual([
      'tavelle-engine',
      'tavelle-zerith',
    ]);
    expect(state().installingAll).toBe(false);
    expect(state().toasts.map((toast) => toast.text)).toEqual([
      'Tavelle Engine 1.0.0 is installed.',
      'The Tavelle Zerith IDE download was cancelled.',
    ]);
  });

  it('skips products that do not qualify without stopping', async () => {
    const { bridge, store, state } = setup();
    bridge.overview.mockResolvedValue(
      overview([
        status('tavelle-engine', { availability: 'unpublished' }),
        status('tavelle-zerith', { latest: build(), installed: copy() }),
        status('gaming-hub', { latest: build() }),
      ]),
    );
    bridge.installProduct.mockResolvedValue(status('gaming-hub', { installed: copy() }));
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    await state().installAll();
    expect(bridge.installProduct.mock.calls.map(([id]) => id)).toEqual(['gaming-hub']);
  });
});

describe('refresh', () => {
  it('keeps the old status and tells the user when a refresh fails', async () => {
    const { bridge, store, state } = setup();
    bridge.overview.mockResolvedValue(overview());
    store.start();
    await vi.advanceTimersByTimeAsync(0);
    bridge.refreshProduct.mockRejectedValueOnce('The bucket is down.');
    await state().refresh('gaming-hub');
    expect(state().statuses['gaming-hub']?.availability).toBe('unknown');
    expect(state().checking['gaming-hub']).toBe(false);
    expect(state().toasts.map((toast) => toast.text)).toEqual(['The bucket is down.']);
  });

  it('refreshAll leaves out products with a running install, read at the moment it starts', async () => {
    const { bridge, store, state } = setup();
    store.start();
    void state().install('tavelle-zerith');
    void state().refreshAll();
    expect(bridge.refreshProduct.mock.calls.map(([id]) => id)).toEqual([
      'tavelle-engine',
      'gaming-hub',
    ]);
  });

  it.each([
    [10_000, 0],
    [31_000, 3],
  ])('a window focus %i ms after start-up refreshes %i products', async (ms, refreshed) => {
    const { bridge, store } = setup();
    store.start();
    vi.advanceTimersByTime(ms);
    store.windowFocused();
    expect(bridge.refreshProduct).toHaveBeenCalledTimes(refreshed);
  });

  it('counts the next focus refresh from the last one', async () => {
    const { bridge, store } = setup();
    store.start();
    vi.advanceTimersByTime(31_000);
    store.windowFocused();
    vi.advanceTimersByTime(20_000);
    store.windowFocused();
    expect(bridge.refreshProduct).toHaveBeenCalledTimes(3);
  });
});

describe('launch', () => {
  it('holds "opening" 1500 ms from the end of the launch call', async () => {
    const { bridge, store, state } = setup();
    const call = deferred<void>();
    bridge.launchProduct.mockReturnValue(call.promise);
    store.start();
    void state().launch('tavelle-engine');
    await vi.advanceTimersByTimeAsync(4000);
    call.resolve();
    await vi.advanceTimersByTimeAsync(1499);
    expect(state().opening['tavelle-engine']).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(state().opening['tavelle-engine']).toBe(false);
  });

  it('tells the user and refreshes the product when the launch fails', async () => {
    const { bridge, store, state } = setup();
    bridge.launchProduct.mockRejectedValue('The program file is missing.');
    store.start();
    void state().launch('tavelle-engine');
    await vi.advanceTimersByTimeAsync(0);
    expect(state().toasts.map((toast) => toast.text)).toEqual(['The program file is missing.']);
    expect(bridge.refreshProduct).toHaveBeenCalledWith('tavelle-engine');
  });
});

describe('uninstall', () => {
  it.each([
    [status('tavelle-zerith'), ['Tavelle Zerith IDE was removed.']],
    [
      status('tavelle-zerith', { installed: copy('1.0.0', false) }),
      ['Windows Settings is open. Remove Tavelle Zerith IDE from the list there.'],
    ],
    [status('tavelle-zerith', { installed: copy('1.0.0', true) }), []],
  ])('%#: tells the user what happened', async (returned, texts) => {
    const { bridge, store, state } = setup();
    bridge.uninstallProduct.mockResolvedValue(returned);
    store.start();
    await state().uninstall('tavelle-zerith');
    expect(state().toasts.map((toast) => toast.text)).toEqual(texts);
    expect(state().statuses['tavelle-zerith']).toBe(returned);
  });
});

describe('launcher update', () => {
  const offered: LauncherUpdate = { version: '0.2.0', sizeBytes: 4_000 };

  it.each([
    [offered, false, { step: 'available', update: offered }],
    [null, false, { step: 'current' }],
    ['The bucket is down.', false, { step: 'failed', message: 'The bucket is down.' }],
    ['The bucket is down.', true, { step: 'idle' }],
  ])('a check answering %j (quiet %s) ends in %j', async (answer, quiet, end) => {
    const { bridge, store, state } = setup();
    if (typeof answer === 'string') bridge.checkLauncherUpdate.mockRejectedValue(answer);
    else bridge.checkLauncherUpdate.mockResolvedValue(answer);
    store.start();
    const check = state().checkUpdate(quiet);
    expect(state().update).toEqual({ step: 'checking' });
    await check;
    expect(state().update).toEqual(end);
  });

  it('downloads with launcher progress and leaves only through a failed install call', async () => {
    const { bridge, store, state, emit } = setup();
    const install = deferred<void>();
    bridge.checkLauncherUpdate.mockResolvedValue(offered);
    bridge.installLauncherUpdate.mockReturnValue(install.promise);
    store.start();
    await state().checkUpdate();
    void state().installUpdate();
    expect(state().update).toEqual({
      step: 'downloading',
      update: offered,
      received: 0,
      total: 4_000,
    });
    emit({ id: 'launcher', phase: 'downloading', received: 1_000, total: 4_000 });
    expect(state().update).toMatchObject({ step: 'downloading', received: 1_000 });
    // A check that starts or completes during the download changes nothing.
    bridge.checkLauncherUpdate.mockResolvedValue(null);
    await state().checkUpdate();
    expect(state().update).toMatchObject({ step: 'downloading', received: 1_000 });
    install.reject(new Error('The launcher setup could not be started.'));
    await vi.advanceTimersByTimeAsync(0);
    expect(state().update).toEqual({
      step: 'failed',
      message: 'The launcher setup could not be started.',
    });
  });

  it('installUpdate does nothing unless an update is available', async () => {
    const { bridge, store, state } = setup();
    store.start();
    await state().installUpdate();
    expect(bridge.installLauncherUpdate).not.toHaveBeenCalled();
  });
});

describe('actions read the latest state', () => {
  it('an action from a snapshot taken before an install still sees that install', async () => {
    const { bridge, store, state } = setup();
    store.start();
    const old = state();
    void state().install('gaming-hub');
    await expect(old.install('gaming-hub')).resolves.toBe(false);
    expect(bridge.installProduct).toHaveBeenCalledOnce();
  });
});
