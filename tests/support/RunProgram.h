// Runs a built program as a user would, and is the one way the tests start
// one: in a directory of the test's, with arguments and standard input,
// capturing standard output, standard error and the exit status. A standard
// descriptor may instead be closed, a file (/dev/full, say) or a descriptor
// that the test holds; standard input and output may be a pseudo-terminal;
// the program may run as another user.
#pragma once

#include <sys/resource.h>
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
  int status = -1;  // exit status, or 128 + signal number; -1 when killed at the time limit
};

// A standard descriptor of the program that is not a pipe of the test's.
struct Redirect {
  enum class Kind { closed, file, descriptor };
  Kind kind = Kind::closed;
  std::filesystem::path path = {};  // file: opened in the program's process, with flags
  int flags = 0;
  int fd = -1;  // descriptor: the test's own, which the program shares
};

inline Redirect Closed() { return {}; }
inline Redirect File(std::filesystem::path path, int flags) { return {Redirect::Kind::file, std::move(path), flags}; }
inline Redirect Descriptor(int fd) { return {Redirect::Kind::descriptor, {}, 0, fd}; }

struct Launch {
  std::vector<std::string> args = {};     // after the program's name
  std::optional<std::string> input = {};  // written to standard input; nullopt: standard input closed
  std::filesystem::path dir = {};         // working directory
  std::optional<Redirect> in = {}, out = {}, err = {};  // instead of input and capture
  bool terminal = false;  // standard input and output on a pseudo-terminal with its echo off
  std::string user = {};  // run as this user instead of the test's
  std::vector<std::string> environment = {};  // NAME=VALUE, in place of the test's own of that name
  rlim_t fileSizeLimit = RLIM_INFINITY;
  int timeoutSeconds = 60;
};

// The full path of a program of this build, by its name ("korvel1"); a name
// with a '/' is a path already.
std::string ProgramPath(const std::string& name);

// The shared libraries of this build that its programs load: none when the
// libraries are static.
const std::vector<std::string>& SharedLibraries();

// A started program. On a terminal, output shows each line end as CR LF, and
// input is typed: the terminal's end-of-file key is '\x04'.
class Process {
public:
  Process(const std::string& program, const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() const;

  // Standard output so far, read on until it holds `text` or the output ends
  // or the time runs out.
  const std::string& ReadUntil(const std::string& text);
  void Type(const std::string& text);
  void CloseInput();  // a terminal stays open: it is also the output

  // Writes what is left of the input, reads both outputs to their ends and
  // waits for the program.
  Outcome Finish();

private:
  bool ReadSome(int& fd, std::string& into, int timeoutMs);
  int MillisecondsLeft() const;

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;  // the test's ends; on a terminal in_ == out_
  bool terminal_ = false;
  std::string pending_;  // input not written yet
  std::chrono::steady_clock::time_point deadline_;
  Outcome outcome_;
  bool finished_ = false;
};

Outcome RunProgram(const std::string& program, const Launch& launch);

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

std::string ReadFile(const std::filesystem::path& path);

// The first line of a text, with its line end: of a run-time error's report,
// the line that names the error, before the source line and the chain of calls.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

}  // namespace testing_support
