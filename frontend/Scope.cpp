#include "frontend/Scope.h"

namespace Scope {
namespace {

int NameLength(const Syntax::Name* name) { return static_cast<int>(name->length < 64 ? name->length : 64); }

}  // namespace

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
    reporter_.Error(where, where.Plus(name->length), "'%.*s' is already declared in this block", NameLength(name),
                    name->text);
    return;
  }
  hidden_.push_back({name, name->binding, name->depth});
  name->binding = declaration;
  name->depth = Depth();
}

void Table::NotDeclared(const Syntax::Name* name, Syntax::Position where) {
  reporter_.Error(where, where.Plus(name->length), "'%.*s' is not declared", NameLength(name), name->text);
}

}  // namespace Scope
