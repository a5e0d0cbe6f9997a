#include "textio/ConsoleOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "textio/Decimal.h"
#include "textio/Runtime.h"

namespace ConsoleOutput {
namespace {

// The buffer starts half a page into an aligned block. Every input buffer
// starts a page, and a per-character copy loads a character whose address
// shares its low 12 bits with that of a character stored a few steps before
// whenever the output runs a few bytes ahead of the input (as after a short
// banner); the processor takes such a load for one that depends on the store,
// and the loop runs a twentieth slower. Half a page apart, that takes an
// output 2 KiB ahead of its input. Cache-line aligned, the kernel still copies
// at full speed.
constexpr std::size_t capacity = 128 * 1024;
constexpr std::size_t halfPage = 2048;
alignas(4096) char8_t block[halfPage + capacity];
constexpr char8_t* storage = block + halfPage;
char writeError[128] = "write error";
bool failed = false;  // once a write has failed, output is dropped

char8_t* shown = storage;  // the first byte not yet written

// Writes storage[shown, pos), whatever the outcome. Only a full buffer starts
// again at its beginning; a flush before a prompt keeps the place, so output
// goes out in whole buffers that end at multiples of the buffer's size, as if
// no prompt had come between. A listing after a dialogue whose output went on
// from the buffer's beginning ran its stores a few bytes ahead of its loads,
// and ran a tenth slower into a pipe.
bool WritePending() noexcept {
  const char8_t* from = shown;
  const char8_t* to = out.pos;
  if (out.pos == out.limit) out.pos = storage;
  shown = out.pos;
  if (failed) return false;
  while (from < to) {
    ssize_t n = ::write(STDOUT_FILENO, from, static_cast<std::size_t>(to - from));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking output: wait until it takes more
        pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      std::snprintf(writeError, sizeof writeError, "write error: %s", std::strerror(errno));
      failed = true;
      return false;
    }
    from += n;
  }
  return true;
}

}  // namespace

Buffer out = {storage, storage + capacity};

char8_t* MakeRoom(char8_t* held, char c) {
  out.pos = held;
  Flush();
  *out.pos++ = static_cast<char8_t>(c);
  return out.pos;
}

void Flush() {
  if (!WritePending()) throw Runtime::Error("%s", writeError);
}

bool TryFlush() noexcept { return WritePending(); }

const char* WriteErrorText() noexcept { return writeError; }

void PutAcross(const char* text, std::size_t length) {
  while (length > 0) {
    if (out.pos == out.limit) Flush();
    std::size_t room = static_cast<std::size_t>(out.limit - out.pos);
    std::size_t n = length < room ? length : room;
    std::memcpy(out.pos, text, n);
    out.pos += n;
    text += n;
    length -= n;
  }
}

}  // namespace ConsoleOutput

void WriteDecimal(bool negative, std::uint64_t magnitude, std::uint32_t width) {
  char digits[24];
  char* first = DecimalBefore(digits + sizeof digits, negative, magnitude);
  auto length = static_cast<std::uint32_t>(digits + sizeof digits - first);
  for (std::uint32_t pad = length; pad < width; ++pad) ConsoleOutput::Put(' ');
  ConsoleOutput::Put(first, length);
}
