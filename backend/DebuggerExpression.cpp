/*
 * Works out the text in a single pass with no tree: each grammar method consumes its part from the
 * shared position at_ and returns its value, calling the next tighter level for operands. Errors
 * do not unwind. The first message stays in problem_, the operators run on over meaningless
 * numbers, and Run drops the result at the end. The text and the lookup are only referred to, so
 * both must outlive the evaluator.
 */
#include "backend/DebuggerExpression.h"

#include <cctype>

#include "backend/CheckedArithmetic.h"

namespace Debugger {
namespace {

// Recursive descent over the grammar's condition, expression, term and
// factor; a problem stops the walk and is kept. Parentheses nest at most as
// deep as the compiler allows.
class Evaluator {
public:
  Evaluator(std::string_view text, const std::function<std::optional<std::int64_t>(std::string_view)>& lookup)
      : text_(text), lookup_(lookup) {}

  Value Run() {
    std::int64_t v = Condition();
    Blanks();
    // Condition takes at most one relation and stops at what it cannot use, so leftover text is an
    // error: in "1 < 2 < 3" the second "<" is reported.
    if (problem_.empty() && at_ < text_.size()) Problem("unexpected '" + std::string(1, text_[at_]) + "'");
    if (!problem_.empty()) return {false, 0, problem_};
    return {true, v, {}};
  }

private:
  static constexpr int deepest = 1000;

  void Problem(std::string what) {
    if (problem_.empty()) problem_ = std::move(what);
  }
  void Blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Blanks stay skipped even when the symbol does not match. At the end of the text substr gives
  // an empty view, which equals no symbol.
  bool Take(std::string_view symbol) {
    Blanks();
    if (text_.substr(at_, symbol.size()) != symbol) return false;
    at_ += symbol.size();
    return true;
  }
  std::string_view Word() {
    Blanks();
    std::size_t start = at_;
    if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])))
      while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }
  static bool IsOdd(std::string_view word) {
    return word.size() == 3 && std::tolower(word[0]) == 'o' && std::tolower(word[1]) == 'd' &&
           std::tolower(word[2]) == 'd';
  }
  // The step's result, or 0 and its error as the problem.
  template <class Step>
  std::int64_t Do(Step step) {
    std::int64_t r = 0;
    Checked::Outcome outcome = step(r);
    if (outcome != Checked::Outcome::ok) Problem(RunErrors::Message(Checked::ErrorOf(outcome)));
    return r;
  }

  std::int64_t Condition() {
    std::size_t start = at_;
    // The whole word is read first, so a name such as "odder" is not taken for the operator; any
    // other word is given back by resetting at_. The lowest bit also works for negative values: -3
    // & 1 is 1.
    if (IsOdd(Word())) return Expression() & 1;
    at_ = start;
    std::int64_t left = Expression();
    // Longer symbols first, so "<=" is not read as "<".
    static constexpr std::string_view relations[] = {"<=", ">=", "<>", "=", "#", "<", ">"};
    for (std::string_view r : relations)
      if (Take(r)) {
        std::int64_t right = Expression();
        if (r == "<=") return left <= right;
        if (r == ">=") return left >= right;
        if (r == "<>" || r == "#") return left != right;
        if (r == "=") return left == right;
        if (r == "<") return left < right;
        return left > right;
      }
    return left;
  }

  std::int64_t Expression() {
    std::int64_t v = 0;
    // A sign is accepted only before the first term and covers all of it: "-2 * 3" negates 6,
    // while "2 * -3" fails in Factor at the "-".
    if (Take("-")) {
      std::int64_t t = Term();
      v = Do([&](std::int64_t& r) { return Checked::Negate(t, r); });
    } else {
      Take("+");
      v = Term();
    }
    for (;;) {
      if (Take("+")) {
        std::int64_t t = Term();
        v = Do([&](std::int64_t& r) { return Checked::Add(v, t, r); });
      } else if (Take("-")) {
        std::int64_t t = Term();
        v = Do([&](std::int64_t& r) { return Checked::Subtract(v, t, r); });
      } else {
        return v;
      }
    }
  }

  std::int64_t Term() {
    std::int64_t v = Factor();
    for (;;) {
      if (Take("*")) {
        std::int64_t f = Factor();
        v = Do([&](std::int64_t& r) { return Checked::Multiply(v, f, r); });
      } else if (Take("/")) {
        std::int64_t f = Factor();
        v = Do([&](std::int64_t& r) { return Checked::Divide(v, f, r); });
      } else {
        return v;
      }
    }
  }

  std::int64_t Factor() {
    // After a problem no more names are looked up and no deeper parentheses entered, so the
    // callers' loops soon run out of symbols.
    if (!problem_.empty()) return 0;
    Blanks();
    if (Take("(")) {
      if (++depth_ > deepest) {
        Problem("parentheses nested too deeply");
        return 0;
      }
      std::int64_t v = Expression();
      --depth_;
      if (!Take(")")) Problem("expected ')'");
      return v;
    }
    if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      std::uint64_t magnitude = 0;
      for (; at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])); ++at_) {
        unsigned digit = static_cast<unsigned>(text_[at_] - '0');
        // Tested before multiplying, so magnitude never passes INT64_MAX. At 922337203685477580 a
        // next digit 7 is accepted and 8 refused. The sign is applied later, so the lowest 64-bit
        // value cannot be written as a literal, even after "-".
        if (magnitude > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10) {
          Problem("the number is too large");
          return 0;
        }
        magnitude = magnitude * 10 + digit;
      }
      return static_cast<std::int64_t>(magnitude);
    }
    std::string_view name = Word();
    if (name.empty()) {
      Problem(at_ < text_.size() ? "unexpected '" + std::string(1, text_[at_]) + "'" : "expected a value");
      return 0;
    }
    std::optional<std::int64_t> value = lookup_(name);
    if (!value) Problem("no variable or constant named '" + std::string(name) + "' here");
    return value.value_or(0);
  }

  std::string_view text_;
  const std::function<std::optional<std::int64_t>(std::string_view)>& lookup_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string problem_;
};

}  // namespace

Value EvaluateExpression(std::string_view text,
                         const std::function<std::optional<std::int64_t>(std::string_view)>& lookup) {
  return Evaluator(text, lookup).Run();
}

}  // namespace Debugger
