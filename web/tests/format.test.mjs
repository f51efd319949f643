// The shared formatting, progress-line, guide-line and table helpers, run in Node from their TypeScript sources.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import * as esbuild from 'esbuild';
import { WEB } from './harness.mjs';

let lib;
let dir;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-lib-'));
  const entry = path.join(dir, 'entry.ts');
  const src = path.join(WEB, 'src');
  fs.writeFileSync(
    entry,
    ['lib/format', 'lib/progress', 'lib/prefs', 'lib/theme', 'pages/guide/tips', 'components/table']
      .map((m) => `export * from ${JSON.stringify(path.join(src, m))};`)
      .join('\n'),
  );
  await esbuild.build({ entryPoints: [entry], bundle: true, format: 'esm', platform: 'node', outfile: path.join(dir, 'lib.mjs'), jsx: 'automatic', jsxImportSource: 'preact', logLevel: 'error', nodePaths: [path.join(WEB, 'node_modules')] });
  lib = await import(pathToFileURL(path.join(dir, 'lib.mjs')).href);
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

test('numbers: thousands separators, six significant digits, short forms', () => {
  const cases = [
    [lib.formatNumber, 0, '0'],
    [lib.formatNumber, 1234567, '1,234,567'],
    [lib.formatNumber, -9876, '-9,876'],
    [lib.formatNumber, 1234.5678, '1,234.57'],
    [lib.formatNumber, -0.5, '-0.5'],
    [lib.formatNumber, null, '—'],
    [lib.formatShort, 999, '999'],
    [lib.formatShort, 1500, '1.5K'],
    [lib.formatShort, 12345678, '12.3M'],
    [lib.formatShort, 450_000_000, '450M'],
    [lib.formatShort, 999_960, '1M'],
    [lib.formatShort, 3.4e9, '3.4B'],
    [lib.formatShort, -2500, '-2.5K'],
    [lib.formatShort, 2e15, '2,000T'],
    // Three significant digits, no trailing zeros; the fraction below one thousand is dropped.
    [lib.formatShort, 1_250_000, '1.25M'],
    [lib.formatShort, 805e9, '805B'],
    [lib.formatShort, 1000, '1K'],
    [lib.formatShort, 16.13e9, '16.1B'],
    [lib.formatShort, 999_500, '1M'],
    [lib.formatShort, 999_499, '999K'],
    [lib.formatShort, 999.9, '999'],
    [lib.formatShort, 0.4, '0'],
    [lib.formatShort, -0.4, '0'],
    [lib.formatShort, 120_000, '120K'],
  ];
  for (const [fn, input, want] of cases) assert.equal(fn(input), want, `${fn.name}(${input})`);
});

test('days of research', () => {
  const cases = [
    [0, 'under 0.1 days'],
    [0.04, 'under 0.1 days'],
    [0.06, '0.1 days'],
    [1, '1 day'],
    [2.5, '2.5 days'],
    [1234.5, '1,234.5 days'],
    [null, '—'],
  ];
  for (const [input, want] of cases) assert.equal(lib.formatDays(input), want, `formatDays(${input})`);
});

test('durations and relative times', () => {
  assert.equal(lib.formatDuration(45), '45s');
  assert.equal(lib.formatDuration(249), '4m 09s');
  assert.equal(lib.formatDuration(3 * 3600 + 5 * 60), '3h 05m');
  assert.equal(lib.formatDuration(2 * 86400 + 4 * 3600 + 59), '2d 4h');
  assert.equal(lib.formatDuration(29 * 86400 + 3600), '29d 1h');
  assert.equal(lib.formatDuration(5514 * 86400 + 13 * 3600), '5,514 days');
  assert.equal(lib.formatDuration(-40 * 86400), '-40 days');
  // A time of day from a Date (milliseconds) and from Unix seconds reads the same.
  const at = new Date(2026, 0, 5, 18, 50, 12);
  assert.equal(lib.formatTime(at), '18:50');
  assert.equal(lib.formatTime(at.getTime() / 1000), '18:50');
  const now = Date.parse('2026-01-05T12:00:00Z');
  assert.equal(lib.formatRelative('2026-01-05T11:59:30+00:00', now), 'just now');
  assert.equal(lib.formatRelative('2026-01-05T11:58:00+00:00', now), '2 min ago');
  assert.equal(lib.formatRelative(now / 1000 - 3 * 3600, now), '3 h ago');
  assert.equal(lib.formatRelative(now / 1000 - 86400, now), 'yesterday');
  assert.equal(lib.formatRelative(now / 1000 + 600, now), 'in 10 min');
  assert.equal(lib.formatRelative(null, now), 'never');
  assert.equal(lib.formatRelative('not a date', now), 'never');
});

