/*
 * Draws the debugger session's stack as text, innermost frame first and, within a frame, from the
 * highest address down to its base. DrawStack takes the frames from the session and works out
 * where each one ends, since a frame knows just its base. The helpers above it turn link addresses
 * back into frame numbers and lay out the cells.
 */
#include "debugger/StackDrawing.h"

#include <cstdio>
#include <vector>

namespace Terminal {
namespace {

// Which frame, by number, starts at `base`: "#1 q"; "" when none does.
std::string FrameAt(const std::vector<Debugger::Frame>& frames, std::uint64_t base) {
  for (std::size_t k = 0; k < frames.size(); ++k)
    if (frames[k].base == base) return "#" + std::to_string(k) + " " + FrameName(frames[k].procedure);
  return "";
}

// Where the frame's call stands in its caller: " (after the call at 20:3)".
std::string Caller(const std::vector<Debugger::Frame>& frames, std::size_t k) {
  // The outermost frame has no caller; any other returns into frame k + 1, which stands at the
  // call.
  if (k + 1 >= frames.size()) return "";
  const Debugger::Position& at = frames[k + 1].where;
  return " (after the call at " + std::to_string(at.line) + ":" + std::to_string(at.column) + ")";
}

std::string Cell(std::uint64_t address, std::int64_t value, const std::string& label) {
  // Each number takes at most 20 characters, so both fit with their separators; the label, of no
  // fixed length, is joined outside the buffer.
  char line[96];
  std::snprintf(line, sizeof line, "%8llu | %20lld | ", static_cast<unsigned long long>(address),
                static_cast<long long>(value));
  return line + label + "\n";
}

constexpr const char* rule = "         +----------------------+\n";

}  // namespace

std::string FrameName(std::string_view procedure) { return procedure.empty() ? "<program>" : std::string(procedure); }

std::string DrawStack(const Debugger::Session& session, std::size_t count) {
  std::vector<Debugger::Frame> frames = session.Frames();
  if (frames.empty()) return "No stack.\n";
  std::size_t shown = count == 0 || count > frames.size() ? frames.size() : count;
  std::string text;
  std::uint64_t top = session.registers().top;
  for (std::size_t k = 0; k < shown; ++k) {
    const Debugger::Frame& f = frames[k];
    std::uint64_t words = session.FrameWords(f.block);
    std::uint64_t end = k == 0 ? top : frames[k - 1].base - 1;  // its last word
    // A top below the frame's own words is raised to cover them: base 10, 5 words and top 9 still
    // draw 14 down to 10.
    if (end < f.base + words - 1) end = f.base + words - 1;
    text +=
        "frame #" + std::to_string(k) + ": " + FrameName(f.procedure) + ", from word " + std::to_string(f.base) + "\n";
    text += rule;
    // The address is unsigned: with base 0, `a >= f.base` would always hold, and the test for 0
    // ends the loop before it wraps.
    for (std::uint64_t a = end; a >= f.base && a != 0; --a) {
      std::uint64_t offset = a - f.base;
      std::string label;
      if (offset >= words) {
        label = "(temporary)";
      } else if (offset < 2) {
        std::uint64_t link = offset == 0 ? f.staticLink : f.dynamicLink;
        std::string to = FrameAt(frames, link);
        label = std::string(offset == 0 ? "static link  " : "dynamic link ") +
                (link == 0 ? "(none)" : "-> " + std::to_string(link) + (to.empty() ? "" : " (" + to + ")"));
      } else if (offset == 2) {
        label = f.returnAddress == 0 ? "return address (none: the end)"
                                     : "return address -> " + std::to_string(f.returnAddress) + Caller(frames, k);
      } else {
        label = std::string(session.WordName(f.block, offset));
      }
      if (k == 0 && a == top) label += "   <- top";
      if (k == 0 && offset == 0) label += "   <- base";
      text += Cell(a, session.Word(a), label);
    }
    text += rule;
  }
  if (shown < frames.size()) text += "(" + std::to_string(frames.size() - shown) + " more frames)\n";
  return text;
}

}  // namespace Terminal
