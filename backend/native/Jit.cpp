/*
 * Runs a compiled program inside this process, with no object file or linker command. Add loads
 * finished objects into one RuntimeDyld linker. Run compiles one more module, adds it the same
 * way, then relocates everything, makes the memory executable and calls the program's entry point.
 * Each Add must therefore come before Run settles addresses. The linker, the code's memory and the
 * runtime's names live in one State, which must last as long as the program runs.
 */
#include "backend/native/Jit.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/native/Codegen.h"
#include "backend/native/runtime/Calls.h"
#include "llvm/ExecutionEngine/JITEventListener.h"
#include "llvm/ExecutionEngine/JITSymbol.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/RuntimeDyld.h"
#include "llvm/ExecutionEngine/SectionMemoryManager.h"
#include "llvm/Object/ObjectFile.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/SmallVectorMemoryBuffer.h"

namespace Native {

// The code runs only on this machine, so detectHost takes its own processor and features, where
// BuildTarget keeps to generic x86-64. The signature fits BatchCompiler::Target. The native target
// must be registered first.
std::unique_ptr<llvm::TargetMachine> JitTarget(int optimisation) {
  auto builder = llvm::orc::JITTargetMachineBuilder::detectHost();
  if (!builder)
    throw std::runtime_error("internal error: no target for this machine: " + llvm::toString(builder.takeError()));
  // Optimise picks its pipeline from this level too: 1 gives Less and so O1, 2 gives Default and
  // so O2.
  builder->setCodeGenOptLevel(CodeGenLevel(optimisation));
  // The JIT's default, the large code model, reaches every address through
  // a register; the program is small and its memory close together, so the
  // small model's direct calls and addresses serve, as in a built program.
  builder->setCodeModel(llvm::CodeModel::Small);
  // Code then finds its data relative to itself, so the small model works wherever the memory
  // manager puts the sections.
  builder->setRelocationModel(llvm::Reloc::PIC_);
  auto machine = builder->createTargetMachine();
  if (!machine) throw std::runtime_error("internal error: no target machine: " + llvm::toString(machine.takeError()));
  return std::move(*machine);
}

// The linker, its memory, and the names that the program reaches the
// runtime by: those alone, and what LLVM itself may call for a large copy or
// clear, given by address so that no symbol table of this program is
// searched.
struct Jit::State final : llvm::LegacyJITSymbolResolver {
  State(int optimisation, bool debugInfo, std::string_view sourceText)
      : optimisation(optimisation), debugInfo(debugInfo) {
    // The symbol's address is that of the first character itself. Nothing is copied, so the text
    // must outlive the run.
    runtime.emplace("korvel_source_text", llvm::pointerToJITTargetAddress(sourceText.data()));
    linker.setProcessAllSections(debugInfo);  // the debug sections too, with their relocations resolved
  }

  llvm::JITSymbol findSymbolInLogicalDylib(const std::string&) override { return nullptr; }
  // Asked only for names that no loaded object defines. A null answer becomes an error in the
  // linker, which Check throws after relocation.
  llvm::JITSymbol findSymbol(const std::string& name) override {
    auto at = runtime.find(name);
    if (at == runtime.end()) return nullptr;
    return llvm::JITSymbol(at->second, llvm::JITSymbolFlags::Exported);
  }

  void Check(const char* what) {
    if (linker.hasError())
      throw std::runtime_error(std::string("internal error: ") + what + ": " + linker.getErrorString().str());
  }

  llvm::JITTargetAddress Address(const char* name) {
    llvm::JITEvaluatedSymbol symbol = linker.getSymbol(name);
    if (!symbol) throw std::runtime_error(std::string("internal error: the program has no ") + name);
    return symbol.getAddress();
  }

