#pragma once

#include <cstdint>

#include "textio/SeqFile.h"

// The stage programs' listing state, one set per program.
extern ChanId theChanId;                // the channel on "test1.pl0" while it is open
extern SeqFile::OpenResults theResult;  // what the open reported
extern char theChar;                    // the character of the last read
extern std::uint32_t theLineNumber;     // the line being read, from 1

// Opens "test1.pl0", reports the outcome, and lists the file through the echo
// loop. Whatever name a dialogue took, this is the file listed. A file that
// cannot be opened makes the process's exit status 1 once the body ends.
void SourceListing();
