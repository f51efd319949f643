// Inline SVG icons (no icon font). Each takes the current text colour.
import type { JSX } from 'preact';

type IconProps = { size?: number; class?: string; title?: string };

function svg(children: JSX.Element | JSX.Element[], { size = 16, class: cls, title }: IconProps) {
  return (
    <svg
      class={`icon${cls ? ' ' + cls : ''}`}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.8"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden={title ? undefined : 'true'}
      role={title ? 'img' : undefined}
    >
      {title ? <title>{title}</title> : null}
      {children}
    </svg>
  );
}

export const BellIcon = (p: IconProps) =>
  svg([<path d="M6 8a6 6 0 1 1 12 0c0 7 3 8 3 8H3s3-1 3-8" />, <path d="M10.3 20a1.9 1.9 0 0 0 3.4 0" />], p);
export const GearIcon = (p: IconProps) =>
  svg([
    <circle cx="12" cy="12" r="3" />,
    <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />,
  ], p);
export const RefreshIcon = (p: IconProps) =>
  svg([<path d="M21 12a9 9 0 0 1-15.5 6.2L3 16" />, <path d="M3 12A9 9 0 0 1 18.5 5.8L21 8" />, <path d="M21 3v5h-5" />, <path d="M3 21v-5h5" />], p);
export const CheckIcon = (p: IconProps) => svg(<path d="M20 6 9 17l-5-5" />, p);
export const CloseIcon = (p: IconProps) => svg([<path d="M18 6 6 18" />, <path d="m6 6 12 12" />], p);
export const LockIcon = (p: IconProps) =>
  svg([<rect x="4" y="11" width="16" height="10" rx="2" />, <path d="M8 11V7a4 4 0 0 1 8 0v4" />], p);
export const SearchIcon = (p: IconProps) => svg([<circle cx="11" cy="11" r="7" />, <path d="m20 20-3.5-3.5" />], p);
export const PlusIcon = (p: IconProps) => svg([<path d="M12 5v14" />, <path d="M5 12h14" />], p);
export const TrashIcon = (p: IconProps) =>
  svg([<path d="M3 6h18" />, <path d="M8 6V4h8v2" />, <path d="M19 6l-1 14H6L5 6" />], p);
export const WarnIcon = (p: IconProps) =>
  svg([<path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z" />, <path d="M12 9v4" />, <path d="M12 17h.01" />], p);
export const InfoIcon = (p: IconProps) => svg([<circle cx="12" cy="12" r="9" />, <path d="M12 16v-4" />, <path d="M12 8h.01" />], p);
export const DatabaseIcon = (p: IconProps) =>
  svg([<ellipse cx="12" cy="5" rx="8" ry="3" />, <path d="M4 5v14c0 1.7 3.6 3 8 3s8-1.3 8-3V5" />, <path d="M4 12c0 1.7 3.6 3 8 3s8-1.3 8-3" />], p);
export const DownloadIcon = (p: IconProps) =>
  svg([<path d="M12 3v12" />, <path d="m7 10 5 5 5-5" />, <path d="M5 21h14" />], p);
export const SparkIcon = (p: IconProps) =>
  svg(<path d="M12 3v4M12 17v4M3 12h4M17 12h4M5.6 5.6l2.8 2.8M15.6 15.6l2.8 2.8M5.6 18.4l2.8-2.8M15.6 8.4l2.8-2.8" />, p);
export const ChevronIcon = (p: IconProps) => svg(<path d="m9 6 6 6-6 6" />, p);
export const SortIcon = ({ dir, ...p }: IconProps & { dir: 'asc' | 'desc' | null }) =>
  svg(
    dir === 'asc' ? <path d="m7 14 5-5 5 5" /> : dir === 'desc' ? <path d="m7 10 5 5 5-5" /> : [<path d="m8 9 4-4 4 4" />, <path d="m8 15 4 4 4-4" />],
    p,
  );
export const KeyboardIcon = (p: IconProps) =>
  svg([<rect x="2" y="6" width="20" height="12" rx="2" />, <path d="M6 10h.01M10 10h.01M14 10h.01M18 10h.01M7 14h10" />], p);
