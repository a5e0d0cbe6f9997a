// A compilation's table of identifiers: each distinct spelling becomes one
// Syntax::Name, so the scope check compares names by address and finds a
// name's binding without a search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tree/Syntax.h"

namespace Names {

// How many of a name's characters a message shows: a generated name can be
// of any length.
inline int ShownLength(const Syntax::Name* name) noexcept {
  return static_cast<int>(name->length < 64 ? name->length : 64);
}

class Table {
public:
  Table() : slots_(1024) {}

  // The one Name for this spelling; its text stays where it is (in the source).
  Syntax::Name* Intern(const char* text, std::uint32_t length);

private:
  Syntax::Name* NewName();
  void Grow();

  // Open addressing, at most half full, so a probe ends soon.
  std::vector<Syntax::Name*> slots_;
  std::size_t used_ = 0;
  // Names outlive the trees of the procedures that mention them, which a
  // check gives back as it goes, so they are kept apart, in blocks of their own.
  static constexpr std::size_t namesPerBlock = 4096;
  std::vector<std::unique_ptr<Syntax::Name[]>> blocks_;
  std::size_t usedInBlock_ = namesPerBlock;
};

}  // namespace Names