  const int optimisation;
  const bool debugInfo;
  std::unordered_map<std::string, llvm::JITTargetAddress> runtime{
      {"korvel_write", llvm::pointerToJITTargetAddress(&korvel_write)},
      {"korvel_read", llvm::pointerToJITTargetAddress(&korvel_read)},
      {"korvel_fail", llvm::pointerToJITTargetAddress(&korvel_fail)},
      {"korvel_stack_limit", llvm::pointerToJITTargetAddress(&korvel_stack_limit)},
      {"memset", llvm::pointerToJITTargetAddress(&::memset)},
      {"memcpy", llvm::pointerToJITTargetAddress(&::memcpy)},
      {"memmove", llvm::pointerToJITTargetAddress(&::memmove)},
  };
  // Declared before the linker, which refers to it, and so destroyed after it.
  llvm::SectionMemoryManager memory;
  llvm::RuntimeDyld linker{memory, *this};
  // With -g: every object as loaded, for the debugger.
  struct Loaded {
    // The file reads these bytes in place, so they come first here and are destroyed last.
    std::unique_ptr<llvm::MemoryBuffer> bytes;
    std::unique_ptr<llvm::object::ObjectFile> file;
    std::unique_ptr<llvm::RuntimeDyld::LoadedObjectInfo> info;
  };
  std::vector<Loaded> kept;
};

Jit::Jit(int optimisation, bool debugInfo, std::string_view sourceText)
    : state_(std::make_unique<State>(optimisation, debugInfo, sourceText)) {}

Jit::~Jit() = default;

void Jit::Add(llvm::SmallVectorImpl<char>& object) {
  State& s = *state_;
  std::unique_ptr<llvm::MemoryBuffer> owned;
  llvm::MemoryBufferRef bytes(llvm::StringRef(object.data(), object.size()), "program");
  if (s.debugInfo) {
    owned = std::make_unique<llvm::SmallVectorMemoryBuffer>(std::move(object), "program", false);
    // The move has emptied `object`, so the view must follow the bytes to their new owner.
    bytes = owned->getMemBufferRef();
  }
  auto file = llvm::object::ObjectFile::createObjectFile(bytes);
  if (!file) throw std::runtime_error("internal error: an object does not read: " + llvm::toString(file.takeError()));
  std::unique_ptr<llvm::RuntimeDyld::LoadedObjectInfo> info = s.linker.loadObject(**file);
  // Loading reports failure through the linker's state; checking here keeps a null `info` out of
  // `kept`.
  s.Check("loading the program");
  if (s.debugInfo) s.kept.push_back({std::move(owned), std::move(*file), std::move(info)});
}

void Jit::Run(std::unique_ptr<llvm::Module> module) {
  State& s = *state_;
  {
    auto machine = JitTarget(s.optimisation);
    Optimise(*module, *machine);
    llvm::SmallVector<char, 0> object;
    EmitObject(*module, *machine, object);
    module.reset();
    Add(object);
  }
  // Only now are all objects loaded, so calls from one to another can be resolved in either
  // direction.
  s.linker.resolveRelocations();
  s.Check("linking the program");
  s.linker.registerEHFrames();
  std::string problem;
  // Returns true on failure. On success the code becomes executable and no longer writable, so
  // relocation has to be over.
  if (s.memory.finalizeMemory(&problem)) throw std::runtime_error("internal error: the program's memory: " + problem);
  if (s.debugInfo) {
    llvm::JITEventListener* debugger = llvm::JITEventListener::createGDBRegistrationListener();
    // After relocation, so the debugger gets final addresses, and before the program starts, so
    // breakpoints can bind.
    for (std::size_t i = 0; i < s.kept.size(); ++i) debugger->notifyObjectLoaded(i, *s.kept[i].file, *s.kept[i].info);
  }
  // Address throws if a name is absent, so all four are found before any of the program runs.
  NativeRuntime::Run(reinterpret_cast<void (*)()>(s.Address("korvel_main")),
                     *reinterpret_cast<const std::uint64_t*>(s.Address("korvel_stack_words")),
                     *reinterpret_cast<const std::uint64_t*>(s.Address("korvel_stack_reserve")),
                     *reinterpret_cast<const korvel_run_info*>(s.Address("korvel_run_info")));
}

}  // namespace Native
