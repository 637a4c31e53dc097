import { describe, expect, it } from 'vitest';
import { productById, productCatalog, productEyebrow, settingsLinks } from './catalog';

describe('catalogue', () => {
  it('lists the products in the fixed order with their names and link keys', () => {
    expect(productCatalog.map((p) => [p.id, p.name, p.shortName, p.link])).toEqual([
      ['tavelle-engine', 'Tavelle Engine', 'Tavelle Engine', 'engine'],
      ['tavelle-zerith', 'Tavelle Zerith IDE', 'Tavelle Zerith', 'zerith'],
      ['gaming-hub', 'Orvanta Gaming Hub', 'Gaming Hub', 'hub'],
    ]);
    for (const product of productCatalog) expect(product.highlights).toHaveLength(3);
    expect(productEyebrow(productById('tavelle-zerith'))).toBe('Game development IDE · Beta');
  });

  it.each(['launcher', '', 'Gaming-Hub'])('productById refuses %j', (id) => {
    expect(() => productById(id)).toThrow(`Unknown product: ${id}`);
  });

  it('offers the settings links in order', () => {
    expect(settingsLinks.map((link) => link.key)).toEqual([
      'website',
      'download',
      'changelog',
      'legal',
      'account',
    ]);
  });
});
