// The head of a guide dialog: Back (when something lies underneath), title, close.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { ChevronIcon, CloseIcon } from '../../components/icons';

export function GuideHead({
  title,
  subtitle,
  onBack,
  onClose,
  active,
}: {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  onBack: (() => void) | null;
  onClose: () => void;
  active: boolean;
}) {
  const ref = useRef<HTMLHeadingElement>(null);
  // The view on top takes the focus, so keys and screen readers follow the dialog.
  useEffect(() => {
    if (active) ref.current?.focus({ preventScroll: true });
  }, [active]);
  return (
    <header class="guide-head">
      {onBack ? (
        <button type="button" class="icon-btn guide-back" onClick={onBack} aria-label="Back" title="Back (Esc)">
          <ChevronIcon />
        </button>
      ) : null}
      <div class="guide-titles">
        <h2 class="guide-title" tabIndex={-1} ref={ref}>
          {title}
        </h2>
        {subtitle ? <div class="guide-subtitle">{subtitle}</div> : null}
      </div>
      <button type="button" class="icon-btn" onClick={onClose} aria-label="Close" title={onBack ? 'Close all' : 'Close (Esc)'}>
        <CloseIcon />
      </button>
    </header>
  );
}
