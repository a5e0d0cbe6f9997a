// Asks storage for far more than the machine has.
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/Storage.h"

namespace {

void Body() {
  STextIO::WriteString("asking");
  STextIO::WriteLn();
  char* block;
  Storage::ALLOCATE(block, std::size_t{1} << 44);  // 16 TiB
  block[0] = 'x';
  STextIO::WriteString("got it");
}

const Runtime::Program program{"storage_program", Body, {"Storage", "STextIO"}};

}  // namespace
