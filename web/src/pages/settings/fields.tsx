// Form controls for the Settings page, each with its label, hint and inline problem.
import type { ComponentChildren } from 'preact';

let nextId = 0;
const uid = (prefix: string) => `${prefix}-${++nextId}`;

/** Text typed into a number box: a number when it reads as one, else the text (so validation can flag it). */
export function parseNumberInput(text: string): number | string {
  const t = text.trim();
  return /^-?\d+(\.\d+)?$/.test(t) ? Number(t) : t;
}

export function Problem({ text, id }: { text?: string | null; id?: string }) {
  if (!text) return null;
  return (
    <div class="field-problem" id={id} role="alert">
      {text}
    </div>
  );
}

export function Row({ label, hint, children, htmlFor }: { label: ComponentChildren; hint?: ComponentChildren; children: ComponentChildren; htmlFor?: string }) {
  return (
    <div class="setting-row">
      <div class="setting-text">
        <label class="setting-label" for={htmlFor}>
          {label}
        </label>
        {hint ? <div class="setting-hint">{hint}</div> : null}
      </div>
      <div class="setting-control">{children}</div>
    </div>
  );
}

export function Switch({
  label,
  hint,
  checked,
  onChange,
  name,
  disabled,
}: {
  label: ComponentChildren;
  hint?: ComponentChildren;
  checked: boolean;
  onChange: (v: boolean) => void;
  name: string;
  disabled?: boolean;
}) {
  const id = `pref-${name}`;
  return (
    <Row label={label} hint={hint} htmlFor={id}>
      <button
        type="button"
        id={id}
        role="switch"
        class="switch"
        aria-checked={checked}
        data-pref={name}
        disabled={disabled}
        onClick={() => onChange(!checked)}
      >
        <span class="switch-track" aria-hidden="true">
          <span class="switch-thumb" />
        </span>
        <span class="switch-word">{checked ? 'On' : 'Off'}</span>
      </button>
    </Row>
  );
}

export function NumberField({
  label,
  hint,
  value,
  onChange,
  min,
  max,
  step = 1,
  problem,
  name,
  suffix,
}: {
  label: ComponentChildren;
  hint?: ComponentChildren;
  value: number | string;
  onChange: (v: number | string) => void;
  min: number;
  max: number;
  step?: number;
  problem?: string | null;
  name: string;
  suffix?: string;
}) {
  const id = `pref-${name}`;
  const problemId = `${id}-problem`;
  return (
    <Row label={label} hint={hint} htmlFor={id}>
      <div class="control-stack">
        <div class={`input-group${problem ? ' has-problem' : ''}`}>
          <input
            id={id}
            class="input input-number num"
            type="text"
            inputMode="numeric"
            data-pref={name}
            value={String(value)}
            aria-invalid={problem ? 'true' : undefined}
            aria-describedby={problem ? problemId : undefined}
            onInput={(e) => onChange(parseNumberInput((e.currentTarget as HTMLInputElement).value))}
            onKeyDown={(e) => {
              if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
              e.preventDefault();
              const n = typeof value === 'number' ? value : min;
              const next = Math.min(max, Math.max(min, n + (e.key === 'ArrowUp' ? step : -step)));
              onChange(next);
            }}
          />
          {suffix ? <span class="input-suffix">{suffix}</span> : null}
        </div>
        <Problem text={problem} id={problemId} />
      </div>
    </Row>
  );
}

export function SelectField({
  label,
  hint,
  value,
  onChange,
  options,
  name,
}: {
  label: ComponentChildren;
  hint?: ComponentChildren;
  value: string;
  onChange: (v: string) => void;
  options: { value: string; label: string }[];
  name: string;
}) {
  const id = `pref-${name}`;
  return (
    <Row label={label} hint={hint} htmlFor={id}>
      <select id={id} class="input select" data-pref={name} value={value} onChange={(e) => onChange((e.currentTarget as HTMLSelectElement).value)}>
        {options.map((o) => (
          <option value={o.value}>{o.label}</option>
        ))}
      </select>
    </Row>
  );
}

export function Card({ id, title, intro, children, aside }: { id: string; title: string; intro?: ComponentChildren; children: ComponentChildren; aside?: ComponentChildren }) {
  return (
    <section class="panel settings-card" id={`settings-${id}`} aria-labelledby={`settings-${id}-title`}>
      <header class="card-head">
        <div>
          <h2 class="card-title" id={`settings-${id}-title`}>
            {title}
          </h2>
          {intro ? <p class="card-intro">{intro}</p> : null}
        </div>
        {aside}
      </header>
      <div class="card-body">{children}</div>
    </section>
  );
}

export { uid };
