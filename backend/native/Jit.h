// run --native: the program compiled in memory and run in this process, on
// the runtime's stack, with the runtime's calls.
#pragma once

#include <memory>
#include <string_view>

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetMachine.h"

namespace Native {

// The machine that the JIT compiles for: this one's processor, at -O0, -O1
// or -O2.
std::unique_ptr<llvm::TargetMachine> JitTarget(int optimisation = 2);

// The program's objects loaded into this process's memory as they come, one
// linker for them all, so that an object's bytes may go once it is loaded:
// those of a long body's batches (see BatchCompiler), then the module's own.
// With `debugInfo`, each object is kept and announced to a debugger through
// the interface that gdb and lldb watch for code made at run time. The
// program reaches `sourceText`, which must outlive it, as korvel_source_text
// (see Options::textInProcess).
class Jit {
public:
  Jit(int optimisation, bool debugInfo, std::string_view sourceText);
  ~Jit();
  Jit(const Jit&) = delete;
  Jit& operator=(const Jit&) = delete;

  // An object compiled for JitTarget.
  void Add(llvm::SmallVectorImpl<char>& object);

  // The module, unoptimised from Translate, optimised for this machine's
  // processor, compiled and loaded; then every object linked, and the
  // program run. Returns when the program ends.
  void Run(std::unique_ptr<llvm::Module> module);

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Native
