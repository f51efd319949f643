// Tab switches in the browser at the full-scale sample: the time from a click on a tab to its content
// painted, once every tab's data is cached (each tab is visited once first). Prints the median and the
// slowest of a few rounds per tab.
//
//   QUENLOW_BIN_DIR=build/release node bench/tab_switch.mjs [rounds]
import { execFileSync } from 'node:child_process';
import { binPath, startApp, startBrowser } from '../web/tests/harness.mjs';

const ROUNDS = Number(process.argv[2] ?? 7);
const TARGET_MS = 150;

// The tabs and what shows that a tab's content is on screen (not its loading skeleton).
const TABS = [
  ['overview', '[data-testid=overview-answer]'],
  ['missions', '[data-testid=whats-next-answer]'],
  ['station', '[data-testid=station-answer]'],
  ['research', '[data-testid=research-answer]'],
  ['settings', '[data-testid=settings]'],
];

function seed(dataDir) {
  execFileSync(binPath('quenlow-demo-seed'), ['--scale', 'full'], { env: { ...process.env, HOLLIN_DATA: dataDir }, stdio: 'ignore' });
}

/** Clicks the tab and resolves, in the page, once its content is there and the frame after it is painted. */
async function switchTo(page, tab, selector) {
  return page.evaluate(
    ({ tab, selector }) =>
      new Promise((resolve, reject) => {
        const start = performance.now();
        const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
        const ready = () => document.querySelector(`#view[data-view=${tab}]`) && document.querySelector(selector) && !document.querySelector('#view .skeleton');
        const watch = new MutationObserver(() => {
          if (!ready()) return;
          watch.disconnect();
          done();
        });
        watch.observe(document.body, { childList: true, subtree: true, attributes: true });
        document.getElementById(`tab-${tab}`).click();
        if (ready()) {
          watch.disconnect();
          done();
        }
        setTimeout(() => reject(new Error(`${tab} did not show within 10 s`)), 10000);
      }),
    { tab, selector },
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await startApp({ seed });
const browser = await startBrowser();
try {
  const { page } = browser;
  await page.goto(`${app.url}#/overview`);
  await page.waitForSelector('[data-testid=overview-answer]', { timeout: 60000 });
  // Every tab once, so its data is fetched and the server's cache is warm.
  for (const [tab, selector] of TABS) {
    await page.click(`#tab-${tab}`);
    await page.waitForSelector(selector, { timeout: 60000 });
  }
  console.log(`Tab switches at the full-scale sample, ${ROUNDS} rounds (target: content within ${TARGET_MS} ms)`);
  const times = new Map(TABS.map(([tab]) => [tab, []]));
  for (let round = 0; round < ROUNDS; ++round) {
    for (const [tab, selector] of TABS) {
      // Start each switch from another tab.
      if (await page.evaluate((t) => document.querySelector('#view')?.dataset.view === t, tab)) continue;
      times.get(tab).push(await switchTo(page, tab, selector));
    }
  }
  for (const [tab, list] of times) {
    if (!list.length) continue;
    const p50 = median(list);
    const max = Math.max(...list);
    console.log(`  ${tab.padEnd(10)} median ${p50.toFixed(1).padStart(6)} ms  slowest ${max.toFixed(1).padStart(6)} ms  ${max <= TARGET_MS ? 'ok' : 'OVER'}`);
  }
} finally {
  await browser.close();
  await app.stop();
}
