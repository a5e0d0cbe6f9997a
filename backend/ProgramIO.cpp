#include "backend/ProgramIO.h"

#include "backend/RunErrors.h"
#include "textio/IOResult.h"
#include "textio/NumberIO.h"

namespace ProgramIO {

std::int64_t Read(std::uint64_t where) {
  std::int64_t value = 0;
  NumberIO::ReadLongInt(value);
  switch (IOResult::ReadResult(ChanId(&Channels::console))) {
    case IOResult::allRight: return value;
    case IOResult::outOfRange: RunErrors::Fail(RunErrors::Error::inputOutOfRange, where);
    case IOResult::endOfInput: RunErrors::Fail(RunErrors::Error::endOfInput, where);
    default: RunErrors::Fail(RunErrors::Error::badInput, where);
  }
}

}  // namespace ProgramIO
