// Writes a large PL/0 program to standard output, in the way people write
// them: units of a procedure with constants, variables and a nested helper,
// loops, conditions, arithmetic, comments and indentation. Every unit runs
// once and ends, so the program compiles and runs to its end.
//
// With --c it writes the same program in C instead, as a C programmer would
// write it (the helper gets the unit's variables by address), so that both
// compilers can be timed on one program; both print the same number.
//
// With --dense it writes short statements, one a line, without comments or
// indentation (about 18 bytes and 4.7 words a line, where the units above
// have 21 and 4.2), in procedures that each run once. With --straight
// SHAPE it writes one body of STATEMENTS statements with a check at every
// operation, the load that native code handles worst: `sums` (x := x + 1),
// `products` (x := x * 3 / 2) or `ifs` (chains of ifs nested as deep as
// the language allows, each around an assignment).
//
//   generate [--c] LINES [SEED]    at least LINES lines of PL/0
//   generate --dense LINES         at least LINES lines
//   generate --straight SHAPE STATEMENTS
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t state = 0x2545F4914F6CDD1Dull;
unsigned Pick(unsigned n) {  // 0 .. n-1
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<unsigned>(state % n);
}

bool inC = false;
std::string out;

void Line(int indent, const std::string& text) {
  out.append(static_cast<std::size_t>(indent) * 2, ' ');
  out += text;
  out += '\n';
  if (out.size() > (1 << 20)) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
}

// The lines of one unit in PL/0, and of its head and end.
constexpr long unitLines = 36;
constexpr long headLines = 3;

const char* const comments[] = {
    "count the steps up to the limit", "keep the running total small", "the helper works on the unit's variables",
    "odd steps go one way, even steps the other", "a little arithmetic on every pass",
};
const char* const comparisons[] = {"<", "<=", ">", ">=", "#", "="};
const char* const cComparisons[] = {"<", "<=", ">", ">=", "!=", "=="};

std::string Comment(unsigned which) {
  if (inC) return std::string("/* ") + comments[which] + " */";
  return which % 2 ? std::string("{ ") + comments[which] + " }" : std::string("(* ") + comments[which] + " *)";
}

// An arithmetic expression over the unit's names whose value stays small.
std::string Expression(unsigned shape, const std::string& a, const std::string& b, const std::string& step,
                       const std::string& limit) {
  switch (shape) {
    case 0: return a + " + " + b + " * " + step;
    case 1: return "(" + a + " + " + step + ") * 2 - " + b + " / " + step;
    case 2: return a + " / (" + step + " + 1) + " + b;
    case 3: return "-" + a + " + " + b + " * 3";
    case 4: return "(" + a + " - " + b + ") / 2 + " + limit;
    default: return a + " * 2 - (" + b + " + 1) / 3";
  }
}

// Every random choice of a unit, drawn in one order for both languages.
struct Choices {
  unsigned comment, limit, step, helperShape, comparison, bodyComment, bodyShape, callAt;
};

Choices Draw() {
  Choices c;
  c.comment = Pick(5);
  c.limit = 4 + Pick(9);
  c.step = 1 + Pick(4);
  c.helperShape = Pick(6);
  c.comparison = Pick(6);
  c.bodyComment = Pick(5);
  c.bodyShape = Pick(6);
  c.callAt = Pick(4);
  return c;
}

void Unit(int u) {
  Choices c = Draw();
  std::string n = std::to_string(u);
  std::string limit = std::to_string(c.limit), step = std::to_string(c.step);
  Line(0, Comment(c.comment));
  if (inC) {
    Line(0, "static const int64_t limit" + n + " = " + limit + ", step" + n + " = " + step + ";");
    Line(0, "");
    Line(0, "static void helper" + n + "(int64_t *total, int64_t *count, int64_t *t) {");
    Line(1, "int64_t k;");
    Line(1, "k = 0;");
    Line(1, "while (k < limit" + n + ") {");
    Line(2, "*t = " + Expression(c.helperShape, "k", "*count", "step" + n, "limit" + n) + ";");
    Line(2, "if (k % 2 != 0) *count = *count + 1; else *count = *count - 1;");
    Line(2, "if (*t " + std::string(cComparisons[c.comparison]) + " *total) *total = *total + 1;");
    Line(2, "k = k + 1;");
    Line(1, "}");
    Line(0, "}");
    Line(0, "");
    Line(0, "static void unit" + n + "(void) {");
    Line(1, "int64_t i = 0, total = 0, count = 0, t = 0;");
    Line(1, "i = 0; total = 0; count = 1;");
    Line(1, Comment(c.bodyComment));
    Line(1, "while (i < limit" + n + ") {");
    Line(2, "t = " + Expression(c.bodyShape, "i", "total", "step" + n, "limit" + n) + ";");
    Line(2, "if (t > total)");
    Line(3, "total = total + t / (limit" + n + " + 1);");
    Line(2, "else {");
    Line(3, "total = total - 1;");
    Line(3, "if (i == " + std::to_string(c.callAt) + ") helper" + n + "(&total, &count, &t);");
    Line(2, "}");
    Line(2, "i = i + 1;");
    Line(1, "}");
    Line(1, "result = result + total - count;");
    Line(0, "}");
    Line(0, "");
    return;
  }
  Line(0, "procedure unit" + n + ";");
  Line(1, "const limit = " + limit + ", step = " + step + ";");
  Line(1, "var i, total, count, t;");
  Line(0, "");
  Line(1, "procedure helper" + n + ";");
  Line(2, "var k;");
  Line(1, "begin");
  Line(2, "k := 0;");
  Line(2, "while k < limit do");
  Line(2, "begin");
  Line(3, "t := " + Expression(c.helperShape, "k", "count", "step", "limit") + ";");
  Line(3, "if odd k then count := count + 1 else count := count - 1;");
  Line(3, "if t " + std::string(comparisons[c.comparison]) + " total then total := total + 1;");
  Line(3, "k := k + 1");
  Line(2, "end");
  Line(1, "end;");
  Line(0, "");
  Line(0, "begin");
  Line(1, "i := 0; total := 0; count := 1;");
  Line(1, Comment(c.bodyComment));
  Line(1, "while i < limit do");
  Line(1, "begin");
  Line(2, "t := " + Expression(c.bodyShape, "i", "total", "step", "limit") + ";");
  Line(2, "if t > total then");
  Line(3, "total := total + t / (limit + 1)");
  Line(2, "else");
  Line(2, "begin");
  Line(3, "total := total - 1;");
  Line(3, "if i = " + std::to_string(c.callAt) + " then call helper" + n);
  Line(2, "end;");
  Line(2, "i := i + 1");
  Line(1, "end;");
  Line(1, "result := result + total - count");
  Line(0, "end;");
  Line(0, "");
}

