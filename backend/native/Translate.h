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
#include "tree/BodyStream.h"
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
// test of a while's condition count itself first: backend/Steps.h). With
// `textInProcess`, as in run --native, the text is not copied: the module
// reaches it as korvel_source_text, which the JIT gives as the text itself.
using Batch = std::function<void(llvm::Module&)>;
struct Options {
  bool debugInfo = false;
  int optimisation = 2;
  std::string_view sourceText;
  std::optional<std::uint64_t> maxSteps, maxOutput;
  bool textInProcess = false;
};
std::unique_ptr<llvm::Module> Translate(const Syntax::ProcedureNode& program, const char* sourceName,
                                        llvm::LLVMContext& context,
                                        std::vector<std::vector<llvm::Function*>>* pieces = nullptr,
                                        const Batch& batch = {}, const Options& options = {});

// The same translation with the program's body read as the parser reads
// it: handed to the parser as its Syntax::BodyStream, it takes the body's
// statements once they pass a few parts' worth, translating each as it
// comes, so that the tree of a long body is never held whole; a shorter body
// stays in the tree. Finish, with the whole program, gives the module that
// Translate would give, IR and all; without a begin ... end to stream, it
// is Translate. With a `batch`, long bodies' parts go to it as Translate's
// do, while the parser reads.
class Translation final : public Syntax::BodyStream {
public:
  Translation(const char* sourceName, llvm::LLVMContext& context, const Batch& batch = {}, const Options& options = {});
  ~Translation() override;
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  void Begin(const Syntax::ProcedureNode& program, Syntax::Origin at) override;
  bool Take(Syntax::Statement statement) override;

  std::unique_ptr<llvm::Module> Finish(const Syntax::ProcedureNode& program,
                                       std::vector<std::vector<llvm::Function*>>* pieces = nullptr);

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Native
