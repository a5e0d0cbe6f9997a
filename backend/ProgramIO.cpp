#include "backend/ProgramIO.h"

#include "backend/RunErrors.h"
#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/IOResult.h"
#include "textio/NumberIO.h"

namespace ProgramIO {
namespace {

// C's white space: space, tab, LF, VT, FF and CR. The layer's reader skips
// only the first three, so a line of a file written with CR LF would end in
// bad input; the rest are passed here before it reads.
bool IsSpace(char8_t c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::uint64_t outputLeft = UINT64_MAX;

std::int64_t Read(std::uint64_t where, RunErrors::Calls* calls) {
  ConsoleOutput::Flush();  // a prompt shows before the program waits
  Channel& console = Channels::console;
  while (console.HasByte() && IsSpace(*console.cur)) console.Step();
  std::int64_t value = 0;
  NumberIO::ReadLongInt(value);
  switch (IOResult::ReadResult(ChanId(&Channels::console))) {
    case IOResult::allRight: return value;
    case IOResult::outOfRange: RunErrors::Fail(RunErrors::Error::inputOutOfRange, where, calls);
    case IOResult::endOfInput: RunErrors::Fail(RunErrors::Error::endOfInput, where, calls);
    default: RunErrors::Fail(RunErrors::Error::badInput, where, calls);
  }
}

}  // namespace ProgramIO
