// The debugger's session in the page's core (web/Stepping.cpp), in the
// worker: the program's output comes through `write` as korvel writes it.
import { installDevices, instantiate } from './devices.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export async function loadStepping(factory, wasmModule, write) {
  const io = { read: () => new Uint8Array(0), write };
  const core = await instantiate(factory, wasmModule, { preRun: [(m) => installDevices(m.FS, io)] });
  core.callMain([]);
  if (!core._korvel_debug_start) throw new Error('this build was made without the debugger core');

  const withBytes = (text, call) => {
    const bytes = encoder.encode(text);
    const at = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, at);
    try {
      return call(at, bytes.length);
    } finally {
      core._free(at);
    }
  };
  const json = (at) => {
    if (!at) return null;
    let end = at;
    while (core.HEAPU8[end] !== 0) ++end;
    return JSON.parse(decoder.decode(core.HEAPU8.subarray(at, end)));
  };
  const breakAt = (lines) => {
    core._korvel_debug_break(0);
    return lines.map((line) => core._korvel_debug_break(line));
  };

  return {
    // A session at the program's first statement; null when it has mistakes.
    start(source, breakpoints, input, inputEnded) {
      const state = json(withBytes(source, (at, size) => core._korvel_debug_start(at, size)));
      if (!state) return null;
      breakAt(breakpoints);
      if (input || inputEnded) withBytes(input, (at, size) => core._korvel_debug_input(at, size, inputEnded ? 1 : 0));
      return state;
    },
    breakAt,
    input(text, ended) {
      withBytes(text, (at, size) => core._korvel_debug_input(at, size, ended ? 1 : 0));
    },
    control: (request, budget) => json(core._korvel_debug_control(request, budget)),
  };
}
