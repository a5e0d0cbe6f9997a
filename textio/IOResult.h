#pragma once

#include "textio/Channel.h"

namespace IOResult {
// The result of the last read on the channel, or on a hold's copy of its
// cursor; asking changes nothing.
inline ReadResults ReadResult(const Cursor& at) noexcept { return at.result; }
inline ReadResults ReadResult(ChanId cid) noexcept { return cid->result; }
}  // namespace IOResult
