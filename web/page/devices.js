// Standard input, output and error of an emscripten instance, owned by the
// page: emscripten's terminal devices are replaced by ours before the
// runtime opens them, so bytes pass whole, as a process's would, and
// nothing goes to the console.
//
// `io.read(length)` gives the next bytes of standard input (a Uint8Array,
// empty at its end); `io.write(fd, bytes)` takes each write of standard
// output (1) and error (2). `terminal` makes standard output a terminal
// (isatty), as a run at a console has it.
export function installDevices(FS, io, terminal = false) {
  const ops = (fd) => ({
    open(stream) {
      // isatty asks for the window size, which emscripten answers for a tty stream only.
      if (terminal && fd === 1 && (stream.flags & 3) !== 0) stream.tty = { ops: {} };
    },
    close() {},
    read(stream, buffer, offset, length) {
      const bytes = io.read(length);
      buffer.set(bytes, offset);
      return bytes.length;
    },
    write(stream, buffer, offset, length) {
      // emscripten hands its heap as signed bytes; a copy of them, unsigned.
      io.write(fd, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice());
      return length;
    },
  });
  // /dev/stdin and /dev/stdout link to /dev/tty (5, 0), /dev/stderr to /dev/tty1 (6, 0).
  FS.registerDevice(FS.makedev(5, 0), ops(1));
  FS.registerDevice(FS.makedev(6, 0), ops(2));
}

// An instance of an emscripten factory on an already compiled module: it
// loads nothing itself.
export function instantiate(factory, wasmModule, settings) {
  return factory({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance));
      return {};
    },
    print() {},
    printErr() {},
    // The instance ends as a process would: its status comes back from callMain.
    quit(status, toThrow) {
      throw toThrow;
    },
    ...settings,
  });
}
