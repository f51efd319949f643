// The Ships tab on the demo account: the answer from the view's counts, the fleet in the view's order
// with a ship's panel opened by a click and by its address (next tier, warp range taken apart and how
// to raise it), the ships not owned yet in their groups with requirement chips, and an account
// without ships.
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

const n = (k, one, many) => `${k.toLocaleString('en-US')} ${k === 1 ? one : many}`;
const GROUPS = ['blueprints_only', 'needs_resources', 'needs_buildings'];

/** The answer as a player should read it for this view: only the parts that say something. */
function expectedAnswer(view) {
  if (!view.owned.length) return 'No ships synced yet';
  const parts = [];
  if (view.tier_ready) parts.push(`${n(view.tier_ready, 'ship', 'ships')} can tier up now`);
  if (view.best_warp) {
    // Named as the fleet writes it.
    const best = view.owned.find((s) => s.name.toLowerCase() === view.best_warp.ship.toLowerCase())?.name ?? view.best_warp.ship;
    parts.push(`longest range ${view.best_warp.warp.toLocaleString('en-US')} (${best})`);
  }
  if (view.out_of_range) parts.push(`${n(view.out_of_range, 'mission', 'missions')} out of range`);
  if (parts.length) return parts.join(' · ');
  return view.maxed === view.owned.length ? 'Every ship is at its top tier' : 'No ship can tier up yet';
}

/** The ways to raise a ship's range the panel should list, best engine first. */
function expectedRaise(warp) {
  const out = warp.next_tier ? [`Tier it up to ${warp.next_tier.tier} (+${warp.next_tier.gain})`] : [];
  for (const r of warp.research) if (r.gain > 0) out.push(`Research ${r.name} (+${r.gain}${r.consumes ? ', uses a Warp Particle' : ''})`);
  return out;
}

const fleetRows = (page) => page.locator('table[aria-label="your ships"] tbody tr[data-key]');
const keys = (loc, attr) => loc.evaluateAll((els, a) => els.map((e) => e.getAttribute(a)), attr);

