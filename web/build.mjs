// Bundles the dashboard's scripts and style sheet from web/src into the app folder's
// app/dashboard/static/ under the fixed names the server serves and stamps, and copies the design
// tokens (theme.css, linked on its own by index.html) beside them. `--watch` rebuilds on change.
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const src = path.join(root, 'web', 'src');
const out = path.join(root, 'app', 'dashboard', 'static');
const watch = process.argv.includes('--watch');

const common = {
  bundle: true,
  minify: !watch,
  sourcemap: 'linked',
  target: ['chrome110', 'edge110'],
  logLevel: 'warning',
  legalComments: 'none',
  absWorkingDir: root,
};

const builds = [
  {
    ...common,
    entryPoints: { app: path.join(src, 'main.tsx') },
    outdir: out,
    format: 'iife',
    jsx: 'automatic',
    jsxImportSource: 'preact',
  },
  { ...common, entryPoints: { map: path.join(src, 'map.ts') }, outdir: out, format: 'iife' },
  { ...common, entryPoints: { style: path.join(src, 'styles', 'style.css') }, outdir: out },
  // The overlay's widget pages, served from ov/.
  {
    ...common,
    entryPoints: { overlay: path.join(src, 'overlay', 'main.tsx') },
    outdir: path.join(out, 'ov'),
    format: 'iife',
    jsx: 'automatic',
    jsxImportSource: 'preact',
  },
  { ...common, entryPoints: { overlay: path.join(src, 'styles', 'overlay.css') }, outdir: path.join(out, 'ov') },
];

// The phone's HUD page: one self-contained hud.html, its script and styles inline, since the phone
// server serves nothing else. Written only when it changed, like the tokens below.
const hudTemplate = path.join(src, 'hud', 'hud.html');
const hudOut = path.join(out, 'hud.html');
function writeHud(files) {
  const text = (ext) => files.find((f) => f.path.endsWith(ext))?.text ?? '';
  // Inline code must not close its own element early.
  const script = text('.js').replace(/<\/(script)/gi, '<\\/$1');
  const style = text('.css').replace(/<\/(style)/gi, '<\\/$1');
  const html = fs
    .readFileSync(hudTemplate, 'utf8')
    .replace('/*hud-style*/', () => style)
    .replace('/*hud-script*/', () => script);
  if (fs.existsSync(hudOut) && fs.readFileSync(hudOut, 'utf8') === html) return;
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(hudOut, html);
}
builds.push({
  ...common,
  entryPoints: { hud: path.join(src, 'hud', 'main.tsx'), 'hud-style': path.join(src, 'hud', 'hud.css') },
  outdir: out,
  format: 'iife',
  jsx: 'automatic',
  jsxImportSource: 'preact',
  sourcemap: false,
  write: false,
  plugins: [
    {
      name: 'hud-html',
      setup(build) {
        build.onEnd((result) => {
          if (!result.errors.length) writeHud(result.outputFiles ?? []);
        });
      },
    },
  ],
});

// The tokens are served as they are. Written only when they changed: the server's build stamp
// follows the file's time, and a new stamp reloads every open page.
const theme = { from: path.join(src, 'styles', 'theme.css'), to: path.join(out, 'theme.css') };
function copyTheme() {
  const text = fs.readFileSync(theme.from);
  if (fs.existsSync(theme.to) && fs.readFileSync(theme.to).equals(text)) return;
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(theme.to, text);
}

copyTheme();
if (watch) {
  for (const b of builds) await (await esbuild.context(b)).watch();
  fs.watch(theme.from, () => {
    try {
      copyTheme();
    } catch (e) {
      console.error(`theme.css: ${e.message}`);
    }
  });
  console.log(`watching web/src → ${path.relative(root, out)}`);
} else {
  await Promise.all(builds.map((b) => esbuild.build(b)));
}
