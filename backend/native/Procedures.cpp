#include "backend/native/Procedures.h"

#include <algorithm>
#include <unordered_map>

#include "backend/FrameHeight.h"

namespace Native {
namespace {

using Syntax::As;
using Syntax::KindOf;
using Syntax::NodeKind;

// What a procedure's body touches directly.
struct Uses {
  std::vector<const Syntax::VariableNode*> variables;
  std::vector<std::size_t> callees;  // indices into the procedure list
  std::uint64_t depth = 0;           // of the deepest expression, in machine words
  std::uint64_t size = 0;            // nodes of the body
};

class Collector {
public:
  std::vector<Procedure> procedures;
  std::vector<Uses> uses;

  void Declare(const Syntax::ProcedureNode& node, std::size_t enclosing = 0) {
    std::size_t index = procedures.size();
    procedures.push_back({&node, {}, {}, 0, false, 0, enclosing});
    uses.emplace_back();
    indexOf_[&node] = index;
    for (Belvano::Declaration item : Syntax::Items(node.head.link1)) {
      switch (KindOf(item)) {
        case NodeKind::variable: procedures[index].variables.push_back(As<Syntax::VariableNode>(item)); continue;
        case NodeKind::procedure: Declare(*As<Syntax::ProcedureNode>(item), index); continue;
        case NodeKind::constant: continue;
        case NodeKind::none:
        case NodeKind::sequence:
        case NodeKind::program:
        SYNTAX_STATEMENT_KINDS:
        SYNTAX_EXPRESSION_KINDS: break;
      }
      Syntax::Misplaced("a block's declaration", KindOf(item));
    }
  }

  // After every procedure is declared, so that a call finds its callee.
  void Scan(std::size_t index) {
    current_ = &uses[index];
    Statement(procedures[index].node->body);
    procedures[index].height = procedures[index].node->frameSize + current_->depth;
    procedures[index].size = current_->size;
  }

  // One statement alone, whose calls lead nowhere here.
  Figures Measure(Belvano::Statement s) {
    Uses uses;
    current_ = &uses;
    resolveCalls_ = false;
    Statement(s);
    return {uses.depth, uses.size};
  }

private:
  std::unordered_map<const Syntax::ProcedureNode*, std::size_t> indexOf_;
  Uses* current_ = nullptr;
  bool resolveCalls_ = true;
  std::vector<Belvano::Expression> spine_;  // operators whose left operand is being walked

  void Statement(Belvano::Statement s) {
    for (;;) {
      ++current_->size;
      switch (KindOf(s)) {
        case NodeKind::assign: {
          auto* a = As<Syntax::AssignNode>(s);
          current_->variables.push_back(a->target);
          Expression(a->value);
          return;
        }
        case NodeKind::read:
          current_->variables.push_back(As<Syntax::ReadNode>(s)->target);
          current_->depth = std::max(current_->depth, FrameHeight::readWords);
          return;
        case NodeKind::write: Expression(As<Syntax::WriteNode>(s)->value); return;
        case NodeKind::call:
          if (resolveCalls_) current_->callees.push_back(indexOf_.at(As<Syntax::CallNode>(s)->callee));
          return;
        case NodeKind::compound:
          for (Belvano::Statement item : Syntax::Items(s->link1)) Statement(item);
          return;
        case NodeKind::ifThen:
        case NodeKind::whileDo:
          Expression(As<Syntax::ConditionalNode>(s)->condition);
          if (KindOf(s) == NodeKind::ifThen && s->link2 != Belvano::NoStatement()) Statement(s->link2);
          s = s->link1;  // the last part loops instead of recursing
          continue;
        case NodeKind::none: return;  // the empty statement
        case NodeKind::sequence:
        SYNTAX_DECLARATION_KINDS:
        SYNTAX_EXPRESSION_KINDS: break;
      }
      Syntax::Misplaced("a statement", KindOf(s));
    }
  }

  void Expression(Belvano::Expression e) {
    current_->depth = std::max(current_->depth, FrameHeight::ExpressionWords(e));
    Count(e);
  }