test('the answer comes from the counts; the fleet is in the view\'s order; the ships not owned are grouped with their chips', async () => {
  const { page, errors } = session.browser;
  const view = await api(session.app, 'api/ships');
  assert.ok(view.owned.length > 1 && view.unowned.length > 1, 'the demo account has ships and the game data more');
  await open(page, `${session.app.url}#/ships`);
  const answer = page.getByTestId('ships-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), expectedAnswer(view));
  assert.match(await page.getByTestId('ships-facts').textContent(), new RegExp(`^${n(view.owned.length, 'ship', 'ships')} in your fleet`));
  assert.equal(await page.getByTestId('coming-soon').count(), 0);

  assert.deepEqual(await keys(fleetRows(page), 'data-key'), view.owned.map((s) => s.psid));
  // Every row says where its next tier stands.
  const nextWords = await fleetRows(page).evaluateAll((rows) => rows.map((r) => r.querySelector('[data-next]').textContent));
  assert.deepEqual(
    nextWords.map((t) => t.replace(/^\W+/, '')),
    view.owned.map((s) => (!s.next ? 'Top tier' : s.next.ready ? 'Ready to tier up' : `${s.next.parts_done} of ${s.next.parts_total} parts`)),
  );

  // The groups in their order, each ship in the view's order, with one chip per requirement.
  await page.waitForFunction((k) => document.querySelectorAll('[data-hull]').length === k, view.unowned.length);
  const present = GROUPS.filter((g) => view.unowned.some((s) => s.state === g));
  assert.deepEqual(await keys(page.locator('[data-group]'), 'data-group'), present);
  for (const g of present)
    assert.deepEqual(
      (await keys(page.locator(`[data-group=${g}] [data-hull]`), 'data-hull')).map(Number),
      view.unowned.filter((s) => s.state === g).map((s) => s.hull_id),
      `the ${g} group`,
    );
  const withReqs = view.unowned.find((s) => s.requirements.length);
  assert.ok(withReqs, 'some ship not owned has requirements');
  assert.deepEqual(
    await keys(page.locator(`[data-hull="${withReqs.hull_id}"] .st-chip`), 'data-met'),
    withReqs.requirements.map((r) => String(r.met)),
  );
  const shortCosts = view.unowned.find((s) => s.build_cost.some((c) => c.have < c.need));
  if (shortCosts)
    assert.deepEqual(
      await keys(page.locator(`[data-hull="${shortCosts.hull_id}"] [data-cost-name][data-short]`), 'data-cost-name'),
      shortCosts.build_cost.filter((c) => c.have < c.need).map((c) => c.name),
    );

  // The filter of the ships not owned finds one by its name; nonsense finds none.
  const target = view.unowned[view.unowned.length - 1];
  const filter = page.getByLabel("Filter ships you don't have");
  await filter.fill(target.name);
  await page.waitForFunction((k) => document.querySelectorAll('[data-hull]').length < k, view.unowned.length);
  assert.ok((await keys(page.locator('[data-hull]'), 'data-hull')).includes(String(target.hull_id)));
  await filter.fill('zzzz no such ship');
  await page.getByText('Nothing matches').waitFor();
  await filter.press('Escape');
  await page.waitForFunction((k) => document.querySelectorAll('[data-hull]').length === k, view.unowned.length);

  await snap(page, 'ships');
  await expectAccessible(page, 'ships');
  assert.deepEqual(errors, []);
});

test("a ship's panel opens by a click and by its address, with its next tier, warp range and how to raise it", async () => {
  const { page, errors } = session.browser;
  const view = await api(session.app, 'api/ships');
  // The ship with the most to say about its range.
  const ship = [...view.owned].sort((a, b) => (b.warp?.research.length ?? -1) - (a.warp?.research.length ?? -1))[0];
  assert.ok(ship.warp, 'some demo ship has a warp range');
  await open(page, `${session.app.url}#/ships`);
  await page.getByTestId('ships-answer').waitFor();
  await page.locator(`table[aria-label="your ships"] tr[data-key="${ship.psid}"]`).click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-ship-id="${ship.psid}"]`).waitFor();
  assert.ok(page.url().endsWith(`#/ships?open=${ship.psid}`), page.url());
  assert.equal(await panel.locator('.panel-title').textContent(), ship.name);

  const next = panel.locator('[data-section=next]');
  if (ship.next) {
    assert.equal(await next.locator('[data-parts]').textContent(), `${ship.next.parts_done} of ${ship.next.parts_total} ${ship.next.parts_total === 1 ? 'part' : 'parts'} done`);
    assert.deepEqual(await keys(next.locator('[data-cost-name]'), 'data-cost-name'), ship.next.costs.map((c) => c.name));
    assert.deepEqual(await keys(next.locator('[data-short]'), 'data-cost-name'), ship.next.costs.filter((c) => c.have < c.need).map((c) => c.name));
    assert.equal(await next.getByText('Ready to tier up').count(), ship.next.ready ? 1 : 0);
  } else {
    await next.getByText('Top tier').waitFor();
  }

  // Engine first, then each research; the total and the ways to raise it.
  const warp = panel.locator('[data-section=warp]');
  assert.deepEqual(await keys(warp.locator('[data-warp-row]'), 'data-warp-row'), ['engine', ...ship.warp.research.map((r) => String(r.rid))]);
  assert.equal(await warp.locator('.sh-warp-total').textContent(), ship.warp.total.toLocaleString('en-US'));
  const raise = expectedRaise(ship.warp);
  if (raise.length) assert.deepEqual(await warp.locator('[data-raise] li').allTextContents(), raise);
  else await warp.locator('[data-raise]', { hasText: 'Nothing left to raise' }).waitFor();
  await snap(page, 'ships-detail');
  await expectAccessible(page, 'ships detail');
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  assert.ok(page.url().endsWith('#/ships'), page.url());

  // By address, also for a ship at its top tier when the demo has one; a reload keeps it open.
  const other = view.owned.find((s) => !s.next) ?? view.owned[view.owned.length - 1];
  await open(page, `${session.app.url}#/ships?open=${other.psid}`);
  await panel.locator(`[data-ship-id="${other.psid}"]`).waitFor();
  if (!other.next) await panel.locator('[data-section=next]').getByText('Top tier').waitFor();
  await page.reload();
  await panel.locator(`[data-ship-id="${other.psid}"]`).waitFor();
  // A number none of the ships has says so.
  await open(page, `${session.app.url}#/ships?open=1`);
  await page.getByTestId('ship-missing').waitFor();
  assert.deepEqual(errors, []);
});

