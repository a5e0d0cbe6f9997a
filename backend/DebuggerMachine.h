// The plain machine: the classic loop over the p-code, with the threaded
// machine's checks, its stack and its frame heights, so that both give the
// same output and the same errors. It runs until a hook says stop, and it
// keeps its registers between runs, so one loop serves `run --trace` and the
// debugger: each gives its own hook, inlined into the loop.
//
// A hook has
//   bool Before(p, b)           before each instruction; false stops it, with nothing done
//   void After(at, p, b, t)     after the instruction at `at` (not after one that fails or waits)
//   void Stored(at, address)    after the STO at `at` wrote the word at `address`
//   void Returned(base)         after the frame at `base` returned
//   void Write(value)           `!`
//   Read Read(at, value&)       `?`: a number, an error, or not yet (nothing done)
// Registers, as the classic machine names them: p the next instruction, b the
// frame, t the top of the stack, all word indices. The three link words of a
// frame are static link, dynamic link and return address.
#pragma once

#include <cstdint>

#include "backend/CheckedArithmetic.h"
#include "backend/PCode.h"
#include "backend/RunErrors.h"
#include "backend/Stack.h"

namespace Machine {

// What a `?` gave.
enum class Read : std::uint8_t { ok, badInput, endOfInput, inputOutOfRange, wait };

inline RunErrors::Error ErrorOf(Read read) noexcept {
  return read == Read::badInput     ? RunErrors::Error::badInput
         : read == Read::endOfInput ? RunErrors::Error::endOfInput
                                    : RunErrors::Error::inputOutOfRange;
}

class PlainMachine {
public:
  // Why Run returned.
  enum class Event : std::uint8_t { stopped, ended, failed, waiting };

  explicit PlainMachine(const PCode::Code& code) : code_(code), stack_(code), s_(stack_.Words()) { Reset(); }

  // Back to the start: nothing run.
  void Reset() noexcept {
    p_ = 0;
    b_ = 1;
    t_ = 0;
    s_[1] = s_[2] = s_[3] = 0;  // the program's frame: no links, and its return ends the run
    ended_ = code_.instructions.empty();
  }

  std::uint64_t p() const noexcept { return p_; }
  std::uint64_t b() const noexcept { return b_; }
  std::uint64_t t() const noexcept { return t_; }
  bool Ended() const noexcept { return ended_; }
  std::int64_t* Words() const noexcept { return s_; }
  std::uint64_t Capacity() const noexcept { return stack_.Capacity(); }
  const Stack& stack() const noexcept { return stack_; }
  // The error of the last Run that failed, at instruction `failedAt`.
  RunErrors::Error error() const noexcept { return error_; }
  std::uint64_t failedAt() const noexcept { return p_; }

  // The frame `levels` static links out from the current one.
  std::uint64_t Base(std::uint32_t levels) const noexcept {
    std::uint64_t frame = b_;
    for (; levels != 0; --levels) frame = static_cast<std::uint64_t>(s_[frame]);
    return frame;
  }

