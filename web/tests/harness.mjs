// Starts the real Quenlow app on free ports with a throw-away data folder and
// drives Debian's Chromium against it. Everything started here is stopped again,
// also when a test fails.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
/** The front end's own folder (its sources, packages and tests). */
export const WEB = path.join(ROOT, 'web');
export const SCREENSHOTS = path.join(ROOT, 'build', 'screenshots');
const BIN_DIR = process.env.QUENLOW_BIN_DIR ? path.resolve(process.env.QUENLOW_BIN_DIR) : path.join(ROOT, 'build', 'asan');
const CHROMIUM = process.env.QUENLOW_CHROMIUM ?? '/usr/bin/chromium';
const START_TIMEOUT_MS = 15000;

export const WIDE = { width: 1500, height: 950 };
export const NARROW = { width: 960, height: 640 };

const live = new Set();
process.on('exit', () => {
  for (const child of live) killTree(child, 'SIGKILL');
});

function killTree(child, signal) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try {
    // The app runs in its own process group, so its helper processes go too.
    if (process.platform !== 'win32') process.kill(-child.pid, signal);
    else child.kill(signal);
  } catch {
    /* already gone */
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function answersVersion(url) {
  try {
    const res = await fetch(`${url}api/version`, { signal: AbortSignal.timeout(1000) });
    if (!res.ok) return false;
    return typeof (await res.json()).version === 'string';
  } catch {
    return false;
  }
}

// A built program of the build folder under test (the app, the catalog generator, the demo seeder).
export function binPath(program) {
  return path.join(BIN_DIR, program + (process.platform === 'win32' ? '.exe' : ''));
}

async function launch(program, args, env, logFile) {
  const exe = binPath(program);
  if (!fs.existsSync(exe)) return { child: null, reason: `${exe} does not exist (build it first)` };
  const log = fs.openSync(logFile, 'a');
  const child = spawn(exe, args, { env, stdio: ['ignore', log, log], detached: process.platform !== 'win32' });
  fs.closeSync(log);
  live.add(child);
  child.on('exit', () => live.delete(child));
  const url = `http://127.0.0.1:${env.VRK_DASHBOARD_PORT}/`;
  const deadline = Date.now() + START_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) break;
    if (await answersVersion(url)) return { child, url };
    await new Promise((r) => setTimeout(r, 100));
  }
  await stopChild(child);
  return { child: null, reason: `${program} did not serve the dashboard` };
}

async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  killTree(child, 'SIGTERM');
  const timer = setTimeout(() => killTree(child, 'SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
}

/**
 * Starts the app with a fresh data folder. `seed(dataDir)` may write files
 * into the folder before the start; `env()`, called after it, adds environment variables.
 */
export async function startApp({ seed, env: extraEnv } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-web-'));
  if (seed) await seed(dataDir);
  const env = {
    ...process.env,
    HOLLIN_DATA: dataDir,
    // The app folder with the built pages; QUENLOW_APP_DIR points at another build of them (to compare looks).
    HL_APP_DIR: process.env.QUENLOW_APP_DIR ? path.resolve(process.env.QUENLOW_APP_DIR) : path.join(ROOT, 'app'),
    VRK_DASHBOARD_PORT: String(await freePort()),
    VRK_RECEIVER_PORT: String(await freePort()),
    HL_NO_TRAY: '1',
    HL_NO_WATCHER: '1',
    // Start-with-the-computer entries go to a folder of the test, never the user's own.
    HL_STARTUP_DIR: path.join(dataDir, 'startup'),
    ...(extraEnv ? extraEnv() : {}),
  };
  const logFile = path.join(dataDir, 'test-run.log');
  const tries = [
    ['quenlow', ['--background']],
    ['quenlow-dashboard', []],
  ];
  const reasons = [];
  for (const [program, args] of tries) {
    const started = await launch(program, args, env, logFile);
    if (started.child) {
      return {
        url: started.url,
        dataDir,
        program,
        log: () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : ''),
        stop: async () => {
          await stopChild(started.child);
          fs.rmSync(dataDir, { recursive: true, force: true });
        },
      };
    }
    reasons.push(started.reason);
  }
  const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8').slice(-2000) : '';
  fs.rmSync(dataDir, { recursive: true, force: true });
  throw new Error(`Couldn't start the app: ${reasons.join('; ')}\n${log}`);
}

/** Headless Chromium with a fresh profile; never downloads a browser. */
export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: WIDE,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const errors = [];
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (e) => errors.push(e.message));
  return {
    context,
    page,
    /** Script errors seen on the page so far. */
    errors,
    close: async () => {
      await context.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The set-up every browser test file shares: before its tests, the app (seeded by `seed`; none
 * with `app: false`) and a browser (none with `browser: false`); after them, both stopped. The
 * returned object holds `app` and `browser` once they run.
 */
export function appAndBrowser({ seed, env, app = true, browser = true } = {}) {
  const session = { app: null, browser: null };
  before(async () => {
    if (app) session.app = await startApp({ seed, env });
    if (browser) session.browser = await startBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.app?.stop();
  });
  return session;
}

// Rules the pages keep besides every serious or critical one: one main landmark, one banner and
// a level-one heading.
const ALSO_REQUIRED = new Set(['landmark-one-main', 'landmark-no-duplicate-banner', 'page-has-heading-one']);
const AXE = path.join(WEB, 'node_modules', 'axe-core', 'axe.min.js');

/** Runs axe on the page as it is now and fails on any serious or critical finding. */
export async function expectAccessible(page, what) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical' || ALSO_REQUIRED.has(v.id));
  const report = bad.map((v) => `${v.id} (${v.impact}): ${v.help}\n${v.nodes.slice(0, 5).map((n) => `    ${n.target.join(' ')}: ${n.failureSummary.replace(/\s+/g, ' ')}`).join('\n')}`);
  if (report.length) throw new Error(`${what}: accessibility problems\n  ${report.join('\n  ')}`);
}

/** Saves the page at both review sizes as build/screenshots/<name>-<w>x<h>.png. */
export async function snap(page, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const before = page.viewportSize();
  for (const size of [WIDE, NARROW]) {
    await page.setViewportSize(size);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.screenshot({ path: path.join(SCREENSHOTS, `${name}-${size.width}x${size.height}.png`), animations: 'disabled' });
  }
  if (before) await page.setViewportSize(before);
}

/** Writes the smallest catalog the app takes as present. */
export function seedCatalogMarker(dataDir, version = 'test-1') {
  fs.mkdirSync(path.join(dataDir, 'catalog'), { recursive: true });
  fs.writeFileSync(path.join(dataDir, 'catalog', 'version.txt'), version);
}

/** Polls a condition in the test process until it holds. */
export async function until(check, { timeout = 10000, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Loads a page from scratch (a plain goto to the same address with a new hash would not reload). */
export async function open(page, url) {
  await page.goto('about:blank');
  await page.goto(url);
}
