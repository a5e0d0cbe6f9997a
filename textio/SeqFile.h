// Sequential text files, opened by name for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/Channel.h"
#include "textio/Text.h"

namespace SeqFile {

enum OpenResults : std::uint8_t {
  opened = 0,
  badName = 1,        // empty, too long, or holding NUL
  badFlags = 2,       // asks for more than reading
  tooManyOpen = 3,    // no channel or descriptor left
  notPermitted = 5,   // exists, but may not be read
  noSuchFile = 7,     // names nothing, a dangling link included
  notATextFile = 9,   // a directory, device, pipe or socket
  otherProblem = 14,
};

using FlagSet = unsigned;
inline constexpr FlagSet read = 1;

void OpenRead(ChanId& cid, std::string_view name, FlagSet flags, OpenResults& res);
template <std::size_t N>
void OpenRead(ChanId& cid, const char (&name)[N], FlagSet flags, OpenResults& res) {
  OpenRead(cid, TextOf(name), flags, res);
}

// Closes the channel and leaves cid naming the closed channel; on a channel
// that is not open it does nothing.
void Close(ChanId& cid);

}  // namespace SeqFile
