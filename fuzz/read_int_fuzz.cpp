// NumberIO::ReadInt on random standard input, checked against a plain parse:
// blanks, tabs and line ends skipped, an optional sign, decimal digits; no
// digit, or a value outside 32 bits, is an error that stores nothing. The
// read must stop at the first byte after the digits.
//
// The input: byte 0 picks how many bytes one refill of the console reads; the
// rest is standard input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "textio/Channel.h"
#include "textio/NumberIO.h"
#include "textio/Runtime.h"

namespace {

struct Expected {
  bool error;
  std::int32_t value;
  std::size_t stop;  // the offset of the first byte left unread
};

Expected Parse(const std::uint8_t* in, std::size_t size) {
  std::size_t i = 0;
  while (i < size && (in[i] == ' ' || in[i] == '\t' || in[i] == '\n')) ++i;
  bool negative = i < size && in[i] == '-';
  if (i < size && (in[i] == '-' || in[i] == '+')) ++i;
  std::size_t first = i;
  std::int64_t magnitude = 0;
  for (; i < size && in[i] >= '0' && in[i] <= '9'; ++i)
    if (magnitude <= INT64_C(1) << 32) magnitude = magnitude * 10 + (in[i] - '0');
  std::int64_t value = negative ? -magnitude : magnitude;
  if (i == first || value < INT32_MIN || value > INT32_MAX) return {true, 0, i};
  return {false, static_cast<std::int32_t>(value), i};
}

constexpr std::size_t refillSizes[] = {1, 2, 3, 5, 8, 13, 64, 64 * 1024};

int input = -1;  // standard input: a file in memory on descriptor 0
std::size_t fullCapacity;

void Fail(const char* what, const Expected& e, std::int32_t x) {
  std::fprintf(stderr, "%s: expected %s %d stopping at %zu; got %d\n", what, e.error ? "an error" : "the value",
               e.value, e.stop, x);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Channel& console = Channels::console;
  if (input < 0) {
    input = memfd_create("stdin", 0);
    if (input < 0 || dup2(input, 0) < 0) std::abort();
    fullCapacity = console.capacity;
  }
  const std::uint8_t* text = data + 1;
  std::size_t length = size - 1;
  if (ftruncate(0, 0) != 0 || pwrite(0, text, length, 0) != static_cast<ssize_t>(length) || lseek(0, 0, SEEK_SET) != 0)
    std::abort();
  std::size_t refill = refillSizes[data[0] % std::size(refillSizes)];
  console.cur = console.mark = console.end = console.buffer;
  console.result = IOResult::notKnown;
  console.capacity = refill < fullCapacity ? refill : fullCapacity;

  const std::int32_t untouched = 0x5A5A5A5A;
  std::int32_t x = untouched;
  bool raised = false;
  try {
    NumberIO::ReadInt(x);
  } catch (const Runtime::Error&) {
    raised = true;
  }

  Expected e = Parse(text, length);
  if (raised != e.error) Fail(raised ? "an error was raised" : "no error was raised", e, x);
  if (e.error) {
    if (x != untouched) Fail("an error stored a value", e, x);
    return 0;
  }
  if (x != e.value) Fail("wrong value", e, x);
  // What the console has taken from the file, less what its buffer still holds.
  auto stop = static_cast<std::size_t>(lseek(0, 0, SEEK_CUR) - (console.end - console.cur));
  if (stop != e.stop) Fail("stopped elsewhere", e, x);
  return 0;
}
