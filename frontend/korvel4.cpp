// Stage four: the banner, the arguments written back, a file name asked for
// and completed, the listing.
#include "frontend/ArgumentEcho.h"
#include "frontend/BannerBlock.h"
#include "frontend/FileNameDialogue.h"
#include "frontend/SourceListing.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  BannerBlock();
  ArgumentEcho();
  CompletingDialogue(
      "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension) : ");
  SourceListing();
}

const Runtime::Program korvel4{
    "korvel4", Body, {"STextIO", "ProgramArgs", "Strings", "SeqFile", "TextIO", "IOResult"}};

}  // namespace
