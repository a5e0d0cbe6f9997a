// From IR to machine code: the target, LLVM's standard pipelines (-O2 unless
// asked for -O0 or -O1), and the object file.
#pragma once

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetMachine.h"

namespace Native {

// Registers the native target with LLVM; once, before anything below.
void InitialiseTarget();

// The machine that built programs are compiled for: generic x86-64, as
// gcc compiles by default, so that a built program runs on any such machine.
// Position-independent, which any way of linking accepts. `optimisation` is
// 0, 1 or 2, as -O0, -O1 and -O2 give it.
std::unique_ptr<llvm::TargetMachine> BuildTarget(int optimisation = 2);

// The code generator's level for -O0, -O1 or -O2.
llvm::CodeGenOpt::Level CodeGenLevel(int optimisation);

// Gives the module the machine's triple and data layout, and optimises it
// at the machine's level: -O0, -O1 or -O2.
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
                                                       unsigned parts, int optimisation = 2);

// Compiles modules as they come, a few at once, each read from its bitcode
// into a context of its own in a thread, as a partition is (see
// CompileInParts), and hands each one's object to `done`, in the order they
// came, on the thread that adds them. The module handed in is written out at
// once and may go; at most `threads` are compiled at a time, and Add waits
// for the oldest beyond that, so that the IR and the objects held at once
// are a few modules' whatever the program's size.
class BatchCompiler {
public:
  using Target = std::unique_ptr<llvm::TargetMachine> (*)(int optimisation);
  using Done = std::function<void(llvm::SmallVectorImpl<char>& object)>;
  BatchCompiler(Target target, int optimisation, unsigned threads, Done done)
      : target_(target), optimisation_(optimisation), threads_(std::max(threads, 1u)), done_(std::move(done)) {}
  BatchCompiler(const BatchCompiler&) = delete;
  BatchCompiler& operator=(const BatchCompiler&) = delete;
  ~BatchCompiler();

  void Add(const llvm::Module& module);
  // Every module's object handed on; throws the first problem of any, after
  // which no object is.
  void Finish();

private:
  struct Job {
    llvm::SmallVector<char, 0> bitcode;
    llvm::SmallVector<char, 0> object;
    std::exception_ptr problem;
    std::thread thread;
  };
  void Compile(Job& job) const;
  void Collect();  // waits for the oldest job

  Target target_;
  int optimisation_;
  unsigned threads_;
  Done done_;
  std::deque<std::unique_ptr<Job>> running_;
  std::exception_ptr problem_;
};

}  // namespace Native
