export type View = { name: 'library' } | { name: 'product'; id: string } | { name: 'settings' };

export const viewKey = (view: View): string =>
  view.name === 'product' ? `product:${view.id}` : view.name;
