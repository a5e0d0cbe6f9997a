// The source editor: CodeMirror with PL/0's highlighting, line numbers,
// the compile messages underlined at their ranges (hover shows them),
// breakpoints toggled by clicking a line number (or F9), and marks for the
// statement the stepping is at and the place of a run-time error.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching, defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { setDiagnostics } from '@codemirror/lint';
import { lintGutter } from '@codemirror/lint';
import { EditorSelection, RangeSet, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration, EditorView, GutterMarker, drawSelection, highlightActiveLine, highlightActiveLineGutter, keymap,
  lineNumbers,
} from '@codemirror/view';

import { columnOffset } from './core.js';
import { pl0 } from './pl0.js';

// A korvel position (line, byte column, both from 1) as an offset in the document.
export function offsetOf(doc, line, column) {
  if (line < 1) return 0;
  if (line > doc.lines) return doc.length;
  const l = doc.line(line);
  return Math.min(l.to, l.from + columnOffset(l.text, column));
}

// The document offset as korvel's line and byte column.
export function positionOf(doc, offset) {
  const l = doc.lineAt(offset);
  const column = new TextEncoder().encode(l.text.slice(0, offset - l.from)).length + 1;
  return { line: l.number, column };
}

// Breakpoints: a set of line numbers, drawn in the line-number gutter.
const toggleBreakpoint = StateEffect.define();
const clearBreakpoints = StateEffect.define();
const breakpointMarker = new (class extends GutterMarker {
  toDOM() {
    const dot = document.createElement('span');
    dot.className = 'cm-breakpoint';
    dot.textContent = '●';
    dot.setAttribute('aria-label', 'breakpoint');
    return dot;
  }
})();
const breakpoints = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(clearBreakpoints)) set = RangeSet.empty;
      if (!e.is(toggleBreakpoint)) continue;
      let had = false;
      set.between(e.value, e.value, () => {
        had = true;
      });
      set = had ? set.update({ filter: (from) => from !== e.value }) : set.update({ add: [breakpointMarker.range(e.value)] });
    }
    return set;
  },
});

// Marks of the run: the statement being stepped and a run-time error's place.
const setMarks = StateEffect.define();
const currentMark = Decoration.mark({ class: 'cm-current-statement' });
const currentLine = Decoration.line({ class: 'cm-current-line' });
const errorMark = Decoration.mark({ class: 'cm-runtime-error' });
const marks = StateField.define({
  create: () => Decoration.none,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) if (e.is(setMarks)) set = e.value;
    return set;
  },
  provide: (f) => EditorView.decorations.from(f),
});

export function createEditor(parent, text, { onChange, onCursor, onBreakpoints }) {
  const toggleAt = (view, pos) => {
    view.dispatch({ effects: toggleBreakpoint.of(view.state.doc.lineAt(pos).from) });
    onBreakpoints(breakpointLines(view.state));
  };
  const view = new EditorView({
    parent,
    doc: text,
    extensions: [
      breakpoints,
      lineNumbers({
        domEventHandlers: {
          mousedown(view, line) {
            toggleAt(view, line.from);
            return true;
          },
        },
        markers: (view) => view.state.field(breakpoints),
      }),
      highlightActiveLineGutter(),
      lintGutter(),
      history(),
      drawSelection(),
      bracketMatching(),
      highlightActiveLine(),
      pl0,
      syntaxHighlighting(defaultHighlightStyle),
      marks,
      keymap.of([
        { key: 'F9', run: (view) => (toggleAt(view, view.state.selection.main.head), true) },
        ...defaultKeymap,
        ...historyKeymap,
      ]),
      EditorView.contentAttributes.of({ 'aria-label': 'PL/0 source', 'data-testid': 'source-text' }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) onChange(update.state.doc.toString());
        if (update.selectionSet || update.docChanged) onCursor(update.state.selection.main);
      }),
    ],
  });

  return {
    view,
    text: () => view.state.doc.toString(),
    setText(newText) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: newText }, effects: clearBreakpoints.of(null) });
      onBreakpoints([]);
    },
    // Compile messages, each {severity, line, column, endLine, endColumn, message}.
    showMessages(messages) {
      const doc = view.state.doc;
      const diagnostics = messages.map((m) => {
        // A missing symbol covers no text: a point at its place.
        const from = offsetOf(doc, m.line, m.column);
        const to = Math.max(from, offsetOf(doc, m.endLine, m.endColumn));
        return { from, to, severity: m.severity === 'note' ? 'info' : m.severity, message: m.message };
      });
      view.dispatch(setDiagnostics(view.state, diagnostics));
    },
    select(from, to) {
      view.dispatch({ selection: EditorSelection.single(from, to), scrollIntoView: true });
    },
    // The statement stepped to, and a run-time error's place (each a {line, column} or null).
    mark({ current = null, error = null } = {}) {
      const doc = view.state.doc;
      const ranges = [];
      const add = (position, deco) => {
        const from = offsetOf(doc, position.line, position.column);
        const line = doc.lineAt(from);
        const to = position.endLine ? offsetOf(doc, position.endLine, position.endColumn) : line.to;
        ranges.push(deco.range(from, Math.max(to, Math.min(line.to, from + 1))));
      };
      if (current) {
        ranges.push(currentLine.range(doc.line(Math.min(current.line, doc.lines)).from));
        add(current, currentMark);
      }
      if (error) add(error, errorMark);
      ranges.sort((a, b) => a.from - b.from || a.value.startSide - b.value.startSide);
      view.dispatch({ effects: setMarks.of(Decoration.set(ranges, true)) });
      if (current) view.dispatch({ effects: EditorView.scrollIntoView(offsetOf(doc, current.line, current.column), { y: 'nearest' }) });
    },
    breakpoints: () => breakpointLines(view.state),
  };
}

function breakpointLines(state) {
  const lines = [];
  state.field(breakpoints).between(0, state.doc.length, (from) => {
    lines.push(state.doc.lineAt(from).number);
  });
  return lines;
}
