#include "backend/CodeGen.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "backend/FrameHeight.h"
#include "backend/SymbolsBuilder.h"

namespace CodeGen {
namespace {

using PCode::Op;
using Syntax::As;
using Syntax::KindOf;
using Syntax::NodeKind;

class Generator {
public:
  explicit Generator(PCode::Symbols* symbols) : symbols_(symbols) {}

  PCode::Code Take() {
    if (symbols_) names_.Finish(*symbols_);
    return std::move(code_);
  }

  void Block(const Syntax::ProcedureNode* block) {
    if (symbols_) names_.Open(block);
    std::uint64_t skip = Emit(Op::JMP, 0, 0);
    for (Syntax::Declaration item : Syntax::Items(block->head.link1)) Declaration(item);
    Patch(skip);
    Place(block);
    std::size_t index = code_.blocks.size();
    code_.blocks.push_back({Here(), block->level, 0});
    Emit(Op::INT, 0, block->frameSize);
    level_ = block->level;
    deepest_ = 0;
    Statement(block->body);
    std::uint64_t exit = Emit(Op::OPR, 0, PCode::ret);
    code_.blocks[index].height = block->frameSize + deepest_;
    if (symbols_) names_.Close(index, exit);
  }

private:
  // Where a procedure's INT is, or the calls that wait for it: a procedure
  // may call the blocks around it, whose INT follows their procedures' code.
  struct Entry {
    std::int64_t index = -1;
    std::vector<std::uint64_t> waiting;
  };

