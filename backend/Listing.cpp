#include "backend/Listing.h"

#include <cstring>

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

}  // namespace Listing
