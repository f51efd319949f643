// The tab row. Arrow keys move between tabs (roving focus); number keys are
// handled globally by the app.
import { TAB_KEYS, TAB_LIST, type TabId } from '../tabs';
import { GearIcon } from './icons';

export function TabBar({ active, onSelect }: { active: TabId; onSelect: (id: TabId, focus?: boolean) => void }) {
  return (
    <nav class="tabbar">
      <div class="tabs" role="tablist" aria-label="Dashboard pages">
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
    </nav>
  );
}
