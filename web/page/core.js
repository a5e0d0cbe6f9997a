// The page's core in the page itself: korvel's front end and code
// generator in WebAssembly, asked for the messages, tokens, tree and code
// of the source as the user types. Each answer is korvel's own: the
// listings are what `korvel tokens`, `tree` and `code` write.
import { installDevices, instantiate } from './devices.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export async function loadCore(factory, wasmModule) {
  let captured = [];
  const io = {
    read: () => new Uint8Array(0),
    write(fd, bytes) {
      if (fd === 1) captured.push(bytes);
    },
  };
  const core = await instantiate(factory, wasmModule, { preRun: [(m) => installDevices(m.FS, io)] });
  core.callMain([]);  // starts the layer's modules; the body returns at once

  // What a call writes on standard output.
  const written = (call) => {
    captured = [];
    call();
    const all = new Uint8Array(captured.reduce((n, b) => n + b.length, 0));
    let at = 0;
    for (const b of captured) {
      all.set(b, at);
      at += b.length;
    }
    captured = [];
    return decoder.decode(all);
  };

  return {
    // Whether this build holds the debugger's core (web/Stepping.cpp).
    canStep: typeof core._korvel_debug_start === 'function',
    // The messages of `text`: {messages: [{severity, line, column, endLine, endColumn, message}], errors, stopped}.
    compile(text) {
      const bytes = encoder.encode(text);
      const at = core._malloc(bytes.length + 1);
      core.HEAPU8.set(bytes, at);
      const reply = core._korvel_compile(at, bytes.length);
      core._free(at);
      let end = reply;
      while (core.HEAPU8[end] !== 0) ++end;
      return JSON.parse(decoder.decode(core.HEAPU8.subarray(reply, end)));
    },
    tokens: () => written(() => core._korvel_tokens()),
    tree: () => written(() => core._korvel_tree()),
    code: () => written(() => core._korvel_code()),
  };
}

// A line's byte column (from 1, as korvel counts) as an offset in the
// editor's text (UTF-16), from the line's start.
export function columnOffset(lineText, column) {
  let bytes = 0;
  let i = 0;
  while (i < lineText.length && bytes < column - 1) {
    const c = lineText.codePointAt(i);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    i += c >= 0x10000 ? 2 : 1;
  }
  return i + Math.max(0, column - 1 - bytes);
}
