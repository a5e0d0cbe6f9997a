// The page's bundle: its scripts and the editor's packages from npm, at
// the versions of package-lock.json, into the folder of static files.
//   node bundle.mjs NODE_MODULES OUT
import { cpSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modules, out] = process.argv.slice(2);
const page = join(dirname(fileURLToPath(import.meta.url)), 'page');
const esbuild = createRequire(join(modules, 'noop.js'))('esbuild');

const common = {
  bundle: true, minify: true, nodePaths: [modules], target: 'es2020', legalComments: 'none', logLevel: 'warning',
  loader: { '.pl0': 'text' },
};
await esbuild.build({ ...common, entryPoints: [join(page, 'main.js')], outfile: join(out, 'app.js'), format: 'esm' });
await esbuild.build({ ...common, entryPoints: [join(page, 'worker.js')], outfile: join(out, 'worker.js'), format: 'iife' });
for (const file of ['index.html', 'style.css']) cpSync(join(page, file), join(out, file));
