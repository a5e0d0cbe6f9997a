/*
 * Joins two processes over a Unix stream socket: Listen makes the socket in a fresh directory,
 * Connect accepts one peer, and Write and Read then carry text over `link_`. RunBridge is the
 * other end, copying between its standard streams and that socket in one poll loop. Listen has to
 * come before Connect, and until there is a connection Write and Read just return false.
 */
#include "dap/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Dap {
namespace {

bool Address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero too, so one that exactly fills `sun_path` is
  // refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Writes all of `size` bytes; false when the other end has gone. A socket
// that has gone is no signal: the adapter serves on without its terminal.
bool WriteAll(int fd, const char* data, std::size_t size, bool socket) {
  while (size > 0) {
    ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Terminal::~Terminal() {
  if (link_ >= 0) ::close(link_);
  if (listener_ >= 0) ::close(listener_);
  // The socket's file goes first, as rmdir takes only an empty directory.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (!directory_.empty()) ::rmdir(directory_.c_str());
}

bool Terminal::Listen() {
  char directory[] = "/tmp/korvel-dap-XXXXXX";
  if (!::mkdtemp(directory)) return false;
  // Kept at once, so that the destructor removes the directory even when a later step fails.
  directory_ = directory;
  path_ = directory_ + "/terminal";
  sockaddr_un address;
  if (!Address(path_, address)) return false;
  // Non-blocking, so that accept4 cannot hang if the peer has gone again after poll saw it.
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0)
    return false;
  return true;
}

bool Terminal::Connect(int timeoutMs) {
  if (link_ >= 0) return true;
  if (listener_ < 0) return false;
  pollfd ready = {listener_, POLLIN, 0};
  if (::poll(&ready, 1, timeoutMs) <= 0) return false;
  link_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (link_ < 0) return false;
  // One bridge: nobody else connects after it.
  ::close(listener_);
  listener_ = -1;
  return true;
}

bool Terminal::Write(const std::string& text) { return link_ >= 0 && WriteAll(link_, text.data(), text.size(), true); }

bool Terminal::Read(std::string& typed) {
  if (link_ < 0) return false;
  pollfd ready = {link_, POLLIN, 0};
  // True with nothing appended means no typing yet. A hang-up wakes poll too, and recv then
  // returns 0, the end.
  if (::poll(&ready, 1, 0) <= 0) return true;
  char chunk[4096];
  ssize_t n = ::recv(link_, chunk, sizeof chunk, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  typed.append(chunk, static_cast<std::size_t>(n));
  return true;
}

int RunBridge(const char* socketPath) {
  sockaddr_un address;
  int link = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (link < 0 || !Address(socketPath, address) ||
      ::connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return 1;
  pollfd ends[2] = {{STDIN_FILENO, POLLIN, 0}, {link, POLLIN, 0}};
  char chunk[4096];
  for (;;) {
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (ends[1].revents != 0) {  // the program's output, or its end
      ssize_t n = ::recv(link, chunk, sizeof chunk, 0);
      if (n <= 0 || !WriteAll(STDOUT_FILENO, chunk, static_cast<std::size_t>(n), false)) return 0;
    }
    if (ends[0].revents != 0) {
      ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) {  // the terminal's end of input is the program's
        ::shutdown(link, SHUT_WR);
        // poll skips a negative descriptor; left in, the ended input would wake it at once on each
        // pass. Only the sending half is shut, so the program's output still arrives.
        ends[0].fd = -1;
      } else if (!WriteAll(link, chunk, static_cast<std::size_t>(n), true)) {
        return 0;
      }
    }
  }
}

}  // namespace Dap
