// How -w, -Werror and --color reach the front end's messages: korvel and
// korvel-native read them alike.
#pragma once

#include "driver/CommandLine.h"
#include "frontend/Diagnostics.h"

namespace Messages {

inline Diagnostics::Warnings WarningsOf(const CommandLine::Request& request) noexcept {
  switch (request.warnings) {
    case CommandLine::Warnings::shown: return Diagnostics::Warnings::shown;
    case CommandLine::Warnings::off: return Diagnostics::Warnings::off;
    case CommandLine::Warnings::errors: return Diagnostics::Warnings::errors;
  }
  return Diagnostics::Warnings::shown;
}

// Decided once, for standard error, before the first message.
inline void ChooseColour(const CommandLine::Request& request) noexcept {
  switch (request.colour) {
    case CommandLine::Colour::automatic: Diagnostics::ChooseColour(Diagnostics::Colour::automatic); return;
    case CommandLine::Colour::always: Diagnostics::ChooseColour(Diagnostics::Colour::always); return;
    case CommandLine::Colour::never: Diagnostics::ChooseColour(Diagnostics::Colour::never); return;
  }
}

}  // namespace Messages
