import { describe, expect, it } from 'vitest';
import type { ProductStatus } from '../bridge/types';
import type { Job, UpdateState } from '../state/types';
import { build, copy, status } from '../testing/scriptedBridge';
import {
  cardMeta,
  detailFacts,
  primaryActionKind,
  productNotice,
  statusSummary,
  updateHint,
} from './status';

const job = (phase: Job['phase']): Job => ({ phase, received: 0, total: 0, speed: 0 });
const installed = status('p', { installed: copy('1.0.0') });
const withUpdate = status('p', {
  latest: build('2.0.0'),
  installed: copy('1.0.0'),
  updateAvailable: true,
});
const ready = status('p', { latest: build('2.0.0') });
const unpublished = status('p', { availability: 'unpublished' });
const unreachable = status('p', { availability: 'unreachable', message: 'The bucket is down.' });
const unknown = status('p', { availability: 'unknown' });

describe('statusSummary', () => {
  it.each<[string, ProductStatus | undefined, Job | undefined, string, string]>([
    ['unpacking job', installed, job('unpacking'), 'busy', 'Unpacking'],
    ['setup job', installed, job('installing'), 'busy', 'Setup open'],
    ['starting job', undefined, job('starting'), 'busy', 'Downloading'],
    ['downloading job', ready, job('downloading'), 'busy', 'Downloading'],
    ['no status', undefined, undefined, 'muted', 'Checking'],
    ['update', withUpdate, undefined, 'update', 'Update available'],
    ['installed', installed, undefined, 'installed', 'Installed'],
    ['ready', ready, undefined, 'ready', 'Ready to install'],
    ['unpublished', unpublished, undefined, 'muted', 'Not published yet'],
    ['unreachable', unreachable, undefined, 'problem', 'Could not check'],
    ['unknown', unknown, undefined, 'muted', 'Checking'],
  ])('%s', (_case, productStatus, productJob, tone, label) => {
    expect(statusSummary(productStatus, productJob)).toEqual({ tone, label });
  });
});

describe('primaryActionKind', () => {
  it.each<[string, ProductStatus | undefined, string]>([
    ['no status', undefined, 'none'],
    ['update', withUpdate, 'update'],
    ['launchable copy', installed, 'launch'],
    ['copy without a program', status('p', { installed: { ...copy(), canLaunch: false } }), 'none'],
    ['available', ready, 'install'],
    ['unreachable', unreachable, 'retry'],
    ['unpublished', unpublished, 'none'],
    ['unknown', unknown, 'none'],
  ])('%s gives %s', (_case, productStatus, kind) => {
    expect(primaryActionKind(productStatus)).toBe(kind);
  });
});

describe('cardMeta', () => {
  it.each<[string, ProductStatus | undefined, string]>([
    ['no status', undefined, 'Looking for the current build'],
    ['update', withUpdate, '1.0.0 installed · 2.0.0 available'],
    [
      'update over a copy without version',
      { ...withUpdate, installed: copy(null) },
      'Installed installed · 2.0.0 available',
    ],
    ['installed', installed, 'Version 1.0.0'],
    ['installed without version', status('p', { installed: copy(null) }), 'Installed on this PC'],
    [
      'latest build',
      status('p', { latest: { ...build('0.1.0'), sizeBytes: 5_094_698 } }),
      'Version 0.1.0 · 4.9 MB',
    ],
    ['unpublished', unpublished, 'No Windows build published yet'],
    ['unreachable', unreachable, 'The download service did not answer'],
    ['unknown', unknown, 'Looking for the current build'],
  ])('%s', (_case, productStatus, text) => {
    expect(cardMeta(productStatus)).toBe(text);
  });
});

