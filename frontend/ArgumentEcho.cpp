/*
 * Echoes the program's arguments through one shared channel; NextArg must follow each read, or the
 * loop would never end.
 */
#include "frontend/ArgumentEcho.h"

#include "textio/ProgramArgs.h"
#include "textio/STextIO.h"
#include "textio/TextIO.h"

ChanId theArgChanId;
char theArgument[21];

void ArgumentEcho() {
  theArgChanId = ProgramArgs::ArgChan();
  while (ProgramArgs::IsArgPresent()) {
    TextIO::ReadToken(theArgChanId, theArgument);
    STextIO::WriteString(theArgument);
    STextIO::WriteLn();
    ProgramArgs::NextArg();
  }
}
