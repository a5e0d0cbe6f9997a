// Edits the server proposes: the formatter's layout, and the quick fixes
// that the compiler's messages describe.
#include <algorithm>
#include <set>
#include <string>

#include "format/Formatter.h"
#include "lsp/Features.h"

namespace Lsp {
namespace {

using S = Scanner::Symbol;

struct Hunk {
  std::size_t from, to;  // lines of the old text, [from, to)
  std::string with;      // the new lines
};

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

// The lines that differ, as few hunks as a longest common subsequence of
// lines gives, past the common head and tail: a formatter changes a few
// lines of a large file, and an editor keeps its marks on the others.
std::vector<Hunk> Differences(std::string_view old, std::string_view now) {
  std::vector<std::string_view> a = Lines(old), b = Lines(now);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  std::vector<Hunk> hunks;
  auto whole = [&] {
    std::string with;
    for (std::size_t j = head; j < head + m; ++j) with += b[j];
    hunks.push_back({head, head + n, std::move(with)});
  };
  if (n == 0 && m == 0) return hunks;
  if (n * m > 4'000'000) {  // a table too large: one hunk for the middle
    whole();
    return hunks;
  }
  std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      ++i, ++j;
      continue;
    }
    Hunk hunk{head + i, head + i, {}};
    while ((i < n || j < m) && !(i < n && j < m && a[head + i] == b[head + j])) {
      if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j)))
        hunk.with += b[head + j++];
      else
        ++i;
    }
    hunk.to = head + i;
    hunks.push_back(std::move(hunk));
  }
  return hunks;
}

}  // namespace

// The formatter's layout as edits of the lines that change, so that an
// editor keeps its marks and folds on the others; a range as the one edit
// of whole lines that the formatter gives for it.
Json Formatting(const Asked& asked, bool inRange) {
  const std::string& text = asked.analysis.Source();
  Frontend::Source source{"document", text.c_str(), text.size()};
  Diagnostics::Collected mistakes;
  Json edits = Json::array();
  const char* refusal = "the program has mistakes, so it is not formatted";
  if (inRange) {
    Span wanted = asked.document.Spanned(Member(asked.params, "range"), asked.encoding);
    Format::Edit edit;
    if (!Format::Range(source, wanted.start, wanted.end, edit, mistakes)) throw Failure{requestFailed, refusal};
    if (text.compare(edit.start, edit.end - edit.start, edit.text) != 0)
      edits.push_back(
          {{"range", asked.document.Range({edit.start, edit.end}, asked.encoding)}, {"newText", edit.text}});
    return edits;
  }
  std::string formatted;
  if (!Format::Program(source, formatted, mistakes)) throw Failure{requestFailed, refusal};
  std::vector<std::size_t> starts{0};  // of the old text's lines, as Lines cuts them
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  if (starts.back() != text.size()) starts.push_back(text.size());
  for (const Hunk& hunk : Differences(text, formatted)) {
    Span replaced{starts[std::min(hunk.from, starts.size() - 1)], starts[std::min(hunk.to, starts.size() - 1)]};
    edits.push_back({{"range", asked.document.Range(replaced, asked.encoding)}, {"newText", hunk.with}});
  }
  return edits;
}

