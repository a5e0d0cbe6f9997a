// From p-code to the threaded form: one pass marks where jumps land, so that
// no superinstruction swallows a landing place; a second picks, at each
// instruction, the longest shape that fits and emits it; jumps and the cells
// of constants are resolved at the end, when the stream and the cells have
// stopped growing.
//
// The jump that closes a while loop becomes a copy of the loop's condition
// that goes back to the body while the condition holds and falls through out
// of the loop, so that a turn of the loop costs no jump of its own.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "backend/Stack.h"
#include "backend/Steps.h"
#include "backend/Threaded.h"
#include "textio/Runtime.h"

namespace Threaded {
namespace {

using PCode::Op;

// A value that a superinstruction can reach without the stack.
struct Operand {
  enum Kind { none, local, global, constant } kind = none;
  std::int64_t value = 0;  // the place in the frame, or the constant
};

// First forms of the families, by arithmetic operation (add, subtract,
// multiply, divide) and comparison (equal ... lessOrEqual): indexed by the
// operation less the first of its kind, so in p-code order (PCode.h).
struct ArithFamily {
  Form onStack, withOperand, push, set, store;
};
constexpr ArithFamily arith[] = {
    {Form::Add, Form::AddL, Form::PushAddLL, Form::SetAddLLL, Form::StoAddLL},
    {Form::Sub, Form::SubL, Form::PushSubLL, Form::SetSubLLL, Form::StoSubLL},
    {Form::Mul, Form::MulL, Form::PushMulLL, Form::SetMulLLL, Form::StoMulLL},
    {Form::Div, Form::DivL, Form::PushDivLL, Form::SetDivLLL, Form::StoDivLL},
};
struct CompareFamily {
  Form onStack, jump, jumpWithOperand, jumpWithTwo;
};
constexpr CompareFamily compare[] = {
    {Form::Eq, Form::JEq, Form::JEqL, Form::JEqLL}, {Form::Ne, Form::JNe, Form::JNeL, Form::JNeLL},
    {Form::Lt, Form::JLt, Form::JLtL, Form::JLtLL}, {Form::Ge, Form::JGe, Form::JGeL, Form::JGeLL},
    {Form::Gt, Form::JGt, Form::JGtL, Form::JGtLL}, {Form::Le, Form::JLe, Form::JLeL, Form::JLeLL},
};
static_assert(std::size(arith) == PCode::divide - PCode::add + 1, "a family for each arithmetic operation");
static_assert(arith[PCode::add - PCode::add].onStack == Form::Add &&
                  arith[PCode::subtract - PCode::add].onStack == Form::Sub &&
                  arith[PCode::multiply - PCode::add].onStack == Form::Mul &&
                  arith[PCode::divide - PCode::add].onStack == Form::Div &&
                  arith[PCode::divide - PCode::add].store == Form::StoDivLL,
              "the arithmetic families in p-code order");
static_assert(std::size(compare) == PCode::lessOrEqual - PCode::equal + 1, "a family for each comparison");
static_assert(compare[PCode::equal - PCode::equal].onStack == Form::Eq &&
                  compare[PCode::notEqual - PCode::equal].onStack == Form::Ne &&
                  compare[PCode::less - PCode::equal].onStack == Form::Lt &&
                  compare[PCode::greaterOrEqual - PCode::equal].onStack == Form::Ge &&
                  compare[PCode::greater - PCode::equal].onStack == Form::Gt &&
                  compare[PCode::lessOrEqual - PCode::equal].onStack == Form::Le &&
                  compare[PCode::lessOrEqual - PCode::equal].jumpWithTwo == Form::JLeLL,
              "the comparison families in p-code order, where op ^ 1 finds the opposite");

class Translator {
public:
  Translator(const PCode::Code& code, const Stack& stack, std::int64_t* globals, const void* const* handlers,
             bool fuse, const void* const* counted, const std::vector<PCode::StatementSymbol>* statements)
      : code_(code), in_(code.instructions), stack_(stack), globals_(globals), handlers_(handlers), fuse_(fuse),
        counted_(statements ? counted : nullptr), statements_(statements), landing_(in_.size() + 1) {}

