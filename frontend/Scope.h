// The name checks: which declaration each use of a name means. Blocks nest;
// a name is declared once per block, and a use finds the innermost
// declaration in scope. Each name keeps its current binding, and how that
// binding has been used, so declaring, finding and counting a use cost no
// search; closing a block gives back the bindings it hid. As a block closes
// it warns of what it declared and never used: what a block declares is used
// only inside it, so the check needs nothing of a block that has closed.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/Reporter.h"
#include "frontend/Warnings.h"
#include "tree/Syntax.h"

namespace Scope {

class Table {
public:
  explicit Table(Frontend::Reporter& reporter) : reporter_(reporter) {}

  // A block begins, `owner`'s (a procedure of the name `name`, or the
  // program with none): what is declared from now on belongs to it.
  void OpenBlock(Syntax::Name* name, Syntax::Declaration owner);
  // The block ends: what it declared and never used is warned of, its names
  // are forgotten and the outer ones come back.
  void CloseBlock();

  // Declares `name` in the current block as `declaration`; reports a second
  // declaration in the same block at `where`, with a note at the first, and
  // the first stays.
  void Declare(Syntax::Name* name, Syntax::Declaration declaration, Syntax::Position where);

  // The declaration that a use of `name` means, or nullptr (reported at
  // `where`) when there is none. The use counts toward the warnings; a call
  // of a procedure from inside its own block does not.
  Syntax::Declaration Find(Syntax::Name* name, Syntax::Position where, Warnings::Use use) {
    if (!name->binding) {
      NotDeclared(name, where);
      return nullptr;
    }
    if (use != Warnings::called || !(name->uses & Warnings::inside)) name->uses |= use;
    return name->binding;
  }

private:
  void NotDeclared(const Syntax::Name* name, Syntax::Position where);

  // What a declaration hid, to be given back when its block closes.
  struct Hidden {
    Syntax::Name* name;
    Syntax::Declaration binding;
    std::uint32_t depth;
    std::uint8_t uses;
  };
  struct Block {
    std::size_t start;    // into `hidden_`
    Syntax::Name* owner;  // the procedure whose block it is, by its name; or nullptr
  };
  std::uint32_t Depth() const { return static_cast<std::uint32_t>(blocks_.size()); }

  Frontend::Reporter& reporter_;
  std::vector<Hidden> hidden_;
  std::vector<Block> blocks_;  // one per open block
};

}  // namespace Scope
