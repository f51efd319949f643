// A player's first run: the setup page from nothing to the first sync, with a stand-in game folder,
// a local copy of the fan data site for the game data and the mod simulator playing the game.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { promisify } from 'node:util';
import { appAndBrowser, binPath, expectAccessible, freePort, open, snap } from './harness.mjs';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-setup-'));
// Spaces and a letter beyond ASCII, as real install folders have.
const game = path.join(work, 'Vorrakine Spiele ü', 'default', 'game');
const settingsFile = path.join(game, 'community_patch_settings.toml');
let site = null;
let siteUrl = null;
let receiverPort = 0;

async function startSite() {
  const root = path.join(work, 'site');
  execFileSync(binPath('quenlow-gen-catalog'), ['--out', root, '--layout', 'site', '--scale', 'small'], { stdio: 'ignore' });
  const port = await freePort();
  site = spawn(binPath('quenlow-data-site'), ['--root', root, '--port', String(port)], { stdio: ['ignore', 'pipe', 'ignore'] });
  siteUrl = await new Promise((resolve, reject) => {
    let out = '';
    site.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/ at (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    site.on('exit', () => reject(new Error(`the data site ended: ${out}`)));
  });
}

const session = appAndBrowser({
  seed: async (dataDir) => {
    await startSite();
    receiverPort = await freePort();
    execFileSync(binPath('quenlow-demo-seed'), ['--fake-game', game], {
      env: { ...process.env, HOLLIN_DATA: dataDir, VRK_RECEIVER_PORT: String(receiverPort) },
      stdio: 'ignore',
    });
  },
  env: () => ({ HL_CATALOG_BASE: siteUrl, VRK_RECEIVER_PORT: String(receiverPort) }),
});

after(() => {
  site?.kill('SIGKILL');
  fs.rmSync(work, { recursive: true, force: true });
});

const stepState = (page, n) => page.getByTestId(`setup-step-${n}`).getAttribute('data-state');
async function waitForStep(page, n, state, timeout = 10000) {
  await page.waitForSelector(`[data-testid=setup-step-${n}][data-state=${state}]`, { timeout });
}

test('a fresh install walks the setup page from nothing to the first sync', async () => {
  const { page, context } = session.browser;
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await open(page, session.app.url);
  await page.getByTestId('setup').waitFor();
  assert.equal(new URL(page.url()).hash, '#/setup');
  assert.equal(await stepState(page, 1), 'current');
  assert.equal(await page.getByTestId('setup-browse').count(), 0, 'no folder picker off Windows');
  assert.match(await page.getByTestId('setup-count').textContent(), /0 of 4 done/);
  await snap(page, 'setup-start');
  await expectAccessible(page, 'the setup page');

  // A folder without the game, then the game folder pasted as Explorer copies it.
  await page.getByTestId('setup-path').fill(work);
  await page.getByTestId('setup-use-path').click();
  await page.getByTestId('setup-path-answer').getByText(/doesn't contain prime\.exe/).waitFor();
  assert.equal(await stepState(page, 1), 'current');
  await page.getByTestId('setup-path').fill(` "${game}" `);
  await page.getByTestId('setup-use-path').click();
  await waitForStep(page, 1, 'done');
  assert.equal(await page.getByTestId('setup-game-dir').textContent(), game);
  assert.equal(await stepState(page, 2), 'current');

  // Connect: the player's own settings stay, a backup is kept.
  const before = fs.readFileSync(settingsFile, 'utf8');
  await page.getByTestId('setup-connect').click();
  await page.getByTestId('setup-connect-answer').getByText(/^Connected\./).waitFor();
  await waitForStep(page, 2, 'done');
  const after = fs.readFileSync(settingsFile, 'utf8');
  assert.match(after, /# My notes: the overlay scale/);
  assert.match(after, /\[sync\.targets\.hollin\]/);
  assert.doesNotMatch(after, /old_local/);
  const backups = fs.readdirSync(game).filter((f) => f.startsWith('community_patch_settings.toml.bak-'));
  assert.equal(backups.length, 1);
  assert.equal(fs.readFileSync(path.join(game, backups[0]), 'utf8'), before);

  // The manual option: the snippet and its copy button.
  await page.getByText('Set it up by hand instead').click();
  const snippet = await page.getByTestId('setup-snippet').inputValue();
  assert.match(snippet, new RegExp(`url = 'http://127\\.0\\.0\\.1:${receiverPort}/'`));
  await page.getByTestId('setup-copy').click();
  await page.getByText('Copied.').waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), snippet);
  await page.getByText('Set it up by hand instead').click();

  // The game data, with its progress shown while it downloads.
  await page.getByTestId('setup-catalog').click();
  await page.getByTestId('refresh-progress').or(page.locator('[data-testid=setup-step-3][data-state=done]')).first().waitFor();
  await waitForStep(page, 3, 'done', 120000);
  assert.equal(await stepState(page, 4), 'current');
  await page.getByTestId('setup-waiting').waitFor();
  await page.evaluate(() => window.scrollTo(0, 0));
  await snap(page, 'setup-waiting');

  // The game starts: the mod reads its settings and sends the account; the page sees it by itself.
  await promisify(execFile)(binPath('quenlow-modsim'), ['--game-dir', game, '--records', '300', '--batches', '1']);
  assert.match(fs.readFileSync(path.join(game, 'community_patch.log'), 'utf8'), /SYNC-UPLOAD - hollin \(batch 1\): HTTP 200/);
  await waitForStep(page, 4, 'done');
  await page.getByTestId('setup-complete').waitFor();
  assert.match(await page.getByTestId('setup-count').textContent(), /4 of 4 done/);
  await page.evaluate(() => window.scrollTo(0, 0));
  await snap(page, 'setup-complete');
  await expectAccessible(page, 'the finished setup page');

  await page.getByTestId('setup-open-dashboard').click();
  await page.locator('.topbar').waitFor();
  assert.notEqual(new URL(page.url()).hash, '#/setup');

  // Later, from Settings.
  await page.keyboard.press('=');
  await page.getByTestId('open-setup').click();
  await page.getByTestId('setup').waitFor();
  await waitForStep(page, 4, 'done');
  assert.deepEqual(session.browser.errors, []);
});

test('once setup is complete, a plain start and an address naming a tab both open the dashboard', async () => {
  const { page } = session.browser;
  // This session is complete now; a fresh one is covered above. Skipping is remembered per window.
  await open(page, `${session.app.url}#/missions`);
  await page.locator('.topbar').waitFor();
  assert.equal(await page.getAttribute('[role=tab][aria-selected=true]', 'data-tab'), 'missions');
  await open(page, session.app.url);
  await page.locator('.topbar').waitFor();
  assert.equal(await page.getByTestId('setup').count(), 0, 'a complete setup opens the dashboard');
  assert.deepEqual(session.browser.errors, []);
});

test('with the data in but the mod pointing elsewhere, setup never says "All set"', async () => {
  const { page } = session.browser;
  // The mod's settings now name another receiver port, as a demo seeded under another port did.
  const text = fs.readFileSync(settingsFile, 'utf8');
  assert.ok(text.includes(`:${receiverPort}`), 'the mod was connected to this receiver');
  fs.writeFileSync(settingsFile, text.replaceAll(`:${receiverPort}`, `:${receiverPort === 1 ? 2 : receiverPort - 1}`));
  await open(page, `${session.app.url}#/setup`);
  await waitForStep(page, 2, 'current');
  const banner = page.getByTestId('setup-complete');
  await banner.waitFor();
  assert.equal(await banner.getAttribute('data-all-done'), 'false');
  assert.doesNotMatch(await banner.textContent(), /All set/);
  assert.match(await banner.textContent(), /one step still needs you/);
  assert.match(await page.getByTestId('setup-count').textContent(), /3 of 4 done/);
  assert.deepEqual(session.browser.errors, []);
});
