#include "frontend/Scope.h"

#include "frontend/Names.h"

namespace Scope {

using Names::ShownLength;

void Table::OpenBlock(const Syntax::ProcedureNode* owner) {
  std::size_t ownerEntry = 0;
  if (owner->name && owner->name->binding == &owner->head) {  // not when it was a name declared twice
    ownerEntry = owner->name->entry;
    entries_[ownerEntry - 1].open = true;
  }
  blocks_.push_back({entries_.size(), ownerEntry});
}

void Table::CloseBlock() {
  Block block = blocks_.back();
  blocks_.pop_back();
  // In the order declared; each is its name's binding still, as what the
  // blocks inside declared has been given back.
  for (std::size_t i = block.start; i < entries_.size(); ++i)
    Warnings::Unused(reporter_, entries_[i].name, entries_[i].name->binding, entries_[i].uses);
  while (entries_.size() > block.start) {
    Entry& e = entries_.back();
    e.name->binding = e.hidden;
    e.name->entry = e.hiddenEntry;
    entries_.pop_back();
  }
  if (block.owner) entries_[block.owner - 1].open = false;
}

void Table::Declare(Syntax::Name* name, Syntax::Declaration declaration, Syntax::Position where) {
  if (name->binding && name->entry > blocks_.back().start) {  // declared in this block
    if (reporter_.Error(where, where.Plus(name->length), "'%.*s' is already declared in this block",
                        ShownLength(name), name->text)) {
      Syntax::Position first = Syntax::Position::FromWord(name->binding->origin);
      reporter_.Note(first, first.Plus(name->length), "'%.*s' was declared here", ShownLength(name), name->text);
    }
    return;
  }
  entries_.push_back({name, name->binding, name->entry, 0, false});
  name->binding = declaration;
  name->entry = static_cast<std::uint32_t>(entries_.size());
}

void Table::NotDeclared(const Syntax::Name* name, Syntax::Position where) {
  reporter_.Error(where, where.Plus(name->length), "'%.*s' is not declared", ShownLength(name), name->text);
}

}  // namespace Scope
