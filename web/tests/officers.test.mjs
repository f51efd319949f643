// The Officers tab on the demo account: the answer from the view's counts, the roster with its chips,
// selects and name filter ("/" focuses it), an officer's panel opened by a click and by its address,
// the suggestions, crews and credit plan views; and an account with no officers yet.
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
const api = async (app, route) => (await fetch(`${app.url}${route}`)).json();

const n = (k, one, many) => `${k} ${k === 1 ? one : many}`;

/** The answer and the line under it, as a player should read them for this view. */
function expectedAnswer(view) {
  const c = view.counts;
  if (!c.owned) return 'Sync the game to see your officers';
  const promote = view.officers.filter((o) => o.owned && o.promote_ready).length;
  const parts = [];
  if (promote) parts.push(`${n(promote, 'officer can', 'officers can')} be promoted now`);
  if (c.recruit_ready) parts.push(`${c.recruit_ready} ready to recruit`);
  return parts.length ? parts.join(' · ') : 'No officer can be promoted yet';
}

const rows = (page) => page.locator('table[aria-label=officers] tbody tr[data-key]');
const rowIds = (page) => rows(page).evaluateAll((els) => els.map((e) => Number(e.dataset.key)));
const matches = (o, text) => {
  const hay = `${o.name}\u0001${o.aka ?? ''}`.toLowerCase();
  return text.toLowerCase().split(/\s+/).filter(Boolean).every((w) => hay.includes(w));
};

test('the answer comes from the counts; the roster lists every officer and narrows by chip, select and name', async () => {
  const { page, errors } = session.browser;
  const view = await api(session.app, 'api/officers');
  assert.ok(view.counts.owned > 0 && view.officers.length > 1, 'the demo account owns officers');
  await open(page, `${session.app.url}#/officers`);
  const answer = page.getByTestId('officers-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), expectedAnswer(view));
  assert.match(await page.getByTestId('officers-facts').textContent(), new RegExp(`^${view.counts.owned} owned of ${view.counts.total} · ${view.counts.collecting} collecting shards`));

  // Every officer, in the view's order (owned first).
  assert.deepEqual(await rowIds(page), view.officers.map((o) => o.id));
  await snap(page, 'officers');
  await expectAccessible(page, 'officers');

  // The standing chips and the selects.
  await page.locator('[data-kind=owned]').click();
  assert.equal(await rows(page).count(), view.counts.owned);
  await page.locator('[data-kind=owned]').click();
  const cls = view.officers[view.officers.length - 1].class;
  await page.getByLabel('Class', { exact: true }).selectOption(cls);
  assert.deepEqual(await rowIds(page), view.officers.filter((o) => o.class === cls).map((o) => o.id));
  await page.getByLabel('Class', { exact: true }).selectOption('');

  // "/" focuses the filter; it matches names as you type, and nicknames too.
  const target = view.officers[Math.floor(view.officers.length / 2)];
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('/');
  await page.keyboard.type(target.name);
  const byName = view.officers.filter((o) => matches(o, target.name)).map((o) => o.id);
  assert.ok(byName.length < view.officers.length);
  await page.waitForFunction((k) => document.querySelectorAll('table[aria-label=officers] tbody tr[data-key]').length === k, byName.length);
  assert.deepEqual(await rowIds(page), byName);
  const nick = view.officers.find((o) => o.aka);
  if (nick) {
    await page.getByLabel('Filter officers').fill(nick.aka);
    assert.ok((await rowIds(page)).includes(nick.id), `the nickname ${nick.aka} finds ${nick.name}`);
  }
  await page.getByLabel('Filter officers').fill('zzzz no such officer');
  await page.getByText('Nothing matches').waitFor();
  await page.getByLabel('Filter officers').press('Escape');
  assert.equal(await rows(page).count(), view.officers.length);
  assert.deepEqual(errors, []);
});

test("an officer's panel opens by a click and by its address, with abilities, next rank and shard missions", async () => {
  const { page, errors } = session.browser;
  const view = await api(session.app, 'api/officers');
  const withNext = view.officers.find((o) => o.owned && o.next) ?? view.officers[0];
  await open(page, `${session.app.url}#/officers`);
  await page.getByTestId('officers-answer').waitFor();
  await page.locator(`table[aria-label=officers] tr[data-key="${withNext.id}"]`).click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-officer-id="${withNext.id}"]`).waitFor();
  assert.ok(page.url().endsWith(`#/officers?open=${withNext.id}`), page.url());
  assert.equal(await panel.locator('.panel-title').textContent(), withNext.name);
  for (const [seat, ability] of [
    ['Captain', withNext.captain],
    ['Officer', withNext.ability],
    ['Below decks', withNext.below_decks],
  ])
    assert.equal(await panel.locator(`[data-seat="${seat}"] p`).textContent(), ability ? ability.text || 'The game data has no text for this ability.' : 'No ability in this seat.');
  if (withNext.next) assert.equal(await panel.locator('[data-section=next] [data-cost-name]').count(), withNext.next.costs.length);
  await snap(page, 'officers-detail');
  await expectAccessible(page, 'officers detail');
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  assert.ok(page.url().endsWith('#/officers'), page.url());

  // By address, also for an officer with shard missions still to do; a reload keeps it open.
  const shardy = view.officers.find((o) => o.shard_missions.length) ?? view.officers[view.officers.length - 1];
  await open(page, `${session.app.url}#/officers?open=${shardy.id}`);
  await panel.locator(`[data-officer-id="${shardy.id}"]`).waitFor();
  assert.deepEqual(
    await panel.locator('[data-mission]').evaluateAll((els) => els.map((e) => Number(e.dataset.mission))),
    shardy.shard_missions.map((m) => m.id),
  );
  await page.reload();
  await panel.locator(`[data-officer-id="${shardy.id}"]`).waitFor();
  // An id the game data lacks says so.
  await open(page, `${session.app.url}#/officers?open=1`);
  await page.getByTestId('officer-missing').waitFor();
  assert.deepEqual(errors, []);
});

