/*
 * Tests descriptors 0 to 2 in ascending order, filling closed ones.
 */
#include "textio/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

namespace StandardStreams {

void Reserve() noexcept {
  const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int got = ::open("/dev/null", modes[fd]);
    // open returns the lowest free descriptor, normally fd itself, since lower ones are already
    // filled.
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

}  // namespace StandardStreams
