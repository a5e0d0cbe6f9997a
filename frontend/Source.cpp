#include "frontend/Source.h"

#include <sys/stat.h>
#include <unistd.h>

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

// The whole input of `cid`, with a NUL after it. Blocks double, so a large
// file is read in few steps; realloc moves large blocks without copying.
bool ReadAll(ChanId cid, Source& source) {
  std::size_t capacity = 64 * 1024, size = 0;
  char* text = static_cast<char*>(std::malloc(capacity));
  for (;;) {
    if (!text) throw Runtime::Error("out of storage reading %s", source.name);
    std::size_t n = TextIO::ReadBytes(cid, text + size, capacity - size - 1);
    size += n;
    if (n == 0) break;
    if (capacity - size - 1 == 0) {
      capacity *= 2;
      text = static_cast<char*>(std::realloc(text, capacity));
    }
  }
  text[size] = '\0';
  source.text = text;
  source.size = size;
  return true;
}

}  // namespace

bool LoadSource(const char* path, Source& source) {
  bool fromConsole = std::string_view(path) == "-";
  source.name = fromConsole ? "<stdin>" : path;
  ChanId cid(&Channels::console);
  if (!fromConsole) {
    SeqFile::OpenResults result;
    SeqFile::OpenRead(cid, path, SeqFile::read, result);
    if (result != SeqFile::opened) {
      Complain("open", path, OpenFailure(result, path));
      return false;
    }
  }
  try {
    ReadAll(cid, source);
  } catch (const Runtime::Error& e) {
    Complain("read", source.name, Reason(e.what()));
    if (!fromConsole) SeqFile::Close(cid);
    return false;
  }
  if (!fromConsole) SeqFile::Close(cid);
  return true;
}

}  // namespace Frontend
