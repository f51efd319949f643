// Without a downloaded catalog the views say so and point to Settings.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { appAndBrowser, expectAccessible, open, snap } from './harness.mjs';

const session = appAndBrowser();

test('a catalog route answering catalog_missing shows the no-game-data state', async () => {
  const { page } = session.browser;
  const res = await fetch(`${session.app.url}api/overview`);
  assert.equal(res.status, 503, 'a fresh data folder has no catalog');
  await open(page, `${session.app.url}#/overview`);
  const state = page.getByTestId('no-game-data');
  await state.waitFor();
  assert.match(await state.textContent(), /No game data yet/);
  await snap(page, 'no-game-data');
  await expectAccessible(page, 'no-game-data');

  await state.getByRole('link', { name: /Refresh game data/ }).click();
  await page.getByTestId('settings').waitFor();
  assert.equal(await page.getAttribute('[role=tab][aria-selected=true]', 'data-tab'), 'settings');
  await page.getByTestId('catalog-version').getByText('Not downloaded').waitFor();
  assert.equal(await page.getByTestId('refresh-catalog').isEnabled(), true);
  assert.deepEqual(session.browser.errors, []);
});
