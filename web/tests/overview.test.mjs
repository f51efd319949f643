// The Overview tab on the demo account: the answer first (the next Operations level and what it
// still needs), timers that count down and turn to "done" without a reload, key resources with
// their exact amounts on hover, counts that link to their tabs; the warnings banner on every page;
// and the backup and diagnostics buttons in Settings.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

// Two timers of our own beside the demo's: one ends 30 seconds after the seed, one in two days.
const SHORT_JOB = { job_type: 3, rid: 0, bid: 0, level: 7, duration: 30 };
const LONG_JOB = { job_type: 13, aid: 1, duration: 2 * 86400 };

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
    const file = path.join(dataDir, 'state.json');
    const state = JSON.parse(fs.readFileSync(file, 'utf8'));
    const now = Math.floor(Date.now() / 1000);
    // An eighth of every resource: the next Operations level is then short of some of its costs.
    for (const r of Object.values(state.records.resource ?? {})) if (typeof r.amount === 'number') r.amount = Math.floor(r.amount / 8);
    state.records.job = {
      ...(state.records.job ?? {}),
      'test-short': { ...SHORT_JOB, start_time: now },
      'test-long': { ...LONG_JOB, start_time: now },
    };
    fs.writeFileSync(file, JSON.stringify(state));
  },
});

const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();
const exact = (n) => n.toLocaleString('en-US', { maximumFractionDigits: 6 });

test('the Overview answers with the next Operations level, its requirements and costs', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/overview');
  assert.ok(view.next_ops, 'the demo account has a next Operations level');
  await open(page, `${session.app.url}#/overview`);
  const answer = page.getByTestId('overview-answer');
  await answer.waitFor();
  const next = view.next_ops;
  const unmet = next.requirements.filter((r) => r.met === false).length;
  const short = next.costs.filter((c) => c.have < c.need).length;
  assert.match(await answer.textContent(), new RegExp(`^Ops ${view.ops} → ${next.level}: `));
  assert.ok(short > 0, 'the seed leaves some costs short');
  const parts = [];
  if (unmet) parts.push(`${unmet} ${unmet === 1 ? 'requirement' : 'requirements'}`);
  parts.push(`${short} ${short === 1 ? 'cost' : 'costs'}`);
  assert.equal(await answer.textContent(), `Ops ${view.ops} → ${next.level}: ${parts.join(' and ')} to go`);

  const card = page.getByTestId('ov-next');
  assert.equal(await card.locator('.st-chip').count(), next.requirements.length);
  assert.equal(await card.locator('[data-met=false]').count(), unmet);
  assert.equal(await card.locator('[data-cost]').count(), next.costs.length);
  assert.equal(await card.locator('.st-cost.is-short').count(), short);
  if (next.build_seconds !== null) assert.match(await page.getByTestId('ov-build-time').textContent(), /^build /);

  // A short cost opens the guide's "where to get it".
  const shortCost = next.costs.find((c) => c.have < c.need);
  assert.ok(shortCost.help, 'a short cost comes with the guide\'s help');
  await card.locator(`[data-where="${shortCost.id}"]`).click();
  const dialog = page.getByTestId('guide-dialog');
  await dialog.waitFor();
  await dialog.getByText(shortCost.name).first().waitFor();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  // Key resources in short form with the exact amount on hover.
  const tiles = page.getByTestId('ov-resources').locator('[data-resource]');
  assert.deepEqual(await tiles.evaluateAll((els) => els.map((e) => e.dataset.resource)), view.resources.map((r) => r.name));
  if (view.resources.length) assert.equal(await tiles.first().locator('dd').getAttribute('title'), exact(view.resources[0].amount));

  await snap(page, 'overview-page');
  await expectAccessible(page, 'overview');
  // The demo account is hostile with a faction: the banner carries the view's warnings, one a line.
  const { warnings } = await api('api/alerts');
  assert.ok(warnings.some((w) => w.kind === 'hostile'), 'the demo account is hostile with a faction');
  await page.getByTestId('warnings-banner').waitFor();
  const lines = page.getByTestId('warnings-banner').locator('li');
  assert.deepEqual(await lines.allTextContents(), warnings.map((w) => `${w.faction}: ${w.text}`));
  assert.deepEqual(errors, []);
});

