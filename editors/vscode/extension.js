'use strict';
// PL/0 in VS Code: `korvel lsp` as the language server. The client is the
// editor's own API and the few lines of JSON-RPC below, so the extension
// runs as it is copied, with no package to install.
const vscode = require('vscode');
const { spawn } = require('child_process');

// JSON-RPC 2.0 over a child's standard input and output, each message after
// a Content-Length header.
class Connection {
  constructor(child, handlers, log) {
    this.child = child;
    this.handlers = handlers;
    this.log = log;
    this.nextId = 1;
    this.pending = new Map();
    this.input = Buffer.alloc(0);
    child.stdout.on('data', (chunk) => this.receive(chunk));
  }

  send(message) {
    const body = Buffer.from(JSON.stringify(message), 'utf8');
    this.log('->', message);
    this.child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.child.stdin.write(body);
  }

  request(method, params, token) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      if (token) token.onCancellationRequested(() => this.notify('$/cancelRequest', { id }));
      this.send({ jsonrpc: '2.0', id, method, params });
    });
  }

  notify(method, params) {
    this.send({ jsonrpc: '2.0', method, params });
  }

  // Every pending request fails when the server is gone.
  close(reason) {
    for (const { reject } of this.pending.values()) reject(new Error(reason));
    this.pending.clear();
  }

  receive(chunk) {
    this.input = Buffer.concat([this.input, chunk]);
    for (;;) {
      const headerEnd = this.input.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const header = this.input.subarray(0, headerEnd).toString('ascii');
      const length = /Content-Length:\s*(\d+)/i.exec(header);
      if (!length) {  // not a message: passed over up to its blank line
        this.input = this.input.subarray(headerEnd + 4);
        continue;
      }
      const start = headerEnd + 4, end = start + Number(length[1]);
      if (this.input.length < end) return;
      const body = this.input.subarray(start, end).toString('utf8');
      this.input = this.input.subarray(end);
      let message;
      try {
        message = JSON.parse(body);
      } catch (e) {
        this.log('<- (not JSON)', body);
        continue;
      }
      this.log('<-', message);
      this.dispatch(message);
    }
  }

  dispatch(message) {
    if (message.method === undefined) {  // a response
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(Object.assign(new Error(message.error.message), { code: message.error.code }));
      else waiting.resolve(message.result);
      return;
    }
    const handler = this.handlers[message.method];
    if (message.id === undefined) {  // a notification: one not known is ignored
      if (handler) handler(message.params);
      return;
    }
    Promise.resolve(handler ? handler(message.params) : Promise.reject({ code: -32601, message: 'not handled here' }))
      .then((result) => this.send({ jsonrpc: '2.0', id: message.id, result: result === undefined ? null : result }))
      .catch((e) => this.send({ jsonrpc: '2.0', id: message.id, error: { code: e.code || -32603, message: String(e.message || e) } }));
  }
}

// The protocol's values as the editor's, and back. The protocol counts
// kinds and severities from 1, the editor from 0.
const position = (p) => new vscode.Position(p.line, p.character);
const range = (r) => new vscode.Range(position(r.start), position(r.end));
const wirePosition = (p) => ({ line: p.line, character: p.character });
const wireRange = (r) => ({ start: wirePosition(r.start), end: wirePosition(r.end) });
const location = (l) => new vscode.Location(vscode.Uri.parse(l.uri), range(l.range));
const textEdits = (edits) => (edits || []).map((e) => new vscode.TextEdit(range(e.range), e.newText));
const markdown = (c) => {
  if (typeof c === 'string') return new vscode.MarkdownString(c);
  if (Array.isArray(c)) return c.map(markdown);
  if (c.kind === 'plaintext') return new vscode.MarkdownString().appendText(c.value);
  if (c.language) return new vscode.MarkdownString().appendCodeblock(c.value, c.language);
  return new vscode.MarkdownString(c.value);
};

function workspaceEdit(wire) {
  const edit = new vscode.WorkspaceEdit();
  if (!wire) return edit;
  for (const [uri, edits] of Object.entries(wire.changes || {})) edit.set(vscode.Uri.parse(uri), textEdits(edits));
  for (const change of wire.documentChanges || [])
    if (change.textDocument) edit.set(vscode.Uri.parse(change.textDocument.uri), textEdits(change.edits));
  return edit;
}

function diagnostic(d) {
  const out = new vscode.Diagnostic(range(d.range), d.message, d.severity ? d.severity - 1 : vscode.DiagnosticSeverity.Error);
  out.source = d.source || 'korvel';
  if (d.code !== undefined) out.code = d.code;
  if (d.relatedInformation)
    out.relatedInformation = d.relatedInformation.map((r) => new vscode.DiagnosticRelatedInformation(location(r.location), r.message));
  return out;
}

