// PL/0's highlighting for the editor: keywords in any case, numbers,
// comments (* ... *) and { ... } (not nested, possibly across lines), and
// the operators, as korvel's scanner reads them.
import { StreamLanguage } from '@codemirror/language';

const keywords = new Set(['begin', 'call', 'const', 'do', 'else', 'end', 'if', 'odd', 'procedure', 'read', 'then', 'var', 'while', 'write']);

export const pl0 = StreamLanguage.define({
  name: 'pl0',
  startState: () => ({ comment: null }),
  token: function token(stream, state) {
    if (state.comment) {
      const close = state.comment;
      while (!stream.eol()) {
        if (stream.match(close)) {
          state.comment = null;
          return 'comment';
        }
        stream.next();
      }
      return 'comment';
    }
    if (stream.eatSpace()) return null;
    if (stream.match('(*')) {
      state.comment = '*)';
      return token(stream, state);
    }
    if (stream.match('{')) {
      state.comment = '}';
      return token(stream, state);
    }
    if (stream.match(/^[0-9]+/)) return 'number';
    if (stream.match(/^[A-Za-z][A-Za-z0-9]*/)) {
      return keywords.has(stream.current().toLowerCase()) ? 'keyword' : 'variableName';
    }
    if (stream.match(/^(:=|<=|>=|<>)/) || stream.match(/^[-+*/=#<>!?]/)) return 'operator';
    stream.next();
    return 'punctuation';
  },
  languageData: { commentTokens: { block: { open: '(*', close: '*)' } } },
});
