'use strict';
// The VS Code extension's files against one another, and its client against
// a server, in node with a stand-in for the editor's API that records what
// the extension registers and shows.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const Module = require('node:module');

const root = path.join(process.env.KORVEL_SOURCE_DIR || path.join(__dirname, '..', '..'), 'editors', 'vscode');
const read = (name) => JSON.parse(fs.readFileSync(path.join(root, name), 'utf8'));

test('the manifest names files that are there, and the grammar by its scope', () => {
  const manifest = read('package.json');
  assert.ok(fs.existsSync(path.join(root, manifest.main)));
  const [language] = manifest.contributes.languages;
  assert.deepStrictEqual(language.extensions, ['.pl0']);
  read(language.configuration);
  const [grammar] = manifest.contributes.grammars;
  assert.strictEqual(grammar.language, language.id);
  assert.strictEqual(read(grammar.path).scopeName, grammar.scopeName);
});

test('the language configuration: comments, brackets, indentation on begin and end', () => {
  const config = read('language-configuration.json');
  assert.deepStrictEqual(config.comments.blockComment, ['(*', '*)']);
  assert.deepStrictEqual(config.brackets, [['(', ')'], ['begin', 'end']]);
  const pattern = (p) => new RegExp(p.pattern, p.flags);
  const increase = pattern(config.indentationRules.increaseIndentPattern);
  const decrease = pattern(config.indentationRules.decreaseIndentPattern);
  for (const line of ['begin', '  BEGIN', 'while x < 10 do', 'if x = 1 then', 'end else', 'if x then begin (* body *)'])
    assert.ok(increase.test(line), line);
  for (const line of ['x := 1;', 'x := beginning', 'end;', 'call done'])
    assert.ok(!increase.test(line), line);
  for (const line of ['end', '  End.', 'else', '  end else begin']) assert.ok(decrease.test(line), line);
  for (const line of ['x := 1', 'endx := 1']) assert.ok(!decrease.test(line), line);
  for (const [open, close] of config.brackets) assert.ok(typeof open === 'string' && typeof close === 'string');
});

// The editor's API, as far as the extension uses it.
function standIn(serverPath) {
  const seen = { providers: {}, diagnostics: new Map(), errors: [], listeners: {}, debuggers: {} };
  class Position { constructor(line, character) { Object.assign(this, { line, character }); } }
  class Range { constructor(start, end) { Object.assign(this, { start, end }); } }
  const record = (name) => (...args) => { seen.providers[name] = args; return { dispose() {} }; };
  const api = {
    version: '1.90.0',
    Position, Range,
    Location: class { constructor(uri, range) { Object.assign(this, { uri, range }); } },
    Uri: { parse: (s) => ({ toString: () => s }) },
    TextEdit: class { constructor(range, newText) { Object.assign(this, { range, newText }); } },
    WorkspaceEdit: class { constructor() { this.entries = []; } set(uri, edits) { this.entries.push([uri.toString(), edits]); } },
    MarkdownString: class { constructor(v = '') { this.value = v; } appendText(t) { this.value += t; return this; } appendCodeblock(t) { this.value += t; return this; } },
    Diagnostic: class { constructor(range, message, severity) { Object.assign(this, { range, message, severity }); } },
    DiagnosticRelatedInformation: class { constructor(location, message) { Object.assign(this, { location, message }); } },
    DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
    SymbolInformation: class {},
    DocumentSymbol: class { constructor(name, detail, kind, range, selectionRange) { Object.assign(this, { name, detail, kind, range, selectionRange }); } },
    CompletionItem: class {}, CompletionList: class {}, SelectionRange: class {}, FoldingRange: class {}, DocumentHighlight: class {},
    FoldingRangeKind: { Comment: 1, Imports: 2, Region: 3 },
    Hover: class {}, CodeAction: class {}, CodeActionKind: { Empty: { append: (k) => k } },
    SemanticTokensLegend: class {}, SemanticTokens: class {},
    languages: new Proxy({
      createDiagnosticCollection: () => ({
        set: (uri, d) => seen.diagnostics.set(uri.toString(), d), delete: (uri) => seen.diagnostics.delete(uri.toString()),
        clear: () => seen.diagnostics.clear(), dispose() {},
      }),
    }, { get: (target, name) => target[name] || record(name) }),
    window: {
      createOutputChannel: () => ({ append() {}, appendLine() {}, dispose() {} }),
      showErrorMessage: (m) => seen.errors.push(m),
      showInformationMessage() {},
    },
    workspace: {
      getConfiguration: () => ({ get: (key) => (key === 'path' ? serverPath : undefined) }),
      workspaceFolders: [],
      textDocuments: [{ uri: { toString: () => 'file:///p.pl0' }, languageId: 'pl0', version: 1, getText: () => 'var x;\n! x.\n' }],
      applyEdit: async () => true,
    },
    commands: { registerCommand: () => ({ dispose() {} }) },
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => { seen.debuggers[type] = factory; return { dispose() {} }; },
    },
    DebugAdapterExecutable: class { constructor(command, args) { Object.assign(this, { command, args }); } },
  };
  for (const event of ['onDidOpenTextDocument', 'onDidChangeTextDocument', 'onDidCloseTextDocument', 'onDidSaveTextDocument'])
    api.workspace[event] = (f) => { seen.listeners[event] = f; return { dispose() {} }; };
  return { api, seen };
}

