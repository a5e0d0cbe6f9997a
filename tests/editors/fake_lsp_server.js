#!/usr/bin/env node
'use strict';
// A language server of a few answers for the VS Code extension's test, run
// as `fake_lsp_server.js lsp`: it says what it was sent on standard error.
let input = Buffer.alloc(0);
const send = (m) => {
  const body = Buffer.from(JSON.stringify(m));
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
};
const at = { start: { line: 0, character: 4 }, end: { line: 0, character: 5 } };
const answers = {
  initialize: () => ({
    capabilities: {
      textDocumentSync: 2, definitionProvider: true, renameProvider: { prepareProvider: true },
      documentFormattingProvider: true, documentSymbolProvider: true,
    },
  }),
  'textDocument/definition': (p) => ({ uri: p.textDocument.uri, range: at }),
  'textDocument/prepareRename': () => at,
  'textDocument/rename': (p) => {
    if (p.newName === 'begin') throw { code: -32602, message: "'begin' is a keyword" };
    return { changes: { [p.textDocument.uri]: [{ range: at, newText: p.newName }] } };
  },
  'textDocument/formatting': () => [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, newText: '  ' }],
  'textDocument/documentSymbol': () => [{
    name: 'p', kind: 12, range: at, selectionRange: at,
    children: [{ name: 'x', kind: 13, range: at, selectionRange: at }],
  }],
  shutdown: () => null,
};
function handle(m) {
  process.stderr.write(`${m.method}\n`);
  if (m.method === 'exit') process.exit(0);
  if (m.method === 'textDocument/didOpen' || m.method === 'textDocument/didChange') {
    send({ jsonrpc: '2.0', method: 'textDocument/publishDiagnostics', params: {
      uri: m.params.textDocument.uri,
      diagnostics: [{ range: at, severity: 1, message: `version ${m.params.textDocument.version}`,
        relatedInformation: [{ location: { uri: m.params.textDocument.uri, range: at }, message: 'declared here' }] }],
    } });
  }
  if (m.id === undefined) return;
  const answer = answers[m.method];
  if (!answer) return send({ jsonrpc: '2.0', id: m.id, error: { code: -32601, message: `no ${m.method}` } });
  try {
    send({ jsonrpc: '2.0', id: m.id, result: answer(m.params) });
  } catch (e) {
    send({ jsonrpc: '2.0', id: m.id, error: e });
  }
}
process.stdin.on('data', (chunk) => {
  input = Buffer.concat([input, chunk]);
  for (;;) {
    const end = input.indexOf('\r\n\r\n');
    if (end < 0) return;
    const length = Number(/Content-Length: (\d+)/.exec(input.subarray(0, end).toString())[1]);
    if (input.length < end + 4 + length) return;
    handle(JSON.parse(input.subarray(end + 4, end + 4 + length).toString()));
    input = input.subarray(end + 4 + length);
  }
});
