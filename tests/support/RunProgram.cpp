/*
 * Starts a program with fork and execve, feeds its input and collects its output through pipes or
 * a pseudo-terminal, under one deadline fixed at construction. The constructor builds the argument
 * and environment arrays and looks up the user before the fork, leaving the child to arrange
 * descriptors, limits, directory and user. Type, ReadUntil and Finish then share the unwritten
 * input, the collected outcome and the descriptors, where -1 means closed or unused. Finish reaps
 * the child and sets finished_; without it the destructor kills and reaps. The remaining helpers
 * make temporary fixtures and watch a process's state in /proc.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace testing_support {

namespace {

// Where this configuration of the build put each program that tests run.
const std::map<std::string, std::string> programPaths = {
#include "ProgramPaths.inc"
};

const std::vector<std::string> sharedLibraries = {
#include "SharedLibraries.inc"
};

void Pipe(int (&ends)[2]) {
  // Close-on-exec keeps the test's ends out of the program; the copies that dup2 makes on 0, 1 and
  // 2 lose the flag and survive.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

void Close(int& fd) {
  if (fd >= 0) close(fd);
  // With -1 stored, a second Close on the same variable does nothing.
  fd = -1;
}

// In the program's process, before the exec: only async-signal-safe calls.
// `own` is the program's end of the test's pipe, if there is one.
bool Place(int target, int own, const std::optional<Redirect>& redirect) {
  if (!redirect) return own < 0 ? (close(target), true) : dup2(own, target) >= 0;
  switch (redirect->kind) {
    case Redirect::Kind::closed: close(target); return true;
    case Redirect::Kind::descriptor: return dup2(redirect->fd, target) >= 0;
    case Redirect::Kind::file: {
      // Opened before the constructor's chdir and setuid, so a relative path starts from the
      // test's directory and the test's rights apply.
      int fd = open(redirect->path.c_str(), redirect->flags, 0644);
      if (fd < 0) return false;
      // open takes the lowest free number, which can be the target itself; closing it below would
      // then undo the placement.
      if (fd == target) return true;
      bool placed = dup2(fd, target) >= 0;
      close(fd);
      return placed;
    }
  }
  return false;
}

}  // namespace

std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  auto found = programPaths.find(name);
  if (found == programPaths.end()) throw std::runtime_error("the tests know no program " + name);
  return found->second;
}

const std::vector<std::string>& SharedLibraries() { return sharedLibraries; }

Process::Process(const std::string& program, const Launch& launch)
    : terminal_(launch.terminal),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeoutSeconds)) {
  // A program may end without reading the input it was given; writing the
  // rest must then fail here with EPIPE, not kill the test.
  static const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeSignalIgnored;

  std::vector<std::string> words{ProgramPath(program)};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in words, which must not change or move until the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = launch.environment;
  for (char** setting = environ; *setting; ++setting) {
    // Keeping the '=' makes the comparison exact: an own LANG=C replaces LANG=fr but leaves
    // LANGUAGE=fr alone.
    std::string_view name(*setting, std::strcspn(*setting, "=") + 1);  // with its '='
    bool replaced = false;
    for (const std::string& own : launch.environment) replaced |= own.starts_with(name);
    if (!replaced) settings.emplace_back(*setting);
  }
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  uid_t uid = 0;
  gid_t gid = 0;
  if (!launch.user.empty()) {
    // getpwnam is not async-signal-safe, so the ids are fetched before the fork.
    const passwd* user = getpwnam(launch.user.c_str());
    if (!user) throw std::runtime_error("no user " + launch.user);
    uid = user->pw_uid;
    gid = user->pw_gid;
  }

  // The program's ends of the test's pipes, or its terminal.
  int childIn = -1, childOut = -1, childErr = -1, slave = -1;
  int ends[2];
  if (terminal_) {
    if (openpty(&in_, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // Otherwise the program would inherit the controlling side of its own terminal.
    fcntl(in_, F_SETFD, FD_CLOEXEC);
    termios mode;
    tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // what the terminal echoes is not the program's output
    tcsetattr(slave, TCSANOW, &mode);
    out_ = in_;
  } else {
    if (!launch.in && launch.input) {
      Pipe(ends);
      childIn = ends[0];
      in_ = ends[1];
      // A full pipe must not block the test in write, since the program may itself be waiting for
      // its output to be read.
      fcntl(in_, F_SETFL, O_NONBLOCK);
    }
    if (!launch.out) {
      Pipe(ends);
      out_ = ends[0];
      childOut = ends[1];
    }
  }
  // Standard error gets its own pipe even on a terminal, so it stays apart from the output.
  if (!launch.err) {
    Pipe(ends);
    err_ = ends[0];
    childErr = ends[1];
  }
  // Nothing is written yet: Type or Finish sends this.
  if (!launch.in && launch.input) pending_ = *launch.input;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // An ignored signal stays ignored across execve, so the default is restored for the program.
    signal(SIGPIPE, SIG_DFL);
    bool placed = terminal_ ? login_tty(slave) == 0  // the terminal becomes the session's, on 0, 1 and 2
                            : Place(0, childIn, launch.in) && Place(1, childOut, launch.out);
    // This comes after login_tty, which puts the terminal on 2 as well. A failed setup ends with
    // 126, a failed exec with 127.
    if (!placed || !Place(2, childErr, launch.err)) _exit(126);
    const rlimit fileSize{launch.fileSizeLimit, launch.fileSizeLimit};
    if (launch.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(126);
    if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
    // The user id goes last, because giving it up also gives up the right to change the groups.
    if (!launch.user.empty() && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // If the test kept these open, it would hold a writer itself and never see the outputs end.
  for (int* fd : {&childIn, &childOut, &childErr, &slave}) Close(*fd);
}

Process::~Process() {
  if (!finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // On a terminal both hold the same number; closing it twice could hit a descriptor opened in
  // between.
  if (in_ == out_) in_ = -1;
  for (int* fd : {&in_, &out_, &err_}) Close(*fd);
}

bool Process::Running() const {
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped later by Finish or the destructor; si_pid stays 0
  // while it runs.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

int Process::MillisecondsLeft() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  // Never negative, because poll would take that as waiting without limit.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads what fd has, waiting at most timeoutMs; at its end (EOF, or EIO on a
// terminal whose program has gone) fd is closed.
bool Process::ReadSome(int& fd, std::string& into, int timeoutMs) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // Must precede Close, which sets fd to -1 and would hide that in_ is the same terminal.
  if (fd == in_) in_ = -1;
  Close(fd);
  return false;
}

const std::string& Process::ReadUntil(const std::string& text) {
  // Searches everything collected so far, so text that arrived earlier returns at once.
  while (out_ >= 0 && outcome_.out.find(text) == std::string::npos && MillisecondsLeft() > 0)
    ReadSome(out_, outcome_.out, MillisecondsLeft());
  return outcome_.out;
}

void Process::Type(const std::string& text) {
  // Appending keeps the order behind input still unwritten; what the deadline cuts off stays for
  // Finish.
  pending_ += text;
  while (!pending_.empty() && in_ >= 0 && MillisecondsLeft() > 0) {
    pollfd ready{in_, POLLOUT, 0};
    if (poll(&ready, 1, MillisecondsLeft()) <= 0) continue;
    ssize_t n = write(in_, pending_.data(), pending_.size());
    if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
    else if (errno != EAGAIN && errno != EINTR) break;
  }
}

void Process::CloseInput() {
  // Unwritten input is dropped; on a pipe the program then reads end of file.
  pending_.clear();
  if (!terminal_) Close(in_);
}

Outcome Process::Finish() {
  if (finished_) return outcome_;
  if (pending_.empty()) CloseInput();
  bool timedOut = false;
  // Both outputs and the input are served together, so neither side can stall on a full pipe the
  // other is not emptying.
  while (out_ >= 0 || err_ >= 0 || (!terminal_ && in_ >= 0)) {
    int left = MillisecondsLeft();
    if (left == 0) {
      timedOut = true;
      break;
    }
    // poll skips negative descriptors, so closed outputs and an input with nothing pending are
    // ignored.
    pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {pending_.empty() ? -1 : in_, POLLOUT, 0}};
    if (poll(fds, 3, left) < 0 && errno != EINTR) break;
    if (fds[0].revents) ReadSome(out_, outcome_.out, 0);
    if (fds[1].revents) ReadSome(err_, outcome_.err, 0);
    // in_ is checked again because ReadSome above may just have closed the terminal.
    if (fds[2].fd >= 0 && in_ >= 0 && fds[2].revents) {
      ssize_t n = write(in_, pending_.data(), pending_.size());
      if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || pending_.empty()) CloseInput();
    }
  }
  int status = 0;
  // A program can close its outputs and run on, so the wait polls and still obeys the deadline.
  while (!timedOut && waitpid(pid_, &status, WNOHANG) == 0) {
    if (MillisecondsLeft() == 0) timedOut = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (timedOut) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    outcome_.err += "[timed out]";
  }
  // A program ended by SIGKILL, signal 9, gives 137.
  outcome_.status = timedOut ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished_ = true;
  if (in_ == out_) in_ = -1;
  for (int* fd : {&in_, &out_, &err_}) Close(*fd);
  return outcome_;
}

Outcome RunProgram(const std::string& program, const Launch& launch) { return Process(program, launch).Finish(); }

bool WaitUntilAsleep(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
  do {
    std::ifstream file(statPath);
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    // In "12 (a) b) S 1" the last ')' is at index 8 and the state at 10. A process that is gone
    // gives an empty text and false.
    std::size_t paren = stat.rfind(')');  // the state follows the command's name, which may hold anything
    if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
    char state = stat[paren + 2];
    if (state == 'S') return true;
    if (state == 'Z' || state == 'X') return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so path_ is set only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away its own rights to the directory, which would stop the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  // Parent directories are not created; MakeDir must come first.
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) throw std::runtime_error("cannot write fixture " + name);
}

void TempDir::MakeDir(const std::string& name) const { std::filesystem::create_directories(path_ / name); }

void TempDir::Link(const std::string& name, const std::string& target) const {
  std::filesystem::create_symlink(target, path_ / name);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace testing_support