function loadExtension(api) {
  const load = Module._load;
  Module._load = function (request, ...rest) { return request === 'vscode' ? api : load.call(this, request, ...rest); };
  try {
    delete require.cache[require.resolve(path.join(root, 'extension.js'))];
    return require(path.join(root, 'extension.js'));
  } finally {
    Module._load = load;
  }
}

const until = async (condition) => {
  for (let i = 0; i < 200 && !condition(); ++i) await new Promise((r) => setTimeout(r, 10));
  assert.ok(condition());
};
const context = { subscriptions: [] };
const token = { onCancellationRequested() {} };
const document = { uri: { toString: () => 'file:///p.pl0' } };

test('the debug type that the manifest declares is served by korvel dap', async () => {
  const { debuggers, breakpoints } = read('package.json').contributes;
  const [declared] = debuggers;
  assert.strictEqual(declared.type, 'korvel');
  assert.deepStrictEqual(declared.languages, ['pl0']);
  assert.deepStrictEqual(declared.configurationAttributes.launch.required, ['program']);
  assert.deepStrictEqual(breakpoints, [{ language: 'pl0' }]);
  const korvel = path.join(__dirname, 'fake_lsp_server.js');
  const { api, seen } = standIn(korvel);
  const extension = loadExtension(api);
  await extension.activate({ subscriptions: [] });
  const adapter = seen.debuggers.korvel.createDebugAdapterDescriptor({ type: 'korvel' });
  assert.strictEqual(adapter.command, korvel);
  assert.deepStrictEqual(adapter.args, ['dap']);
  await extension.deactivate();
});

