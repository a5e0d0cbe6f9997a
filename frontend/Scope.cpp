#include "frontend/Scope.h"

#include <vector>

#include "frontend/Diagnostics.h"

namespace Scope {
namespace {

// What a declaration hid, to be given back when its block closes.
struct Hidden {
  Syntax::Name* name;
  Syntax::Declaration binding;
  std::uint32_t depth;
};

std::vector<Hidden> hidden;
std::vector<std::size_t> blockStarts;  // into `hidden`, one per open block

std::uint32_t Depth() { return static_cast<std::uint32_t>(blockStarts.size()); }

int NameLength(const Syntax::Name* name) { return static_cast<int>(name->length < 64 ? name->length : 64); }

}  // namespace

void Reset() {
  hidden.clear();
  blockStarts.clear();
}

void OpenBlock() { blockStarts.push_back(hidden.size()); }

void CloseBlock() {
  std::size_t start = blockStarts.back();
  blockStarts.pop_back();
  while (hidden.size() > start) {
    Hidden& h = hidden.back();
    h.name->binding = h.binding;
    h.name->depth = h.depth;
    hidden.pop_back();
  }
}

void Declare(Syntax::Name* name, Syntax::Declaration declaration, Scanner::Position where) {
  if (name->binding && name->depth == Depth()) {
    Diagnostics::Error(where, "'%.*s' is already declared in this block", NameLength(name), name->text);
    return;
  }
  hidden.push_back({name, name->binding, name->depth});
  name->binding = declaration;
  name->depth = Depth();
}

Syntax::Declaration Find(Syntax::Name* name, Scanner::Position where) {
  if (!name->binding) Diagnostics::Error(where, "'%.*s' is not declared", NameLength(name), name->text);
  return name->binding;
}

}  // namespace Scope
