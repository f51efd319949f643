// The Artifacts tab on the demo account: the answer and totals from the view, the list with its state
// chips, selects, filter box and unreleased toggle, an artifact's panel opened by a click and by its
// address with its level table, the gallery and currencies, mastery, best power, the token plan's
// combat switch; and an account that has restored no artifact yet.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap, startApp } from './harness.mjs';

function demo(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
}

const session = appAndBrowser({ seed: demo });
const api = async (app, route) => {
  const res = await fetch(`${app.url}${route}`);
  return { status: res.status, body: await res.json() };
};
const view = async (app) => (await api(app, 'api/artifacts')).body;

const n = (k, one, many) => `${k.toLocaleString('en-US')} ${k === 1 ? one : many}`;

/** The answer as a player should read it for this view. */
function expectedAnswer(v) {
  const s = v.summary;
  const parts = [];
  if (!s.owned) parts.push('No artifact restored yet');
  if (s.ready) {
    const actions = new Set(v.artifacts.filter((a) => a.released && a.state === 'ready').map((a) => a.next.action));
    const verb = actions.size === 2 ? 'restored or upgraded' : actions.has('Restore') ? 'restored' : 'upgraded';
    parts.push(`${n(s.ready, 'artifact', 'artifacts')} can be ${verb} now`);
  } else if (s.owned) parts.push(s.maxed === s.total ? 'Every artifact is at its top level' : 'No artifact can be upgraded yet');
  const best = v.best_power.find((c) => c.per_shard !== null);
  if (best) parts.push(`best power per shard: ${best.name} (+${best.power.toLocaleString('en-US')} for ${n(best.shards, 'shard', 'shards')})`);
  return parts.join(' · ');
}

const rows = (page) => page.locator('table[aria-label=artifacts] tbody tr[data-key]');
const rowIds = (page) => rows(page).evaluateAll((els) => els.map((e) => Number(e.dataset.key)));
const ids = (list) => list.map((a) => a.id);
async function waitForRows(page, count) {
  await page.waitForFunction((k) => document.querySelectorAll('table[aria-label=artifacts] tbody tr[data-key]').length === k, count);
}

