// The Factions tab on the demo account: the answer from the view (a hostile faction, reputation lost in the
// last day), one card per faction in the view's order with its reputation, movement, sparkline, holdings,
// warnings, the game's hint and the missions that raise it; a raise link opens that mission, and the
// warnings banner's link brings the faction's card into view.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

function demo(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
}

const session = appAndBrowser({ seed: demo });
const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();

const num = (n) => n.toLocaleString('en-US');
const signed = (n) => (n === null ? '—' : n > 0 ? `+${num(n)}` : num(n));

/** The answer a player should read for these rows. */
function expectedAnswer(rows) {
  const parts = [];
  const hostile = rows.filter((f) => f.hostile);
  const offered = (f) => Number(/(\d[\d,]*) of their missions may not be offered/.exec(f.warnings.find((w) => w.kind === 'hostile').text)?.[1]?.replace(/,/g, '') ?? 0);
  if (hostile.length === 1) {
    const n = offered(hostile[0]);
    parts.push(n ? `${hostile[0].name} is hostile: ${num(n)} of their missions may not be offered` : `${hostile[0].name} is hostile: their ships may attack you in their space`);
  } else if (hostile.length > 1) {
    const n = hostile.reduce((k, f) => k + offered(f), 0);
    const names = hostile.map((f) => f.name);
    parts.push(`${names.slice(0, -1).join(', ')} and ${names.at(-1)} are hostile${n ? `: ${num(n)} of their missions may not be offered` : ''}`);
  }
  for (const f of rows) if (f.change_24h !== null && f.change_24h < 0) parts.push(`${f.name} lost ${num(-f.change_24h)} rep in the last day`);
  if (parts.length) return parts.join(' · ');
  const moved = rows.filter((f) => f.change_7d).sort((a, b) => Math.abs(b.change_7d) - Math.abs(a.change_7d))[0];
  if (!moved) return 'No faction is hostile · no reputation moved this week';
  return `No faction is hostile · ${moved.name} ${moved.change_7d > 0 ? 'gained' : 'lost'} the most this week: ${num(Math.abs(moved.change_7d))} rep`;
}

const card = (page, name) => page.locator(`[data-faction="${name}"]`);

test('the answer names the hostile faction and the day\'s loss; every card shows its standing, movement and chart', async () => {
  const { page, errors } = session.browser;
  const rows = await api('api/factions');
  // What the demo account is made to show.
  assert.ok(rows.some((f) => f.hostile), 'the demo account is hostile with a faction');
  assert.ok(rows.some((f) => f.change_24h !== null && f.change_24h < 0), 'the demo history has reputation lost in the last day');
  assert.ok(rows.some((f) => f.raise.length), 'some demo mission raises reputation now');
  assert.ok(!rows.some((f) => f.name === 'Alliance'), 'the alliance is no faction');

  await open(page, `${session.app.url}#/factions`);
  const answer = page.getByTestId('factions-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), expectedAnswer(rows));
  assert.equal(await page.getByTestId('coming-soon').count(), 0);
  assert.deepEqual(await page.locator('[data-faction]').evaluateAll((els) => els.map((e) => e.dataset.faction)), rows.map((f) => f.name));

  for (const f of rows) {
    const c = card(page, f.name);
    const text = (sel) => c.locator(sel).first().textContent();
    assert.equal(await text('[data-rep]'), f.rep === null ? '—' : num(f.rep), `${f.name}: reputation`);
    if (f.rep !== null) {
      assert.equal((await text('[data-change="24h"] dd')).replace(/[▲▼]/, ''), signed(f.change_24h), `${f.name}: last day`);
      assert.equal((await text('[data-change="7d"] dd')).replace(/[▲▼]/, ''), signed(f.change_7d), `${f.name}: last week`);
    }
    // The chart draws every snapshot of the series.
    if (f.series.length > 1) {
      const points = await c.locator('.fc-spark-line').getAttribute('points');
      assert.equal(points.trim().split(/\s+/).length, f.series.length, `${f.name}: one point a snapshot`);
    }
    assert.deepEqual(await c.locator('[data-warning]').allTextContents(), f.warnings.map((w) => w.text), `${f.name}: warnings`);
    assert.equal(await c.locator('[data-info]').count(), f.info ? 1 : 0);
    if (f.info) assert.ok((await text('[data-info]')).endsWith(f.info));
    assert.deepEqual(
      await c.locator('[data-mission]').evaluateAll((els) => els.map((e) => Number(e.dataset.mission))),
      f.raise.map((m) => m.id),
      `${f.name}: missions that raise it`,
    );
    assert.equal(await c.locator('[data-later]').count(), f.raise_later ? 1 : 0);
  }

  // Pointing at the chart reads out a snapshot's exact value; moving away gives back the span.
  const charted = rows.find((f) => f.series.length > 1 && new Set(f.series.map(([, v]) => v)).size > 1);
  assert.ok(charted, 'some faction\'s reputation moved over the history');
  const svg = card(page, charted.name).locator('.fc-spark svg');
  const caption = card(page, charted.name).locator('.fc-spark-caption');
  const box = await svg.boundingBox();
  await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2);
  const last = charted.series.at(-1);
  await page.waitForFunction(([el, want]) => el.textContent.startsWith(want), [await caption.elementHandle(), `${num(last[1])} rep · `]);
  await page.mouse.move(box.x + 1, box.y + box.height / 2);
  await page.waitForFunction(([el, want]) => el.textContent.startsWith(want), [await caption.elementHandle(), `${num(charted.series[0][1])} rep · `]);
  await page.mouse.move(0, 0);
  await page.waitForFunction((el) => el.textContent.startsWith('since '), await caption.elementHandle());

  await snap(page, 'factions');
  await expectAccessible(page, 'factions');
  assert.deepEqual(errors, []);
});

