// The app mark and the four logos a player can choose in Settings.
import type { LogoName } from '../lib/prefs';

export const LOGO_LABELS: Record<LogoName | 'default', string> = {
  default: 'Quenlow',
  compass: 'Compass',
  codex: 'Codex',
  seal: 'Seal',
  horizon: 'Horizon',
};

export function Logo({ name, size = 26 }: { name: LogoName | null; size?: number }) {
  const common = {
    width: size,
    height: size,
    viewBox: '0 0 32 32',
    fill: 'none',
    'aria-hidden': 'true' as const,
    class: 'logo-mark',
  };
  switch (name) {
    case 'compass':
      return (
        <svg {...common}>
          <circle cx="16" cy="16" r="13" stroke="var(--accent)" stroke-width="2" />
          <path d="M16 6.5 19.2 16 16 25.5 12.8 16z" fill="var(--accent)" opacity=".25" />
          <path d="M16 6.5 19.2 16h-6.4z" fill="var(--accent)" />
          <path d="M12.8 16h6.4L16 25.5z" fill="var(--highlight)" />
          <circle cx="16" cy="16" r="1.6" fill="var(--bg)" />
        </svg>
      );
    case 'codex':
      return (
        <svg {...common}>
          <path d="M4 7.5c4-1.6 8-1.6 12 .8v18c-4-2.4-8-2.4-12-.8z" fill="var(--accent)" opacity=".22" stroke="var(--accent)" stroke-width="2" stroke-linejoin="round" />
          <path d="M28 7.5c-4-1.6-8-1.6-12 .8v18c4-2.4 8-2.4 12-.8z" stroke="var(--accent)" stroke-width="2" stroke-linejoin="round" />
          <path d="M19.5 13h5M19.5 17h5" stroke="var(--highlight)" stroke-width="2" stroke-linecap="round" />
        </svg>
      );
    case 'seal':
      return (
        <svg {...common}>
          <path d="M16 2.5 27.7 9.2v13.6L16 29.5 4.3 22.8V9.2z" stroke="var(--accent)" stroke-width="2" stroke-linejoin="round" fill="var(--accent)" fill-opacity=".14" />
          <path d="m16 9.5 2 4.3 4.6.5-3.4 3.1 1 4.6-4.2-2.4-4.2 2.4 1-4.6-3.4-3.1 4.6-.5z" fill="var(--highlight)" />
        </svg>
      );
    case 'horizon':
      return (
        <svg {...common}>
          <circle cx="16" cy="19" r="7" fill="var(--highlight)" />
          <path d="M3 19h26" stroke="var(--accent)" stroke-width="2" stroke-linecap="round" />
          <path d="M6 23.5h20M10 27.5h12" stroke="var(--accent)" stroke-width="2" stroke-linecap="round" opacity=".6" />
          <rect x="0" y="20" width="32" height="12" fill="var(--bg)" opacity="0" />
        </svg>
      );
    default:
      return (
        <svg {...common}>
          <ellipse cx="16" cy="16" rx="14.5" ry="5" transform="rotate(-30 16 16)" stroke="var(--highlight)" stroke-width="1.6" opacity=".9" />
          <circle cx="16" cy="16" r="9" fill="var(--bg)" stroke="var(--accent)" stroke-width="3" />
          <path d="M18.5 18.5 24 24" stroke="var(--accent)" stroke-width="3.2" stroke-linecap="round" />
          <circle cx="26.6" cy="8.6" r="2" fill="var(--highlight)" />
        </svg>
      );
  }
}
