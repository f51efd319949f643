// A modal dialog over the page (and over the detail panel). Escape closes only the top dialog and
// never reaches the panel underneath; Tab stays inside; focus returns where it came from.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

interface Open {
  el: () => HTMLElement | null;
  close: () => void;
}

// Open dialogs, the top one last. One capture listener on window serves them all, so it runs
// before the detail panel's own Escape handler and the tab keys.
const stack: Open[] = [];

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea, [tabindex]:not([tabindex="-1"])';

function onKey(e: KeyboardEvent) {
  // A dialog just taken off the page may still be listed until its effect cleanup runs; a key
  // pressed in between belongs to what is underneath.
  const top = [...stack].reverse().find((d) => d.el()?.isConnected);
  if (!top) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopImmediatePropagation();
    top.close();
    return;
  }
  if (e.key !== 'Tab') return;
  const root = top.el();
  if (!root) return;
  const items = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.offsetParent !== null);
  if (!items.length) {
    e.preventDefault();
    root.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement as HTMLElement | null;
  const inside = !!active && root.contains(active);
  if (e.shiftKey && (!inside || active === first || active === root)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (!inside || active === last)) {
    e.preventDefault();
    first.focus();
  }
}

export function Dialog({
  label,
  onClose,
  children,
  testId,
}: {
  label: string;
  onClose: () => void;
  children: ComponentChildren;
  testId?: string;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // Taken while rendering: by the time this effect runs, the content may already have taken the focus.
  const openerRef = useRef<HTMLElement | null>(null);
  if (openerRef.current === null) openerRef.current = document.activeElement as HTMLElement | null;
  useEffect(() => {
    const opener = openerRef.current;
    const entry: Open = { el: () => ref.current, close: () => closeRef.current() };
    stack.push(entry);
    if (stack.length === 1) window.addEventListener('keydown', onKey, true);
    ref.current?.focus({ preventScroll: true });
    return () => {
      const i = stack.indexOf(entry);
      if (i >= 0) stack.splice(i, 1);
      if (!stack.length) window.removeEventListener('keydown', onKey, true);
      if (opener && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, []);
  return (
    <div class="dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && closeRef.current()}>
      <div
        class="dialog panel"
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        ref={ref}
        data-testid={testId}
        // The page's own shortcuts (tab keys, "/") must not act underneath a modal dialog.
        onKeyDown={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
