// Stepping: the debugger's core in the worker, one session at a time. Each
// stop redraws the current statement in the source, its instruction in the
// code listing, the stack as a column of frames with their static and
// dynamic links as arrows to the frames they point to, and the registers.
import { drawStack } from './stack.js';

const requests = { into: 0, over: 1, out: 2, continue: 3, resume: 4 };

export class Debugging {
  constructor(page) {
    this.page = page;
    this.worker = null;
    this.session = false;  // a session is open in the worker
    this.busy = false;     // a request is running
    this.lastState = null;
    this.breakpointLines = [];
    this.pendingRequest = null;
  }

  active() {
    return this.session;
  }

  setBreakpoints(lines) {
    this.breakpointLines = lines;
    if (this.session) this.worker.postMessage({ type: 'debug-break', lines });
  }

  // A request from a button or a key: the first one opens a session at the
  // program's first statement; `continue` then goes on to a breakpoint.
  step(kind) {
    if (this.busy) return;
    if (!this.session) {
      this.start(kind);
      return;
    }
    this.send(kind);
  }

  start(kind) {
    const page = this.page;
    page.onStart();
    this.end();
    this.worker = page.newDebugWorker((data) => this.receive(data));
    this.session = true;
    this.busy = true;
    this.lastState = null;
    this.pendingRequest = kind === 'continue' ? 'continue' : null;
    page.onActive(true);
    page.status('starting the debugger…');
    const input = page.input();
    this.inputOpen = input === '';
    this.worker.postMessage({
      type: 'debug-start', source: page.source(), input, inputEnded: !this.inputOpen, breakpoints: this.breakpointLines,
    });
  }

  send(kind) {
    this.busy = true;
    this.lastRequest = kind;
    this.page.status('running…');
    this.worker.postMessage({ type: 'debug-control', request: requests[kind], budget: this.page.maxSteps() ?? 1e15 });
  }

  giveInput(text, ended) {
    if (!this.session) return;
    this.worker.postMessage({ type: 'debug-input', text, ended });
    this.send('resume');
  }

  receive(data) {
    const page = this.page;
    if (data.type === 'write') {
      page.output.write(data.fd, data.bytes, { skip: 0 });
    } else if (data.type === 'debug-state') {
      this.busy = false;
      if (!data.state) {
        page.status('the program has mistakes');
        this.end();
        return;
      }
      this.show(data.state);
      if (this.pendingRequest && data.state.stop.reason === 'entry') {
        const kind = this.pendingRequest;
        this.pendingRequest = null;
        this.send(kind);
      }
    } else if (data.type === 'failure') {
      page.output.note(`the debugger failed: ${data.message}`);
      this.end();
    }
  }

  show(state) {
    const page = this.page;
    const { stop } = state;
    this.state = state;
    const where = state.statement ?? (stop.line ? { line: stop.line, column: stop.column } : null);
    if (stop.reason === 'exited') {
      page.status(`exit status ${stop.status}`);
      page.editor.mark({});
      this.clearDrawing();
      this.end();
      return;
    }
    const error = stop.reason === 'error' ? { line: stop.line, column: stop.column } : null;
    page.editor.mark({ current: error ? null : where, error });
    const said = {
      entry: 'at the first statement', step: 'stepped', breakpoint: 'at a breakpoint', error: 'stopped at a run-time error',
      input: 'waiting for input', pause: `paused: the step limit ran out (Continue goes on)`,
    }[stop.reason] ?? stop.reason;
    page.status(`${said}${where ? ` (line ${where.line})` : ''}`);
    if (stop.reason === 'input') page.askForInput((line, ended) => this.giveInput(line, ended));
    drawStack(page.stack, state, this.lastState);
    this.drawRegisters(state);
    this.lastState = state;
    this.showInstruction();
  }

  drawRegisters(state) {
    const list = this.page.registers;
    list.textContent = '';
    const names = { pc: 'pc (next instruction)', base: 'base (frame)', top: 'top (stack)' };
    for (const [key, label] of Object.entries(names)) {
      const term = document.createElement('dt');
      term.textContent = key;
      term.title = label;
      const value = document.createElement('dd');
      value.dataset.register = key;
      value.textContent = String(state.registers[key]);
      list.append(term, value);
    }
  }

  // The instruction at pc, highlighted in the code listing.
  showInstruction() {
    const code = this.page.code;
    for (const old of code.querySelectorAll('.current-instruction')) old.classList.remove('current-instruction');
    if (!this.session || !this.state) return;
    const line = code.querySelector(`[data-index="${this.state.registers.pc}"]`);
    if (line) {
      line.classList.add('current-instruction');
      // The listing alone scrolls, the instruction to its middle.
      code.scrollTop = line.offsetTop - code.clientHeight / 2;
    }
  }

  clearDrawing() {
    this.page.stack.textContent = '';
    this.page.registers.textContent = '';
    this.state = null;
    this.showInstruction();
  }

  // Ends the session (a stop, a new run, an edit of the program).
  end(note) {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    const wasActive = this.session;
    this.session = false;
    this.busy = false;
    this.pendingRequest = null;
    if (wasActive) {
      this.page.editor.mark({});
      if (note) {
        this.page.output.note(note);
        this.page.status(note);
      }
    }
    this.page.onActive(false);
  }
}
