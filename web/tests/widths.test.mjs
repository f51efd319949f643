// Every page from a wide window down to half a laptop screen (600 px), and the Overview and What's
// next on a phone (390 px): the document never scrolls sideways, the page's answer is in sight, every
// tab can be reached, no filter box cuts its placeholder short, and axe finds nothing serious, also in
// the panels and dialogs over the pages. Screenshots go to build/screenshots/<page>-<width>.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, SCREENSHOTS, until } from './harness.mjs';

// A hundred-thousandth of every resource: research waits on costs, so the pages show their "Where to get it"
// buttons.
function seed(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  const file = path.join(dataDir, 'state.json');
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const r of Object.values(state.records.resource ?? {})) if (typeof r.amount === 'number') r.amount = Math.floor(r.amount / 100000);
  fs.writeFileSync(file, JSON.stringify(state));
}

const session = appAndBrowser({ seed });

const HEIGHT = { 1500: 950, 960: 720, 600: 800, 390: 844 };
const DESKTOP = [1500, 960, 600];
const PHONE = [...DESKTOP, 390];

// Each page with what it answers first.
const PAGES = [
  { name: 'overview', hash: '#/overview', answer: '[data-testid=overview-answer]', widths: PHONE },
  { name: 'whats-next', hash: '#/missions', answer: '[data-testid=whats-next-answer]', widths: PHONE },
  { name: 'missions-all', hash: '#/missions/all', answer: '[data-testid=missions-answer]', widths: DESKTOP },
  { name: 'completion', hash: '#/missions/completion', answer: '[data-testid=completion-answer]', widths: DESKTOP },
  { name: 'station', hash: '#/station', answer: '[data-testid=station-answer]', widths: DESKTOP },
  { name: 'ops-path', hash: '#/station/path', answer: '[data-testid=ops-path-answer]', widths: DESKTOP },
  { name: 'research', hash: '#/research', answer: '[data-testid=research-answer]', widths: DESKTOP },
  { name: 'ships', hash: '#/ships', answer: '[data-testid=ships-answer]', widths: DESKTOP },
  { name: 'officers', hash: '#/officers', answer: '[data-testid=officers-answer]', widths: DESKTOP },
  { name: 'officers-credits', hash: '#/officers/credits', answer: '[data-testid=officers-answer]', widths: DESKTOP },
  { name: 'artifacts', hash: '#/artifacts', answer: '[data-testid=artifacts-answer]', widths: DESKTOP },
  { name: 'artifacts-gallery', hash: '#/artifacts/gallery', answer: '[data-testid=artifacts-answer]', widths: DESKTOP },
  { name: 'factions', hash: '#/factions', answer: '[data-testid=factions-answer]', widths: DESKTOP },
  { name: 'settings', hash: '#/settings', answer: '#settings-refresh', widths: DESKTOP },
  { name: 'setup', hash: '#/setup', answer: '[data-testid=setup] h1', widths: DESKTOP },
];
const SETTINGS_SECTIONS = ['refresh', 'setup', 'website', 'appearance', 'alerts', 'alliance', 'overlay', 'phone', 'account', 'promo', 'app', 'backup'];

async function resize(page, width) {
  await page.setViewportSize({ width, height: HEIGHT[width] });
  // Two frames: resize observers and media queries have run and the page has drawn again.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function shoot(page, name, width) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENSHOTS, `${name}-${width}.png`), animations: 'disabled' });
}

/** Boxes that scroll sideways although they should not: the document, the view and the top bar. */
function sidewaysOverflow(page) {
  return page.evaluate(() => {
    const out = [];
    const check = (what, el) => {
      if (el && el.scrollWidth > el.clientWidth + 1) out.push(`${what} is ${el.scrollWidth} px wide in ${el.clientWidth} px`);
    };
    check('the document', document.documentElement);
    check('the body', document.body);
    check('the view', document.getElementById('view'));
    check('the top bar', document.querySelector('.topbar'));
    check('the setup page', document.querySelector('[data-testid=setup]'));
    return out;
  });
}

