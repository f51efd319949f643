// Phone access on the demo: the switch in Settings starts the phone server and shows the link with a QR
// code that reads back as that link; the link opens the summary at a phone's size (timers with countdowns,
// away teams, alliance events, missions, as the summary says); a new link retires the old one, and a
// phone that can't reach the PC keeps what it had; a port another program holds is named. The countdowns
// tick on the phone's own clock.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, freePort, open, SCREENSHOTS, WEB } from './harness.mjs';

let hudPort = 0;
const session = appAndBrowser({
  seed: async (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
    hudPort = await freePort();
  },
  env: () => ({ VRK_HUD_PORT: String(hudPort) }),
});

const PHONE = { width: 390, height: 844 };
const JSQR = path.join(WEB, 'node_modules', 'jsqr', 'dist', 'jsQR.js');
const phoneUrl = (key) => `http://127.0.0.1:${hudPort}/hud.html?k=${encodeURIComponent(key)}`;
const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();

async function shot(page, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENSHOTS, `${name}.png`), fullPage: true, animations: 'disabled' });
}

/** The seconds a countdown's text can stand for, as [fewest, most]. */
function durationRange(text) {
  let m;
  if ((m = /^(\d+)d (\d+)h$/.exec(text))) return [(Number(m[1]) * 24 + Number(m[2])) * 3600, (Number(m[1]) * 24 + Number(m[2])) * 3600 + 3599];
  if ((m = /^(\d+)h (\d\d)m$/.exec(text))) return [Number(m[1]) * 3600 + Number(m[2]) * 60, Number(m[1]) * 3600 + Number(m[2]) * 60 + 59];
  if ((m = /^(\d+)m (\d\d)s$/.exec(text))) return [Number(m[1]) * 60 + Number(m[2]), Number(m[1]) * 60 + Number(m[2])];
  if ((m = /^(\d+)s$/.exec(text))) return [Number(m[1]), Number(m[1])];
  throw new Error(`not a countdown: “${text}”`);
}

/** A countdown shown for `left` seconds as the summary gave them, a few seconds before or after it. */
function assertCountdown(text, left, what) {
  const [lo, hi] = durationRange(text);
  assert.ok(lo <= left + 5 && hi >= left - 30, `${what}: “${text}” for ${left} s`);
}

