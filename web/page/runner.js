// `korvel run prog.pl0` on korvel's own program compiled to WebAssembly: a
// fresh instance a run, the source in its file system, standard input and
// output through the page. The worker runs programs here, and so do the
// tests in Node, so both run exactly the same thing.
import { installDevices, instantiate } from './devices.js';

const encoder = new TextEncoder();

// Raised out of a read when the input given so far is used up and more may
// come: the run is abandoned, and run again once the user has typed more.
export class NeedsInput extends Error {}

// Runs `source` (a string or bytes) with `input` as its standard input.
// `options.maxSteps` passes --max-steps; `options.inputOpen` says that more
// input may follow what was given (NeedsInput at its end instead of the end
// of the input); `options.onWrite(fd, bytes)` takes each write as it is
// made; `options.terminal` makes standard output a terminal. Returns the
// exit status, or throws NeedsInput.
export async function runKorvel(factory, wasmModule, source, input, options = {}) {
  const sourceBytes = typeof source === 'string' ? encoder.encode(source) : source;
  const inputBytes = typeof input === 'string' ? encoder.encode(input) : input;
  let consumed = 0;
  const io = {
    read(length) {
      if (consumed === inputBytes.length && options.inputOpen) throw new NeedsInput();
      const bytes = inputBytes.subarray(consumed, Math.min(inputBytes.length, consumed + length));
      consumed += bytes.length;
      return bytes;
    },
    write(fd, bytes) {
      if (options.onWrite) options.onWrite(fd, bytes);
    },
  };
  const korvel = await instantiate(factory, wasmModule, {
    preRun: [
      (module) => {
        installDevices(module.FS, io, options.terminal);
        module.FS.writeFile('/prog.pl0', sourceBytes);
      },
    ],
  });
  const args = ['run', 'prog.pl0'];
  if (options.maxSteps) args.push(`--max-steps=${options.maxSteps}`);
  return korvel.callMain(args);
}

// V8 runs a function first in its baseline compiler and optimises it at a
// later call; the machine is one function called once a run, so a run that
// starts unoptimised stays so to its end, several times slower. A short
// loop run once, when the worker starts, has it optimised for the runs
// that follow.
export async function warmUp(factory, wasmModule) {
  await runKorvel(factory, wasmModule, 'var i; begin i := 0; while i < 100000 do i := i + 1 end.', '');
}
