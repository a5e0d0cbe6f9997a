/*
 * Asks for a name on the console and leaves the answer in theFileName, ending the program through
 * HALT when it is empty. Both dialogues start with AskForName; the completing one then lets
 * CompleteName judge and extend the answer.
 */
#include "frontend/FileNameDialogue.h"

#include "frontend/NameCompletion.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/Strings.h"

char theFileName[129];
std::uint32_t thelength;

namespace {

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
  // Tested after the echo; this form leaves thelength as it was.
  if (Strings::Length(theFileName) == 0) Leave();
}

void CompletingDialogue(std::string_view prompt) {
  AskForName(prompt);
  switch (CompleteName(theFileName, thelength)) {
    case Completion::leave:
      // Leave does not return, so control cannot fall into the next case.
      Leave();
    case Completion::tooLong:
      STextIO::WriteString("File name too long");
      STextIO::WriteLn();
      STextIO::WriteString("Halting");
      HALT(-1);
    case Completion::accepted:
      STextIO::WriteString(theFileName);
      STextIO::WriteLn();
  }
}
