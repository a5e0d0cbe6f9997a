// What the handlers share: JSON values (the library is confined to this
// folder), the protocol's error codes, and the documents with the
// conversions between the protocol's places and the text's offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/Analysis.h"
#include "lsp/Text.h"

namespace Lsp {

using Json = nlohmann::json;

enum ErrorCode : int {
  parseError = -32700,
  invalidRequest = -32600,
  methodNotFound = -32601,
  invalidParams = -32602,
  internalError = -32603,
  serverNotInitialized = -32002,
  requestFailed = -32803,
  requestCancelled = -32800,
};

// Thrown by a handler: the request is answered with this error.
struct Failure {
  int code;
  std::string message;
};

struct Document {
  std::string uri;
  std::int64_t version = 0;
  Text text;
  std::unique_ptr<Analysis> analysis;  // of `text`, once compiled
  bool changed = true;                 // since it was last compiled

  Json Position(std::size_t offset, Encoding encoding) const;
  Json Range(Span span, Encoding encoding) const;
  Json Location(Span span, Encoding encoding) const { return {{"uri", uri}, {"range", Range(span, encoding)}}; }
  // The offset of a position given by the client; a malformed one fails
  // the request.
  std::size_t Offset(const Json& position, Encoding encoding) const;
  Span Spanned(const Json& range, Encoding encoding) const;
};

// A member of a JSON object that must be there with the right type: a
// missing or mistyped one fails the request with invalidParams.
const Json& Member(const Json& object, const char* name);
std::string_view StringMember(const Json& object, const char* name);

// Serialised for the wire; bytes that are not UTF-8 are replaced.
std::string Serialised(const Json& value);

}  // namespace Lsp
