// From IR to machine code: the target, LLVM's standard -O2 pipeline, and
// the object file.
#pragma once

#include <memory>

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetMachine.h"

namespace Native {

// Registers the native target with LLVM; once, before anything below.
void InitialiseTarget();

// The machine that built programs are compiled for: generic x86-64, as
// gcc compiles by default, so that a built program runs on any such machine.
// Position-independent, which any way of linking accepts.
std::unique_ptr<llvm::TargetMachine> BuildTarget();

// Gives the module the machine's triple and data layout, and optimises it
// at -O2.
void Optimise(llvm::Module& module, llvm::TargetMachine& machine);

// The module as an ELF object, in memory.
void EmitObject(llvm::Module& module, llvm::TargetMachine& machine, llvm::SmallVectorImpl<char>& object);

}  // namespace Native
