#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/Text.h"

namespace Strings {

template <std::size_t N>
std::uint32_t Length(const char (&s)[N]) noexcept {
  return static_cast<std::uint32_t>(TextOf(s).size());
}

// d receives a followed by b, cut to d's capacity; a or b may be d itself.
void Concat(std::string_view a, std::string_view b, char* d, std::size_t capacity) noexcept;
template <std::size_t NA, std::size_t NB, std::size_t ND>
void Concat(const char (&a)[NA], const char (&b)[NB], char (&d)[ND]) noexcept {
  Concat(TextOf(a), TextOf(b), d, ND);
}

}  // namespace Strings
