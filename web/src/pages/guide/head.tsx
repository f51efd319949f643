// The head of a guide dialog: the panel head whose title takes the focus while its view is on top.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { PanelHead } from '../../components/panel-head';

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
  return <PanelHead title={title} subtitle={subtitle} onBack={onBack} onClose={onClose} closeTitle={onBack ? 'Close all' : 'Close (Esc)'} titleRef={ref} />;
}
