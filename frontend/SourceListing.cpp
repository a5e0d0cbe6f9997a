/*
 * Opens one fixed file on a global channel and hands it to the echo loop only when the open
 * succeeded, which is also the one path that closes the channel.
 */
#include "frontend/SourceListing.h"

#include "frontend/EchoLoop.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"

ChanId theChanId;
SeqFile::OpenResults theResult;
char theChar;
std::uint32_t theLineNumber;

void SourceListing() {
  // Set on each call, as the global may still hold a count from an earlier listing.
  theLineNumber = 1;
  SeqFile::OpenRead(theChanId, "test1.pl0", SeqFile::read, theResult);
  if (theResult == SeqFile::noSuchFile) {
    STextIO::WriteString("Sorry, this file doesn't exist ; halting");
    STextIO::WriteLn();
    Runtime::FailAtEnd();
  } else if (theResult == SeqFile::opened) {
    STextIO::WriteString("file opened!");
    STextIO::WriteLn();
    STextIO::WriteLn();
    EchoLoop(theChanId, theChar, theLineNumber);
    SeqFile::Close(theChanId);
  } else {
    STextIO::WriteString("Error");
    STextIO::WriteLn();
    Runtime::FailAtEnd();
  }
}
