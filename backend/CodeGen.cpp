#include "backend/CodeGen.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace CodeGen {
namespace {

using PCode::Op;
using Syntax::As;

class Generator {
public:
  PCode::Code Take() { return std::move(code_); }

  void Block(const Syntax::ProcedureNode* block) {
    std::uint64_t skip = Emit(Op::JMP, 0, 0);
    for (Syntax::Declaration d = block->head.link1; d != Belvano::NoDeclaration(); d = d->link2)
      if (d->link1->kind == Syntax::procedure) Block(As<Syntax::ProcedureNode>(d->link1));
    Patch(skip);
    Place(block);
    code_.blocks.push_back({Here(), block->level});
    Emit(Op::INT, 0, block->frameSize);
    level_ = block->level;
    Statement(block->body);
    Emit(Op::OPR, 0, PCode::ret);
  }

private:
  // Where a procedure's INT is, or the calls that wait for it: a procedure
  // may call the blocks around it, whose INT follows their procedures' code.
  struct Entry {
    std::int64_t index = -1;
    std::vector<std::uint64_t> waiting;
  };

  void Statement(Syntax::Statement s) {
    if (s->kind == Syntax::assign) {
      auto* node = As<Syntax::AssignNode>(s);
      Expression(node->value);
      Variable(Op::STO, node->target);
    } else if (s->kind == Syntax::call) {
      Call(As<Syntax::CallNode>(s));
    } else if (s->kind == Syntax::read) {
      Failable(Emit(Op::OPR, 0, PCode::read), s->origin);
      Variable(Op::STO, As<Syntax::ReadNode>(s)->target);
    } else if (s->kind == Syntax::write) {
      Expression(As<Syntax::WriteNode>(s)->value);
      Emit(Op::OPR, 0, PCode::write);
    } else if (s->kind == Syntax::compound) {
      for (Syntax::Statement item = s->link1; item != Belvano::NoStatement(); item = item->link2)
        Statement(item->link1);
    } else if (s->kind == Syntax::ifThen) {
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
    } else if (s->kind == Syntax::whileDo) {
      std::uint64_t start = Here();
      Expression(As<Syntax::ConditionalNode>(s)->condition);
      std::uint64_t leave = Emit(Op::JPC, 0, 0);
      Statement(s->link1);
      Emit(Op::JMP, 0, static_cast<std::int64_t>(start));
      Patch(leave);
    }
    // Anything else is the empty statement.
  }

  // A chain such as a + b + c + ... leans left and is as deep as it is long,
  // so the walk goes down the left operands by a loop; it recurses only into
  // right operands, whose depth the parentheses bound.
  void Expression(Syntax::Expression e) {
    std::size_t base = spine_.size();
    while (e->kind >= Syntax::negate) {
      spine_.push_back(e);
      e = e->link1;
    }
    Operand(e);
    while (spine_.size() > base) {
      Syntax::Expression operation = spine_.back();
      spine_.pop_back();
      if (operation->kind != Syntax::negate && operation->kind != Syntax::odd) Expression(operation->link2);
      Operator(operation);
    }
  }

  void Operand(Syntax::Expression e) {
    if (e->kind == Syntax::number) {
      Emit(Op::LIT, 0, Syntax::NumberValue(e));
      return;
    }
    Syntax::Declaration d = As<Syntax::ReferenceNode>(e)->declaration;
    if (d->kind == Syntax::constant)
      Emit(Op::LIT, 0, As<Syntax::ConstantNode>(d)->value);
    else
      Variable(Op::LOD, As<Syntax::VariableNode>(d));
  }

  void Operator(Syntax::Expression e) {
    // The tree's operator kinds from negate on, in order, as OPR operations.
    static constexpr PCode::Operation operations[] = {
        PCode::negate, PCode::add,      PCode::subtract, PCode::multiply,    PCode::divide,  PCode::odd,
        PCode::equal,  PCode::notEqual, PCode::less,     PCode::lessOrEqual, PCode::greater, PCode::greaterOrEqual,
    };
    PCode::Operation operation = operations[static_cast<std::uint32_t>(e->kind) - static_cast<std::uint32_t>(Syntax::negate)];
    std::uint64_t index = Emit(Op::OPR, 0, operation);
    if (operation <= PCode::divide) Failable(index, e->origin);
  }

  void Variable(Op op, const Syntax::VariableNode* v) { Emit(op, level_ - v->level, v->address); }

  void Call(const Syntax::CallNode* node) {
    const Syntax::ProcedureNode* callee = node->callee;
    // The callee's frame links to the frame of the block that declares it.
    std::uint64_t index = Emit(Op::CAL, level_ + 1 - callee->level, 0);
    Failable(index, node->head.origin);
    Entry& entry = entries_[callee];
    if (entry.index >= 0)
      code_.instructions[index].address = entry.index;
    else
      entry.waiting.push_back(index);
  }

  void Place(const Syntax::ProcedureNode* block) {
    if (block->head.kind != Syntax::procedure) return;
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
  std::unordered_map<const Syntax::ProcedureNode*, Entry> entries_;
  std::vector<Syntax::Expression> spine_;  // operators whose left operand is being generated
  std::uint32_t level_ = 0;                // of the block whose body is being generated
};

}  // namespace

PCode::Code Generate(const Syntax::ProcedureNode* program) {
  Generator generator;
  generator.Block(program);
  return generator.Take();
}

}  // namespace CodeGen
