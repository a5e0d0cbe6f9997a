// The playground page: the editor compiles as the user types (korvel's
// front end in this page), the views show korvel's listings, Run runs
// korvel itself in a worker, and the debugger steps the program in
// another. The program and its input live in the address and in local
// storage.
import { loadCore } from './core.js';
import { Debugging } from './debugging.js';
import { createEditor, offsetOf } from './editor.js';
import { examples } from './examples.js';
import { Output } from './output.js';
import { hashOf, readHash } from './share.js';
import { drawTree, parseTree } from './tree.js';

const $ = (id) => document.getElementById(id);
const storageKey = 'korvel-playground';
const status = (text) => {
  $('status').textContent = text;
};

async function compiledModule(url) {
  const response = await fetch(url);
  return WebAssembly.compile(await response.arrayBuffer());
}

// The program to start with: the address's, the last one kept, or the shipped example.
function startingProgram() {
  const shared = readHash(location.hash);
  if (shared.code !== null) return { code: shared.code, input: shared.input ?? '', run: shared.run };
  try {
    const kept = JSON.parse(localStorage.getItem(storageKey) ?? 'null');
    if (kept && typeof kept.code === 'string') return { code: kept.code, input: kept.input ?? '', run: false };
  } catch {
    // a damaged entry: start from the example
  }
  return { code: examples[0].code, input: '', run: false };
}

const start = startingProgram();
const corePromise = compiledModule('playground.wasm').then((m) => loadCore(window.createPlayground, m));
const output = new Output($('output'));
let core = null;
let compiled = null;  // the last compilation's messages
let viewsFresh = {};  // which views show the current source
let selectTreeAt = () => {};
let currentTab = 'code';

const editor = createEditor($('editor'), start.code, {
  onChange: () => {
    if (debugging.active()) debugging.end('the program changed: stepping ended');
    scheduleCompile();
  },
  onCursor: (selection) => selectTreeAt(selection.head),
  onBreakpoints: (lines) => debugging.setBreakpoints(lines),
});
$('input').value = start.input;

// --- compiling as the user types

let compileQueued = false;
function scheduleCompile() {
  if (compileQueued) return;
  compileQueued = true;
  setTimeout(() => {
    compileQueued = false;
    compileNow();
  }, 0);
  keep();
}

function compileNow() {
  if (!core) return;
  const started = performance.now();
  const text = editor.text();
  compiled = core.compile(text);
  editor.showMessages(compiled.messages);
  showDiagnostics(compiled);
  viewsFresh = {};
  refreshView();
  // The time a recompile takes, for web/bench.mjs (the User Timing API).
  performance.measure('korvel recompile', { start: started });
  const count = (n, what) => `${n} ${what}${n > 1 ? 's' : ''}`;
  const warnings = compiled.messages.filter((m) => m.severity === 'warning').length;
  if (!running())
    status(compiled.errors ? count(compiled.errors, 'error') : warnings ? count(warnings, 'warning') : 'no mistakes');
}

function showDiagnostics(result) {
  const list = $('diagnostics');
  list.textContent = '';
  for (const m of result.messages) {
    const item = document.createElement('li');
    item.className = `diagnostic ${m.severity}`;
    const button = document.createElement('button');
    button.type = 'button';
    // The first line of korvel's own message.
    button.textContent = `prog.pl0:${m.line}:${m.column}: ${m.severity}: ${m.message}`;
    button.addEventListener('click', () => {
      const doc = editor.view.state.doc;
      const from = offsetOf(doc, m.line, m.column);
      editor.select(from, Math.max(from, offsetOf(doc, m.endLine, m.endColumn)));
      editor.view.focus();
    });
    item.append(button);
    list.append(item);
  }
  if (result.stopped) {
    const item = document.createElement('li');
    item.className = 'diagnostic error';
    item.textContent = `prog.pl0: too many errors, stopped after ${result.errors}`;
    list.append(item);
  }
}

// --- the views: code, tree, tokens; only the one shown is worked out

