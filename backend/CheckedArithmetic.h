// PL/0's arithmetic on 64-bit integers with its checks, in one place: the
// threaded machine's handlers, the plain machine and the native back end's
// folding of constants all take it, so they fail on the same operands with
// the same error. Each step writes its result only when it succeeds.
//
// The machine's handlers are its hot path: these stay inline, and a caller
// that switches over the outcome compiles to one test and jump for each
// error the step can give (none for an error it cannot).
#pragma once

#include <cstdint>

#include "backend/RunErrors.h"

namespace Checked {

enum class Outcome : std::uint8_t { ok, overflow, divisionByZero };

constexpr RunErrors::Error ErrorOf(Outcome failed) noexcept {
  return failed == Outcome::divisionByZero ? RunErrors::Error::divisionByZero : RunErrors::Error::overflow;
}

constexpr Outcome Overflows(bool overflows) noexcept { return overflows ? Outcome::overflow : Outcome::ok; }

[[gnu::always_inline]] constexpr Outcome Add(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
  return Overflows(__builtin_add_overflow(a, b, &r));
}
[[gnu::always_inline]] constexpr Outcome Subtract(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
  return Overflows(__builtin_sub_overflow(a, b, &r));
}
[[gnu::always_inline]] constexpr Outcome Multiply(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
#if defined(__wasm__)
  // WebAssembly has no multiply that tells of an overflow, so the builtin
  // multiplies in 128 bits by a call; factors of 32 bits, the common case,
  // cannot overflow.
  if (a == static_cast<std::int32_t>(a) && b == static_cast<std::int32_t>(b)) {
    r = a * b;
    return Outcome::ok;
  }
#endif
  return Overflows(__builtin_mul_overflow(a, b, &r));
}
// Truncates toward zero. The most negative value over -1 is the one quotient
// that does not fit; x / -1 is worked out as -x, which the processor's
// division would trap on for that value.
[[gnu::always_inline]] constexpr Outcome Divide(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
  if (b == 0) return Outcome::divisionByZero;
  if (b == -1) {
    if (a == INT64_MIN) return Outcome::overflow;
    r = -a;
    return Outcome::ok;
  }
  r = a / b;
  return Outcome::ok;
}
[[gnu::always_inline]] constexpr Outcome Negate(std::int64_t a, std::int64_t& r) noexcept {
  if (a == INT64_MIN) return Outcome::overflow;
  r = -a;
  return Outcome::ok;
}

}  // namespace Checked
