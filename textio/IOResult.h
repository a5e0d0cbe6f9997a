#pragma once

#include "textio/Channel.h"

namespace IOResult {
// The result of the last read on the channel; asking changes nothing.
inline ReadResults ReadResult(ChanId cid) noexcept { return cid->result; }
}  // namespace IOResult
