#pragma once

#include "frontend/Source.h"

// `korvel tokens`: one token a line, "LINE:COL KIND TEXT", on standard
// output; with `json`, a JSON array of one object a token, one a line:
// {"line":L,"column":C,"kind":"KIND","text":"TEXT"}. The scanner's mistakes
// are reported as it meets them (the array is still closed); the result
// tells whether there was any.
bool ListTokens(const Frontend::Source& source, bool json = false);
