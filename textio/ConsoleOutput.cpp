#include "textio/ConsoleOutput.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

// At a terminal the loops write into `window`, a buffer of one byte, and each
// byte they write takes the one before from the window to the end of the
// line gathered in storage, [storage, staged), which goes out at its line
// end, when storage is full, and at every Flush.
bool atTerminal = false;
char8_t window[1];
char8_t* staged = storage;
constexpr char8_t* storageEnd = storage + capacity;

// Who writes the buffer out: the program, or a handler of a signal that ends
// the process. A signal that comes while the program writes waits for its
// write to end (a second one ends the process at once); the program's write
// that finds a handler writing waits for the handler to end the process.
enum Owner : int { nobody, program, handler };
std::atomic<int> owner{nobody};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler takes it");
volatile std::sig_atomic_t caught = 0;  // a signal that waits for the program's write

// write(2) to standard output until done or failed; false on failure.
bool WriteOut(const char8_t* from, const char8_t* to) noexcept {
  while (from < to) {
    ssize_t n = ::write(STDOUT_FILENO, from, static_cast<std::size_t>(to - from));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking output: wait until it takes more
        pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    from += n;
  }
  return true;
}

// Ends the process by `signal` with its default action, so that the shell
// sees the signal (130 for SIGINT).
[[noreturn]] void EndBy(int signal) noexcept {
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // a signal whose default is not to end the process
}

// Only what is safe in a handler: the buffer's bytes go out by write(2).
void OnSignal(int signal) {
  int expected = nobody;
  if (!owner.compare_exchange_strong(expected, handler)) {
    if (expected == program && caught == 0) {
      caught = signal;  // the write that is on goes on; its end ends the process
      return;
    }
    if (expected == program) EndBy(signal);  // the second: at once
    return;  // another thread's handler is ending the process
  }
  if (!failed) {
    if (atTerminal) {
      if (out.pos == window + 1 && staged < storageEnd) *staged++ = window[0];
      WriteOut(storage, staged);
    } else {
      WriteOut(shown, out.pos);
    }
  }
  EndBy(signal);
}

// Writes what is pending, whatever the outcome. Only a full buffer starts
// again at its beginning; a flush before a prompt keeps the place, so output
// goes out in whole buffers that end at multiples of the buffer's size, as if
// no prompt had come between. A listing after a dialogue whose output went on
// from the buffer's beginning ran its stores a few bytes ahead of its loads,
// and ran a tenth slower into a pipe.
bool WritePending() noexcept {
  int expected = nobody;
  while (!owner.compare_exchange_strong(expected, program)) {
    if (expected == program) break;  // only a nested call, which cannot be: go on
    ::pause();  // a handler in another thread writes and ends the process
    expected = nobody;
  }
  const char8_t* from;
  const char8_t* to;
  if (atTerminal) {
    if (out.pos == out.limit) {
      *staged++ = window[0];
      out.pos = window;
    }
    from = storage;
    to = staged;
    staged = storage;
  } else {
    from = shown;
    to = out.pos;
    if (out.pos == out.limit) out.pos = storage;
    shown = out.pos;
  }
  bool written = failed || WriteOut(from, to);
  if (!written) {
    std::snprintf(writeError, sizeof writeError, "write error: %s", std::strerror(errno));
    failed = true;
  }
  owner.store(nobody);
  if (caught) EndBy(caught);
  return !failed;
}

void Catch(int signal) noexcept {
  struct sigaction now = {};
  if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;  // ignored stays ignored
  struct sigaction on = {};
  on.sa_handler = OnSignal;
  sigemptyset(&on.sa_mask);
  sigaddset(&on.sa_mask, SIGINT);
  sigaddset(&on.sa_mask, SIGTERM);
  sigaddset(&on.sa_mask, SIGHUP);
  on.sa_flags = SA_RESTART;
  ::sigaction(signal, &on, nullptr);
}

}  // namespace

Buffer out = {storage, storage + capacity};

void Attach() noexcept {
  if (::isatty(STDOUT_FILENO) && out.pos == storage && shown == storage) {
    atTerminal = true;
    out = {window, window + 1};
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal);
}

char8_t* MakeRoom(char8_t* held, char c) {
  out.pos = held;
  Spill();
  *out.pos++ = static_cast<char8_t>(c);
  return out.pos;
}

void Flush() {
  if (!WritePending()) throw Runtime::Error("%s", writeError);
}

void Spill() {
  if (!atTerminal) return Flush();
  char8_t c = window[0];
  *staged++ = c;
  out.pos = window;
  if (c == '\n' || staged == storageEnd) Flush();
}

bool TryFlush() noexcept { return WritePending(); }

const char* WriteErrorText() noexcept { return writeError; }

void PutAcross(const char* text, std::size_t length) {
  if (atTerminal) {  // a line at a time
    if (out.pos == out.limit) Spill();
    while (length > 0) {
      std::size_t room = static_cast<std::size_t>(storageEnd - staged);
      std::size_t n = length < room ? length : room;
      std::memcpy(staged, text, n);
      bool lineEnd = std::memchr(staged, '\n', n) != nullptr;
      staged += n;
      text += n;
      length -= n;
      if (lineEnd || staged == storageEnd) Flush();
    }
    return;
  }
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
