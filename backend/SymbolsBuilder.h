// Code generation's collector of symbols (backend/Symbols.h), told of each
// block, statement and named operand as their code is emitted. Blocks come
// to it in the order of their declarations, but Code::blocks has them in the
// order of their INTs (a procedure before the block that declares it), so it
// numbers them as they open and puts them in place at the end.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "backend/Symbols.h"
#include "tree/Syntax.h"

namespace CodeGen {

class SymbolsBuilder {
public:
  // Before the block's code; its declarations' names are taken here.
  void Open(const Syntax::ProcedureNode* block);
  // After its return at `exit`; `index` is its place in Code::blocks.
  void Close(std::size_t index, std::uint64_t exit);

  // Before the statement's code, which starts at `first`.
  void Statement(Syntax::Statement s, std::uint64_t first);
  void Variable(std::uint64_t index, const Syntax::VariableNode* v);
  void Constant(std::uint64_t index, const Syntax::ConstantNode* c);
  void Call(std::uint64_t index, const Syntax::ProcedureNode* callee);

  void Finish(PCode::Symbols& symbols);

private:
  // A constant's block and slot, or a procedure's block.
  struct Place {
    std::uint32_t block;
    std::uint32_t slot;
  };

  std::vector<PCode::BlockSymbols> blocks_;  // in the order they open; enclosing by that order too
  std::vector<std::uint32_t> index_;         // each one's place in Code::blocks
  std::vector<std::uint32_t> open_;          // the blocks being generated, one a level
  std::unordered_map<const void*, Place> places_;
  std::vector<PCode::StatementSymbol> statements_;
  std::vector<PCode::Reference> references_;  // blocks by the order they open, until Finish
};

}  // namespace CodeGen
