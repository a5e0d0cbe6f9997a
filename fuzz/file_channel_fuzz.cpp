// Random reads of a file channel, each step checked against a plain model of
// the channel: the file's content as a string and an index into it.
//
// The input: byte 0 picks how many bytes one refill of the channel reads, so
// that refills fall everywhere in a small file; byte 1 is the number of steps
// n; the next n bytes are the steps; the rest is the file's content.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>

#include "textio/IOResult.h"
#include "textio/SeqFile.h"
#include "textio/TextIO.h"

namespace {

using IOResult::ReadResults;

struct Model {
  std::string text;
  std::size_t at = 0;
  ReadResults result = IOResult::notKnown;

  std::size_t LineEnd() const {
    std::size_t lf = text.find('\n', at);
    return lf == std::string::npos ? text.size() : lf;
  }
  char ReadChar() {
    if (at == text.size()) {
      result = IOResult::endOfInput;
      return '\0';
    }
    if (text[at] == '\n') {
      result = IOResult::endOfLine;
      return '\n';
    }
    result = IOResult::allRight;
    return text[at++];
  }
  std::string ReadRestLine() {
    std::size_t end = LineEnd();
    std::string line = text.substr(at, end - at);
    at = end;
    result = !line.empty() ? IOResult::allRight : at < text.size() ? IOResult::endOfLine : IOResult::endOfInput;
    return line;
  }
  void SkipLine() {
    std::size_t end = LineEnd();
    at = end < text.size() ? end + 1 : end;
    result = end < text.size() ? IOResult::allRight : IOResult::endOfInput;
  }
};

int step = 0;  // for the report of a mismatch

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "mismatch at step %d: %s\n", step, what);
  std::abort();
}

void CheckResult(ReadResults got, const Model& m, const char* operation) {
  if (got == m.result) return;
  std::fprintf(stderr, "%s at offset %zu: read result %d, expected %d\n", operation, m.at, got, m.result);
  Check(false, "read result");
}

constexpr std::size_t refillSizes[] = {1, 2, 3, 4, 5, 7, 8, 13, 64, 4096, 128 * 1024};
constexpr std::size_t lineCapacities[] = {1, 2, 3, 7, 64, 8192};

void ReadRestLine(ChanId cid, Model& m, std::size_t capacity) {
  auto s = std::make_unique<char[]>(capacity);  // exactly its capacity, so that a write past it is caught
  std::memset(s.get(), 0x5A, capacity);
  TextIO::ReadRestLine(cid, s.get(), capacity);
  std::string line = m.ReadRestLine();
  CheckResult(IOResult::ReadResult(cid), m, "ReadRestLine");
  std::size_t kept = line.size() < capacity ? line.size() : capacity;
  Check(std::memcmp(s.get(), line.data(), kept) == 0, "ReadRestLine's text");
  Check(kept == capacity || s[kept] == '\0', "ReadRestLine's closing NUL");
}

// The echo loop's way of reading, through a hold: read a character, and pass
// the line mark when the read met one.
void HeldSteps(ChanId cid, Model& m, int count) {
  TextIO::Hold c(cid);
  for (int i = 0; i < count; ++i) {
    char ch = 'Z';
    TextIO::ReadChar(c, ch);
    char expected = m.ReadChar();
    CheckResult(IOResult::ReadResult(c), m, "held ReadChar");
    Check(ch == expected, "held ReadChar's character");
    if (IOResult::ReadResult(c) == IOResult::endOfLine) {
      TextIO::SkipLine(c);
      m.SkipLine();
      CheckResult(IOResult::ReadResult(c), m, "held SkipLine");
    }
  }
}

int file = -1;  // the file's content, in memory
char fileName[64];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  if (file < 0) {
    file = memfd_create("channel", 0);
    if (file < 0) std::abort();
    std::snprintf(fileName, sizeof fileName, "/proc/self/fd/%d", file);
  }
  std::size_t refill = refillSizes[data[0] % std::size(refillSizes)];
  std::size_t steps = data[1] < size - 2 ? data[1] : size - 2;
  const std::uint8_t* ops = data + 2;
  Model m;
  m.text.assign(reinterpret_cast<const char*>(ops + steps), size - 2 - steps);
  if (ftruncate(file, 0) != 0 || pwrite(file, m.text.data(), m.text.size(), 0) != static_cast<ssize_t>(m.text.size()))
    std::abort();

  ChanId cid;
  SeqFile::OpenResults res;
  SeqFile::OpenRead(cid, std::string_view(fileName), SeqFile::read, res);
  Check(res == SeqFile::opened && cid.IsOpen(), "open");
  if (refill < cid->capacity) cid->capacity = refill;
  CheckResult(IOResult::ReadResult(cid), m, "open");

  for (step = 0; step < static_cast<int>(steps); ++step) {
    std::uint8_t op = ops[step];
    switch (op % 5) {
      case 0: {
        char ch = 'Z';
        TextIO::ReadChar(cid, ch);
        char expected = m.ReadChar();
        CheckResult(IOResult::ReadResult(cid), m, "ReadChar");
        Check(ch == expected, "ReadChar's character");
        break;
      }
      case 1:
        ReadRestLine(cid, m, lineCapacities[op / 5 % std::size(lineCapacities)]);
        break;
      case 2:
        TextIO::SkipLine(cid);
        m.SkipLine();
        CheckResult(IOResult::ReadResult(cid), m, "SkipLine");
        break;
      case 3:  // a pure query: asked twice, the same answer
        CheckResult(IOResult::ReadResult(cid), m, "ReadResult");
        CheckResult(IOResult::ReadResult(cid), m, "ReadResult again");
        break;
      case 4:
        HeldSteps(cid, m, op / 5 % 16 + 1);
        CheckResult(IOResult::ReadResult(cid), m, "the result a hold hands back");
        break;
    }
  }

  SeqFile::Close(cid);
  Check(!cid.IsOpen(), "close");
  return 0;
}
