// Texts in fixed-capacity buffers end at the first NUL, or fill the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
std::string_view TextOf(const char (&buffer)[N]) noexcept {
  return {buffer, ::strnlen(buffer, N)};
}
