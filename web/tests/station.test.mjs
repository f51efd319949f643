// The Station tab on the demo account: the answer first, buildings grouped by state with their
// requirements and costs, the filter, "Where to get it", and the Ops path planner up to any level.
// Seed 3's account is at Operations 22 of the small catalog's 30 levels, so there is a path to plan.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

const session = appAndBrowser({
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small', '--seed', '3'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  },
});

const api = async (route) => (await fetch(`${session.app.url}${route}`)).json();

test('the Station tab answers how many upgrades are ready, then lists every building by state', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/station');
  const ready = view.counts.ready ?? 0;
  await open(page, `${session.app.url}#/station`);
  const answer = page.getByTestId('station-answer');
  await answer.waitFor();
  assert.equal(await answer.textContent(), ready ? `${ready} ${ready === 1 ? 'upgrade' : 'upgrades'} ready now` : 'No upgrade ready now');
  // One group per state that occurs, in the API's order, each with its rows.
  const groups = await page.locator('[data-group]').evaluateAll((els) => els.map((e) => [e.dataset.group, e.querySelectorAll('[data-building]').length]));
  assert.deepEqual(groups, Object.entries(view.counts));
  const first = view.buildings[0];
  assert.equal(await page.locator('[data-building]').first().getAttribute('data-building'), String(first.id));
  // Requirement chips say met or not in words too.
  const unmet = view.buildings.find((b) => b.next?.requirements.some((r) => r.met === false));
  if (unmet) assert.ok((await page.locator(`[data-building="${unmet.id}"] [data-met=false]`).count()) > 0);
  await snap(page, 'station');
  await expectAccessible(page, 'station');

  // The filter matches as you type.
  const name = view.buildings.find((b) => b.state !== 'maxed')?.name ?? first.name;
  await page.getByLabel('Filter buildings').fill(name);
  const shown = await page.locator('[data-building]').count();
  assert.ok(shown >= 1 && shown < view.buildings.length, `filtering on ${name} leaves ${shown}`);
  await page.getByLabel('Filter buildings').fill('zzzz-nothing');
  await page.getByText('Nothing matches').waitFor();
  await page.getByLabel('Filter buildings').fill('');
  assert.deepEqual(errors, []);
});

test('the Ops path planner plans the next level by default and reaches any level', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/station');
  const next = await api('api/ops_path');
  assert.equal(next.target, view.ops + 1);
  await open(page, `${session.app.url}#/station/path`);
  const answer = page.getByTestId('ops-path-answer');
  await answer.waitFor();
  assert.match(await answer.textContent(), new RegExp(`^Operations ${next.target}: ${next.steps.length} upgrades?, `));
  assert.equal(await page.getByTestId('ops-target').inputValue(), String(view.ops + 1));

  // The highest level in the picker.
  const options = await page.getByTestId('ops-target').locator('option').evaluateAll((els) => els.map((e) => Number(e.value)));
  const top = Math.max(...options);
  const far = await api(`api/ops_path?target=${top}`);
  assert.equal(far.target, top);
  await page.getByTestId('ops-target').selectOption(String(top));
  await page.getByText(new RegExp(`^Operations ${top}: `)).waitFor();
  assert.match(await answer.textContent(), new RegExp(`^Operations ${top}: ${far.steps.length.toLocaleString('en-US')} upgrades, `));

  // The first step whose running total passes what the account has, and of what.
  const totals = new Map();
  let firstShort = null;
  far.steps.forEach((s, i) => {
    for (const c of s.costs) {
      const before = totals.get(c.id) ?? 0;
      totals.set(c.id, before + c.need);
      if (!firstShort && before + c.need > c.have) firstShort = { step: i + 1, name: s.name, level: s.level, resource: c.name };
    }
  });
  const shortText = await page.getByTestId('ops-path-short').textContent();
  if (firstShort) {
    assert.ok(shortText.startsWith(`Step ${firstShort.step} (${firstShort.name} → ${firstShort.level}) is the first that runs short: `), shortText);
    assert.ok(shortText.includes(firstShort.resource), shortText);
  } else {
    assert.equal(shortText, 'You have every resource the whole path needs.');
  }
  // Every step in order, the Operations upgrade last.
  assert.equal(await page.locator('table[aria-label="Ops path steps"]').getAttribute('aria-rowcount'), String(far.steps.length + 1));
  // A short total opens where to get it.
  const short = far.total_costs.find((c) => c.have < c.need);
  assert.ok(short, 'the whole path needs more than the account has');
  await page.locator(`[data-total="${short.id}"] [data-where]`).click();
  const dialog = page.getByTestId('guide-dialog');
  await dialog.waitFor();
  await dialog.getByText(short.name).first().waitFor();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await snap(page, 'station-ops-path');
  await expectAccessible(page, 'station-ops-path');
  assert.deepEqual(errors, []);
});
