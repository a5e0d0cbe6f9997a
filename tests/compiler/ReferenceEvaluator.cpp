/*
 * Runs a program straight from its syntax tree and gives back its output and, if it stopped early,
 * the failure. Survey first notes the slot of each variable and the enclosing block of each
 * procedure. Run then takes items off a stack of pending work, so loops and calls of the program
 * do not deepen the C++ stack, while expressions are evaluated by recursion. Each activation has a
 * frame and a run of slots in one shared array, and names are found along static links. A failure
 * leaves by an exception that Run catches, with the output so far kept.
 */
#include "ReferenceEvaluator.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "tree/Position.h"

namespace reference {
namespace {

using namespace Syntax;

// Thrown from any depth of an evaluation and caught in Run. A std::logic_error, by contrast,
// passes through Run, since it means a malformed tree and not a failing program.
struct Stop {
  Failure failure;
};

[[noreturn]] void Halt(RunErrors::Error error, Origin where) { throw Stop{{error, where}}; }

// Where each declaration lives: the block that declares it, and for a
// variable its place among that block's variables.
struct Home {
  const ProcedureNode* block;
  std::size_t index;
};

struct Frame {
  const ProcedureNode* block;
  std::size_t staticLink;  // the activation of the enclosing block; none for the program
  std::size_t base;        // of its variables in `values`
};

// What remains to be done, innermost last.
struct Work {
  // A sequence item holds the rest of a statement list. A leave item has no node and ends the
  // activation on top.
  enum class What { statement, sequence, leave } what;
  Statement node;
};

class Evaluator {
public:
  Evaluator(const ProcedureNode* program, std::string_view input, std::size_t callLimit, Observer* observer)
      : input_(input), callLimit_(callLimit), observer_(observer) {
    Survey(program, nullptr);
  }

  Outcome Run(const ProcedureNode* program) {
    Outcome outcome;
    try {
      Enter(program, none);
      work_.push_back({Work::What::statement, program->body});
      while (!work_.empty()) {
        Work w = work_.back();
        work_.pop_back();
        switch (w.what) {
          case Work::What::statement: Execute(w.node); break;
          case Work::What::sequence:
            if (w.node->kind == Kind::none) break;
            // The rest goes on the stack first, so the statement at hand is taken off before it.
            // For A; B the order is A, then whatever A pushes, then B.
            work_.push_back({Work::What::sequence, w.node->link2});
            work_.push_back({Work::What::statement, w.node->link1});
            break;
          case Work::What::leave: Leave(); break;
        }
      }
    } catch (const Stop& stop) {
      outcome.failure = stop.failure;
    }
    outcome.out = std::move(out_);
    return outcome;
  }

private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  void Survey(const ProcedureNode* block, const ProcedureNode* around) {
    parent_[block] = around;
    std::size_t variables = 0;
    for (Declaration item : Items(block->head.link1)) {
      switch (KindOf(item)) {
        case NodeKind::variable: homes_[item] = {block, variables++}; continue;
        case NodeKind::procedure: Survey(As<ProcedureNode>(item), block); continue;
        case NodeKind::constant: continue;
        case NodeKind::none:
        case NodeKind::sequence:
        case NodeKind::program:
        SYNTAX_STATEMENT_KINDS:
        SYNTAX_EXPRESSION_KINDS: break;
      }
      throw std::logic_error("a declaration of no declaration's kind");
    }
    variableCount_[block] = variables;
  }

  // The nearest activation of `block` along the static chain.
  std::size_t ActivationOf(const ProcedureNode* block) const {
    // The search starts at the running activation and follows static links, not callers. If a
    // procedure declared in the program calls itself, both activations link to frame 0, so each
    // finds the program's variables in one step.
    std::size_t a = frames_.size() - 1;
    while (a != none && frames_[a].block != block) a = frames_[a].staticLink;
    if (a == none) throw std::logic_error("a name used outside the blocks that see it");
    return a;
  }

  // The reference points into values_, so it must not be kept across Enter or Leave, which resize
  // it.
  std::int64_t& Variable(const VariableNode* v) {
    const Home& home = homes_.at(&v->head);
    return values_[frames_[ActivationOf(home.block)].base + home.index];
  }

