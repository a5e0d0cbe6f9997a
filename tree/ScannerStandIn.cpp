// Stands in for the client's scanner until there is one: the tree module starts
// after a module named "Scanner" and uses nothing of it. A program with a real
// scanner links that instead of this library.
#include "textio/Runtime.h"

// Nothing calls into this file, and a linker takes an object out of a static
// library only for a symbol that is needed; the library's link options name
// this one as needed, so that the registration below comes along.
extern "C" void KorvelScannerStandIn() {}

namespace {
const Runtime::Module scanner{"Scanner", nullptr, nullptr, {}};
}
