/*
 * Runs a language server over JSON-RPC. Serve reads messages into a queue through Receive and
 * Enqueue, and Handle takes them from it in order: a request goes to Answer and gets one reply, a
 * notification goes to Notified and gets none. Opening or changing a document only marks it as
 * changed; Compiled analyses it when a question needs it or the queue has run empty, and publishes
 * its diagnostics. The client must send initialize first; after shutdown requests are refused, and
 * exit ends the loop.
 */
#include "lsp/Server.h"

#include <new>

#include "lsp/Features.h"

#ifndef KORVEL_VERSION
// The version told to the client when the build defines none.
#define KORVEL_VERSION "0"
#endif

namespace Lsp {
namespace {

// A list that is no array offers nothing, and items that are not strings are passed over.
bool Offers(const Json& list, const char* what) {
  if (!list.is_array()) return false;
  for (const Json& item : list)
    if (item.is_string() && item.get_ref<const std::string&>() == what) return true;
  return false;
}

// For members that may be missing: where Member throws, this gives null as soon as a step of the
// path is not there. The pointer leads into the object given and lives no longer than it.
const Json* Find(const Json& object, std::initializer_list<const char*> path) {
  const Json* at = &object;
  for (const char* name : path) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(name);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

// The answer to initialize, so it must agree with the table of questions in Answer. A change value
// of 2 asks for incremental changes, which is why Change has to deal with ranges.
Json Capabilities(Encoding encoding) {
  return {
      {"positionEncoding", encoding == Encoding::utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"documentSymbolProvider", true},
      {"workspaceSymbolProvider", true},
      {"completionProvider", {{"triggerCharacters", Json::array()}}},
      {"semanticTokensProvider", {{"legend", SemanticTokensLegend()}, {"range", true}, {"full", true}}},
      {"foldingRangeProvider", true},
      {"selectionRangeProvider", true},
      {"documentFormattingProvider", true},
      {"documentRangeFormattingProvider", true},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
  };
}

// A note gets a number of its own only when no message precedes it; Publish hangs the others on
// the message before.
int Severity(Diagnostics::Severity s) {
  switch (s) {
    case Diagnostics::Severity::error: return 1;
    case Diagnostics::Severity::warning: return 2;
    case Diagnostics::Severity::note: return 3;
  }
  return 1;
}

}  // namespace

int Server::Serve() {
  while (!exited_) {
    // With nothing queued, the next message is waited for; the end of the input ends the loop.
    if (queue_.empty() && !Receive()) break;
    // All that has already arrived is queued before the next message is handled. A cancellation
    // can so reach a request that still waits.
    while (transport_.Waiting() && Receive()) {
    }
    // Receiving may queue nothing: a cancellation or a reply is dealt with on the spot.
    if (queue_.empty()) continue;
    Message message = std::move(queue_.front());
    queue_.pop_front();
    Handle(message);
    // Compiling waits until the queue is empty, so a run of quick changes to a document costs one
    // compilation instead of one for each.
    if (queue_.empty()) CompileChanged();
  }
  // Without an exit, the input ending after a shutdown still counts as success, and before one as
  // failure.
  return exited_ ? status_ : shuttingDown_ ? 0 : 1;
}

// Does for one message body what Serve does for the transport's, without reading any input.
void Server::Take(std::string_view body) {
  Enqueue(body);
  while (!queue_.empty() && !exited_) {
    Message message = std::move(queue_.front());
    queue_.pop_front();
    Handle(message);
  }
  CompileChanged();
}

// False only at the end of the input. A message that could not be read is queued as a failure, so
// its error goes out in turn and reading goes on.
bool Server::Receive() {
  std::string body;
  switch (transport_.Read(body)) {
    case Transport::Got::end: return false;
    case Transport::Got::badHeader:
      Malformed(nullptr, parseError, "a message's header has no valid Content-Length");
      break;
    case Transport::Got::tooLarge: Malformed(nullptr, parseError, "a message larger than 1 GiB was passed over"); break;
    case Transport::Got::message: Enqueue(body); break;
  }
  return true;
}

void Server::Enqueue(std::string_view body) {
  // With exceptions turned off the parser returns a discarded value for bad JSON.
  Json value = Json::parse(body, nullptr, false);
  if (value.is_discarded()) return Malformed(nullptr, parseError, "a message that is not JSON");
  // The id is read before the other checks so that their errors can carry it. One of another type,
  // such as 1.5 or an object, stays null here and is refused further down.
  Json id = nullptr;
  if (value.is_object() && value.contains("id")) {
    const Json& given = value["id"];
    if (given.is_string() || given.is_number_integer()) id = given;
  }
  if (!value.is_object() || value.value("jsonrpc", Json()) != "2.0")
    return Malformed(id, invalidRequest, "a message must be a JSON-RPC 2.0 object");
  auto method = value.find("method");
  if (method == value.end()) {
    if (value.contains("id") && (value.contains("result") || value.contains("error"))) return;  // a reply to us
    return Malformed(id, invalidRequest, "a request without a method");
  }
  if (!method->is_string()) return Malformed(id, invalidRequest, "a request's method must be a string");
  // From here on a null id can only mean that there was none, which is how Handle knows a
  // notification.
  if (value.contains("id") && id.is_null())
    return Malformed(nullptr, invalidRequest, "a request's id must be a number or a string");
  auto params = value.find("params");
  // Some clients send null for the params of shutdown and exit: taken as none.
  if (params != value.end() && params->is_null()) params = value.end();
  if (params != value.end() && !params->is_object() && !params->is_array())
    return Malformed(id, invalidRequest, "a request's params must be an object or an array");

  Message message{id, method->get<std::string>(), params == value.end() ? Json::object() : std::move(*params), false, 0,
                  {}};
  // Acted on at once: in the queue it would come up only after the request it is meant to stop.
  if (message.method == "$/cancelRequest") {
    // A request still waiting is answered as cancelled; one answered is done.
    const Json* target = Find(message.params, {"id"});
    // The request is only marked and keeps its place, since it still has to be answered. Entries
    // without an id are skipped, so a null id in the cancellation matches nothing.
    if (target)
      for (Message& waiting : queue_)
        if (!waiting.id.is_null() && waiting.id == *target) waiting.cancelled = true;
    return;
  }
  queue_.push_back(std::move(message));
}

// Queues an error in place of a message; a failure code other than 0 is what marks it.
void Server::Malformed(Json id, int code, std::string why) {
  queue_.push_back({std::move(id), {}, nullptr, false, code, std::move(why)});
}

void Server::Handle(Message& message) {
  // This comes before the test for a notification, because a message that could not be read has no
  // id either and must still be answered.
  if (message.failure) return Fail(message.id, message.failure, message.why);
  if (message.id.is_null()) {
    try {
      Notified(message.method, message.params);
    } catch (const Failure&) {  // a notification has no answer: a malformed one is passed over
    } catch (const Json::exception&) {
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  if (message.cancelled) return Fail(message.id, requestCancelled, "cancelled");
  // Each way out of this block sends one answer. The JSON library's own exceptions come from
  // members of the wrong type, so they are blamed on the params.
  try {
    Reply(message.id, Answer(message.method, message.params));
  } catch (const Failure& f) {
    Fail(message.id, f.code, f.message);
  } catch (const Json::exception& e) {
    Fail(message.id, invalidParams, e.what());
  } catch (const std::bad_alloc&) {
    Fail(message.id, internalError, "out of memory");
  }
}

Json Server::Answer(const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (initialized_) throw Failure{invalidRequest, "the server is initialized already"};
    return Initialize(params);
  }
  if (!initialized_) throw Failure{serverNotInitialized, "the server is not initialized yet"};
  if (shuttingDown_) throw Failure{invalidRequest, "the server is shutting down"};
  if (method == "shutdown") {
    shuttingDown_ = true;
    return nullptr;
  }
  if (method == "workspace/symbol") {
    // Each document is compiled first, as WorkspaceSymbols uses the analyses without a test.
    std::vector<Document*> all;
    for (auto& [uri, document] : documents_) {
      Compiled(document);
      all.push_back(&document);
    }
    return WorkspaceSymbols(all, params, encoding_);
  }

  using Question = Json (*)(const Asked&);
  // These questions all concern one document and share a signature; the lambdas fix the flag that
  // tells a range from the whole.
  static const std::map<std::string, Question, std::less<>> questions = {
      {"textDocument/hover", Hover},
      {"textDocument/definition", Definition},
      {"textDocument/references", References},
      {"textDocument/documentHighlight", Highlights},
      {"textDocument/prepareRename", PrepareRename},
      {"textDocument/rename", Rename},
      {"textDocument/documentSymbol", DocumentSymbols},
      {"textDocument/foldingRange", FoldingRanges},
      {"textDocument/selectionRange", SelectionRanges},
      {"textDocument/completion", Completion},
      {"textDocument/semanticTokens/full", [](const Asked& a) { return SemanticTokens(a, false); }},
      {"textDocument/semanticTokens/range", [](const Asked& a) { return SemanticTokens(a, true); }},
      {"textDocument/formatting", [](const Asked& a) { return Formatting(a, false); }},
      {"textDocument/rangeFormatting", [](const Asked& a) { return Formatting(a, true); }},
      {"textDocument/codeAction", CodeActions},
  };
  auto question = questions.find(method);
  if (question == questions.end()) throw Failure{methodNotFound, "no such method: " + method};
  // The method is checked before the document, so an unknown method is reported as such whatever
  // its params are.
  Document& document = Known(params);
  // Brings the analysis up to date with the text. If that takes a compilation, the new diagnostics
  // are sent before the answer.
  Analysis& analysis = Compiled(document);
  return question->second(Asked{document, analysis, params, encoding_});
}

void Server::Notified(const std::string& method, const Json& params) {
  if (method == "exit") {
    exited_ = true;
    // The exit status is 0 only if a shutdown came first, as the protocol demands.
    status_ = shuttingDown_ ? 0 : 1;
    return;
  }
  if (!initialized_) return;  // only exit counts before initialize
  if (method == "textDocument/didOpen") return Open(params);
  if (method == "textDocument/didChange") return Change(params);
  if (method == "textDocument/didClose") return Close(params);
  // initialized, didSave (the text is the one of the last change), and any
  // other notification: nothing to do.
}

Json Server::Initialize(const Json& params) {
  const Json* encodings = Find(params, {"capabilities", "general", "positionEncodings"});
  const Json* offsetEncodings = Find(params, {"capabilities", "offsetEncoding"});  // an older form of the same
  // Either form of the offer is enough for UTF-8. Without one it is UTF-16, which the protocol
  // requires every client to know. The choice holds for all later positions in both directions.
  encoding_ = (encodings && Offers(*encodings, "utf-8")) || (offsetEncodings && Offers(*offsetEncodings, "utf-8"))
                  ? Encoding::utf8
                  : Encoding::utf16;
  initialized_ = true;
  Json result = {{"capabilities", Capabilities(encoding_)},
                 {"serverInfo", {{"name", "korvel-lsp"}, {"version", KORVEL_VERSION}}}};
  // Only a client that used the older form is answered in it.
  if (offsetEncodings) result["offsetEncoding"] = encoding_ == Encoding::utf8 ? "utf-8" : "utf-16";
  return result;
}

// The reference leads into the map and is good until the document is closed.
Document& Server::Known(const Json& params) {
  std::string_view uri = StringMember(Member(params, "textDocument"), "uri");
  auto found = documents_.find(uri);
  if (found == documents_.end()) throw Failure{invalidParams, "no open document " + std::string(uri)};
  return found->second;
}

void Server::Open(const Json& params) {
  const Json& item = Member(params, "textDocument");
  std::string uri(StringMember(item, "uri"));
  // All members are read before the map is touched, so a malformed message leaves no empty
  // document behind. Opening a known address again replaces its text.
  Text text(std::string(StringMember(item, "text")));
  std::int64_t version = item.value("version", std::int64_t{0});
  Document& document = documents_[uri];
  document.uri = uri;
  document.version = version;
  document.text = std::move(text);
  document.changed = true;
}

void Server::Change(const Json& params) {
  Document& document = Known(params);
  const Json& identifier = Member(params, "textDocument");
  const Json& changes = Member(params, "contentChanges");
  if (!changes.is_array()) throw Failure{invalidParams, "'contentChanges' must be an array"};
  // The changes build on one another: the range of the second refers to the text that the first
  // has left, so they are applied in order.
  for (const Json& change : changes) {
    std::string_view text = StringMember(change, "text");
    auto range = change.find("range");
    if (range == change.end()) {
      // A change without a range brings the whole text anew.
      document.text = Text(std::string(text));
    } else {
      Span span = document.Spanned(*range, encoding_);
      document.text.Replace(span.start, span.end, text);
    }
  }
  if (auto version = identifier.find("version"); version != identifier.end() && version->is_number_integer())
    document.version = version->get<std::int64_t>();
  document.changed = true;
}

void Server::Close(const Json& params) {
  Document& document = Known(params);
  // The empty list makes the client drop the messages it still shows. It is sent before the
  // erasing because document refers to the entry that goes.
  Notify("textDocument/publishDiagnostics", {{"uri", document.uri}, {"diagnostics", Json::array()}});
  documents_.erase(document.uri);
}

// Compiles only if the text has changed or was never compiled, so questions between two changes
// share one analysis. A new analysis replaces the old one, and references into the old one end
// with it.
Analysis& Server::Compiled(Document& document) {
  if (document.changed || !document.analysis) {
    document.analysis.reset();  // the old version's storage goes before the new one's comes
    document.analysis = std::make_unique<Analysis>(document.text.Content());
    document.changed = false;
    Publish(document);
  }
  return *document.analysis;
}

void Server::CompileChanged() {
  for (auto& [uri, document] : documents_)
    if (document.changed) Compiled(document);
}

// Errors and warnings with their ranges; a note (where a name was declared
// first) goes with the message before it, as its related information.
void Server::Publish(const Document& document) {
  Json diagnostics = Json::array();
  for (const Diagnostics::Diagnostic& d : document.analysis->Messages()) {
    Span span{document.analysis->OffsetOf(d.where), document.analysis->OffsetOf(d.end)};
    // An end that lies before its start gives an empty range at the start.
    if (span.end < span.start) span.end = span.start;
    // A note with no message before it has nothing to join and is sent as one of its own.
    if (d.severity == Diagnostics::Severity::note && !diagnostics.empty()) {
      diagnostics.back()["relatedInformation"].push_back(
          {{"location", document.Location(span, encoding_)}, {"message", d.message}});
      continue;
    }
    diagnostics.push_back({{"range", document.Range(span, encoding_)},
                           {"severity", Severity(d.severity)},
                           {"source", "korvel"},
                           {"message", d.message}});
  }
  Notify("textDocument/publishDiagnostics",
         {{"uri", document.uri}, {"version", document.version}, {"diagnostics", std::move(diagnostics)}});
}

// A null result is written as well: a reply needs the member, as the one to shutdown shows.
void Server::Reply(const Json& id, Json result) {
  transport_.Write(Serialised({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

// The id is null when the message's own could not be read, as JSON-RPC wants.
void Server::Fail(const Json& id, int code, const std::string& message) {
  transport_.Write(Serialised({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

// Without an id the client takes it as a notification and sends no reply.
void Server::Notify(const char* method, Json params) {
  transport_.Write(Serialised({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

}  // namespace Lsp
