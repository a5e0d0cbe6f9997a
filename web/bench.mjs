// The playground's figures, printed beside their targets:
// - the machine in the page (korvel's WebAssembly, run as the page's worker
//   runs it, in Node's V8) against `korvel run` natively on the programs of
//   bench/compiler/programs, median of ROUNDS runs each (target 3 ×);
// - a recompile of a 1,000-line program as the user types: the messages and
//   the view shown (the code listing), median (target 50 ms);
// - the page's folder, compressed (target 1 MiB).
// The first run of the shipped example after the page's load is measured
// in the browser by tests/web/page_test.mjs's first test.
//   node --no-experimental-fetch web/bench.mjs PLAYGROUND KORVEL
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { loadCore } from './page/core.js';
import { runKorvel, warmUp } from './page/runner.js';

const [folder, korvel] = process.argv.slice(2).map((path) => resolve(path));
if (process.argv.length < 4) {
  console.error('usage: node --no-experimental-fetch web/bench.mjs build-web/playground build/bin/korvel');
  process.exit(2);
}
const rounds = Number(process.env.ROUNDS ?? 5);
const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (work) => {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e6;
};

const factory = require(join(folder, 'korvel.js'));
const wasm = await WebAssembly.compile(readFileSync(join(folder, 'korvel.wasm')));
await warmUp(factory, wasm);  // as the page's worker does when it starts
await new Promise((resolve) => setTimeout(resolve, 500));
const programs = join(top, 'bench', 'compiler', 'programs');
console.log('| program | korvel run | in the page | × | target |');
console.log('|---|---|---|---|---|');
for (const name of readdirSync(programs).filter((f) => f.endsWith('.pl0')).sort()) {
  const source = readFileSync(join(programs, name));
  const native = [];
  const page = [];
  let nativeOut = '';
  let pageOut = '';
  for (let i = 0; i < rounds; ++i) {
    native.push(time(() => {
      nativeOut = spawnSync(korvel, ['run', join(programs, name)], { encoding: 'utf8' }).stdout;
    }));
    const chunks = [];
    const start = process.hrtime.bigint();
    await runKorvel(factory, wasm, source, '', { onWrite: (fd, bytes) => fd === 1 && chunks.push(bytes) });
    page.push(Number(process.hrtime.bigint() - start) / 1e6);
    pageOut = Buffer.concat(chunks).toString();
  }
  if (pageOut !== nativeOut) throw new Error(`${name}: the page's output differs from korvel run's`);
  const n = median(native);
  const p = median(page);
  console.log(`| ${name} | ${(n / 1000).toFixed(2)} s | ${(p / 1000).toFixed(2)} s | ${(p / n).toFixed(2)} | 3 |`);
}

// A 1,000-line program: the shipped example's procedures, renamed, again and again.
const unit = (k) => `procedure isprime${k};
var i;
begin
  ret := 1;
  i := 2;
  while i < arg do
  begin
    if arg / i * i = arg then
    begin
      ret := 0;
      i := arg
    end;
    i := i + 1
  end
end;
`;
let big = 'const max = 100;\nvar arg, ret;\n';
for (let k = 0; big.split('\n').length < 990; ++k) big += unit(k);
big += 'begin\n  arg := 7;\n  call isprime0;\n  ! ret\nend.\n';
const core = await loadCore(require(join(folder, 'playground.js')),
  await WebAssembly.compile(readFileSync(join(folder, 'playground.wasm'))));
const edits = [];
for (let i = 0; i < Math.max(rounds, 11); ++i) {
  const edited = big.replace('arg := 7', `arg := ${7 + i}`);
  edits.push(time(() => {
    core.compile(edited);
    core.code();
  }));
}
console.log(`\nrecompile of ${big.split('\n').length - 1} lines (messages and the code listing): ${median(edits).toFixed(1)} ms (target 50 ms)`);

let raw = 0;
let compressed = 0;
for (const file of readdirSync(folder)) {
  const bytes = readFileSync(join(folder, file));
  raw += bytes.length;
  compressed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`the page's folder: ${(raw / 1024).toFixed(0)} KiB, ${(compressed / 1024).toFixed(0)} KiB compressed with gzip -9 (target 1024 KiB)`);
