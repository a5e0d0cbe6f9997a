// The native back end lives in a program of its own, korvel-native, so that
// korvel itself never loads the code generator's libraries. korvel hands it
// the whole command line.
#pragma once

#include <string>
#include <vector>

// Runs korvel-native, found beside this program's own executable (never
// through PATH), with `arguments`; returns only when that cannot be done,
// after saying why on standard error.
void RunNativeBackEnd(const std::vector<std::string>& arguments);