function documentSymbol(s) {
  if (s.location) return new vscode.SymbolInformation(s.name, s.kind - 1, s.containerName || '', location(s.location));
  const out = new vscode.DocumentSymbol(s.name, s.detail || '', s.kind - 1, range(s.range), range(s.selectionRange));
  out.children = (s.children || []).map(documentSymbol);
  return out;
}

function completionItem(c) {
  const out = new vscode.CompletionItem(c.label, c.kind ? c.kind - 1 : undefined);
  out.detail = c.detail;
  if (c.documentation) out.documentation = markdown(c.documentation);
  out.sortText = c.sortText;
  out.filterText = c.filterText;
  out.insertText = c.textEdit ? c.textEdit.newText : c.insertText;
  if (c.textEdit && c.textEdit.range) out.range = range(c.textEdit.range);
  return out;
}

function selectionRange(s) {
  return new vscode.SelectionRange(range(s.range), s.parent ? selectionRange(s.parent) : undefined);
}

const foldingKinds = { comment: vscode.FoldingRangeKind.Comment, imports: vscode.FoldingRangeKind.Imports, region: vscode.FoldingRangeKind.Region };

// A refusal from the server (a rename to a keyword, say) shows as its message.
const refused = (e) => { throw new Error(e.message); };

// The editor's questions, each as the server's request, for what the server
// says it answers.
function registerProviders(server, capabilities, selector) {
  const at = (document, p) => ({ textDocument: { uri: document.uri.toString() }, position: wirePosition(p) });
  const doc = (document) => ({ textDocument: { uri: document.uri.toString() } });
  const ask = (method, params, token) => server.request(method, params, token);
  const l = vscode.languages;
  const out = [];
  if (capabilities.hoverProvider)
    out.push(l.registerHoverProvider(selector, {
      provideHover: (d, p, t) => ask('textDocument/hover', at(d, p), t)
        .then((h) => h && new vscode.Hover(markdown(h.contents), h.range && range(h.range))),
    }));
  if (capabilities.definitionProvider)
    out.push(l.registerDefinitionProvider(selector, {
      provideDefinition: (d, p, t) => ask('textDocument/definition', at(d, p), t)
        .then((r) => r && [].concat(r).map((x) => (x.targetUri ? location({ uri: x.targetUri, range: x.targetSelectionRange }) : location(x)))),
    }));
  if (capabilities.referencesProvider)
    out.push(l.registerReferenceProvider(selector, {
      provideReferences: (d, p, c, t) => ask('textDocument/references', { ...at(d, p), context: { includeDeclaration: c.includeDeclaration } }, t)
        .then((r) => (r || []).map(location)),
    }));
  if (capabilities.documentHighlightProvider)
    out.push(l.registerDocumentHighlightProvider(selector, {
      provideDocumentHighlights: (d, p, t) => ask('textDocument/documentHighlight', at(d, p), t)
        .then((r) => (r || []).map((h) => new vscode.DocumentHighlight(range(h.range), h.kind ? h.kind - 1 : undefined))),
    }));
  if (capabilities.renameProvider)
    out.push(l.registerRenameProvider(selector, {
      prepareRename: capabilities.renameProvider.prepareProvider
        ? (d, p, t) => ask('textDocument/prepareRename', at(d, p), t).then((r) => {
            if (!r) throw new Error('This cannot be renamed.');
            if (r.start) return range(r);
            if (r.range) return { range: range(r.range), placeholder: r.placeholder };
            return undefined;
          }, refused)
        : undefined,
      provideRenameEdits: (d, p, name, t) => ask('textDocument/rename', { ...at(d, p), newName: name }, t).then(workspaceEdit, refused),
    }));
  if (capabilities.documentSymbolProvider)
    out.push(l.registerDocumentSymbolProvider(selector, {
      provideDocumentSymbols: (d, t) => ask('textDocument/documentSymbol', doc(d), t).then((r) => (r || []).map(documentSymbol)),
    }));
  if (capabilities.workspaceSymbolProvider)
    out.push(l.registerWorkspaceSymbolProvider({
      provideWorkspaceSymbols: (query, t) => ask('workspace/symbol', { query }, t).then((r) => (r || []).map(documentSymbol)),
    }));
  if (capabilities.completionProvider)
    out.push(l.registerCompletionItemProvider(selector, {
      provideCompletionItems: (d, p, t) => ask('textDocument/completion', at(d, p), t)
        .then((r) => r && new vscode.CompletionList((Array.isArray(r) ? r : r.items).map(completionItem), !!r.isIncomplete)),
    }, ...((capabilities.completionProvider.triggerCharacters) || [])));
  const options = (o) => ({ tabSize: o.tabSize, insertSpaces: o.insertSpaces });
  if (capabilities.documentFormattingProvider)
    out.push(l.registerDocumentFormattingEditProvider(selector, {
      provideDocumentFormattingEdits: (d, o, t) => ask('textDocument/formatting', { ...doc(d), options: options(o) }, t).then(textEdits),
    }));
  if (capabilities.documentRangeFormattingProvider)
    out.push(l.registerDocumentRangeFormattingEditProvider(selector, {
      provideDocumentRangeFormattingEdits: (d, r, o, t) =>
        ask('textDocument/rangeFormatting', { ...doc(d), range: wireRange(r), options: options(o) }, t).then(textEdits),
    }));
  if (capabilities.foldingRangeProvider)
    out.push(l.registerFoldingRangeProvider(selector, {
      provideFoldingRanges: (d, c, t) => ask('textDocument/foldingRange', doc(d), t)
        .then((r) => (r || []).map((f) => new vscode.FoldingRange(f.startLine, f.endLine, foldingKinds[f.kind]))),
    }));
  if (capabilities.selectionRangeProvider)
    out.push(l.registerSelectionRangeProvider(selector, {
      provideSelectionRanges: (d, ps, t) => ask('textDocument/selectionRange', { ...doc(d), positions: ps.map(wirePosition) }, t)
        .then((r) => (r || []).map(selectionRange)),
    }));
  if (capabilities.codeActionProvider)
    out.push(l.registerCodeActionsProvider(selector, {
      provideCodeActions: (d, r, c, t) => ask('textDocument/codeAction', {
        ...doc(d), range: wireRange(r),
        context: { diagnostics: c.diagnostics.map((x) => ({ range: wireRange(x.range), message: x.message, severity: x.severity + 1, source: x.source })) },
      }, t).then((actions) => (actions || []).filter((a) => a.title && a.edit).map((a) => {
        const action = new vscode.CodeAction(a.title, a.kind ? vscode.CodeActionKind.Empty.append(a.kind) : undefined);
        action.edit = workspaceEdit(a.edit);
        action.isPreferred = a.isPreferred;
        return action;
      })),
    }));
  const tokens = capabilities.semanticTokensProvider;
  if (tokens && tokens.legend) {
    const legend = new vscode.SemanticTokensLegend(tokens.legend.tokenTypes, tokens.legend.tokenModifiers);
    const semantic = (r) => r && new vscode.SemanticTokens(new Uint32Array(r.data));
    if (tokens.full)
      out.push(l.registerDocumentSemanticTokensProvider(selector, {
        provideDocumentSemanticTokens: (d, t) => ask('textDocument/semanticTokens/full', doc(d), t).then(semantic),
      }, legend));
    if (tokens.range)
      out.push(l.registerDocumentRangeSemanticTokensProvider(selector, {
        provideDocumentRangeSemanticTokens: (d, r, t) => ask('textDocument/semanticTokens/range', { ...doc(d), range: wireRange(r) }, t).then(semantic),
      }, legend));
  }
  return out;
}