  // A procedure's code comes before its block's body; a constant is folded
  // into its uses, and a variable is a place in the frame that INT makes.
  void Declaration(Syntax::Declaration d) {
    switch (KindOf(d)) {
      case NodeKind::procedure: Block(As<Syntax::ProcedureNode>(d)); return;
      case NodeKind::constant:
      case NodeKind::variable: return;
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    Syntax::Misplaced("a block's declaration", KindOf(d));
  }

  void Statement(Syntax::Statement s) {
    if (symbols_) names_.Statement(s, Here());
    switch (KindOf(s)) {
      case NodeKind::none: return;  // the empty statement
      case NodeKind::assign: {
        auto* node = As<Syntax::AssignNode>(s);
        Expression(node->value);
        Variable(Op::STO, node->target);
        return;
      }
      case NodeKind::call: Call(As<Syntax::CallNode>(s)); return;
      case NodeKind::read:
        deepest_ = std::max(deepest_, FrameHeight::readWords);
        Failable(Emit(Op::OPR, 0, PCode::read), s->origin);
        Variable(Op::STO, As<Syntax::ReadNode>(s)->target);
        return;
      case NodeKind::write:
        Expression(As<Syntax::WriteNode>(s)->value);
        Emit(Op::OPR, 0, PCode::write);
        return;
      case NodeKind::compound:
        for (Syntax::Statement item : Syntax::Items(s->link1)) Statement(item);
        return;
      case NodeKind::ifThen: {
        Expression(As<Syntax::ConditionalNode>(s)->condition);
        std::uint64_t skipThen = Emit(Op::JPC, 0, 0);
        Statement(s->link1);
        if (s->link2 == Belvano::NoStatement()) {
          Patch(skipThen);
        } else {
          std::uint64_t skipElse = Emit(Op::JMP, 0, 0);
          Patch(skipThen);
          Statement(s->link2);
          Patch(skipElse);
        }
        return;
      }
      case NodeKind::whileDo: {
        std::uint64_t start = Here();
        Expression(As<Syntax::ConditionalNode>(s)->condition);
        std::uint64_t leave = Emit(Op::JPC, 0, 0);
        Statement(s->link1);
        Emit(Op::JMP, 0, static_cast<std::int64_t>(start));
        Patch(leave);
        return;
      }
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    Syntax::Misplaced("a statement", KindOf(s));
  }

  // A chain such as a + b + c + ... leans left and is as deep as it is long,
  // so the walk goes down the left operands by a loop; it recurses only into
  // right operands, whose depth the parentheses bound.
  void Expression(Syntax::Expression e) {
    deepest_ = std::max(deepest_, FrameHeight::ExpressionWords(e));
    Generate(e);
  }

  void Generate(Syntax::Expression e) {
    std::size_t base = spine_.size();
    while (Syntax::IsOperation(KindOf(e))) {
      spine_.push_back(e);
      e = e->link1;
    }
    Operand(e);
    while (spine_.size() > base) {
      Syntax::Expression operation = spine_.back();
      spine_.pop_back();
      Opr opr = OprOf(operation);
      if (opr.operation != PCode::negate && opr.operation != PCode::odd) Generate(operation->link2);
      std::uint64_t index = Emit(Op::OPR, 0, opr.operation);
      if (opr.canFail) Failable(index, operation->origin);
    }
  }

  // A leaf of an expression: a number, or a constant's or variable's value.
  void Operand(Syntax::Expression e) {
    switch (KindOf(e)) {
      case NodeKind::number: Emit(Op::LIT, 0, Syntax::NumberValue(e)); return;
      case NodeKind::reference: Reference(As<Syntax::ReferenceNode>(e)->declaration); return;
      case NodeKind::none:
      case NodeKind::sequence:
      SYNTAX_OPERATION_KINDS:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    Syntax::Misplaced("an operand", KindOf(e));
  }

  void Reference(Syntax::Declaration d) {
    switch (KindOf(d)) {
      case NodeKind::constant: {
        auto* constant = As<Syntax::ConstantNode>(d);
        std::uint64_t index = Emit(Op::LIT, 0, constant->value);
        if (symbols_) names_.Constant(index, constant);
        return;
      }
      case NodeKind::variable: Variable(Op::LOD, As<Syntax::VariableNode>(d)); return;
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::procedure:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    Syntax::Misplaced("the declaration of a value", KindOf(d));
  }

  // An operator's OPR operation, and whether it can fail at run time (so
  // that its place in the source is kept).
  struct Opr {
    PCode::Operation operation;
    bool canFail;
  };
  static Opr OprOf(Syntax::Expression e) {
    switch (KindOf(e)) {
      case NodeKind::negate: return {PCode::negate, true};
      case NodeKind::add: return {PCode::add, true};
      case NodeKind::subtract: return {PCode::subtract, true};
      case NodeKind::multiply: return {PCode::multiply, true};
      case NodeKind::divide: return {PCode::divide, true};
      case NodeKind::odd: return {PCode::odd, false};
      case NodeKind::equal: return {PCode::equal, false};
      case NodeKind::notEqual: return {PCode::notEqual, false};
      case NodeKind::less: return {PCode::less, false};
      case NodeKind::lessOrEqual: return {PCode::lessOrEqual, false};
      case NodeKind::greater: return {PCode::greater, false};
      case NodeKind::greaterOrEqual: return {PCode::greaterOrEqual, false};
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::number:
      case NodeKind::reference:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    Syntax::Misplaced("an operator", KindOf(e));
  }

  void Variable(Op op, const Syntax::VariableNode* v) {
    std::uint64_t index = Emit(op, level_ - v->level, v->address);
    if (symbols_) names_.Variable(index, v);
  }

  void Call(const Syntax::CallNode* node) {
    const Syntax::ProcedureNode* callee = node->callee;
    // The callee's frame links to the frame of the block that declares it.
    std::uint64_t index = Emit(Op::CAL, level_ + 1 - callee->level, 0);
    Failable(index, node->head.origin);
    if (symbols_) names_.Call(index, callee);
    Entry& entry = entries_[callee];
    if (entry.index >= 0)
      code_.instructions[index].address = entry.index;
    else
      entry.waiting.push_back(index);
  }

  void Place(const Syntax::ProcedureNode* block) {
    if (KindOf(&block->head) != NodeKind::procedure) return;  // the program's block: no call goes to it
    Entry& entry = entries_[block];
    entry.index = static_cast<std::int64_t>(Here());
    for (std::uint64_t call : entry.waiting) code_.instructions[call].address = entry.index;
    entry.waiting = {};
  }

  std::uint64_t Here() const noexcept { return code_.instructions.size(); }
  void Patch(std::uint64_t jump) { code_.instructions[jump].address = static_cast<std::int64_t>(Here()); }
  std::uint64_t Emit(Op op, std::uint32_t level, std::int64_t address) {
    code_.instructions.push_back({op, level, address});
    return Here() - 1;
  }
  void Failable(std::uint64_t index, Syntax::Origin where) { code_.origins.push_back({index, where}); }

  PCode::Code code_;
  PCode::Symbols* symbols_;
  SymbolsBuilder names_;  // used only with symbols_
  std::unordered_map<const Syntax::ProcedureNode*, Entry> entries_;
  std::vector<Syntax::Expression> spine_;  // operators whose left operand is being generated
  std::uint32_t level_ = 0;                // of the block whose body is being generated
  std::uint64_t deepest_ = 0;              // the most words an expression of that body takes
};

}  // namespace

PCode::Code Generate(const Syntax::ProcedureNode* program, PCode::Symbols* symbols) {
  if (symbols) *symbols = {};
  Generator generator(symbols);
  generator.Block(program);
  return generator.Take();
}

}  // namespace CodeGen
