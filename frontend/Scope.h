// The name checks: which declaration each use of a name means. Blocks nest;
// a name is declared once per block, and a use finds the innermost
// declaration in scope. Each name keeps its current binding, so declaring and
// finding cost no search; closing a block gives back the bindings it hid.
#pragma once

#include <vector>

#include "frontend/Reporter.h"
#include "tree/Syntax.h"

namespace Scope {

class Table {
public:
  explicit Table(Frontend::Reporter& reporter) : reporter_(reporter) {}

  // A block begins: what is declared from now on belongs to it.
  void OpenBlock() { blockStarts_.push_back(hidden_.size()); }
  // The block ends: its names are forgotten and the outer ones come back.
  void CloseBlock();

  // Declares `name` in the current block as `declaration`; reports a second
  // declaration in the same block at `where`, and the first stays.
  void Declare(Syntax::Name* name, Syntax::Declaration declaration, Syntax::Position where);

  // The declaration that a use of `name` means, or nullptr (reported at
  // `where`) when there is none.
  Syntax::Declaration Find(Syntax::Name* name, Syntax::Position where) {
    if (!name->binding) NotDeclared(name, where);
    return name->binding;
  }

private:
  void NotDeclared(const Syntax::Name* name, Syntax::Position where);

  // What a declaration hid, to be given back when its block closes.
  struct Hidden {
    Syntax::Name* name;
    Syntax::Declaration binding;
    std::uint32_t depth;
  };
  std::uint32_t Depth() const { return static_cast<std::uint32_t>(blockStarts_.size()); }

  Frontend::Reporter& reporter_;
  std::vector<Hidden> hidden_;
  std::vector<std::size_t> blockStarts_;  // into `hidden_`, one per open block
};

}  // namespace Scope
