// korvel-native: korvel's native back end, a program of its own so that
// korvel itself never loads LLVM. korvel runs it with its own arguments for
// `build FILE [-o OUT]`, `run --native FILE` and `code --llvm FILE`, which
// it reads the same way, and it ends with the same statuses.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backend/RunErrors.h"
#include "backend/native/Codegen.h"
#include "backend/native/Jit.h"
#include "backend/native/Link.h"
#include "backend/native/Translate.h"
#include "driver/CommandLine.h"
#include "driver/ExitStatus.h"
#include "driver/Messages.h"
#include "frontend/Compiler.h"
#include "llvm/Support/raw_ostream.h"
#include "textio/ConsoleOutput.h"
#include "textio/Runtime.h"

namespace {

using CommandLine::Command;

using ExitStatus::Stop;

// build's -o OUT, or FILE without its .pl0. A FILE without that ending
// names no executable: writing FILE itself would overwrite the source.
std::string OutputOf(const CommandLine::Request& request) {
  if (!request.output.empty()) return request.output;
  std::string_view file = request.file;
  if (file.size() > 4 && file.ends_with(".pl0") && file[file.size() - 5] != '/')
    return std::string(file.substr(0, file.size() - 4));
  Stop("cannot name the executable for '" + request.file + "': give one with -o OUT", ExitStatus::cannotStart);
}

// An -o that names the source itself (a link included) would replace the
// program with its executable.
void RefuseToOverwrite(const std::string& source, const std::string& output) {
  struct stat in, out;
  if (source == "-" || ::stat(source.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    Stop("the executable '" + output + "' would overwrite the source '" + source + "'", ExitStatus::cannotStart);
}

// The object file lives in the temporary directory only while it is linked.
class TemporaryObject {
public:
  explicit TemporaryObject(const llvm::SmallVectorImpl<char>& bytes) {
    const char* dir = ::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/korvel-XXXXXX.o";
    int fd = ::mkstemps(path_.data(), 2);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file in " + path_ + ": " + std::strerror(errno));
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd, at, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int problem = errno;
        ::close(fd);
        ::unlink(path_.c_str());
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(problem));
      }
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~TemporaryObject() { ::unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Within the executable every symbol is the program's own, so no access
// needs to go through a table.
void MakeLocal(llvm::Module& module) {
  for (llvm::Function& f : module) f.setDSOLocal(true);
  for (llvm::GlobalVariable& g : module.globals()) g.setDSOLocal(true);
}

// The batches of long bodies compile a few at once, as they come.
constexpr unsigned batchThreads = 4;

using Objects = std::vector<std::unique_ptr<TemporaryObject>>;

// `objects` are those of the batches, which the module's own join.
void Build(llvm::Module& module, const std::vector<std::vector<llvm::Function*>>& pieces, Objects objects,
           const std::string& output, int optimisation) {
  MakeLocal(module);
  std::size_t instructions = 0;
  for (const llvm::Function& f : module) instructions += f.getInstructionCount();
  std::size_t parts = std::min<std::size_t>(Native::Processors(), instructions / Native::partSize);
  if (parts > 1 && pieces.size() > 1) {
    for (auto& object : Native::CompileInParts(module, pieces, static_cast<unsigned>(parts), optimisation))
      objects.push_back(std::make_unique<TemporaryObject>(object));
  } else {
    auto machine = Native::BuildTarget(optimisation);
    Native::Optimise(module, *machine);
    llvm::SmallVector<char, 0> object;
    Native::EmitObject(module, *machine, object);
    objects.push_back(std::make_unique<TemporaryObject>(object));
  }
  // A place that cannot take the executable is found before the linker
  // runs, and said in one line. The problems are thrown, so that the
  // objects are removed on the way out.
  bool existed = ::access(output.c_str(), F_OK) == 0;
  int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0777);
  if (fd < 0) throw std::runtime_error("cannot write '" + output + "': " + std::strerror(errno));
  ::close(fd);
  std::vector<std::string> paths;
  for (const auto& object : objects) paths.push_back(object->Path());
  try {
    Native::Link(paths, output);
  } catch (const std::runtime_error& e) {
    if (!existed) ::unlink(output.c_str());
    throw std::runtime_error("cannot write '" + output + "': " + e.what());
  }
}

void ShowIr(llvm::Module& module, int optimisation) {
  auto machine = Native::BuildTarget(optimisation);
  Native::Optimise(module, *machine);
  std::string text;
  llvm::raw_string_ostream out(text);
  module.print(out, nullptr);
  out.flush();
  ConsoleOutput::Put(text.data(), text.size());
}

void Body() {
  CommandLine::Request request;
  std::string mistake;
  if (!CommandLine::Read(request, mistake)) ExitStatus::Usage(mistake, CommandLine::usage);
  Messages::ChooseColour(request);
  if (!request.native) ExitStatus::Usage("korvel-native runs build, run --native and code --llvm", CommandLine::usage);
  std::string output = request.command == Command::build ? OutputOf(request) : std::string();
  if (!output.empty()) RefuseToOverwrite(request.file, output);

  Frontend::Source source;
  if (!Frontend::LoadSource(request.file.c_str(), source)) ExitStatus::Leave(ExitStatus::cannotStart);
  const Native::Options options{.debugInfo = request.debugInfo,
                                .optimisation = request.optimisation,
                                .sourceText = {source.text, source.size},
                                .maxSteps = request.maxSteps,
                                .maxOutput = request.maxOutput,
                                .textInProcess = request.command == Command::run};
  try {
    Native::InitialiseTarget();
    auto context = std::make_unique<llvm::LLVMContext>();
    std::vector<std::vector<llvm::Function*>> pieces;
    if (request.command == Command::code) {
      const Syntax::ProcedureNode* program = Frontend::Compile(source, Messages::WarningsOf(request));
      if (!program) ExitStatus::Leave(ExitStatus::mistakes);
      ShowIr(*Native::Translate(*program, source.name, *context, &pieces, {}, options), request.optimisation);
    } else {
      // A long body is translated as it is read, and its parts go to be
      // compiled as they are done, each object then written out or loaded,
      // so that neither its tree nor its IR nor its objects are ever held
      // whole.
      bool build = request.command == Command::build;
      std::optional<Native::Jit> jit;
      if (!build) jit.emplace(request.optimisation, request.debugInfo, options.sourceText);
      Objects objects;
      auto done = [&](llvm::SmallVectorImpl<char>& object) {
        if (build)
          objects.push_back(std::make_unique<TemporaryObject>(object));
        else
          jit->Add(object);
      };
      unsigned threads = std::min(Native::Processors(), batchThreads);
      Native::BatchCompiler batches(build ? Native::BuildTarget : Native::JitTarget, request.optimisation, threads,
                                    done);
      auto compile = [&](llvm::Module& batch) {
        if (build) MakeLocal(batch);
        batches.Add(batch);
      };
      Native::Translation translation(source.name, *context, compile, options);
      const Syntax::ProcedureNode* program = Frontend::Compile(source, Messages::WarningsOf(request), &translation);
      if (!program) {
        objects.clear();  // those of the body's first parts
        ExitStatus::Leave(ExitStatus::mistakes);
      }
      auto module = translation.Finish(*program, &pieces);
      batches.Finish();
      if (build) {
        Build(*module, pieces, std::move(objects), output, request.optimisation);
      } else {
        RunErrors::SetSourceName(source.name);
        jit->Run(std::move(module));
      }
    }
  } catch (const std::runtime_error& e) {
    Stop(e.what(), ExitStatus::failed);
  }
  ExitStatus::Leave(ExitStatus::done);
}

const Runtime::Program korvelNative{"korvel", ExitStatus::Guarded<Body>, {"STextIO", "Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