/** What the QR code on the page reads as, scanned from its drawing. */
async function scanQr(page) {
  if (!(await page.evaluate(() => typeof window.jsQR === 'function'))) await page.addScriptTag({ path: JSQR });
  return page.evaluate(async () => {
    const svg = document.querySelector('[data-testid=phone-qr]').cloneNode(true);
    svg.setAttribute('width', '400');
    svg.setAttribute('height', '400');
    const img = new Image();
    img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(new XMLSerializer().serializeToString(svg))}`;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 400;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0, 400, 400);
    return window.jsQR(ctx.getImageData(0, 0, 400, 400).data, 400, 400)?.data ?? null;
  });
}

const texts = (loc) => loc.evaluateAll((els) => els.map((e) => e.textContent.trim()));

/** The link Settings shows (checked against the app's status), and the key in it. */
async function shownLink(page) {
  const { phone } = await api('api/overlay');
  assert.equal(phone.on, true, 'the phone server runs');
  assert.equal(phone.error, null);
  const stored = fs.readFileSync(path.join(session.app.dataDir, 'hud_token.txt'), 'utf8').trim();
  if (phone.url === null) {
    // This machine has no home-network address: the card says so, and the key is the stored one.
    await page.getByTestId('phone-no-address').waitFor();
    assert.equal(await page.getByTestId('phone-link').count(), 0);
    return { url: null, key: stored };
  }
  const link = page.getByTestId('phone-link');
  await page.waitForFunction((u) => document.querySelector('[data-testid=phone-link]')?.textContent === u, phone.url);
  assert.equal(await link.getAttribute('href'), phone.url);
  assert.equal(await scanQr(page), phone.url, 'the QR code reads as the link');
  const url = new URL(phone.url);
  assert.equal(url.port, String(hudPort));
  assert.equal(url.pathname, '/hud.html');
  const key = url.searchParams.get('k');
  assert.equal(key, stored, 'the link carries the stored key');
  return { url: phone.url, key };
}

test('phone access: the switch shows the link and its QR code, the phone page shows the summary, a new link retires the old one', { timeout: 120_000 }, async () => {
  const { page, context, errors } = session.browser;
  await page.setViewportSize({ width: 1500, height: 950 });
  await open(page, `${session.app.url}#/settings/phone`);
  const toggle = page.getByRole('switch', { name: 'Phone access' });
  await page.locator('[data-testid=phone-state][data-on]').waitFor();
  assert.equal(await toggle.getAttribute('aria-checked'), 'false');
  assert.equal(await page.getByTestId('phone-state').getAttribute('data-on'), 'false');
  assert.equal(await page.getByTestId('phone-link-box').count(), 0, 'no link while off');

  await toggle.click();
  await page.waitForFunction(() => document.querySelector('[data-testid=phone-state]')?.getAttribute('data-on') === 'true');
  assert.equal(await toggle.getAttribute('aria-checked'), 'true');
  assert.equal((await api('api/prefs')).hud_phone, true, 'the switch is saved at once');
  const first = await shownLink(page);
  await expectAccessible(page, 'Settings with phone access on');
  await page.locator('#settings-phone').screenshot({ path: path.join(SCREENSHOTS, 'settings-phone-on-1500.png') });

  // The phone: the page at a phone's size, against the phone server itself.
  const phone = await context.newPage();
  await phone.setViewportSize(PHONE);
  await phone.goto(phoneUrl(first.key));
  await phone.locator('[data-testid=hud][data-state=ready]').waitFor();
  const hud = await (await fetch(`http://127.0.0.1:${hudPort}/api/hud?k=${encodeURIComponent(first.key)}`)).json();
  assert.ok(hud.timers.length > 0 && hud.away.out > 0 && hud.alliance.length === 2 && hud.missions.length > 0, 'the demo has timers, away teams, two alliance events and missions');

  assert.match(await phone.getByTestId('hud-meta').textContent(), new RegExp(`^Ops ${hud.ops} · synced (just now|\\d+ min ago)$`));

  const timerRows = phone.locator('[data-testid=hud-timers] li');
  assert.deepEqual(await texts(timerRows.locator('.hud-what')), hud.timers.map((t) => t.what));
  const timerTimes = await texts(timerRows.getByTestId('hud-countdown'));
  hud.timers.forEach((t, i) => assertCountdown(timerTimes[i], t.left, `timer ${t.what}`));

  assert.equal(await phone.getByTestId('hud-away-out').textContent(), String(hud.away.out));
  assertCountdown(await phone.getByTestId('hud-away-next').textContent(), hud.away.next_left, 'the next away team');
  assert.equal(await phone.getByTestId('hud-away-ready').textContent(), String(hud.away.ready));

  // The demo's schedule: the daily armada and the Saturday takeover, soonest first.
  const eventRows = phone.locator('[data-testid=hud-alliance] li');
  assert.deepEqual(await texts(eventRows.locator('.hud-what')), hud.alliance.map((e) => `${e.name}${e.when}`));
  assert.deepEqual(hud.alliance.map((e) => e.name).sort(), ['Armada', 'Territory takeover']);
  const eventTimes = await texts(eventRows.getByTestId('hud-countdown'));
  hud.alliance.forEach((e, i) => assertCountdown(eventTimes[i], e.left, `event ${e.name}`));

  const missionRows = phone.locator('[data-testid=hud-missions] li');
  assert.deepEqual(await texts(missionRows), hud.missions.map((m) => `${m.name}Level ${m.level}`));
  assert.equal(await phone.getByTestId('hud-boosts').locator('.hud-empty').count(), hud.boosts.length ? 0 : 1, 'no boosts: said in words');
  assert.deepEqual(await phone.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, 'nothing scrolls sideways on the phone');
  await expectAccessible(phone, 'the phone page');
  await shot(phone, 'hud-390');

  // A new link: the Settings card shows it, and the old page's next refresh says its link expired.
  await page.getByTestId('phone-new-link').click();
  await page.getByTestId('phone-renewed').waitFor();
  const second = await shownLink(page);
  assert.notEqual(second.key, first.key);
  await phone.getByRole('button', { name: 'Refresh now' }).click();
  await phone.getByTestId('hud-expired').waitFor();
  assert.equal(await phone.locator('.hud-message-title').textContent(), 'This link has expired');
  assert.match(await phone.getByTestId('hud-expired').textContent(), /Settings → Phone access/);
  assert.equal(await phone.locator('[data-testid=hud-timers]').count(), 0, 'the old summary is gone');
  await expectAccessible(phone, 'the expired phone page');
  await shot(phone, 'hud-expired-390');

  // The new link works; then phone access is switched off and the phone keeps what it had.
  await phone.goto(phoneUrl(second.key));
  await phone.locator('[data-testid=hud][data-state=ready]').waitFor();
  await toggle.click();
  await page.waitForFunction(() => document.querySelector('[data-testid=phone-state]')?.getAttribute('data-on') === 'false');
  assert.equal(await page.getByTestId('phone-link-box').count(), 0, 'no link once off');
  assert.deepEqual((await api('api/overlay')).phone, { on: false, error: null, port: hudPort, url: null });
  await phone.getByRole('button', { name: 'Refresh now' }).click();
  await phone.getByTestId('hud-trouble').waitFor();
  assert.match(await phone.getByTestId('hud-trouble').textContent(), /^Couldn't refresh: the PC didn't answer\..* Showing what it sent at \d\d:\d\d\.$/);
  assert.deepEqual(await texts(phone.locator('[data-testid=hud-timers] li .hud-what')), hud.timers.map((t) => t.what), 'the last summary stays');
  await phone.close();
  assert.deepEqual(errors, []);
});

