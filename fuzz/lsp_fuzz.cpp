// Random sequences of edits and requests to the language server's handling
// of documents: texts of any characters, whole and incremental changes at
// any range, every question at any place, through the server's own reading
// of messages. Never a crash, a hang or a leak; every request answered.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsp/Protocol.h"
#include "lsp/Server.h"
#include "lsp/Transport.h"
#include "textio/Runtime.h"

namespace {

using Lsp::Json;

const char* const uri = "file:///fuzz.pl0";

// Text of the bytes as Latin-1, so that every byte becomes a character and
// bytes from 0x80 up a character of two bytes in UTF-8; a few become a
// character of four (two UTF-16 units), and a few the pieces of PL/0.
std::string Text(FuzzedDataProvider& data) {
  // Eighteen pieces against the 32 byte values from 0xE0 up, so the remainder reaches each one:
  // 0xE0 is 224, and 224 % 18 is 8, which gives "(*".
  static const char* const pieces[] = {
      "begin ", "end", "var ", "const ",           "procedure ", "call ", ";\n", ":=", "(*",
      "*)",     "{",   "}",    "\xF0\x9D\x84\x9E", "\r\n",       "!=",    "==",  ".",  "\xC3\xA9"};
  std::string text;
  std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 64);
  // The length counts characters and pieces, not bytes of text; input that runs out ends the text
  // early.
  for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
    auto b = data.ConsumeIntegral<std::uint8_t>();
    if (b >= 0xE0) {
      text += pieces[b % (sizeof pieces / sizeof *pieces)];
    } else if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      // The two-byte form of UTF-8: 0xC5 gives 0xC0 | 3 and 0x80 | 5, the bytes C3 85.
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

// The bounds do not depend on the text, so a place may lie past the end of its line or of the
// document.
Json Place(FuzzedDataProvider& data) {
  return {{"line", data.ConsumeIntegralInRange<int>(0, 12)}, {"character", data.ConsumeIntegralInRange<int>(0, 40)}};
}
// The two ends are drawn independently, so the end may come before the start.
Json Range(FuzzedDataProvider& data) { return {{"start", Place(data)}, {"end", Place(data)}}; }

Json Notification(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace

// Starts the modules once, so that the tree's sentinels exist.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "lsp_fuzz";
  char* argv[] = {name, nullptr};
  return Runtime::Run(1, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const int nowhere = ::open("/dev/null", O_WRONLY);
  FuzzedDataProvider data(bytes, size);
  Lsp::Transport transport(-1, nowhere);
  // A new server for each input, so that no document is left over from the input before. It is
  // declared after the transport and so destroyed before it.
  Lsp::Server server(transport);
  Json capabilities = Json::object();
  // Without this offer the protocol has positions counted in UTF-16 units; with it the server may
  // choose bytes instead.
  if (data.ConsumeBool()) capabilities["general"]["positionEncodings"] = {"utf-8"};
  server.Take(
      Json({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", capabilities}}}})
          .dump());
  // The protocol wants a document opened before it is changed or asked about. It opens as version
  // 1, so the loop's edits count from 2.
  server.Take(
      Notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "pl0"}, {"version", 1}, {"text", Text(data)}}}})
          .dump());
  static const char* const questions[] = {"textDocument/hover",
                                          "textDocument/definition",
                                          "textDocument/references",
                                          "textDocument/documentHighlight",
                                          "textDocument/prepareRename",
                                          "textDocument/rename",
                                          "textDocument/documentSymbol",
                                          "textDocument/foldingRange",
                                          "textDocument/selectionRange",
                                          "textDocument/completion",
                                          "textDocument/semanticTokens/full",
                                          "textDocument/semanticTokens/range",
                                          "textDocument/formatting",
                                          "textDocument/rangeFormatting",
                                          "textDocument/codeAction",
                                          "workspace/symbol"};
  static const char* const names[] = {"x", "y", "p", "begin", "9", "", "a b", "Zz9"};
  // Each step takes an id, an edit too, so the ids of requests are unique but may have gaps, and 0
  // stays with initialize. The bound allows at most 63 steps, which limits the work of one input.
  for (int id = 1, version = 2; data.remaining_bytes() > 0 && id < 64; ++id) {
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        server.Take(Notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version++}}},
                                                            {"contentChanges", {{{"text", Text(data)}}}}})
                        .dump());
        break;
      case 1:
        server.Take(Notification("textDocument/didChange",
                                 {{"textDocument", {{"uri", uri}, {"version", version++}}},
                                  {"contentChanges", {{{"range", Range(data)}, {"text", Text(data)}}}}})
                        .dump());
        break;
      // Both 2 and 3 come here, so about half of the steps are requests.
      default: {
        const char* method = questions[data.ConsumeIntegralInRange<std::size_t>(0, std::size(questions) - 1)];
        // The same members go with every method, whether or not it uses them. Braces evaluate
        // their elements from left to right, so the same input bytes build the same message.
        Json params = {{"textDocument", {{"uri", uri}}},
                       {"position", Place(data)},
                       {"range", Range(data)},
                       {"positions", {Place(data), Place(data)}},
                       {"query", data.ConsumeBool() ? "" : "x"},
                       {"context", {{"includeDeclaration", data.ConsumeBool()}, {"diagnostics", Json::array()}}},
                       {"newName", names[data.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]},
                       {"options", {{"tabSize", 2}, {"insertSpaces", true}}}};
        server.Take(Json({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}).dump());
      }
    }
  }
  return 0;
}

namespace {
void NoBody() {}
// A global, so it is constructed before LLVMFuzzerInitialize calls Run. The body is empty because
// the work is done in LLVMFuzzerTestOneInput.
const Runtime::Program fuzzer{"lsp_fuzz", NoBody, {"Syntax", "Scanner"}};
}  // namespace
