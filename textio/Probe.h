// Looks at 16 bytes at once, for the short texts of a line-by-line loop: a
// short line is found, measured and copied without a library call.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Probe {

constexpr unsigned width = 16;

// Bit i is set when p[i] is `byte`, for the `width` bytes at p, which must
// all be readable.
inline unsigned Matches(const void* p, char byte) noexcept {
#if defined(__SSE2__)
  __m128i bytes = _mm_loadu_si128(static_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
#else
  unsigned bits = 0;
  for (unsigned i = 0; i < width; ++i) bits |= (static_cast<const char*>(p)[i] == byte ? 1u : 0u) << i;
  return bits;
#endif
}

// Copies `width` bytes, whatever part of them is wanted: one move.
inline void Copy(void* to, const void* from) noexcept { std::memcpy(to, from, width); }

// Copies a text of `length` < `width` bytes and a NUL after it, in one store
// of `width` bytes (the rest NULs too): a reader of the text that loads it
// whole then gets it from that one store, without waiting.
inline void CopyText(void* to, const void* from, unsigned length) noexcept {
#if defined(__SSE2__)
  // Read at 16 - length, this gives `length` bytes of ones and then zeros.
  alignas(32) static constexpr unsigned char keep[2 * width] = {
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  __m128i bytes = _mm_loadu_si128(static_cast<const __m128i*>(from));
  __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + width - length));
  _mm_storeu_si128(static_cast<__m128i*>(to), _mm_and_si128(bytes, kept));
#else
  std::memcpy(to, from, length);
  std::memset(static_cast<char*>(to) + length, 0, width - length);
#endif
}

}  // namespace Probe
