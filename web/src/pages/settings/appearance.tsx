// Colour theme, logo and start tab.
import { LOGOS, TABS, type Draft, type LogoName, type Problems, type Theme } from '../../lib/prefs';
import { DEFAULT_THEME, PRESETS, themeTokens } from '../../lib/theme';
import { Logo, LOGO_LABELS } from '../../components/logo';
import { TAB_LIST } from '../../tabs';
import { Card, Problem, Row, SelectField } from './fields';

type Set = <K extends keyof Draft>(key: K, value: Draft[K]) => void;

const sameTheme = (a: Theme | null, b: Theme | null) =>
  JSON.stringify(a && { ...a, c1: a.c1.toLowerCase(), c2: a.c2.toLowerCase(), c3: a.c3.toLowerCase() }) === JSON.stringify(b);

function ColourInput({ label, role, value, problem, onChange, name }: { label: string; role: string; value: string; problem?: string; onChange: (v: string) => void; name: string }) {
  const valid = /^#[0-9a-fA-F]{6}$/.test(value);
  return (
    <div class="colour-input">
      <div class="colour-label">
        {label} <span class="muted">· {role}</span>
      </div>
      <div class={`input-group${problem ? ' has-problem' : ''}`}>
        <input
          type="color"
          class="colour-swatch"
          aria-label={`${label} colour picker`}
          value={valid ? value.toLowerCase() : '#000000'}
          onInput={(e) => onChange((e.currentTarget as HTMLInputElement).value)}
        />
        <input
          type="text"
          class="input mono"
          data-pref={name}
          aria-label={`${label} colour`}
          aria-invalid={problem ? 'true' : undefined}
          value={value}
          maxLength={7}
          spellcheck={false}
          onInput={(e) => onChange((e.currentTarget as HTMLInputElement).value.trim())}
        />
      </div>
      <Problem text={problem} />
    </div>
  );
}

export function AppearanceCard({ draft, set, problems }: { draft: Draft; set: Set; problems: Problems }) {
  const theme = draft.theme;
  const valid = !problems['theme.c1'] && !problems['theme.c2'] && !problems['theme.c3'];
  const adjusted = theme && valid ? themeTokens(theme).adjusted : false;
  return (
    <Card id="appearance" title="Appearance" intro="Colours and logo apply as you pick them; save to keep them.">
      <div class="subhead">Colour theme</div>
      <div class="presets" role="radiogroup" aria-label="Theme presets">
        {PRESETS.map((p) => {
          const value = p.theme === DEFAULT_THEME ? null : p.theme;
          const active = sameTheme(theme, value);
          return (
            <button type="button" role="radio" aria-checked={active} class={`preset${active ? ' is-active' : ''}`} onClick={() => set('theme', value)} data-preset={p.name}>
              <span class="preset-swatches" aria-hidden="true">
                <span style={{ background: p.theme.c2 }} />
                <span style={{ background: p.theme.c1 }} />
                <span style={{ background: p.theme.c3 }} />
              </span>
              <span>{p.name}</span>
            </button>
          );
        })}
        <button
          type="button"
          role="radio"
          aria-checked={theme !== null && !PRESETS.some((p) => p.theme !== DEFAULT_THEME && sameTheme(theme, p.theme))}
          class={`preset${theme !== null && !PRESETS.some((p) => p.theme !== DEFAULT_THEME && sameTheme(theme, p.theme)) ? ' is-active' : ''}`}
          onClick={() => set('theme', theme ?? { ...DEFAULT_THEME })}
        >
          <span class="preset-swatches preset-custom" aria-hidden="true">
            <span />
          </span>
          <span>Custom</span>
        </button>
      </div>
      {theme ? (
        <div class="colour-grid">
          <ColourInput name="theme.c1" label="Accent" role="links, active tab, buttons" value={theme.c1} problem={problems['theme.c1']} onChange={(v) => set('theme', { ...theme, c1: v })} />
          <ColourInput name="theme.c2" label="Surface" role="panels and background" value={theme.c2} problem={problems['theme.c2']} onChange={(v) => set('theme', { ...theme, c2: v })} />
          <ColourInput name="theme.c3" label="Highlight" role="emphasis and marks" value={theme.c3} problem={problems['theme.c3']} onChange={(v) => set('theme', { ...theme, c3: v })} />
        </div>
      ) : (
        <p class="setting-hint">The built-in Deep space theme. Pick a preset or Custom to choose your own colours.</p>
      )}
      {adjusted ? <p class="note">Some colours are shown a little lighter or darker so text stays easy to read.</p> : null}

      <div class="subhead">Logo</div>
      <div class="logo-choices" role="radiogroup" aria-label="Logo">
        {([null, ...LOGOS] as (LogoName | null)[]).map((name) => (
          <button
            type="button"
            role="radio"
            aria-checked={draft.logo === name}
            class={`logo-choice${draft.logo === name ? ' is-active' : ''}`}
            onClick={() => set('logo', name)}
            data-logo={name ?? 'default'}
          >
            <Logo name={name} size={30} />
            <span>{LOGO_LABELS[name ?? 'default']}</span>
          </button>
        ))}
      </div>

      <div class="subhead">Pages</div>
      <SelectField
        name="start_tab"
        label="Open on"
        hint="The page the dashboard shows when it opens."
        value={draft.start_tab}
        onChange={(v) => set('start_tab', v)}
        options={[{ value: 'last', label: 'The page I had open last' }, ...TABS.map((t) => ({ value: t, label: TAB_LIST.find((x) => x.id === t)!.label }))]}
      />
      <Row label="Keyboard" hint="1–9, 0, - and = open the tabs; ← → step through them; / jumps to a page's filter; Esc closes a detail panel.">
        <span />
      </Row>
    </Card>
  );
}
