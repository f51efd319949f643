// Every view has an address: tabs, sub-views and open details change it, so the browser's Back and
// Forward step through them, reload keeps the player where they were, a mission can be linked to,
// and Back from a linked page lands on the dashboard instead of leaving it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { appAndBrowser, binPath, open } from './harness.mjs';

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  },
});

const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();
const hash = (page) => new URL(page.url()).hash;
const activeTab = (page) => page.getAttribute('[role=tab][aria-selected=true]', 'data-tab');
const panel = (page) => page.getByTestId('detail-panel');
/** Waits until the panel shows `name` (its answer can land after the panel opens). */
const panelShows = (page, name) => panel(page).getByText(name, { exact: false }).first().waitFor();

async function waitForHash(page, want) {
  await page.waitForFunction((h) => location.hash === h, want);
}

test('tabs and sub-views are history entries: Back and Forward step through them', async () => {
  const { page, errors } = session.browser;
  await open(page, `${session.app.url}#/overview`);
  await page.getByTestId('overview-answer').waitFor();

  await page.click('#tab-missions');
  await page.getByTestId('whats-next-answer').waitFor();
  await page.click('a.ms-view[href="#/missions/all"]');
  await page.getByTestId('missions-answer').waitFor();
  await page.keyboard.press('4'); // Research by its number key
  await page.getByTestId('research-answer').waitFor();
  assert.equal(hash(page), '#/research');

  const steps = [
    ['back', '#/missions/all', 'missions'],
    ['back', '#/missions', 'missions'],
    ['back', '#/overview', 'overview'],
    ['forward', '#/missions', 'missions'],
  ];
  for (const [way, want, tab] of steps) {
    await (way === 'back' ? page.goBack() : page.goForward());
    await waitForHash(page, want);
    await page.waitForFunction((t) => document.querySelector('#view')?.dataset.view === t, tab);
    assert.equal(await activeTab(page), tab, `${way} to ${want}`);
  }
  assert.deepEqual(errors, []);
});

test('an open mission has its own address: reload keeps it, Back closes it, a link opens it', async () => {
  const { page, errors } = session.browser;
  const list = await api('api/missions');
  const mission = list.missions.find((m) => m.status === 'available') ?? list.missions[0];

  // Opening from the list adds an entry; Back closes the panel and stays on the list.
  await open(page, `${session.app.url}#/missions/all`);
  await page.getByTestId('missions-answer').waitFor();
  await page.locator('[data-filter]').fill(mission.name);
  await page.locator('tbody tr', { hasText: mission.name }).first().click();
  await panel(page).waitFor();
  const opened = hash(page);
  assert.match(opened, /^#\/missions\/all\?open=\d+$/);
  const openedId = Number(opened.split('=')[1]);
  await page.reload();
  await panel(page).waitFor();
  assert.equal(hash(page), opened, 'reload keeps the open mission');
  await panelShows(page, list.missions.find((m) => m.id === openedId).name);
  await page.goBack();
  await waitForHash(page, '#/missions/all');
  await panel(page).waitFor({ state: 'detached' });
  await page.goForward();
  await panel(page).waitFor();

  // Escape closes it and takes its entry back out: Back then leaves the list, not into the panel.
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
  await waitForHash(page, '#/missions/all');

  // A link straight to a mission opens it; Back from there stays in the dashboard.
  await open(page, `${session.app.url}#/missions/all?open=${mission.id}`);
  await panel(page).waitFor();
  await panelShows(page, mission.name);
  await page.goBack();
  await page.locator('.topbar').waitFor();
  assert.equal(new URL(page.url()).origin, new URL(session.app.url).origin, 'Back stays in the dashboard');
  await panel(page).waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});

test('a research project opens by its address too', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/research');
  const node = view.nodes.find((n) => n.next) ?? view.nodes[0];
  await open(page, `${session.app.url}#/research?open=${node.id}`);
  await panel(page).waitFor();
  await panelShows(page, node.name);
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
  await waitForHash(page, '#/research');
  assert.deepEqual(errors, []);
});
