import { afterEach, describe, expect, it, vi } from 'vitest';
import { copy, status } from '../testing/scriptedBridge';
import { cardMeta, detailFacts, launcherUpdateLabel, productNotice, updateHint } from './status';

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

describe('texts that name the machine and where a newer launcher comes from', () => {
  afterEach(() => vi.unstubAllEnvs());

  const installedUnversioned = status('p', { installed: copy(null) });
  const installedUnpublished = status('p', { availability: 'unpublished', installed: copy('1.0') });
  const available = {
    step: 'available',
    update: { version: '0.2.0', sizeBytes: 4_194_304 },
  } as const;

  it.each([
    {
      setting: 'Windows',
      machine: 'this PC',
      hint: 'Version 0.2.0 is ready (4.0 MB). The launcher closes and its setup opens.',
      busyHint: 'Version 0.2.0 is ready. Wait for the current install to finish first.',
      label: 'Update to 0.2.0',
    },
    {
      setting: 'Linux',
      machine: 'this computer',
      hint: 'Version 0.2.0 is available from your package manager. Update the velmora-launcher package to get it.',
      // Nothing is downloaded, so a running install holds nothing back.
      busyHint:
        'Version 0.2.0 is available from your package manager. Update the velmora-launcher package to get it.',
      label: 'Version 0.2.0 available',
    },
  ])('$setting build', ({ setting, machine, hint, busyHint, label }) => {
    vi.stubEnv('VITE_VELMORA_PLATFORM', setting);
    expect(cardMeta(installedUnversioned)).toBe(`Installed on ${machine}`);
    expect(productNotice('Hub', installedUnpublished)?.text).toBe(
      `Hub has no published build yet, so the launcher cannot update it. The copy on ${machine} still opens from here.`,
    );
    expect(updateHint(available, false)).toBe(hint);
    expect(updateHint(available, true)).toBe(busyHint);
    expect(launcherUpdateLabel('0.2.0')).toBe(label);
  });
});
