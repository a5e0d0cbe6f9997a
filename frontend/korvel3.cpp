// Stage three: the banner, a file name asked for and completed, the listing.
#include "frontend/BannerBlock.h"
#include "frontend/FileNameDialogue.h"
#include "frontend/SourceListing.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  BannerBlock();
  CompletingDialogue(
      "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension): ");
  SourceListing();
}

const Runtime::Program korvel3{"korvel3", Body, {"STextIO", "Strings", "SeqFile", "TextIO", "IOResult"}};

}  // namespace
