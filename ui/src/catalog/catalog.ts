import engineLogo from '../assets/tavelle-engine.webp';
import zerithLogo from '../assets/tavelle-zerith.webp';
import orvantaLogo from '../assets/orvanta.webp';

export type ProductId = 'tavelle-engine' | 'tavelle-zerith' | 'gaming-hub';

export interface ProductInfo {
  id: ProductId;
  name: string;
  shortName: string;
  category: string;
  beta: boolean;
  /** The key the service's open_link command knows for this product's web page. */
  link: string;
  logo: string;
  tagline: string;
  summary: string;
  highlights: readonly [string, string, string];
}

/** The products in the order of the library grid, the sidebar, refreshing all and installing all. */
export const productCatalog: readonly ProductInfo[] = [
  {
    id: 'tavelle-engine',
    name: 'Tavelle Engine',
    shortName: 'Tavelle Engine',
    category: 'Game engine',
    beta: true,
    link: 'engine',
    logo: engineLogo,
    tagline: 'A real-time engine for building 2D and 3D games with a small, fast editor.',
    summary:
      'Tavelle Engine pairs a data-oriented runtime with an editor that opens in seconds. Scenes, scripts and assets reload while the game runs, so you see every change without a restart.',
    highlights: [
      'Live reload of scenes and scripts',
      'Forward+ renderer with baked lighting',
      'One-click Windows builds',
    ],
  },
  {
    id: 'tavelle-zerith',
    name: 'Tavelle Zerith IDE',
    shortName: 'Tavelle Zerith',
    category: 'Game development IDE',
    beta: true,
    link: 'zerith',
    logo: zerithLogo,
    tagline: 'The code editor that knows your game project as well as you do.',
    summary:
      'Zerith understands engine scenes, shaders and gameplay scripts side by side. It steps through a running game, follows an entity from code to scene, and keeps builds a keystroke away.',
    highlights: [
      'Debugger attached to the running game',
      'Shader editing with live preview',
      'Project-wide search across code and scenes',
    ],
  },
  {
    id: 'gaming-hub',
    name: 'Orvanta Gaming Hub',
    shortName: 'Gaming Hub',
    category: 'Gaming hub',
    beta: true,
    link: 'hub',
    logo: orvantaLogo,
    tagline: 'One home for the games you play and the people you play them with.',
    summary:
      'The Orvanta Gaming Hub gathers your library, friends and sessions in one quiet window. It starts games, keeps saves in step between your PCs and stays out of the way while you play.',
    highlights: [
      'Library across every store you use',
      'Cloud saves kept in step',
      'Party voice with low latency',
    ],
  },
];

export function productById(id: string): ProductInfo {
  const product = productCatalog.find((entry) => entry.id === id);
  if (!product) throw new Error(`Unknown product: ${id}`);
  return product;
}

/** The category, marked as a beta where the product is one. */
export const productEyebrow = (product: ProductInfo): string =>
  product.beta ? `${product.category} · Beta` : product.category;

export interface SettingsLink {
  key: string;
  label: string;
}

export const settingsLinks: readonly SettingsLink[] = [
  { key: 'website', label: 'Velmora website' },
  { key: 'download', label: 'Downloads' },
  { key: 'changelog', label: 'Changelog' },
  { key: 'legal', label: 'Legal' },
  { key: 'account', label: 'Account' },
];
