// The playground in a real browser: Debian's chromium, headless, driven by
// playwright-core, against the page's folder served on 127.0.0.1 by the
// test itself. What the page shows is held against korvel run natively.
//   node page_test.mjs   with KORVEL_PLAYGROUND (the page's folder),
//   KORVEL_NODE_MODULES (playwright-core), KORVEL (the native korvel) and
//   KORVEL_ARTIFACTS (where the screenshot of the stepping view goes).
// Exits 77 (skipped) when the page has not been built.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchChromium } from './browser.mjs';
import { serve } from './server.mjs';

const folder = process.env.KORVEL_PLAYGROUND;
if (!folder || !existsSync(join(folder, 'index.html'))) {
  console.log(`the page is not built (${folder}): cmake --preset playground && cmake --build --preset playground`);
  process.exit(77);
}
const artifacts = process.env.KORVEL_ARTIFACTS ?? tmpdir();
const examples = join(import.meta.dirname, '..', '..', 'examples');

// korvel run natively, in a directory of its own, on prog.pl0.
function korvel(args, source, input = '', timeout = 60000) {
  const dir = mkdtempSync(join(tmpdir(), 'korvel-web-'));
  writeFileSync(join(dir, 'prog.pl0'), source);
  const r = spawnSync(process.env.KORVEL, [...args, 'prog.pl0'], { cwd: dir, input, encoding: 'utf8', timeout });
  rmSync(dir, { recursive: true });
  return { out: r.stdout, err: r.stderr, status: r.status };
}

const b64 = (text) => Buffer.from(text, 'utf8').toString('base64url');

let server, browser, page;
const outside = [];

