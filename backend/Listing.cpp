#include "backend/Listing.h"

#include <cstring>
#include <string>
#include <vector>

#include "textio/Decimal.h"
#include "textio/STextIO.h"

namespace Listing {
namespace {

// `value` in decimal, right-justified with blanks in a field of `width`
// (wider when it needs more); returns the end.
char* Column(char* at, bool negative, std::uint64_t magnitude, int width) noexcept {
  char digits[24];
  char* first = DecimalBefore(digits + sizeof digits, negative, magnitude);
  auto length = static_cast<int>(digits + sizeof digits - first);
  for (int pad = length; pad < width; ++pad) *at++ = ' ';
  std::memcpy(at, first, static_cast<std::size_t>(length));
  return at + length;
}

// The widest line: an index and an address of 20 characters each, a level of
// 10, the mnemonic, three blanks and the line end.
static_assert(20 + 1 + PCode::mnemonicLength + 1 + 10 + 1 + 20 + 1 <= lineCapacity);

}  // namespace

std::size_t Format(char* line, std::uint64_t index, const PCode::Instruction& instruction) noexcept {
  char* at = Column(line, false, index, 5);
  *at++ = ' ';
  std::memcpy(at, PCode::Mnemonic(instruction.op), PCode::mnemonicLength);
  at += PCode::mnemonicLength;
  *at++ = ' ';
  at = Column(at, false, instruction.level, 3);
  *at++ = ' ';
  std::int64_t a = instruction.address;
  at = Column(at, a < 0, a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a), 6);
  return static_cast<std::size_t>(at - line);
}

void Write(const PCode::Code& code) {
  char line[lineCapacity];
  for (std::uint64_t i = 0; i < code.instructions.size(); ++i) {
    std::size_t length = Format(line, i, code.instructions[i]);
    line[length++] = '\n';
    STextIO::WriteString({line, length});
  }
}

namespace {

class SourceListing {
public:
  SourceListing(const PCode::Code& code, const PCode::Symbols& symbols, std::string_view source)
      : code_(code), symbols_(symbols), source_(source), labels_(code.instructions.size(), 0) {
    // A byte-order mark is no text of the first line, as messages have it.
    if (source_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    // Number the jumps' targets within bodies in the order of the code.
    for (const PCode::Instruction& in : code.instructions)
      if ((in.op == PCode::Op::JMP || in.op == PCode::Op::JPC) && Target(in) < labels_.size() && !EntryAt(Target(in)))
        labels_[Target(in)] = 1;
    std::uint32_t count = 0;
    for (std::uint32_t& label : labels_)
      if (label) label = ++count;
  }

  void Write() {
    for (std::uint64_t i = 0; i < code_.instructions.size(); ++i) {
      SourceUpTo(LineOf(i));
      Label(i);
      Instruction(i);
    }
    SourceUpTo(UINT32_MAX);
  }

private:
  static std::uint64_t Target(const PCode::Instruction& in) noexcept { return static_cast<std::uint64_t>(in.address); }

  // The block whose INT is at `index`, or nullptr.
  const PCode::BlockSymbols* EntryAt(std::uint64_t index) const noexcept {
    const PCode::Block* block = PCode::BlockAt(code_, index);
    return block ? &symbols_.blocks[static_cast<std::size_t>(block - code_.blocks.begin())] : nullptr;
  }

  std::uint32_t LineOf(std::uint64_t index) const noexcept {
    std::uint32_t b = PCode::BlockOf(code_, symbols_, index);
    if (b == PCode::noBlock) return 0;
    const PCode::BlockSymbols& block = symbols_.blocks[b];
    std::uint64_t entry = code_.blocks[b].entry;
    if (index < entry) return block.where.Line();
    if (index == block.exit) return block.end.Line();
    if (index == entry) return LineOf(index + 1);
    const PCode::StatementSymbol* s = PCode::StatementAt(symbols_, index);
    return s ? s->start.Line() : 0;
  }

  // The source's lines up to `line`, those not yet written.
  void SourceUpTo(std::uint32_t line) {
    while (next_ <= line && at_ < source_.size()) {
      std::size_t end = source_.find('\n', at_);
      if (end == std::string_view::npos) end = source_.size();
      std::string_view text = source_.substr(at_, end - at_);
      if (text.ends_with('\r')) text.remove_suffix(1);  // a CR LF line end is one line end
      WriteDecimal(false, next_, 5);
      STextIO::WriteString(" | ");
      STextIO::WriteString(text);
      STextIO::WriteLn();
      at_ = end + 1;
      ++next_;
    }
  }

  void Label(std::uint64_t index) {
    std::string_view name = LabelAt(index);
    if (name.empty()) return;
    STextIO::WriteString("      ");
    STextIO::WriteString(name);
    STextIO::WriteString(":\n");
  }

  // The label of the instruction at `index`: its block's name at a block's
  // INT, ".LN" at another target of a jump, "" elsewhere.
  std::string_view LabelAt(std::uint64_t index) {
    if (index >= labels_.size()) return {};
    if (const PCode::BlockSymbols* block = EntryAt(index)) return PCode::Label(*block);
    if (!labels_[index]) return {};
    char digits[24];
    char* first = DecimalBefore(digits + sizeof digits, false, labels_[index]);
    label_.assign(".L");
    label_.append(first, digits + sizeof digits);
    return label_;
  }

  void Instruction(std::uint64_t index) {
    const PCode::Instruction& in = code_.instructions[index];
    char line[lineCapacity];
    STextIO::WriteString({line, Format(line, index, in)});
    std::string_view named = Named(index, in);
    if (!named.empty()) {
      STextIO::WriteString("  ");
      STextIO::WriteString(named);
    }
    STextIO::WriteLn();
  }

  // What the instruction at `index` names, or "".
  std::string_view Named(std::uint64_t index, const PCode::Instruction& in) {
    const PCode::Reference* r = PCode::ReferenceAt(symbols_, index);
    switch (in.op) {
      case PCode::Op::LIT:
        if (const PCode::ConstantSymbol* c = r ? PCode::ConstantOf(symbols_, *r) : nullptr) return c->name;
        return {};
      case PCode::Op::OPR: {
        const char* name = PCode::OperationName(in.address);
        return name ? name : "";
      }
      case PCode::Op::LOD:
      case PCode::Op::STO:
        if (const PCode::VariableSymbol* v = r ? PCode::VariableOf(symbols_, *r) : nullptr) return v->name;
        return {};
      case PCode::Op::CAL: return r && r->block < symbols_.blocks.size() ? PCode::Label(symbols_.blocks[r->block]) : "";
      case PCode::Op::JMP:
      case PCode::Op::JPC: return LabelAt(Target(in));
      case PCode::Op::INT: return {};
    }
    return {};
  }

  const PCode::Code& code_;
  const PCode::Symbols& symbols_;
  std::string_view source_;
  std::vector<std::uint32_t> labels_;  // a jump's target's number, 0 for no label
  std::string label_;
  std::size_t at_ = 0;      // where the next line of the source starts
  std::uint32_t next_ = 1;  // its number
};

}  // namespace

void WriteWithSource(const PCode::Code& code, const PCode::Symbols& symbols, std::string_view source) {
  SourceListing(code, symbols, source).Write();
}

}  // namespace Listing
