// The table of identifiers: each distinct spelling becomes one Syntax::Name,
// so the scope check compares names by address and finds a name's binding
// without a search.
#pragma once

#include <cstdint>

#include "tree/Syntax.h"

namespace Names {

// Empties the table, for a new source.
void Reset();

// The one Name for this spelling; its text stays where it is (in the source).
Syntax::Name* Intern(const char* text, std::uint32_t length);

}  // namespace Names
