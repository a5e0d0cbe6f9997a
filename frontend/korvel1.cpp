// Stage one: the banner, then the listing of "test1.pl0".
#include "frontend/BannerBlock.h"
#include "frontend/SourceListing.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  BannerBlock();
  SourceListing();
}

const Runtime::Program korvel1{"korvel1", Body, {"STextIO", "SeqFile", "TextIO", "IOResult"}};

}  // namespace