  Program Translate() {
    if (counted_) {  // a step's instruction stays the start of one
      stepAt_ = Steps::Starts(code_, *statements_);
      for (std::uint64_t i = 0; i < stepAt_.size(); ++i)
        if (stepAt_[i]) Land(static_cast<std::int64_t>(i));
    }
    for (std::uint64_t i = 0; i < in_.size(); ++i) {
      const PCode::Instruction& in = in_[i];
      if (in.op == Op::JMP || in.op == Op::JPC) Land(in.address);
      if (in.op == Op::CAL) Land(in.address + 1);  // a call goes past its callee's INT
      if (std::uint64_t jpc = LoopCondition(i)) Land(static_cast<std::int64_t>(jpc + 1));
    }
    for (std::uint64_t i = 0; i < in_.size();) {
      if (landing_[i]) landings_.push_back({i, out_.words.size()});
      while (nextBlock_ < code_.blocks.size() && code_.blocks[nextBlock_].entry <= i)
        level_ = code_.blocks[nextBlock_++].level;
      i += Instruction(i);
    }
    Emit(Form::Halt, {});
    for (const Fixup& f : fixups_) out_.words[f.word].target = out_.words.data() + PlaceOf(f.index);
    FillConstantCells();
    return std::move(out_);
  }

private:
  static constexpr std::uint64_t none = UINT64_MAX;
  static constexpr std::size_t noWord = SIZE_MAX;

  struct Landing {
    std::uint64_t index;  // of a p-code instruction where something lands
    std::size_t word;     // of its translation
  };
  struct Fixup {
    std::size_t word;     // that holds a target
    std::uint64_t index;  // the p-code instruction it goes to
  };
  // An operand as Emit takes it: a word, or one that is filled in at the end
  // (a constant's word holds the constant until then).
  struct Slot {
    enum Later : std::uint8_t { nothing, target, cell };
    Slot(Word w) : word(w) {}  // implicit: most operands are plain words
    Slot(Later l, std::uint64_t i) : later(l), index(i) {}
    Word word{};
    Later later = nothing;
    std::uint64_t index = 0;  // the p-code instruction a target goes to
  };

  // Emits the translation of the instructions from `i` on; returns how many it took.
  std::uint64_t Instruction(std::uint64_t i) {
    if (fuse_ && LoopBack(i)) return 1;
    return Translated(i);
  }
  std::uint64_t Translated(std::uint64_t i) {
    if (counted_) countNext_ = stepAt_[i];
    if (fuse_) {
      if (std::uint64_t taken = Superinstruction(i)) return taken;
    }
    Plain(i);
    return 1;
  }

  // When the instruction at `i` is the jump back to the top of a while loop
  // whose condition ends in a comparison: the condition's JPC, else 0.
  std::uint64_t LoopCondition(std::uint64_t i) const {
    const PCode::Instruction& in = in_[i];
    if (in.op != Op::JMP || in.address < 0 || static_cast<std::uint64_t>(in.address) >= i) return 0;
    // A condition is an expression: no jump until its own JPC, which leaves the loop.
    std::uint64_t jpc = static_cast<std::uint64_t>(in.address);
    while (jpc < i && in_[jpc].op != Op::JPC && in_[jpc].op != Op::JMP && in_[jpc].op != Op::CAL) ++jpc;
    bool closes = jpc > static_cast<std::uint64_t>(in.address) && jpc < i && in_[jpc].op == Op::JPC &&
                  in_[jpc].address == static_cast<std::int64_t>(i + 1) && PCode::IsComparison(Operation(jpc - 1));
    return closes ? jpc : 0;
  }

  // The condition again, its comparison turned round and its jump going to
  // the body: the loop goes on when it holds and falls through when not.
  bool LoopBack(std::uint64_t i) {
    std::uint64_t jpc = LoopCondition(i);
    if (!jpc) return false;
    auto from = static_cast<std::uint64_t>(in_[i].address);
    if (!Fits(from, jpc + 1 - from)) return false;
    turned_ = jpc;
    for (std::uint64_t k = from; k <= jpc;) k += Translated(k);
    turned_ = none;
    return true;
  }

