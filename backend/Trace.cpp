// The plain machine: the classic loop over the p-code, with the threaded
// machine's checks, its stack and its frame heights, so that both give the
// same output and the same errors; and after each instruction a line on
// standard error.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backend/CheckedArithmetic.h"
#include "backend/Listing.h"
#include "backend/Machine.h"
#include "backend/ProgramIO.h"
#include "backend/RunErrors.h"
#include "backend/Stack.h"
#include "textio/Decimal.h"
#include "textio/Runtime.h"

namespace Machine {
namespace {

// Trace lines gather in a buffer of their own: one write a line would make a
// trace of a long run crawl. They are written out before the program waits
// for input, before an error and at the end. A trace that cannot be written
// is a failed write, as one of the program's output is: the run ends with
// "write error: REASON", reported once by the caller.
class TraceOutput {
public:
  // Only on the way out of an error, which is already the news.
  ~TraceOutput() { TryFlush(); }

  void Line(std::uint64_t index, const PCode::Instruction& instruction, std::int64_t top) {
    if (sizeof buffer_ - used_ < 2 * Listing::lineCapacity) Flush();
    char* at = buffer_ + used_;
    at += Listing::Format(at, index, instruction);
    std::memcpy(at, "  top=", 6);
    at += 6;
    char digits[24];
    char* first = DecimalBefore(digits + sizeof digits, top);
    std::size_t length = static_cast<std::size_t>(digits + sizeof digits - first);
    std::memcpy(at, first, length);
    at += length;
    *at++ = '\n';
    used_ = static_cast<std::size_t>(at - buffer_);
  }

  void Flush() {
    if (!TryFlush()) throw Runtime::Error("write error: %s", std::strerror(problem_));
  }

private:
  bool TryFlush() noexcept {
    std::size_t done = 0;
    while (done < used_) {
      ssize_t n = ::write(STDERR_FILENO, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        problem_ = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    bool whole = done == used_;
    used_ = 0;
    return whole;
  }

  char buffer_[64 * 1024];
  std::size_t used_ = 0;
  int problem_ = 0;  // errno of the failed write
};

}  // namespace

void RunTraced(const PCode::Code& code) {
  using PCode::Op;
  const MappedArray<PCode::Instruction>& in = code.instructions;
  if (in.empty()) return;
  Stack stack(code);
  TraceOutput trace;
  std::int64_t* s = stack.Words();
  std::uint64_t p = 0, b = 1, t = 0;  // next instruction, frame, top: word indices

  auto base = [&](std::uint32_t levels) {
    std::uint64_t frame = b;
    for (; levels != 0; --levels) frame = static_cast<std::uint64_t>(s[frame]);
    return frame;
  };
  std::uint64_t at = 0;  // the instruction being executed
  auto fail = [&](RunErrors::Error error) {
    trace.Flush();
    RunErrors::Fail(error, PCode::OriginOf(code, at));
  };
  // r := a op b, or the error.
  auto arithmetic = [&](std::int64_t op, std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    Checked::Outcome outcome = op == PCode::add        ? Checked::Add(a, b, r)
                               : op == PCode::subtract ? Checked::Subtract(a, b, r)
                               : op == PCode::multiply ? Checked::Multiply(a, b, r)
                                                       : Checked::Divide(a, b, r);
    if (outcome != Checked::Outcome::ok) fail(Checked::ErrorOf(outcome));
    return r;
  };

  do {
    at = p;
    const PCode::Instruction& i = in[p++];
    std::int64_t a = i.address;
    switch (i.op) {
      case Op::LIT: s[++t] = a; break;
      case Op::LOD: {
        std::int64_t value = s[base(i.level) + static_cast<std::uint64_t>(a)];
        s[++t] = value;
        break;
      }
      case Op::STO: s[base(i.level) + static_cast<std::uint64_t>(a)] = s[t--]; break;
      case Op::CAL:
        if (stack.Overflows(t + 1, stack.HeightOf(static_cast<std::uint64_t>(a)))) fail(RunErrors::Error::stackOverflow);
        s[t + 1] = static_cast<std::int64_t>(base(i.level));
        s[t + 2] = static_cast<std::int64_t>(b);
        s[t + 3] = static_cast<std::int64_t>(p);
        b = t + 1;
        p = static_cast<std::uint64_t>(a);
        break;
      case Op::INT:
        for (std::int64_t k = 4; k <= a; ++k) s[t + static_cast<std::uint64_t>(k)] = 0;  // the block's variables
        t += static_cast<std::uint64_t>(a);
        break;
      case Op::JMP: p = static_cast<std::uint64_t>(a); break;
      case Op::JPC:
        if (s[t] == 0) p = static_cast<std::uint64_t>(a);
        --t;
        break;
      case Op::OPR:
        switch (a) {
          case PCode::ret:
            t = b - 1;
            p = static_cast<std::uint64_t>(s[b + 2]);
            b = static_cast<std::uint64_t>(s[b + 1]);
            break;
          case PCode::negate:
            if (Checked::Outcome outcome = Checked::Negate(s[t], s[t]); outcome != Checked::Outcome::ok)
              fail(Checked::ErrorOf(outcome));
            break;
          case PCode::odd: s[t] &= 1; break;
          case PCode::read:
            trace.Flush();  // the trace so far shows before the program waits
            s[t + 1] = ProgramIO::Read(PCode::OriginOf(code, at));
            ++t;
            break;
          case PCode::write: ProgramIO::Write(s[t--]); break;
          default: {
            std::int64_t right = s[t--];
            std::int64_t left = s[t];
            switch (a) {
              case PCode::equal: s[t] = left == right; break;
              case PCode::notEqual: s[t] = left != right; break;
              case PCode::less: s[t] = left < right; break;
              case PCode::greaterOrEqual: s[t] = left >= right; break;
              case PCode::greater: s[t] = left > right; break;
              case PCode::lessOrEqual: s[t] = left <= right; break;
              default: s[t] = arithmetic(a, left, right);
            }
          }
        }
        break;
    }
    trace.Line(at, i, s[t]);
  } while (p != 0);
  trace.Flush();
}

}  // namespace Machine
