// The programs beside korvel that hold what korvel itself must not load:
// korvel-native (LLVM), korvel-debug (line editing), korvel-dap and
// korvel-lsp (JSON), korvel-fmt. korvel hands a command to its program.
#pragma once

#include <string>
#include <vector>

// Runs korvel's directory's program `name` in this process's place with
// `arguments`; returns only when it cannot, after saying why.
void RunCompanion(const char* name, const std::vector<std::string>& arguments);
