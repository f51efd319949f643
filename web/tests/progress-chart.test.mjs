// The Overview's progress chart on the demo's four months of history: the three periods show the
// snapshots of their period, silences of more than two hours and missing figures break the lines, "since"
// names the first snapshot, and hovering or the arrow keys show one snapshot's exact figures everywhere.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import * as esbuild from 'esbuild';
import { appAndBrowser, binPath, expectAccessible, open, snap, WEB } from './harness.mjs';

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  },
});

let lib;
let dir;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-progress-'));
  await esbuild.build({
    entryPoints: [path.join(WEB, 'src', 'pages', 'overview', 'progress-data.ts')],
    bundle: true, format: 'esm', platform: 'node', outfile: path.join(dir, 'data.mjs'), logLevel: 'error',
  });
  lib = await import(pathToFileURL(path.join(dir, 'data.mjs')).href);
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const HOUR = 3600;
const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();
const pad = (n) => String(n).padStart(2, '0');
/** The page's own date form, in this machine's time zone like the browser's. */
const localDate = (t) => {
  const d = new Date(t * 1000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const exact = (n) => n.toLocaleString('en-US', { maximumFractionDigits: 6 });
const point = (t, values = {}) => ({ t, ops: 10, mm: 1000, missions: 5, research: 40, officers: 3, ships: 2, art: 700, art_levels: 9, ...values });

test('a line breaks after more than two hours without snapshots and at a missing figure', () => {
  const T = 1_790_000_000;
  const cases = [
    ['one session', [point(T), point(T + 1800), point(T + 3600)], [[T, T + 3600]]],
    ['exactly two hours apart is still one line', [point(T), point(T + 2 * HOUR)], [[T, T + 2 * HOUR]]],
    ['a second more is two', [point(T), point(T + 2 * HOUR + 1)], [[T, T], [T + 2 * HOUR + 1, T + 2 * HOUR + 1]]],
    ['a missing figure in between', [point(T), point(T + 1800, { mm: null }), point(T + 3600)], [[T, T], [T + 3600, T + 3600]]],
    ['missing at the start and the end', [point(T, { mm: null }), point(T + 1800), point(T + 3600), point(T + 5400, { mm: null })], [[T + 1800, T + 3600]]],
    ['never recorded', [point(T, { mm: null }), point(T + 1800, { mm: null })], []],
    ['no snapshots', [], []],
  ];
  for (const [what, points, want] of cases) {
    const runs = lib.segments(points, 'mm').map((r) => [r[0].t, r[r.length - 1].t]);
    assert.deepEqual(runs, want, what);
  }
  // The nearest snapshot to a moment, ties going to the earlier one.
  const points = [point(100), point(200), point(400)];
  for (const [t, want] of [[0, 0], [149, 0], [150, 0], [151, 1], [300, 1], [301, 2], [999, 2]]) assert.equal(lib.nearest(points, t), want, `at ${t}`);
  assert.equal(lib.nearest([], 5), -1);
});

const card = (page) => page.getByTestId('ov-progress');

/** Picks a period and waits until its answer is drawn. */
async function showPeriod(page, key) {
  await card(page).locator(`.ov-seg-btn[data-period="${key}"]`).click();
  await page.waitForFunction((k) => {
    const el = document.querySelector('[data-testid=ov-progress]');
    return el?.dataset.period === k && el.getAttribute('aria-busy') !== 'true';
  }, key);
}

/** Each drawn line of a series as [first, last] snapshot time. */
const drawnRuns = (page, series) =>
  card(page).locator(`.ov-chart[data-series="${series}"] path.ov-line`).evaluateAll((paths) => paths.map((p) => [Number(p.dataset.from), Number(p.dataset.to)]));

test('the three periods show their own snapshots, with the hours between sessions as breaks', async () => {
  const { page, errors } = session.browser;
  await open(page, `${session.app.url}#/overview`);
  await page.getByTestId('overview-answer').waitFor();
  await card(page).locator('.ov-charts').waitFor();

  const shown = {};
  for (const [key, query] of [['7', '?days=7'], ['30', '?days=30'], ['all', '']]) {
    await showPeriod(page, key);
    const answer = await api(`api/history${query}`);
    const { points, since } = answer;
    shown[key] = points.length;
    assert.equal(Number(await card(page).locator('.ov-charts').getAttribute('data-points')), points.length, `${key}: every snapshot of the period`);
    assert.equal(await card(page).locator(`.ov-seg-btn[aria-pressed=true]`).getAttribute('data-period'), key);
    assert.match(await page.getByTestId('ov-progress-since').textContent(), new RegExp(`^Since ${localDate(since)} · ${exact(points.length)} snapshots`));

    // The lines start and end at snapshots, cover every one of them, and none spans a silence of more than two hours.
    const runs = await drawnRuns(page, 'ops');
    const times = points.map((p) => p.t);
    let covered = 0;
    for (const [from, to] of runs) {
      const i = times.indexOf(from);
      const j = times.indexOf(to);
      assert.ok(i >= 0 && j >= i, `${key}: a line from ${from} to ${to} starts and ends at snapshots`);
      for (let k = i + 1; k <= j; k++) assert.ok(times[k] - times[k - 1] <= 2 * HOUR, `${key}: no line across the gap before ${times[k]}`);
      if (j + 1 < times.length) assert.ok(times[j + 1] - times[j] > 2 * HOUR, `${key}: the line ending at ${to} stops at a gap`);
      covered += j - i + 1;
    }
    assert.equal(covered, points.length, `${key}: every snapshot is on a line`);
    assert.ok(runs.length > 1, `${key}: the demo's sessions leave gaps`);
    // The latest figures head the charts.
    const last = points[points.length - 1];
    assert.equal(await card(page).locator('.ov-chart[data-series="ops"] [data-value]').textContent(), exact(last.ops));
    assert.equal(await card(page).locator('.ov-chart[data-series="mm"] [data-value]').textContent(), exact(last.mm));
  }
  assert.ok(shown['7'] < shown['30'] && shown['30'] < shown.all, `more snapshots the longer the period: ${JSON.stringify(shown)}`);
  const all = await api('api/history');
  assert.ok(all.points[all.points.length - 1].t - all.since > 100 * 86400, 'the demo has months of history');
  assert.deepEqual(errors, []);
});

test('hovering and the arrow keys show one snapshot in every chart, and the page stays accessible', async () => {
  const { page, errors } = session.browser;
  await open(page, `${session.app.url}#/overview`);
  await card(page).locator('.ov-charts').waitFor();
  await showPeriod(page, '7');
  const { points } = await api('api/history?days=7');
  const value = (series) => card(page).locator(`.ov-chart[data-series="${series}"] [data-value]`).textContent();
  const note = (series) => card(page).locator(`.ov-chart[data-series="${series}"] .ov-chart-note`).textContent();

  // Home, an arrow step and End, read in every chart.
  await card(page).locator('.ov-charts').focus();
  for (const [key, index] of [['Home', 0], ['ArrowRight', 1], ['End', points.length - 1], ['ArrowLeft', points.length - 2]]) {
    await page.keyboard.press(key);
    const p = points[index];
    for (const series of ['ops', 'missions', 'research', 'art']) assert.equal(await value(series), exact(p[series]), `${key}: ${series}`);
    assert.match(await note('mm'), new RegExp(`^${localDate(p.t)} \\d\\d:\\d\\d$`), `${key}: the snapshot's time`);
    assert.equal(await card(page).locator('.ov-marker circle').count(), 5);
  }
  await page.keyboard.press('Escape');
  await card(page).locator('.ov-marker').first().waitFor({ state: 'detached' });

  // The pointer at the right end of a chart picks the last snapshot; leaving the chart lets go.
  const plot = card(page).locator('.ov-chart[data-series="research"] .ov-chart-plot');
  const box = await plot.boundingBox();
  await page.mouse.move(box.x + box.width - 3, box.y + box.height / 2);
  await card(page).locator('.ov-marker').first().waitFor();
  assert.equal(await value('missions'), exact(points[points.length - 1].missions));
  await page.mouse.move(box.x + box.width / 2, box.y - 200);
  await card(page).locator('.ov-marker').first().waitFor({ state: 'detached' });

  // Screen readers get a title per chart and the figures as a table.
  assert.match(await card(page).locator('.ov-chart[data-series="ops"] svg title').textContent(), /^Ops level /);
  assert.equal(await card(page).locator('table caption').textContent(), 'Progress over the last 7 days');
  assert.equal(await card(page).locator('table tbody tr').count(), 5);
  await expectAccessible(page, 'the Overview with its progress chart');
  await card(page).scrollIntoViewIfNeeded();
  await snap(page, 'overview-progress');
  assert.deepEqual(errors, []);
});

test('a history with gaps and missing figures, and an empty one', async () => {
  const { page, errors } = session.browser;
  const T = Math.floor(Date.now() / 1000) - 20 * HOUR;
  const cases = [
    {
      what: 'gaps and nulls',
      points: [
        point(T, { mm: 900, art: null, art_levels: null }),
        point(T + 1800, { mm: null, art: null, art_levels: null }),
        point(T + 3600, { ops: 11, mm: 950, art: null, art_levels: null }),
        point(T + 3 * HOUR, { ops: 11, mm: 990, art: null, art_levels: null }),
        point(T + 5 * HOUR + 1, { ops: 12, mm: 1200, art: null, art_levels: null }),
      ],
      runs: {
        ops: [[T, T + 3 * HOUR], [T + 5 * HOUR + 1, T + 5 * HOUR + 1]],
        mm: [[T, T], [T + 3600, T + 3 * HOUR], [T + 5 * HOUR + 1, T + 5 * HOUR + 1]],
        art: [],
      },
      values: { ops: '12', mm: '1,200', art: '—' },
    },
    { what: 'one snapshot', points: [point(T)], runs: { ops: [[T, T]], mm: [[T, T]] }, values: { ops: '10' } },
    { what: 'nothing yet', points: [], empty: true },
  ];
  try {
    for (const c of cases) {
      await page.unroute(/\/api\/history(\?.*)?$/);
      await page.route(/\/api\/history(\?.*)?$/, (route) => route.fulfill({ json: { points: c.points, since: c.points[0]?.t ?? null } }));
      await open(page, `${session.app.url}#/overview`);
      await card(page).waitFor();
      if (c.empty) {
        const empty = page.getByTestId('ov-progress-empty');
        await empty.waitFor();
        assert.match(await empty.textContent(), /^No progress recorded in the last 30 days\. The chart fills in as the game syncs/, c.what);
        assert.equal(await card(page).locator('svg').count(), 0, c.what);
        continue;
      }
      await card(page).locator('.ov-charts').waitFor();
      for (const [series, want] of Object.entries(c.runs)) assert.deepEqual(await drawnRuns(page, series), want, `${c.what}: ${series}`);
      for (const [series, want] of Object.entries(c.values))
        assert.equal(await card(page).locator(`.ov-chart[data-series="${series}"] [data-value]`).textContent(), want, `${c.what}: ${series}`);
      // A lone snapshot still shows, as a dot.
      for (const [series, want] of Object.entries(c.runs)) {
        const lone = want.filter(([from, to]) => from === to).length;
        const dots = await card(page).locator(`.ov-chart[data-series="${series}"] path.ov-line`).evaluateAll((ps) => ps.filter((p) => p.getAttribute('d').endsWith('h0')).length);
        assert.equal(dots, lone, `${c.what}: ${series} dots`);
      }
      if (!c.runs.art) continue;
      assert.equal(await card(page).locator('.ov-chart[data-series="art"] .ov-chart-none').textContent(), 'Not recorded in this period.');
      assert.match(await page.getByTestId('ov-progress-since').textContent(), new RegExp(`^Since ${localDate(T)} · 5 snapshots`));
    }
  } finally {
    await page.unroute(/\/api\/history(\?.*)?$/);
  }
  assert.deepEqual(errors, []);
});
