// The filter box every list page uses: matches as you type, Escape clears it, "/" focuses it (the
// shell's key handler looks for `data-filter`).
import { SearchIcon } from './icons';

export function FilterBox({
  value,
  onChange,
  label,
  placeholder = 'Filter',
  extraClass,
  hint = true,
}: {
  value: string;
  onChange: (value: string) => void;
  /** The accessible name of the box. */
  label: string;
  placeholder?: string;
  extraClass?: string;
  /** Show the "/" key hint. */
  hint?: boolean;
}) {
  return (
    <label class={extraClass ? `table-filter ${extraClass}` : 'table-filter'}>
      <SearchIcon size={14} />
      <input
        type="search"
        data-filter
        value={value}
        placeholder={placeholder}
        aria-label={label}
        onInput={(e) => onChange((e.currentTarget as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && value) {
            e.preventDefault();
            e.stopPropagation();
            onChange('');
          }
        }}
      />
      {hint ? (
        <kbd class="kbd-hint" aria-hidden="true">
          /
        </kbd>
      ) : null}
    </label>
  );
}
