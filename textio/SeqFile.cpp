#include "textio/SeqFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/Runtime.h"

namespace SeqFile {
namespace {

constexpr std::size_t bufferSize = 128 * 1024;
constinit Channel files[16];  // every slot starts closed

OpenResults FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return noSuchFile;
    case EACCES:
    case EPERM:
      return notPermitted;
    case EMFILE:
    case ENFILE:
      return tooManyOpen;
    case ENAMETOOLONG:
      return badName;
    case EISDIR:
    case ENXIO:  // a socket, or a device that is not there
      return notATextFile;
    default:
      return otherProblem;
  }
}

Channel* FreeSlot() {
  for (Channel& c : files)
    if (c.kind == Channel::Kind::notOpen) return &c;
  return nullptr;
}

// Listing a file into itself would never end: the file grows as fast as it
// is read. Only a regular file can be both; its first read is refused.
bool IsStandardOutput(const struct stat& file) {
  struct stat out;
  return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && out.st_dev == file.st_dev &&
         out.st_ino == file.st_ino;
}

}  // namespace

void OpenRead(ChanId& cid, std::string_view name, FlagSet flags, OpenResults& res) {
  cid = ChanId();
  char path[PATH_MAX];
  if (flags & ~read) {
    res = badFlags;
    return;
  }
  if (name.empty() || name.size() >= sizeof path || name.find('\0') != std::string_view::npos) {
    res = badName;
    return;
  }
  Channel* slot = FreeSlot();
  if (!slot) {
    res = tooManyOpen;
    return;
  }
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';

  // The type comes first, from the name: a pipe or device is never opened, so
  // the open cannot hang on it, nor release a writer that waits for a reader.
  struct stat st;
  if (::stat(path, &st) != 0) {
    res = FromErrno(errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    res = notATextFile;
    return;
  }
  // Non-blocking all the same, and checked again, in case the name has come
  // to name a pipe since; then blocking, for a file whose read must wait.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    res = FromErrno(errno);
    return;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    res = notATextFile;
    return;
  }
  ::fcntl(fd, F_SETFL, 0);  // clears O_NONBLOCK; should it fail, a read that would block still waits
  // Page-aligned: the kernel copies into an aligned buffer much faster.
  auto* buffer = static_cast<char8_t*>(std::aligned_alloc(4096, bufferSize));
  if (!buffer) {
    ::close(fd);
    throw Runtime::Error("out of storage opening %s", path);
  }
  *slot = Channel(Channel::Kind::file, fd, buffer, bufferSize, path, IsStandardOutput(st));
  cid = ChanId(slot);
  res = opened;
}

void Close(ChanId& cid) {
  Channel& c = *cid;
  if (c.kind == Channel::Kind::file) {
    ::close(c.fd);
    std::free(c.buffer);
    c = Channel();
  }
  cid = ChanId();
}

}  // namespace SeqFile
