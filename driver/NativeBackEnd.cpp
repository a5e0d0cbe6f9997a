/*
 * Becomes korvel-native by execv or, without KORVEL_NATIVE_BACK_END, only says how to configure a
 * build that has it.
 */
#include "driver/NativeBackEnd.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/Diagnostics.h"

using Diagnostics::Say;

void RunNativeBackEnd(const std::vector<std::string>& arguments) {
#ifndef KORVEL_NATIVE_BACK_END
  (void)arguments;
  Say("korvel: native code was left out of this build (configure with -DKORVEL_NATIVE=ON)\n");
#else
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    Say(std::string("korvel: cannot find the native back end: ") + std::strerror(errno) + "\n");
    return;
  }
  // readlink writes no terminating null, so `n` alone marks the end of the path.
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  path += "korvel-native";
  std::vector<char*> argv{path.data()};
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  // Reached only when execv fails, since success never returns here.
  Say("korvel: cannot run " + path + ": " + std::strerror(errno) + "\n");
#endif
}