/** Placeholders wider than the room their box gives them. */
function cutPlaceholders(page) {
  return page.evaluate(() => {
    const ctx = document.createElement('canvas').getContext('2d');
    const out = [];
    for (const input of document.querySelectorAll('input[placeholder]')) {
      if (!input.offsetParent || input.value) continue;
      const st = getComputedStyle(input);
      ctx.font = `${st.fontStyle} ${st.fontWeight} ${st.fontSize} ${st.fontFamily}`;
      const room = input.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight);
      const need = ctx.measureText(input.placeholder).width;
      if (need > room + 1) out.push(`“${input.placeholder}” needs ${Math.ceil(need)} px, has ${Math.floor(room)}`);
    }
    return out;
  });
}

/** Tabs that can't be brought into sight in the tab row (by scrolling it, as a player would). */
function unreachableTabs(page) {
  return page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const row = document.querySelector('[role=tablist]');
    const kept = row.scrollLeft;
    const out = [];
    for (const tab of row.querySelectorAll('[role=tab]')) {
      tab.scrollIntoView({ block: 'nearest', inline: 'center' });
      // The row's edge arrows follow its scroll position.
      await frame();
      const r = tab.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (r.left < 0 || r.right > innerWidth || !tab.contains(hit)) out.push(tab.dataset.tab);
    }
    row.scrollLeft = kept;
    await frame();
    return out;
  });
}

/** Whether the element's box lies within the window's width and starts within its height. */
async function inSight(page, locator) {
  const box = await locator.boundingBox();
  const { width, height } = page.viewportSize();
  return !!box && box.x >= 0 && box.x + box.width <= width + 1 && box.y >= 0 && box.y < height;
}

/** The checks every page keeps at every width. */
async function checkPage(page, what) {
  assert.deepEqual(await sidewaysOverflow(page), [], `${what}: nothing scrolls sideways`);
  assert.deepEqual(await cutPlaceholders(page), [], `${what}: placeholders fit their boxes`);
  if (await page.locator('[role=tablist]').count()) {
    assert.ok(await inSight(page, page.locator('[role=tab][aria-selected=true]')), `${what}: the open tab is in sight`);
    assert.deepEqual(await unreachableTabs(page), [], `${what}: every tab can be reached`);
  }
  await expectAccessible(page, what);
}

test('every page fits from 1500 px down to 600 px, the Overview and What\'s next down to 390 px', async () => {
  const { page, errors } = session.browser;
  for (const p of PAGES) {
    await resize(page, p.widths[0]);
    await open(page, `${session.app.url}${p.hash}`);
    const answer = page.locator(p.answer).first();
    await answer.waitFor();
    for (const width of p.widths) {
      await resize(page, width);
      const what = `${p.name} at ${width} px`;
      await answer.scrollIntoViewIfNeeded();
      assert.ok(await inSight(page, answer), `${what}: the answer is in sight`);
      await checkPage(page, what);
      await page.evaluate(() => document.getElementById('view')?.scrollTo(0, 0));
      await shoot(page, p.name, width);
    }
  }
  assert.deepEqual(errors, []);
});

test("the Overview's progress chart fits its card from 1500 px down to a phone", async () => {
  const { page, errors } = session.browser;
  await resize(page, 1500);
  await open(page, `${session.app.url}#/overview`);
  const card = page.getByTestId('ov-progress');
  await card.locator('.ov-charts svg').first().waitFor();
  for (const width of PHONE) {
    await resize(page, width);
    const what = `the progress chart at ${width} px`;
    // Each drawing follows its chart's width once the resize has been seen.
    const misfits = () =>
      card.evaluate((el) => {
        const box = el.getBoundingClientRect();
        return [...el.querySelectorAll('.ov-chart')].flatMap((chart) => {
          const svg = chart.querySelector('svg');
          const r = svg?.getBoundingClientRect();
          const c = chart.getBoundingClientRect();
          return !r || Math.abs(r.width - c.width) > 1 || r.left < box.left || r.right > box.right ? [chart.dataset.series] : [];
        });
      });
    await page.waitForFunction((el) => el.querySelectorAll('.ov-chart svg').length === 5, await card.elementHandle());
    await until(async () => (await misfits()).length === 0, { timeout: 3000, what }).catch(() => {});
    assert.deepEqual(await misfits(), [], `${what}: every chart fits`);
    await card.locator('.ov-seg').scrollIntoViewIfNeeded();
    assert.ok(await inSight(page, card.locator('.ov-seg-btn[aria-pressed=true]')), `${what}: the period shown is in sight`);
    await checkPage(page, what);
    await shoot(page, 'overview-progress', width);
  }
  assert.deepEqual(errors, []);
});