before(async () => {
  server = await serve(folder);
  browser = await launchChromium(process.env.KORVEL_NODE_MODULES, { viewport: { width: 1400, height: 1000 } });
  const { context } = browser;
  context.on('request', (request) => {
    if (!request.url().startsWith(server.url) && !request.url().startsWith('data:')) outside.push(request.url());
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
});

after(async () => {
  await browser?.close();
  server?.close();
});

const text = (id) => page.textContent(`[data-testid=${id}]`);
const statusIs = (pattern, timeout = 15000) =>
  page.waitForFunction((p) => new RegExp(p).test(document.querySelector('[data-testid=status]').textContent),
    pattern.source, { timeout });

async function open(hash = '') {
  await page.goto('about:blank');  // a new address that differs in its hash alone would not load the page again
  await page.goto(`${server.url}${hash}`);
  await page.waitForSelector('body[data-ready=true]');
}

async function typeProgram(source) {
  await page.click('[data-testid=source] .cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.insertText(source);
}

async function runToEnd() {
  await page.click('[data-testid=run]');
  await statusIs(/^exit status/);
}

test('the page loads from its own folder and compiles the shipped example', async () => {
  await open();
  await statusIs(/no mistakes/);
  assert.match(await text('code'), /<program>:/);
  assert.deepEqual(outside, []);
});

test('a mistake is underlined at its place with its message', async () => {
  await open();
  const source = 'var x, y;\nbegin\n  x := 1\n  y := 2\nend.\n';
  await typeProgram(source);
  const expected = korvel(['check'], source).err.split('\n')[0];
  assert.match(expected, /^prog\.pl0:3:9: error: /);
  await page.waitForFunction((e) => document.querySelector('[data-testid=diagnostics]').textContent.includes(e), expected);
  // A missing symbol is a point, just after the token before it.
  const mark = await page.$('.cm-lintPoint-error');
  assert.ok(mark, 'a mark at the place');
  const where = await page.evaluate(() => {
    const range = document.querySelector('.cm-lintPoint-error');
    const line = range.closest('.cm-line');
    return { line: [...line.parentElement.children].indexOf(line) + 1 };
  });
  assert.equal(where.line, 3);
  // The point has no width of its own: the mouse goes over its place.
  const box = await page.evaluate(() => {
    const r = document.querySelector('.cm-lintPoint-error').getBoundingClientRect();
    return { x: r.left, y: r.top + r.height / 2 };
  });
  await page.mouse.move(box.x - 2, box.y);
  await page.waitForSelector('.cm-tooltip-lint');
  assert.ok((await page.textContent('.cm-tooltip-lint')).includes(expected.replace(/^prog\.pl0:3:9: error: /, '')));
  // The entry jumps to the place.
  await page.click('[data-testid=diagnostics] button');
  const head = await page.evaluate(() => window.getSelection().anchorNode?.textContent ?? '');
  assert.ok(head.includes('x := 1'));
});

test('the views are korvel\'s listings, and the tree selects its source both ways', async () => {
  await open();
  const source = 'var x;\nbegin\n  x := 1 + 2;\n  ! x\nend.\n';
  await typeProgram(source);
  await page.click('#tab-tokens');
  await page.waitForFunction(() => document.querySelector('[data-testid=tokens]').textContent.startsWith('1:1 keyword var'));
  assert.equal(await text('tokens'), korvel(['tokens'], source).out);
  await page.click('#tab-code');
  assert.equal(await text('code'), korvel(['code', '--source'], source).out);
  await page.click('#tab-tree');
  await page.click('[data-testid=tree] button:has-text("assign")');
  assert.equal(await page.evaluate(() => window.getSelection().toString()), 'x := 1 + 2');
  // The cursor on the 2 selects the number node.
  await page.click('[data-testid=source] .cm-content');
  await page.keyboard.press('Control+Home');
  for (let i = 0; i < 2; ++i) await page.keyboard.press('ArrowDown');
  for (let i = 0; i < 11; ++i) await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('[data-testid=tree] .tree-node.selected'), 'right: number 2');
});

test('the shipped example runs as korvel runs it', async () => {
  await open();
  await page.selectOption('[data-testid=examples]', '0');
  await runToEnd();
  const native = korvel(['run'], readFileSync(join(examples, 'test1.pl0'), 'utf8'));
  assert.equal(await text('output'), native.out);
  assert.equal(await text('status'), `exit status ${native.status}`);
});

test('a shared link with its input runs at once', async () => {
  const source = 'var x, sum;\nbegin\n  ? x;\n  while x # 0 do begin sum := sum + x; ? x end;\n  ! sum\nend.\n';
  const input = '3 4\n5 0\n';
  await open(`#code=${b64(source)}&input=${b64(input)}&run`);
  await statusIs(/^exit status/);
  assert.equal(await text('output'), korvel(['run'], source, input).out);
  assert.equal(await page.inputValue('[data-testid=input]'), input);
});

test('a run-time error shows as korvel writes it, its line underlined', async () => {
  await open();
  const source = 'var x;\nbegin\n  ! 1;\n  x := 10 / x\nend.\n';
  await typeProgram(source);
  await runToEnd();
  const native = korvel(['run'], source);
  assert.equal(await text('output'), native.out + native.err);
  assert.equal(await text('status'), `exit status ${native.status}`);
  assert.ok(await page.$('.cm-runtime-error'));
  if ((await page.getAttribute('body', 'data-stepping')) !== 'true') return;
  // Continue from the start stops at the error with the same report, and ends as the run did.
  await page.click('[data-testid=continue]');
  await statusIs(/stopped at a run-time error/);
  assert.equal(await text('output'), native.out + native.err);
  await page.click('[data-testid=continue]');
  await statusIs(/^exit status/);
  assert.equal(await text('status'), `exit status ${native.status}`);
});

test('input typed at the prompt when the program reads', async () => {
  await open();
  await typeProgram('var x;\nbegin\n  ! 1;\n  ? x;\n  ! x * 2\nend.\n');
  await page.fill('[data-testid=input]', '');
  await page.click('[data-testid=run]');
  await page.waitForSelector('[data-testid=prompt]', { state: 'visible' });
  assert.equal(await text('output'), '1\n');
  await page.fill('[data-testid=prompt]', '21');
  await page.keyboard.press('Enter');
  await statusIs(/^exit status 0/);
  assert.equal(await text('output'), '1\n21\n42\n');
});

// A page built before the debugger's core was there has no stepping.
async function canStep(t) {
  const can = (await page.getAttribute('body', 'data-stepping')) === 'true';
  if (!can) t.skip('this build of the page has no debugger core');
  return can;
}

test('stepping into a procedure three levels deep draws the frames and their links', async (t) => {
  await open();
  if (!(await canStep(t))) return;
  await page.selectOption('[data-testid=examples]', '2');  // nested procedures
  const frames = () => page.$$eval('[data-testid=stack] .frame', (all) => all.map((f) => ({
    procedure: f.dataset.procedure, base: +f.dataset.base, staticLink: +f.dataset.staticLink,
    dynamicLink: +f.dataset.dynamicLink, text: f.textContent,
  })));
  for (let i = 0; i < 40 && (await frames()).length < 4; ++i) {
    await page.click('[data-testid=step-into]');
    await statusIs(/stepped|first statement/);
  }
  const stack = await frames();
  assert.deepEqual(stack.map((f) => f.procedure), ['inner', 'middle', 'outer', 'program']);
  for (let i = 0; i < 3; ++i) {
    assert.equal(stack[i].staticLink, stack[i + 1].base);  // each is declared in the next
    assert.equal(stack[i].dynamicLink, stack[i + 1].base);  // and called by it
    assert.ok(stack[i].text.includes(`static link→ ${stack[i + 1].procedure} (${stack[i + 1].base})`), stack[i].text);
  }
  const arrows = await page.$$eval('[data-testid=stack] path.arrow', (all) => all.map((p) => `${p.dataset.from}>${p.dataset.to}`));
  assert.equal(arrows.length, 6);
  assert.ok(stack[1].text.includes('b20'));
  assert.match(await text('registers'), /pc\d+base\d+top\d+/);
  assert.ok(await page.$('[data-testid=code] .current-instruction'));
  assert.ok(await page.$('.cm-current-statement'));
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, 'stepping.png') });
  // One step more runs total := total + a + b: the program's total is marked as changed.
  assert.equal(await page.$('[data-testid=stack] tr.changed'), null);
  await page.click('[data-testid=step-into]');
  await statusIs(/stepped \(line 14\)/);
  assert.equal(await page.textContent('[data-testid=stack] [data-procedure=program] tr.changed'), 'total121');
  // Step out twice: back in outer, after its call of middle.
  await page.click('[data-testid=step-out]');
  await statusIs(/stepped/);
  await page.click('[data-testid=step-out]');
  await statusIs(/stepped/);
  assert.deepEqual((await frames()).map((f) => f.procedure), ['outer', 'program']);
  // Continue to the end: stepping and running give the same output.
  await page.click('[data-testid=continue]');
  await statusIs(/^exit status 0/);
  const stepped = await text('output');
  await runToEnd();
  assert.equal(await text('output'), stepped);
  assert.equal(stepped, '121\n143\n143\n');
});

