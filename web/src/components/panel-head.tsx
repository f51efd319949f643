// The head of a panel (the detail panel, a guide dialog): Back when something lies underneath,
// the title with its subtitle, and Close.
import type { ComponentChildren, Ref } from 'preact';
import { ChevronIcon, CloseIcon } from './icons';

export function PanelHead({
  title,
  subtitle,
  onBack,
  onClose,
  closeLabel = 'Close',
  closeTitle = 'Close (Esc)',
  titleRef,
}: {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  onBack?: (() => void) | null;
  onClose: () => void;
  closeLabel?: string;
  closeTitle?: string;
  /** Set to let the title take the focus. */
  titleRef?: Ref<HTMLHeadingElement>;
}) {
  return (
    <div class="panel-head">
      {onBack ? (
        <button type="button" class="icon-btn panel-back" onClick={onBack} aria-label="Back" title="Back (Esc)">
          <ChevronIcon />
        </button>
      ) : null}
      <div class="panel-titles">
        <h2 class="panel-title" tabIndex={titleRef ? -1 : undefined} ref={titleRef}>
          {title}
        </h2>
        {subtitle ? <div class="panel-subtitle">{subtitle}</div> : null}
      </div>
      <button type="button" class="icon-btn" onClick={onClose} aria-label={closeLabel} title={closeTitle}>
        <CloseIcon />
      </button>
    </div>
  );
}
