#include "backend/native/Jit.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "backend/native/Codegen.h"
#include "backend/native/runtime/Calls.h"
#include "llvm/ExecutionEngine/JITEventListener.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/ExecutionEngine/Orc/RTDyldObjectLinkingLayer.h"
#include "llvm/ExecutionEngine/SectionMemoryManager.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/SmallVectorMemoryBuffer.h"

namespace Native {
namespace {

template <class T>
T Must(llvm::Expected<T> value, const char* what) {
  if (!value) throw std::runtime_error(std::string("internal error: ") + what + ": " + llvm::toString(value.takeError()));
  return std::move(*value);
}

void Must(llvm::Error error, const char* what) {
  if (error) throw std::runtime_error(std::string("internal error: ") + what + ": " + llvm::toString(std::move(error)));
}

llvm::orc::JITTargetMachineBuilder MachineBuilder(int optimisation) {
  auto builder = Must(llvm::orc::JITTargetMachineBuilder::detectHost(), "no target for this machine");
  builder.setCodeGenOptLevel(CodeGenLevel(optimisation));
  // The JIT's default, the large code model, reaches every address through
  // a register; the program is small and its memory close together, so the
  // small model's direct calls and addresses serve, as in a built program.
  builder.setCodeModel(llvm::CodeModel::Small);
  builder.setRelocationModel(llvm::Reloc::PIC_);
  return builder;
}

}  // namespace

std::unique_ptr<llvm::TargetMachine> JitTarget(int optimisation) {
  return Must(MachineBuilder(optimisation).createTargetMachine(), "no target machine");
}

void RunInJit(std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> context,
              std::vector<llvm::SmallVector<char, 0>> objects, int optimisation, bool debugInfo) {
  auto builder = MachineBuilder(optimisation);
  auto machine = Must(builder.createTargetMachine(), "no target machine");
  Optimise(*module, *machine);

  llvm::orc::LLJITBuilder jitBuilder;
  jitBuilder.setJITTargetMachineBuilder(std::move(builder));
  if (debugInfo)
    jitBuilder.setObjectLinkingLayerCreator([](llvm::orc::ExecutionSession& session, const llvm::Triple&) {
      auto layer = std::make_unique<llvm::orc::RTDyldObjectLinkingLayer>(
          session, [] { return std::make_unique<llvm::SectionMemoryManager>(); });
      // The debug sections too, with their relocations resolved.
      layer->setProcessAllSections(true);
      layer->registerJITEventListener(*llvm::JITEventListener::createGDBRegistrationListener());
      return std::unique_ptr<llvm::orc::ObjectLayer>(std::move(layer));
    });
  auto jit = Must(jitBuilder.create(), "no JIT");
  // The program reaches the runtime through these names only, and through
  // what LLVM itself may call for a large copy or clear. Given by address,
  // so that no symbol table of this program is searched.
  llvm::orc::MangleAndInterner mangle(jit->getExecutionSession(), jit->getDataLayout());
  auto flags = llvm::JITSymbolFlags::Exported | llvm::JITSymbolFlags::Callable;
  auto data = llvm::JITSymbolFlags::Exported;
  llvm::orc::SymbolMap runtime{
      {mangle("korvel_write"), llvm::JITEvaluatedSymbol::fromPointer(&korvel_write, flags)},
      {mangle("korvel_read"), llvm::JITEvaluatedSymbol::fromPointer(&korvel_read, flags)},
      {mangle("korvel_fail"), llvm::JITEvaluatedSymbol::fromPointer(&korvel_fail, flags)},
      {mangle("korvel_stack_limit"), llvm::JITEvaluatedSymbol::fromPointer(&korvel_stack_limit, data)},
      {mangle("memset"), llvm::JITEvaluatedSymbol::fromPointer(&::memset, flags)},
      {mangle("memcpy"), llvm::JITEvaluatedSymbol::fromPointer(&::memcpy, flags)},
      {mangle("memmove"), llvm::JITEvaluatedSymbol::fromPointer(&::memmove, flags)},
  };
  Must(jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(runtime))), "runtime symbols");
  for (auto& object : objects)
    Must(jit->addObjectFile(std::make_unique<llvm::SmallVectorMemoryBuffer>(std::move(object), "batch", false)),
         "adding the program");
  Must(jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context))), "adding the program");
  auto entry = Must(jit->lookup("korvel_main"), "compiling the program");
  auto stackWords = Must(jit->lookup("korvel_stack_words"), "compiling the program");
  auto stackReserve = Must(jit->lookup("korvel_stack_reserve"), "compiling the program");
  auto runInfo = Must(jit->lookup("korvel_run_info"), "compiling the program");
  NativeRuntime::Run(reinterpret_cast<void (*)()>(entry.getAddress()),
                     *reinterpret_cast<const std::uint64_t*>(stackWords.getAddress()),
                     *reinterpret_cast<const std::uint64_t*>(stackReserve.getAddress()),
                     *reinterpret_cast<const korvel_run_info*>(runInfo.getAddress()));
}

}  // namespace Native