// Units of short statements; the program's block calls each once.
void Dense(long want) {
  const char* const body[] = {
      "sum := sum + step;", "count := count - 1;",         "step := sum / 3;", "if odd count then step := 1;",
      "sum := step * 2;",     "step := count;",                    "count := sum;",    "step := step + 1;",
      "if step > 9 then step := 0;", "sum := 0;",
  };
  constexpr long bodyLines = 100, unitLines = bodyLines + 6;
  long units = std::max(1L, (want - 4) / (unitLines + 1) + 1);
  Line(0, "var result;");
  for (long u = 1; u <= units; ++u) {
    Line(0, "procedure u" + std::to_string(u) + ";");
    Line(0, "var sum, count, step;");
    Line(0, "begin");
    Line(0, "sum := 1;");
    for (long k = 0; k < bodyLines; ++k) Line(0, body[k % 10]);
    Line(0, "result := result + sum");
    Line(0, "end;");
  }
  Line(0, "begin");
  for (long u = 1; u <= units; ++u) Line(0, "call u" + std::to_string(u) + ";");
  Line(0, "! result");
  Line(0, "end.");
}

// The deepest chain of ifs inside the body's begin: the front end bounds
// statements nested at 1000 levels.
constexpr long ifDepth = 997;

bool Straight(const std::string& shape, long statements) {
  Line(0, "var x;");
  Line(0, "begin");
  Line(0, "x := 1;");
  if (shape == "sums" || shape == "products") {
    const char* text = shape == "sums" ? "x := x + 1;" : "x := x * 3 / 2;";
    for (long k = 0; k < statements; ++k) Line(0, text);
  } else if (shape == "ifs") {
    std::string chain;
    for (long k = 0; k < ifDepth; ++k) chain += "if x > " + std::to_string(k % 7 - 3) + " then ";
    chain += "x := x + 1;";
    for (long k = 0; k < statements; k += ifDepth + 1) Line(0, chain);
  } else {
    return false;
  }
  Line(0, "! x");
  Line(0, "end.");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--dense") == 0) {
    Dense(std::atol(argv[2]));
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--straight") == 0) {
    if (!Straight(argv[2], std::atol(argv[3]))) {
      std::fprintf(stderr, "generate: SHAPE is sums, products or ifs\n");
      return 2;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--c") == 0) {
    inC = true;
    first = 2;
  }
  if (argc <= first || argc > first + 2) {
    std::fprintf(stderr, "usage: generate [--c] LINES [SEED] | --dense LINES | --straight SHAPE STATEMENTS\n");
    return 2;
  }
  long want = std::atol(argv[first]);
  if (argc > first + 1) state += std::strtoull(argv[first + 1], nullptr, 10);
  // As many units as the PL/0 form needs for its lines: the C form has the
  // same units, whatever its own count of lines.
  int units = 0;
  for (long lines = headLines; lines + units + 4 < want; lines += unitLines) ++units;
  if (inC) {
    Line(0, "/* A generated program: units that each run once. */");
    Line(0, "#include <stdint.h>");
    Line(0, "#include <stdio.h>");
    Line(0, "");
    Line(0, "static int64_t result;");
    Line(0, "");
  } else {
    Line(0, "(* A generated program: units that each run once. *)");
    Line(0, "var result;");
    Line(0, "");
  }
  for (int u = 1; u <= units; ++u) Unit(u);
  if (inC) {
    Line(0, "int main(void) {");
    Line(1, "result = 0;");
    for (int u = 1; u <= units; ++u) Line(1, "unit" + std::to_string(u) + "();");
    Line(1, "printf(\"%lld\\n\", (long long)result);");
    Line(1, "return 0;");
    Line(0, "}");
  } else {
    Line(0, "begin");
    Line(1, "result := 0;");
    for (int u = 1; u <= units; ++u) Line(1, "call unit" + std::to_string(u) + ";");
    Line(1, "! result");
    Line(0, "end.");
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
