// Story choices and hidden requirements in the mission panel, on the demo account: the warning before
// a choice, a mission closed by a choice already made, and a requirement the player reports (the
// mission turns locked) and takes back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap, until } from './harness.mjs';

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  },
});

const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();
const panel = (page) => page.getByTestId('detail-panel');

async function openMission(page, row) {
  await open(page, `${session.app.url}#/missions/all`);
  await page.getByTestId('missions-answer').waitFor();
  await page.locator('[data-filter]').fill(row.name);
  await page.locator(`tbody tr[data-key="${row.id}"]`).click();
  await panel(page).locator(`[data-mission-id="${row.id}"]`).waitFor();
}

// The first row of the list for which `want` holds, with its detail; rows with a shared name are
// skipped so the filter opens the right one.
async function find(want) {
  const list = await api('api/missions');
  const count = new Map();
  for (const r of list.missions) count.set(r.name, (count.get(r.name) ?? 0) + 1);
  for (const row of list.missions) {
    if (count.get(row.name) !== 1) continue;
    const detail = await api(`api/mission/${row.id}`);
    if (want(row, detail)) return { row, detail };
  }
  return null;
}

test('a choice ahead warns with what each answer closes', async () => {
  const { page, errors } = session.browser;
  const pick = await find((r, d) => d.choice && !d.choice.made && !d.completed && d.choice.options.some((o) => o.closes.count > 0));
  assert.ok(pick, 'the demo has a story choice ahead');
  await openMission(page, pick.row);
  const warning = panel(page).locator('[data-choice-warning]');
  await warning.waitFor();
  assert.equal(await warning.locator('[data-choice-option]').count(), pick.detail.choice.options.length);
  const first = pick.detail.choice.options[0];
  const line = await warning.locator(`[data-choice-option="${first.id}"]`).textContent();
  assert.ok(line.includes(first.name), line);
  if (first.closes.count) assert.ok(line.includes(`closes ${first.closes.count}`), line);
  await snap(page, 'story-choice-warning');
  await expectAccessible(page, 'story-choice-warning');

  // Switched off in the settings, the warning goes; the choice itself stays marked.
  await fetch(`${session.app.url}api/prefs`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"choice_warnings":false}' });
  await openMission(page, pick.row);
  await panel(page).locator('.ms-badges', { hasText: 'Story choice' }).waitFor();
  assert.equal(await panel(page).locator('[data-choice-warning]').count(), 0);
  await fetch(`${session.app.url}api/prefs`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"choice_warnings":true}' });
  assert.deepEqual(errors, []);
});

test('a reported requirement locks the mission until it is removed', async () => {
  const { page, errors } = session.browser;
  const list = await api('api/missions');
  const unique = (r) => list.missions.filter((x) => x.name === r.name).length === 1;
  const pick = await find((r, d) => ['available', 'special'].includes(r.status) && !d.requires.length);
  assert.ok(pick, 'the demo has a mission to accept without requirements');
  const needed = list.missions.find((r) => r.status !== 'completed' && r.id !== pick.row.id && unique(r));
  await openMission(page, pick.row);

  await panel(page).locator('[data-gate-report-open]').click();
  const form = panel(page).locator('[data-gate-report]');
  // A name that matches no mission is refused with suggestions; picking one saves the report.
  const input = form.getByLabel("I couldn't start this until I finished");
  await input.fill(needed.name.slice(0, -2));
  await form.getByRole('button', { name: 'Save report' }).click();
  await form.locator('[data-gate-report-error]').waitFor();
  assert.ok((await form.locator('[data-gate-report-error]').textContent()).includes('No mission called'));
  const suggestion = form.locator(`[data-gate-suggestion="${needed.name}"]`);
  if (await suggestion.count()) {
    await suggestion.click();
  } else {
    await input.fill(needed.name);
    await form.getByRole('button', { name: 'Save report' }).click();
  }

  const requirement = panel(page).locator(`[data-requirement="${needed.id}"][data-source=you]`);
  await requirement.waitFor();
  assert.ok((await requirement.textContent()).includes('reported by you'));
  await until(async () => (await api('api/missions')).missions.find((r) => r.id === pick.row.id).status === 'locked', { what: 'the mission to turn locked' });
  await page.locator(`tbody tr[data-key="${pick.row.id}"] .badge`, { hasText: 'Locked' }).waitFor();
  await snap(page, 'story-gate-reported');
  await expectAccessible(page, 'story-gate-reported');

  await requirement.getByRole('button', { name: 'Remove my report' }).click();
  await requirement.waitFor({ state: 'detached' });
  const after = (await api('api/missions')).missions.find((r) => r.id === pick.row.id);
  assert.equal(after.status, 'available');
  assert.deepEqual(errors, []);
});

// What a sync does: the account's state now holds these missions as completed.
async function complete(ids) {
  const file = path.join(session.app.dataDir, 'state.json');
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const id of ids) state.records.mission[String(id)] = { type: 'mission', mid: id };
  fs.writeFileSync(file, JSON.stringify(state));
  await until(async () => (await api(`api/mission/${ids[0]}`)).completed, { what: 'the new state to be read' });
}

test('a mission closed by a choice already made says so', async () => {
  const { page, errors } = session.browser;
  const choice = await find((r, d) => d.choice && !d.choice.made && d.choice.options.some((o) => o.closes.count > 0));
  assert.ok(choice, 'the demo has a story choice ahead');
  const option = choice.detail.choice.options.find((o) => o.closes.count > 0);
  await complete([choice.row.id, option.id]);
  const made = await api(`api/mission/${choice.row.id}`);
  assert.equal(made.choice.made, true);
  const pick = await find((r, d) => r.branch_lost && d.branch_lost);
  assert.ok(pick, 'the demo has a mission closed by a choice');
  await openMission(page, pick.row);
  const note = page.getByTestId('closed-by-choice');
  await note.waitFor();
  assert.ok((await note.textContent()).includes('Not available on your account'));
  await snap(page, 'story-choice-closed');
  assert.deepEqual(errors, []);
});
