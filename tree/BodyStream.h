// The program block's statements as the parser reads them, for a back end
// that translates a long body a statement at a time: each statement it
// takes is given back to the arena at once, so the tree of a body of any
// length is never held whole.
#pragma once

#include "tree/Syntax.h"

namespace Syntax {

class BodyStream {
public:
  virtual ~BodyStream() = default;

  // The program's declarations are read and every procedure is whole; its
  // body is a begin ... end at `at`, whose statements come next.
  virtual void Begin(const ProcedureNode& program, Origin at) = 0;

  // One statement of that begin ... end, checked, with no mistake before
  // it. True when the stream has done with its nodes, which then go, and
  // the body's sequence leaves it out; false keeps it in the tree.
  virtual bool Take(Statement statement) = 0;
};

}  // namespace Syntax
