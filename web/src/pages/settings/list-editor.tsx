// The one editor for a list in Settings (alliance events, widget positions, archive levels, promo
// codes): a header row, one row of cells an item with its Remove button, words when it is empty,
// and the list's own problem below.
import type { ComponentChildren } from 'preact';
import { TrashIcon } from '../../components/icons';
import { Problem } from './fields';

export const replaceAt = <T,>(list: T[], i: number, value: T) => list.map((x, j) => (j === i ? value : x));
export const removeAt = <T,>(list: T[], i: number) => list.filter((_, j) => j !== i);

export function ListEditor<T>({
  items,
  cols,
  heads,
  row,
  empty,
  removeLabel,
  removeTitle = 'Remove',
  onRemove,
  problem,
}: {
  items: T[];
  /** The column layout: the class edit-cols-<cols>. */
  cols: string;
  heads: string[];
  /** The cells of one item, before its Remove button. */
  row: (item: T, i: number) => ComponentChildren;
  empty: ComponentChildren;
  removeLabel: (item: T, i: number) => string;
  removeTitle?: string;
  onRemove: (i: number) => void;
  problem?: string | null;
}) {
  return (
    <>
      {items.length === 0 ? (
        <p class="muted list-empty">{empty}</p>
      ) : (
        <div class="edit-list" role="list">
          <div class={`edit-head edit-cols-${cols}`} aria-hidden="true">
            {heads.map((h) => (
              <span>{h}</span>
            ))}
            <span />
          </div>
          {items.map((item, i) => (
            <div class={`edit-row edit-cols-${cols}`} role="listitem">
              {row(item, i)}
              <button type="button" class="icon-btn" aria-label={removeLabel(item, i)} title={removeTitle} onClick={() => onRemove(i)}>
                <TrashIcon size={15} />
              </button>
            </div>
          ))}
        </div>
      )}
      <Problem text={problem} />
    </>
  );
}

/** A text box in a list row, with its problem under it. */
export function CellInput({
  label,
  value,
  problem,
  onInput,
  class: cls,
  suffix,
  type = 'text',
  maxLength,
  placeholder,
  inputMode,
}: {
  label: string;
  value: string;
  problem?: string | null;
  onInput: (text: string) => void;
  class: string;
  suffix?: string;
  type?: 'text' | 'date';
  maxLength?: number;
  placeholder?: string;
  inputMode?: 'numeric';
}) {
  const input = (
    <input
      class={cls}
      // Preact types each kind of input apart; the attributes here suit both kinds.
      type={type as 'text'}
      maxLength={maxLength}
      placeholder={placeholder}
      inputMode={inputMode}
      aria-label={label}
      value={value}
      aria-invalid={problem ? 'true' : undefined}
      onInput={(e) => onInput((e.currentTarget as HTMLInputElement).value)}
    />
  );
  return (
    <div>
      {suffix ? (
        <div class="input-group">
          {input}
          <span class="input-suffix">{suffix}</span>
        </div>
      ) : (
        input
      )}
      <Problem text={problem} />
    </div>
  );
}
