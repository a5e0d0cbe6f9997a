#include "backend/native/Codegen.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "backend/native/DebugInfo.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/Host.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"

namespace Native {

void InitialiseTarget() {
  llvm::InitializeNativeTarget();
  llvm::InitializeNativeTargetAsmPrinter();
}

llvm::CodeGenOpt::Level CodeGenLevel(int optimisation) {
  return optimisation <= 0   ? llvm::CodeGenOpt::None
         : optimisation == 1 ? llvm::CodeGenOpt::Less
                             : llvm::CodeGenOpt::Default;
}

std::unique_ptr<llvm::TargetMachine> BuildTarget(int optimisation) {
  std::string triple = llvm::sys::getDefaultTargetTriple();
  std::string problem;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, problem);
  if (!target) throw std::runtime_error("no target for " + triple + ": " + problem);
  llvm::TargetOptions options;
  return std::unique_ptr<llvm::TargetMachine>(target->createTargetMachine(
      triple, "x86-64", "", options, llvm::Reloc::PIC_, llvm::None, CodeGenLevel(optimisation)));
}

void Optimise(llvm::Module& module, llvm::TargetMachine& machine) {
  module.setTargetTriple(machine.getTargetTriple().str());
  module.setDataLayout(machine.createDataLayout());
  // A tree that the front end passed always gives a well-formed module; if
  // it ever does not, this says so instead of compiling nonsense.
  std::string problems;
  llvm::raw_string_ostream report(problems);
  if (llvm::verifyModule(module, &report)) throw std::runtime_error("internal error: bad IR: " + report.str());

  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager sccs;
  llvm::ModuleAnalysisManager modules;
  llvm::PassBuilder passes(&machine);
  passes.registerModuleAnalyses(modules);
  passes.registerCGSCCAnalyses(sccs);
  passes.registerFunctionAnalyses(functions);
  passes.registerLoopAnalyses(loops);
  passes.crossRegisterProxies(loops, functions, sccs, modules);
  switch (machine.getOptLevel()) {
    case llvm::CodeGenOpt::None:
      passes.buildO0DefaultPipeline(llvm::OptimizationLevel::O0).run(module, modules);
      return;
    case llvm::CodeGenOpt::Less:
      passes.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O1).run(module, modules);
      return;
    case llvm::CodeGenOpt::Default:
    case llvm::CodeGenOpt::Aggressive: break;
  }
  passes.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(module, modules);
}

void EmitObject(llvm::Module& module, llvm::TargetMachine& machine, llvm::SmallVectorImpl<char>& object) {
  llvm::raw_svector_ostream out(object);
  llvm::legacy::PassManager passes;
  if (machine.addPassesToEmitFile(passes, out, nullptr, llvm::CGFT_ObjectFile))
    throw std::runtime_error("internal error: the target cannot emit an object file");
  passes.run(module);
}

unsigned Processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

namespace {

using PartOf = std::unordered_map<const llvm::Function*, unsigned>;

// Largest piece first, each to the partition with the fewest instructions.
PartOf Partition(const std::vector<std::vector<llvm::Function*>>& pieces, unsigned parts) {
  std::vector<std::pair<std::size_t, std::size_t>> sizes;  // instructions, piece
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::size_t n = 0;
    for (const llvm::Function* f : pieces[i]) n += f->getInstructionCount();
    sizes.emplace_back(n, i);
  }
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  std::vector<std::size_t> load(parts, 0);
  PartOf partOf;
  for (auto [n, i] : sizes) {
    auto part = static_cast<unsigned>(std::min_element(load.begin(), load.end()) - load.begin());
    load[part] += n;
    for (const llvm::Function* f : pieces[i]) partOf[f] = part;
  }
  return partOf;
}