test('progress lines of the catalog download', () => {
  const cases = [
    ['summaries+translations: 250/1032', { label: 'summaries+translations', done: 250, total: 1032 }],
    ['  mission details: 3217/3217', { label: 'mission details', done: 3217, total: 3217 }],
    ['research details 1,250 / 4,000', { label: 'research details', done: 1250, total: 4000 }],
    ['ship2 details: 5/10', { label: 'ship2 details', done: 5, total: 10 }],
    ['some earlier line\nofficer details: 10/40\n', { label: 'officer details', done: 10, total: 40 }],
  ];
  for (const [line, want] of cases) {
    const p = lib.parseProgress(line);
    assert.deepEqual({ label: p.label, done: p.done, total: p.total }, want, line);
    assert.equal(p.fraction, want.done / want.total);
  }
  assert.deepEqual(lib.parseProgress('Starting...'), { label: 'Starting...', done: null, total: null, fraction: null });
  assert.equal(lib.parseProgress('catalog version 42 (new)').fraction, null);
  assert.equal(lib.parseProgress('12 failures (see data/catalog/failures.txt)').fraction, null);
  assert.equal(lib.parseProgress('done').fraction, 1);
  assert.equal(lib.parseProgress('x: 5/0').fraction, null, 'a zero total is no progress');
  assert.equal(lib.parseProgress('x: 12/10').fraction, 1, 'never past full');
  assert.equal(lib.parseProgress(''), null);
  assert.equal(lib.parseProgress(undefined), null);
});

test('preference checks match what the app accepts', () => {
  const draft = (over) => ({ ...lib.toDraft(lib.DEFAULTS), ...over });
  const problemKeys = (over) => Object.keys(lib.validatePrefs(draft(over))).sort();
  assert.deepEqual(problemKeys({}), []);
  assert.deepEqual(problemKeys({ overlay_opacity: 39, syndicate_level: 70.5 }), ['overlay_opacity', 'syndicate_level']);
  assert.deepEqual(problemKeys({ overlay_opacity: 40, syndicate_level: 100 }), []);
  assert.deepEqual(problemKeys({ theme: { c1: '#ABCDEF', c2: '#000000', c3: 'red' } }), ['theme.c3']);
  assert.deepEqual(problemKeys({ alliance_events: [{ name: 'A', day: 6, time: '9:30', remind: 15 }, { name: ' ', day: 7, time: '23:59', remind: 241 }] }),
    ['alliance_events.0.time', 'alliance_events.1.day', 'alliance_events.1.name', 'alliance_events.1.remind']);
  assert.deepEqual(problemKeys({ promo_codes: [{ code: 'abc', note: '', expires: '', redeemed: false }, { code: ' ABC ', note: '', expires: '2026-1-1', redeemed: false }] }),
    ['promo_codes.1.code', 'promo_codes.1.expires']);
  assert.deepEqual(problemKeys({ archive_levels: [{ hull: '12a', level: 3 }, { hull: '7', level: 0 }] }), ['archive_levels.0.hull', 'archive_levels.1.level']);
  const round = lib.fromDraft(draft({ archive_levels: [{ hull: ' 42 ', level: '7' }], promo_codes: [{ code: ' spring ', note: '', expires: '', redeemed: false }] }));
  assert.deepEqual(round.archive_levels, { 42: 7 });
  assert.equal(round.promo_codes[0].code, 'SPRING');
});

test('themes keep text readable whatever colours are picked', () => {
  for (const theme of [null, { c1: '#000080', c2: '#ffffff', c3: '#333300' }, { c1: '#ff0000', c2: '#ff0000', c3: '#00ff00' }]) {
    const { tokens } = lib.themeTokens(theme);
    for (const surface of ['--bg', '--surface-1', '--surface-2', '--surface-3']) {
      assert.ok(lib.contrast('#a3aebd', tokens[surface]) >= 4.5, `muted text on ${surface} of ${JSON.stringify(theme)}`);
      assert.ok(lib.contrast(tokens['--accent'], tokens[surface]) >= 4.5, `accent on ${surface} of ${JSON.stringify(theme)}`);
      assert.ok(lib.contrast(tokens['--highlight'], tokens[surface]) >= 4.5, `highlight on ${surface}`);
    }
    assert.ok(lib.contrast(tokens['--accent-ink'], tokens['--accent']) >= 4.5, 'button text on the accent');
  }
});