function refreshView() {
  if (!core || viewsFresh[currentTab]) return;
  viewsFresh[currentTab] = true;
  const empty = compiled && compiled.errors ? '(the program has mistakes)' : '';
  if (currentTab === 'tokens') {
    $('tokens').textContent = core.tokens();
  } else if (currentTab === 'code') {
    showCode(compiled.errors ? empty : core.code());
    debugging.showInstruction();
  } else if (currentTab === 'tree') {
    const doc = editor.view.state.doc;
    if (compiled.errors) {
      $('tree').textContent = empty;
      selectTreeAt = () => {};
      return;
    }
    selectTreeAt = drawTree($('tree'), parseTree(core.tree()), (line, column) => offsetOf(doc, line, column),
      (from, to) => {
        editor.select(from, to);
        editor.view.focus();
      });
    selectTreeAt(editor.view.state.selection.main.head);
  }
}

// `korvel code --source`, a line an element, each instruction's with its index.
function showCode(listing) {
  const view = $('code');
  view.textContent = '';
  for (const text of listing.split('\n')) {
    if (text === '') continue;
    const line = document.createElement('span');
    line.className = 'code-line';
    const m = /^ *(\d+) [A-Z]{3} /.exec(text);
    if (m) line.dataset.index = m[1];
    else if (/^ *\d+ \| /.test(text)) line.classList.add('source-line');
    line.textContent = `${text}\n`;
    view.append(line);
  }
}

function showTab(name) {
  currentTab = name;
  for (const tab of ['code', 'tree', 'tokens']) {
    const selected = tab === name;
    $(`tab-${tab}`).setAttribute('aria-selected', String(selected));
    $(`tab-${tab}`).tabIndex = selected ? 0 : -1;
    $(tab).hidden = !selected;
  }
  refreshView();
}

const tabs = ['code', 'tree', 'tokens'];
for (const tab of tabs) {
  $(`tab-${tab}`).addEventListener('click', () => showTab(tab));
  $(`tab-${tab}`).addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (!step) return;
    const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
    showTab(next);
    $(`tab-${next}`).focus();
  });
}

// --- keeping the program: the address and local storage

let keepQueued = null;
function keep() {
  clearTimeout(keepQueued);
  keepQueued = setTimeout(() => {
    const code = editor.text();
    const input = $('input').value;
    history.replaceState(null, '', hashOf(code, input));
    try {
      localStorage.setItem(storageKey, JSON.stringify({ code, input }));
    } catch {
      // storage full or refused: the address still holds it
    }
  }, 300);
}
$('input').addEventListener('input', keep);

$('share').addEventListener('click', async () => {
  const link = `${location.origin}${location.pathname}${hashOf(editor.text(), $('input').value)}`;
  history.replaceState(null, '', link);
  try {
    await navigator.clipboard.writeText(link);
    status('link copied');
  } catch {
    status('the link is in the address bar');
  }
});

// --- running: korvel in a worker, stopped by ending it

let worker = null;
let run = null;  // {input, inputOpen, typed, skip}: the run in progress

function running() {
  return run !== null || debugging.active();
}

function newWorker() {
  worker = new Worker('worker.js');
  worker.postMessage({ type: 'warm' });
  worker.onmessage = ({ data }) => {
    if (!run) return;
    if (data.type === 'write') {
      output.write(data.fd, data.bytes, run);
    } else if (data.type === 'exit') {
      finishRun(data.status);
    } else if (data.type === 'needs-input') {
      askForInput();
    } else if (data.type === 'failure') {
      output.note(`the page could not run the program: ${data.message}`);
      finishRun(null);
    }
  };
}

function maxSteps() {
  const value = Number($('max-steps').value);
  return Number.isInteger(value) && value > 0 ? value : undefined;
}

function startRun() {
  stopAll();
  debugging.end();
  output.clear();
  editor.mark({});
  const input = $('input').value;
  run = { input, inputOpen: input === '', typed: '', skip: 0 };
  launch();
}

function launch() {
  if (!worker) newWorker();
  $('stop').disabled = false;
  $('prompt').hidden = true;
  status('running…');
  run.skip = output.shown;
  output.restart();
  worker.postMessage({
    type: 'run', source: editor.text(), input: run.input + run.typed, inputOpen: run.inputOpen, maxSteps: maxSteps(),
  });
}

// The prompt for a `?` that has no input yet: `answer(text, ended)` takes
// the line typed (with its line end) or the end of the input.
let answer = null;
function askForInput(handler = runInput) {
  answer = handler;
  status('waiting for input');
  $('prompt').hidden = false;
  $('prompt-line').focus();
}

