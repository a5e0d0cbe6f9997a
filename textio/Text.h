// Texts in fixed-capacity buffers end at the first NUL, or fill the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
std::string_view TextOf(const char (&buffer)[N]) noexcept {
  return {buffer, ::strnlen(buffer, N)};
}

// Stores `text` in a buffer of `capacity`, cut to fit, NUL-ended when shorter.
inline void StoreText(char* buffer, std::size_t capacity, const char* text, std::size_t length) noexcept {
  if (length > capacity) length = capacity;
  std::memmove(buffer, text, length);
  if (length < capacity) buffer[length] = '\0';
}
