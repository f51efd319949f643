// Missions: the answer line, filtering the list, opening a mission and following
// an unlock link to the mission it opens, on the small sample catalog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';


let start; // { id, name }: a completed mission with a follow-up
let next; // { id, name }: the follow-up it unlocks

// The sample catalog, and an account that completed one mission with a uniquely named follow-up.
function seed(dataDir) {
  const catalog = path.join(dataDir, 'catalog');
  execFileSync(binPath('quenlow-gen-catalog'), ['--out', catalog, '--scale', 'small'], { stdio: 'ignore' });
  const read = (rel) => JSON.parse(fs.readFileSync(path.join(catalog, rel), 'utf8'));
  const missions = read('summary/mission.json');
  const titles = new Map();
  const seen = new Map();
  for (const t of read('translations/mission_titles.json')) {
    if (t.id === null || t.key !== 'mission_title' || !t.text?.trim() || titles.has(String(t.id))) continue;
    titles.set(String(t.id), t.text);
    seen.set(t.text, (seen.get(t.text) ?? 0) + 1);
  }
  const unique = (id) => titles.has(String(id)) && seen.get(titles.get(String(id))) === 1;
  const ids = new Set(missions.map((m) => m.id));
  for (const m of missions) {
    const child = (m.total_rewards ?? []).find((r) => r.type === 5 && ids.has(r.resource_id) && unique(r.resource_id));
    if (child && unique(m.id)) {
      start = { id: m.id, name: titles.get(String(m.id)) };
      next = { id: child.resource_id, name: titles.get(String(child.resource_id)) };
      break;
    }
  }
  assert.ok(start, 'the sample catalog has a mission with a follow-up');
  const state = {
    updated_at: '2026-01-01T00:00:00+00:00',
    records: { mission: { [start.id]: { mid: start.id } }, active_mission: {} },
    other: { profile: { level: 12 } },
  };
  fs.writeFileSync(path.join(dataDir, 'state.json'), JSON.stringify(state));
}

const session = appAndBrowser({ seed });

const panel = (page) => page.getByTestId('detail-panel');

test('the page answers first, filters as you type and by status', async () => {
  const { page, errors } = session.browser;
  await open(page, `${session.app.url}#/missions/all`);
  const answer = page.getByTestId('missions-answer');
  await answer.waitFor();
  // "Available now" is one figure: the header, the Available chip and the Overview's tile agree.
  const available = (await answer.textContent()).match(/^(\d[\d,]*) available now, \d[\d,]* of them at your level$/);
  assert.ok(available, await answer.textContent());
  assert.equal(await page.locator('[data-count-status=available] .num').textContent(), available[1]);
  await snap(page, 'missions');
  await expectAccessible(page, 'missions');

  const count = page.locator('.table-count');
  const total = Number((await count.textContent()).replace(/[^\d]/g, ''));
  const api = await (await fetch(`${session.app.url}api/missions`)).json();
  assert.equal(total, api.missions.length, 'the whole catalog is listed');

  // "/" focuses the search box; typing narrows the list at once.
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('/');
  await page.keyboard.type(start.name);
  await page.locator('tbody tr', { hasText: start.name }).first().waitFor();
  assert.match(await count.textContent(), / of /);
  await page.locator('[data-filter]').fill('');

  // The Done chip shows only the completed mission.
  await page.locator('[data-count-status=completed]').click();
  await page.waitForFunction(() => /^1 rows?$/.test(document.querySelector('.table-count')?.textContent ?? ''));
  assert.equal(await page.locator('tbody tr:not(.spacer)').count(), 1);
  await page.locator('[data-count-status=completed]').click();

  await open(page, `${session.app.url}#/overview`);
  const tile = page.locator('[data-count=missions-now] .ov-tile-value');
  await tile.waitFor();
  assert.equal(await tile.textContent(), available[1], 'the Overview counts the same missions as available now');
  assert.deepEqual(errors, []);
});

test('a mission opens in the panel and its unlock link opens the next mission', async () => {
  const { page, errors } = session.browser;
  await open(page, `${session.app.url}#/missions/all`);
  await page.getByTestId('missions-answer').waitFor();
  await page.locator('[data-filter]').fill(start.name);
  await page.locator('tbody tr', { hasText: start.name }).first().click();

  await panel(page).locator(`[data-mission-id="${start.id}"]`).waitFor();
  assert.equal((await panel(page).locator('.panel-title').textContent()).trim(), start.name);
  assert.ok((await page.getByTestId('mission-start').textContent()).length > 10);
  assert.match(await panel(page).locator('.ms-source').getAttribute('href'), new RegExp(`/missions/${start.id}$`));
  await snap(page, 'missions-detail');
  await expectAccessible(page, 'missions-detail');

  await panel(page).locator(`[data-section=unlocks] [data-mission-link="${next.id}"]`).click();
  await panel(page).locator(`[data-mission-id="${next.id}"]`).waitFor();
  assert.equal((await panel(page).locator('.panel-title').textContent()).trim(), next.name);
  // Its parent is the completed mission, marked done, and links back.
  const back = panel(page).locator(`[data-section="unlocked by"] [data-mission-link="${start.id}"]`);
  assert.match(await back.textContent(), /✓/);

  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});

test('the offsets move the colour thresholds', async () => {
  const { page } = session.browser;
  await open(page, `${session.app.url}#/missions/all`);
  await page.getByTestId('missions-answer').waitFor();
  await page.getByLabel('Yellow offset').fill('8');
  await page.getByLabel('Yellow offset').press('Enter');
  await page.getByLabel('Yellow offset').blur();
  await page.getByText('yellow up to 20').waitFor();
});
