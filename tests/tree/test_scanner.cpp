#include "test_scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/Runtime.h"
#include "textio/Storage.h"
#include "tree/Belvano.h"

namespace TestScanner {

bool started = false;
bool sawNullSentinels = false;

void PoisonUpcomingStorage() {
  char* any;
  Storage::ALLOCATE(any, 1);  // so that there is a current chunk
  std::size_t room = std::min<std::uintptr_t>(Storage::arena.end - Storage::arena.next, 512);
  std::memset(reinterpret_cast<void*>(Storage::arena.next), 0xA5, room);
}

namespace {

void StartUp() {
  started = true;
  sawNullSentinels = !Belvano::NoDeclaration() && !Belvano::NoStatement() && !Belvano::NoExpression();
  PoisonUpcomingStorage();  // the sentinels come from it
}

const Runtime::Module scanner{"Scanner", StartUp, nullptr, {}};

}  // namespace
}  // namespace TestScanner
