// The shared table, badge and detail panel in a real browser: long lists stay
// virtualised, sorting and filtering work, and the panel closes with Escape.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as esbuild from 'esbuild';
import { appAndBrowser, snap, WEB } from './harness.mjs';

const session = appAndBrowser({ app: false });
let dir;
let html;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlow-components-'));
  const out = path.join(dir, 'page.js');
  await esbuild.build({
    entryPoints: [path.join(WEB, 'tests', 'fixtures', 'components.tsx')],
    bundle: true, format: 'iife', outfile: out, jsx: 'automatic', jsxImportSource: 'preact', logLevel: 'error',
    nodePaths: [path.join(WEB, 'node_modules')],
  });
  const css = await esbuild.build({ entryPoints: [path.join(WEB, 'src', 'styles', 'style.css')], bundle: true, write: false, logLevel: 'error' });
  const theme = fs.readFileSync(path.join(WEB, 'src', 'styles', 'theme.css'), 'utf8');
  html = `<!doctype html><html><head><meta charset="utf-8"><style>${theme}</style><style>${css.outputFiles[0].text}</style></head><body><div id="app"></div><script>${fs.readFileSync(out, 'utf8')}</script></body></html>`;
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const bodyRows = (page) => page.locator('.data-table tbody tr:not(.spacer)');
const firstCell = async (page) => (await bodyRows(page).first().locator('td').first().textContent()).trim();

test('a long table renders only the rows in view and scrolls to the end', async () => {
  const { page } = session.browser;
  await page.setContent(html);
  await page.getByText('5,000 rows').waitFor();
  const rendered = await bodyRows(page).count();
  assert.ok(rendered > 10 && rendered < 120, `rendered ${rendered} of 5,000 rows`);
  await page.locator('.table-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.getByRole('cell', { name: 'Orun mission 5000' }).waitFor();
  assert.ok((await bodyRows(page).count()) < 120);
  await snap(page, 'component-table');
  assert.deepEqual(session.browser.errors, []);
});

test('headers sort both ways and the filter matches as you type', async () => {
  const { page } = session.browser;
  await page.setContent(html);
  const idHeader = page.getByRole('button', { name: 'Id' });
  await idHeader.click();
  assert.equal(await firstCell(page), '1');
  await idHeader.click();
  assert.equal(await firstCell(page), '5000');
  assert.equal(await page.locator('th[aria-sort=descending]').count(), 1);

  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-filter')), true);
  await page.keyboard.type('aster 4998');
  await page.getByText('1 of 5,000').waitFor();
  assert.equal(await bodyRows(page).count(), 1);
  await page.keyboard.type('x');
  await page.getByText('Nothing matches “aster 4998x”.').waitFor();
  await page.keyboard.press('Escape');
  await page.getByText('5,000 rows').waitFor();
});

test('a row opens the detail panel; Escape closes it and gives focus back', async () => {
  const { page } = session.browser;
  await page.setContent(html);
  const row = bodyRows(page).nth(2);
  await row.focus();
  await page.keyboard.press('Enter');
  const panel = page.getByTestId('detail-panel');
  await panel.waitFor();
  assert.match(await panel.textContent(), /Aster mission 3/);
  assert.match(await panel.textContent(), /Soon/, 'the badge says its status in words');
  await snap(page, 'component-detail');
  // Wide windows keep the list visible beside the panel; narrow ones give it the whole width.
  await page.setViewportSize({ width: 1500, height: 950 });
  assert.ok((await panel.boundingBox()).x > 900);
  await page.setViewportSize({ width: 960, height: 640 });
  assert.equal((await panel.boundingBox()).x, 0);
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  // Focus goes back once the panel's clean-up has run, just after it leaves the page.
  await page
    .waitForFunction(() => document.activeElement?.getAttribute('aria-rowindex') === '4', null, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-rowindex')), '4');
});
