// The playground's figures, printed beside their targets:
// - the machine in the page (korvel's WebAssembly, run as the page's worker
//   runs it, in Node's V8) against `korvel run` natively on the programs of
//   bench/compiler/programs, median of ROUNDS runs each (target 3 ×);
// - a recompile of a 1,000-line program as the user types: the messages and
//   the view shown (the code listing), median (target 50 ms);
// - the page's folder, compressed (target 1 MiB).
// - with NODE_MODULES (playwright-core's, as the playground's build has
//   them), in headless chromium: the benchmark programs run by the page,
//   a recompile as keys are typed into the 1,000-line program, and the
//   time from the page's load to the output of the shipped example run at
//   once by its link (#code=…&run) (target 1 s).
//   node web/bench.mjs PLAYGROUND KORVEL [NODE_MODULES]
// (korvel's modules are instantiated by the page's own code, which fetches
// nothing, so node needs no --no-experimental-fetch here.)
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { loadCore } from './page/core.js';
import { runKorvel, warmUp } from './page/runner.js';

const [folder, korvel, modules] = process.argv.slice(2).map((path) => resolve(path));
if (process.argv.length < 4) {
  console.error('usage: node web/bench.mjs build-web/playground build/bin/korvel [build-web/build/web/npm/node_modules]');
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

if (modules) {
  const { serve } = await import('../tests/web/server.mjs');
  const { launchChromium } = await import('../tests/web/browser.mjs');
  const server = await serve(folder);
  const browser = await launchChromium(modules);
  const link = `${server.url}#code=${Buffer.from(readFileSync(join(top, 'examples', 'test1.pl0'))).toString('base64url')}&run`;
  const loads = [];
  for (let i = 0; i < Math.max(rounds, 5); ++i) {
    const page = await browser.context.newPage();
    const start = Date.now();
    await page.goto(link);
    await page.waitForFunction(() => document.querySelector('[data-testid=status]').textContent === 'exit status 0');
    loads.push(Date.now() - start);
    await page.close();
  }
  // The benchmark programs run by the page itself, Run to the exit status.
  const inPage = [];
  for (const name of readdirSync(programs).filter((f) => f.endsWith('.pl0')).sort()) {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}#code=${readFileSync(join(programs, name)).toString('base64url')}`);
    await page.waitForSelector('body[data-ready=true]');
    await page.fill('[data-testid=max-steps]', '');
    await page.waitForTimeout(1000);  // the worker readies its machine, as while a user reads the page
    const times = [];
    for (let i = 0; i < rounds; ++i) {
      const start = Date.now();
      await page.click('[data-testid=run]');
      await page.waitForFunction(() => document.querySelector('[data-testid=status]').textContent.startsWith('exit'),
        null, { timeout: 120000 });
      times.push(Date.now() - start);
    }
    inPage.push(`${name} ${(median(times) / 1000).toFixed(2)} s`);
    await page.close();
  }
  console.log(`in chromium's page, Run to its end, median: ${inPage.join(', ')}`);

  // Keys typed into the 1,000-line program: each recompiles it, underlines
  // its messages and redraws the code listing.
  const page = await browser.context.newPage();
  await page.goto(`${server.url}#code=${Buffer.from(big).toString('base64url')}`);
  await page.waitForSelector('body[data-ready=true]');
  await page.click('[data-testid=source] .cm-content');
  await page.keyboard.press('Control+End');
  await page.evaluate(() => performance.clearMeasures('korvel recompile'));
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.type(i % 2 ? '\b' : ' ');
    await page.waitForTimeout(30);
  }
  const typed = await page.evaluate(() => performance.getEntriesByName('korvel recompile').map((e) => e.duration));
  await browser.close();
  server.close();
  console.log(`recompile in the page of the ${big.split('\n').length - 1}-line program as keys are typed: ${median(typed).toFixed(1)} ms the median of ${typed.length}, ${Math.max(...typed).toFixed(1)} ms the most (target 50 ms)`);
  console.log(`load to the shipped example's output: ${loads[0]} ms the first time, ${median(loads)} ms the median (target 1000 ms)`);
}