test('the answer and totals come from the view; the list narrows by state, select, text and the unreleased toggle', async () => {
  const { page, errors } = session.browser;
  const v = await view(session.app);
  const released = v.artifacts.filter((a) => a.released);
  assert.ok(released.length > 1 && v.summary.owned > 0, 'the demo account has restored artifacts');
  await open(page, `${session.app.url}#/artifacts`);
  const answer = page.getByTestId('artifacts-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), expectedAnswer(v));

  const summary = page.getByTestId('artifacts-summary');
  const fig = (key) => summary.locator(`[data-fig=${key}] dd`).textContent();
  assert.equal(await fig('owned'), `${v.summary.owned} / ${v.summary.total}`);
  assert.equal(await fig('levels'), `${v.summary.levels.toLocaleString('en-US')} / ${v.summary.max_levels.toLocaleString('en-US')}`);
  assert.equal(await fig('ready'), String(v.summary.ready));
  assert.equal(await fig('power'), v.summary.power.toLocaleString('en-US'));
  for (const [title, tallies] of [
    ['By rarity', v.summary.by_rarity],
    ['By kind', v.summary.by_kind],
  ])
    assert.deepEqual(
      await summary.locator(`[data-tally="${title}"] li`).evaluateAll((els) => els.map((e) => [e.dataset.name, e.querySelector('.num').textContent])),
      Object.entries(tallies).map(([k, t]) => [k, `${t.owned} / ${t.total}`]),
      title,
    );

  // The released artifacts in the view's order; unreleased ones only when asked for, at the end.
  assert.deepEqual(await rowIds(page), ids(released));
  await snap(page, 'artifacts');
  await expectAccessible(page, 'artifacts');

  // State chips.
  const state = released[released.length - 1].state;
  await page.locator(`[data-state=${state}]`).click();
  assert.deepEqual(await rowIds(page), ids(released.filter((a) => a.state === state)));
  await page.locator(`[data-state=${state}]`).click();

  // Each select on its own narrows the list to the artifacts with that value.
  const filters = [
    ['category', (a) => a.categories],
    ['ship', (a) => a.ships],
    ['kind', (a) => [a.kind]],
    ['rarity', (a) => [a.rarity]],
  ];
  let narrowed = 0;
  for (const [key, values] of filters) {
    const select = page.locator(`select[data-select=${key}]`);
    if (!(await select.count())) continue;
    const options = await select.locator('option').evaluateAll((els) => els.map((e) => e.value).filter(Boolean));
    const pick = options[options.length - 1];
    await select.selectOption(pick);
    const want = ids(released.filter((a) => values(a).includes(pick)));
    await waitForRows(page, want.length);
    assert.deepEqual(await rowIds(page), want, `${key} ${pick}`);
    if (want.length < released.length) narrowed++;
    await select.selectOption('');
  }
  assert.ok(narrowed > 0, 'some select narrows the list');
  await waitForRows(page, released.length);

  // "/" focuses the filter; it matches names as you type.
  const target = released[Math.floor(released.length / 2)];
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('/');
  await page.keyboard.type(target.name);
  const byName = released.filter((a) => `${a.name}\u0001${a.desc}\u0001${a.categories.join(' ')}\u0001${a.ships.join(' ')}`.toLowerCase().includes(target.name.toLowerCase()));
  await waitForRows(page, byName.length);
  assert.deepEqual(await rowIds(page), ids(byName));
  await page.getByLabel('Filter artifacts').fill('zzzz no such artifact');
  await page.getByText('Nothing matches').waitFor();
  await page.getByLabel('Filter artifacts').press('Escape');
  await waitForRows(page, released.length);

  const unreleased = v.artifacts.filter((a) => !a.released);
  assert.equal(unreleased.length, v.summary.unreleased);
  if (unreleased.length) {
    await page.locator('[data-unreleased]').check();
    await waitForRows(page, v.artifacts.length);
    assert.deepEqual(await rowIds(page), ids(v.artifacts));
    await page.locator('[data-unreleased]').uncheck();
    await waitForRows(page, released.length);
  }
  assert.deepEqual(errors, []);
});

test("an artifact's panel opens by a click and by its address, with its level table and what is left to the top level", async () => {
  const { page, errors } = session.browser;
  const v = await view(session.app);
  // An owned artifact below its top level: the table has done rows and a next row.
  const pick = v.artifacts.find((a) => a.released && a.level > 0 && a.next) ?? v.artifacts[0];
  const { body: full } = await api(session.app, `api/artifacts?id=${pick.id}`);
  assert.equal(full.levels.length, full.max);

  await open(page, `${session.app.url}#/artifacts`);
  await page.getByTestId('artifacts-answer').waitFor();
  await page.locator(`table[aria-label=artifacts] tr[data-key="${pick.id}"]`).click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-artifact-id="${pick.id}"] [data-testid=artifact-levels]`).waitFor();
  assert.ok(page.url().endsWith(`#/artifacts?open=${pick.id}`), page.url());
  assert.equal(await panel.locator('.panel-title').textContent(), pick.name);
  const levelRows = panel.locator('[data-testid=artifact-levels] tbody tr');
  assert.deepEqual(
    await levelRows.evaluateAll((els) => els.map((e) => [Number(e.dataset.level), e.classList.contains('is-done')])),
    full.levels.map((l) => [l.level, l.level <= full.level]),
  );
  // Each level's requirements, with met and unmet told apart.
  for (const l of full.levels) {
    const reqs = panel.locator(`[data-testid=artifact-levels] tr[data-level="${l.level}"] [data-met]`);
    assert.deepEqual(await reqs.evaluateAll((els) => els.map((e) => e.dataset.met)), l.reqs.map((r) => String(r.met)), `level ${l.level}`);
  }
  // Level 1 starts with the Operations entry.
  assert.match(await panel.locator('[data-testid=artifact-levels] tr[data-level="1"] td:last-child').textContent(), /Operations/);
  assert.deepEqual(
    await panel.locator('[data-testid=artifact-to-max] tbody tr').evaluateAll((els) => els.map((e) => Number(e.dataset.resource))),
    full.to_max.map((c) => c.id),
  );
  if (full.next) assert.equal(await panel.locator('[data-section=next] [data-cost]').count(), full.next.costs.length);
  // The value stands in the description where the game data leaves a placeholder.
  if (full.desc) assert.doesNotMatch(await panel.locator('.af-desc').textContent(), /[{}]/);
  if (full.shard.how) assert.equal(await panel.locator('[data-section=shard] .af-how').textContent(), full.shard.how);
  await snap(page, 'artifacts-detail');
  await expectAccessible(page, 'artifacts detail');
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  assert.ok(page.url().endsWith('#/artifacts'), page.url());

  // By address, also for one not restored yet; a reload keeps it open.
  const other = v.artifacts.find((a) => a.level === 0) ?? v.artifacts[v.artifacts.length - 1];
  await open(page, `${session.app.url}#/artifacts?open=${other.id}`);
  await panel.locator(`[data-artifact-id="${other.id}"] [data-testid=artifact-levels]`).waitFor();
  assert.equal(await panel.locator('[data-testid=artifact-levels] tr.is-done').count(), other.level);
  await page.reload();
  await panel.locator(`[data-artifact-id="${other.id}"] [data-testid=artifact-levels]`).waitFor();
  // An id the game data lacks says so.
  assert.equal((await api(session.app, 'api/artifacts?id=1')).status, 404);
  await open(page, `${session.app.url}#/artifacts?open=1`);
  await page.getByTestId('artifact-missing').waitFor();
  assert.deepEqual(errors, []);
});

