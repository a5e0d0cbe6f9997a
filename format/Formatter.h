// The canonical layout of a PL/0 program: keywords in lower case, two spaces
// a level of nesting, one statement a line, `begin` at the end of the line
// that opens it and `end` under that line's start, a space on each side of
// every binary operator and after every comma, and every comment where it
// stands. The result has the same tokens in the same order, so it means the
// same; formatting it again gives it back unchanged. The README lists the
// rules.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/Diagnostics.h"
#include "frontend/Source.h"

namespace Format {

// The whole source laid out, in `formatted`. A source with mistakes is not
// formatted: false, its errors sent to `sink` as a compilation sends them
// (its warnings too, which do not stop the formatting).
bool Program(const Frontend::Source& source, std::string& formatted, Diagnostics::Sink& sink);

// The source's bytes [start, end) replaced by `text`.
struct Edit {
  std::size_t start;
  std::size_t end;
  std::string text;
};

// The lines that the bytes [first, last) of the source touch, laid out as
// Program lays them out within the whole: one edit of whole lines, widened
// where the layout joins or splits a line at the range's edge, so that the
// lines around it are left as they are. False with the errors in `sink`, as
// Program.
bool Range(const Frontend::Source& source, std::size_t first, std::size_t last, Edit& edit, Diagnostics::Sink& sink);

}  // namespace Format
