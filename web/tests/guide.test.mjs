// The mission guide in the page: a mission's step help, "where to get it" for a resource step,
// the research path it leads to, and Escape closing one dialog at a time, on the demo account.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { appAndBrowser, binPath, expectAccessible, open, snap } from './harness.mjs';

const RESOURCE_STEP = new Set([8, 16, 19]);
const UNKNOWN = 4242424242;

// Found in the seeded catalog: a mission with two resource steps. The first is pointed at the
// Ascend Key (which comes from research), the second keeps its own resource.
let mission; // { id, keyStep, otherStep: task ids }
let ascendKey; // resource id
let research; // { id, name }: Rapid Ascension
let unknownMission; // a mission whose resource step names no known resource
let chain; // { id, pre }: a research and the research it needs first

function readJson(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function resourceIdByName(catalog, name) {
  const names = new Map(readJson(path.join(catalog, 'translations', 'materials.json')).filter((t) => t.key === 'resource_name').map((t) => [String(t.id), t.text]));
  const found = readJson(path.join(catalog, 'summary', 'resource.json')).find((r) => names.get(String(r.loca_id)) === name);
  assert.ok(found, `the sample catalog has ${name}`);
  return found.id;
}

function seed(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
  const catalog = path.join(dataDir, 'catalog');
  ascendKey = resourceIdByName(catalog, 'Ascend Key');
  const researchNames = new Map(readJson(path.join(catalog, 'translations', 'research.json')).filter((t) => t.key === 'research_project_name').map((t) => [String(t.id), t.text]));
  const rapid = readJson(path.join(catalog, 'summary', 'research.json')).find((r) => researchNames.get(String(r.loca_id)) === 'Rapid Ascension');
  assert.ok(rapid, 'the sample catalog has Rapid Ascension');
  research = { id: rapid.id, name: 'Rapid Ascension' };

  const dir = path.join(catalog, 'mission');
  for (const file of fs.readdirSync(dir).sort()) {
    const detail = readJson(path.join(dir, file));
    const steps = Object.entries(detail.tasks ?? {}).filter(([, t]) => RESOURCE_STEP.has(t.type) && t.attributes?.resource_id && t.attributes.resource_id !== ascendKey);
    if (steps.length < 2) continue;
    const [[keyStep, task]] = steps;
    task.attributes.resource_id = ascendKey;
    task.attributes.resource_amount = 3;
    fs.writeFileSync(path.join(dir, file), JSON.stringify(detail));
    mission = { id: detail.id, keyStep, otherStep: steps[1][0], otherResource: steps[1][1].attributes.resource_id };
    break;
  }
  assert.ok(mission, 'the sample catalog has a mission with two resource steps');
  // Another mission asks for a resource the game data doesn't have.
  for (const file of fs.readdirSync(dir).sort()) {
    const detail = readJson(path.join(dir, file));
    if (detail.id === mission.id) continue;
    const task = Object.values(detail.tasks ?? {}).find((t) => RESOURCE_STEP.has(t.type) && t.attributes?.resource_id);
    if (!task) continue;
    task.attributes.resource_id = UNKNOWN;
    fs.writeFileSync(path.join(dir, file), JSON.stringify(detail));
    unknownMission = detail.id;
    break;
  }
  assert.ok(unknownMission, 'the sample catalog has a second mission with a resource step');

  // The demo account is rich; make it short of the key and of what its research costs, and keep
  // that research waiting on a building, so the path has something to show.
  const approval = resourceIdByName(catalog, 'Ascension Commission Approval');
  const rapidFile = readJson(path.join(catalog, 'research', `${research.id}.json`));
  // The account has level 1; level 2 waits on a building.
  const building = (rapidFile.levels[1]?.requirements ?? []).find((q) => q.requirement_type === 'BuildingLevel');
  assert.ok(building, 'Rapid Ascension level 2 waits on a building');
  // A research with a prerequisite, both unresearched: a path of several steps.
  for (const file of fs.readdirSync(path.join(catalog, 'research')).sort()) {
    const r = readJson(path.join(catalog, 'research', file));
    const pre = (r.levels?.[0]?.requirements ?? []).find((q) => q.requirement_type === 'ResearchLevel');
    if (pre && fs.existsSync(path.join(catalog, 'research', `${pre.requirement_id}.json`))) {
      chain = { id: r.id, pre: pre.requirement_id };
      break;
    }
  }
  assert.ok(chain, 'the sample catalog has a research with a prerequisite');

  const stateFile = path.join(dataDir, 'state.json');
  const state = readJson(stateFile);
  const records = state.records;
  for (const rid of [ascendKey, approval]) records.resource[String(rid)] = { type: 'resource', rid, amount: 0 };
  records.module[String(building.requirement_id)] = { type: 'module', bid: building.requirement_id, level: building.requirement_level - 1 };
  records.research[String(research.id)] = { type: 'research', rid: research.id, level: 1 };
  for (const rid of [chain.id, chain.pre]) records.research[String(rid)] = { type: 'research', rid, level: 0 };
  fs.writeFileSync(stateFile, JSON.stringify(state));
}

const session = appAndBrowser({ seed });

const api = async (rel) => (await fetch(`${session.app.url}${rel}`)).json();
const dialog = (page) => page.getByTestId('guide-dialog');
const top = (page) => dialog(page).locator('.guide-entry:not([hidden])');

async function openMission(page, id) {
  await open(page, `${session.app.url}#/missions/all`);
  await page.getByTestId('missions-answer').waitFor();
  const detail = await api(`api/mission/${id}`);
  await page.locator('[data-filter]').fill(detail.name);
  // Names repeat across storylines; the row's key is the mission id.
  await page.locator(`tbody tr[data-key="${id}"]`).click();
  await page.getByTestId('detail-panel').locator(`[data-mission-id="${id}"]`).waitFor();
  return detail;
}

test("a mission shows each step's help: the first line leads, the rest as a list, nothing for a step without help", async () => {
  const { page, errors } = session.browser;
  const detail = await openMission(page, mission.id);
  const steps = page.getByTestId('detail-panel').locator('.ms-steps > li');
  assert.equal(await steps.count(), detail.steps.length);
  assert.ok(detail.steps.some((s) => s.how.length), 'the mission has help lines');
  for (const [i, s] of detail.steps.entries()) {
    const help = steps.nth(i).locator('[data-step-help]');
    const resource = typeof s.resource_id === 'number';
    if (!s.how.length && !resource) {
      assert.equal(await help.count(), 0, `step ${i} has no help`);
      continue;
    }
    if (s.how.length) assert.ok((await help.locator('.ms-how-lead').textContent()).endsWith(s.how[0]), `step ${i} leads with its first line`);
    assert.deepEqual(await help.locator('.ms-how li').allTextContents(), s.how.slice(1));
    assert.equal(await help.locator('[data-where]').count(), resource ? 1 : 0, `step ${i}: a resource step offers where to get it`);
  }
  await snap(page, 'guide-mission-steps');
  await expectAccessible(page, 'guide-mission-steps');
  assert.deepEqual(errors, []);
});

test('"where to get it" shows the own lines as status, the sources as a list, and closes with Escape', async () => {
  const { page, errors } = session.browser;
  await openMission(page, mission.id);
  const step = (await api(`api/mission/${mission.id}`)).steps.find((s) => s.resource_id === mission.otherResource);
  const want = await api(`api/resource_help?id=${step.resource_id}&need=${step.resource_amount}`);
  await page.locator(`.ms-steps [data-where="${mission.otherResource}"]`).first().click();

  const help = top(page).getByTestId('resource-help');
  await help.locator('.guide-status, .guide-tips, [data-testid=help-empty]').first().waitFor();
  assert.equal(await help.locator('.panel-title').textContent(), `Where to get ${want.name}`);
  const own = want.tips.filter((t) => t.startsWith('You '));
  assert.deepEqual(await help.locator('[data-own-line] > span:last-child').allTextContents(), own);
  const shown = (await help.locator('.guide-body').textContent()).replace(/\s+/g, ' ');
  for (const tip of want.tips.filter((t) => !t.startsWith('You ') && !t.startsWith('Best things'))) assert.ok(shown.includes(tip), `shows "${tip}"`);
  // The dialog holds the focus: Tab cycles inside it, and the tab keys don't act underneath.
  const inDialog = () => dialog(page).evaluate((d) => d.contains(document.activeElement));
  assert.ok(await inDialog());
  for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    assert.ok(await inDialog(), `focus stays in the dialog after ${key}`);
  }
  await page.keyboard.press('1');
  assert.equal(await page.evaluate(() => location.hash), `#/missions/all?open=${mission.id}`);
  await snap(page, 'guide-where-to-get');
  await expectAccessible(page, 'guide-where-to-get');

  // Escape closes the dialog only; the mission stays open underneath, focus back on the button.
  await page.keyboard.press('Escape');
  await dialog(page).waitFor({ state: 'detached' });
  await page.waitForFunction((rid) => document.activeElement?.getAttribute('data-where') === String(rid), mission.otherResource);
  assert.equal(await page.getByTestId('detail-panel').count(), 1);
  await page.keyboard.press('Escape');
  await page.getByTestId('detail-panel').waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});

