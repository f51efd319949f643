// Without a downloaded catalog the views say so and point to Settings.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { open, snap, startApp, startBrowser } from './harness.mjs';

let app;
let browser;
before(async () => {
  app = await startApp();
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
  await app?.stop();
});

test('a catalog route answering catalog_missing shows the no-game-data state', async () => {
  const { page } = browser;
  const res = await fetch(`${app.url}api/overview`);
  assert.equal(res.status, 503, 'a fresh data folder has no catalog');
  await open(page, `${app.url}#/overview`);
  const state = page.getByTestId('no-game-data');
  await state.waitFor();
  assert.match(await state.textContent(), /No game data yet/);
  await snap(page, 'no-game-data');

  await state.getByRole('link', { name: /Refresh game data/ }).click();
  await page.getByTestId('settings').waitFor();
  assert.equal(await page.getAttribute('[role=tab][aria-selected=true]', 'data-tab'), 'settings');
  await page.getByTestId('catalog-version').getByText('Not downloaded').waitFor();
  assert.equal(await page.getByTestId('refresh-catalog').isEnabled(), true);
  assert.deepEqual(browser.errors, []);
});
