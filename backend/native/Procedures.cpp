#include "backend/native/Procedures.h"

#include <algorithm>
#include <unordered_map>

namespace Native {
namespace {

using Syntax::As;

// What a procedure's body touches directly.
struct Uses {
  std::vector<const Syntax::VariableNode*> variables;
  std::vector<std::size_t> callees;  // indices into the procedure list
};

class Collector {
public:
  std::vector<Procedure> procedures;
  std::vector<Uses> uses;

  void Declare(const Syntax::ProcedureNode& node) {
    std::size_t index = procedures.size();
    procedures.push_back({&node, {}, {}});
    uses.emplace_back();
    indexOf_[&node] = index;
    for (Belvano::Declaration d = node.head.link1; d != Belvano::NoDeclaration(); d = d->link2) {
      Belvano::Declaration item = d->link1;
      if (item->kind == Syntax::variable)
        procedures[index].variables.push_back(As<Syntax::VariableNode>(item));
      else if (item->kind == Syntax::procedure)
        Declare(*As<Syntax::ProcedureNode>(item));
    }
  }

  // After every procedure is declared, so that a call finds its callee.
  void Scan(std::size_t index) {
    current_ = &uses[index];
    Statement(procedures[index].node->body);
  }

private:
  std::unordered_map<const Syntax::ProcedureNode*, std::size_t> indexOf_;
  Uses* current_ = nullptr;
  std::vector<Belvano::Expression> pending_;  // expressions are walked without recursion: a long sum is a deep tree

  void Statement(Belvano::Statement s) {
    for (;;) {
      if (s->kind == Syntax::assign) {
        auto* a = As<Syntax::AssignNode>(s);
        current_->variables.push_back(a->target);
        Expression(a->value);
      } else if (s->kind == Syntax::read) {
        current_->variables.push_back(As<Syntax::ReadNode>(s)->target);
      } else if (s->kind == Syntax::write) {
        Expression(As<Syntax::WriteNode>(s)->value);
      } else if (s->kind == Syntax::call) {
        current_->callees.push_back(indexOf_.at(As<Syntax::CallNode>(s)->callee));
      } else if (s->kind == Syntax::compound) {
        for (Belvano::Statement q = s->link1; q != Belvano::NoStatement(); q = q->link2) Statement(q->link1);
      } else if (s->kind == Syntax::ifThen || s->kind == Syntax::whileDo) {
        Expression(As<Syntax::ConditionalNode>(s)->condition);
        if (s->kind == Syntax::ifThen && s->link2 != Belvano::NoStatement()) Statement(s->link2);
        s = s->link1;  // the last part loops instead of recursing
        continue;
      }
      return;
    }
  }

  void Expression(Belvano::Expression root) {
    pending_.push_back(root);
    while (!pending_.empty()) {
      Belvano::Expression e = pending_.back();
      pending_.pop_back();
      if (e->kind == Syntax::reference) {
        Belvano::Declaration d = As<Syntax::ReferenceNode>(e)->declaration;
        if (d->kind == Syntax::variable) current_->variables.push_back(As<Syntax::VariableNode>(d));
      } else if (e->kind != Syntax::number) {
        pending_.push_back(e->link1);
        if (e->link2 && e->link2 != Belvano::NoExpression()) pending_.push_back(e->link2);
      }
    }
  }
};

}  // namespace

std::vector<Procedure> CollectProcedures(const Syntax::ProcedureNode& program) {
  Collector c;
  c.Declare(program);
  for (std::size_t i = 0; i < c.procedures.size(); ++i) c.Scan(i);

  // A procedure is handed the variables of levels 1 to its own level - 1
  // that it uses or that its callees are handed; the program's variables are
  // globals and never handed. Grown to a fixed point, since calls may form
  // cycles. Sets are kept sorted by address: any fixed order will do.
  std::vector<std::vector<const Syntax::VariableNode*>> sets(c.procedures.size());
  auto wanted = [&](std::size_t p, const Syntax::VariableNode* v) {
    return v->level >= 1 && v->level < c.procedures[p].node->level;
  };
  auto addAll = [](std::vector<const Syntax::VariableNode*>& into, auto from, auto keep) {
    std::size_t before = into.size();
    for (const Syntax::VariableNode* v : from)
      if (keep(v)) into.push_back(v);
    if (into.size() == before) return false;
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
    return into.size() != before;
  };
  for (std::size_t p = 0; p < sets.size(); ++p)
    addAll(sets[p], c.uses[p].variables, [&](auto v) { return wanted(p, v); });
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t p = sets.size(); p-- > 0;)
      for (std::size_t q : c.uses[p].callees) {
        if (q == p) continue;
        if (addAll(sets[p], sets[q], [&](auto v) { return wanted(p, v); })) changed = true;
      }
  }
  for (std::size_t p = 0; p < sets.size(); ++p) c.procedures[p].captures = std::move(sets[p]);
  return std::move(c.procedures);
}

}  // namespace Native