  // The nodes of e and the variables it reads, in the order it reads them. A
  // long sum leans left, so the walk goes down left operands by a loop and
  // recurses only into right ones, whose depth the parentheses bound.
  void Count(Belvano::Expression e) {
    std::size_t base = spine_.size();
    for (; Syntax::IsOperation(KindOf(e)); e = e->link1) {
      ++current_->size;
      spine_.push_back(e);
    }
    Leaf(e);
    while (spine_.size() > base) {
      Belvano::Expression operation = spine_.back();
      spine_.pop_back();
      if (operation->link2 != Belvano::NoExpression()) Count(operation->link2);
    }
  }

  void Leaf(Belvano::Expression e) {
    ++current_->size;
    switch (KindOf(e)) {
      case NodeKind::number: return;
      case NodeKind::reference: {
        Belvano::Declaration d = As<Syntax::ReferenceNode>(e)->declaration;
        if (KindOf(d) == NodeKind::variable) current_->variables.push_back(As<Syntax::VariableNode>(d));
        return;
      }
      case NodeKind::none:
      case NodeKind::sequence:
      SYNTAX_OPERATION_KINDS:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    Syntax::Misplaced("an operand", KindOf(e));
  }
};

// Marks the procedures that lie on a cycle of calls: Tarjan's strongly
// connected components, by a loop with a stack of its own, as a program may
// nest its calls deeper than this process's stack.
void MarkRecursive(std::vector<Procedure>& procedures, const std::vector<Uses>& uses) {
  constexpr std::size_t unseen = SIZE_MAX;
  std::size_t n = procedures.size(), counter = 0;
  std::vector<std::size_t> index(n, unseen), low(n, 0);
  std::vector<bool> onStack(n, false);
  std::vector<std::size_t> stack;
  struct Visit {
    std::size_t node, next;  // the procedure, and which of its callees comes next
  };
  std::vector<Visit> walk;
  for (std::size_t root = 0; root < n; ++root) {
    if (index[root] != unseen) continue;
    walk.push_back({root, 0});
    while (!walk.empty()) {
      Visit& v = walk.back();
      std::size_t p = v.node;
      if (v.next == 0 && index[p] == unseen) {
        index[p] = low[p] = counter++;
        stack.push_back(p);
        onStack[p] = true;
      }
      if (v.next < uses[p].callees.size()) {
        std::size_t q = uses[p].callees[v.next++];
        if (q == p) procedures[p].recursive = true;
        if (index[q] == unseen)
          walk.push_back({q, 0});
        else if (onStack[q])
          low[p] = std::min(low[p], index[q]);
        continue;
      }
      if (low[p] == index[p]) {
        std::size_t top = stack.size();
        while (stack[--top] != p) {}
        std::size_t members = stack.size() - top;
        for (std::size_t k = top; k < stack.size(); ++k) {
          onStack[stack[k]] = false;
          if (members > 1) procedures[stack[k]].recursive = true;
        }
        stack.resize(top);
      }
      walk.pop_back();
      if (!walk.empty()) low[walk.back().node] = std::min(low[walk.back().node], low[p]);
    }
  }
}

}  // namespace

Figures Measure(Belvano::Statement statement) { return Collector().Measure(statement); }

std::vector<Procedure> CollectProcedures(const Syntax::ProcedureNode& program, bool handEverything) {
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
  for (std::size_t p = 0; p < sets.size(); ++p) {
    addAll(sets[p], c.uses[p].variables, [&](auto v) { return wanted(p, v); });
    // What a procedure can see, its callees can too, so this set is closed.
    for (std::size_t q = p; handEverything && q != 0;) {
      q = c.procedures[q].enclosing;
      addAll(sets[p], c.procedures[q].variables, [&](auto v) { return wanted(p, v); });
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t p = sets.size(); p-- > 0;)
      for (std::size_t q : c.uses[p].callees) {
        if (q == p) continue;
        if (addAll(sets[p], sets[q], [&](auto v) { return wanted(p, v); })) changed = true;
      }
  }
  for (std::size_t p = 0; p < sets.size(); ++p) c.procedures[p].captures = std::move(sets[p]);
  MarkRecursive(c.procedures, c.uses);
  return std::move(c.procedures);
}

}  // namespace Native
