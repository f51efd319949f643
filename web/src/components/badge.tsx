// One status badge for every page: colour always paired with a word and a glyph.
import type { ComponentChildren } from 'preact';
import { LockIcon } from './icons';

export type Status = 'done' | 'green' | 'yellow' | 'red' | 'alt' | 'special' | 'locked' | 'info';

const GLYPH: Record<Status, string> = {
  done: '✓',
  green: '●',
  yellow: '◐',
  red: '✕',
  alt: '–',
  special: '◆',
  locked: '',
  info: 'i',
};

const WORD: Record<Status, string> = {
  done: 'Done',
  green: 'Ready',
  yellow: 'Soon',
  red: 'Blocked',
  alt: 'Closed',
  special: 'Special',
  locked: 'Locked',
  info: 'Info',
};

export function Badge({ status, children, title }: { status: Status; children?: ComponentChildren; title?: string }) {
  return (
    <span class={`badge badge-${status}`} title={title}>
      <span class="badge-glyph" aria-hidden="true">
        {status === 'locked' ? <LockIcon size={11} /> : GLYPH[status]}
      </span>
      <span>{children ?? WORD[status]}</span>
    </span>
  );
}
