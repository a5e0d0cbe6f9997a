#include "ReferenceEvaluator.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "tree/Position.h"

namespace reference {
namespace {

using namespace Syntax;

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

struct Activation {
  const ProcedureNode* block;
  std::size_t staticLink;  // the activation of the enclosing block; none for the program
  std::size_t base;        // of its variables in `values`
};

// What remains to be done, innermost last.
struct Work {
  enum class What { statement, sequence, leave } what;
  Statement node;
};

class Evaluator {
public:
  Evaluator(const ProcedureNode* program, std::string_view input, std::size_t callLimit)
      : input_(input), callLimit_(callLimit) {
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
    for (Declaration d = block->head.link1; d->kind != Kind::none; d = d->link2) {
      Declaration item = d->link1;
      if (item->kind == variable) {
        homes_[item] = {block, variables++};
      } else if (item->kind == procedure) {
        Survey(As<ProcedureNode>(item), block);
      } else if (item->kind != constant) {
        throw std::logic_error("a declaration of an unknown kind");
      }
    }
    variableCount_[block] = variables;
  }

  // The nearest activation of `block` along the static chain.
  std::size_t ActivationOf(const ProcedureNode* block) const {
    std::size_t a = frames_.size() - 1;
    while (a != none && frames_[a].block != block) a = frames_[a].staticLink;
    if (a == none) throw std::logic_error("a name used outside the blocks that see it");
    return a;
  }

  std::int64_t& Variable(const VariableNode* v) {
    const Home& home = homes_.at(&v->head);
    return values_[frames_[ActivationOf(home.block)].base + home.index];
  }

  void Enter(const ProcedureNode* block, std::size_t staticLink) {
    std::size_t base = values_.size();
    values_.resize(base + variableCount_.at(block), 0);
    frames_.push_back({block, staticLink, base});
  }

  void Leave() {
    values_.resize(frames_.back().base);
    frames_.pop_back();
  }

  void Execute(Statement s) {
    Kind kind = s->kind;
    if (kind == Kind::none) return;
    if (kind == compound) {
      work_.push_back({Work::What::sequence, s->link1});
    } else if (kind == assign) {
      auto* node = As<AssignNode>(s);
      std::int64_t value = Evaluate(node->value);
      Variable(node->target) = value;
    } else if (kind == read) {
      Variable(As<ReadNode>(s)->target) = ReadNumber(s->origin);
    } else if (kind == write) {
      out_ += std::to_string(Evaluate(As<WriteNode>(s)->value));
      out_ += '\n';
    } else if (kind == ifThen) {
      bool holds = Evaluate(As<ConditionalNode>(s)->condition) != 0;
      work_.push_back({Work::What::statement, holds ? s->link1 : s->link2});
    } else if (kind == whileDo) {
      if (Evaluate(As<ConditionalNode>(s)->condition) != 0) {
        work_.push_back({Work::What::statement, s});
        work_.push_back({Work::What::statement, s->link1});
      }
    } else if (kind == call) {
      const ProcedureNode* callee = As<CallNode>(s)->callee;
      if (frames_.size() - 1 >= callLimit_) Halt(RunErrors::Error::stackOverflow, s->origin);
      std::size_t link = ActivationOf(parent_.at(callee));
      work_.push_back({Work::What::leave, nullptr});
      Enter(callee, link);
      work_.push_back({Work::What::statement, callee->body});
    } else {
      throw std::logic_error("a statement of an unknown kind");
    }
  }

  std::int64_t Evaluate(Expression e) {
    Kind kind = e->kind;
    if (kind == number) return NumberValue(e);
    if (kind == Syntax::reference) {
      Declaration d = As<ReferenceNode>(e)->declaration;
      if (d->kind == constant) return As<ConstantNode>(d)->value;
      if (d->kind == variable) return Variable(As<VariableNode>(d));
      throw std::logic_error("a reference to neither a constant nor a variable");
    }
    std::int64_t left = Evaluate(e->link1);
    if (kind == negate) {
      if (left == INT64_MIN) Halt(RunErrors::Error::overflow, e->origin);
      return -left;
    }
    if (kind == odd) return left % 2 != 0;
    std::int64_t right = Evaluate(e->link2);
    std::int64_t result;
    if (kind == add || kind == subtract || kind == multiply) {
      bool overflow = kind == add        ? __builtin_add_overflow(left, right, &result)
                      : kind == subtract ? __builtin_sub_overflow(left, right, &result)
                                         : __builtin_mul_overflow(left, right, &result);
      if (overflow) Halt(RunErrors::Error::overflow, e->origin);
      return result;
    }
    if (kind == divide) {
      if (right == 0) Halt(RunErrors::Error::divisionByZero, e->origin);
      if (left == INT64_MIN && right == -1) Halt(RunErrors::Error::overflow, e->origin);
      return left / right;
    }
    if (kind == equal) return left == right;
    if (kind == notEqual) return left != right;
    if (kind == less) return left < right;
    if (kind == lessOrEqual) return left <= right;
    if (kind == greater) return left > right;
    if (kind == greaterOrEqual) return left >= right;
    throw std::logic_error("an expression of an unknown kind");
  }

  // White space as C's isspace has it, an optional sign, decimal digits; the read
  // stops before the first byte that is not a digit.
  std::int64_t ReadNumber(Origin where) {
    auto at = [&](char c) { return next_ < input_.size() && input_[next_] == c; };
    auto digit = [&] { return next_ < input_.size() && input_[next_] >= '0' && input_[next_] <= '9'; };
    while (at(' ') || at('\t') || at('\n') || at('\r') || at('\v') || at('\f')) ++next_;
    bool negative = at('-');
    if (negative || at('+')) ++next_;
    if (!digit()) Halt(next_ < input_.size() ? RunErrors::Error::badInput : RunErrors::Error::endOfInput, where);
    // Built negative, where the range reaches one further.
    std::int64_t value = 0;
    bool inRange = true;
    for (; digit(); ++next_) {
      int d = input_[next_] - '0';
      inRange = inRange && !__builtin_mul_overflow(value, 10, &value) && !__builtin_sub_overflow(value, d, &value);
    }
    if (inRange && !negative) inRange = !__builtin_mul_overflow(value, -1, &value);
    if (!inRange) Halt(RunErrors::Error::inputOutOfRange, where);
    return value;
  }

  std::string_view input_;
  std::size_t next_ = 0;
  std::size_t callLimit_;
  std::string out_;
  std::unordered_map<const Belvano::DeclarationNode*, Home> homes_;
  std::unordered_map<const ProcedureNode*, const ProcedureNode*> parent_;
  std::unordered_map<const ProcedureNode*, std::size_t> variableCount_;
  std::vector<Activation> frames_;
  std::vector<std::int64_t> values_;
  std::vector<Work> work_;
};

}  // namespace

Outcome Evaluate(const Syntax::ProcedureNode* program, std::string_view input, std::size_t callLimit) {
  Evaluator evaluator(program, input, callLimit);
  return evaluator.Run(program);
}

std::string ErrorLine(const std::string& file, const Failure& failure) {
  auto at = Syntax::Position::FromWord(failure.where);
  return file + ":" + std::to_string(at.Line()) + ":" + std::to_string(at.Column()) +
         ": run-time error: " + RunErrors::Message(failure.error) + "\n";
}

}  // namespace reference
