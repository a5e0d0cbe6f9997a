// Stage two: the banner, a file name asked for and echoed, the listing.
#include "frontend/BannerBlock.h"
#include "frontend/FileNameDialogue.h"
#include "frontend/SourceListing.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  BannerBlock();
  EchoingDialogue();
  SourceListing();
}

const Runtime::Program korvel2{"korvel2", Body, {"STextIO", "Strings", "SeqFile", "TextIO", "IOResult"}};

}  // namespace
