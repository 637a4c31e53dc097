// The page's side of the contract with the service, checked against the contract file the
// service's tests read too: the command names and arguments every bridge uses, the event, the
// catalogue and the link keys.
import { describe, expect, it, vi } from 'vitest';
import { productCatalog, settingsLinks } from '../catalog/catalog';
import { createPreviewBridge } from '../preview/previewBridge';
import { createLauncherStore } from '../state/store';
import { scriptedBridge } from '../testing/scriptedBridge';
import contract from './contract.json';
import { createHostBridge, type VelmoraHost } from './hostBridge';
import type { Bridge } from './types';

/** The Bridge method that calls a command: `open_product_folder` → `openProductFolder`. */
const methodOf = (command: string): string =>
  command.replace(/_([a-z])/g, (_underscore, letter: string) => letter.toUpperCase());

const contractMethods = contract.commands.map(({ name }) => methodOf(name)).sort();

/** Of a bridge's member names, those of methods that call commands, sorted. */
const commandMethods = (names: string[]): string[] =>
  names.filter((name) => name !== 'preview' && name !== 'onProgress').sort();

describe('the page keeps to the contract file', () => {
  it('the host bridge sends each command by name with its argument object, and listens for the event', async () => {
    const invoke = vi.fn<VelmoraHost['invoke']>(async () => null);
    const listen = vi.fn<VelmoraHost['listen']>(async () => () => undefined);
    const bridge = createHostBridge({ invoke, listen });
    expect(commandMethods(Object.keys(bridge))).toEqual(contractMethods);
    for (const { name } of contract.commands) {
      const method = bridge[methodOf(name) as keyof Bridge] as (value: string) => Promise<unknown>;
      await method(`${name}-value`);
    }
    expect(invoke.mock.calls).toEqual(
      contract.commands.map(({ name, argument }) => [
        name,
        argument === null ? {} : { [argument]: `${name}-value` },
      ]),
    );
    await bridge.onProgress(() => undefined);
    expect(listen).toHaveBeenCalledWith(contract.event, expect.any(Function));
  });

  it.each([
    ['the browser preview', () => createPreviewBridge('')],
    ['the scripted test bridge', () => scriptedBridge().bridge],
  ])('%s has one method per command', (_name, makeBridge) => {
    expect(commandMethods(Object.keys(makeBridge()))).toEqual(contractMethods);
  });

  it('the store calls every command', async () => {
    const { bridge } = scriptedBridge();
    bridge.overview.mockResolvedValue({
      launcherVersion: '0.1.0',
      dataFolder: 'C:\\data',
      products: [],
    });
    bridge.checkLauncherUpdate.mockResolvedValue({ version: '9.0.0', sizeBytes: 1 });
    const store = createLauncherStore(bridge);
    store.start();
    const actions = store.getState();
    const id = productCatalog[0]!.id;
    void actions.refresh(id);
    void actions.install(id);
    actions.cancel(id);
    void actions.launch(id);
    void actions.uninstall(id);
    actions.openFolder(id);
    actions.openDataFolder();
    actions.openLink(settingsLinks[0]!.key);
    await actions.checkUpdate();
    void store.getState().installUpdate();
    const called = Object.entries(bridge)
      .filter(([, method]) => vi.isMockFunction(method) && method.mock.calls.length > 0)
      .map(([name]) => name);
    expect(commandMethods(called)).toEqual(contractMethods);
    store.dispose();
  });

  it('the catalogue and the preview show the contract’s products, in its order', async () => {
    expect(productCatalog.map((product) => product.id)).toEqual(contract.products);
    const overview = await createPreviewBridge('').overview();
    expect(overview.products.map((product) => product.id)).toEqual(contract.products);
  });

  it('the page opens every link key the service knows, and no other', () => {
    const used = [
      ...productCatalog.map((product) => product.link),
      ...settingsLinks.map((link) => link.key),
    ];
    expect([...new Set(used)].sort()).toEqual([...contract.links].sort());
  });
});
