/*
 * Fills a channel's buffer from its descriptor and takes lines out of it. Readers go through
 * HasByte, which calls Refill only when the cursor has reached the end; a refill overwrites the
 * buffer from its start, so pointers to earlier bytes no longer hold. GiveBackUnread undoes the
 * console's read-ahead on a regular file.
 */
#include "textio/Channel.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/Runtime.h"

namespace Channels {
namespace {
alignas(4096) char8_t consoleBuffer[64 * 1024];
}
constinit Channel closed;
constinit Channel console(Channel::Kind::console, 0, consoleBuffer, sizeof consoleBuffer, "standard input");

void GiveBackUnread() noexcept {
  if (!console.end || console.cur >= console.end) return;
  struct stat info;
  if (::fstat(console.fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Emptying the buffer after the seek keeps a second call from moving the offset back again. With
  // 100 bytes read and 30 used, the seek is by -70.
  if (::lseek(console.fd, -static_cast<off_t>(console.end - console.cur), SEEK_CUR) >= 0) console.end = console.cur;
}
}  // namespace Channels

bool Channel::Refill() {
  if (cur < end) return true;
  switch (kind) {
    case Kind::notOpen:
      throw Runtime::Error("read from a channel that is not open");
    case Kind::arguments:
      return false;
    case Kind::file:
    case Kind::console:
      break;
  }
  if (!end) return false;  // the end was met: a terminal is not asked for another one
  if (isOutput) throw Runtime::Error("%s: input file is output file", name);
  for (;;) {
    ssize_t n = ::read(fd, buffer, capacity);
    if (n > 0) {
      cur = buffer;
      end = buffer + n;
      FindMark();
      return true;
    }
    if (n == 0) {
      cur = mark = end = nullptr;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a descriptor left non-blocking: wait for input
      pollfd ready = {fd, POLLIN, 0};
      while (::poll(&ready, 1, -1) < 0)
        if (errno != EINTR) throw Runtime::Error("read error on %s: %s", name, std::strerror(errno));
      continue;
    }
    throw Runtime::Error("read error on %s: %s", name, std::strerror(errno));
  }
}

bool Channel::CopyToMark(char* s, std::size_t capacity) {
  std::size_t stored = 0;
  bool sawCharacter = false;
  while (HasByte()) {
    std::size_t n = static_cast<std::size_t>(Mark() - cur);
    std::size_t kept = n < capacity - stored ? n : capacity - stored;
    std::memcpy(s + stored, cur, kept);
    stored += kept;
    sawCharacter |= n > 0;
    // Mark() has just refreshed `mark`, and this passes even the bytes that were not kept: with
    // capacity 4, "abcdef" stores "abcd" without a NUL and leaves `cur` after the f.
    cur = mark;
    if (cur < end) break;  // at the line mark
  }
  if (stored < capacity) s[stored] = '\0';
  return sawCharacter;
}
