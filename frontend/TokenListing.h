#pragma once

#include "frontend/Source.h"

// `korvel tokens`: one token a line, "LINE:COL KIND TEXT", on standard
// output. The scanner's mistakes are reported as it meets them; the result
// tells whether there was any.
bool ListTokens(const Frontend::Source& source);