test('a resource the game data lacks gives an error in words, and the dialog still closes', async () => {
  const { page, errors } = session.browser;
  await openMission(page, unknownMission);
  await page.locator(`.ms-steps [data-where="${UNKNOWN}"]`).first().click();
  const state = top(page).getByTestId('error-state');
  await state.waitFor();
  assert.match(await state.textContent(), new RegExp(`no resource with id ${UNKNOWN}`));
  await page.keyboard.press('Escape');
  await dialog(page).waitFor({ state: 'detached' });
  assert.deepEqual(errors, []);
});

test('a resource from research leads to its path, whose short entries have their own help; Escape goes back one at a time', async () => {
  const { page, errors } = session.browser;
  await openMission(page, mission.id);
  await page.locator(`.ms-steps [data-where="${ascendKey}"]`).first().click();

  const help = top(page).getByTestId('resource-help');
  await help.getByTestId('help-note').waitFor();
  const source = help.getByTestId('help-source');
  assert.equal(await source.getAttribute('target'), '_blank');
  assert.match(await source.getAttribute('rel'), /\bnoopener\b/);
  assert.match(await help.getByTestId('help-path').textContent(), /Rapid Ascension/);
  // The account holds none: its own line reads as a shortfall.
  assert.match(await help.locator('.guide-status-yellow').textContent(), /You have 0 of 3 Ascend Key/);
  await snap(page, 'guide-from-research');
  await expectAccessible(page, 'guide-from-research');

  await help.locator('[data-open-path]').click();
  const pathView = top(page).getByTestId('research-path');
  await pathView.getByTestId('path-answer').waitFor();
  const want = await api(`api/research_path?id=${research.id}`);
  assert.equal(await pathView.locator('.panel-title').textContent(), `Research path to ${want.target}`);
  assert.deepEqual(
    await pathView.locator('.guide-step-name').allTextContents(),
    want.steps.map((s) => s.name),
    'the steps in order, prerequisites first',
  );
  assert.ok(want.short.length, 'the demo account is short of something on this path');
  assert.deepEqual(await pathView.locator('[data-short]').evaluateAll((els) => els.map((e) => e.dataset.short)), want.short.map((s) => s.name));
  // Short costs are marked with a word, not colour alone.
  const shortCosts = want.steps.flatMap((s) => s.costs).filter((c) => c.have < c.need).length;
  assert.equal(await pathView.locator('tr.is-short .guide-short').count(), shortCosts);
  await snap(page, 'guide-research-path');
  await expectAccessible(page, 'guide-research-path');

  const first = want.short[0];
  await pathView.locator(`[data-short="${first.name}"] [data-where]`).click();
  await top(page).getByTestId('resource-help').locator('.panel-title', { hasText: `Where to get ${first.name}` }).waitFor();

  // Escape: back to the path, back to the first help, then closed; the mission panel stays.
  await page.keyboard.press('Escape');
  await top(page).getByTestId('research-path').waitFor();
  await page.keyboard.press('Escape');
  await top(page).getByTestId('resource-help').getByTestId('help-note').waitFor();
  await page.keyboard.press('Escape');
  await dialog(page).waitFor({ state: 'detached' });
  assert.equal(await page.getByTestId('detail-panel').count(), 1);
  assert.deepEqual(errors, []);
});

