#include "frontend/TokenListing.h"

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "frontend/Reporter.h"
#include "frontend/Scanner.h"
#include "textio/Decimal.h"
#include "textio/STextIO.h"

bool ListTokens(const Frontend::Source& source) {
  Diagnostics::Console sink(source);
  Frontend::Reporter reporter(sink);
  Names::Table names;
  Scanner::Scanner scanner(source, names, reporter);
  for (Scanner::Token t = scanner.Next(); t.symbol != Scanner::Symbol::endOfInput && !reporter.Stopped();
       t = scanner.Next()) {
    if (const char* habit = Scanner::Habit(t)) reporter.Error(t.where, t.End(), "%s", habit);
    if (reporter.Stopped()) break;
    WriteDecimal(false, t.where.Line(), 0);
    STextIO::WriteChar(':');
    WriteDecimal(false, t.where.Column(), 0);
    STextIO::WriteChar(' ');
    STextIO::WriteString(Scanner::KindName(t.symbol));
    STextIO::WriteChar(' ');
    STextIO::WriteString(t.text);
    STextIO::WriteLn();
    reporter.TokenTaken();
  }
  return reporter.ErrorCount() == 0;
}
