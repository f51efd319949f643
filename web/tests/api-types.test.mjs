// The pages' types for the app's JSON replies, checked by the TypeScript compiler against real
// replies of the running app on the demo account: a field renamed, dropped, added or of another
// type on either side fails here, not in a player's browser.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { appAndBrowser, binPath, WEB } from './harness.mjs';

const TSC = path.join(WEB, 'node_modules', '.bin', 'tsc');
// Where each reply type lives, relative to web/src.
const TYPES = {
  Ready: 'shell-types',
  Ping: 'shell-types',
  Prefs: 'lib/prefs',
  AppSettings: 'pages/settings/system',
  AutostartAnswer: 'pages/settings/system',
  MissionList: 'pages/missions/types',
  MissionDetail: 'pages/missions/types',
  WhatsNext: 'pages/missions/types',
  Completion: 'pages/missions/types',
  ResourceHelp: 'pages/guide/types',
  ResearchPath: 'pages/guide/types',
  ResearchView: 'pages/research/types',
  ResearchProject: 'pages/research/types',
  OfficersView: 'pages/officers/types',
  ShipsView: 'pages/ships/types',
  WebpairStatus: 'pages/settings/website',
  ArtifactsView: 'pages/artifacts/types',
  ArtifactDetail: 'pages/artifacts/types',
  HistorySeries: 'pages/overview/types',
  FactionsView: 'pages/factions/types',
  SetupStatus: 'pages/setup/types',
  GameDirAnswer: 'pages/setup/types',
  BrowseAnswer: 'pages/setup/types',
  ConnectAnswer: 'pages/setup/types',
  HudSummary: 'hud/types',
};
// Replies the pages may still read when they hold none of what they look for.
const EMPTY_PATH = 'Record<string, never>';

