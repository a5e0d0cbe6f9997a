#include "frontend/FileNameDialogue.h"

#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/Strings.h"

char theFileName[129];
std::uint32_t thelength;

namespace {

constexpr std::uint32_t completionLimit = 124;  // longest name ending in "." that is completed

// Empties theFileName, writes the prompt and reads the answer.
void AskForName(std::string_view prompt) {
  theFileName[0] = '\0';
  STextIO::WriteString(prompt);
  STextIO::ReadString(theFileName);
}

[[noreturn]] void Leave() {
  STextIO::WriteString("Leaving .... bye ! ");
  STextIO::WriteLn();
  HALT(-1);
}

}  // namespace

void EchoingDialogue() {
  AskForName("Enter the file name (ENTER to leave): ");
  STextIO::WriteString(theFileName);
  if (Strings::Length(theFileName) == 0) Leave();
}

void CompletingDialogue(std::string_view prompt) {
  AskForName(prompt);
  thelength = Strings::Length(theFileName);
  if (thelength == 0) Leave();
  if (theFileName[thelength - 1] == '.') {
    if (thelength > completionLimit) {
      STextIO::WriteString("File name too long");
      STextIO::WriteLn();
      STextIO::WriteString("Halting");
      HALT(-1);
    }
    Strings::Concat(theFileName, "pl0", theFileName);
  }
  STextIO::WriteString(theFileName);
  STextIO::WriteLn();
}
