#include "backend/native/Link.h"

#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

void Link(const std::vector<std::string>& objectPaths, const std::string& outputPath) {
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

}  // namespace Native
