// The name checks: which declaration each use of a name means. Blocks nest;
// a name is declared once per block, and a use finds the innermost
// declaration in scope. Each name keeps its current binding, so declaring and
// finding cost no search; closing a block gives back the bindings it hid.
// Each declaration keeps, while its block is open, how it has been used, and
// its block's end warns of what was never used: what a block declares is used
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

  // A block begins, `owner`'s (a procedure, or the program): what is
  // declared from now on belongs to it.
  void OpenBlock(const Syntax::ProcedureNode* owner);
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
    Entry& entry = entries_[name->entry - 1];
    if (!entry.open) entry.uses |= use;
    return name->binding;
  }

private:
  void NotDeclared(const Syntax::Name* name, Syntax::Position where);

  // One a declaration in an open block, in the order declared: what it hid,
  // to be given back when its block closes, and how it has been used.
  struct Entry {
    Syntax::Name* name;
    Syntax::Declaration hidden;
    std::uint32_t hiddenEntry;
    std::uint8_t uses;
    bool open;  // a procedure whose block is being read
  };
  struct Block {
    std::size_t start;  // into `entries_`
    std::size_t owner;  // the owner's entry + 1, or 0
  };

  Frontend::Reporter& reporter_;
  std::vector<Entry> entries_;
  std::vector<Block> blocks_;  // one per open block
};

}  // namespace Scope
