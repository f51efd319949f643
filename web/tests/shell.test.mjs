// The dashboard opens past the starting screen into the shell, keyboard tab
// switching works, and /api/ping drives refetches and reloads.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, expectAccessible, open, snap, until, WEB } from './harness.mjs';

const session = appAndBrowser();

const TAB_IDS = ['overview', 'missions', 'station', 'research', 'ships', 'officers', 'factions', 'alliance', 'artifacts', 'map', 'builds', 'settings'];
const selectedTab = (page) => page.getAttribute('[role=tab][aria-selected=true]', 'data-tab');
// A key press re-renders after the event: wait for the selection to land before reading it.
async function expectTab(page, tab) {
  await page
    .waitForSelector(`[role=tab][aria-selected=true][data-tab="${tab}"]`, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await selectedTab(page), tab);
}

test('shows the warm-up step, then the shell once the app is ready', async () => {
  const { page } = session.browser;
  // Hold the app in its warm-up, as a first start with game data does: for three answers at
  // least, and until the starting screen has been looked at.
  let held = 0;
  let holding = true;
  let release;
  const released = new Promise((r) => (release = r));
  await page.route('**/api/ready', async (route) => {
    held++;
    if (held >= 3) release();
    if (holding) return route.fulfill({ json: { ready: false, step: 'Loading research…' } });
    return route.continue();
  });
  // An address naming a tab: a plain one would open the setup page on this fresh data folder.
  await open(page, `${session.app.url}#/overview`);
  await page.getByTestId('starting').waitFor();
  assert.equal(await page.locator('.boot').count(), 0, "the page's boot line goes once the script draws");
  await assert.doesNotReject(page.getByTestId('starting-step').getByText('Loading research…').waitFor());
  await snap(page, 'starting');
  await expectAccessible(page, 'starting');
  await released;
  holding = false;
  await page.unroute('**/api/ready');

  await page.locator('.topbar').waitFor();
  assert.equal(await page.getByTestId('starting').count(), 0);
  assert.equal(await page.locator('.brand-name').textContent(), 'Quenlow');
  assert.deepEqual(await page.locator('[role=tab]').evaluateAll((els) => els.map((e) => e.dataset.tab)), TAB_IDS);
  // A fresh data folder has never synced.
  assert.match(await page.getByTestId('sync-status').textContent(), /not synced yet/);
  await page.getByRole('button', { name: 'Alerts' }).waitFor();
  await expectTab(page, 'overview');
  await snap(page, 'overview');
  await expectAccessible(page, 'overview');
  assert.deepEqual(session.browser.errors, []);
});

test('every tab reads well to assistive technology: landmarks, a heading, names and contrast', async () => {
  const { page } = session.browser;
  for (const tab of TAB_IDS) {
    await open(page, `${session.app.url}#/${tab}`);
    // Each view settles into what it has to say (this data folder has no game data yet).
    await page.locator('#view').locator('[data-testid=coming-soon], [data-testid=no-game-data], [data-testid=error-state], [data-testid=settings]').first().waitFor();
    await expectAccessible(page, `the ${tab} tab`);
  }
  // The alerts bell's popover, over the page.
  await page.getByRole('button', { name: 'Alerts' }).click();
  await page.getByRole('dialog', { name: 'Alerts' }).waitFor();
  await expectAccessible(page, 'the alerts popover');
  assert.deepEqual(session.browser.errors, []);
});

test('number keys and arrows switch tabs; focus stays visible on the tab row', async () => {
  const { page } = session.browser;
  await open(page, `${session.app.url}#/overview`);
  await page.locator('.topbar').waitFor();
  await page.locator('body').click({ position: { x: 5, y: 300 } });

  await page.keyboard.press('2');
  await expectTab(page, 'missions');
  assert.equal(await page.getAttribute('#view', 'data-view'), 'missions');
  assert.match(page.url(), /#\/missions$/);

  await page.keyboard.press('ArrowRight');
  await expectTab(page, 'station');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await expectTab(page, 'overview');
  // Wraps around to the last tab.
  await page.keyboard.press('ArrowLeft');
  await expectTab(page, 'settings');
  await page.keyboard.press('0');
  await expectTab(page, 'map');
  await page.keyboard.press('=');
  await expectTab(page, 'settings');

  // From the tab row, arrows move focus with the selection.
  await page.focus('#tab-officers');
  await page.keyboard.press('Enter');
  await expectTab(page, 'officers');
  await page.keyboard.press('ArrowRight');
  await expectTab(page, 'factions');
  await page.waitForFunction((id) => document.activeElement?.id === id, 'tab-factions', { timeout: 5000 }).catch(() => {});
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'tab-factions');
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement).boxShadow);
  assert.notEqual(ring, 'none', 'the focused tab shows a focus ring');
  await page.keyboard.press('Home');
  await expectTab(page, 'overview');

  // Typing in a field never switches tabs.
  await page.keyboard.press('=');
  await page.locator('#pref-syndicate_level').waitFor();
  await page.focus('#pref-syndicate_level');
  await page.keyboard.press('3');
  await expectTab(page, 'settings');
  assert.deepEqual(session.browser.errors, []);
});

test('a new sync refetches the open view and a new build reloads the page', async () => {
  const { page } = session.browser;
  let syncedAt = '2026-01-05T10:00:00+00:00';
  let build = 'build-a';
  let overviewCalls = 0;
  await page.route('**/api/ping', (route) => route.fulfill({ json: { synced_at: syncedAt, build } }));
  await page.route('**/api/overview', (route) => {
    overviewCalls++;
    return route.continue();
  });
  try {
    await open(page, `${session.app.url}#/overview`);
    await page.locator('#view').waitFor();
    await page.waitForFunction(() => document.querySelector('[data-testid=sync-status]')?.textContent?.includes('synced'));
    await page.locator('[data-testid=coming-soon], [data-testid=no-game-data], [data-testid=error-state]').first().waitFor();
    const callsBefore = overviewCalls;
    const box = await page.locator('.empty-state').boundingBox();

    syncedAt = '2026-01-05T10:05:00+00:00';
    await until(() => overviewCalls > callsBefore, { what: 'the view to fetch its data again' });
    // Polling never moves the page around.
    assert.deepEqual(await page.locator('.empty-state').boundingBox(), box);

    await page.evaluate(() => (window.__marker = 'still here'));
    build = 'build-b';
    await page.waitForFunction(() => window.__marker === undefined, null, { timeout: 10000 });
    await page.locator('.topbar').waitFor();
  } finally {
    await page.unroute('**/api/ping');
    await page.unroute('**/api/overview');
  }
});

test('the page links the built design tokens and style sheet, stamped with the build', async () => {
  const html = await (await fetch(session.app.url)).text();
  const ping = await (await fetch(`${session.app.url}api/ping`)).json();
  for (const [name, source] of [
    ['theme.css', path.join(WEB, 'src', 'styles', 'theme.css')],
    ['style.css', null],
  ]) {
    assert.match(html, new RegExp(`href="${name.replace('.', '\\.')}\\?v=${ping.build}"`), `index.html links ${name} with the stamp`);
    const res = await fetch(`${session.app.url}${name}?v=${ping.build}`);
    assert.equal(res.status, 200, name);
    assert.match(res.headers.get('content-type') ?? '', /^text\/css/);
    const body = await res.text();
    if (source) assert.equal(body, fs.readFileSync(source, 'utf8'), `${name} is served as written in web/src`);
    else assert.ok(body.length > 1000, `${name} is the built bundle`);
  }
});
