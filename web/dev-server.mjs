// A stand-in dashboard API for working on the pages without the C++ app:
// serves app/dashboard/static and answers the routes the pages use with the
// documented shapes, keeping preferences in memory. Never used by the tests.
//   node web/dev-server.mjs [port] [--no-catalog] [--slow-start]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const staticDir = path.join(root, 'app', 'dashboard', 'static');
const port = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 8271);
const noCatalog = process.argv.includes('--no-catalog');
const started = Date.now();
const slowStart = process.argv.includes('--slow-start');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json', '.webmanifest': 'application/manifest+json' };
let prefs = {};
let autostart = false;
let refresh = { running: false, last: null, ok: null, output: '' };
let catalogVersion = noCatalog ? null : '2026.12.3';

const json = (res, status, body) => {
  const text = JSON.stringify(body);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
};

function runRefresh() {
  refresh = { running: true, last: null, ok: null, output: '', progress: 'Starting...' };
  const lines = ['catalog version 2026.12.4 (new)'];
  for (let i = 250; i <= 1200; i += 250) lines.push(`  summaries+translations: ${Math.min(i, 1032)}/1032`);
  for (let i = 250; i <= 3300; i += 250) lines.push(`  mission details: ${Math.min(i, 3217)}/3217`);
  lines.push('done');
  let i = 0;
  const t = setInterval(() => {
    const line = lines[i++].trim();
    refresh.progress = line;
    refresh.output = (refresh.output + line + '\n').slice(-2000);
    if (i >= lines.length) {
      clearInterval(t);
      refresh.running = false;
      refresh.ok = true;
      refresh.last = Date.now() / 1000;
      catalogVersion = '2026.12.4';
    }
  }, 400);
}

http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const p = url.pathname;
  if (req.method === 'POST') {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const data = body ? JSON.parse(body) : {};
      if (p === '/api/prefs') {
        prefs = { ...prefs, ...data };
        return json(res, 200, prefs);
      }
      if (p === '/api/settings/autostart') return json(res, 200, { autostart: (autostart = !!data.on) });
      if (p === '/api/settings/refresh-catalog') {
        if (refresh.running) return json(res, 200, { started: false });
        runRefresh();
        return json(res, 200, { started: true });
      }
      if (p === '/api/alerts/test') return json(res, 200, { id: 1, t: Date.now() / 1000, kind: 'test', title: 'Test alert', body: 'Alerts are working.', level: 'info' });
      json(res, 404, { error: 'not found' });
    });
    return;
  }
  if (p === '/api/version') return json(res, 200, { version: '1.3.0' });
  if (p === '/api/ready') {
    const t = Date.now() - started;
    if (slowStart && t < 4000) return json(res, 200, { ready: false, step: t < 2000 ? 'Loading game data…' : 'Loading research…' });
    return json(res, 200, { ready: true, step: '' });
  }
  if (p === '/api/ping') return json(res, 200, { synced_at: new Date(Date.now() - 180000).toISOString().replace('Z', '+00:00'), build: '1.3.0-dev' });
  if (p === '/api/prefs') return json(res, 200, prefs);
  if (p === '/api/settings')
    return json(res, 200, { autostart, refresh, show_art: true, alerts: true, synced_at: null, catalog_version: catalogVersion, app_version: '1.3.0', data_dir: '/home/player/AppData/Local/Quenlow', has_state: true });
  if (p.startsWith('/api/')) {
    if (!catalogVersion) return json(res, 503, { error: 'catalog_missing' });
    return json(res, 404, { error: 'not found' });
  }
  const file = path.resolve(staticDir, p === '/' ? 'index.html' : p.replace(/^\/+/, ''));
  if (!file.startsWith(staticDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return json(res, 404, { error: 'not found' });
  const bytes = fs.readFileSync(file);
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'Content-Length': bytes.length });
  res.end(bytes);
}).listen(port, '127.0.0.1', () => console.log(`dev dashboard on http://127.0.0.1:${port}/`));