  std::uint64_t Superinstruction(std::uint64_t i) {
    Operand x = Source(i), y = Source(i + 1);
    if (x.kind == Operand::none) return ShortForms(i);
    // x y op STO, x y cmp JPC, x y op
    if (y.kind != Operand::none && Fits(i, 3)) {
      std::int64_t op = Operation(i + 2);
      if (PCode::IsArithmetic(op)) {
        const ArithFamily& family = arith[op - PCode::add];
        Operand d = Destination(i + 3);
        if (d.kind != Operand::none && Fits(i, 4)) {
          Emit(Variant(family.set, Modes(d, x, y)), {Origin(i + 2), Cell(d), Cell(x), Cell(y)});
          return 4;
        }
        Emit(Variant(family.push, Modes(x, y)), {Origin(i + 2), Cell(x), Cell(y)});
        return 3;
      }
      if (PCode::IsComparison(op) && IsJpc(i + 3) && Fits(i, 4)) {
        Emit(Variant(Comparison(op, i + 3).jumpWithTwo, Modes(x, y)), {Cell(x), Cell(y), Target(i + 3)});
        return 4;
      }
    }
    if (Fits(i, 2)) {
      std::int64_t op = Operation(i + 1);
      // x odd JPC
      if (op == PCode::odd && IsJpc(i + 2) && Fits(i, 3)) {
        Emit(Variant(Form::JOddL, Modes(x)), {Cell(x), Target(i + 2)});
        return 3;
      }
      // y op STO, y op
      if (PCode::IsArithmetic(op)) {
        const ArithFamily& family = arith[op - PCode::add];
        Operand d = Destination(i + 2);
        if (d.kind != Operand::none && Fits(i, 3)) {
          Emit(Variant(family.store, Modes(d, x)), {Origin(i + 1), Cell(d), Cell(x)});
          return 3;
        }
        Emit(Variant(family.withOperand, Modes(x)), {Origin(i + 1), Cell(x)});
        return 2;
      }
      // y cmp JPC
      if (PCode::IsComparison(op) && IsJpc(i + 2) && Fits(i, 3)) {
        Emit(Variant(Comparison(op, i + 2).jumpWithOperand, Modes(x)), {Cell(x), Target(i + 2)});
        return 3;
      }
      // x STO
      Operand d = Destination(i + 1);
      if (d.kind != Operand::none) {
        Emit(Variant(Form::MovLL, Modes(d, x)), {Cell(d), Cell(x)});
        return 2;
      }
    }
    return 0;
  }

  // cmp JPC, odd JPC
  std::uint64_t ShortForms(std::uint64_t i) {
    if (!Fits(i, 2) || !IsJpc(i + 1)) return 0;
    std::int64_t op = Operation(i);
    if (PCode::IsComparison(op)) {
      Emit(Comparison(op, i + 1).jump, {Target(i + 1)});
      return 2;
    }
    if (op == PCode::odd) {
      Emit(Form::JOdd, {Target(i + 1)});
      return 2;
    }
    return 0;
  }

  void Plain(std::uint64_t i) {
    const PCode::Instruction& in = in_[i];
    switch (in.op) {
      case Op::LIT: Emit(Form::PushK, {Value(in.address)}); return;
      case Op::LOD: Variable(Form::PushL, Form::PushG, Form::PushN, in); return;
      case Op::STO: Variable(Form::StoL, Form::StoG, Form::StoN, in); return;
      case Op::INT: Emit(Form::Int, {Count(static_cast<std::uint64_t>(in.address))}); return;
      case Op::JMP: Emit(Form::Jmp, {Target(i)}); return;
      case Op::JPC: Emit(Form::Jpc, {Target(i)}); return;
      case Op::CAL: Call(i); return;
      case Op::OPR: break;
    }
    std::int64_t op = in.address;
    if (PCode::IsArithmetic(op))
      Emit(arith[op - PCode::add].onStack, {Origin(i)});
    else if (PCode::IsComparison(op))
      Emit(compare[op - PCode::equal].onStack, {});
    else if (op == PCode::negate)
      Emit(Form::Neg, {Origin(i)});
    else if (op == PCode::odd)
      Emit(Form::Odd, {});
    else if (op == PCode::read)
      Emit(Form::Read, {Origin(i)});
    else if (op == PCode::write)
      Emit(Form::Write, {WriteOrigin(i)});
    else
      Emit(Form::Ret, {});
  }

  void Variable(Form local, Form global, Form outer, const PCode::Instruction& in) {
    Operand place = Place(in);
    if (place.kind == Operand::local)
      Emit(local, {Value(place.value)});
    else if (place.kind == Operand::global)
      Emit(global, {Cell(place)});
    else
      Emit(outer, {Count(in.level), Value(in.address)});
  }

