// Turns the player's three theme colours into the page's colour tokens.
// c1 drives the accent, c2 the surfaces, c3 the highlight. Surfaces are kept dark
// and accents are lightened until they read at WCAG AA against them, so any
// colours the player picks still give legible text.
import type { Theme } from './prefs';

export const DEFAULT_THEME: Theme = { c1: '#58a6ff', c2: '#161b22', c3: '#e3b341' };

export const PRESETS: { name: string; theme: Theme }[] = [
  { name: 'Deep space', theme: DEFAULT_THEME },
  { name: 'Nebula', theme: { c1: '#b392f0', c2: '#1a1726', c3: '#f0a35e' } },
  { name: 'Verdant', theme: { c1: '#3fb98a', c2: '#111a17', c3: '#e6c35c' } },
  { name: 'Ember', theme: { c1: '#ff8c61', c2: '#1c1514', c3: '#ffd166' } },
  { name: 'Glacier', theme: { c1: '#79c0ff', c2: '#0f1822', c3: '#9be9f2' } },
];

type RGB = [number, number, number];
type HSL = [number, number, number];

export function hexToRgb(hex: string): RGB {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function rgbToHex([r, g, b]: RGB): string {
  return '#' + [r, g, b].map((c) => Math.round(Math.min(255, Math.max(0, c))).toString(16).padStart(2, '0')).join('');
}

function rgbToHsl([r, g, b]: RGB): HSL {
  r /= 255; g /= 255; b /= 255;
  const max = Math.max(r, g, b), min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return [h / 6, s, l];
}

function hslToRgb([h, s, l]: HSL): RGB {
  if (s === 0) return [l * 255, l * 255, l * 255];
  const hue = (p: number, q: number, t: number) => {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1 / 6) return p + (q - p) * 6 * t;
    if (t < 1 / 2) return q;
    if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
    return p;
  };
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return [hue(p, q, h + 1 / 3) * 255, hue(p, q, h) * 255, hue(p, q, h - 1 / 3) * 255];
}

export function luminance(hex: string): number {
  const lin = (c: number) => {
    c /= 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const [r, g, b] = hexToRgb(hex);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const hsl = (hex: string) => rgbToHsl(hexToRgb(hex));
const fromHsl = (h: number, s: number, l: number) => rgbToHex(hslToRgb([h, Math.min(1, Math.max(0, s)), Math.min(1, Math.max(0, l))]));

/** Lightens a colour until it reaches the wanted contrast against a background. */
export function readableOn(fg: string, bg: string, min = 4.5): string {
  const [h, s, l0] = hsl(fg);
  let out = fg;
  for (let l = l0; contrast(out, bg) < min && l <= 1; l += 0.02) out = fromHsl(h, s, l);
  return contrast(out, bg) >= min ? out : '#ffffff';
}

export interface Tokens {
  [name: string]: string;
}

/** The custom property values for a theme (null = the built-in one). */
export function themeTokens(theme: Theme | null): { tokens: Tokens; adjusted: boolean } {
  const t = theme ?? DEFAULT_THEME;
  const [h, s0] = hsl(t.c2);
  const [, , l0] = hsl(t.c2);
  // Surfaces stay in a calm, dark band whatever colour was picked.
  const s = Math.min(s0, 0.35);
  const l = Math.min(Math.max(l0, 0.07), 0.15);
  const surface = fromHsl(h, s, l);
  const tokens: Tokens = {
    '--bg': fromHsl(h, s, l * 0.62),
    '--surface-1': surface,
    '--surface-2': fromHsl(h, s, l + 0.035),
    '--surface-3': fromHsl(h, s, l + 0.075),
    '--border': fromHsl(h, Math.min(s, 0.2), l + 0.11),
    '--border-strong': fromHsl(h, Math.min(s, 0.2), l + 0.2),
  };
  // Accent text must read on the raised surface too, the lightest one it sits on.
  const accent = readableOn(t.c1, tokens['--surface-3']);
  const highlight = readableOn(t.c3, tokens['--surface-3']);
  tokens['--accent'] = accent;
  tokens['--accent-ink'] = contrast('#0b0e14', accent) >= contrast('#ffffff', accent) ? '#0b0e14' : '#ffffff';
  tokens['--accent-soft'] = accent + '26';
  tokens['--accent-line'] = accent + '66';
  tokens['--highlight'] = highlight;
  tokens['--highlight-soft'] = highlight + '24';
  const adjusted = accent !== t.c1.toLowerCase() || highlight !== t.c3.toLowerCase() || surface !== t.c2.toLowerCase();
  return { tokens, adjusted };
}

export function applyTheme(theme: Theme | null, root: HTMLElement = document.documentElement): void {
  const { tokens } = themeTokens(theme);
  for (const [k, v] of Object.entries(tokens)) root.style.setProperty(k, v);
}