test('a page opened on a narrow window shows its own tab, and the row\'s arrow pages through the tabs', async () => {
  const { page } = session.browser;
  await resize(page, 390);
  await open(page, `${session.app.url}#/settings`);
  await page.getByTestId('settings').waitFor();
  const active = page.locator('[role=tab][aria-selected=true]');
  assert.equal(await active.getAttribute('data-tab'), 'settings');
  assert.ok(await inSight(page, active), 'the last tab is scrolled into sight');

  // A number key picks a tab far off to the left: the row follows.
  await page.locator('body').click({ position: { x: 5, y: 400 } });
  await page.keyboard.press('1');
  await page.locator('[role=tab][aria-selected=true][data-tab=overview]').waitFor();
  await page.getByTestId('overview-answer').waitFor();
  assert.ok(await inSight(page, page.locator('#tab-overview')));

  const row = page.locator('[role=tablist]');
  const before = await row.evaluate((el) => el.scrollLeft);
  await page.locator('.tabs-edge-after').click();
  await page.waitForFunction((x) => document.querySelector('[role=tablist]').scrollLeft > x, before);
  await page.locator('.tabs-edge-before').waitFor();
});

test('"Skip to content" is the first stop of the Tab key, shows when focused and moves focus to the view', async () => {
  const { page } = session.browser;
  for (const width of [1500, 390]) {
    await resize(page, width);
    await open(page, `${session.app.url}#/overview`);
    await page.getByTestId('overview-answer').waitFor();
    await page.keyboard.press('Tab');
    const skip = page.locator(':focus');
    assert.equal(await skip.textContent(), 'Skip to content');
    assert.ok(await inSight(page, skip), `at ${width} px the focused link shows`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'view');
    assert.match(page.url(), /#\/overview$/, 'the address still names the page');
  }
});

test('the Settings menu marks the section the address names, also the last ones', async () => {
  const { page } = session.browser;
  for (const width of [1500, 600]) {
    await resize(page, width);
    for (const section of SETTINGS_SECTIONS) {
      await open(page, `${session.app.url}#/settings/${section}`);
      await page.getByTestId('settings').waitFor();
      const current = page.locator('.settings-nav a[aria-current=location]');
      await page.waitForFunction((s) => document.querySelector('.settings-nav a[aria-current=location]')?.getAttribute('href') === `#/settings/${s}`, section, { timeout: 5000 }).catch(() => {});
      assert.equal(await current.getAttribute('href'), `#/settings/${section}`, `${section} at ${width} px`);
      assert.ok(await inSight(page, current), `${section} at ${width} px: its menu entry is in sight`);
      assert.ok(await inSight(page, page.locator(`#settings-${section}`)), `${section} at ${width} px: the section shows`);
      assert.deepEqual(await sidewaysOverflow(page), [], `${section} at ${width} px`);
      if (width === 600) await shoot(page, `settings-${section}`, width);
    }
  }
  // Lists being edited and the unsaved-changes bar over a narrow page.
  await page.getByRole('button', { name: 'Add event' }).click();
  await page.getByRole('button', { name: 'Add code' }).click();
  const bar = page.getByTestId('savebar');
  // Open once it has slid in.
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-testid=savebar]');
    return el.classList.contains('is-open') && el.getBoundingClientRect().bottom <= innerHeight;
  });
  assert.ok(await inSight(page, bar), 'the unsaved-changes bar fits the window');
  await checkPage(page, 'settings with unsaved changes at 600 px');
  await shoot(page, 'settings-unsaved', 600);
  await page.getByRole('button', { name: 'Discard' }).click();
});

/** A panel or dialog at each width: inside the window, readable to axe, and photographed. */
async function checkOverlay(page, locator, name, widths) {
  for (const width of widths) {
    await resize(page, width);
    const what = `${name} at ${width} px`;
    const box = await locator.boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= width + 1, `${what}: inside the window`);
    assert.deepEqual(await sidewaysOverflow(page), [], what);
    await expectAccessible(page, what);
    await shoot(page, name, width);
  }
}

