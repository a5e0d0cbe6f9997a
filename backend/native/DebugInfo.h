// Debug information for native code (-g): DWARF that gdb and lldb read, made
// through LLVM's DIBuilder while Translate builds the IR.
//
// One compile unit for the source. Each procedure is a subprogram under its
// PL/0 name, the program's block one named "program", and each part of a
// long body (see Translate) one named after its procedure with ".part".
// Every statement has its place. A function describes every variable and
// constant that its procedure sees by name: its own, and those of the
// procedures around it, the innermost of each name. Native code keeps no
// static link: a procedure is handed the addresses of the enclosing
// variables it reaches, and these addresses are what the location
// expressions follow; at -O0 every procedure is handed all that it sees
// (see CollectProcedures). The program's variables are global variables, its
// constants constant globals of the unit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "backend/native/Procedures.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"
#include "tree/Syntax.h"

namespace Native {

// Where a variable lives as seen from a function: the address that
// `pointer` (an alloca or an argument) holds, and then `steps`, DWARF
// operations from that address to the variable's own. Null when the
// function cannot reach the variable.
struct VariablePlace {
  llvm::Value* pointer = nullptr;
  llvm::SmallVector<std::uint64_t, 4> steps;
};
using PlaceOf = std::function<VariablePlace(const Syntax::VariableNode*)>;

class DebugInfo {
public:
  DebugInfo(llvm::Module& module, const char* sourceName, const std::vector<Procedure>& procedures, bool optimised);

  // A variable of the program's block.
  void Global(llvm::GlobalVariable& global, const Syntax::VariableNode& variable);

  // Starts `function`, the body of procedure `index` or a part of it: its
  // subprogram, and the builder's place at the procedure's declaration, or
  // for a part where the builder stands.
  void Enter(llvm::Function& function, std::size_t index, bool part, llvm::IRBuilder<>& builder);

  // The builder's place: `where` in the function it builds.
  void At(llvm::IRBuilder<>& builder, Syntax::Position where);

  // Describes in `function`, at the end of `block`, where its prologue ends,
  // what procedure `index` sees: each variable where `place` says, and each
  // constant.
  void Describe(llvm::Function& function, std::size_t index, const PlaceOf& place, llvm::BasicBlock* block);

  // A module that takes parts of the program's: the flags and the unit
  // that their debug information needs.
  void Adopt(llvm::Module& batch);

  // Completes the unit; after the last function.
  void Finish() { builder_.finalize(); }

private:
  llvm::Module& module_;
  const std::vector<Procedure>& procedures_;
  bool optimised_;
  llvm::DIBuilder builder_;
  llvm::DICompileUnit* unit_;
  llvm::DIFile* file_;
  llvm::DIBasicType* integer_;
  llvm::DISubroutineType* type_;
};

// Takes out of a module compiled apart the unit's globals that another
// module defines: their entries here would have no place, and a debugger
// could find those instead of the one that has.
void DropAbsentGlobals(llvm::Module& module);

}  // namespace Native
