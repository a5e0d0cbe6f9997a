// Opens "test126" without reading it and tells which outcome the open had:
// no such file (halt), another failure, or opened.
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/SeqFile.h"

namespace {

ChanId theChanId;
SeqFile::OpenResults theResult;

void Body() {
  STextIO::WriteString("Hello you all ! ... be ready for the ISO libs tests !");
  STextIO::WriteLn();
  STextIO::WriteString("trying to open a file and display the content,char by char");
  STextIO::WriteLn();
  STextIO::WriteString("trying exeptions ...");
  STextIO::WriteLn();
  SeqFile::OpenRead(theChanId, "test126", SeqFile::read, theResult);
  if (theResult == SeqFile::noSuchFile) {
    STextIO::WriteString("The file doesn't exist ; halting");
    STextIO::WriteLn();
    HALT(-1);
  } else if (theResult != SeqFile::opened) {
    STextIO::WriteString("Error opening the file");
    STextIO::WriteLn();
    Runtime::FailAtEnd();  // status 1 once the body ends
  } else {
    STextIO::WriteString("file opened!");
  }
  SeqFile::Close(theChanId);  // after a failed open this does nothing
}

const Runtime::Program vosket7{"vosket7", Body, {"STextIO", "SeqFile"}};

}  // namespace