test('the phone page counts down on its own clock and says when a refresh fails', { timeout: 60_000 }, async () => {
  const { context } = session.browser;
  const NOW = Date.parse('2026-12-19T18:00:00Z');
  const summary = {
    ops: 31,
    synced_at: new Date(NOW - 5 * 60_000).toISOString(),
    now: NOW / 1000,
    timers: [{ what: 'Research: Warp Theory → L4', ends_at: NOW / 1000 + 125, left: 125 }],
    away: { out: 1, next_left: 8, ready: 2 },
    boosts: [{ name: 'Cargo Boost', left: 3 }],
    alliance: [{ name: 'Armada', when: 'Every day 20:00', left: 7200 }],
    warnings: [{ faction: 'Rhoan', level: 'serious', text: 'Hostile (-200 rep): Rhoan ships may attack you in their space.' }],
    missions: [],
  };
  const phone = await context.newPage();
  await phone.setViewportSize(PHONE);
  await phone.clock.install({ time: NOW });
  // The summary the PC would send, then whatever each case makes of the next ask.
  let next = (route) => route.fulfill({ json: summary });
  await phone.route((url) => url.pathname === '/api/hud', (route) => next(route));
  // The same page as the phone server's, here from the dashboard, whose /api/hud the route stands in for.
  await phone.goto(`${session.app.url}hud.html?k=some-key-of-24-characters`);
  await phone.locator('[data-testid=hud][data-state=ready]').waitFor();
  // From here time moves only when the test says; the page asks again 15 s after its first answer.
  await phone.clock.pauseAt(NOW + 3000);

  const timer = phone.locator('[data-testid=hud-timers] [data-testid=hud-countdown]');
  const away = phone.getByTestId('hud-away-next');
  const boost = phone.locator('[data-testid=hud-boosts] [data-testid=hud-countdown]');
  const start = durationRange(await timer.textContent())[0];
  assert.ok(start <= 125 && start >= 121, `${start}`);
  await phone.clock.runFor(5000);
  assert.equal(durationRange(await timer.textContent())[0], start - 5, 'the timer ticks');
  assert.equal(await boost.textContent(), 'Ended', 'a boost that ran out');
  await phone.clock.runFor(5000);
  assert.equal(await away.textContent(), 'Back', 'the away team is back');
  assert.match(await phone.getByTestId('hud-away-ready').textContent(), /^\W*2$/);
  assert.equal(await phone.getByTestId('hud-missions').locator('.hud-empty').textContent(), 'No active missions.');
  assert.match(await phone.getByTestId('hud-warnings').textContent(), /SeriousRhoan Hostile/);
  assert.equal(await phone.getByTestId('hud-meta').textContent(), 'Ops 31 · synced 5 min ago');
  await phone.clock.resume();

  const cases = [
    ['the PC not answering', (route) => route.abort('connectionrefused'), /^Couldn't refresh: the PC didn't answer\./],
    ['a summary that failed', (route) => route.fulfill({ status: 500, json: { error: 'failed' } }), /^Couldn't refresh: the app on the PC ran into a problem/],
  ];
  for (const [what, answer, said] of cases) {
    next = answer;
    await phone.getByRole('button', { name: 'Refresh now' }).click();
    await phone.getByTestId('hud-trouble').waitFor();
    assert.match(await phone.getByTestId('hud-trouble').textContent(), said, what);
    assert.equal(await phone.locator('[data-testid=hud-timers] li').count(), 1, `${what}: the last summary stays`);
    // Back to normal: the message goes.
    next = (route) => route.fulfill({ json: summary });
    await phone.getByRole('button', { name: 'Refresh now' }).click();
    await phone.getByTestId('hud-trouble').waitFor({ state: 'detached' });
  }
  await shot(phone, 'hud-warnings-390');
  await phone.close();
});

test('phone access on a port another program holds: the card says so, and switching off clears it', { timeout: 60_000 }, async () => {
  const { page, errors } = session.browser;
  await fetch(`${session.app.url}api/prefs`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ hud_phone: false }) });
  const other = net.createServer();
  await new Promise((resolve, reject) => other.once('error', reject).listen(hudPort, '0.0.0.0', resolve));
  try {
    await page.setViewportSize({ width: 1500, height: 950 });
    await open(page, `${session.app.url}#/settings/phone`);
    await page.locator('[data-testid=phone-state][data-on]').waitFor();
    const toggle = page.getByRole('switch', { name: 'Phone access' });
    await toggle.click();
    const problem = page.getByTestId('phone-error');
    await problem.waitFor();
    assert.match(await problem.textContent(), new RegExp(`^Port ${hudPort} is in use by another program\\. `));
    assert.equal(await page.getByTestId('phone-state').getAttribute('data-on'), 'false');
    assert.match(await page.getByTestId('phone-state').textContent(), /Not running/);
    assert.equal(await page.getByTestId('phone-link-box').count(), 0);
    await expectAccessible(page, 'Settings with the phone port taken');
    await page.locator('#settings-phone').screenshot({ path: path.join(SCREENSHOTS, 'settings-phone-port-taken-1500.png') });

    await toggle.click();
    await problem.waitFor({ state: 'detached' });
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');
    assert.deepEqual((await api('api/overlay')).phone, { on: false, error: null, port: hudPort, url: null });
  } finally {
    await new Promise((resolve) => other.close(resolve));
  }
  assert.deepEqual(errors, []);
});
