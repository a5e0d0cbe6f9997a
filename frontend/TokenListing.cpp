/*
 * Scans a source to its end and writes each token as soon as it is read, so no token is kept. The
 * scanner and the loop report to one Reporter, whose error count gives the result and whose stop
 * ends the listing early.
 */
#include "frontend/TokenListing.h"

#include <string>

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "frontend/Reporter.h"
#include "frontend/Scanner.h"
#include "frontend/TextEscapes.h"
#include "textio/Decimal.h"
#include "textio/STextIO.h"

namespace {

// DecimalBefore fills the buffer backwards from its end and returns where the digits start; a
// 32-bit value takes at most 10 of the 24 places.
void Decimal(std::string& out, std::uint32_t value) {
  char digits[24];
  out.append(DecimalBefore(digits + sizeof digits, false, value), digits + sizeof digits);
}

// "LINE:COL KIND TEXT", or the token's JSON object after the separator from
// the one before it.
void Line(std::string& line, const Scanner::Token& t, bool json, bool first) {
  line.clear();
  if (json) {
    line += first ? "{\"line\":" : ",\n{\"line\":";
    Decimal(line, t.where.Line());
    line += ",\"column\":";
    Decimal(line, t.where.Column());
    line += ",\"kind\":";
    TextEscapes::AppendJson(line, Scanner::KindName(t.symbol));
    line += ",\"text\":";
    TextEscapes::AppendJson(line, t.text);
    line += '}';
  } else {
    Decimal(line, t.where.Line());
    line += ':';
    Decimal(line, t.where.Column());
    line += ' ';
    line += Scanner::KindName(t.symbol);
    line += ' ';
    line += t.text;
    line += '\n';
  }
}

}  // namespace

bool ListTokens(const Frontend::Source& source, bool json) {
  Diagnostics::Console sink(source);
  Frontend::Reporter reporter(sink);
  Names::Table names;
  Scanner::Scanner scanner(source, names, reporter);
  std::string line;
  bool first = true;
  if (json) STextIO::WriteString("[\n");
  for (Scanner::Token t = scanner.Next(); t.symbol != Scanner::Symbol::endOfInput && !reporter.Stopped();
       t = scanner.Next()) {
    if (const char* habit = Scanner::Habit(t)) reporter.Error(t.where, t.End(), "%s", habit);
    // Asked again, as the habit's own error may be what stops the reporter; that token is then not
    // listed.
    if (reporter.Stopped()) break;
    Line(line, t, json, first);
    STextIO::WriteString(line);
    first = false;
    reporter.TokenTaken();
  }
  // The objects carry no line end of their own, so one goes before the bracket unless the array is
  // empty.
  if (json) STextIO::WriteString(first ? "]\n" : "\n]\n");
  return reporter.ErrorCount() == 0;
}
