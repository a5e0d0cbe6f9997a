#include "frontend/Source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/Diagnostics.h"
#include "textio/Runtime.h"
#include "textio/SeqFile.h"
#include "textio/TextIO.h"

namespace Frontend {
namespace {

void Complain(const char* verb, const char* path, const char* reason) {
  Diagnostics::Say(std::string("korvel: cannot ") + verb + " '" + path + "': " + reason + "\n");
}

const char* OpenFailure(SeqFile::OpenResults result, const char* path) {
  struct stat st;
  switch (result) {
    case SeqFile::noSuchFile: return "No such file or directory";
    case SeqFile::notPermitted: return "Permission denied";
    case SeqFile::tooManyOpen: return "Too many open files";
    case SeqFile::badName: return *path ? "File name too long" : "the name is empty";
    case SeqFile::notATextFile:
      return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file";
    default: return "the file cannot be opened";
  }
}

// The reason at the end of a layer's read error, "read error on NAME: REASON".
const char* Reason(const char* message) {
  const char* colon = std::strrchr(message, ':');
  return colon && colon[1] == ' ' ? colon + 2 : message;
}

// A pipe or a device (`<(cat p.pl0)`, /dev/stdin, standard input from a
// program) may never end (/dev/zero, `yes`): past the most that a
// position's column can count, it is refused instead of taking all memory.
// A regular file has the size it has.
// A 32-bit address space holds less; it stops when storage runs out.
constexpr std::size_t mostFromAStream =
    static_cast<std::size_t>(sizeof(std::size_t) >= 8 ? std::uint64_t{1} << 32 : SIZE_MAX);

// Everything that `read` gives (a count of bytes, 0 at the end; it throws
// Runtime::Error on a failed read), in one block with a NUL after it. Blocks
// double, so a large file is read in few steps; realloc moves large blocks
// without copying.
template <class Read>
void ReadWhole(Read read, std::size_t most, Source& source) {
  std::size_t capacity = 64 * 1024, size = 0;
  char* text = static_cast<char*>(std::malloc(capacity));
  for (;;) {
    if (!text) throw Runtime::Error("out of storage reading %s", source.name);
    std::size_t n = read(text + size, capacity - size - 1);
    size += n;
    if (n == 0) break;
    if (capacity - size - 1 == 0) {
      if (size >= most) {
        std::free(text);
        throw Runtime::Error("the source is larger than 4 GiB");
      }
      capacity = std::min(2 * capacity, most + 1);
      char* larger = static_cast<char*>(std::realloc(text, capacity));
      if (!larger) std::free(text);
      text = larger;
    }
  }
  text[size] = '\0';
  source.text = text;
  source.size = size;
}

bool IsRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A pipe or a device, which the layer's files (regular ones only) refuse, is
// read here by its descriptor.
bool ReadStream(const char* path, Source& source) {
  int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Complain("open", path, std::strerror(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Complain("open", path, "Is a directory");
    return false;
  }
  auto read = [fd](char* into, std::size_t room) -> std::size_t {
    for (;;) {
      ssize_t n = ::read(fd, into, room);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // a descriptor left non-blocking: wait, as a file's read would
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, -1);
        continue;
      }
      throw Runtime::Error("%s", std::strerror(errno));
    }
  };
  bool done = true;
  try {
    ReadWhole(read, mostFromAStream, source);
  } catch (const Runtime::Error& e) {
    Complain("read", path, e.what());
    done = false;
  }
  ::close(fd);
  return done;
}

}  // namespace

bool LoadSource(const char* path, Source& source) {
  bool fromConsole = std::string_view(path) == "-";
  source.name = fromConsole ? "<stdin>" : path;
  ChanId cid(&Channels::console);
  if (!fromConsole) {
    SeqFile::OpenResults result;
    SeqFile::OpenRead(cid, path, SeqFile::read, result);
    struct stat st;
    if (result == SeqFile::notATextFile && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode))
      return ReadStream(path, source);
    if (result != SeqFile::opened) {
      Complain("open", path, OpenFailure(result, path));
      return false;
    }
  }
  // Standard input is a stream unless it is a regular file; a file opened
  // through the layer is one.
  std::size_t most = fromConsole && !IsRegularFile(STDIN_FILENO) ? mostFromAStream : SIZE_MAX / 4;
  try {
    ReadWhole([cid](char* into, std::size_t room) { return TextIO::ReadBytes(cid, into, room); }, most, source);
  } catch (const Runtime::Error& e) {
    Complain("read", source.name, Reason(e.what()));
    if (!fromConsole) SeqFile::Close(cid);
    return false;
  }
  if (!fromConsole) SeqFile::Close(cid);
  return true;
}

}  // namespace Frontend
