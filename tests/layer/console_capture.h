#pragma once

#include <functional>
#include <string>

// What `write` puts on standard output, flushed; standard output is restored after.
std::string CaptureOutput(const std::function<void()>& write);

// Runs `read` with standard input holding `input`.
void WithInput(const std::string& input, const std::function<void()>& read);
