// The answers to the questions about a document, one function a request,
// each given the request's parameters and the document, compiled.
#pragma once

#include <vector>

#include "lsp/Protocol.h"

namespace Lsp {

struct Asked {
  Document& document;
  Analysis& analysis;
  const Json& params;
  Encoding encoding;

  const Index& Indexed() const { return analysis.Indexed(); }
  std::size_t Cursor() const { return document.Offset(Member(params, "position"), encoding); }
};

Json Hover(const Asked& asked);
Json Definition(const Asked& asked);
Json References(const Asked& asked);
Json Highlights(const Asked& asked);
Json PrepareRename(const Asked& asked);
Json Rename(const Asked& asked);

Json DocumentSymbols(const Asked& asked);
Json FoldingRanges(const Asked& asked);
Json SelectionRanges(const Asked& asked);
// workspace/symbol over the open documents, compiled.
Json WorkspaceSymbols(const std::vector<Document*>& documents, const Json& params, Encoding encoding);

Json Completion(const Asked& asked);
Json SemanticTokens(const Asked& asked, bool inRange);
Json SemanticTokensLegend();

Json Formatting(const Asked& asked, bool inRange);
Json CodeActions(const Asked& asked);

}  // namespace Lsp
