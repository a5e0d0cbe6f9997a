#pragma once

namespace StandardStreams {
// Puts /dev/null on any of descriptors 0, 1 and 2 that the process was started
// without, so that a file opened later never lands on one of them. Standard
// input reads as empty, and standard output is opened for reading only, so
// that writing to it still fails as it would have.
void Reserve() noexcept;
}  // namespace StandardStreams
