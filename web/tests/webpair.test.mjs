// Settings → Website on the demo: connecting this PC to a web account through the stand-in web service,
// from Connect through the code waiting for approval to connected, then Disconnect, with the demo game
// folder's mod settings gaining and losing the web target.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap, until } from './harness.mjs';

const SYNC_URL = 'https://sync.example.net/v1/ingest';
let service = null;
let serviceUrl = null;
let modSettingsFile = null;

// The stand-in approves a pairing only when its approval page's Connect is pressed, as a player does, so
// the test looks at the waiting card for as long as it needs.
async function startService() {
  service = spawn(binPath('quenlow-web-service'), ['--port', '0', '--approve-after-polls', '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  serviceUrl = await new Promise((resolve, reject) => {
    let out = '';
    service.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/ at (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    service.on('exit', () => reject(new Error(`the web service stand-in ended: ${out}`)));
  });
}

const session = appAndBrowser({
  seed: async (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
    modSettingsFile = path.join(dataDir, 'demo-game', 'community_patch_settings.toml');
    await startService();
  },
  // Test hooks: the app only logs the approval page it would open in the default browser.
  env: () => ({ TSY_WEB_BASE: serviceUrl, HL_TEST_HOOKS: '1' }),
});

after(() => {
  service?.kill('SIGTERM');
});

const appLog = () => fs.readFileSync(path.join(session.app.dataDir, 'app.log'), 'utf8');
const modSettings = () => fs.readFileSync(modSettingsFile, 'utf8');
const backups = () => fs.readdirSync(path.dirname(modSettingsFile)).filter((f) => f.startsWith('community_patch_settings.toml.bak-'));

test('connecting to the website: the code waits for approval, the mod gains the web target, Disconnect removes it', async () => {
  const { page, context } = session.browser;
  await open(page, `${session.app.url}#/settings/website`);
  const action = page.getByTestId('webpair-action');
  await action.waitFor();

  // First what matters: not connected, and the one thing to do about it.
  assert.equal(await action.textContent(), 'Connect to website');
  assert.match(await page.getByTestId('webpair-state').textContent(), /Not connected/);
  assert.equal(await page.getByTestId('webpair-base').textContent(), serviceUrl);
  assert.equal(await page.getByTestId('webpair-link').count(), 0);
  assert.doesNotMatch(modSettings(), /vantry_web/);
  const backupsBefore = backups().length;

  await action.click();
  const code = page.getByTestId('webpair-code');
  await code.waitFor();
  const shown = (await code.textContent()).trim();
  assert.match(shown, /^[A-HJ-NP-TV-Z2-9]{4}-[A-HJ-NP-TV-Z2-9]{4}-[A-HJ-NP-TV-Z2-9]{4}$/);
  assert.equal(await action.textContent(), 'Cancel');
  assert.match(await page.getByTestId('webpair-state').textContent(), /Waiting for approval/);
  // The approval page of this code, in a new tab; the app itself "opened" it too.
  const approve = page.getByTestId('webpair-approve');
  assert.equal(await approve.getAttribute('href'), `${serviceUrl}/approve/${shown.replaceAll('-', '')}`);
  assert.equal(await approve.getAttribute('target'), '_blank');
  await until(() => appLog().includes(`Test run: not opening ${serviceUrl}/approve/${shown.replaceAll('-', '')}`), { what: 'the approval page opened' });
  // Ten minutes to approve, counting down on the page.
  const expires = page.getByTestId('webpair-expires');
  const first = await expires.textContent();
  assert.match(first, /^The code expires in (10m 00s|9m \d\ds)\.$/);
  await until(async () => (await expires.textContent()) !== first, { what: 'the countdown to tick' });
  await snap(page, 'settings-website-waiting');
  await expectAccessible(page, 'the Website card waiting for approval');

  // The player approves on the website's page; the card turns connected by itself.
  const tab = await context.newPage();
  await tab.goto(await approve.getAttribute('href'));
  assert.match(await tab.locator('body').textContent(), new RegExp(shown.replaceAll('-', '')));
  await tab.getByRole('button', { name: 'Connect' }).click();
  await tab.getByText(/You can close this page/).waitFor();
  await tab.close();

  await page.getByTestId('webpair-link').waitFor({ timeout: 20000 });
  assert.equal(await page.getByTestId('webpair-link').textContent(), SYNC_URL);
  assert.match(await page.getByTestId('webpair-state').textContent(), /Connected/);
  assert.equal(await action.textContent(), 'Disconnect');
  assert.equal(await page.getByTestId('webpair-code').count(), 0);
  assert.match(await page.getByTestId('webpair-message').textContent(), /^Connected\. The mod now sends your syncs to your web account too/);
  const connected = modSettings();
  assert.match(connected, /\[sync\.targets\.vantry_web\]/);
  assert.ok(connected.includes(SYNC_URL), connected);
  assert.match(connected, /token = ["']tsy_[A-Z2-9]+["']/);
  // The player's own targets stay, and a backup was made before the write.
  assert.match(connected, /\[sync\.targets\.guild_tools\]/);
  assert.equal(backups().length, backupsBefore + 1);
  await snap(page, 'settings-website-connected');
  await expectAccessible(page, 'the Website card connected');

  // Still connected after a reload: the state comes from the mod's settings.
  await open(page, `${session.app.url}#/settings/website`);
  await page.getByTestId('webpair-link').waitFor();
  assert.equal(await action.textContent(), 'Disconnect');

  await action.click();
  await page.getByTestId('webpair-message').getByText('Disconnected. The mod no longer sends your syncs to the website.').waitFor();
  assert.equal(await action.textContent(), 'Connect to website');
  assert.match(await page.getByTestId('webpair-state').textContent(), /Not connected/);
  assert.equal(await page.getByTestId('webpair-link').count(), 0);
  const disconnected = modSettings();
  assert.doesNotMatch(disconnected, /vantry_web/);
  assert.ok(!disconnected.includes(SYNC_URL));
  assert.match(disconnected, /\[sync\.targets\.guild_tools\]/);
  assert.deepEqual(session.browser.errors, []);
});

test('a code from a second start waits on the setup page until the app uses it; Cancel stops the wait', async () => {
  const { page } = session.browser;
  // What a second start with a connect link writes before it hands the code to the running app.
  const settingsFile = path.join(session.app.dataDir, 'settings.json');
  const settings = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
  fs.writeFileSync(settingsFile, JSON.stringify({ ...settings, pending_pair_code: 'ABCDEFGH2345' }));
  await open(page, `${session.app.url}#/setup`);
  const line = page.getByTestId('setup-webpair-pending');
  await line.waitFor();
  assert.equal(
    await line.textContent(),
    'A website connect code is waiting. Once the game is found and the mod connected, Quenlow uses it to connect this PC to your web account.',
  );
  await expectAccessible(page, 'the setup page with a connect code waiting');

  // The hand-over: the running app claims the code, and the line goes.
  const handed = await fetch(`${session.app.url}api/webpair/pending`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
  assert.deepEqual(await handed.json(), { ok: true });
  await line.waitFor({ state: 'detached' });

  await open(page, `${session.app.url}#/settings/website`);
  const action = page.getByTestId('webpair-action');
  await page.getByTestId('webpair-code').getByText('ABCD-EFGH-2345').waitFor();
  assert.equal(await action.textContent(), 'Cancel');
  // From the keyboard: the focus stays on the button as its word changes.
  await action.focus();
  await page.keyboard.press('Enter');
  await page.locator('[data-testid=webpair-action][data-action=start]').waitFor();
  assert.equal(await action.textContent(), 'Connect to website');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'webpair-action');
  assert.equal(await page.getByTestId('webpair-code').count(), 0);
  assert.equal(await page.getByTestId('webpair-state').getAttribute('data-state'), 'idle');
  assert.doesNotMatch(modSettings(), /vantry_web/);
  assert.deepEqual(session.browser.errors, []);
});
