// From IR to machine code: the target, LLVM's standard -O2 pipeline, and
// the object file.
#pragma once

#include <memory>
#include <vector>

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

// The instructions of a module for each partition that it is compiled in
// (see CompileInParts): a partition's own cost, a thread and a pipeline,
// is then small beside its work. A module of fewer than twice this many
// compiles whole, as the usual program does, with all its procedures open
// to inlining into one another. (A generated program of 1,000 lines has
// about 4,400, 200 lines about 1,000; the benchmark programs about 100.)
constexpr std::size_t partSize = 500;

// The processors that this process may run on.
unsigned Processors();

// Optimises and emits the module in up to `parts` partitions at once, each
// in a thread and a context of its own, and gives one object for each. A
// partition holds whole pieces (see Translate), balanced by their
// instructions; every piece goes through the same -O2 pipeline as a whole
// module would, but a call between partitions is not inlined. What one
// partition defines and another uses becomes hidden and external, under a
// name that no C name can take, so that the partitions link to one another
// and to nothing else; the module is left so changed.
std::vector<llvm::SmallVector<char, 0>> CompileInParts(llvm::Module& module,
                                                       const std::vector<std::vector<llvm::Function*>>& pieces,
                                                       unsigned parts);

}  // namespace Native
