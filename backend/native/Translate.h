// The checked tree as LLVM IR: one internal function per procedure and the
// program's block as korvel_main, with every run-time check of the machine
// written out as a branch to a call of korvel_fail.
#pragma once

#include <memory>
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
std::unique_ptr<llvm::Module> Translate(const Syntax::ProcedureNode& program, const char* sourceName,
                                        llvm::LLVMContext& context,
                                        std::vector<std::vector<llvm::Function*>>* pieces = nullptr);

}  // namespace Native
