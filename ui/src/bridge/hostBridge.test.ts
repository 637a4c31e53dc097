import { describe, expect, it, vi } from 'vitest';
import { errorText } from './errorText';
import { createHostBridge, type VelmoraHost } from './hostBridge';

function fakeHost(invoke: VelmoraHost['invoke'] = vi.fn(async () => null)) {
  const unlisten = vi.fn();
  let handler: ((payload: unknown) => void) | null = null;
  const host: VelmoraHost = {
    invoke,
    listen: vi.fn(async (_event, h) => {
      handler = h;
      return unlisten;
    }),
  };
  return { host, unlisten, send: (payload: unknown) => handler?.(payload) };
}

describe('createHostBridge', () => {
  // Which command each method sends, with which argument, is checked against the contract file
  // in contract.test.ts.
  it('is no preview, and completes with the result, null included', async () => {
    const bridge = createHostBridge(fakeHost(vi.fn(async () => null)).host);
    expect(bridge.preview).toBe(false);
    await expect(bridge.checkLauncherUpdate()).resolves.toBeNull();
  });

  it.each([
    ['a plain sentence', 'Unknown product.', 'Unknown product.'],
    ['an Error wrapping the sentence', new Error('Download cancelled.'), 'Download cancelled.'],
  ])('turns %s back into the plain sentence', async (_case, rejection, sentence) => {
    const bridge = createHostBridge(fakeHost(vi.fn(() => Promise.reject(rejection))).host);
    await expect(bridge.installProduct('x')).rejects.toBe(sentence);
  });

  it('passes install-progress payloads to the handler and ends the subscription', async () => {
    const { host, unlisten, send } = fakeHost();
    const handler = vi.fn();
    const unsubscribe = await createHostBridge(host).onProgress(handler);
    expect(host.listen).toHaveBeenCalledWith('install-progress', expect.any(Function));
    send({ id: 'x', phase: 'downloading', received: 1, total: 2 });
    expect(handler).toHaveBeenCalledWith({ id: 'x', phase: 'downloading', received: 1, total: 2 });
    unsubscribe();
    expect(unlisten).toHaveBeenCalledOnce();
  });

  it('drops install-progress payloads that are not progress, and keeps listening', async () => {
    const { host, send } = fakeHost();
    const handler = vi.fn();
    await createHostBridge(host).onProgress(handler);
    const good = { id: 'x', phase: 'unpacking', received: 3, total: 300 };
    for (const payload of [
      null,
      undefined,
      'downloading',
      42,
      [],
      {},
      { ...good, id: 7 },
      { ...good, id: '' },
      { ...good, phase: 'starting' },
      { ...good, phase: null },
      { ...good, received: '3' },
      { ...good, received: -1 },
      { ...good, total: Number.NaN },
      { ...good, total: null },
      { id: 'x', phase: 'downloading', received: 1 },
    ]) {
      expect(() => send(payload)).not.toThrow();
    }
    expect(handler).not.toHaveBeenCalled();
    send(good);
    send({ ...good, phase: 'installing', received: 0, total: 0, extra: true });
    expect(handler).toHaveBeenCalledTimes(2);
  });
});

describe('errorText', () => {
  it.each([
    ['Setup could not be started (os error 2).', 'Setup could not be started (os error 2).'],
    [new Error('Disk full.'), 'Disk full.'],
    ['   ', 'Something went wrong. Please try again.'],
    ['', 'Something went wrong. Please try again.'],
    [undefined, 'Something went wrong. Please try again.'],
    [null, 'Something went wrong. Please try again.'],
    [new Error(''), 'Something went wrong. Please try again.'],
    [{ message: 'not an error object' }, 'Something went wrong. Please try again.'],
    [42, 'Something went wrong. Please try again.'],
  ])('%j gives %s', (failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});
