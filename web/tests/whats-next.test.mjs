// What's next, the Missions tab's landing view, on the demo account: the answer first, the level
// band control, an item opening its mission's detail with the storyline, and the way to every mission.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  },
});

const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();
const panel = (page) => page.getByTestId('detail-panel');

test('the Missions tab opens on What\'s next with the missions to accept now', async () => {
  const { page, errors } = session.browser;
  const reply = await api('api/whats_next?yellow=3');
  assert.ok(reply.missed.length > 0, 'the demo account has missions to accept now');
  await page.evaluate(() => localStorage.clear()).catch(() => {});
  await open(page, `${session.app.url}#/missions`);
  const answer = page.getByTestId('whats-next-answer');
  await answer.waitFor();
  const n = reply.missed.length;
  assert.equal(await answer.textContent(), `${n} ${n === 1 ? 'mission' : 'missions'} to accept at your level or just above`);
  // The first item is the first the API lists, with how to accept it.
  const first = page.locator('[data-wn-list=missed] [data-wn-item]').first();
  assert.equal(await first.getAttribute('data-wn-item'), String(reply.missed[0].id));
  assert.equal(await first.locator('.wn-how').textContent(), reply.missed[0].how);
  // The counters read as sentences.
  if (reply.hidden_storylines) await page.locator('[data-wn-notes]', { hasText: 'storyline' }).waitFor();
  await snap(page, 'whats-next');
  await expectAccessible(page, 'whats-next');
  assert.deepEqual(errors, []);
});

test('the level band follows the offset control', async () => {
  const { page } = session.browser;
  await open(page, `${session.app.url}#/missions`);
  await page.getByTestId('whats-next-answer').waitFor();
  const wide = await api('api/whats_next?yellow=9');
  await page.getByLabel('Yellow offset').fill('9');
  await page.getByLabel('Yellow offset').press('Enter');
  await page.getByText(`listing up to level ${wide.band}`).waitFor();
  const shown = await page.locator('[data-wn-list=missed] h3 .num').textContent();
  assert.equal(shown, String(wide.missed.length));
  // The full list keeps the same offset.
  await page.getByRole('link', { name: 'All missions' }).click();
  await page.getByTestId('missions-answer').waitFor();
  assert.equal(await page.getByLabel('Yellow offset').inputValue(), '9');
  await page.getByLabel('Yellow offset').fill('3');
  await page.getByLabel('Yellow offset').press('Enter');
  await page.getByRole('link', { name: "What's next" }).click();
  await page.getByTestId('whats-next-answer').waitFor();
});

test('an item opens its mission with the storyline around it', async () => {
  const { page, errors } = session.browser;
  const reply = await api('api/whats_next?yellow=3');
  const lists = [...reply.missed, ...reply.current, ...reply.upcoming];
  // An item that sits in a storyline, so the detail has one to show.
  let pick = null;
  for (const item of lists) {
    const detail = await api(`api/mission/${item.id}`);
    if (detail.chain.items.length > 1) {
      pick = { item, detail };
      break;
    }
  }
  assert.ok(pick, 'some listed mission belongs to a storyline');
  await open(page, `${session.app.url}#/missions`);
  await page.getByTestId('whats-next-answer').waitFor();
  const button = page.locator(`[data-wn-item="${pick.item.id}"] .wn-name`).first();
  if (!(await button.isVisible())) await page.getByRole('button', { name: /^Show all/ }).first().click();
  await button.click();
  await panel(page).locator(`[data-mission-id="${pick.item.id}"]`).waitFor();
  assert.equal(await page.getByTestId('mission-start').textContent(), pick.detail.start);
  const storyline = panel(page).locator('[data-section=storyline] li');
  assert.equal(await storyline.count(), pick.detail.chain.items.length);
  assert.equal(await panel(page).locator('[data-section=storyline] [aria-current=step]').textContent(), pick.item.name);
  await snap(page, 'whats-next-detail');
  await expectAccessible(page, 'whats-next-detail');
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});