// One server for the window's PL/0 documents.
class Client {
  constructor(context) {
    this.context = context;
    this.output = vscode.window.createOutputChannel('PL/0 (korvel)');
    this.diagnostics = vscode.languages.createDiagnosticCollection('korvel');
    this.selector = [{ language: 'pl0' }];
    this.registrations = [];
  }

  log(direction, message) {
    if (vscode.workspace.getConfiguration('korvel').get('trace.server'))
      this.output.appendLine(`${direction} ${typeof message === 'string' ? message : JSON.stringify(message)}`);
  }

  async start() {
    const program = vscode.workspace.getConfiguration('korvel').get('path') || 'korvel';
    const child = spawn(program, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child = child;
    child.stderr.on('data', (chunk) => this.output.append(chunk.toString()));
    const failed = new Promise((resolve, reject) => child.on('error', reject));
    child.on('exit', (code, signal) => {
      if (this.server) this.server.close('the server has ended');
      if (!this.stopping) vscode.window.showErrorMessage(`korvel lsp ended (${signal || 'status ' + code}); "PL/0: Restart the language server" starts it again.`);
      this.diagnostics.clear();
    });
    this.server = new Connection(child, {
      'textDocument/publishDiagnostics': (p) => this.diagnostics.set(vscode.Uri.parse(p.uri), p.diagnostics.map(diagnostic)),
      'window/logMessage': (p) => this.output.appendLine(p.message),
      'window/showMessage': (p) => {
        if (p.type === 1) vscode.window.showErrorMessage(p.message);
        else vscode.window.showInformationMessage(p.message);
      },
      'window/showMessageRequest': () => null,
      'window/workDoneProgress/create': () => null,
      'client/registerCapability': () => null,
      'workspace/configuration': (p) => p.items.map(() => null),
      'workspace/applyEdit': (p) => vscode.workspace.applyEdit(workspaceEdit(p.edit)).then((applied) => ({ applied })),
    }, (d, m) => this.log(d, m));

    const folders = vscode.workspace.workspaceFolders || [];
    let result;
    try {
      result = await Promise.race([failed, this.server.request('initialize', {
        processId: process.pid,
        clientInfo: { name: 'vscode', version: vscode.version },
        rootUri: folders.length ? folders[0].uri.toString() : null,
        workspaceFolders: folders.map((f) => ({ uri: f.uri.toString(), name: f.name })),
        capabilities: {
          general: { positionEncodings: ['utf-16'] },
          textDocument: {
            synchronization: { didSave: true },
            publishDiagnostics: { relatedInformation: true, versionSupport: true },
            hover: { contentFormat: ['markdown', 'plaintext'] },
            documentSymbol: { hierarchicalDocumentSymbolSupport: true },
            rename: { prepareSupport: true },
            completion: { completionItem: { documentationFormat: ['markdown', 'plaintext'] } },
            semanticTokens: { requests: { full: true, range: true }, formats: ['relative'], tokenTypes: [], tokenModifiers: [] },
            foldingRange: {}, selectionRange: {}, codeAction: {}, formatting: {}, rangeFormatting: {},
          },
        },
      })]);
    } catch (e) {
      this.stopping = true;
      child.kill();
      vscode.window.showErrorMessage(`Cannot start ${program} lsp: ${e.message}. Set korvel.path to the korvel program.`);
      return;
    }
    this.server.notify('initialized', {});
    this.registrations = registerProviders(this.server, result.capabilities || {}, this.selector);
    const isPl0 = (d) => d.languageId === 'pl0';
    const open = (d) => isPl0(d) && this.server.notify('textDocument/didOpen', {
      textDocument: { uri: d.uri.toString(), languageId: 'pl0', version: d.version, text: d.getText() },
    });
    const w = vscode.workspace;
    this.registrations.push(
      w.onDidOpenTextDocument(open),
      w.onDidChangeTextDocument((e) => isPl0(e.document) && e.contentChanges.length > 0 && this.server.notify('textDocument/didChange', {
        textDocument: { uri: e.document.uri.toString(), version: e.document.version },
        contentChanges: e.contentChanges.map((c) => ({ range: wireRange(c.range), rangeLength: c.rangeLength, text: c.text })),
      })),
      w.onDidCloseTextDocument((d) => {
        if (!isPl0(d)) return;
        this.server.notify('textDocument/didClose', { textDocument: { uri: d.uri.toString() } });
        this.diagnostics.delete(d.uri);
      }),
      w.onDidSaveTextDocument((d) => isPl0(d) && this.server.notify('textDocument/didSave', { textDocument: { uri: d.uri.toString() } })),
    );
    w.textDocuments.forEach(open);
  }

  async stop() {
    this.stopping = true;
    for (const r of this.registrations) r.dispose();
    this.registrations = [];
    if (!this.child || this.child.exitCode !== null) return;
    const ended = new Promise((resolve) => this.child.on('exit', resolve));
    try {
      await Promise.race([this.server.request('shutdown', null), new Promise((r) => setTimeout(r, 2000))]);
      this.server.notify('exit', null);
    } catch (e) {
      // the server is gone already
    }
    const child = this.child;
    const timer = setTimeout(() => child.kill(), 2000);
    await ended;
    clearTimeout(timer);
    this.diagnostics.clear();
  }
}

let client;

// The debugger: korvel dap, started by the editor for each debug session.
function debugAdapter() {
  return {
    createDebugAdapterDescriptor: () =>
      new vscode.DebugAdapterExecutable(vscode.workspace.getConfiguration('korvel').get('path', 'korvel'), ['dap']),
  };
}

function activate(context) {
  client = new Client(context);
  context.subscriptions.push(client.output, client.diagnostics,
    vscode.debug.registerDebugAdapterDescriptorFactory('korvel', debugAdapter()),
    vscode.commands.registerCommand('korvel.restartServer', async () => {
      await client.stop();
      client.stopping = false;
      await client.start();
    }));
  return client.start();
}

function deactivate() {
  return client && client.stop();
}

module.exports = { activate, deactivate, Connection };
