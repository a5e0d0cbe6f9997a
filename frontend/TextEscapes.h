// Text made safe for the quoted strings of the formats that other tools read:
// JSON and Graphviz's DOT. Both want UTF-8, so a byte that is not part of a
// well-formed UTF-8 sequence becomes U+FFFD; the quotes and backslashes are
// escaped, and the control characters as each format allows.
#pragma once

#include <string>
#include <string_view>

namespace TextEscapes {

// `text` as a JSON string, its quotes included, appended to `out`: a control
// character as \n, \t, ... or \u00XX.
void AppendJson(std::string& out, std::string_view text);

// `text` as a DOT quoted string, its quotes included, appended to `out`: a
// line end as \n (a centred line break in a label), any other control
// character as U+FFFD.
void AppendDot(std::string& out, std::string_view text);

}  // namespace TextEscapes
