#pragma once

#include "textio/Channel.h"

extern ChanId theArgChanId;  // the argument channel
extern char theArgument[21];  // the token of the current argument

// Writes one token of each command-line argument on a line of its own.
void ArgumentEcho();
