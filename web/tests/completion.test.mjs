// Completion, the third view of the Missions tab, on the demo account: the percentage first, a bar
// per bucket, the listed buckets in order with reasons, filtering as you type, and the mission to do
// first opening in the mission panel.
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
const ORDER = ['now', 'later', 'needs_earlier', 'unknown', 'gone'];
const rows = (c, bucket) => c.buckets[bucket].flatMap((g) => g.missions.map((m) => ({ ...m, group: g })));

test('Completion shows the percentage, a bar per bucket and the buckets in order', async () => {
  const { page, errors } = session.browser;
  const c = await api('api/completion');
  assert.ok(c.achievable > 0, 'the demo account can still finish missions');
  await open(page, `${session.app.url}#/missions`);
  await page.getByTestId('whats-next-answer').waitFor();
  await page.getByRole('link', { name: 'Completion' }).click();
  const answer = page.getByTestId('completion-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), `${c.pct.toFixed(1)}% complete`);
  assert.equal(await page.getByRole('link', { name: 'Completion' }).getAttribute('aria-current'), 'page');
  const done = c.counts.done ?? 0;
  assert.match(
    await page.locator('.cp-answer p').textContent(),
    new RegExp(`^${done.toLocaleString('en-US')} done · ${(c.achievable - done).toLocaleString('en-US')} more missions? this account can still finish`),
  );

  // One bar per bucket, with its count.
  for (const b of ['done', ...ORDER, 'duplicate'])
    assert.equal(await page.locator(`[data-cp-bar=${b}] .cp-bar-count`).textContent(), (c.counts[b] ?? 0).toLocaleString('en-US'), b);
  // The listed buckets in order, each showing its first mission with the reason the API gives.
  assert.deepEqual(await page.locator('[data-cp-bucket]').evaluateAll((els) => els.map((e) => e.getAttribute('data-cp-bucket'))), ORDER);
  // An empty bucket says so in words.
  const EMPTY = {
    now: 'Nothing to pick up right now.',
    later: 'Nothing waits for a higher Ops level.',
    needs_earlier: 'No mission waits for another.',
    unknown: 'Every remaining mission has a known way in.',
    gone: 'Nothing is out of reach.',
  };
  for (const b of ORDER) {
    const list = rows(c, b);
    const section = page.locator(`[data-cp-bucket=${b}]`);
    if (!list.length) {
      await section.getByText(EMPTY[b]).waitFor();
      continue;
    }
    const row = section.locator(`[data-cp-mission="${list[0].id}"]`).first();
    assert.equal(await row.locator('.cp-reason').textContent(), list[0].reason, b);
    assert.equal(await section.locator('.cp-group-name').first().textContent(), c.buckets[b][0].name, b);
  }
  assert.ok(c.counts.now && c.counts.needs_earlier, 'the demo account has missions to do now and missions waiting');
  await snap(page, 'completion');
  await expectAccessible(page, 'completion');
  assert.deepEqual(errors, []);
});

test('the filter narrows the buckets as you type, and the mission to do first opens in the panel', async () => {
  const { page, errors } = session.browser;
  const c = await api('api/completion');
  const waiting = rows(c, 'needs_earlier').filter((m) => m.first);
  assert.ok(waiting.length > 0, 'some mission waits for an earlier one');
  const pick = waiting.find((m) => rows(c, 'needs_earlier').filter((o) => o.name === m.name).length === 1) ?? waiting[0];
  await open(page, `${session.app.url}#/missions/completion`);
  await page.getByTestId('completion-answer').waitFor();

  // "/" reaches the filter; typing narrows every bucket to the missions that match.
  await page.locator('body').press('/');
  const filter = page.getByLabel('Filter completion');
  assert.equal(await filter.evaluate((el) => el === document.activeElement), true);
  await filter.pressSequentially(pick.name);
  const match = page.locator(`[data-cp-bucket=needs_earlier] [data-cp-mission="${pick.id}"]`);
  await match.waitFor();
  const words = pick.name.toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (m) =>
    words.every((w) => [m.name, m.reason, m.faction, m.first?.name ?? '', m.group.name, `lvl ${m.level}`].join('\u0001').toLowerCase().includes(w));
  const expected = ORDER.flatMap((b) => rows(c, b).filter(matches));
  // Each bucket shows its first 40 until "Show all".
  for (const b of ORDER)
    assert.equal(await page.locator(`[data-cp-bucket=${b}] [data-cp-mission]`).count(), Math.min(rows(c, b).filter(matches).length, 40), b);
  const listed = ORDER.reduce((n, b) => n + rows(c, b).length, 0);
  assert.equal(await page.getByTestId('completion-count').textContent(), `${expected.length.toLocaleString('en-US')} of ${listed.toLocaleString('en-US')} not done`);
  assert.equal(await match.locator('.cp-reason').textContent(), pick.reason);
  await snap(page, 'completion-filtered');

  // "Do first" opens the blocker in the mission panel.
  await match.locator(`[data-first-link="${pick.first.id}"]`).click();
  await panel(page).locator(`[data-mission-id="${pick.first.id}"]`).waitFor();
  await snap(page, 'completion-detail');
  await expectAccessible(page, 'completion-detail');
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });

  // Escape in the filter clears it: everything is back.
  await filter.focus();
  await filter.press('Escape');
  assert.equal(await filter.inputValue(), '');
  await page.getByTestId('completion-count').filter({ hasText: `${listed.toLocaleString('en-US')} ${listed === 1 ? 'mission' : 'missions'} not done` }).waitFor();
  // A query that matches nothing says so.
  await filter.fill('zzzz no such mission');
  await page.getByText('Nothing matches “zzzz no such mission”.').waitFor();
  await filter.fill('');
  assert.deepEqual(errors, []);
});
