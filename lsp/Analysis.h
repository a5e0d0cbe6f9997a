// One version of a document, compiled by the front end: its messages at
// once, and on the first question what the questions need, found from the
// tree and the tokens: every declaration and every use bound to it, the
// blocks that nest them, the spans of the nodes, the tokens and comments.
// All places are byte offsets into the version's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Compiler.h"
#include "frontend/Diagnostics.h"
#include "frontend/Scanner.h"

namespace Lsp {

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;  // just after
  bool Holds(std::size_t at) const noexcept { return start <= at && at <= end; }
  bool Covers(Span s) const noexcept { return start <= s.start && s.end <= end; }
};

enum class SymbolKind : std::uint8_t { constant, variable, procedure };

// A declaration.
struct Symbol {
  SymbolKind kind;
  std::string_view name;      // into the version's text
  Span where;                 // its name where it is declared
  int block;                  // the block that declares it
  int own = -1;               // a procedure's own block
  std::int64_t value = 0;     // a constant's
  std::uint32_t level = 0;    // a variable's block depth, a procedure's block's
  std::uint32_t address = 0;  // a variable's place in its frame
};

enum class Role : std::uint8_t { declaration, read, write, call };

// A name as written: its declaration, or a use bound to `symbol` (-1 when
// the use is bound to nothing, after a mistake).
struct Use {
  Span where;
  int symbol;
  Role role;
  int block;  // where it stands
};

// The program's block (first, no symbol) or a procedure's.
struct Block {
  int symbol = -1;
  int parent = -1;
  Span span;  // a procedure's from its name to the end of its block
  std::uint32_t level = 0;
  std::vector<int> symbols;  // declared here, in order
  std::size_t body = 0;      // where its statement starts (its end when it has none)
};

// A node of the tree, for selection and folding.
enum class NodeClass : std::uint8_t { expression, statement, compound, block };
struct NodeSpan {
  Span span;
  NodeClass what;
};

struct Lexeme {
  Scanner::Symbol symbol;
  Span where;
};

struct Index {
  std::vector<Symbol> symbols;
  std::vector<Use> uses;  // in the order of the text
  std::vector<Block> blocks;
  std::vector<NodeSpan> nodes;

  // The use or declaration at `at` (a name touched at either end), or nullptr.
  const Use* UseAt(std::size_t at) const noexcept;
  // The innermost block around `at`.
  int BlockAt(std::size_t at) const noexcept;
  // Whether `inner` is `outer` or nested in it.
  bool Within(int inner, int outer) const noexcept;
  // The declaration that `name` means at `at`, as the front end would bind
  // it: the innermost block's, among those declared before; -1 for none.
  int Lookup(std::string_view name, std::size_t at) const noexcept;
  // Every name that can be used at `at`, the inner hiding the outer.
  std::vector<int> Visible(std::size_t at) const;
};

class Analysis {
public:
  explicit Analysis(std::string text);
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  const std::string& Source() const noexcept { return text_; }
  const std::vector<Diagnostics::Diagnostic>& Messages() const noexcept { return sink_.all; }
  std::size_t OffsetOf(Syntax::Position where) const noexcept;

  const Index& Indexed();
  const std::vector<Lexeme>& Tokens();
  const std::vector<Span>& Comments();

  // The identifier that starts at `at` (empty when none does).
  std::string_view NameAt(std::size_t at) const noexcept;

private:
  void Scan();

  std::string text_;
  std::vector<std::size_t> lineStarts_;  // the front end's lines: LF ends one
  Frontend::Source source_;
  Diagnostics::Collected sink_;
  std::unique_ptr<Frontend::Compilation> compilation_;
  const Syntax::ProcedureNode* program_ = nullptr;
  std::optional<Index> index_;
  std::optional<std::vector<Lexeme>> tokens_;
  std::optional<std::vector<Span>> comments_;
};

inline bool IsNameStart(char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsNamePart(char c) noexcept { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The keyword spelt by `word` in any case, or nothing.
std::optional<Scanner::Symbol> KeywordOf(std::string_view word) noexcept;

}  // namespace Lsp
