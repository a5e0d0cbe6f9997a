// A recorded protocol session, as a file: documents with marked places, the
// messages sent to the server and the answers expected, in order. The
// driver starts the server, plays the session and says at which line of the
// file an answer differs.
//
//   # a comment
//   document URI           the text follows, up to a line "---"; in it
//                          $name^ marks a place and $name[[...]] a range,
//                          and the marks are taken out of the text
//   initialize [CAPS]      initialize with the client capabilities CAPS
//                          ({} unless given), then initialized; places are
//                          then counted in the encoding the server chose
//   open URI               didOpen of the document, and its diagnostics
//                          (any) read
//   send JSON              sent with the next read: the sends before one
//                          read go in a single write, so the server sees
//                          them at once
//   raw "BYTES"            bytes sent as they are (a JSON string's escapes)
//   body "BYTES"           a message's body with its header
//   expect JSON            the next message from the server is JSON
//   ask METHOD PARAMS      a request with the next id; its answer is read
//   result JSON            ... and its result is JSON
//   error JSON             ... or its error is JSON
//   exit STATUS            the input closed; the server ends with STATUS
//
// A line that starts with a blank continues the line before. In JSON,
// "$name" stands for a marked place or range, "$name.start" and
// "$name.end" for a range's ends, and "*" for any value.
#pragma once

#include <string>

namespace lsp_tests {

// Plays the session in `path` against the server at `server`; "" when every
// answer was as expected, else what differed and where.
std::string Play(const std::string& path, const std::string& server);

}  // namespace lsp_tests