test('suggestions, crews and the credit plan each have their own view, and their names open the panel', async () => {
  const { page, errors } = session.browser;
  const view = await api(session.app, 'api/officers');
  await open(page, `${session.app.url}#/officers/suggestions`);
  await page.getByTestId('officer-suggestions').waitFor();
  assert.deepEqual(await page.locator('[data-activity]').evaluateAll((els) => els.map((e) => e.dataset.activity)), Object.keys(view.suggestions));
  const [activity, list] = Object.entries(view.suggestions).find(([, l]) => l.length) ?? [];
  assert.ok(activity, 'some activity has candidates');
  const card = page.locator(`[data-activity="${activity}"]`);
  assert.deepEqual(await card.locator('[data-candidate]').evaluateAll((els) => els.map((e) => Number(e.dataset.candidate))), list.map((c) => c.id));
  assert.equal(await card.locator(`[data-candidate="${list[0].id}"] .of-seat`).count(), list[0].slots.length);
  await snap(page, 'officers-suggestions');
  await expectAccessible(page, 'officers suggestions');
  await card.locator(`[data-officer-link="${list[0].id}"]`).click();
  await page.locator(`[data-officer-id="${list[0].id}"]`).waitFor();
  assert.ok(page.url().endsWith(`#/officers/suggestions?open=${list[0].id}`), page.url());
  await page.keyboard.press('Escape');

  await open(page, `${session.app.url}#/officers/crews`);
  await page.getByTestId('officer-crews').waitFor();
  assert.deepEqual(await page.locator('[data-crew]').evaluateAll((els) => els.map((e) => e.dataset.crew)), view.crews.map((c) => c.name));
  for (const crew of view.crews) {
    const text = await page.locator(`[data-crew="${crew.name}"] .of-card-sub`).textContent();
    assert.match(text, crew.complete ? /Complete/ : new RegExp(`${crew.members.filter((m) => m.owned).length} of ${crew.members.length} owned`));
  }
  await snap(page, 'officers-crews');
  await expectAccessible(page, 'officers crews');

  await open(page, `${session.app.url}#/officers/credits`);
  if (view.credits.length) {
    await page.getByTestId('officer-credits').waitFor();
    assert.deepEqual(await page.locator('[data-plan]').evaluateAll((els) => els.map((e) => Number(e.dataset.plan))), view.credits.map((p) => p.id));
    const first = view.credits[0];
    const answer = await page.locator(`[data-plan="${first.id}"] [data-plan-answer]`).textContent();
    assert.ok(first.ready ? answer.startsWith(n(first.ready, 'promotion', 'promotions')) : answer.startsWith('No promotion'), answer);
    assert.equal(await page.locator(`[data-plan="${first.id}"] tr[data-step]`).count(), Math.min(first.steps.length, 12));
  } else {
    await page.getByTestId('officer-credits-none').waitFor();
  }
  await snap(page, 'officers-credits');
  await expectAccessible(page, 'officers credits');
  assert.deepEqual(errors, []);
});

// The same demo with its officer records taken out: the game data still lists every officer.
test('an account with no officers yet is asked to sync and still sees the officers of the game data', async (t) => {
  const app = await startApp({
    seed: (dataDir) => {
      demo(dataDir);
      const file = path.join(dataDir, 'state.json');
      const state = JSON.parse(fs.readFileSync(file, 'utf8'));
      delete state.records.officer;
      fs.writeFileSync(file, JSON.stringify(state));
    },
  });
  t.after(() => app.stop());
  const { page, errors } = session.browser;
  const view = await api(app, 'api/officers');
  assert.equal(view.counts.owned, 0);
  await open(page, `${app.url}#/officers`);
  const answer = page.getByTestId('officers-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), 'Sync the game to see your officers');
  assert.equal(await rows(page).count(), view.officers.length);
  await expectAccessible(page, 'officers, empty account');
  await open(page, `${app.url}#/officers/suggestions`);
  await page.getByTestId('officer-suggestions').waitFor();
  assert.equal(await page.locator('[data-candidate]').count(), 0);
  await open(page, `${app.url}#/officers/credits`);
  await page.getByTestId('officer-credits-none').waitFor();
  assert.deepEqual(errors, []);
});
