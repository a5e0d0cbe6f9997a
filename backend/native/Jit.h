// run --native: the program compiled in memory by LLVM's JIT and run in
// this process, on the runtime's stack, with the runtime's calls.
#pragma once

#include <memory>

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

namespace Native {

// The module comes unoptimised from Translate; it is optimised for this
// machine's processor, compiled and run. Returns when the program ends.
void RunInJit(std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> context);

}  // namespace Native