  void Enter(const ProcedureNode* block, std::size_t staticLink) {
    std::size_t base = values_.size();
    // New slots are added at the end and start at 0 for each activation. With 3 values in use, a
    // block of 2 variables gets base 3 and slots 3 and 4.
    values_.resize(base + variableCount_.at(block), 0);
    frames_.push_back({block, staticLink, base});
  }

  void Leave() {
    values_.resize(frames_.back().base);
    frames_.pop_back();
  }

  void Observe(Statement s) {
    if (!observer_) return;
    std::vector<Activation> activations;
    for (std::size_t a = frames_.size(); a-- > 0 && activations.size() < Observer::shown;) {
      const Frame& f = frames_[a];
      auto first = values_.begin() + static_cast<std::ptrdiff_t>(f.base);
      activations.push_back({f.block, {first, first + static_cast<std::ptrdiff_t>(variableCount_.at(f.block))}});
    }
    // An assignment is reported at its target's name and not at the node's own origin.
    Origin start = KindOf(s) == NodeKind::assign ? As<AssignNode>(s)->name : s->origin;
    observer_->AtStatement(Position::FromWord(start), frames_.size(), activations);
  }

  void Execute(Statement s) {
    if (KindOf(s) != NodeKind::none && KindOf(s) != NodeKind::compound) Observe(s);
    switch (KindOf(s)) {
      case NodeKind::none: return;
      case NodeKind::compound: work_.push_back({Work::What::sequence, s->link1}); return;
      case NodeKind::assign: {
        auto* node = As<AssignNode>(s);
        std::int64_t value = Evaluate(node->value);
        Variable(node->target) = value;
        return;
      }
      case NodeKind::read: Variable(As<ReadNode>(s)->target) = ReadNumber(s->origin); return;
      case NodeKind::write:
        out_ += std::to_string(Evaluate(As<WriteNode>(s)->value));
        out_ += '\n';
        return;
      case NodeKind::ifThen: {
        bool holds = Evaluate(As<ConditionalNode>(s)->condition) != 0;
        work_.push_back({Work::What::statement, holds ? s->link1 : s->link2});
        return;
      }
      case NodeKind::whileDo:
        if (Evaluate(As<ConditionalNode>(s)->condition) != 0) {
          // The loop itself goes below its body, to be tested again once the body is done. A
          // condition that holds three times makes this node run, and be observed, four times.
          work_.push_back({Work::What::statement, s});
          work_.push_back({Work::What::statement, s->link1});
        }
        return;
      case NodeKind::call: {
        const ProcedureNode* callee = As<CallNode>(s)->callee;
        // The program's own frame is not a call, hence the minus one. With a limit of 2, two calls
        // may be active and a third one fails.
        if (frames_.size() - 1 >= callLimit_) Halt(RunErrors::Error::stackOverflow, s->origin);
        // Found while the caller is still on top, for the search starts there. The link goes to
        // the block that declares the callee, which need not be the caller.
        std::size_t link = ActivationOf(parent_.at(callee));
        // Pushed before the body, so it runs only after the body and all the work that the body
        // pushes.
        work_.push_back({Work::What::leave, nullptr});
        Enter(callee, link);
        work_.push_back({Work::What::statement, callee->body});
        return;
      }
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    throw std::logic_error("a statement of no statement's kind");
  }

  std::int64_t Value(Declaration d) {
    switch (KindOf(d)) {
      case NodeKind::constant: return As<ConstantNode>(d)->value;
      case NodeKind::variable: return Variable(As<VariableNode>(d));
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::procedure:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    throw std::logic_error("a reference to neither a constant nor a variable");
  }

  // A binary operation's operands, the left one first: its failure comes first.
  struct Operands {
    std::int64_t left, right;
  };
  Operands Both(Expression e) {
    std::int64_t left = Evaluate(e->link1);
    return {left, Evaluate(e->link2)};
  }

  std::int64_t Evaluate(Expression e) {
    std::int64_t result;
    switch (KindOf(e)) {
      case NodeKind::number: return NumberValue(e);
      case NodeKind::reference: return Value(As<ReferenceNode>(e)->declaration);
      case NodeKind::negate: {
        std::int64_t operand = Evaluate(e->link1);
        if (operand == INT64_MIN) Halt(RunErrors::Error::overflow, e->origin);
        return -operand;
      }
      // The remainder takes the sign of the dividend: -3 % 2 is -1, so the test is against 0 and
      // not 1.
      case NodeKind::odd: return Evaluate(e->link1) % 2 != 0;
      case NodeKind::add: {
        auto [left, right] = Both(e);
        if (__builtin_add_overflow(left, right, &result)) Halt(RunErrors::Error::overflow, e->origin);
        return result;
      }
      case NodeKind::subtract: {
        auto [left, right] = Both(e);
        if (__builtin_sub_overflow(left, right, &result)) Halt(RunErrors::Error::overflow, e->origin);
        return result;
      }
      case NodeKind::multiply: {
        auto [left, right] = Both(e);
        if (__builtin_mul_overflow(left, right, &result)) Halt(RunErrors::Error::overflow, e->origin);
        return result;
      }
      case NodeKind::divide: {
        auto [left, right] = Both(e);
        if (right == 0) Halt(RunErrors::Error::divisionByZero, e->origin);
        // The quotient would be one above the highest value, which the C++ division leaves
        // undefined.
        if (left == INT64_MIN && right == -1) Halt(RunErrors::Error::overflow, e->origin);
        return left / right;
      }
      case NodeKind::equal: {
        auto [left, right] = Both(e);
        return left == right;
      }
      case NodeKind::notEqual: {
        auto [left, right] = Both(e);
        return left != right;
      }
      case NodeKind::less: {
        auto [left, right] = Both(e);
        return left < right;
      }
      case NodeKind::lessOrEqual: {
        auto [left, right] = Both(e);
        return left <= right;
      }
      case NodeKind::greater: {
        auto [left, right] = Both(e);
        return left > right;
      }
      case NodeKind::greaterOrEqual: {
        auto [left, right] = Both(e);
        return left >= right;
      }
      case NodeKind::none:
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    throw std::logic_error("an expression of no expression's kind");
  }

  // White space as C's isspace has it, an optional sign, decimal digits; the read
  // stops before the first byte that is not a digit.
  std::int64_t ReadNumber(Origin where) {
    auto at = [&](char c) { return next_ < input_.size() && input_[next_] == c; };
    auto digit = [&] { return next_ < input_.size() && input_[next_] >= '0' && input_[next_] <= '9'; };
    while (at(' ') || at('\t') || at('\n') || at('\r') || at('\v') || at('\f')) ++next_;
    bool negative = at('-');
    if (negative || at('+')) ++next_;
    // A sign at the very end counts as the end of the input; a sign before a blank or a letter is
    // bad input.
    if (!digit()) Halt(next_ < input_.size() ? RunErrors::Error::badInput : RunErrors::Error::endOfInput, where);
    // Built negative, where the range reaches one further.
    std::int64_t value = 0;
    bool inRange = true;
    for (; digit(); ++next_) {
      int d = input_[next_] - '0';
      inRange = inRange && !__builtin_mul_overflow(value, 10, &value) && !__builtin_sub_overflow(value, d, &value);
    }
    // 9223372036854775808 with a minus is accepted as the lowest value; without one, the change of
    // sign overflows and the number is out of range. For 12 the value goes 0, -1, -12 and then 12.
    if (inRange && !negative) inRange = !__builtin_mul_overflow(value, -1, &value);
    if (!inRange) Halt(RunErrors::Error::inputOutOfRange, where);
    return value;
  }

  std::string_view input_;
  std::size_t next_ = 0;
  std::size_t callLimit_;
  Observer* observer_;
  std::string out_;
  std::unordered_map<const Belvano::DeclarationNode*, Home> homes_;
  std::unordered_map<const ProcedureNode*, const ProcedureNode*> parent_;
  std::unordered_map<const ProcedureNode*, std::size_t> variableCount_;
  std::vector<Frame> frames_;
  // The variables of all activations, in the order of frames_, so dropping the last frame's slots
  // means cutting off the end.
  std::vector<std::int64_t> values_;
  std::vector<Work> work_;
};

}  // namespace

Outcome Evaluate(const Syntax::ProcedureNode* program, std::string_view input, std::size_t callLimit,
                 Observer* observer) {
  Evaluator evaluator(program, input, callLimit, observer);
  return evaluator.Run(program);
}

std::string ErrorLine(const std::string& file, const Failure& failure) {
  auto at = Syntax::Position::FromWord(failure.where);
  return file + ":" + std::to_string(at.Line()) + ":" + std::to_string(at.Column()) +
         ": run-time error: " + RunErrors::Message(failure.error) + "\n";
}

}  // namespace reference