// The partitions that use a value: `anywhere` stands for a use that is not
// in a function, which keeps the value where all partitions can reach it.
constexpr unsigned anywhere = ~0u;
std::vector<unsigned> UsedIn(const llvm::Value& v, const PartOf& partOf) {
  std::vector<unsigned> found;
  std::vector<const llvm::User*> users(v.user_begin(), v.user_end());
  while (!users.empty()) {
    const llvm::User* u = users.back();
    users.pop_back();
    if (const auto* i = llvm::dyn_cast<llvm::Instruction>(u)) {
      auto at = partOf.find(i->getFunction());
      found.push_back(at == partOf.end() ? anywhere : at->second);
    } else if (llvm::isa<llvm::ConstantExpr>(u)) {
      users.insert(users.end(), u->user_begin(), u->user_end());
    } else {
      found.push_back(anywhere);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

using OwnerByName = std::unordered_map<std::string, unsigned>;

// The partition that defines each function and variable. A local value that
// only its own partition uses stays local, open to the optimiser as in a
// whole module. One that another partition uses becomes hidden and
// external, and a dot in its new name keeps it apart from every name of the
// runtime. Variables live in the partition that uses them, or the first when
// several do.
OwnerByName PlaceDefinitions(llvm::Module& module, const PartOf& partOf) {
  OwnerByName ownerByName;
  auto place = [&](llvm::GlobalValue& v, unsigned owner) {
    std::vector<unsigned> users = UsedIn(v, partOf);
    if (llvm::isa<llvm::GlobalVariable>(v)) owner = users.size() == 1 && users[0] != anywhere ? users[0] : 0;
    if (v.hasLocalLinkage() && (users.size() > 1 || (users.size() == 1 && users[0] != owner))) {
      v.setLinkage(llvm::GlobalValue::ExternalLinkage);
      v.setVisibility(llvm::GlobalValue::HiddenVisibility);
      v.setName("korvel.local." + v.getName());
    }
    ownerByName[v.getName().str()] = owner;
  };
  for (llvm::Function& f : module)
    if (!f.isDeclaration()) {
      auto at = partOf.find(&f);
      place(f, at == partOf.end() ? 0 : at->second);
    }
  for (llvm::GlobalVariable& g : module.globals())
    if (!g.isDeclaration()) place(g, 0);
  return ownerByName;
}

llvm::SmallVector<char, 0> BitcodeOf(const llvm::Module& module) {
  llvm::SmallVector<char, 0> bitcode;
  llvm::raw_svector_ostream out(bitcode);
  llvm::WriteBitcodeToFile(module, out);
  return bitcode;
}

// A thread that does `work`, or, when no thread is to be had, `work` done
// here and a thread that is not joinable.
template <class Work>
std::thread ThreadFor(Work work) {
  try {
    return std::thread(work);
  } catch (const std::system_error&) {
    work();
    return std::thread();
  }
}

// One partition: the module read into a context of its own, lazily, with
// the bodies of its own functions alone, optimised and emitted.
void CompilePartition(const llvm::SmallVectorImpl<char>& bitcode, const OwnerByName& ownerByName, unsigned part,
                      int optimisation, llvm::SmallVectorImpl<char>& object) {
  llvm::LLVMContext context;
  llvm::MemoryBufferRef buffer(llvm::StringRef(bitcode.data(), bitcode.size()), "partition");
  auto read = llvm::getLazyBitcodeModule(buffer, context);
  if (!read) throw std::runtime_error("internal error: a partition does not read: " + llvm::toString(read.takeError()));
  std::unique_ptr<llvm::Module> own = std::move(*read);
  // Another partition's definitions: an external one becomes a declaration,
  // a local one goes, as nothing here uses it.
  std::vector<llvm::GlobalValue*> others;
  for (llvm::Function& f : *own)
    if (!f.isDeclaration() && ownerByName.at(f.getName().str()) != part) others.push_back(&f);
  for (llvm::GlobalVariable& g : own->globals())
    if (!g.isDeclaration() && ownerByName.at(g.getName().str()) != part) others.push_back(&g);
  std::vector<llvm::GlobalValue*> gone;
  // A local variable keeps its value until it goes: without one it would
  // be a declaration that no local may be, which reading debug information
  // checks for.
  for (llvm::GlobalValue* v : others) {
    bool local = v->hasLocalLinkage();
    if (local) gone.push_back(v);
    if (auto* f = llvm::dyn_cast<llvm::Function>(v))
      f->deleteBody();
    else if (!local)
      llvm::cast<llvm::GlobalVariable>(v)->setInitializer(nullptr);
  }
  if (llvm::Error e = own->materializeAll())
    throw std::runtime_error("internal error: a partition does not read: " + llvm::toString(std::move(e)));
  for (llvm::GlobalValue* v : gone) {
    if (!v->use_empty())
      throw std::runtime_error("internal error: a partition uses another's local " + v->getName().str());
    v->eraseFromParent();
  }
  DropAbsentGlobals(*own);
  auto machine = BuildTarget(optimisation);
  Optimise(*own, *machine);
  EmitObject(*own, *machine, object);
}

}  // namespace

BatchCompiler::~BatchCompiler() {
  for (auto& job : running_)
    if (job->thread.joinable()) job->thread.join();
}

void BatchCompiler::Compile(Job& job) const {
  try {
    llvm::LLVMContext context;
    llvm::MemoryBufferRef buffer(llvm::StringRef(job.bitcode.data(), job.bitcode.size()), "batch");
    auto read = llvm::parseBitcodeFile(buffer, context);
    if (!read) throw std::runtime_error("internal error: a batch does not read: " + llvm::toString(read.takeError()));
    llvm::SmallVector<char, 0>().swap(job.bitcode);
    auto machine = target_(optimisation_);
    Optimise(**read, *machine);
    EmitObject(**read, *machine, job.object);
  } catch (...) {
    job.problem = std::current_exception();
  }
}

void BatchCompiler::Collect() {
  std::unique_ptr<Job> job = std::move(running_.front());
  running_.pop_front();
  if (job->thread.joinable()) job->thread.join();
  if (job->problem && !problem_) problem_ = job->problem;
  if (!problem_) done_(job->object);
}

void BatchCompiler::Add(const llvm::Module& module) {
  if (running_.size() >= threads_) Collect();
  auto job = std::make_unique<Job>();
  job->bitcode = BitcodeOf(module);
  Job& added = *running_.emplace_back(std::move(job));
  added.thread = ThreadFor([this, &added] { Compile(added); });
}

void BatchCompiler::Finish() {
  while (!running_.empty()) Collect();
  if (problem_) std::rethrow_exception(problem_);
}

std::vector<llvm::SmallVector<char, 0>> CompileInParts(llvm::Module& module,
                                                       const std::vector<std::vector<llvm::Function*>>& pieces,
                                                       unsigned parts, int optimisation) {
  parts = static_cast<unsigned>(std::clamp<std::size_t>(parts, 1, pieces.size()));
  const OwnerByName ownerByName = PlaceDefinitions(module, Partition(pieces, parts));
  const llvm::SmallVector<char, 0> bitcode = BitcodeOf(module);

  std::vector<llvm::SmallVector<char, 0>> objects(parts);
  std::vector<std::exception_ptr> problems(parts);
  auto compile = [&](unsigned part) {
    try {
      CompilePartition(bitcode, ownerByName, part, optimisation, objects[part]);
    } catch (...) {
      problems[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) threads.push_back(ThreadFor([&compile, part] { compile(part); }));
  compile(0);
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  for (const std::exception_ptr& p : problems)
    if (p) std::rethrow_exception(p);
  return objects;
}

}  // namespace Native
