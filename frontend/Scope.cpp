/*
 * Keeps each name's current declaration in the name itself, with blocks_ and hidden_ as the record
 * from which a closing block puts back what it hid. A procedure's name has to be declared in the
 * enclosing block before OpenBlock is called for it, or calls from inside it count as uses. Blocks
 * close innermost first.
 */
#include "frontend/Scope.h"

#include "frontend/Names.h"

namespace Scope {

using Names::ShownLength;

void Table::OpenBlock(Syntax::Name* name, Syntax::Declaration owner) {
  if (name && name->binding == owner) {  // not when it was a name declared twice
    name->uses |= Warnings::inside;
  } else {
    name = nullptr;
  }
  blocks_.push_back({hidden_.size(), name});
}

void Table::CloseBlock() {
  Block block = blocks_.back();
  // In the order declared; each is its name's binding still, as what the
  // blocks inside declared has been given back.
  for (std::size_t i = block.start; i < hidden_.size(); ++i) {
    const Syntax::Name* name = hidden_[i].name;
    Warnings::Unused(reporter_, name, name->binding, name->uses);
  }
  while (hidden_.size() > block.start) {
    Hidden& h = hidden_.back();
    h.name->binding = h.binding;
    h.name->depth = h.depth;
    h.name->uses = h.uses;
    hidden_.pop_back();
  }
  blocks_.pop_back();
  // Cleared only after the bindings are restored: if the block declared its owner's name anew, the
  // mark was saved in hidden_ and has just come back with it.
  if (block.owner) block.owner->uses &= static_cast<std::uint8_t>(~Warnings::inside);
}

void Table::Declare(Syntax::Name* name, Syntax::Declaration declaration, Syntax::Position where) {
  // With x bound at depth 1 and declared again at depth 2, the depths differ, so the outer binding
  // is hidden, not refused.
  if (name->binding && name->depth == Depth()) {
    if (reporter_.Error(where, where.Plus(name->length), "'%.*s' is already declared in this block", ShownLength(name),
                        name->text)) {
      Syntax::Position first = Syntax::Position::FromWord(name->binding->origin);
      reporter_.Note(first, first.Plus(name->length), "'%.*s' was declared here", ShownLength(name), name->text);
    }
    return;
  }
  hidden_.push_back({name, name->binding, name->depth, name->uses});
  name->binding = declaration;
  name->depth = Depth();
  name->uses = 0;
}

void Table::NotDeclared(const Syntax::Name* name, Syntax::Position where) {
  reporter_.Error(where, where.Plus(name->length), "'%.*s' is not declared", ShownLength(name), name->text);
}

}  // namespace Scope
