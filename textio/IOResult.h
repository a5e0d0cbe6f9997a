#pragma once

#include "textio/Channel.h"
#include "textio/Hold.h"

namespace IOResult {
// The result of the last read on the channel; asking changes nothing.
inline ReadResults ReadResult(ChanId cid) noexcept { return cid->result; }
inline ReadResults ReadResult(const TextIO::Hold& c) noexcept { return c.result; }
}  // namespace IOResult
