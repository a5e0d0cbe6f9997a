/*
 * Turns the use bits of one declaration into at most one warning, spanning the name where it was
 * declared; the declaration's kind decides which bits count.
 */
#include "frontend/Warnings.h"

#include "frontend/Names.h"

namespace Warnings {

void Unused(Frontend::Reporter& reporter, const Syntax::Name* name, Syntax::Declaration declaration,
            std::uint8_t uses) {
  Syntax::Position at = Syntax::Position::FromWord(declaration->origin);
  Syntax::Position end = at.Plus(name->length);
  int length = Names::ShownLength(name);
  switch (Syntax::KindOf(declaration)) {
    case Syntax::NodeKind::constant:
      if (!(uses & read)) reporter.Warning(at, end, "constant '%.*s' is never used", length, name->text);
      return;
    case Syntax::NodeKind::variable:
      // Uses 0 warns here and uses 1 (read alone) warns below, while 2 (assigned but never read)
      // passes silently.
      if (!(uses & (read | assigned)))
        reporter.Warning(at, end, "variable '%.*s' is never used", length, name->text);
      else if (!(uses & assigned))
        reporter.Warning(at, end, "variable '%.*s' is read but never assigned: its value is always 0", length,
                         name->text);
      return;
    case Syntax::NodeKind::procedure:
      // The `inside` bit does not count as a call, so uses 8 still warns.
      if (!(uses & called)) reporter.Warning(at, end, "procedure '%.*s' is never called", length, name->text);
      return;
    case Syntax::NodeKind::none:
    case Syntax::NodeKind::sequence:
    case Syntax::NodeKind::program:  // declares no name
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS:
      break;
  }
  // The three kinds handled above return, so only a declaration of another kind gets here.
  Syntax::Misplaced("a name's declaration", Syntax::KindOf(declaration));
}

}  // namespace Warnings
