// Settings: preferences are checked inline, saved through the app and still
// there after a reload; the start tab and theme take effect; the refresh
// progress and the start-with-computer answer are shown.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { appAndBrowser, expectAccessible, open, snap } from './harness.mjs';

const session = appAndBrowser();

const openSettings = async (page) => {
  await open(page, `${session.app.url}#/settings`);
  await page.getByTestId('settings').waitFor();
  await page.getByTestId('app-version').waitFor();
};

const savedPrefs = async () => (await fetch(`${session.app.url}api/prefs`)).json();

test('a bad value is pointed out and blocks saving; a good one is saved and kept after a reload', async () => {
  const { page } = session.browser;
  await openSettings(page);
  await snap(page, 'settings');
  await expectAccessible(page, 'settings');

  const level = page.locator('#pref-syndicate_level');
  await level.fill('101');
  await page.getByText('Must be from 0 to 100.').waitFor();
  assert.equal(await level.getAttribute('aria-invalid'), 'true');
  assert.equal(await page.getByTestId('save-prefs').isDisabled(), true);

  await level.fill('12');
  assert.equal(await page.getByText('Must be from 0 to 100.').count(), 0);
  await page.selectOption('#pref-start_tab', 'missions');
  await page.locator('#pref-choice_warnings').click();
  await page.getByTestId('savebar').getByText('3 unsaved changes').waitFor();
  await snap(page, 'settings-unsaved');
  await expectAccessible(page, 'settings-unsaved');
  // Unsaved edits survive a visit to another tab.
  await page.locator('#tab-overview').click();
  await page.locator('#tab-settings').click();
  await page.getByTestId('savebar').getByText('3 unsaved changes').waitFor();
  assert.equal(await page.inputValue('#pref-syndicate_level'), '12');
  await page.getByTestId('save-prefs').click();

  const summary = page.getByTestId('saved-summary');
  await summary.waitFor();
  // The time of the save, as the clock on the wall reads it.
  const saved = (await summary.textContent()).match(/Saved at (\d\d):(\d\d)\./);
  assert.ok(saved, await summary.textContent());
  const wall = await page.evaluate(() => new Date().getHours() * 60 + new Date().getMinutes());
  const apart = Math.abs(Number(saved[1]) * 60 + Number(saved[2]) - wall);
  assert.ok(Math.min(apart, 1440 - apart) <= 1, `${saved[0]}, while the clock says ${wall} minutes past midnight`);
  assert.match(await summary.locator('[data-key=syndicate_level]').textContent(), /12/);
  assert.match(await summary.locator('[data-key=start_tab]').textContent(), /missions/);
  assert.match(await summary.locator('[data-key=choice_warnings]').textContent(), /off/);
  const stored = await savedPrefs();
  assert.equal(stored.syndicate_level, 12);
  assert.equal(stored.start_tab, 'missions');
  assert.equal(stored.choice_warnings, false);

  await page.reload();
  await page.getByTestId('settings').waitFor();
  assert.equal(await page.inputValue('#pref-syndicate_level'), '12');
  assert.equal(await page.inputValue('#pref-start_tab'), 'missions');
  assert.equal(await page.getAttribute('#pref-choice_warnings', 'aria-checked'), 'false');

  // Opening the dashboard without an address honours the start tab (once the player has skipped
  // the setup page this fresh data folder would show first).
  await page.evaluate(() => sessionStorage.setItem('quenlow.setupSkipped', '1'));
  await open(page, session.app.url);
  await page.locator('.topbar').waitFor();
  assert.equal(await page.getAttribute('[role=tab][aria-selected=true]', 'data-tab'), 'missions');
  assert.deepEqual(session.browser.errors, []);
});

test('list preferences are checked row by row and saved in the app’s shapes', async () => {
  const { page } = session.browser;
  await openSettings(page);
  const promo = page.locator('#settings-promo');
  await promo.getByRole('button', { name: 'Add code' }).click();
  await promo.getByRole('button', { name: 'Add code' }).click();
  const codes = promo.getByLabel('Code', { exact: true });
  await codes.nth(0).fill('spring24');
  await codes.nth(1).fill('SPRING24 ');
  await promo.getByText('This code is already in the list.').waitFor();
  assert.equal(await page.getByTestId('save-prefs').isDisabled(), true);
  await codes.nth(1).fill('x');
  await promo.getByText('3 to 24 letters or digits.').waitFor();
  await promo.getByRole('button', { name: 'Remove x' }).click();

  const alliance = page.locator('#settings-alliance');
  await alliance.getByRole('button', { name: 'Add event' }).click();
  await alliance.getByLabel('Event name').fill('Territory');
  await alliance.getByLabel('Time (HH:MM)').fill('24:00');
  await alliance.getByText('Use HH:MM on a 24-hour clock, e.g. 19:30.').waitFor();
  await alliance.getByLabel('Time (HH:MM)').fill('21:30');
  await alliance.getByLabel('Day').selectOption('6');

  await page.getByTestId('save-prefs').click();
  await page.getByTestId('saved-summary').waitFor();
  const stored = await savedPrefs();
  assert.deepEqual(stored.promo_codes, [{ code: 'SPRING24', note: '', expires: '', redeemed: false }]);
  assert.deepEqual(stored.alliance_events, [{ name: 'Territory', day: 6, time: '21:30', remind: 15 }]);
  await snap(page, 'settings-lists');
  await expectAccessible(page, 'settings-lists');
});