  // The callee's frame is laid out by the call itself, which then goes on
  // past the callee's INT.
  void Call(std::uint64_t i) {
    const PCode::Instruction& in = in_[i];
    auto entry = static_cast<std::uint64_t>(in.address);
    if (entry >= in_.size() || in_[entry].op != Op::INT)
      throw Runtime::Error("malformed code: the call at %llu goes to no INT", static_cast<unsigned long long>(i));
    Word height = Count(stack_.HeightOf(entry));
    Word frame = Count(static_cast<std::uint64_t>(in_[entry].address));
    Word origin = Origin(i);
    Slot callee{Slot::target, entry + 1};
    if (in.level <= 1)
      Emit(in.level == 0 ? Form::Cal0 : Form::Cal1, {origin, height, frame, callee});
    else
      Emit(Form::CalN, {origin, height, frame, callee, Count(in.level)});
    out_.calls.push_back({out_.words.size(), i});
  }

  // The position of the write statement whose OPR is at `i`: the last
  // statement that starts at or before it, since an expression holds none.
  Word WriteOrigin(std::uint64_t i) const {
    Word w;
    w.origin = 0;
    if (!statements_) return w;
    auto after = std::upper_bound(statements_->begin(), statements_->end(), i,
                                  [](std::uint64_t index, const PCode::StatementSymbol& s) { return index < s.first; });
    if (after != statements_->begin()) w.origin = std::prev(after)->start.Word();
    return w;
  }

  // What the instruction at `i` gives as an operand: a LIT, or a LOD of the
  // current frame or of the program's.
  Operand Source(std::uint64_t i) const {
    if (i >= in_.size()) return {};
    if (in_[i].op == Op::LIT) return {Operand::constant, in_[i].address};
    return in_[i].op == Op::LOD ? Place(in_[i]) : Operand{};
  }
  Operand Destination(std::uint64_t i) const {
    return i < in_.size() && in_[i].op == Op::STO ? Place(in_[i]) : Operand{};
  }
  Operand Place(const PCode::Instruction& in) const {
    if (in.level == level_) return {Operand::global, in.address};
    if (in.level == 0) return {Operand::local, in.address};
    return {};
  }

  std::int64_t Operation(std::uint64_t i) const {
    return i < in_.size() && in_[i].op == Op::OPR ? in_[i].address : -1;
  }
  bool IsJpc(std::uint64_t i) const { return i < in_.size() && in_[i].op == Op::JPC; }

  // True when the `n` instructions from `i` can be one: nothing lands inside.
  bool Fits(std::uint64_t i, std::uint64_t n) const {
    if (i + n > in_.size()) return false;
    for (std::uint64_t k = i + 1; k < i + n; ++k)
      if (landing_[k]) return false;
    return true;
  }

  static unsigned Modes(Operand a) { return a.kind == Operand::local ? 0 : 1; }
  static unsigned Modes(Operand a, Operand b) { return Modes(a) << 1 | Modes(b); }
  static unsigned Modes(Operand a, Operand b, Operand c) { return Modes(a) << 2 | Modes(b, c); }

  Slot Cell(Operand a) {
    Word w;
    if (a.kind == Operand::local) {
      w.offset = a.value;
    } else if (a.kind == Operand::global) {
      w.cell = globals_ + a.value;
    } else {
      w.value = a.value;
      Slot constant(w);
      constant.later = Slot::cell;
      return constant;
    }
    return w;
  }
  static Word Value(std::int64_t v) {
    Word w;
    w.value = v;
    return w;
  }
  static Word Count(std::uint64_t n) {
    Word w;
    w.count = n;
    return w;
  }
  // The family of the comparison before the JPC at `jpc`; the opposite one
  // where the jump is turned round (equal and notEqual, less and
  // greaterOrEqual, greater and lessOrEqual are pairs).
  const CompareFamily& Comparison(std::int64_t op, std::uint64_t jpc) const {
    return compare[(jpc == turned_ ? op ^ 1 : op) - PCode::equal];
  }

  // The position of the instruction at `i`. The pass asks in order, but for
  // the copies of loop conditions, which it finds the slow way.
  Word Origin(std::uint64_t i) {
    if (turned_ != none) {
      Word w;
      w.origin = PCode::OriginOf(code_, i);
      return w;
    }
    while (nextOrigin_ < code_.origins.size() && code_.origins[nextOrigin_].index < i) ++nextOrigin_;
    Word w;
    w.origin = nextOrigin_ < code_.origins.size() && code_.origins[nextOrigin_].index == i
                   ? code_.origins[nextOrigin_].where
                   : 0;
    return w;
  }
  // The target of the jump at `i`, filled in at the end.
  Slot Target(std::uint64_t i) const {
    return {Slot::target, i == turned_ ? i + 1 : static_cast<std::uint64_t>(in_[i].address)};
  }

