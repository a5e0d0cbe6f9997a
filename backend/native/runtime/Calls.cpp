#include "backend/native/runtime/Calls.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "backend/ProgramIO.h"
#include "backend/RunErrors.h"
#include "backend/StackMapping.h"
#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/Runtime.h"

std::uintptr_t korvel_stack_limit = 0;

namespace {

const char* programName = "korvel";
const korvel_run_info* runInfo = nullptr;

// The chain from the frame at `base` out, by the call sites that the calls
// stored (see korvel_call_site).
class ShadowCalls final : public RunErrors::Calls {
public:
  explicit ShadowCalls(const std::int64_t* base) noexcept
      : shadow_(runInfo ? *runInfo->shadow : nullptr),
        innermost_(base && shadow_ ? static_cast<std::uint64_t>(base - shadow_) : 0),
        base_(innermost_) {}
  void Restart() noexcept override { base_ = innermost_; }
  bool Next(RunErrors::Call& call) noexcept override {
    if (base_ <= 1) return false;  // the program's block
    auto site = static_cast<std::uint64_t>(shadow_[base_]);
    if (site >= runInfo->siteCount || runInfo->sites[site].callerFrame >= base_) return false;
    const korvel_call_site& s = runInfo->sites[site];
    call = {runInfo->names + s.name, s.where};
    base_ -= s.callerFrame;
    return true;
  }

private:
  const std::int64_t* shadow_;
  std::uint64_t innermost_, base_;
};

// Ends the process on an error of the layer (a failed write, a read error),
// as korvel ends on one: "NAME: MESSAGE", status 3.
[[noreturn]] void Stop(const char* message) noexcept {
  ConsoleOutput::TryFlush();
  Channels::GiveBackUnread();
  std::string line = std::string(programName) + ": " + message + "\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(RunErrors::status);
}

// The program's stack: mapped without reserving memory, so only the depth
// that a program reaches costs pages. A native frame takes up to a few
// times the bytes of the machine's frame of the same procedure (a return
// address and saved registers beside few variables); four times is room
// enough for all but frames full of spilled temporaries, which the stack
// limit then stops earlier. Each part is bounded by `most`, which no mapping
// reaches, so the sum cannot wrap. Under a limit on memory the stack is what
// the limit allows (see StackMapping.h): the reserve below the limit stays
// whole, and a recursion meets the limit sooner.
constexpr std::uint64_t most = std::uint64_t{1} << 46;
std::size_t StackBytes(std::uint64_t stackWords, std::uint64_t reserveBytes) {
  std::uint64_t bytes = stackWords < most / 32 ? 32 * stackWords : most;
  return static_cast<std::size_t>(bytes + reserveBytes);
}

// Above the reserve at the least: the program's block (its variables are
// global), the thread's own data, and the first calls.
constexpr std::size_t leastAboveReserve = std::size_t{1} << 20;

struct Job {
  void (*body)();
};

void* RunJob(void* job) {
  static_cast<Job*>(job)->body();
  return nullptr;
}

}  // namespace

// `!` and `?` as the machine does them; an error of the layer (a failed
// write, a read error) ends the process as it ends korvel.
extern "C" void korvel_write(std::int64_t value, std::uint64_t where, const std::int64_t* base) noexcept {
  bool written = false;
  try {
    written = ProgramIO::Write(value);
  } catch (const Runtime::Error& e) {
    Stop(e.what());
  }
  if (!written) korvel_fail(static_cast<std::uint32_t>(RunErrors::Error::outputLimit), where, base);
}

extern "C" std::int64_t korvel_read(std::uint64_t where, const std::int64_t* base) noexcept {
  ShadowCalls calls(base);
  try {
    return ProgramIO::Read(where, &calls);
  } catch (const Runtime::Error& e) {
    Stop(e.what());
  }
}

extern "C" void korvel_fail(std::uint32_t error, std::uint64_t where, const std::int64_t* base) noexcept {
  ShadowCalls calls(base);
  RunErrors::Fail(static_cast<RunErrors::Error>(error), where, &calls);
}

namespace NativeRuntime {

void SetProgramName(const char* name) noexcept { programName = name; }

void Run(void (*body)(), std::uint64_t stackWords, std::uint64_t reserveBytes, const korvel_run_info& info) {
  runInfo = &info;
  if (info.sourceSize > 0) RunErrors::SetSourceText({info.sourceText, static_cast<std::size_t>(info.sourceSize)});
  if (info.maxOutput != UINT64_MAX) ProgramIO::LimitOutput(info.maxOutput);
  *info.stepsLeft = info.maxSteps;
  // The shadow of the machine's stack, where the calls leave their sites
  // (see korvel_call_site): mapped without reserving memory, smaller under a
  // limit on memory, where the calls then end sooner.
  std::uint64_t shadowWords = std::min(stackWords, most / 8 - 1) + 1;
  StackMapping shadow = MapStack(8 * shadowWords, std::size_t{8} << 10);
  if (shadow.memory == MAP_FAILED) Stop((std::string("cannot map the program's stack: ") + std::strerror(errno)).c_str());
  *info.shadow = static_cast<std::int64_t*>(shadow.memory);
  *info.end = *info.shadow + std::min(shadowWords, shadow.bytes / 8) - 1;
  reserveBytes = std::min(reserveBytes, most);
  // One guard page below the stack, in case a frame ever outgrows the reserve.
  const std::size_t guard = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  StackMapping region = MapStack(guard + StackBytes(stackWords, reserveBytes),
                                 guard + static_cast<std::size_t>(reserveBytes) + leastAboveReserve);
  if (region.memory == MAP_FAILED) Stop((std::string("cannot map the program's stack: ") + std::strerror(errno)).c_str());
  ::mprotect(region.memory, guard, PROT_NONE);
  char* low = static_cast<char*>(region.memory) + guard;
  const std::size_t stackSize = region.bytes - guard;
  korvel_stack_limit = reinterpret_cast<std::uintptr_t>(low) + reserveBytes;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, low, stackSize);
  Job job{body};
  pthread_t thread;
  int problem = pthread_create(&thread, &attributes, RunJob, &job);
  pthread_attr_destroy(&attributes);
  if (problem != 0) Stop((std::string("cannot start the program: ") + std::strerror(problem)).c_str());
  pthread_join(thread, nullptr);
  ::munmap(region.memory, region.bytes);

  if (!ConsoleOutput::TryFlush()) Stop(ConsoleOutput::WriteErrorText());
}

}  // namespace NativeRuntime