test('a theme preset recolours the page and stays after a reload', async () => {
  const { page } = session.browser;
  await openSettings(page);
  await page.locator('[data-preset=Nebula]').click();
  const accent = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim());
  // The preview lands with the page's next render, not with the click.
  await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim() === '#b392f0', null, { timeout: 5000 }).catch(() => {});
  assert.equal(await accent(), '#b392f0');
  await page.locator('[data-logo=seal]').click();
  await page.getByTestId('save-prefs').click();
  await page.getByTestId('saved-summary').waitFor();
  assert.deepEqual((await savedPrefs()).theme, { c1: '#b392f0', c2: '#1a1726', c3: '#f0a35e' });

  await page.reload();
  await page.getByTestId('settings').waitFor();
  assert.equal(await accent(), '#b392f0');
  assert.equal(await page.getAttribute('[data-logo=seal]', 'aria-checked'), 'true');
  await snap(page, 'settings-theme');
  await expectAccessible(page, 'settings-theme');

  // A custom colour that is not a colour is caught before saving.
  await page.getByRole('radio', { name: 'Custom' }).click();
  await page.getByLabel('Accent colour', { exact: true }).fill('#12345');
  await page.getByText('Use # and six hexadecimal digits, e.g. #3a7bd5.').waitFor();
  await page.getByRole('button', { name: 'Discard' }).click();
  await page.locator('[data-preset="Deep space"]').click();
  await page.locator('[data-logo=default]').click();
  await page.getByTestId('save-prefs').click();
  await page.getByTestId('saved-summary').waitFor();
  assert.equal((await savedPrefs()).theme, null);
});

test('start with the computer shows what the app answered', async () => {
  const { page } = session.browser;
  await openSettings(page);
  const toggle = page.getByTestId('autostart');
  const before = (await toggle.getAttribute('aria-checked')) === 'true';
  await toggle.click();
  const answer = page.getByTestId('autostart-answer');
  await answer.waitFor();
  const settings = await (await fetch(`${session.app.url}api/settings`)).json();
  // The switch shows the app's word, whatever this computer allowed.
  await page.waitForFunction((on) => document.querySelector('[data-testid=autostart]')?.getAttribute('aria-checked') === String(on), settings.autostart);
  if (settings.autostart === before) assert.match(await answer.textContent(), /did not accept|still on|Couldn't/);
  if (settings.autostart) await toggle.click();
});

test('a running refresh shows its progress, a failed one its output', async () => {
  const { page } = session.browser;
  const real = await (await fetch(`${session.app.url}api/settings`)).json();
  let refresh = { running: true, last: null, ok: null, output: '', progress: 'mission details: 750/3000' };
  await page.route('**/api/settings', (route) => route.fulfill({ json: { ...real, refresh } }));
  try {
    await openSettings(page);
    const bar = page.getByTestId('refresh-progress');
    await bar.waitFor();
    assert.equal(await bar.getByRole('progressbar').getAttribute('aria-valuenow'), '25');
    assert.match(await bar.textContent(), /mission details.*750 \/ 3,000 files.*25%/);
    assert.equal(await page.getByTestId('refresh-catalog').isDisabled(), true);
    await snap(page, 'settings-refreshing');
    await expectAccessible(page, 'settings-refreshing');

    refresh = { running: false, last: Date.now() / 1000 - 5, ok: false, output: 'catalog version 9 (new)\nhttps://example.invalid/version.txt: connection refused\n' };
    const output = page.getByTestId('refresh-output');
    await output.waitFor({ timeout: 5000 });
    assert.match(await output.textContent(), /connection refused/);
    assert.match(await page.getByTestId('refresh-last').textContent(), /Failed/);
  } finally {
    await page.unroute('**/api/settings');
  }
});

test('alerts speak of Windows notifications only where there are any', async () => {
  const { page } = session.browser;
  await open(page, `${session.app.url}#/settings/alerts`);
  const card = page.locator('#settings-alerts');
  await card.waitFor();
  // This browser runs on Linux: the bell is where alerts show.
  assert.doesNotMatch(await card.textContent(), /Windows/);
  await page.getByTestId('no-toasts').waitFor();
  assert.deepEqual(session.browser.errors, []);
});
