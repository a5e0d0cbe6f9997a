// Reads one whole number from the console and writes it back in a field of
// five, with nothing else around it.
#include <cstdint>

#include "textio/NumberIO.h"
#include "textio/Runtime.h"

namespace {

std::int32_t x;

void Body() {
  NumberIO::ReadInt(x);
  NumberIO::WriteInt(x, 5);
}

const Runtime::Program vosket3{"vosket3", Body, {"NumberIO"}};

}  // namespace
