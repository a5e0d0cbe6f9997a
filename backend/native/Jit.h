// run --native: the program compiled in memory by LLVM's JIT and run in
// this process, on the runtime's stack, with the runtime's calls.
#pragma once

#include <memory>
#include <vector>

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetMachine.h"

namespace Native {

// The machine that the JIT compiles for: this one's processor, at -O0, -O1
// or -O2.
std::unique_ptr<llvm::TargetMachine> JitTarget(int optimisation = 2);

// The module comes unoptimised from Translate; it is optimised for this
// machine's processor, compiled and run with the objects that were compiled
// apart for JitTarget (see BatchCompiler). Returns when the program ends.
// With `debugInfo`, each object is announced to a debugger through the
// interface that gdb and lldb watch for code made at run time.
void RunInJit(std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> context,
              std::vector<llvm::SmallVector<char, 0>> objects = {}, int optimisation = 2, bool debugInfo = false);

}  // namespace Native
