// The page's way of running a program, in Node without the browser: for
// each directory under CASES (prog.pl0 and input), korvel's WebAssembly run
// as the page's worker starts it, its standard output, error and status
// written beside them (out, err, status).
//   node run_core.mjs PLAYGROUND CASES
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

import { runKorvel } from '../../web/page/runner.js';

const [folder, cases] = process.argv.slice(2).map((path) => resolve(path));
const factory = createRequire(import.meta.url)(join(folder, 'korvel.js'));
const wasm = await WebAssembly.compile(readFileSync(join(folder, 'korvel.wasm')));

for (const name of readdirSync(cases).sort()) {
  const dir = join(cases, name);
  const written = { 1: [], 2: [] };
  const status = await runKorvel(factory, wasm, readFileSync(join(dir, 'prog.pl0')), readFileSync(join(dir, 'input')), {
    onWrite: (fd, bytes) => written[fd].push(bytes),
  });
  writeFileSync(join(dir, 'out'), Buffer.concat(written[1]));
  writeFileSync(join(dir, 'err'), Buffer.concat(written[2]));
  writeFileSync(join(dir, 'status'), String(status));
}