// The demo fleet cut down to its least upgraded ship, without research: the longer missions lie beyond it.
test("a mission beyond the longest warp range wears a mark in What's next and in its panel", async (t) => {
  const app = await startApp({
    seed: (dataDir) => {
      demo(dataDir);
      const file = path.join(dataDir, 'state.json');
      const state = JSON.parse(fs.readFileSync(file, 'utf8'));
      const [keep] = Object.entries(state.records.ship).sort(([, a], [, b]) => (a.tier ?? 1) - (b.tier ?? 1));
      state.records.ship = Object.fromEntries([keep]);
      delete state.records.research;
      fs.writeFileSync(file, JSON.stringify(state));
    },
  });
  t.after(() => app.stop());
  const { page, errors } = session.browser;
  const ships = await api(app, 'api/ships');
  assert.ok(ships.best_warp, 'the one ship left has a range');
  const reply = await api(app, 'api/whats_next?yellow=3');
  const items = ['missed', 'current', 'stretch', 'upcoming', 'holodeck'].flatMap((k) => reply[k]);
  const far = items.find((m) => m.warp_note);
  assert.ok(far, 'some suggested mission needs more warp than the one ship has');
  await page.evaluate(() => localStorage.clear()).catch(() => {});
  await open(page, `${app.url}#/missions`);
  await page.getByTestId('whats-next-answer').waitFor();
  for (const more of await page.getByRole('button', { name: /^Show all/ }).all()) await more.click();
  // Exactly the items with a note carry the mark.
  const marked = await page.locator('[data-wn-item]').evaluateAll((els) => els.map((e) => [Number(e.dataset.wnItem), !!e.querySelector('[data-warp-mark]')]));
  const noted = new Map(items.map((m) => [m.id, !!m.warp_note]));
  assert.deepEqual(marked, marked.map(([id]) => [id, noted.get(id)]));
  assert.ok(marked.some(([, mark]) => mark));

  await page.locator(`[data-wn-item="${far.id}"] [data-mission-link="${far.id}"]`).first().click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-mission-id="${far.id}"]`).waitFor();
  await panel.locator('.ms-badges [data-warp-mark]').waitFor();
  assert.equal(await panel.locator('.ms-note').first().textContent(), (await api(app, `api/mission/${far.id}`)).warp_note);
  await expectAccessible(page, "what's next, a mission out of range");

  // The Ships page counts them and links to What's next.
  await open(page, `${app.url}#/ships`);
  const link = page.locator('[data-out-of-range]');
  assert.equal(await link.textContent(), `${n(ships.out_of_range, 'mission', 'missions')} out of range`);
  await link.click();
  await page.getByTestId('whats-next-answer').waitFor();
  assert.ok(page.url().endsWith('#/missions'), page.url());
  assert.deepEqual(errors, []);
});

// The same demo with its ship records taken out: the game data's ships are all still listed.
test('an account without ships is asked to sync and still sees every ship it could build', async (t) => {
  const app = await startApp({
    seed: (dataDir) => {
      demo(dataDir);
      const file = path.join(dataDir, 'state.json');
      const state = JSON.parse(fs.readFileSync(file, 'utf8'));
      delete state.records.ship;
      fs.writeFileSync(file, JSON.stringify(state));
    },
  });
  t.after(() => app.stop());
  const { page, errors } = session.browser;
  const view = await api(app, 'api/ships');
  assert.equal(view.owned.length, 0);
  await open(page, `${app.url}#/ships`);
  await page.getByTestId('ships-answer').waitFor();
  assert.equal(await page.getByTestId('ships-answer').textContent(), 'No ships synced yet');
  await page.getByTestId('ships-none').waitFor();
  assert.equal(await page.locator('[data-hull]').count(), view.unowned.length);
  await expectAccessible(page, 'ships, empty account');
  assert.deepEqual(errors, []);
});
