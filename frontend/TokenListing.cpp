#include "frontend/TokenListing.h"

#include "frontend/Diagnostics.h"
#include "frontend/Scanner.h"
#include "textio/Decimal.h"
#include "textio/STextIO.h"

bool ListTokens(const Frontend::Source& source) {
  Diagnostics::Start(source);
  Scanner::Start(source);
  try {
    for (Scanner::Token t = Scanner::Next(); t.symbol != Scanner::Symbol::endOfInput; t = Scanner::Next()) {
      if (Scanner::IsLoneColon(t)) Diagnostics::Error(t.where, "%s", Scanner::loneColonMessage);
      WriteDecimal(false, t.where.Line(), 0);
      STextIO::WriteChar(':');
      WriteDecimal(false, t.where.Column(), 0);
      STextIO::WriteChar(' ');
      STextIO::WriteString(Scanner::KindName(t.symbol));
      STextIO::WriteChar(' ');
      STextIO::WriteString(t.text);
      STextIO::WriteLn();
      Diagnostics::TokenTaken();
    }
  } catch (const Diagnostics::TooManyErrors&) {
    return false;
  }
  return Diagnostics::ErrorCount() == 0;
}