test('the mission and research panels fill a narrow window, and the research levels scroll by keyboard', async () => {
  const { page, errors } = session.browser;
  await resize(page, 1500);
  await open(page, `${session.app.url}#/missions/all`);
  await page.locator('.data-table tbody tr[data-key]').first().click();
  const panel = page.getByTestId('detail-panel');
  await panel.waitFor();
  await checkOverlay(page, panel, 'mission-detail', PHONE);
  // Under 1200 px the panel is the whole page below the tab row.
  const box = await panel.boundingBox();
  assert.equal(Math.round(box.x), 0);
  assert.equal(Math.round(box.width), 390);
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });

  // The project with the most levels: its table is taller than its box.
  const research = await (await fetch(`${session.app.url}api/research`)).json();
  const longest = research.nodes.reduce((a, b) => (b.max > a.max ? b : a));
  await resize(page, 1500);
  await open(page, `${session.app.url}#/research?open=${longest.id}`);
  const levels = page.getByRole('region', { name: `Levels of ${longest.name}` });
  await levels.waitFor();
  assert.equal(await levels.getAttribute('tabindex'), '0');
  await checkOverlay(page, panel, 'research-detail', [1500, 960, 600]);
  // Every time reads on one line.
  const wrapped = await page.locator('.rs-level-time').evaluateAll((cells) =>
    cells.filter((td) => {
      const range = document.createRange();
      range.selectNodeContents(td);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1;
    }).map((td) => td.textContent),
  );
  assert.deepEqual(wrapped, [], 'no time is broken over two lines');
  // Focused, the keys scroll the table; left and right never switch the tab underneath.
  await levels.focus();
  assert.ok(await levels.evaluate((el) => el.scrollHeight > el.clientHeight), 'the table scrolls');
  await page.keyboard.press('PageDown');
  await page.waitForFunction(() => document.querySelector('.rs-levels-wrap').scrollTop > 0);
  await page.keyboard.press('ArrowRight');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.locator('[role=tab][aria-selected=true]').getAttribute('data-tab'), 'research');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'region');
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
});

test("a ship's panel, with its warp table, fits every width down to 600 px", async () => {
  const { page, errors } = session.browser;
  const ships = await (await fetch(`${session.app.url}api/ships`)).json();
  const ship = ships.owned.find((s) => s.warp?.research.length) ?? ships.owned[0];
  await resize(page, 1500);
  await open(page, `${session.app.url}#/ships?open=${ship.psid}`);
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-ship-id="${ship.psid}"]`).waitFor();
  await checkOverlay(page, panel, 'ship-detail', DESKTOP);
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
});

test('the resource help dialog fits every width', async () => {
  const { page } = session.browser;
  await resize(page, 1500);
  await open(page, `${session.app.url}#/research`);
  await page.locator('.rs-row [data-where]').first().click();
  const dialog = page.getByTestId('guide-dialog');
  await dialog.waitFor();
  await dialog.locator('.panel-title').waitFor();
  await checkOverlay(page, dialog, 'resource-help', PHONE);
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
});

test('alert titles show whole in the bell\'s list at every width', async () => {
  const { page } = session.browser;
  const now = Math.floor(Date.now() / 1000);
  const events = [
    { id: 3, t: now - 60, kind: 'faction', level: 'warn', title: 'Your standing with the Thessarine Compact drops to Unfriendly after the next mission', body: 'Finishing “Broken Accord” lowers it by 2,500.' },
    { id: 2, t: now - 3600, kind: 'timer', level: 'info', title: 'Research finished: Advanced Warp Field Calibration', body: 'Start the next research from the Research tab.' },
    { id: 1, t: now - 7200, kind: 'mod', level: 'serious', title: 'Mod update', body: 'A new version of the mod is out.' },
  ];
  await page.route('**/api/alerts?*', (route) => route.fulfill({ json: { events, latest: 3, warnings: [] } }));
  try {
    await resize(page, 1500);
    await open(page, `${session.app.url}#/overview`);
    await page.getByTestId('overview-answer').waitFor();
    await page.getByTestId('alerts-bell').click();
    const popover = page.getByTestId('alerts-popover');
    await popover.locator('.alert-item').nth(2).waitFor();
    for (const width of PHONE) {
      await resize(page, width);
      const cut = await popover.locator('.alert-title').evaluateAll((els) => els.filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => e.textContent));
      assert.deepEqual(cut, [], `at ${width} px`);
      assert.deepEqual(await popover.locator('.alert-title').allTextContents(), events.map((e) => e.title));
    }
    await checkOverlay(page, popover, 'alerts', PHONE);
    await page.keyboard.press('Escape');
  } finally {
    await page.unroute('**/api/alerts?*');
  }
});
