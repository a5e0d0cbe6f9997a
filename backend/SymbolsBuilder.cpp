/*
 * Gathers the names, positions and operand references of the code while it is emitted. Open and
 * Close must nest like the blocks themselves, because the stack of open blocks gives both the
 * enclosing block and the owner of a variable. Until Finish, block numbers follow the order of
 * opening; Finish translates them and moves the lists out, so it comes once, after the last Close.
 */
#include "backend/SymbolsBuilder.h"

#include <string>
#include <utility>

namespace CodeGen {
namespace {

using Syntax::As;
using Syntax::KindOf;
using Syntax::NodeKind;
using Syntax::Position;

std::string Text(const Syntax::Name* name) { return name ? std::string(name->text, name->length) : std::string(); }

}  // namespace

void SymbolsBuilder::Open(const Syntax::ProcedureNode* block) {
  auto id = static_cast<std::uint32_t>(blocks_.size());
  PCode::BlockSymbols& symbols = blocks_.emplace_back();
  symbols.name = Text(block->name);
  symbols.where = Position::FromWord(block->head.origin);
  symbols.end = Position::FromWord(block->end);
  symbols.level = block->level;
  // Read before this block is pushed below, so the top is still the block around it.
  symbols.enclosing = open_.empty() ? PCode::noBlock : open_.back();
  for (Syntax::Declaration item : Syntax::Items(block->head.link1)) {
    switch (KindOf(item)) {
      case NodeKind::constant: {
        auto* c = As<Syntax::ConstantNode>(item);
        // The slot is the list's size before the push, which is the index the constant is about to
        // take.
        places_[c] = {id, static_cast<std::uint32_t>(symbols.constants.size())};
        symbols.constants.push_back({Text(c->name), c->value, Position::FromWord(item->origin)});
        break;
      }
      case NodeKind::variable: {
        auto* v = As<Syntax::VariableNode>(item);
        symbols.variables.push_back({Text(v->name), v->address, Position::FromWord(item->origin)});
        break;
      }
      case NodeKind::procedure: break;  // opens as its code is emitted
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS:
        Syntax::Misplaced("a block's declaration", KindOf(item));
    }
  }
  places_[block] = {id, 0};  // a call comes after the callee opens: it is this block, one around it or before it
  // A placeholder that keeps this list as long as the list of blocks; Close fills in the real
  // place.
  index_.push_back(0);
  open_.push_back(id);
}

void SymbolsBuilder::Close(std::size_t index, std::uint64_t exit) {
  std::uint32_t id = open_.back();
  open_.pop_back();
  index_[id] = static_cast<std::uint32_t>(index);
  blocks_[id].exit = exit;
}

// Calls must come in the order of the code, since the list is searched later as ascending and is
// not sorted here.
void SymbolsBuilder::Statement(Syntax::Statement s, std::uint64_t first) {
  Position start = Position::FromWord(s->origin);
  switch (KindOf(s)) {
    case NodeKind::none:
    case NodeKind::compound: return;  // no code of their own
    // An assignment is placed at its target's name instead of the node's own origin.
    case NodeKind::assign: start = Position::FromWord(As<Syntax::AssignNode>(s)->name); break;
    case NodeKind::call:
    case NodeKind::read:
    case NodeKind::write:
    case NodeKind::ifThen:
    case NodeKind::whileDo: break;
    case NodeKind::sequence:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_EXPRESSION_KINDS:
      Syntax::Misplaced("a statement", KindOf(s));
  }
  statements_.push_back({first, start, Syntax::End(s)});
}

// One block is open at each level, so the variable's level picks its owner. Address 5 becomes slot
// 2; an address below 3 would wrap.
void SymbolsBuilder::Variable(std::uint64_t index, const Syntax::VariableNode* v) {
  // A block's variables take the frame's places from 3 on, in their order.
  references_.push_back({index, open_[v->level], v->address - 3});
}

// The constant's block must have been opened already, or the lookup throws.
void SymbolsBuilder::Constant(std::uint64_t index, const Syntax::ConstantNode* c) {
  Place place = places_.at(c);
  references_.push_back({index, place.block, place.slot});
}

void SymbolsBuilder::Call(std::uint64_t index, const Syntax::ProcedureNode* callee) {
  references_.push_back({index, places_.at(callee).block, 0});
}

// If the program opens as 0 and its procedure as 1, but the code lists the procedure first, the
// places are 1 and 0. The procedure's enclosing block 0 then becomes 1, and a reference to block 1
// becomes 0.
void SymbolsBuilder::Finish(PCode::Symbols& symbols) {
  symbols.blocks.resize(blocks_.size());
  for (std::size_t id = 0; id < blocks_.size(); ++id) {
    PCode::BlockSymbols& block = symbols.blocks[index_[id]];
    block = std::move(blocks_[id]);
    // noBlock is a marker and no index, so it must stay as it is.
    if (block.enclosing != PCode::noBlock) block.enclosing = index_[block.enclosing];
  }
  for (PCode::Reference& r : references_) r.block = index_[r.block];
  symbols.statements = std::move(statements_);
  symbols.references = std::move(references_);
}

}  // namespace CodeGen
