/*
 * Writes a PL/0 program as text by walking the grammar from the block down and choosing each form
 * at random from one seeded engine. Block enters its names in the innermost scope before it writes
 * the statements that may use them, and statements and expressions pick only names that Visible
 * finds, so every reference has a declaration. Join puts the tokens together with random blanks.
 * The body of a block is written before its var list is put together, because the loops in the
 * body settle which counters the list must hold.
 */
#include "RandomProgram.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace random_program {
namespace {

// Counters are kept apart from variables so that expressions may read them, while assignments and
// reads, which take only variables, cannot break a loop's bound. The fuel is bound as a variable
// and taken out by name in Statement.
enum class Binding { constant, variable, counter, procedure };

// Loop counters and the fuel are never assigned by the random statements.
const char* const fuel = "fuel";
// Indexed by loop depth within a block, so there must be at least maxLoopNesting of them. The
// names are not in the pool, so no random declaration can clash with them or hide them.
const char* const counters[] = {"i0", "i1"};
constexpr int maxLoopNesting = 2;
constexpr int maxProcedureNesting = 3;
constexpr int maxStatementNesting = 4;
constexpr int maxExpressionNesting = 3;

const char* const pool[] = {"a", "b", "c", "x", "y", "z", "n", "m", "p", "q", "r", "s", "t", "Total", "v1", "w2"};

class Generator {
public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  Program Make() {
    Program program;
    scopes_.push_back({});
    scopes_.back()[fuel] = Binding::variable;
    std::string block = Block(0);
    program.source = block + Separator() + "." + (Chance(20) ? " " + Comment() : "") + "\n";
    program.input = Input();
    return program;
  }

private:
  // --- choices
  int Below(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& from) { return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))]; }
  // Returns the index of a weight, chosen in proportion to its size. With {80, 10, 10} a draw of
  // 85 passes the first weight, leaves 5 and falls within the second, giving 1. A weight of zero
  // is never chosen, which is how callers rule a form out, but the sum must be above zero.
  int Weighted(std::initializer_list<int> weights) {
    int total = 0;
    for (int w : weights) total += w;
    int at = Below(total), i = 0;
    for (int w : weights) {
      if (at < w) return i;
      at -= w;
      ++i;
    }
    return i - 1;
  }

  // --- text
  std::string Keyword(const std::string& word) {
    std::string text = word;
    int form = Weighted({80, 10, 10});
    for (std::size_t i = 0; i < text.size(); ++i)
      if (form == 1 || (form == 2 && i == 0)) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return text;
  }
  std::string Comment() {
    static const char* const texts[] = {"", " note ", "*", " a ( b ) c ", " { ", " } ", " (* ", "\n", "@#$"};
    std::string text = texts[Below(9)];
    bool braces = Chance(50);
    // Neither kind nests: keep the closing delimiter out of the text.
    if (braces ? text.find('}') != std::string::npos : text.find("*)") != std::string::npos ||
                                                          (!text.empty() && text.back() == '*'))
      text = " ";
    return braces ? "{" + text + "}" : "(*" + text + "*)";
  }
  std::string Separator() {
    switch (Weighted({70, 12, 5, 4, 4, 3, 2})) {
      case 0: return " ";
      case 1: return "\n" + std::string(static_cast<std::size_t>(2 * Below(4)), ' ');
      case 2: return "";  // only where a symbol divides the tokens: see Join
      case 3: return " " + Comment() + " ";
      case 4: return "\t";
      case 5: return "\r\n";
      default: return "  \f ";
    }
  }
  // Tokens joined by random blanks; two words never touch.
  std::string Join(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
      // Optional pieces, such as a missing sign, an empty statement or a block without
      // declarations, come in as empty strings. Skipping them avoids a stray gap and keeps front()
      // below off an empty string.
      if (part.empty()) continue;
      if (!text.empty()) {
        std::string gap = Separator();
        bool wordsMeet = std::isalnum(static_cast<unsigned char>(text.back())) &&
                         std::isalnum(static_cast<unsigned char>(part.front()));
        if (gap.empty() && wordsMeet) gap = " ";
        // ":=" then "=", "<" then ">" or "=" and the like would join into another symbol.
        if (gap.empty() && std::string("<>:").find(text.back()) != std::string::npos) gap = " ";
        // An opening parenthesis touching a star would start a comment.
        if (gap.empty() && text.back() == '(' && part.front() == '*') gap = " ";
        text += gap;
      }
      text += part;
    }
    return text;
  }

  // --- scopes
  const Binding* Find(const std::string& name) const {
    for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
      auto it = s->find(name);
      if (it != s->end()) return &it->second;
    }
    return nullptr;
  }
  std::vector<std::string> Visible(std::initializer_list<Binding> kinds) const {
    std::vector<std::string> names;
    for (const auto& scope : scopes_)
      for (const auto& [name, binding] : scope) {
        // A name counts only where its innermost binding is the one at hand. If an outer variable
        // x is hidden by a procedure x, Find gives the procedure for both, so x is listed once as
        // a procedure and not at all as a variable.
        const Binding* innermost = Find(name);
        bool wanted = false;
        for (Binding k : kinds) wanted = wanted || *innermost == k;
        if (wanted && innermost == &binding) names.push_back(name);
      }
    return names;
  }
  // Only the current scope is searched, so a name may hide an outer one. The loop ends because a
  // scope takes at most 8 names from the pool of 16: two constants, four variables and two
  // procedures.
  std::string FreshName() {
    for (;;) {
      std::string name = pool[Below(static_cast<int>(std::size(pool)))];
      if (!scopes_.back().count(name)) return name;
    }
  }

  // --- numbers and expressions
  std::int64_t Value() {
    // Mostly small numbers, with a few past 32 bits and a few at the very top of the 64-bit range,
    // where adding 3 is enough to overflow. No value is negative; signs are written separately.
    switch (Weighted({62, 25, 8, 3, 2})) {
      case 0: return Below(10);
      case 1: return Below(1000);
      case 2: return std::uniform_int_distribution<std::int64_t>(0, 4000000000)(random_);
      case 3: return std::uniform_int_distribution<std::int64_t>(0, INT64_MAX)(random_);
      default: return INT64_MAX - Below(3);
    }
  }
  std::string Number(std::int64_t value) {
    std::string text = std::to_string(value);
    if (Chance(3)) text = std::string(static_cast<std::size_t>(1 + Below(20)), '0') + text;
    return text;
  }
  std::string Factor(int depth, bool divisor) {
    std::vector<std::string> names = Visible({Binding::constant, Binding::variable, Binding::counter});
    // A divisor is mostly a literal from 1 to 9, so division by zero stays possible, through a
    // name or a parenthesis, but uncommon. At the depth limit the parenthesis gets weight zero,
    // which ends the recursion.
    int choice = Weighted({divisor ? 85 : 35, names.empty() ? 0 : divisor ? 10 : 45, depth < maxExpressionNesting ? (divisor ? 5 : 20) : 0});
    if (choice == 0) return Number(divisor ? 1 + Below(9) : Value());
    if (choice == 1) return Pick(names);
    return Join({"(", Expression(depth + 1), ")"});
  }
  std::string Term(int depth) {
    std::string text = Factor(depth, false);
    for (int n = Weighted({65, 25, 10}); n > 0; --n) {
      bool divide = Chance(50);
      text = Join({text, divide ? "/" : "*", Factor(depth, divide || Chance(50))});
    }
    return text;
  }
  std::string Expression(int depth) {
    std::string text = Term(depth);
    int sign = Weighted({70, 22, 8});
    if (sign) text = Join({sign == 1 ? "-" : "+", text});
    for (int n = Weighted({40, 35, 25}); n > 0; --n) text = Join({text, Chance(50) ? "+" : "-", Term(depth)});
    return text;
  }
  // A side of a comparison: often a name or a small number, so that the two
  // sides are often equal and each relation is seen at its edge.
  std::string Side() {
    std::vector<std::string> names = Visible({Binding::constant, Binding::variable, Binding::counter});
    switch (Weighted({names.empty() ? 0 : 40, 25, 35})) {
      case 0: return Pick(names);
      case 1: return (Chance(30) ? "-" : "") + std::to_string(Below(6));
      default: return Expression(0);
    }
  }
  std::string Condition() {
    // A sign is the first thing of an expression, so "-" takes a factor here.
    if (Chance(20)) return Join({Keyword("odd"), Chance(40) ? Join({"-", Factor(1, false)}) : Side()});
    static const char* const relations[] = {"=", "#", "<>", "<", "<=", ">", ">="};
    return Join({Side(), relations[Below(7)], Side()});
  }

  // --- statements
  std::string Statement(int depth, int loops) {
    std::vector<std::string> targets = Visible({Binding::variable});
    // Assigning or reading into the fuel could raise it again, and the number of calls would no
    // longer be bounded.
    std::erase(targets, std::string(fuel));
    std::vector<std::string> callees = Visible({Binding::procedure});
    bool nest = depth < maxStatementNesting;
    switch (Weighted({targets.empty() ? 0 : 30, 20, targets.empty() ? 0 : 5, nest ? 18 : 0,
                      nest && loops < maxLoopNesting ? 9 : 0, callees.empty() ? 0 : 14, nest ? 5 : 0, 3})) {
      case 0: {
        // Small values as often as large ones, so that comparisons meet equal sides.
        std::string target = Pick(targets);
        switch (Weighted({50, 20, 15, 15})) {
          case 0: return Join({target, ":=", Expression(0)});
          case 1: return Join({target, ":=", target, Chance(50) ? "+" : "-", "1"});
          case 2: return Join({target, ":=", Side()});
          default: return Join({target, ":=", Chance(40) ? "-" : "", std::to_string(Below(4))});
        }
      }
      case 1: {
        int form = Below(3);
        std::string head = form == 0 ? "!" : Keyword("write");
        return form == 2 ? Join({head, "(", Expression(0), ")"}) : Join({head, Expression(0)});
      }
      case 2: {
        std::string target = Pick(targets);
        switch (Below(3)) {
          case 0: return Join({"?", target});
          case 1: return Join({Keyword("read"), target});
          default: return Join({Keyword("read"), "(", target, ")"});
        }
      }
      case 3: {
        std::string text = Join({Keyword("if"), Condition(), Keyword("then"), Statement(depth + 1, loops)});
        if (Chance(40)) text = Join({text, Keyword("else"), Statement(depth + 1, loops)});
        return text;
      }
      case 4: {
        const std::string counter = counters[loops];
        usedCounters_ = std::max(usedCounters_, loops + 1);
        scopes_.back()[counter] = Binding::counter;  // readable from here on; declared at the block's end
        // The increment comes first in the body. With a bound of 3 the body runs three times and
        // its statements see 1, 2 and 3. The outer begin and end make the reset and the loop one
        // statement, so the whole may follow a then.
        std::string body = Join({counter, ":=", counter, "+", "1"});
        for (int n = 1 + Below(3); n > 0; --n) body = Join({body, ";", Statement(depth + 1, loops + 1)});
        return Join({Keyword("begin"), counter, ":=", "0", ";", Keyword("while"), counter, "<",
                     std::to_string(1 + Below(5)), Keyword("do"), Keyword("begin"), body, Keyword("end"),
                     Keyword("end")});
      }
      case 5: return Join({Keyword("call"), Pick(callees)});
      case 6: return Compound(depth + 1, loops, 1 + Below(4));
      default: return "";
    }
  }
  std::string Compound(int depth, int loops, int count) {
    std::string text = Keyword("begin");
    for (int i = 0; i < count; ++i) text = Join({text, i ? ";" : "", Statement(depth, loops)});
    return Join({text, Keyword("end")});
  }

  // --- blocks
  std::string Block(int level) {
    // The caller has already pushed this block's scope; for a procedure it is popped after the
    // text is done, so its names end with it.
    std::vector<std::string> constants, variables;
    for (int n = Weighted({50, 30, 20}); n > 0; --n) {
      std::string name = FreshName();
      scopes_.back()[name] = Binding::constant;
      constants.push_back(Join({name, "=", Number(Value())}));
    }
    for (int n = Weighted({15, 25, 25, 20, 15}); n > 0; --n) {
      std::string name = FreshName();
      scopes_.back()[name] = Binding::variable;
      variables.push_back(name);
    }
    std::string procedures;
    if (level < maxProcedureNesting) {
      for (int n = Weighted({level ? 40 : 15, 35, 25}); n > 0; --n) {
        std::string name = FreshName();
        scopes_.back()[name] = Binding::procedure;  // before its block: it may call itself
        scopes_.push_back({});
        std::string block = Block(level + 1);
        scopes_.pop_back();
        procedures = Join({procedures, Keyword("procedure"), name, ";", block, ";"});
      }
    }
    int savedCounters = usedCounters_;
    // The count covers only the body of this block. The caller's value comes back once the
    // counters used here are in the var list.
    usedCounters_ = 0;
    std::string body;
    if (level == 0) {
      body = Join({Keyword("begin"), fuel, ":=", std::to_string(50 + Below(300)), ";",
                   Compound(1, 0, 2 + Below(6)), Keyword("end")});
    } else {
      // Each call that does any work spends one unit of fuel, and at zero a call returns at once.
      // With 50 units at the start, at most 50 calls run their statements, whatever the recursion.
      body = Join({Keyword("begin"), Keyword("if"), fuel, ">", "0", Keyword("then"), Keyword("begin"), fuel, ":=", fuel,
                   "-", "1", ";", Compound(2, 0, 1 + Below(5)), Keyword("end"), Keyword("end")});
    }
    for (int i = 0; i < usedCounters_; ++i) variables.push_back(counters[i]);
    if (level == 0) variables.push_back(fuel);
    usedCounters_ = savedCounters;

    std::string text;
    if (!constants.empty()) {
      std::string list = constants[0];
      for (std::size_t i = 1; i < constants.size(); ++i) list = Join({list, ",", constants[i]});
      text = Join({Keyword("const"), list, ";"});
    }
    if (!variables.empty()) {
      std::string list = variables[0];
      for (std::size_t i = 1; i < variables.size(); ++i) list = Join({list, ",", variables[i]});
      text = Join({text, Keyword("var"), list, ";"});
    }
    return Join({text, procedures, body});
  }

  std::string Input() {
    std::string text;
    for (int n = Below(40); n > 0; --n) {
      static const char* const gaps[] = {" ", "\n", "\t", "  ", " \n "};
      text += gaps[Below(5)];
      std::int64_t v = Chance(50) ? Below(100) : Value();
      text += Chance(30) ? "-" : Chance(10) ? "+" : "";
      text += Number(v);
    }
    // The bad ends matter only to a program that reads that far: a letter, a number beyond 64
    // bits, or a sign with no digits after it.
    switch (Weighted({80, 7, 7, 6})) {
      case 1: text += " x"; break;
      case 2: text += " 99999999999999999999"; break;
      case 3: text += " -"; break;
      default: if (Chance(50)) text += "\n";
    }
    return text;
  }

  // Source of every choice, for the program and its input. One more draw, or a changed order,
  // gives other programs for the same seeds.
  std::mt19937_64 random_;
  std::vector<std::map<std::string, Binding>> scopes_;
  // Loop depth reached so far in the body being written, 0 without a loop.
  int usedCounters_ = 0;
};

}  // namespace

Program Generate(std::uint64_t seed) { return Generator(seed).Make(); }

}  // namespace random_program