test('a breakpoint set on a line number stops the continue there', async (t) => {
  await open();
  if (!(await canStep(t))) return;
  await page.selectOption('[data-testid=examples]', '1');  // factorials
  // Line 7 is the `else`, which has no statement: the breakpoint moves to line 9's.
  await page.click('.cm-lineNumbers .cm-gutterElement >> text="7"');
  await page.click('[data-testid=continue]');
  await statusIs(/at a breakpoint \(line 9\)/);
  assert.ok(await page.$('.cm-current-line'));
});

test('the stop button stops an endless loop', async () => {
  await open();
  await typeProgram('var x;\nbegin\n  while 0 = 0 do x := 1 - x\nend.\n');
  await page.fill('[data-testid=max-steps]', '');  // no limit: only the button stops it
  await page.click('[data-testid=run]');
  await page.waitForTimeout(500);
  assert.equal(await text('status'), 'running…');
  await page.click('[data-testid=stop]');
  await statusIs(/^stopped/);
  await typeProgram('begin ! 7 end.\n');
  await runToEnd();
  assert.equal(await text('output'), '7\n');
});

test('the step limit stops an endless loop as korvel --max-steps does', async (t) => {
  const source = 'var x;\nbegin\n  while 0 = 0 do x := 1 - x\nend.\n';
  const native = korvel(['run', '--max-steps=100000'], source, '', 10000);
  if (native.status === null) return t.skip('korvel of this build has no step limit');
  await open();
  await typeProgram(source);
  await page.fill('[data-testid=max-steps]', '100000');
  await runToEnd();
  assert.notEqual(native.status, 0);
  assert.equal(await text('output'), native.out + native.err);
  assert.equal(await text('status'), `exit status ${native.status}`);
});

test('the last program is kept in local storage', async () => {
  await open();
  const source = 'begin ! 42 end.\n';
  await typeProgram(source);
  await page.waitForFunction((s) => localStorage.getItem('korvel-playground')?.includes(s), '! 42');
  await page.goto('about:blank');
  await page.goto(server.url);  // no program in the address
  await page.waitForSelector('body[data-ready=true]');
  assert.equal(await page.evaluate(() => document.querySelector('[data-testid=source] .cm-content').textContent), 'begin ! 42 end.');
});