test('the gallery card, the currencies, mastery and best power each have their own view, and their names open the panel', async () => {
  const { page, errors } = session.browser;
  const v = await view(session.app);
  await open(page, `${session.app.url}#/artifacts/gallery`);
  const card = page.getByTestId('artifact-gallery');
  await card.waitFor();
  const g = v.gallery;
  assert.equal(await card.locator('[data-gallery-level]').textContent(), g.level ? `Level ${g.level} of ${g.max}` : g.max ? `Not built · ${g.max} levels` : 'Not built');
  assert.deepEqual(
    await card.locator('[data-testid=gallery-buffs] tbody tr').evaluateAll((els) => els.map((e) => [...e.querySelectorAll('td')].slice(1).map((td) => td.textContent))),
    g.buffs.map((b) => [b.now, b.next ?? '—', b.max ?? '—']),
  );
  for (const about of await card.locator('[data-testid=gallery-buffs] .af-small').allTextContents()) assert.doesNotMatch(about, /[{}]/);
  if (g.next) {
    const next = card.locator(`[data-gallery-next="${g.next.level}"]`);
    assert.match(await next.locator('h4').textContent(), g.next.affordable ? /Affordable now/ : /Not yet/);
    assert.equal(await next.locator('[data-cost]').count(), g.next.costs.length);
    assert.equal(await next.locator('[data-met]').count(), g.next.reqs.length);
  }
  assert.deepEqual(
    await page.locator('[data-testid=artifact-currencies] [data-currency]').evaluateAll((els) => els.map((e) => [Number(e.dataset.currency), e.lastElementChild.textContent])),
    v.currencies.map((c) => [c.id, c.what]),
  );
  await snap(page, 'artifacts-gallery');
  await expectAccessible(page, 'artifacts gallery');

  await open(page, `${session.app.url}#/artifacts/mastery`);
  if (v.mastery.artifacts.length) {
    await page.getByTestId('artifact-mastery').waitFor();
    assert.deepEqual(await page.locator('[data-mastery]').evaluateAll((els) => els.map((e) => Number(e.dataset.mastery))), ids(v.mastery.artifacts));
    const m = v.mastery.artifacts[0];
    assert.deepEqual(
      await page.locator(`[data-mastery="${m.id}"] [data-tier]`).evaluateAll((els) => els.map((e) => [Number(e.dataset.tier), e.className])),
      m.tiers.map((t) => [t.tier, t.done ? 'is-done' : t.met ? 'is-open' : 'is-closed']),
    );
    assert.deepEqual(
      await page.locator('[data-step]').evaluateAll((els) => els.map((e) => [e.dataset.step, e.querySelector('strong').textContent])),
      Object.entries(v.mastery.counts).map(([k, c]) => [k, String(c)]),
    );
    await expectAccessible(page, 'artifacts mastery');
    await page.locator(`[data-mastery="${m.id}"] [data-artifact-link="${m.id}"]`).click();
    await page.locator(`[data-artifact-id="${m.id}"]`).waitFor();
    assert.ok(page.url().endsWith(`#/artifacts/mastery?open=${m.id}`), page.url());
    await page.keyboard.press('Escape');
  } else {
    await page.getByTestId('mastery-none').waitFor();
  }

  await open(page, `${session.app.url}#/artifacts/power`);
  await page.getByTestId('artifact-best').waitFor();
  assert.deepEqual(
    await page.locator('table[aria-label="upgrade candidates"] tbody tr[data-key]').evaluateAll((els) => els.map((e) => Number(e.dataset.key))),
    ids(v.best_power),
  );
  await snap(page, 'artifacts-power');
  await expectAccessible(page, 'artifacts best power');
  assert.deepEqual(errors, []);
});

