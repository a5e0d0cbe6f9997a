// Asking for the source file's name. The name is validated, completed and
// written back, and goes no further: the listing opens "test1.pl0".
#pragma once

#include <cstdint>
#include <string_view>

extern char theFileName[129];    // the answer; in the completing form, the completed name
extern std::uint32_t thelength;  // the answer's length as read, before completion

// Prompt, read, echo at once; an empty answer leaves through HALT(-1).
void EchoingDialogue();

// Prompt, read; an empty answer leaves, a name ending in "." gets "pl0" unless
// it is longer than 124 characters, which halts; the name is written on its
// own line.
void CompletingDialogue(std::string_view prompt);
