// Shows "vosket3" character by character through the echo loop, then the
// number of lines it met.
#include <cstdint>

#include "frontend/EchoLoop.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/SWholeIO.h"
#include "textio/SeqFile.h"

namespace {

ChanId leChanId;
SeqFile::OpenResults leResultat;
char unChar;
std::uint32_t numeroLigne;

void Body() {
  STextIO::WriteString("Hello you all ! ... be ready for the ISO libs tests !");
  STextIO::WriteLn();
  STextIO::WriteString("trying to open a file and display the content,char by char");
  STextIO::WriteLn();
  STextIO::WriteLn();
  numeroLigne = 1;
  SeqFile::OpenRead(leChanId, "vosket3", SeqFile::read, leResultat);
  if (leResultat == SeqFile::opened) {
    STextIO::WriteString("fichier ouvert!");
    STextIO::WriteLn();
    STextIO::WriteLn();
    EchoLoop(leChanId, unChar, numeroLigne);
  } else {
    STextIO::WriteString("Error");
    STextIO::WriteLn();
    Runtime::FailAtEnd();  // status 1 once the body ends; the count line still follows
  }
  SeqFile::Close(leChanId);  // after a failed open this does nothing
  STextIO::WriteLn();
  STextIO::WriteLn();
  STextIO::WriteString(" nombre de lignes : ");
  SWholeIO::WriteCard(numeroLigne, 6);
  STextIO::WriteLn();
}

const Runtime::Program vosket6{"vosket6", Body, {"STextIO", "SeqFile", "TextIO", "IOResult", "SWholeIO"}};

}  // namespace