  void Emit(Form form, std::initializer_list<Slot> operands) {
    std::size_t at = out_.words.size();
    Word h;
    h.handler = handlers_[static_cast<std::size_t>(form)];
    if (countNext_) {  // the first instruction of a counted statement
      h.handler = counted_[static_cast<std::size_t>(form)];
      out_.steps.push_back({at, countNext_});
      countNext_ = 0;
    }
    out_.words.push_back(h);
    for (const Slot& s : operands) {
      Word w = s.word;
      if (s.later == Slot::target) fixups_.push_back({out_.words.size(), s.index});
      if (s.later == Slot::cell) {  // its cell now, its address at the end
        out_.constants.push_back(s.word.value);
        w.count = lastConstantWord_;
        lastConstantWord_ = out_.words.size();
      }
      out_.words.push_back(w);
    }
    if (out_.words.size() - at != Length(form))
      throw Runtime::Error("translation: form %u has %zu words", static_cast<unsigned>(form), out_.words.size() - at);
  }

  // The cells move while they grow, so their addresses wait for the end.
  // Until then the words of constant operands are a chain from the last back
  // to the first, each holding the place of the one before: Emit makes each
  // one's cell as it emits the word, so the chain meets the cells in the
  // reverse of their order and needs no storage of its own.
  void FillConstantCells() {
    std::int64_t* cell = out_.constants.end();
    for (std::size_t word = lastConstantWord_; word != noWord;) {
      std::size_t before = out_.words[word].count;
      out_.words[word].cell = --cell;
      word = before;
    }
  }

  void Land(std::int64_t index) {
    if (index >= 0 && static_cast<std::uint64_t>(index) < landing_.size()) landing_[static_cast<std::uint64_t>(index)] = true;
  }
  std::size_t PlaceOf(std::uint64_t index) const {
    auto found = std::lower_bound(landings_.begin(), landings_.end(), index,
                                  [](const Landing& p, std::uint64_t i) { return p.index < i; });
    if (found == landings_.end() || found->index != index)
      throw Runtime::Error("malformed code: a jump to %llu", static_cast<unsigned long long>(index));
    return found->word;
  }

  const PCode::Code& code_;
  const MappedArray<PCode::Instruction>& in_;
  const Stack& stack_;
  std::int64_t* const globals_;
  const void* const* const handlers_;
  const bool fuse_;
  const void* const* const counted_;
  const std::vector<PCode::StatementSymbol>* const statements_;
  std::vector<std::uint64_t> stepAt_;  // Steps::Starts
  std::uint64_t countNext_ = 0;        // the position of the statement whose first instruction comes next
  std::vector<bool> landing_;  // p-code instructions that a jump or call goes to
  MappedArray<Landing> landings_;  // ascending index
  MappedArray<Fixup> fixups_;
  Program out_;
  std::size_t nextBlock_ = 0;
  std::uint32_t level_ = 0;  // of the block whose code is being translated
  std::size_t nextOrigin_ = 0;
  std::uint64_t turned_ = none;  // the JPC of the loop condition being copied, turned round
  std::size_t lastConstantWord_ = noWord;  // the chain's head
};

}  // namespace

Program Translate(const PCode::Code& code, const Stack& stack, std::int64_t* globals, const void* const* handlers,
                  bool fuse, const void* const* counted, const std::vector<PCode::StatementSymbol>* statements) {
  return Translator(code, stack, globals, handlers, fuse, counted, statements).Translate();
}

namespace {
const Mark* Find(const MappedArray<Mark>& marks, std::size_t word) noexcept {
  auto found = std::lower_bound(marks.begin(), marks.end(), word,
                                [](const Mark& m, std::size_t w) { return m.word < w; });
  return found != marks.end() && found->word == word ? &*found : nullptr;
}
}  // namespace

std::uint64_t CallReturningTo(const Program& program, const Word* back) noexcept {
  const Mark* m = Find(program.calls, static_cast<std::size_t>(back - program.Entry()));
  return m ? m->what : UINT64_MAX;
}

std::uint64_t StepAt(const Program& program, const Word* at) noexcept {
  const Mark* m = Find(program.steps, static_cast<std::size_t>(at - program.Entry()));
  return m ? m->what : 0;
}

}  // namespace Threaded