test('table rows filter by every word and sort stably with empty values last', () => {
  const rows = [
    { id: 1, name: 'Borealis Station', level: 12 },
    { id: 2, name: 'Kessan Outpost', level: null },
    { id: 3, name: 'borealis relay', level: 3 },
    { id: 4, name: 'Aster Gate', level: 12 },
  ];
  const cols = [
    { key: 'name', label: 'Name', value: (r) => r.name },
    { key: 'level', label: 'Level', value: (r) => r.level },
  ];
  assert.deepEqual(lib.filterRows(rows, cols, 'BOREALIS').map((r) => r.id), [1, 3]);
  assert.deepEqual(lib.filterRows(rows, cols, 'borealis 12').map((r) => r.id), [1]);
  assert.deepEqual(lib.filterRows(rows, cols, '  ').map((r) => r.id), [1, 2, 3, 4]);
  assert.deepEqual(lib.sortRows(rows, cols[1], 'asc').map((r) => r.id), [3, 1, 4, 2]);
  assert.deepEqual(lib.sortRows(rows, cols[1], 'desc').map((r) => r.id), [1, 4, 3, 2]);
  assert.deepEqual(lib.sortRows(rows, cols[0], 'asc').map((r) => r.id), [4, 3, 1, 2]);
});

test("help lines: the account's own first, each source sorted by kind, conversion inputs named", () => {
  const tips = [
    'Augment Credits are earned as you mine data in Augment space.',
    'You have 1,200 Corrupted Data.',
    'Corrupted Data: Mine it at Kesin (lvl 30), 600K node.',
    'Corrupted Data: Hostiles drop it: level 30 hostiles in Kesin (lvl 30).',
    'Best things you own for this: Ship: Borealis (Extra mining) · Officer: Vale (rank 3, as captain) — mines faster',
    'Mining can\'t realistically cover this: you\'re 10M short and the biggest node your miners reach holds 150K.',
    'None of the 4 systems with it are within your miners\' range (you have no survey ship).',
    'Missions that reward it (not done yet): Quiet Tide (lvl 1).',
    'The game says: Granted at Operations 39.',
    'This is a progress counter: it goes up as you do what the step describes.',
    '',
  ];
  const { own, rest } = lib.splitTips(tips);
  assert.deepEqual(own, ['You have 1,200 Corrupted Data.']);
  assert.deepEqual(rest.map((t) => [t.kind, t.input]), [
    ['other', null],
    ['mine', 'Corrupted Data'],
    ['hostiles', 'Corrupted Data'],
    ['boost', null],
    ['mine', null],
    ['mine', null],
    ['missions', null],
    ['game', null],
    ['counter', null],
  ]);
  assert.deepEqual(rest[3].items, ['Ship: Borealis (Extra mining)', 'Officer: Vale (rank 3, as captain) — mines faster']);

  const tones = [
    ['You already have 5,000 Parsteel — enough for this step.', 'green'],
    ['You hold 16.1B more in unopened Dilithium tokens: enough. Open them from your inventory.', 'green'],
    ['You have 0 of 3 Ascend Key; you need 3 more.', 'yellow'],
    ['You have 1,200 Corrupted Data.', 'info'],
  ];
  for (const [line, tone] of tones) assert.equal(lib.ownLineTone(line), tone, line);
  // Short in hand with tokens that cover it: never "short" and "enough" side by side.
  const tokens = 'You hold 5.43T more in unopened Parsteel tokens: enough. Open them from your inventory.';
  const inHand = 'You have 32,278,148 of 303,509,245 Parsteel; you need 271,231,097 more.';
  assert.deepEqual(lib.ownLineTones([inHand, tokens]), ['info', 'green']);
  assert.deepEqual(lib.ownLineTones([inHand]), ['yellow']);
});

test('resource steps and research path addresses', () => {
  const steps = [
    [{ resource_id: 12, resource_amount: 500 }, { id: 12, need: 500 }],
    [{ attributes: { resource_id: 12 } }, { id: 12, need: null }],
    [{ resource_id: null, resource_amount: 5 }, null],
    [{ text: 'Warp' }, null],
  ];
  for (const [step, want] of steps) assert.deepEqual(lib.stepResource(step), want, JSON.stringify(step));
  assert.equal(lib.resourceHelpPath(12, 89_400), '/api/resource_help?id=12&need=89400');
  assert.equal(lib.resourceHelpPath(12, null), '/api/resource_help?id=12');
  const hashes = [
    ['#research_path/2256686751', 2256686751],
    ['#/research_path/7', 7],
    ['#/missions', null],
    ['#research_path/', null],
    ['#research_path/7x', null],
  ];
  for (const [hash, want] of hashes) assert.equal(lib.pathFromHash(hash), want, hash);
});