test('the client starts the server, keeps it told of the document and asks it what the editor asks', async () => {
  const { api, seen } = standIn(path.join(__dirname, 'fake_lsp_server.js'));
  const extension = loadExtension(api);
  await extension.activate(context);
  await until(() => seen.diagnostics.has('file:///p.pl0'));
  const [diagnostic] = seen.diagnostics.get('file:///p.pl0');
  assert.strictEqual(diagnostic.message, 'version 1');
  assert.strictEqual(diagnostic.severity, api.DiagnosticSeverity.Error);
  assert.strictEqual(diagnostic.relatedInformation[0].message, 'declared here');

  seen.listeners.onDidChangeTextDocument({
    document: { uri: document.uri, languageId: 'pl0', version: 2 },
    contentChanges: [{ range: new api.Range(new api.Position(0, 0), new api.Position(0, 0)), rangeLength: 0, text: ' ' }],
  });
  await until(() => seen.diagnostics.get('file:///p.pl0')[0].message === 'version 2');

  const [, definitions] = seen.providers.registerDefinitionProvider;
  const [found] = await definitions.provideDefinition(document, new api.Position(1, 2), token);
  assert.strictEqual(found.uri.toString(), 'file:///p.pl0');
  assert.deepStrictEqual(found.range.start, new api.Position(0, 4));

  const [, rename] = seen.providers.registerRenameProvider;
  assert.deepStrictEqual((await rename.prepareRename(document, new api.Position(0, 4), token)).end, new api.Position(0, 5));
  const edit = await rename.provideRenameEdits(document, new api.Position(0, 4), 'y', token);
  assert.strictEqual(edit.entries[0][1][0].newText, 'y');
  await assert.rejects(rename.provideRenameEdits(document, new api.Position(0, 4), 'begin', token), /'begin' is a keyword/);

  const [, symbols] = seen.providers.registerDocumentSymbolProvider;
  const [p] = await symbols.provideDocumentSymbols(document, token);
  assert.strictEqual(p.kind, 11);  // Function: the protocol's 12, less one
  assert.strictEqual(p.children[0].name, 'x');

  const [, formatting] = seen.providers.registerDocumentFormattingEditProvider;
  const [indent] = await formatting.provideDocumentFormattingEdits(document, { tabSize: 2, insertSpaces: true }, token);
  assert.strictEqual(indent.newText, '  ');
  assert.ok(!seen.providers.registerHoverProvider, 'a provider for what the server does not answer');

  await extension.deactivate();
  assert.deepStrictEqual(seen.errors, []);
});

test('a server that cannot be started is said so', async () => {
  const { api, seen } = standIn('/nonexistent/korvel');
  const extension = loadExtension(api);
  await extension.activate(context);
  assert.strictEqual(seen.errors.length, 1);
  assert.match(seen.errors[0], /Cannot start \/nonexistent\/korvel lsp: .*ENOENT.*korvel\.path/);
  await extension.deactivate();
});

// The real server, as `korvel lsp` of this build: a mistake is underlined
// at its place, gone once it is mended, and the formatting is korvel fmt's.
test('the client against korvel lsp', { skip: !process.env.KORVEL_PROGRAM && 'KORVEL_PROGRAM is not set' }, async () => {
  const { api, seen } = standIn(process.env.KORVEL_PROGRAM);
  api.workspace.textDocuments = [{ uri: document.uri, languageId: 'pl0', version: 1, getText: () => 'VAR x;\nBEGIN x := y END.\n' }];
  const extension = loadExtension(api);
  await extension.activate(context);
  await until(() => (seen.diagnostics.get('file:///p.pl0') || []).length === 1);
  const [undeclared] = seen.diagnostics.get('file:///p.pl0');
  assert.match(undeclared.message, /'y'/);
  assert.deepStrictEqual([undeclared.range.start, undeclared.range.end], [new api.Position(1, 11), new api.Position(1, 12)]);

  seen.listeners.onDidChangeTextDocument({
    document: { uri: document.uri, languageId: 'pl0', version: 2 },
    contentChanges: [{ range: new api.Range(new api.Position(1, 11), new api.Position(1, 12)), rangeLength: 1, text: 'x' }],
  });
  await until(() => seen.diagnostics.get('file:///p.pl0').length === 0);
  const [, formatting] = seen.providers.registerDocumentFormattingEditProvider;
  const edits = await formatting.provideDocumentFormattingEdits(document, { tabSize: 2, insertSpaces: true }, token);
  assert.strictEqual(edits.map((e) => e.newText).join(''), 'var x;\nbegin\n  x := x\nend.\n');
  await extension.deactivate();
  assert.deepStrictEqual(seen.errors, []);
});
