// Any bytes through the formatter. A source with mistakes is refused; any
// other comes out with the same tokens and comments in the same order,
// compiles without a mistake, and is its own layout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/Formatter.h"
#include "format/Lexemes.h"
#include "frontend/Compiler.h"
#include "textio/Runtime.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "the layout is wrong: %s\n", what);
  std::abort();
}

// Tokens by their symbols and texts (keywords in any case), comments by their
// texts less the blanks at their lines' ends.
std::vector<std::string> Sequence(const Frontend::Source& source) {
  std::vector<std::string> all;
  for (const Format::Lexeme& l : Format::Lex(source)) {
    std::string item(1, static_cast<char>(l.symbol));
    if (l.comment || l.symbol == Scanner::Symbol::identifier || l.symbol == Scanner::Symbol::number)
      for (char c : l.text) {
        if (c == '\n')
          while (item.back() == ' ' || item.back() == '\t' || item.back() == '\r' || item.back() == '\f')
            item.pop_back();
        item += c;
      }
    all.push_back(item);
  }
  return all;
}

void NoBody() {}
const Runtime::Program fuzzer{"format_fuzz", NoBody, {"Syntax", "Scanner"}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "format_fuzz";
  char* argv[] = {name, nullptr};
  return Runtime::Run(1, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // with the NUL that ends a source
  const Frontend::Source source{"fuzz.pl0", text.c_str(), size};
  Diagnostics::Collected sink;
  std::string once;
  if (!Format::Program(source, once, sink)) return 0;
  const Frontend::Source formatted{"fuzz.pl0", once.c_str(), once.size()};
  std::string twice;
  Diagnostics::Collected again;
  Check(Format::Program(formatted, twice, again), "the layout does not compile");
  Check(twice == once, "formatting twice changes the layout");
  Check(Sequence(source) == Sequence(formatted), "a token or comment is lost or moved");
  return 0;
}
