// Research on the demo account: the answer and the suggestions with why first, every tree with its
// progress, the filter across trees, and a project's detail with its levels, what it unlocks and
// "Where to get it" for a cost it is short of.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

const readJson = (file) => JSON.parse(fs.readFileSync(file, 'utf8'));

function seed(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  // The demo account is rich: leave it 1,000 Parsteel, so the dearer levels wait on resources.
  const catalog = path.join(dataDir, 'catalog');
  const names = new Map(readJson(path.join(catalog, 'translations', 'materials.json')).filter((t) => t.key === 'resource_name').map((t) => [String(t.id), t.text]));
  const parsteel = readJson(path.join(catalog, 'summary', 'resource.json')).find((r) => names.get(String(r.loca_id)) === 'Parsteel');
  assert.ok(parsteel, 'the sample catalog has Parsteel');
  const stateFile = path.join(dataDir, 'state.json');
  const state = readJson(stateFile);
  state.records.resource[String(parsteel.id)] = { type: 'resource', rid: parsteel.id, amount: 1000 };
  fs.writeFileSync(stateFile, JSON.stringify(state));
}

const session = appAndBrowser({ seed });
const api = async (rel) => (await fetch(`${session.app.url}${rel}`)).json();

test('the answer and the suggestions with why come first, then every tree', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/research');
  await open(page, `${session.app.url}#/research`);
  const answer = page.getByTestId('research-answer');
  await answer.waitFor();
  assert.match(await answer.textContent(), new RegExp(`^${view.counts.ready ?? 0} ready to start`));

  assert.ok(view.recommended.length > 0 && view.recommended.length <= 12, 'the demo account has suggestions');
  const items = page.getByTestId('research-suggestions').locator('li');
  assert.equal(await items.count(), view.recommended.length);
  assert.equal(Number(await items.first().getAttribute('data-suggested')), view.recommended[0]);
  for (const why of await page.locator('[data-why]').allTextContents()) assert.match(why, /power an hour|instant/);

  // Suggestions sit above the trees.
  const suggestY = (await page.getByTestId('research-suggestions').boundingBox()).y;
  const treeY = (await page.locator('.rs-tree').first().boundingBox()).y;
  assert.ok(suggestY < treeY);
  const trees = await page.locator('.rs-tree').evaluateAll((els) => els.map((e) => e.getAttribute('data-tree')));
  assert.deepEqual(trees, view.trees.map((t) => t.tree), 'every tree, in the view order');
  assert.equal(await page.locator('.rs-tree [role=progressbar]').count(), view.trees.length);
  await snap(page, 'research');
  await expectAccessible(page, 'research');

  // On a wide window a tree can show its own grid, each project at its row and column.
  const first = page.locator('.rs-tree').first();
  await first.locator('.rs-grid-toggle').click();
  const cells = first.locator('.rs-grid-cell');
  await cells.first().waitFor();
  const tree = view.nodes.filter((n) => n.tree === view.trees[0].tree);
  assert.equal(await cells.count(), tree.length);
  const placed = tree.find((n) => (n.row ?? 0) > 0) ?? tree[0];
  const style = await first.locator(`.rs-grid-cell[data-node="${placed.id}"]`).evaluate((e) => [getComputedStyle(e).gridRowStart, getComputedStyle(e).gridColumnStart]);
  assert.deepEqual(style, [String((placed.row ?? 0) + 1), String((placed.col ?? 0) + 1)]);
  await snap(page, 'research-grid');
  await first.locator('.rs-grid-toggle').click();
  assert.deepEqual(errors, []);
});

test('the filter narrows every tree as you type', async () => {
  const { page } = session.browser;
  const view = await api('api/research');
  await open(page, `${session.app.url}#/research`);
  await page.getByTestId('research-answer').waitFor();
  // A name that only one project has.
  const counts = new Map();
  for (const n of view.nodes) counts.set(n.name, (counts.get(n.name) ?? 0) + 1);
  const target = view.nodes.find((n) => counts.get(n.name) === 1 && !view.nodes.some((o) => o !== n && o.name.toLowerCase().includes(n.name.toLowerCase())));
  assert.ok(target, 'a project with a name of its own');
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('/');
  await page.keyboard.type(target.name);
  await page.waitForFunction(() => document.querySelectorAll('.rs-tree').length === 1);
  assert.equal(await page.locator('.rs-row').count(), 1);
  assert.equal(Number(await page.locator('.rs-row').getAttribute('data-node')), target.id);
  assert.match(await page.getByTestId('research-matches').textContent(), /^1 of /);
  await page.keyboard.type(' no such thing');
  await page.getByTestId('research-empty').waitFor();
  await page.keyboard.press('Escape');
  await page.waitForFunction((n) => document.querySelectorAll('.rs-tree').length === n, view.trees.length);
});

test('a project opens with its levels and unlocks; a short cost asks where to get it', async () => {
  const { page, errors } = session.browser;
  const view = await api('api/research');
  const short = view.nodes.find((n) => n.state === 'needs_resources');
  assert.ok(short, 'short of Parsteel, some research waits on resources');
  await open(page, `${session.app.url}#/research`);
  await page.getByTestId('research-answer').waitFor();
  await page.locator(`[data-count-state=needs_resources]`).click();
  await page.locator(`.rs-row[data-node="${short.id}"]`).click();
  const panel = page.getByTestId('detail-panel');
  await panel.locator(`[data-research-id="${short.id}"]`).waitFor();
  const levels = panel.getByTestId('research-levels');
  await levels.waitFor();
  const project = await api(`api/research/${short.id}`);
  assert.equal(await levels.locator('tbody tr').count(), project.levels.length);
  assert.equal(await panel.locator('[data-section=unlocks] li').count(), project.unlocks.length);
  await snap(page, 'research-detail');
  await expectAccessible(page, 'research detail');

  const missing = short.next.costs.find((c) => c.have < c.need);
  await panel.locator(`.rs-costs [data-where="${missing.id}"]`).click();
  const help = page.getByTestId('resource-help');
  await help.waitFor();
  assert.equal(Number(await help.getAttribute('data-resource-id')), missing.id);
  await page.keyboard.press('Escape');
  await help.waitFor({ state: 'detached' });
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});
