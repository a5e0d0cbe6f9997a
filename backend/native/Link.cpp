#include "backend/native/Link.h"

#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "backend/native/LinkConfig.h"

extern char** environ;

namespace Native {
namespace {

std::string RuntimeLibrary() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error(std::string("cannot find korvel-native's own path: ") + std::strerror(errno));
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  path += "../lib/korvel/libkorvelrt.a";
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw std::runtime_error("cannot find the runtime library " + path + ": " + std::strerror(errno));
  return path;
}

// 0777 less the umask: the mode that the linker gives a new executable. The
// umask is read, not set and set back, which another thread could see.
mode_t NewExecutableMode() {
  unsigned mask = 0;
  bool known = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (!known && std::fgets(line, sizeof line, status)) known = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
  }
  if (!known) {
    mask = ::umask(022);
    ::umask(static_cast<mode_t>(mask));
  }
  return static_cast<mode_t>(0777 & ~mask);
}

// Runs the driver to link the objects into `outputPath`.
void RunLinker(const std::vector<std::string>& objectPaths, const std::string& outputPath) {
  std::vector<std::string> words{LinkConfig::driver, "-o", outputPath};
  words.insert(words.end(), objectPaths.begin(), objectPaths.end());
  words.push_back(RuntimeLibrary());
  for (const char* option : LinkConfig::options) words.emplace_back(option);
  // An argument vector, never a shell command: no file name can change what runs.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child;
  int problem = ::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (problem != 0) throw std::runtime_error(words[0] + ": " + std::strerror(problem));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error(std::string("waiting for the linker: ") + std::strerror(errno));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  if (WIFEXITED(status))
    throw std::runtime_error("the linker " + words[0] + " failed with status " + std::to_string(WEXITSTATUS(status)));
  throw std::runtime_error("the linker " + words[0] + " ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace

// The linker writes its output in place, through a mapping, so two builds
// to one output would write one file at once, and one of them could fault
// on a page that the other cut off. Each links into a temporary file of its
// own beside the output (the same file system, so a rename is one step) and
// renames it over the output: the output is always some build's whole
// executable, never a part of one.
void Link(const std::vector<std::string>& objectPaths, const std::string& outputPath) {
  std::string temporary = outputPath.substr(0, outputPath.rfind('/') + 1) + ".korvel-link-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error(std::string("cannot create a file beside it: ") + std::strerror(errno));
  ::close(fd);
  try {
    RunLinker(objectPaths, temporary);
    // The temporary was made private; the executable is what a new one would be.
    if (::chmod(temporary.c_str(), NewExecutableMode()) != 0)
      throw std::runtime_error(std::string("cannot make it executable: ") + std::strerror(errno));
    if (::rename(temporary.c_str(), outputPath.c_str()) != 0)
      throw std::runtime_error(std::string("cannot put the executable in place: ") + std::strerror(errno));
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace Native
