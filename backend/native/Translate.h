// The checked tree as LLVM IR: one internal function per procedure and the
// program's block as korvel_main, with every run-time check of the machine
// written out as a branch to a call of korvel_fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "tree/Syntax.h"

namespace Native {

// `sourceName` is baked into the module as korvel_source_name, the file
// name that a built program's run-time errors show; korvel_stack_words is
// the size of the machine's stack for the program, which the runtime sizes
// the native stack by, and korvel_stack_reserve the native stack's room
// below the limit that its checks keep.
//
// `pieces`, when given, gets the functions in the groups that may be
// compiled apart: the program's block alone, then each procedure that the
// program declares with all that it declares.
//
// `batch`, when given, gets the parts of long bodies (see Translator) as
// they are done, a few at a time, each batch moved into a module of its own
// in the same context, which is gone when `batch` returns: the IR held at
// once is then a batch and the bodies being emitted, not the program. What
// a batch reaches of the module, and what the module reaches of a batch, is
// external under a name that no C name can take (korvel.local.NAME); the
// module keeps a declaration of each batch's functions.
//
// `options`: -g gives the module debug information (see DebugInfo), and -O0
// with it hands each procedure every variable around it, so that a debugger
// shows them all; without -g the IR is the same at every level. The source's
// text (for the line of a run-time error) and the limits of the run are baked
// into the module as korvel_run_info (a step limit makes each call and each
// test of a while's condition count itself first: backend/Steps.h).
using Batch = std::function<void(llvm::Module&)>;
struct Options {
  bool debugInfo = false;
  int optimisation = 2;
  std::string_view sourceText;
  std::optional<std::uint64_t> maxSteps, maxOutput;
};
std::unique_ptr<llvm::Module> Translate(const Syntax::ProcedureNode& program, const char* sourceName,
                                        llvm::LLVMContext& context,
                                        std::vector<std::vector<llvm::Function*>>* pieces = nullptr,
                                        const Batch& batch = {}, const Options& options = {});

}  // namespace Native
