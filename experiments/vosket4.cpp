// Shows "vosket3" line by line: each line read whole into one buffer, written
// back with a line end, and its mark skipped.
#include "textio/IOResult.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/SeqFile.h"
#include "textio/TextIO.h"

namespace {

ChanId leChanId;
SeqFile::OpenResults leResultat;
char line[8192];

void Body() {
  STextIO::WriteString("Hello you all ! ... be ready for the ISO libs tests !");
  STextIO::WriteLn();
  STextIO::WriteString("trying to open a file and display the content");
  STextIO::WriteLn();
  STextIO::WriteLn();
  SeqFile::OpenRead(leChanId, "vosket3", SeqFile::read, leResultat);
  if (leResultat != SeqFile::opened) {
    STextIO::WriteString("Error");
    STextIO::WriteLn();
    Runtime::FailAtEnd();  // status 1 once the body ends, so scripts see it
    return;
  }
  {
    // The channel's cursor and the output position stay in registers while
    // the loop runs.
    TextIO::Hold c(leChanId);
    STextIO::Hold console;
    TextIO::ReadRestLine(c, line);
    while (IOResult::ReadResult(c) != IOResult::endOfInput) {
      STextIO::WriteString(console, line);
      STextIO::WriteLn(console);
      TextIO::SkipLine(c);
      TextIO::ReadRestLine(c, line);
    }
  }
  SeqFile::Close(leChanId);
}

const Runtime::Program vosket4{"vosket4", Body, {"STextIO", "SeqFile", "TextIO", "IOResult"}};

}  // namespace
