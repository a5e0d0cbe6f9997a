// A place in a PL/0 source: line and column, both from 1, a column counting
// bytes (a tab is one). It packs into the one word that a tree node keeps as
// its origin (Belvano's Origin).
#pragma once

#include <compare>
#include <cstdint>

namespace Syntax {

class Position {
public:
  constexpr Position() noexcept = default;
  constexpr Position(std::uint32_t line, std::uint32_t column) noexcept
      : word_(static_cast<std::uint64_t>(line) << 32 | column) {}
  static constexpr Position FromWord(std::uint64_t word) noexcept {
    Position p;
    p.word_ = word;
    return p;
  }

  constexpr std::uint32_t Line() const noexcept { return static_cast<std::uint32_t>(word_ >> 32); }
  constexpr std::uint32_t Column() const noexcept { return static_cast<std::uint32_t>(word_); }
  constexpr std::uint64_t Word() const noexcept { return word_; }
  // The place `columns` bytes further on the same line: the end of a token.
  constexpr Position Plus(std::uint32_t columns) const noexcept { return Position(Line(), Column() + columns); }
  friend constexpr auto operator<=>(Position, Position) = default;

private:
  std::uint64_t word_ = 0;  // line in the high half, so positions order as words
};

}  // namespace Syntax