  // Runs from p until the hook stops it, the program ends, an instruction
  // fails (p stays at it, the stack as it was before it) or a read waits.
  template <class Hook>
  Event Run(Hook& hook);

private:
  const PCode::Code& code_;
  Stack stack_;
  std::int64_t* s_;
  std::uint64_t p_ = 0, b_ = 1, t_ = 0;
  bool ended_ = false;
  RunErrors::Error error_ = RunErrors::Error::overflow;
};

template <class Hook>
PlainMachine::Event PlainMachine::Run(Hook& hook) {
  using PCode::Op;
  if (ended_) return Event::ended;
  const PCode::Instruction* in = code_.instructions.data();
  std::int64_t* const s = s_;
  std::uint64_t p = p_, b = b_, t = t_;
  // Registers go back to the object on every way out.
  auto leave = [&](Event event) {
    p_ = p;
    b_ = b;
    t_ = t;
    return event;
  };
  auto base = [&](std::uint32_t levels) {
    std::uint64_t frame = b;
    for (; levels != 0; --levels) frame = static_cast<std::uint64_t>(s[frame]);
    return frame;
  };
  auto fail = [&](RunErrors::Error error) {
    error_ = error;
    return leave(Event::failed);
  };

  for (;;) {
    if (!hook.Before(p, b)) return leave(Event::stopped);
    const std::uint64_t at = p;
    const PCode::Instruction& i = in[p];
    const std::int64_t a = i.address;
    switch (i.op) {
      case Op::LIT: s[++t] = a; break;
      case Op::LOD: {
        std::int64_t value = s[base(i.level) + static_cast<std::uint64_t>(a)];
        s[++t] = value;
        break;
      }
      case Op::STO: {
        std::uint64_t address = base(i.level) + static_cast<std::uint64_t>(a);
        s[address] = s[t--];
        hook.Stored(at, address);
        break;
      }
      case Op::CAL:
        if (stack_.Overflows(t + 1, stack_.HeightOf(static_cast<std::uint64_t>(a))))
          return fail(RunErrors::Error::stackOverflow);
        s[t + 1] = static_cast<std::int64_t>(base(i.level));
        s[t + 2] = static_cast<std::int64_t>(b);
        s[t + 3] = static_cast<std::int64_t>(p + 1);
        b = t + 1;
        p = static_cast<std::uint64_t>(a) - 1;
        break;
      case Op::INT:
        for (std::int64_t k = 4; k <= a; ++k) s[t + static_cast<std::uint64_t>(k)] = 0;  // the block's variables
        t += static_cast<std::uint64_t>(a);
        break;
      case Op::JMP: p = static_cast<std::uint64_t>(a) - 1; break;
      case Op::JPC:
        if (s[t] == 0) p = static_cast<std::uint64_t>(a) - 1;
        --t;
        break;
      case Op::OPR:
        switch (a) {
          case PCode::ret: {
            std::uint64_t returned = b;
            t = b - 1;
            p = static_cast<std::uint64_t>(s[b + 2]) - 1;
            b = static_cast<std::uint64_t>(s[b + 1]);
            hook.Returned(returned);
            break;
          }
          case PCode::negate: {
            std::int64_t r = 0;
            if (Checked::Outcome outcome = Checked::Negate(s[t], r); outcome != Checked::Outcome::ok)
              return fail(Checked::ErrorOf(outcome));
            s[t] = r;
            break;
          }
          case PCode::odd: s[t] &= 1; break;
          case PCode::read: {
            std::int64_t value = 0;
            Read read = hook.Read(at, value);
            if (read == Read::wait) return leave(Event::waiting);
            if (read != Read::ok) return fail(ErrorOf(read));
            s[++t] = value;
            break;
          }
          case PCode::write: hook.Write(s[t--]); break;
          default: {
            std::int64_t right = s[t], left = s[t - 1], r = 0;
            switch (a) {
              case PCode::equal: r = left == right; break;
              case PCode::notEqual: r = left != right; break;
              case PCode::less: r = left < right; break;
              case PCode::greaterOrEqual: r = left >= right; break;
              case PCode::greater: r = left > right; break;
              case PCode::lessOrEqual: r = left <= right; break;
              default: {
                Checked::Outcome outcome = a == PCode::add        ? Checked::Add(left, right, r)
                                           : a == PCode::subtract ? Checked::Subtract(left, right, r)
                                           : a == PCode::multiply ? Checked::Multiply(left, right, r)
                                                                  : Checked::Divide(left, right, r);
                if (outcome != Checked::Outcome::ok) return fail(Checked::ErrorOf(outcome));
              }
            }
            s[--t] = r;
          }
        }
        break;
    }
    ++p;
    if (p == 0) {  // the program's block returned to "instruction 0": the end
      ended_ = true;
      hook.After(at, p, b, t);
      return leave(Event::ended);
    }
    hook.After(at, p, b, t);
  }
}

}  // namespace Machine