namespace {

Json Fix(const Asked& asked, const std::string& title, Span where, const std::string& with, Span about) {
  Json diagnostics = Json::array();
  if (auto context = asked.params.find("context"); context != asked.params.end() && context->is_object())
    if (auto given = context->find("diagnostics"); given != context->end() && given->is_array())
      for (const Json& d : *given) {
        if (!d.is_object() || !d.contains("range")) continue;
        Span span = asked.document.Spanned(d["range"], asked.encoding);
        if (span.start <= about.end && about.start <= span.end) diagnostics.push_back(d);
      }
  Json edit = {{"changes",
                {{asked.document.uri,
                  Json::array({{{"range", asked.document.Range(where, asked.encoding)}, {"newText", with}}})}}}};
  return {{"title", title},
          {"kind", "quickfix"},
          {"diagnostics", std::move(diagnostics)},
          {"isPreferred", true},
          {"edit", std::move(edit)}};
}

// Where a declaration of a new variable goes in `block`: after its last
// variable (", x"), else in a part of its own at the block's start.
std::pair<std::size_t, std::string> NewVariable(const Asked& asked, int block, std::string_view name) {
  const Index& index = asked.Indexed();
  const Block& b = index.blocks[static_cast<std::size_t>(block)];
  for (auto s = b.symbols.rbegin(); s != b.symbols.rend(); ++s) {
    const Symbol& symbol = index.symbols[static_cast<std::size_t>(*s)];
    if (symbol.kind == SymbolKind::variable) return {symbol.where.end, ", " + std::string(name)};
  }
  const std::string& text = asked.analysis.Source();
  const std::vector<Lexeme>& tokens = asked.analysis.Tokens();
  if (b.symbol < 0) {
    std::size_t first = tokens.empty() ? 0 : tokens.front().where.start;
    std::size_t line = text.rfind('\n', first == 0 ? 0 : first - 1);
    std::size_t start = first == 0 || line == std::string::npos ? 0 : line + 1;
    return {start, "var " + std::string(name) + ";\n"};
  }
  // After the ';' that ends the procedure's heading, a line indented two
  // more than the heading's.
  std::size_t named = index.symbols[static_cast<std::size_t>(b.symbol)].where.end;
  auto after = std::lower_bound(tokens.begin(), tokens.end(), named,
                                [](const Lexeme& t, std::size_t at) { return t.where.start < at; });
  std::size_t at = after != tokens.end() && after->symbol == S::semicolon ? after->where.end : named;
  std::size_t lineStart = text.rfind('\n', named == 0 ? 0 : named - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::size_t indent = lineStart;
  while (indent < text.size() && (text[indent] == ' ' || text[indent] == '\t')) ++indent;
  return {at, "\n" + text.substr(lineStart, indent - lineStart) + "  var " + std::string(name) + ";"};
}

}  // namespace

Json CodeActions(const Asked& asked) {
  Span wanted = asked.document.Spanned(Member(asked.params, "range"), asked.encoding);
  Json actions = Json::array();
  const std::vector<Lexeme>& tokens = asked.analysis.Tokens();
  const std::string& text = asked.analysis.Source();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The scanner takes "!=" and "==" for the symbols they meant; the
    // compiler says which to write instead.
    const Lexeme& t = tokens[i];
    std::string_view written = std::string_view(text).substr(t.where.start, t.where.end - t.where.start);
    if (written != "!=" && written != "==") continue;
    // A message about it may stand just after the operand before it.
    Span about{i > 0 ? tokens[i - 1].where.end : t.where.start, t.where.end};
    if (about.end < wanted.start || about.start > wanted.end) continue;
    if (written == "!=") actions.push_back(Fix(asked, "Write '#' for 'not equal'", t.where, "#", about));
    if (written == "==") actions.push_back(Fix(asked, "Write '=' for 'equal'", t.where, "=", about));
  }
  const Index& index = asked.Indexed();
  std::set<std::pair<int, std::string_view>> offered;
  for (const Use& use : index.uses) {
    if (use.symbol >= 0 || use.role == Role::call || use.where.end < wanted.start || use.where.start > wanted.end)
      continue;
    std::string_view name = asked.analysis.NameAt(use.where.start);
    if (name.empty() || index.Lookup(name, use.where.start) >= 0 ||  // declared, but not as a variable
        !offered.emplace(use.block, name).second)
      continue;
    auto [at, with] = NewVariable(asked, use.block, name);
    int procedure = index.blocks[static_cast<std::size_t>(use.block)].symbol;
    std::string where =
        procedure < 0 ? "the program's block"
                      : "procedure '" + std::string(index.symbols[static_cast<std::size_t>(procedure)].name) + "'";
    actions.push_back(
        Fix(asked, "Declare '" + std::string(name) + "' as a variable of " + where, {at, at}, with, use.where));
  }
  return actions;
}

}  // namespace Lsp
