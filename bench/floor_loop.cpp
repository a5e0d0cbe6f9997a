// The floor of a per-character listing: copies a file to standard output one
// byte at a time through local buffers, counting its line ends, with no
// channel layer in between. A program that handles each character on its own
// cannot list faster than this; bench/run prints it beside the programs.
//
// Usage: floor_loop FILE (the number of line ends goes to standard error).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace {

constexpr std::size_t bufferSize = 128 * 1024;  // the layer's own sizes
char8_t input[bufferSize];
char8_t output[bufferSize];

bool WriteAll(const char8_t* from, const char8_t* to) {
  while (from < to) {
    ssize_t n = write(STDOUT_FILENO, from, static_cast<std::size_t>(to - from));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    from += n;
  }
  return true;
}

// Copies fd to standard output; false on a read or write error.
bool Copy(int fd, unsigned long& lineEnds) {
  char8_t* pos = output;  // locals, so that they stay in registers
  char8_t* const limit = output + bufferSize;
  unsigned long count = 0;
  for (;;) {
    ssize_t n = read(fd, input, bufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lineEnds = count;
      return n == 0 && WriteAll(output, pos);
    }
    for (const char8_t *p = input, *end = input + n; p < end; ++p) {
      char8_t ch = *p;
      if (ch == '\n') ++count;
      if (pos == limit) {
        if (!WriteAll(output, pos)) return false;
        pos = output;
      }
      *pos++ = ch;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_loop FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  unsigned long lineEnds = 0;
  if (fd < 0 || !Copy(fd, lineEnds)) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(stderr, "%lu\n", lineEnds);
  return 0;
}
