// The tab row. Arrow keys move between tabs (roving focus); number keys are
// handled globally by the app. On a narrow window the row scrolls sideways: the
// open tab is kept in sight, the wheel scrolls it, and arrows at its ends show
// that more tabs wait past the edge.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { TAB_KEYS, TAB_LIST, type TabId } from '../tabs';
import { ChevronIcon, GearIcon } from './icons';

/** Room kept beside a tab scrolled into sight, so the edge arrow never covers it. */
const EDGE = 28;

export function TabBar({ active, onSelect }: { active: TabId; onSelect: (id: TabId, focus?: boolean) => void }) {
  const row = useRef<HTMLDivElement>(null);
  const [more, setMore] = useState({ before: false, after: false });

  const measure = useCallback(() => {
    const el = row.current;
    if (!el) return;
    const before = el.scrollLeft > 1;
    const after = el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
    setMore((m) => (m.before === before && m.after === after ? m : { before, after }));
  }, []);

  // The open tab in sight, also when a number key chose it or the window narrowed. Only the row
  // scrolls, never the page.
  const activeRef = useRef(active);
  activeRef.current = active;
  const reveal = useCallback(() => {
    const el = row.current;
    const tab = el?.querySelector<HTMLElement>(`[data-tab="${activeRef.current}"]`);
    if (!el || !tab) return;
    const start = tab.offsetLeft;
    const end = start + tab.offsetWidth;
    if (start < el.scrollLeft + EDGE) el.scrollLeft = Math.max(0, start - EDGE);
    else if (end > el.scrollLeft + el.clientWidth - EDGE) el.scrollLeft = end - el.clientWidth + EDGE;
    measure();
  }, [measure]);

  useEffect(() => {
    const el = row.current;
    if (!el) return;
    const ro = new ResizeObserver(reveal);
    ro.observe(el);
    return () => ro.disconnect();
  }, [reveal]);
  useEffect(reveal, [active, reveal]);

  const page = (dir: 1 | -1) => {
    const el = row.current;
    if (el) el.scrollBy({ left: dir * el.clientWidth * 0.7, behavior: 'smooth' });
  };

  return (
    <nav class={`tabbar${more.before ? ' has-before' : ''}${more.after ? ' has-after' : ''}`}>
      {/* For the mouse only: the keyboard has arrows and number keys, a touch screen swipes. */}
      <button type="button" class="tabs-edge tabs-edge-before" tabIndex={-1} aria-hidden="true" onClick={() => page(-1)}>
        <ChevronIcon size={16} />
      </button>
      <div
        class="tabs"
        role="tablist"
        aria-label="Dashboard pages"
        ref={row}
        onScroll={measure}
        onWheel={(e) => {
          const el = e.currentTarget as HTMLDivElement;
          // A plain wheel scrolls the row sideways when it overflows.
          if (el.scrollWidth <= el.clientWidth || Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
          el.scrollLeft += e.deltaY;
          e.preventDefault();
        }}
      >
        {TAB_LIST.map((tab, i) => (
          <a
            id={`tab-${tab.id}`}
            role="tab"
            href={`#/${tab.id}`}
            class={`tab${tab.id === active ? ' is-active' : ''}${tab.id === 'settings' ? ' tab-settings' : ''}`}
            aria-selected={tab.id === active}
            aria-controls="view"
            tabIndex={tab.id === active ? 0 : -1}
            title={`${tab.label} (${TAB_KEYS[i]})`}
            data-tab={tab.id}
            aria-label={tab.label}
            onClick={(e) => {
              e.preventDefault();
              onSelect(tab.id);
            }}
          >
            {tab.id === 'settings' ? <GearIcon size={14} /> : null}
            <span>{tab.label}</span>
          </a>
        ))}
      </div>
      <button type="button" class="tabs-edge tabs-edge-after" tabIndex={-1} aria-hidden="true" onClick={() => page(1)}>
        <ChevronIcon size={16} />
      </button>
    </nav>
  );
}
