#include "frontend/Scope.h"

#include "frontend/Names.h"

namespace Scope {

using Names::ShownLength;

void Table::CloseBlock() {
  std::size_t start = blockStarts_.back();
  blockStarts_.pop_back();
  while (hidden_.size() > start) {
    Hidden& h = hidden_.back();
    h.name->binding = h.binding;
    h.name->depth = h.depth;
    hidden_.pop_back();
  }
}

void Table::Declare(Syntax::Name* name, Syntax::Declaration declaration, Syntax::Position where) {
  if (name->binding && name->depth == Depth()) {
    reporter_.Error(where, where.Plus(name->length), "'%.*s' is already declared in this block", ShownLength(name),
                    name->text);
    return;
  }
  hidden_.push_back({name, name->binding, name->depth});
  name->binding = declaration;
  name->depth = Depth();
}

void Table::NotDeclared(const Syntax::Name* name, Syntax::Position where) {
  reporter_.Error(where, where.Plus(name->length), "'%.*s' is not declared", ShownLength(name), name->text);
}

}  // namespace Scope
