// The detail panel: a right-hand panel on wide windows, a full page on narrow
// ones. Escape closes it and focus goes back where it came from.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { PanelHead } from './panel-head';

export function DetailPanel({
  title,
  subtitle,
  onClose,
  children,
}: {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  onClose: () => void;
  children: ComponentChildren;
}) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    // On wide windows the view makes room so the list stays readable beside the panel.
    const view = document.getElementById('view');
    view?.classList.add('has-detail');
    ref.current?.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        onClose();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      view?.classList.remove('has-detail');
      opener?.focus?.({ preventScroll: true });
    };
  }, [onClose]);
  return (
    <aside class="detail-panel" ref={ref} tabIndex={-1} aria-label="Details" data-testid="detail-panel">
      <PanelHead title={title} subtitle={subtitle} onClose={onClose} closeLabel="Close details" />
      <div class="panel-body">{children}</div>
    </aside>
  );
}
