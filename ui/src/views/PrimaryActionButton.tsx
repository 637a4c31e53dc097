import { productById } from '../catalog/catalog';
import { primaryActionKind } from '../format/status';
import type { LauncherState } from '../state/types';
import { Icon } from './Icon';

interface Props {
  launcher: LauncherState;
  id: string;
  small?: boolean;
}

export function PrimaryActionButton({ launcher, id, small = false }: Props) {
  const { name } = productById(id);
  const status = launcher.statuses[id];
  const size = small ? ' btn--sm' : '';
  const primary = `btn btn--primary${size}`;
  const secondary = `btn btn--secondary${size}`;
  switch (primaryActionKind(status)) {
    case 'install':
      return (
        <button
          type="button"
          class={primary}
          aria-label={`Install ${name}`}
          onClick={() => void launcher.install(id)}
        >
          <Icon name="download" /> Install
        </button>
      );
    case 'update':
      return (
        <button
          type="button"
          class={primary}
          aria-label={`Update ${name}`}
          onClick={() => void launcher.install(id)}
        >
          <Icon name="update" /> Update
        </button>
      );
    case 'launch': {
      const opening = launcher.opening[id] === true;
      return (
        <button
          type="button"
          class={primary}
          aria-label={`Launch ${name}`}
          disabled={opening}
          onClick={() => void launcher.launch(id)}
        >
          <Icon name="play" /> {opening ? 'Opening' : 'Launch'}
        </button>
      );
    }
    case 'retry':
      return (
        <button
          type="button"
          class={secondary}
          disabled={launcher.checking[id] === true}
          onClick={() => void launcher.refresh(id)}
        >
          <Icon name="refresh" /> Try again
        </button>
      );
    case 'none':
      if (status?.installed) return null;
      return (
        <button type="button" class={secondary} disabled>
          {status?.availability === 'unpublished' ? 'Not available yet' : 'Checking'}
        </button>
      );
  }
}
