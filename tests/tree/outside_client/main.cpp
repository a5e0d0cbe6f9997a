// A client program as an engineer writes one: it imports the tree module, makes
// a statement sequence and marks its links absent with the family's sentinel.
#include <cstdint>

#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/SWholeIO.h"
#include "tree/Belvano.h"

namespace {

void Body() {
  Belvano::Statement sequence = Belvano::NewStmtSequence(42);
  sequence->link1 = Belvano::NoStatement();
  sequence->link2 = Belvano::NoStatement();

  STextIO::WriteString("sequence from origin");
  SWholeIO::WriteCard(static_cast<std::uint32_t>(sequence->origin), 3);
  STextIO::WriteLn();
  bool absent = sequence->link1 == Belvano::NoStatement() && sequence->link1->kind == Belvano::Kind::none;
  STextIO::WriteString(absent ? "links: no statement" : "links: something else");
  STextIO::WriteLn();
  if (!absent) Runtime::FailAtEnd();
}

const Runtime::Program client{"outside_client", Body, {"Belvano", "STextIO", "SWholeIO"}};

}  // namespace
