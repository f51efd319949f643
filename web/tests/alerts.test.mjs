// The alerts bell: the test alert from Settings reaches it end to end, a new alert pops up a short
// toast, the list is newest first with its level in colour and word, and reading it clears the count.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap, until } from './harness.mjs';

// The feed's route answers once there is game data: the small sample catalog.
function seed(dataDir) {
  execFileSync(binPath('quenlow-gen-catalog'), ['--out', path.join(dataDir, 'catalog'), '--scale', 'small'], { stdio: 'ignore' });
}

const session = appAndBrowser({ seed });
// The bell polls every 15 s; the test asks it to poll often.
const pageUrl = (hash) => `${session.app.url}?alerts_poll=250${hash}`;

test('the test alert reaches the bell, new alerts pop up, reading them clears the count', async () => {
  const { page } = session.browser;
  await open(page, pageUrl('#/settings/alerts'));
  await page.getByTestId('settings').waitFor();
  const bell = page.getByTestId('alerts-bell');
  assert.equal(await page.getByTestId('alerts-unread').count(), 0);
  await bell.click();
  await page.getByTestId('alerts-popover').getByText('No alerts yet.', { exact: false }).waitFor();
  await bell.click();

  await page.getByRole('button', { name: 'Send a test alert' }).click();
  await page.getByText('Test alert sent.', { exact: false }).waitFor();
  const toasts = page.getByTestId('alert-toasts');
  await toasts.getByText('Alerts are working.').waitFor();
  await until(async () => (await page.getByTestId('alerts-unread').textContent().catch(() => '')) === '1', {
    what: 'one unread alert',
  });
  assert.equal(await bell.getAttribute('aria-label'), 'Alerts, 1 unread');

  // An alert the app raises on its own is picked up by the poll.
  const res = await fetch(`${session.app.url}api/alerts/test`, { method: 'POST', body: '{}' });
  const second = await res.json();
  assert.equal(second.id, 2);
  await until(async () => (await page.getByTestId('alerts-unread').textContent().catch(() => '')) === '2', {
    what: 'two unread alerts',
  });
  await toasts.locator('[data-alert-id="2"]').waitFor();

  await bell.click();
  const popover = page.getByTestId('alerts-popover');
  await popover.waitFor();
  const ids = await popover.locator('.alert-item').evaluateAll((items) => items.map((i) => Number(i.dataset.alertId)));
  assert.deepEqual(ids, [2, 1]);
  const first = popover.locator('.alert-item').first();
  assert.equal((await first.locator('.alert-title').textContent()).trim(), 'Test alert');
  assert.match(await first.textContent(), /Info/);
  assert.match(await first.textContent(), /Alerts are working\./);
  await until(async () => (await page.getByTestId('alerts-unread').count()) === 0, { what: 'the count to clear' });
  await snap(page, 'alerts-bell');
  await expectAccessible(page, 'alerts bell');
  await page.keyboard.press('Escape');
  assert.equal(await popover.count(), 0);

  // After a reload the alerts are still in the bell, already read, and nothing pops up again.
  await open(page, pageUrl('#/overview'));
  await page.locator('.topbar').waitFor();
  await bell.click();
  await until(async () => (await popover.locator('.alert-item').count()) === 2, { what: 'the kept alerts' });
  assert.equal(await page.getByTestId('alerts-unread').count(), 0);
  assert.equal(await toasts.locator('.alert-toast').count(), 0);
  assert.deepEqual(session.browser.errors, []);
});
