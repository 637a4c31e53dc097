import { afterEach, describe, expect, it, vi } from 'vitest';
import { status } from '../testing/scriptedBridge';
import { cardMeta, detailFacts, productNotice } from './status';

const unpublished = status('p', { availability: 'unpublished' });

describe('texts that name the platform the page was built for', () => {
  afterEach(() => vi.unstubAllEnvs());

  it.each<[string, string, string]>([
    ['', 'Windows', 'Windows'],
    ['Windows', 'Windows', 'Windows'],
    ['Linux', 'Linux', 'Linux'],
  ])('build setting %j says %s', (setting, name) => {
    vi.stubEnv('VITE_VELMORA_PLATFORM', setting);
    expect(cardMeta(unpublished)).toBe(`No ${name} build published yet`);
    expect(productNotice('Hub', unpublished)?.text).toBe(
      `Hub has no published ${name} build yet. Once its first release is published it appears here, ready to install.`,
    );
    expect(detailFacts(unpublished).at(-1)).toEqual({
      label: 'Platform',
      value: `${name}, 64-bit`,
    });
  });
});