// A line typed (Enter gives its line end, Ctrl+D ends the input after it, as
// at a terminal), or null for the end of the input alone.
function giveInput(line, ended) {
  $('prompt').hidden = true;
  const text = line === null ? '' : ended ? line : `${line}\n`;
  output.echo(text);
  if (answer) answer(text, ended);
}

function runInput(text, ended) {
  if (!run) return;
  run.typed += text;
  if (ended) run.inputOpen = false;
  launch();
}

$('prompt').addEventListener('submit', (event) => {
  event.preventDefault();
  const line = $('prompt-line').value;
  $('prompt-line').value = '';
  giveInput(line, false);
});
$('prompt-line').addEventListener('keydown', (event) => {
  if (event.key === 'd' && event.ctrlKey) {
    event.preventDefault();
    const line = $('prompt-line').value;
    $('prompt-line').value = '';
    giveInput(line === '' ? null : line, true);
  }
});
$('end-input').addEventListener('click', () => giveInput(null, true));

function finishRun(exitStatus) {
  run = null;
  $('stop').disabled = !debugging.active();
  $('prompt').hidden = true;
  if (exitStatus === null) return;
  status(`exit status ${exitStatus}`);
  const error = output.runtimeError();
  if (error) editor.mark({ error });
}

function stopAll() {
  if (run) {
    worker.terminate();
    worker = null;
    run = null;
    output.note('stopped');
    status('stopped');
  }
  $('prompt').hidden = true;
  $('stop').disabled = true;
}

const debugging = new Debugging({
  source: () => editor.text(),
  input: () => $('input').value,
  maxSteps,
  output,
  editor,
  status,
  stack: $('stack'),
  registers: $('registers'),
  code: $('code'),
  showCode: () => showTab('code'),
  onStart: () => {
    stopAll();
    output.clear();
    editor.mark({});
  },
  onActive: (active) => {
    $('stop').disabled = !active && !run;
  },
  askForInput,
  newDebugWorker: (onMessage) => {
    const debugWorker = new Worker('worker.js');
    debugWorker.onmessage = ({ data }) => onMessage(data);
    return debugWorker;
  },
});

$('run').addEventListener('click', startRun);
$('stop').addEventListener('click', () => {
  stopAll();
  debugging.end('stopped');
});
$('step-into').addEventListener('click', () => debugging.step('into'));
$('step-over').addEventListener('click', () => debugging.step('over'));
$('step-out').addEventListener('click', () => debugging.step('out'));
$('continue').addEventListener('click', () => debugging.step('continue'));

document.addEventListener('keydown', (event) => {
  const key = `${event.ctrlKey || event.metaKey ? 'Ctrl+' : ''}${event.shiftKey ? 'Shift+' : ''}${event.key}`;
  const action = {
    'Ctrl+Enter': startRun,
    Escape: () => (running() ? $('stop').click() : null),
    F5: () => debugging.step('continue'),
    F10: () => debugging.step('over'),
    F11: () => debugging.step('into'),
    'Shift+F11': () => debugging.step('out'),
  }[key];
  if (!action) return;
  event.preventDefault();
  action();
});

// --- examples and help

for (const [index, example] of examples.entries()) {
  const option = document.createElement('option');
  option.value = String(index);
  option.textContent = example.name;
  $('examples').append(option);
}
$('examples').addEventListener('change', () => {
  const example = examples[Number($('examples').value)];
  if (!example) return;
  stopAll();
  debugging.end();
  editor.setText(example.code);
  $('input').value = example.input ?? '';
  output.clear();
  $('examples').value = '';
  keep();
});

$('help-button').addEventListener('click', () => {
  const help = $('help');
  help.hidden = !help.hidden;
  $('help-button').setAttribute('aria-expanded', String(!help.hidden));
});

// --- start

corePromise.then(
  (loaded) => {
    core = loaded;
    document.body.dataset.stepping = String(core.canStep);
    if (!core.canStep)
      for (const id of ['step-into', 'step-over', 'step-out', 'continue']) {
        $(id).disabled = true;
        $(id).title = 'this build of the page was made without the debugger core';
      }
    compileNow();
    if (!worker) newWorker();  // it readies the machine before the first run
    document.body.dataset.ready = 'true';
    if (start.run) startRun();
  },
  (error) => status(`the page could not load korvel: ${error}`),
);
