// Stepping, on the debugger core in a worker of its own.
export class Debugging {
  constructor(page) {
    this.page = page;
  }
  active() {
    return false;
  }
  setBreakpoints() {}
  showInstruction() {}
  end() {}
  step() {
    this.page.status('stepping is not in this build yet');
  }
}
