// Writes a line, then halts with the code given as its argument; with
// "throw" or "other" instead, raises a layer error or a foreign exception.
#include <cstdlib>
#include <cstring>

#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/TextIO.h"

namespace {

char argument[32];

void Body() {
  STextIO::WriteString("before");
  STextIO::WriteLn();
  TextIO::ReadToken(ProgramArgs::ArgChan(), argument);
  if (std::strcmp(argument, "throw") == 0) throw Runtime::Error("something went wrong: %d", 42);
  if (std::strcmp(argument, "other") == 0) throw 7;
  HALT(std::atoi(argument));
  STextIO::WriteString("after");
}

const Runtime::Program program{"halt_program", Body, {"STextIO", "ProgramArgs", "TextIO"}};
const Runtime::Module final{"Final", nullptr, [] { STextIO::WriteString("final action ran"); }, {}};

}  // namespace
