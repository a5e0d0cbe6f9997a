#include "textio/Strings.h"

#include <cstring>

namespace Strings {

void Concat(std::string_view a, std::string_view b, char* d, std::size_t capacity) noexcept {
  std::size_t fromA = a.size() < capacity ? a.size() : capacity;
  std::size_t fromB = b.size() < capacity - fromA ? b.size() : capacity - fromA;
  // b first: when b is d, a's copy would overwrite it; when a is d, a is already in place.
  std::memmove(d + fromA, b.data(), fromB);
  std::memmove(d, a.data(), fromA);
  if (fromA + fromB < capacity) d[fromA + fromB] = '\0';
}

}  // namespace Strings
