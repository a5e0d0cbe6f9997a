// The page's worker: korvel runs here, and the debugger steps here, so that
// a long or endless program never freezes the page; the page stops either
// by ending the worker.
import { loadStepping } from './stepping.js';
import { NeedsInput, runKorvel, warmUp } from './runner.js';

importScripts('korvel.js', 'playground.js');
const compiled = (url) => fetch(url).then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
// korvel's module, compiled and its machine readied once, for every run.
let korvelModule = null;
const korvel = () =>
  (korvelModule ??= compiled('korvel.wasm').then(async (module) => {
    await warmUp(self.createKorvel, module);
    return module;
  }));
let stepping = null;
const write = (fd, bytes) => postMessage({ type: 'write', fd, bytes }, [bytes.buffer]);

async function run(data) {
  const status = await runKorvel(self.createKorvel, await korvel(), data.source, data.input, {
    maxSteps: data.maxSteps,
    inputOpen: data.inputOpen,
    terminal: true,
    onWrite: write,
  });
  postMessage({ type: 'exit', status });
}

async function debug(data) {
  if (data.type === 'debug-start') {
    stepping = await loadStepping(self.createPlayground, await compiled('playground.wasm'), write);
    postMessage({ type: 'debug-state', state: stepping.start(data.source, data.breakpoints, data.input, data.inputEnded) });
  } else if (data.type === 'debug-break') {
    stepping.breakAt(data.lines);
  } else if (data.type === 'debug-input') {
    stepping.input(data.text, data.ended);
  } else if (data.type === 'debug-control') {
    postMessage({ type: 'debug-state', state: stepping.control(data.request, data.budget) });
  }
}

// One message at a time, in order, though loading waits.
let queue = Promise.resolve();
onmessage = ({ data }) => {
  queue = queue.then(async () => {
    try {
      if (data.type === 'run') await run(data);
      else if (data.type === 'warm') await korvel();
      else await debug(data);
    } catch (error) {
      if (error instanceof NeedsInput) postMessage({ type: 'needs-input' });
      else postMessage({ type: 'failure', message: String(error) });
    }
  });
};