test("the token plan's combat switch shows the combat picks and the chests' combat count", async () => {
  const { page, errors } = session.browser;
  const v = await view(session.app);
  assert.ok(v.token_plan.length > 0, 'the demo catalog knows the artifact tokens');
  await open(page, `${session.app.url}#/artifacts/tokens`);
  await page.getByTestId('artifact-tokens').waitFor();
  const shown = async () =>
    page.locator('[data-token]').evaluateAll((els) =>
      els.map((e) => ({
        id: Number(e.dataset.token),
        how: e.querySelector('[data-how]').textContent,
        targets: [...e.querySelectorAll('[data-target]')].map((t) => Number(t.dataset.target)),
      })),
    );
  const expected = (combat) =>
    v.token_plan.map((t) => ({
      id: t.id,
      how: t.random ? (combat ? t.how_combat : t.how) : t.how,
      targets: t.random ? [] : ids(combat ? t.combat_targets : t.targets),
    }));
  assert.deepEqual(await shown(), expected(false));
  await snap(page, 'artifacts-tokens');
  await expectAccessible(page, 'artifacts token plan');
  const toggle = page.getByRole('switch', { name: 'Combat artifacts only' });
  await toggle.click();
  assert.equal(await toggle.getAttribute('aria-checked'), 'true');
  assert.deepEqual(await shown(), expected(true));
  await toggle.click();
  assert.deepEqual(await shown(), expected(false));
  const withTarget = v.token_plan.find((t) => !t.random && t.targets.length);
  if (withTarget) {
    await page.locator(`[data-token="${withTarget.id}"] [data-artifact-link="${withTarget.targets[0].id}"]`).click();
    await page.locator(`[data-artifact-id="${withTarget.targets[0].id}"]`).waitFor();
  }
  assert.deepEqual(errors, []);
});

// The same demo with its research records taken out: every artifact is at level 0.
test('an account with no artifact restored says so and still lists the artifacts of the game data', async (t) => {
  const app = await startApp({
    seed: (dataDir) => {
      demo(dataDir);
      const file = path.join(dataDir, 'state.json');
      const state = JSON.parse(fs.readFileSync(file, 'utf8'));
      delete state.records.research;
      fs.writeFileSync(file, JSON.stringify(state));
    },
  });
  t.after(() => app.stop());
  const { page, errors } = session.browser;
  const v = await view(app);
  assert.equal(v.summary.owned, 0);
  await open(page, `${app.url}#/artifacts`);
  const answer = page.getByTestId('artifacts-answer');
  await answer.waitFor();
  assert.match(await answer.textContent(), /^No artifact restored yet/);
  assert.equal(await answer.textContent(), expectedAnswer(v));
  assert.equal(await rows(page).count(), v.artifacts.filter((a) => a.released).length);
  await expectAccessible(page, 'artifacts, nothing restored');
  assert.deepEqual(errors, []);
});