test('a mission that raises reputation opens in the missions panel, and Back comes back', async () => {
  const { page, errors } = session.browser;
  const rows = await api('api/factions');
  const f = rows.find((r) => r.raise.length);
  const mission = f.raise[0];
  await open(page, `${session.app.url}#/factions`);
  const link = card(page, f.name).locator(`[data-mission="${mission.id}"] a`);
  assert.equal(await link.textContent(), mission.name);
  await link.click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-mission-id="${mission.id}"]`).waitFor();
  assert.ok(page.url().endsWith(`#/missions/all?open=${mission.id}`), page.url());
  assert.equal((await panel.locator('.panel-title').textContent()).trim(), mission.name);
  await page.goBack();
  await page.getByTestId('factions-answer').waitFor();
  assert.ok(page.url().endsWith('#/factions'), page.url());
  assert.deepEqual(errors, []);
});

test("a warning's faction in the banner opens the Factions tab at its card", async () => {
  const { page, errors } = session.browser;
  const { warnings } = await api('api/alerts');
  const rows = await api('api/factions');
  // The last card's warning, so the card has to be brought into view on a short window.
  const target = [...rows].reverse().find((f) => f.warnings.length) ?? rows.find((f) => f.warnings.length);
  assert.ok(warnings.some((w) => w.faction === target.name), 'the banner carries the view\'s warnings');
  await page.setViewportSize({ width: 600, height: 640 });
  try {
    await open(page, `${session.app.url}#/overview`);
    const link = page.getByTestId('warnings-banner').locator(`[data-faction-link="${target.name}"]`).first();
    await link.click();
    await page.getByTestId('factions-answer').waitFor();
    assert.ok(page.url().endsWith(`#/factions?open=${encodeURIComponent(target.name)}`), page.url());
    const c = card(page, target.name);
    await page.waitForFunction((el) => document.activeElement === el, await c.elementHandle());
    assert.match(await c.getAttribute('class'), /\bis-open\b/);
    await page.waitForFunction((el) => {
      const r = el.getBoundingClientRect();
      return r.top >= 0 && r.top < window.innerHeight;
    }, await c.elementHandle());
    // Other cards are not marked.
    assert.equal(await page.locator('.fc-card.is-open').count(), 1);
    await snap(page, 'factions-open-card');
    await expectAccessible(page, 'factions with a card open');
  } finally {
    await page.setViewportSize({ width: 1500, height: 950 });
  }
  assert.deepEqual(errors, []);
});