test('timers count down and a finished one turns to "done" without a reload', async () => {
  const { page, errors } = session.browser;
  await page.clock.install();
  await open(page, `${session.app.url}#/overview`);
  const view = await api('api/overview');
  const shortName = view.jobs.find((j) => j.what.startsWith('Research') && j.what.endsWith('→ L7'))?.what;
  assert.ok(shortName, `the injected timer is listed: ${view.jobs.map((j) => j.what).join(', ')}`);
  const row = page.getByTestId('ov-timers').locator('.ov-job', { hasText: shortName });
  await row.waitFor();
  const longRow = page.getByTestId('ov-timers').locator('.ov-job', { hasText: 'Away team' }).last();
  assert.match(await row.locator('[data-countdown]').textContent(), /^\d+s$/);
  const longBefore = await longRow.locator('[data-countdown]').textContent();
  assert.match(longBefore, /^[12]d \d+h$/);

  await page.clock.runFor(40_000);
  await row.locator('[data-countdown=done]').waitFor();
  assert.match(await row.locator('[data-countdown]').textContent(), /done$/);
  // The long one still counts.
  assert.match(await longRow.locator('[data-countdown]').textContent(), /^[12]d \d+h$/);
  assert.deepEqual(errors, []);
});

test('the counts link to their tabs and the mission counts to What\'s next', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/overview');
  await open(page, `${session.app.url}#/overview`);
  const counts = page.getByTestId('ov-counts');
  await counts.waitFor();
  assert.equal(await counts.locator('[data-count=officers] .ov-tile-value').textContent(), exact(view.counts.officers));
  assert.equal(await counts.locator('[data-count=missions-done] .ov-tile-value').textContent(), exact(view.counts.missions_done));
  await counts.locator('[data-count=buildings]').click();
  await page.getByTestId('station-answer').waitFor();
  assert.match(page.url(), /#\/station$/);
  await open(page, `${session.app.url}#/overview`);
  await page.getByTestId('ov-whats-next').click();
  await page.waitForFunction(() => location.hash === '#/missions');
  assert.equal(await page.getAttribute('#view', 'data-view'), 'missions');
  assert.deepEqual(errors, []);
});

test('faction warnings show in a banner across every page', async () => {
  const { page, errors } = session.browser;
  let warnings = [];
  await page.route('**/api/alerts*', (route) => route.fulfill({ json: { events: [], latest: 0, warnings } }));
  try {
    // An empty list: no banner, and the page keeps its place.
    const answered = page.waitForResponse('**/api/alerts*');
    await open(page, `${session.app.url}#/overview`);
    await answered;
    await page.getByTestId('overview-answer').waitFor();
    assert.equal(await page.getByTestId('warnings-banner').count(), 0);

    warnings = [{ faction: 'Ascendancy', level: 'bad', kind: 'hostile', text: 'You are now hostile with the Ascendancy.' }];
    for (const tab of ['overview', 'station']) {
      await open(page, `${session.app.url}#/${tab}`);
      const banner = page.getByTestId('warnings-banner');
      await banner.waitFor();
      assert.match(await banner.textContent(), /Ascendancy:\s*You are now hostile with the Ascendancy\./);
    }
    await snap(page, 'overview-warnings');
    await expectAccessible(page, 'the warnings banner');
  } finally {
    await page.unroute('**/api/alerts*');
  }
  assert.deepEqual(errors, []);
});

test('Settings downloads the backup and copies the diagnostics', async () => {
  const { page, context, errors } = session.browser;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.app.url.replace(/\/$/, '') });
  await open(page, `${session.app.url}#/settings/backup`);
  const download = page.waitForEvent('download');
  await page.getByTestId('download-backup').click();
  const file = await download;
  assert.equal(file.suggestedFilename(), 'hollin-backup.zip');
  const bytes = fs.readFileSync(await file.path());
  assert.equal(bytes.subarray(0, 2).toString(), 'PK');
  assert.ok(bytes.includes(Buffer.from('state.json')), 'the backup holds state.json');
  assert.ok(!bytes.includes(Buffer.from('token.txt')), 'the backup never holds the token');

  await page.getByTestId('copy-diagnostics').click();
  const answer = page.getByTestId('diagnostics-answer');
  await answer.waitFor();
  assert.match(await answer.textContent(), /Copied to the clipboard\./);
  const report = await (await fetch(`${session.app.url}api/diagnostics`)).text();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), report);
  assert.match(report, /^Quenlow 1\.3\.0 /);
  await expectAccessible(page, 'settings with the diagnostics report');
  assert.deepEqual(errors, []);
});
