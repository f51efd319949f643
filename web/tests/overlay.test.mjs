// The overlay's widget pages in an ordinary browser (no overlay host): live timer countdowns, the latest
// alerts, the current mission's next step, and an alerts widget that stays empty when there is nothing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, expectAccessible, open, SCREENSHOTS } from './harness.mjs';

const session = appAndBrowser();
const NOW = Date.parse('2026-12-16T02:00:00Z');

async function fakeApi(page, { events = [], warnings = [] } = {}) {
  await page.route('**/api/ping', (r) => r.fulfill({ json: { synced_at: '2026-12-16T01:59:00+00:00', build: 'x' } }));
  await page.route('**/api/overview', (r) =>
    r.fulfill({
      json: {
        jobs: [
          { what: 'Research: Warp Theory → L4', ends_at: NOW / 1000 + 249, remaining: 249 },
          { what: 'Operations → L21', ends_at: NOW / 1000 + 3 * 3600 + 300, remaining: 3 * 3600 + 300 },
        ],
      },
    }),
  );
  await page.route('**/api/alerts?since=0', (r) => r.fulfill({ json: { events, latest: events.length, warnings } }));
  await page.route('**/api/missions', (r) =>
    r.fulfill({ json: { missions: [{ id: 7, name: 'Hidden Signals', status: 'active' }, { id: 8, name: 'Old', status: 'completed' }] } }),
  );
  await page.route('**/api/mission/7', (r) =>
    r.fulfill({ json: { id: 7, name: 'Hidden Signals', steps: [{ text: 'Scan the relay in Kessa', how: ['Fly to Kessa and scan the relay.'] }] } }),
  );
}

async function shot(page, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  // A busy scene behind the see-through widget: it must stay readable on light and dark parts alike.
  await page.addStyleTag({ content: 'html { background: linear-gradient(90deg, #f4f1e8 0 33%, #2a6ab0 33% 66%, #18301c 66%) !important; }' });
  await page.locator('.ov-widget').screenshot({ path: path.join(SCREENSHOTS, `${name}.png`) });
}

test('the timers widget counts down live and the mission widget shows the next step', { timeout: 90_000 }, async () => {
  const { page } = session.browser;
  await page.clock.install({ time: NOW });
  await fakeApi(page);
  await open(page, `${session.app.url}ov/w.html?w=timers`);
  const first = page.getByTestId('ov-countdown').first();
  await page.getByText('Research: Warp Theory → L4').waitFor();
  assert.equal(await page.getByTestId('ov-countdown').nth(1).textContent(), '3h 05m');
  // From here time moves only when the test says.
  await page.clock.pauseAt(NOW + 60_000);
  await page.clock.runFor(1000);
  const seconds = async () => {
    const m = /^(\d+)m (\d\d)s$/.exec(await first.textContent());
    assert.ok(m, 'a minutes-and-seconds countdown');
    return Number(m[1]) * 60 + Number(m[2]);
  };
  const before = await seconds();
  assert.ok(before > 120 && before <= 189, `${before}`);
  await page.clock.runFor(5000);
  assert.equal(await seconds(), before - 5);
  await page.clock.runFor(250 * 1000);
  assert.equal(await first.textContent(), 'done');
  await page.clock.resume();
  await expectAccessible(page, 'overlay timers');
  await shot(page, 'overlay-timers');

  await open(page, `${session.app.url}ov/w.html?w=mission`);
  await page.getByText('Next: Scan the relay in Kessa').waitFor();
  assert.match(await page.locator('.ov-widget').textContent(), /Hidden Signals.*Fly to Kessa/);
  // Clicking the header folds the widget (there is no host to drag it).
  await page.getByRole('button', { name: 'Hide' }).click();
  assert.equal(await page.getByText('Next: Scan the relay in Kessa').count(), 0);
  await page.getByRole('button', { name: 'Show' }).click();
  await page.getByText('Next: Scan the relay in Kessa').waitFor();
  await expectAccessible(page, 'overlay mission');
  await shot(page, 'overlay-mission');
  assert.deepEqual(session.browser.errors, []);
  await page.unrouteAll();
});

test('the alerts widget is empty without fresh alerts and lists them when they come', { timeout: 90_000 }, async () => {
  const { page } = session.browser;
  await fakeApi(page);
  await open(page, `${session.app.url}ov/w.html?w=alerts`);
  await page.locator('[data-widget=alerts]').waitFor({ state: 'attached' });
  assert.equal(await page.locator('[data-widget=alerts] > *').count(), 0, 'nothing to show: the host hides it');
  await page.unrouteAll();

  const t = await page.evaluate(() => Math.floor(Date.now() / 1000));  // the page's own clock
  await fakeApi(page, {
    events: [
      { id: 1, t: t - 3600, kind: 'timer', title: 'Long ago', body: 'old', level: 'info' },
      { id: 2, t: t - 30, kind: 'timer', title: 'Timer done', body: 'Research: Warp Theory → L4 finished.', level: 'info' },
    ],
    warnings: [{ faction: 'Rhoan', level: 'warning', kind: 'standing', text: 'Standing is close to hostile.' }],
  });
  await open(page, `${session.app.url}ov/w.html?w=alerts`);
  await page.getByText('Timer done').waitFor();
  assert.equal(await page.getByText('Long ago').count(), 0);
  await page.getByText('Standing is close to hostile.').waitFor();
  await expectAccessible(page, 'overlay alerts');
  await shot(page, 'overlay-alerts');
  assert.deepEqual(session.browser.errors, []);
  await page.unrouteAll();
});
