// The program's standard input and output in the client's terminal: the
// adapter asks the client to run `korvel-dap --terminal SOCKET` there (the
// protocol's runInTerminal), and that bridge carries the terminal's typing
// to the adapter and the program's lines back, over a local socket in a
// directory of the adapter's own (mode 0700, removed at the end).
#pragma once

#include <string>

namespace Dap {

class Terminal {
public:
  Terminal() = default;
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Listens on a fresh socket; false when none can be made.
  bool Listen();
  const std::string& socketPath() const noexcept { return path_; }

  // Takes the bridge's connection when it has come, waiting at most
  // `timeoutMs`; true once connected.
  bool Connect(int timeoutMs);
  bool connected() const noexcept { return link_ >= 0; }
  int fd() const noexcept { return link_; }

  // The program's output; false when the bridge has gone.
  bool Write(const std::string& text);
  // What the terminal typed, without waiting; false at its end.
  bool Read(std::string& typed);

private:
  std::string directory_, path_;
  int listener_ = -1, link_ = -1;
};

// The bridge's side, run in the client's terminal: standard input to the
// socket, the socket to standard output, until either ends. The status.
int RunBridge(const char* socketPath);

}  // namespace Dap