describe('productNotice', () => {
  const managedUnpublished = status('p', {
    availability: 'unpublished',
    installed: copy('1.0.0', true),
  });
  const unsignedSetup = status('p', { latest: build('1.0.0', 'installer') });
  it.each<[string, ProductStatus | undefined, ReturnType<typeof productNotice>]>([
    ['no status', undefined, null],
    ['unreachable with a message', unreachable, { kind: 'problem', text: 'The bucket is down.' }],
    [
      'unreachable without a message',
      { ...unreachable, message: null },
      { kind: 'problem', text: 'The Velmora download service could not be reached.' },
    ],
    [
      'unpublished with a copy (before the managed notice)',
      managedUnpublished,
      {
        kind: 'info',
        text: 'Hub has no published build yet, so the launcher cannot update it. The copy on this PC still opens from here.',
      },
    ],
    [
      'unpublished without a copy',
      unpublished,
      {
        kind: 'info',
        text: 'Hub has no published Windows build yet. Once its first release is published it appears here, ready to install.',
      },
    ],
    [
      'managed copy',
      installed,
      {
        kind: 'info',
        text: 'The launcher keeps Hub in its own folder and replaces that folder on every update. Keep your own projects somewhere else.',
      },
    ],
    [
      'unsigned setup, not installed',
      unsignedSetup,
      {
        kind: 'info',
        text: 'This build is not code signed yet, so Windows may ask you to confirm before setup starts. The launcher checks the download against its published SHA-256 checksum first.',
      },
    ],
    [
      'unsigned setup over a copy from its own setup',
      { ...unsignedSetup, installed: copy('0.9.0', false) },
      null,
    ],
    [
      'signed setup',
      status('p', { latest: { ...build('1.0.0', 'installer'), codeSigned: true } }),
      null,
    ],
  ])('%s', (_case, productStatus, notice) => {
    expect(productNotice('Hub', productStatus)).toEqual(notice);
  });
});

describe('detailFacts', () => {
  it('lists every fact of an installed product with a dated build', () => {
    const full = status('p', {
      latest: {
        version: '2.0.0',
        sizeBytes: 1536,
        releasedAt: '2026-08-10T12:00:00Z',
        kind: 'installer',
        codeSigned: true,
      },
      installed: { version: null, location: 'C:\\Programs\\P', managed: false, canLaunch: true },
    });
    const facts = detailFacts(full);
    expect(facts.map((fact) => fact.label)).toEqual([
      'Installed version',
      'Latest version',
      'Download size',
      'Released',
      'Package',
      'Code signing',
      'Platform',
      'Location',
    ]);
    expect(facts.map((fact) => fact.value)).toEqual([
      'Unknown',
      '2.0.0',
      '1.5 KB',
      expect.stringMatching(/2026/),
      'Setup program',
      'Signed',
      'Windows, 64-bit',
      'C:\\Programs\\P',
    ]);
    expect(facts.at(-1)?.mono).toBe(true);
  });

  it.each<[string, ProductStatus | undefined, string[]]>([
    [
      'no status',
      undefined,
      ['Installed version: Not installed', 'Latest version: Checking', 'Platform: Windows, 64-bit'],
    ],
    [
      'unpublished',
      unpublished,
      [
        'Installed version: Not installed',
        'Latest version: Not published yet',
        'Platform: Windows, 64-bit',
      ],
    ],
    [
      'unreachable',
      unreachable,
      [
        'Installed version: Not installed',
        'Latest version: Could not check',
        'Platform: Windows, 64-bit',
      ],
    ],
    [
      'undated archive',
      status('p', { latest: { ...build('1.2.0'), releasedAt: 'spring' } }),
      [
        'Installed version: Not installed',
        'Latest version: 1.2.0',
        'Download size: 1000 B',
        'Package: Portable build (ZIP)',
        'Code signing: Not signed yet',
        'Platform: Windows, 64-bit',
      ],
    ],
  ])('%s', (_case, productStatus, rows) => {
    expect(detailFacts(productStatus).map((fact) => `${fact.label}: ${fact.value}`)).toEqual(rows);
  });
});

describe('updateHint', () => {
  const update = { version: '0.2.0', sizeBytes: 4 * 1_048_576 };
  it.each<[UpdateState, boolean, string]>([
    [{ step: 'idle' }, false, 'The launcher looks for a newer version each time it starts.'],
    [{ step: 'checking' }, false, 'Checking for a newer version.'],
    [{ step: 'current' }, false, 'You have the latest version.'],
    [
      { step: 'available', update },
      false,
      'Version 0.2.0 is ready (4.0 MB). The launcher closes and its setup opens.',
    ],
    [
      { step: 'available', update },
      true,
      'Version 0.2.0 is ready. Wait for the current install to finish first.',
    ],
    [
      { step: 'downloading', update, received: 0, total: update.sizeBytes },
      false,
      'Downloading version 0.2.0: 0%',
    ],
    [
      { step: 'downloading', update, received: 2 * 1_048_576, total: update.sizeBytes },
      false,
      'Downloading version 0.2.0: 50%',
    ],
    [{ step: 'failed', message: 'The bucket is down.' }, false, 'The bucket is down.'],
  ])('%j (busy %s)', (state, busy, text) => {
    expect(updateHint(state, busy)).toBe(text);
  });
});
