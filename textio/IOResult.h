// The module IOResult: the read results and their query, which live with the
// channel and cursor they describe.
#pragma once

#include "textio/Channel.h"
