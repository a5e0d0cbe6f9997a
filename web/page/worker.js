// The page's worker: korvel runs here, so that a long or endless program
// never freezes the page; the page stops a run by ending the worker.
import { NeedsInput, runKorvel } from './runner.js';

importScripts('korvel.js');
const korvelModule = WebAssembly.compileStreaming(fetch('korvel.wasm'));

onmessage = async ({ data }) => {
  if (data.type !== 'run') return;
  const write = (fd, bytes) => postMessage({ type: 'write', fd, bytes }, [bytes.buffer]);
  try {
    const status = await runKorvel(self.createKorvel, await korvelModule, data.source, data.input, {
      maxSteps: data.maxSteps,
      inputOpen: data.inputOpen,
      terminal: true,
      onWrite: write,
    });
    postMessage({ type: 'exit', status });
  } catch (error) {
    if (error instanceof NeedsInput) postMessage({ type: 'needs-input' });
    else postMessage({ type: 'failure', message: String(error) });
  }
};
