/*
 * Locates korvel's own directory through /proc/self/exe and replaces the process image with execv,
 * so control comes back to the caller only on failure.
 */
#include "driver/Companion.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/Diagnostics.h"

using Diagnostics::Say;

void RunCompanion(const char* name, const std::vector<std::string>& arguments) {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    Say(std::string("korvel: cannot find ") + name + ": " + std::strerror(errno) + "\n");
    return;
  }
  std::string path(self, static_cast<std::size_t>(n));
  // Keeps the slash: "/usr/bin/korvel" becomes "/usr/bin/", ready for `name`.
  path.erase(path.rfind('/') + 1);
  path += name;
  std::vector<char*> argv{path.data()};
  // execv takes non-const pointers; `copies` must stay unchanged while argv points into its
  // strings.
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  if (errno == ENOENT)
    Say(std::string("korvel: ") + name + " was left out of this build or installation (" + path + ")\n");
  else
    Say("korvel: cannot run " + path + ": " + std::strerror(errno) + "\n");
}
