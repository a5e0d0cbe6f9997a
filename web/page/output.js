// The output pane: the program's standard output and error as they are
// written, what the user typed at the prompt, and the page's own notes.
// A run that is started again with more input (the page's way to wait at a
// `?`) gives the same bytes again first: those already shown are skipped.
const displayLimit = 4 << 20;

export class Output {
  constructor(element) {
    this.element = element;
    this.clear();
  }

  clear() {
    this.element.textContent = '';
    this.length = 0;  // characters in the pane
    this.shown = 0;  // the program's bytes shown since the run began
    this.errorText = '';
    this.restart();
  }

  // A new run of the same program: its first `shown` bytes are already here.
  restart() {
    this.received = 0;
    this.decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
  }

  write(fd, bytes, { skip }) {
    const start = Math.max(0, Math.min(bytes.length, skip - this.received));
    this.received += bytes.length;
    if (start >= bytes.length) return;
    const text = this.decoders[fd].decode(bytes.subarray(start), { stream: true });
    this.shown += bytes.length - start;
    if (fd === 2) this.errorText += text;
    this.append(text, fd === 2 ? 'stderr' : null);
  }

  echo(text) {
    if (text) this.append(text, 'echo');
  }

  note(text) {
    const last = this.element.lastChild?.textContent ?? '';
    this.append(`${last && !last.endsWith('\n') ? '\n' : ''}[${text}]\n`, 'note');
  }

  append(text, className) {
    if (this.length > displayLimit) return;
    if (this.length + text.length > displayLimit) {
      text = `${text.slice(0, displayLimit - this.length)}\n[the page shows no more output]\n`;
    }
    this.length += text.length;
    const last = this.element.lastChild;
    if (last && (last.className || null) === className) {
      last.textContent += text;
    } else {
      const span = document.createElement('span');
      if (className) span.className = className;
      span.textContent = text;
      this.element.append(span);
    }
    this.element.scrollTop = this.element.scrollHeight;
  }

  // Where the run-time error of the last run was, from korvel's message.
  runtimeError() {
    const m = /^prog\.pl0:(\d+):(\d+): run-time error: /m.exec(this.errorText);
    return m ? { line: +m[1], column: +m[2] } : null;
  }
}
