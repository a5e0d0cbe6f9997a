#include "format/Formatter.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "format/Layout.h"
#include "frontend/Compiler.h"

namespace Format {
namespace {

// The compilation's checks: a source with mistakes is not formatted.
bool Checked(const Frontend::Source& source, Diagnostics::Sink& sink) {
  Frontend::Compilation compilation(source, sink);
  compilation.Program(Parser::Keep::nothing);
  return compilation.ErrorCount() == 0;
}

// Where each line of `text` starts, from line 1; one more entry past the end.
std::vector<std::size_t> LineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0, 0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  starts.push_back(text.size() + 1);
  return starts;
}

// Where line `line` ends, before its LF (a CR before it is the line's, and goes
// as the whole layout drops it).
std::size_t LineEnd(const std::vector<std::size_t>& starts, std::string_view text, std::uint32_t line) {
  return std::min(starts[line + 1] - 1, text.size());
}

}  // namespace

bool Program(const Frontend::Source& source, std::string& formatted, Diagnostics::Sink& sink) {
  if (!Checked(source, sink)) return false;
  Lay(source, formatted, nullptr);
  return true;
}

bool Range(const Frontend::Source& source, std::size_t first, std::size_t last, Edit& edit, Diagnostics::Sink& sink) {
  if (!Checked(source, sink)) return false;
  std::vector<Placed> placed;
  std::string out;
  Lay(source, out, &placed);

  std::string_view text(source.text, source.size);
  std::vector<std::size_t> starts = LineStarts(text);
  auto lineOf = [&](std::size_t offset) {  // the line that holds the byte at `offset`
    auto after = std::upper_bound(starts.begin() + 1, starts.end() - 1, std::min(offset, text.size()));
    return static_cast<std::uint32_t>(after - starts.begin() - 1);
  };
  std::uint32_t firstLine = lineOf(first), lastLine = lineOf(std::max(first, last > 0 ? last - 1 : 0));

  // The lexemes on those lines (the end of the input is none of them).
  auto inSource = [&](std::size_t i) -> const Lexeme& { return placed[i].lexeme; };
  std::size_t count = placed.size() - 1, a = 0;
  while (a < count && inSource(a).lastLine < firstLine) ++a;
  std::size_t b = a;
  while (b < count && inSource(b).line <= lastLine) ++b;
  if (a == b) {  // blanks alone: nothing to lay out
    edit = {first, first, {}};
    return true;
  }
  --b;
  // Widened until the first begins a line and the last ends one, both in the
  // source and in the layout.
  while (a > 0 && (inSource(a - 1).lastLine == inSource(a).line || placed[a - 1].lastLine == placed[a].line)) --a;
  while (b + 1 < count && (inSource(b + 1).line == inSource(b).lastLine || placed[b + 1].line == placed[b].lastLine))
    ++b;

  std::vector<std::size_t> outStarts = LineStarts(out);
  edit.start = starts[inSource(a).line];
  edit.end = LineEnd(starts, text, inSource(b).lastLine);
  std::size_t from = outStarts[placed[a].line], to = LineEnd(outStarts, out, placed[b].lastLine);
  edit.text = out.substr(from, to - from);
  return true;
}

}  // namespace Format