test('a research path opens by address, prerequisites first; an unknown research says so', async () => {
  const { page, errors } = session.browser;
  const want = await api(`api/research_path?id=${chain.id}`);
  assert.ok(want.steps.length >= 2 && want.steps[0].id === chain.pre, 'the prerequisite comes first');
  const cases = [
    [
      chain.id,
      async (view) => {
        await view.getByTestId('path-answer').waitFor();
        assert.equal(await view.locator('.panel-title').textContent(), `Research path to ${want.target}`);
        assert.deepEqual(await view.locator('[data-step]').evaluateAll((els) => els.map((e) => Number(e.dataset.step))), want.steps.map((s) => s.id));
        assert.deepEqual(await view.locator('.guide-step-name').allTextContents(), want.steps.map((s) => s.name));
        assert.equal(await view.locator('.guide-blocked li').count(), want.steps.flatMap((s) => s.blocked_by).length);
        await snap(page, 'guide-research-path-by-address');
        await expectAccessible(page, 'guide-research-path-by-address');
      },
    ],
    [999999999, async (view) => view.getByTestId('path-empty').waitFor()],
  ];
  for (const [id, check] of cases) {
    await open(page, `${session.app.url}#research_path/${id}`);
    const view = top(page).getByTestId('research-path');
    await view.locator('[data-testid=path-answer], [data-testid=path-empty]').first().waitFor();
    await check(view);
    // The address went back to a tab, so the tabs keep working underneath.
    assert.match(await page.evaluate(() => location.hash), /^#\/\w+/);
    await page.keyboard.press('Escape');
    await dialog(page).waitFor({ state: 'detached' });
  }
  assert.deepEqual(errors, []);
});
