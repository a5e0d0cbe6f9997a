// Runs a built program as a user would: in a directory of the test's, with
// arguments and standard input, capturing standard output, standard error and
// the exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

struct Launch {
  std::vector<std::string> args = {};   // after the program's name
  std::optional<std::string> input = {};  // standard input; nullopt: closed
  std::filesystem::path dir = {};       // working directory
  std::optional<std::string> stdoutPath = {};  // send standard output to this file instead (e.g. /dev/full)
  bool closeStdout = false;
  int timeoutSeconds = 60;
};

// The full path of a program in the build's bin directory.
std::string ProgramPath(const std::string& name);

Outcome RunProgram(const std::string& name, const Launch& launch);

// Waits until the process sleeps in a system call (a read that waits for
// input, say), for at most `limit`; false when it has ended or the time ran out.
bool WaitUntilAsleep(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A fresh directory that is removed with its content at the end of the test.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& content) const;
  void MakeDir(const std::string& name) const;
  void Link(const std::string& name, const std::string& target) const;

private:
  std::filesystem::path path_;
};

}  // namespace testing_support
