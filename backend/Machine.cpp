// The threaded machine. Registers: ip, the instruction; fp, the frame (static
// link, dynamic link, return address, then the variables); sp, the highest
// word of the stack in memory; top, the top of the expression stack. Each
// handler ends in its own jump to the next one, so the branch predictor
// learns each instruction's successors apart.
#include "backend/Machine.h"

#include <cstdint>

#include "backend/CheckedArithmetic.h"
#include "backend/ProgramIO.h"
#include "backend/RunErrors.h"
#include "backend/Stack.h"
#include "backend/Threaded.h"

namespace Machine {
namespace {

using Threaded::Form;
using Threaded::Word;

inline std::int64_t* Link(const std::int64_t* frame) noexcept { return reinterpret_cast<std::int64_t*>(frame[0]); }
// The caller must pass no more levels than the frame has static links above it: the program's
// frame holds 0 there, and the loop does not test for it. With levels 0 the frame itself comes
// back.
inline std::int64_t* Outer(std::int64_t* frame, std::uint64_t levels) noexcept {
  for (; levels != 0; --levels) frame = Link(frame);
  return frame;
}

// The run on the threaded machine, for the reports of its errors.
struct Running {
  const PCode::Code* code;
  const PCode::Symbols* symbols;
  const Threaded::Program* program;
};
// Points at locals of RunThreaded, so it holds only while that call's Execute runs; symbols may be
// null.
Running running{};

// What is left of --max-steps while the counted handlers run. In memory, not
// in a register of the loop: the handlers that do not count stay as they are.
std::uint64_t stepsLeft = 0;

// The threaded machine's frames, from the one that fails out: each frame's
// return word is where its call returns, which the translation marked.
class ThreadedCalls final : public RunErrors::Calls {
public:
  explicit ThreadedCalls(const std::int64_t* frame) noexcept : innermost_(frame), frame_(frame) {}
  void Restart() noexcept override { frame_ = innermost_; }
  // Each step names the procedure that the current frame runs and the place it was called from,
  // then follows the dynamic link. If the program calls P, P calls Q and Q fails, it gives Q with
  // the call in P, then P with the call in the program, then false.
  bool Next(RunErrors::Call& call) noexcept override {
    if (frame_[1] == 0) return false;  // the program's frame
    std::uint64_t cal = Threaded::CallReturningTo(*running.program, reinterpret_cast<const Word*>(frame_[2]));
    // A return word that matches no call ends the chain early.
    if (cal == UINT64_MAX) return false;
    call = {CalleeName(*running.code, running.symbols, cal), PCode::OriginOf(*running.code, cal)};
    frame_ = reinterpret_cast<const std::int64_t*>(frame_[1]);
    return true;
  }

private:
  const std::int64_t* innermost_;
  const std::int64_t* frame_;
};

[[noreturn]] void Fail(RunErrors::Error error, std::uint64_t where, const std::int64_t* fp) noexcept {
  ThreadedCalls calls(fp);
  RunErrors::Fail(error, where, &calls);
}

// Without a program it only gives the table of handlers: their addresses
// exist only inside this function.
// The handlers that count a statement before they do the form's work follow
// the others in the table.
const void* const* Execute(const Threaded::Program* program, std::int64_t* frame, const std::int64_t* limit) {
  // In the order of Form: both come from KORVEL_FORMS.
  static const void* const handlers[] = {
#define KORVEL_HANDLER(name, words) &&name,
      KORVEL_FORMS(KORVEL_HANDLER)
#undef KORVEL_HANDLER
#define KORVEL_COUNTED_HANDLER(name, words) &&Counted##name,
      KORVEL_FORMS(KORVEL_COUNTED_HANDLER)
#undef KORVEL_COUNTED_HANDLER
  };
  // The plain handlers fill the first half and the counted ones the second, so the counted handler
  // of a form stands Form::count places after its plain one. RunThreaded relies on that distance.
  static_assert(sizeof handlers / sizeof *handlers == 2 * static_cast<std::size_t>(Form::count));
  if (!program) return handlers;

  const Word* ip = program->Entry();
  std::int64_t* fp = frame;
  // The frame is still empty, and top holds a filler 0. The first PUSH spills that filler to
  // memory, so a stack of n values keeps n - 1 of them in memory above one filler word.
  std::int64_t* sp = frame - 1;
  std::int64_t top = 0;

#define DISPATCH() goto* const_cast<void*>(ip->handler)
// Control never comes back from NEXT or JUMP, so in a handler the code after "if (holds)
// NEXT(...)" is the false case, without an else.
#define NEXT(form)                             \
  do {                                         \
    ip += Threaded::Length(Form::form);        \
    DISPATCH();                                \
  } while (0)
#define JUMP(word)          \
  do {                      \
    ip = ip[word].target;   \
    DISPATCH();             \
  } while (0)
// After pushing 7 and then 3, *sp is 7 and top is 3: the first operand of a binary operation is in
// memory, the second in top.
#define PUSH(v)   \
  do {            \
    *++sp = top;  \
    top = (v);    \
  } while (0)
#define POP() (top = *sp--)
// L is a variable of the current frame, by its offset from fp; G is a cell by its absolute
// address. The stack therefore must not move while the program runs.
#define AT_L(w) fp[(w).offset]
#define AT_G(w) (*(w).cell)

  // r := a op b, or the step's error at the instruction's position.
#define CHECK(outcome)                                        \
  switch (outcome) {                                          \
    case Checked::Outcome::ok: break;                         \
    case Checked::Outcome::overflow: goto overflow;           \
    case Checked::Outcome::divisionByZero: goto divisionByZero; \
  }
// On an error these jump away with ip still at the failing instruction, whose word 1 is its
// origin. That is why the operands of arithmetic forms start at word 2, and those of the compare
// and move forms at word 1.
#define CHECKED_Add(r, a, b) CHECK(Checked::Add(a, b, r))
#define CHECKED_Sub(r, a, b) CHECK(Checked::Subtract(a, b, r))
#define CHECKED_Mul(r, a, b) CHECK(Checked::Multiply(a, b, r))
#define CHECKED_Div(r, a, b) CHECK(Checked::Divide(a, b, r))

  // One handler for each mode of the operands, the modes last.
#define EACH1(M, ...) M(__VA_ARGS__, L) M(__VA_ARGS__, G)
// Each level adds one mode at the end: EACH2(ARITH_PUSH, Add) makes PushAddLL, PushAddLG,
// PushAddGL and PushAddGG, and EACH3 makes eight.
#define EACH2(M, ...) EACH1(M, __VA_ARGS__, L) EACH1(M, __VA_ARGS__, G)
#define EACH3(M, ...) EACH2(M, __VA_ARGS__, L) EACH2(M, __VA_ARGS__, G)

#define ARITH_WITH(Op, Y)                               \
  Op##Y : {                                             \
    std::int64_t r;                                     \
    CHECKED_##Op(r, top, AT_##Y(ip[2]));                \
    top = r;                                            \
    NEXT(Op##Y);                                        \
  }
#define ARITH_PUSH(Op, X, Y)                            \
  Push##Op##X##Y : {                                    \
    std::int64_t r;                                     \
    CHECKED_##Op(r, AT_##X(ip[2]), AT_##Y(ip[3]));      \
    PUSH(r);                                            \
    NEXT(Push##Op##X##Y);                               \
  }
// The destination is written only after the check, from a separate r, so it may also be one of the
// operands, as in x := x + y.
#define ARITH_SET(Op, D, X, Y)                          \
  Set##Op##D##X##Y : {                                  \
    std::int64_t r;                                     \
    CHECKED_##Op(r, AT_##X(ip[3]), AT_##Y(ip[4]));      \
    AT_##D(ip[2]) = r;                                  \
    NEXT(Set##Op##D##X##Y);                             \
  }
// The first operand is top, which the store uses up; POP then brings back the value below it.
#define ARITH_STORE(Op, D, Y)                           \
  Sto##Op##D##Y : {                                     \
    std::int64_t r;                                     \
    CHECKED_##Op(r, top, AT_##Y(ip[3]));                \
    AT_##D(ip[2]) = r;                                  \
    POP();                                              \
    NEXT(Sto##Op##D##Y);                                \
  }
#define ARITH(Op)                                       \
  Op : {                                                \
    std::int64_t r;                                     \
    CHECKED_##Op(r, *sp, top);                          \
    --sp;                                               \
    top = r;                                            \
    NEXT(Op);                                           \
  }                                                     \
  EACH1(ARITH_WITH, Op) EACH2(ARITH_PUSH, Op) EACH3(ARITH_SET, Op) EACH2(ARITH_STORE, Op)

// The comparison has to be kept in holds before POP, which overwrites top.
#define COMPARE_WITH(Op, op, Y)                         \
  J##Op##Y : {                                          \
    bool holds = top op AT_##Y(ip[1]);                  \
    POP();                                              \
    if (holds) NEXT(J##Op##Y);                          \
    JUMP(2);                                            \
  }
#define COMPARE_TWO(Op, op, X, Y)                       \
  J##Op##X##Y : {                                       \
    if (AT_##X(ip[1]) op AT_##Y(ip[2])) NEXT(J##Op##X##Y); \
    JUMP(3);                                            \
  }
// Op leaves 1 or 0 in top. JOp uses up both operands, one in top and one at *sp, so the new top is
// at sp[-1] and sp goes down by two.
#define COMPARE(Op, op)                                 \
  Op : {                                                \
    top = *sp op top;                                   \
    --sp;                                               \
    NEXT(Op);                                           \
  }                                                     \
  J##Op : {                                             \
    bool holds = *sp op top;                            \
    top = sp[-1];                                       \
    sp -= 2;                                            \
    if (holds) NEXT(J##Op);                             \
    JUMP(1);                                            \
  }                                                     \
  EACH1(COMPARE_WITH, Op, op) EACH2(COMPARE_TWO, Op, op)

  // A call lays out the callee's frame, its variables 0, and goes on past its INT.
#define CALL(form, staticLink)                                            \
  form : {                                                                \
    std::int64_t* base = sp + 1;                                          \
    if (ip[2].count > static_cast<std::uint64_t>(limit - base)) goto stackOverflow; \
    base[0] = reinterpret_cast<std::int64_t>(staticLink);                 \
    base[1] = reinterpret_cast<std::int64_t>(fp);                         \
    base[2] = reinterpret_cast<std::int64_t>(ip + Threaded::Length(Form::form)); \
    std::uint64_t size = ip[3].count;                                     \
    for (std::uint64_t k = 3; k < size; ++k) base[k] = 0;                 \
    fp = base;                                                            \
    sp = base + size - 1;                                                 \
    JUMP(4);                                                              \
  }

#define MOVE(Name, D, X)                                \
  Name##D##X : {                                        \
    AT_##D(ip[1]) = AT_##X(ip[2]);                      \
    NEXT(Name##D##X);                                   \
  }
// The lowest bit also tells odd from even for negative numbers: -3 & 1 is 1.
#define ODD_JUMP(Name, X)                               \
  Name##X : {                                           \
    if (AT_##X(ip[1]) & 1) NEXT(Name##X);               \
    JUMP(2);                                            \
  }

  // Starts the run at the program's entry; the handlers below are reached only by jumps.
  DISPATCH();

  // A counted statement's first instruction: the step, then the form's work.
#define COUNTED(name, words)            \
  Counted##name:                        \
  if (stepsLeft == 0) goto stepLimit;   \
  --stepsLeft;                          \
  goto name;
  // With a limit of 2, two counted statements pass and the third stops before any of its work is
  // done, with ip still on it for the report.
  KORVEL_FORMS(COUNTED)
#undef COUNTED

Halt:
  // Reached when the program's frame returns, through the return word that RunThreaded stored in
  // it.
  return nullptr;
PushK:
  PUSH(ip[1].value);
  NEXT(PushK);
PushL:
  PUSH(fp[ip[1].offset]);
  NEXT(PushL);
PushG:
  PUSH(*ip[1].cell);
  NEXT(PushG);
PushN:
  PUSH(Outer(fp, ip[1].count)[ip[2].offset]);
  NEXT(PushN);
StoL:
  fp[ip[1].offset] = top;
  POP();
  NEXT(StoL);
StoG:
  *ip[1].cell = top;
  POP();
  NEXT(StoG);
StoN:
  Outer(fp, ip[1].count)[ip[2].offset] = top;
  POP();
  NEXT(StoN);
Neg:
  CHECK(Checked::Negate(top, top));
  NEXT(Neg);
Odd:
  top &= 1;
  NEXT(Odd);
Read : {
  // Built before the read, because ProgramIO::Read reports its own errors and then does not return
  // here.
  ThreadedCalls calls(fp);
  std::int64_t value = ProgramIO::Read(ip[1].origin, &calls);
  PUSH(value);
  NEXT(Read);
}
Write:
  // On false nothing was written and Fail ends the run, so the value is popped only after a
  // successful write.
  if (!ProgramIO::Write(top)) [[unlikely]]
    Fail(RunErrors::Error::outputLimit, ip[1].origin, fp);
  POP();
  NEXT(Write);
// On entry sp is one below the frame, so sp[1] to sp[3] are the link words, already filled, and
// the variables start at sp[4]. For size 5 it clears sp[4] and sp[5] and leaves sp on the second
// variable.
Int : {
  std::uint64_t size = ip[1].count;
  for (std::uint64_t k = 4; k <= size; ++k) sp[k] = 0;
  sp += size;
  NEXT(Int);
}
  // The three differ only in the static link: the caller's frame, the caller's own link, or the
  // frame reached over the levels in word 5. It is read before fp changes. Pushes do not check for
  // room, so word 2 must cover all that the callee's frame will fill. top is not saved, so a call
  // must come when the expression stack is empty.
  CALL(Cal0, fp)
  CALL(Cal1, Link(fp))
  CALL(CalN, Outer(fp, ip[5].count))
Ret : {
  // All three values come from the old frame, so fp is replaced only after the first two are read.
  // As the callee's frame began at sp + 1, fp - 1 is the caller's sp again.
  const Word* back = reinterpret_cast<const Word*>(fp[2]);
  sp = fp - 1;
  fp = reinterpret_cast<std::int64_t*>(fp[1]);
  ip = back;
  DISPATCH();
}
Jmp:
  JUMP(1);
Jpc : {
  std::int64_t holds = top;
  POP();
  if (holds != 0) NEXT(Jpc);
  JUMP(1);
}
JOdd : {
  std::int64_t holds = top & 1;
  POP();
  if (holds) NEXT(JOdd);
  JUMP(1);
}
  EACH1(ODD_JUMP, JOdd)
  EACH2(MOVE, Mov)
  ARITH(Add)
  ARITH(Sub)
  ARITH(Mul)
  ARITH(Div)
  COMPARE(Eq, ==)
  COMPARE(Ne, !=)
  COMPARE(Lt, <)
  COMPARE(Ge, >=)
  COMPARE(Gt, >)
  COMPARE(Le, <=)

overflow:
  Fail(RunErrors::Error::overflow, ip[1].origin, fp);
divisionByZero:
  Fail(RunErrors::Error::divisionByZero, ip[1].origin, fp);
stackOverflow:
  Fail(RunErrors::Error::stackOverflow, ip[1].origin, fp);
stepLimit:
  // Word 1 of a counted form need not be an origin, as in JOddL, where it is an operand; the
  // position is looked up from ip instead.
  Fail(RunErrors::Error::stepLimit, Threaded::StepAt(*program, ip), fp);
}

}  // namespace

void RunThreaded(const PCode::Code& code, bool fuse, const Options& options) {
  Stack stack(code);
  // One word is left below the first frame, so that sp, which starts at frame - 1, still points
  // into the stack.
  std::int64_t* frame = stack.Words() + 1;
  const void* const* handlers = Execute(nullptr, nullptr, nullptr);
  // A limit without symbols is not counted at all, while a limit of 0 is counted and stops at the
  // first counted statement.
  bool counting = options.maxSteps && options.symbols;
  stepsLeft = counting ? *options.maxSteps : 0;
  Threaded::Program program =
      Threaded::Translate(code, stack, frame, handlers, fuse,
                          counting ? handlers + static_cast<std::size_t>(Form::count) : nullptr,
                          options.symbols ? &options.symbols->statements : nullptr);
  // Must be set before Execute, since the error reports read it.
  running = {&code, options.symbols, &program};
  // The program's frame: no links, and its return ends the run.
  frame[0] = 0;
  // This 0 is the mark at which ThreadedCalls::Next ends the chain.
  frame[1] = 0;
  frame[2] = reinterpret_cast<std::int64_t>(program.Halt());
  Execute(&program, frame, stack.Words() + stack.Capacity());
}

void Run(const PCode::Code& code, const Options& options) {
  // The limit is kept for the whole process; without the option, whatever was set before stays.
  if (options.maxOutput) ProgramIO::LimitOutput(*options.maxOutput);
  RunThreaded(code, true, options);
}

std::string_view CalleeName(const PCode::Code& code, const PCode::Symbols* symbols, std::uint64_t index) noexcept {
  if (index >= code.instructions.size()) return "?";
  // The address of a CAL is the entry of the block it calls.
  const PCode::Block* block = PCode::BlockAt(code, static_cast<std::uint64_t>(code.instructions[index].address));
  if (!block || !symbols) return "?";
  // The block's place in code.blocks serves as the index into symbols->blocks, so both must be in
  // the same order. The view returned points into symbols.
  auto at = static_cast<std::size_t>(block - code.blocks.data());
  return at < symbols->blocks.size() ? std::string_view(symbols->blocks[at].name) : std::string_view("?");
}

bool PlainCalls::Next(RunErrors::Call& call) noexcept {
  if (words_[frame_ + 1] == 0) return false;  // the program's frame: no dynamic link
  // The return index is one past the CAL: a call at 12 stored 13. A 0 would make back - 1 wrap
  // round, so it ends the chain.
  auto back = static_cast<std::uint64_t>(words_[frame_ + 2]);
  if (back == 0) return false;
  call = {CalleeName(code_, symbols_, back - 1), PCode::OriginOf(code_, back - 1)};
  frame_ = static_cast<std::uint64_t>(words_[frame_ + 1]);
  return true;
}

}  // namespace Machine