let catalog; // the seeded catalog folder, for picking research ids
const session = appAndBrowser({
  browser: false,
  seed: (dataDir) => {
    execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'small'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
    catalog = path.join(dataDir, 'catalog');
  },
});
let dir;
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-api-types-'));
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function call(route, body) {
  const res = await fetch(`${session.app.url}${route.replace(/^\//, '')}`, body === undefined ? {} : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal(res.status, 200, `${body === undefined ? 'GET' : 'POST'} ${route}`);
  return res.json();
}

/** Every JSON route the pages read, with the type each page reads it as. */
async function liveReplies() {
  const replies = [];
  const add = async (type, route, body) => {
    const data = await call(route, body);
    replies.push({ what: `${body === undefined ? 'GET' : 'POST'} ${route}`, type, data });
    return data;
  };
  await add('Ready', '/api/ready');
  await add('Ping', '/api/ping');
  await add('Prefs', '/api/prefs');
  await add('Prefs', '/api/prefs', {});
  await add('AppSettings', '/api/settings');
  await add('AutostartAnswer', '/api/settings/autostart', { on: false });
  const setup = await add('SetupStatus', '/api/setup/status');
  assert.equal(setup.complete, true, 'the demo counts as set up');
  await add('GameDirAnswer', '/api/setup/game_dir', { path: '' });
  await add('BrowseAnswer', '/api/setup/browse', {});
  await add('ConnectAnswer', '/api/setup/connect', {});
  const list = await add('MissionList', '/api/missions');
  await add('MissionList', '/api/missions?green=2&yellow=6');
  assert.ok(list.missions.length > 0, 'the demo account lists missions');
  for (const yellow of [3, 0, 40]) await add('WhatsNext', `/api/whats_next?yellow=${yellow}`);
  await add('Completion', '/api/completion');

  // Every mission's detail: between them they carry each kind of step, choice and storyline.
  const resources = new Map();
  for (const m of list.missions) {
    const detail = await add('MissionDetail', `/api/mission/${m.id}`);
    for (const s of detail.steps ?? []) {
      const id = s.resource_id ?? s.attributes?.resource_id;
      if (typeof id === 'number' && !resources.has(id)) resources.set(id, s.resource_amount ?? s.attributes?.resource_amount ?? null);
    }
  }
  assert.ok(resources.size > 0, 'some mission steps ask for a resource');
  for (const [id, need] of resources) await add('ResourceHelp', need === null ? `/api/resource_help?id=${id}` : `/api/resource_help?id=${id}&need=${need}`);

  const research = JSON.parse(fs.readFileSync(path.join(catalog, 'summary', 'research.json'), 'utf8'));
  let paths = 0;
  for (const r of research.slice(0, 40)) {
    const data = await call(`/api/research_path?id=${r.id}`);
    const found = typeof data.target === 'string';
    paths += found;
    replies.push({ what: `GET /api/research_path?id=${r.id}`, type: found ? 'ResearchPath' : EMPTY_PATH, data });
  }
  assert.ok(paths > 0, 'some research has a path');
  await add(EMPTY_PATH, '/api/research_path?id=999999999');

  const view = await add('ResearchView', '/api/research');
  assert.ok(view.nodes.length > 0, 'the demo account lists research');
  // A project of every state, and one of each kind of requirement.
  const picked = new Map();
  for (const n of view.nodes) {
    if (!picked.has(n.state)) picked.set(n.state, n.id);
    for (const r of n.next?.requirements ?? []) if (!picked.has(r.kind)) picked.set(r.kind, n.id);
  }
  for (const id of new Set(picked.values())) await add('ResearchProject', `/api/research/${id}`);
  await add('OfficersView', '/api/officers');
  // The progress history: all of it, the last week and the last half day.
  for (const query of ['', '?days=7', '?days=0.5']) await add('HistorySeries', `/api/history${query}`);
  await add('HudSummary', '/api/hud');
  const ships = await add('ShipsView', '/api/ships');
  assert.ok(ships.owned.length > 0, 'the demo account has ships');
  // The artifact list, and one artifact in full of every state and kind.
  const artifacts = await add('ArtifactsView', '/api/artifacts');
  assert.ok(artifacts.artifacts.length > 0, 'the demo catalog has artifacts');
  const sample = new Map();
  for (const a of artifacts.artifacts) for (const k of [a.state, a.kind]) if (!sample.has(k)) sample.set(k, a.id);
  for (const id of new Set(sample.values())) await add('ArtifactDetail', `/api/artifacts?id=${id}`);
  const factions = await add('FactionsView', '/api/factions');
  // Lists with members, so their members' types are checked too.
  assert.ok(factions.some((f) => f.warnings.length), 'the demo account has a faction warning');
  assert.ok(factions.some((f) => f.raise.length), 'some demo mission raises reputation');
  assert.ok(factions.some((f) => f.series.length), 'the demo history holds reputation');
  await add('WebpairStatus', '/api/webpair');
  return replies;
}

/** Writes one declaration a reply and type-checks them all at once; returns the errors of each. */
async function typeCheck(decls) {
  const lines = [];
  for (const [name, file] of Object.entries(TYPES)) lines.push(`import type { ${name} } from ${JSON.stringify(path.join(WEB, 'src', file))};`);
  const spans = decls.map((d, i) => {
    const first = lines.length + 1;
    lines.push(`// ${d.what}`);
    // One field a line, so an error names the very field.
    for (const line of `export const reply${i}: ${d.type} = ${JSON.stringify(d.data, null, 1)};`.split('\n')) lines.push(line);
    return { first, last: lines.length, errors: [] };
  });
  const file = path.join(dir, `replies-${Date.now()}.ts`);
  fs.writeFileSync(file, lines.join('\n') + '\n');
  const config = path.join(dir, 'tsconfig.json');
  fs.writeFileSync(config, JSON.stringify({ extends: path.join(WEB, 'tsconfig.json'), include: [], files: [file] }));
  const run = await promisify(execFile)(TSC, ['-p', config, '--noEmit', '--pretty', 'false'], { maxBuffer: 64 << 20 }).catch((e) => e);
  const out = `${run.stdout ?? ''}${run.stderr ?? ''}`;
  const stray = [];
  for (const line of out.split('\n')) {
    const m = /\((\d+),\d+\): error (TS\d+: .*)$/.exec(line);
    if (!m) continue;
    const at = Number(m[1]);
    const span = spans.find((s) => at >= s.first && at <= s.last);
    const text = `${m[2]}\n      at: ${lines[at - 1]?.trim()}`;
    if (span) span.errors.push(text);
    else stray.push(line);
  }
  assert.deepEqual(stray, [], 'the compiler found problems outside the replies (in the types themselves?)');
  if (run.code && !spans.some((s) => s.errors.length)) assert.fail(`tsc failed without a reported error:\n${out}`);
  return spans.map((s) => s.errors);
}

test("every reply the pages read matches the page's type exactly", { timeout: 240000 }, async () => {
  const replies = await liveReplies();
  const errors = await typeCheck(replies);
  const report = replies.flatMap((r, i) => (errors[i].length ? [`${r.what} as ${r.type}:\n    ${errors[i].join('\n    ')}`] : []));
  assert.deepEqual(report, [], report.join('\n'));
});

test('the check catches a renamed, dropped, added or retyped field', { timeout: 120000 }, async () => {
  const list = await call('/api/missions');
  const help = await call(`/api/resource_help?id=${list.missions.length ? (await firstResource(list)) : 0}`);
  const row = list.missions[0];
  const withRow = (change) => ({ ...list, missions: [change({ ...row })] });
  const cases = [
    ['a renamed field', 'MissionList', withRow(({ name, ...r }) => ({ ...r, title: name }))],
    ['a dropped field', 'MissionList', withRow(({ status, ...r }) => r)],
    ['an added field', 'MissionList', { ...list, total: list.missions.length }],
    ['a number sent as text', 'MissionList', withRow((r) => ({ ...r, level: String(r.level) }))],
    ['a status the page does not know', 'MissionList', withRow((r) => ({ ...r, status: 'postponed' }))],
    ['a list sent as one line', 'ResourceHelp', { ...help, tips: help.tips.join(' ') }],
    ['null where the page wants a list', 'MissionList', { ...list, missions: null }],
  ];
  const errors = await typeCheck(cases.map(([what, type, data]) => ({ what, type, data })));
  for (const [i, [what]] of cases.entries()) assert.ok(errors[i].length > 0, `${what} goes unnoticed`);
});

async function firstResource(list) {
  for (const m of list.missions) {
    const detail = await call(`/api/mission/${m.id}`);
    const step = (detail.steps ?? []).find((s) => typeof (s.resource_id ?? s.attributes?.resource_id) === 'number');
    if (step) return step.resource_id ?? step.attributes.resource_id;
  }
  assert.fail('no mission step asks for a resource');
}
