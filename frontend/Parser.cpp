#include "frontend/Parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Parser {
namespace {

using Scanner::Position;
using Scanner::Symbol;
using Syntax::Declaration;
using Syntax::Expression;
using Syntax::KindOf;
using Syntax::NodeKind;
using Syntax::Statement;

// Sets of symbols, one bit a symbol.
using Set = std::uint64_t;
static_assert(Scanner::symbolCount <= 64, "a Set has a bit for each symbol");
constexpr Set Of(Symbol s) { return Set{1} << static_cast<int>(s); }
template <class... S>
constexpr Set Of(Symbol s, S... more) { return Of(s) | Of(more...); }

constexpr Set declarationStart = Of(Symbol::constSym, Symbol::varSym, Symbol::procedureSym);
constexpr Set statementStart = Of(Symbol::identifier, Symbol::beginSym, Symbol::callSym, Symbol::ifSym,
                                  Symbol::whileSym, Symbol::readSym, Symbol::query, Symbol::writeSym, Symbol::bang);
constexpr Set factorStart = Of(Symbol::identifier, Symbol::number, Symbol::leftParen);
constexpr Set addOperators = Of(Symbol::plus, Symbol::minus);
constexpr Set mulOperators = Of(Symbol::times, Symbol::slash);
constexpr Set relations = Of(Symbol::equal, Symbol::notEqual, Symbol::less, Symbol::lessOrEqual, Symbol::greater,
                             Symbol::greaterOrEqual);
// The operators of one precedence each, lowest first: an operator has one.
static_assert((relations & addOperators) == 0 && (relations & mulOperators) == 0 && (addOperators & mulOperators) == 0);

// A list of Belvano sequence nodes, built at its tail.
template <class Node>
class List {
public:
  explicit List(Node* none) : first_(none), none_(none) {}
  void Append(Node* sequence, Node* item) {
    sequence->link1 = item;
    sequence->link2 = none_;
    *tail_ = sequence;
    tail_ = &sequence->link2;
  }
  Node* First() const { return first_; }

private:
  Node* first_;
  Node* none_;
  Node** tail_ = &first_;
};

// What a name that is used the wrong way was declared as.
const char* KindWord(Declaration d) {
  switch (KindOf(d)) {
    case NodeKind::constant: return "constant";
    case NodeKind::variable: return "variable";
    case NodeKind::procedure: return "procedure";
    case NodeKind::none:
    case NodeKind::sequence:
    case NodeKind::program:  // has no name
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Syntax::Misplaced("a name's declaration", KindOf(d));
}

using Names::ShownLength;

// An expression with its tree's height, which is bounded like the nesting.
struct Value {
  Expression node;
  int height;
};

// The operation of a binary operator's symbol: one of addOperators,
// mulOperators and relations.
constexpr NodeKind OperatorKind(Symbol s) {
  switch (s) {
    case Symbol::plus: return NodeKind::add;
    case Symbol::minus: return NodeKind::subtract;
    case Symbol::times: return NodeKind::multiply;
    case Symbol::slash: return NodeKind::divide;
    case Symbol::equal: return NodeKind::equal;
    case Symbol::notEqual: return NodeKind::notEqual;
    case Symbol::less: return NodeKind::less;
    case Symbol::lessOrEqual: return NodeKind::lessOrEqual;
    case Symbol::greater: return NodeKind::greater;
    case Symbol::greaterOrEqual: return NodeKind::greaterOrEqual;
    case Symbol::endOfInput:
    case Symbol::identifier:
    case Symbol::number:
    case Symbol::beginSym:
    case Symbol::callSym:
    case Symbol::constSym:
    case Symbol::doSym:
    case Symbol::elseSym:
    case Symbol::endSym:
    case Symbol::ifSym:
    case Symbol::oddSym:
    case Symbol::procedureSym:
    case Symbol::readSym:
    case Symbol::thenSym:
    case Symbol::varSym:
    case Symbol::whileSym:
    case Symbol::writeSym:
    case Symbol::leftParen:
    case Symbol::rightParen:
    case Symbol::comma:
    case Symbol::semicolon:
    case Symbol::period:
    case Symbol::becomes:
    case Symbol::query:
    case Symbol::bang: break;
  }
  std::fputs("internal error: an operation asked of a symbol that is no operator\n", stderr);
  std::abort();
}
// Every symbol of the three sets has its operation (a symbol without one
// would reach the abort above, which no constant expression can).
static_assert([] {
  for (int s = 0; s < Scanner::symbolCount; ++s)
    if ((Of(static_cast<Symbol>(s)) & (addOperators | mulOperators | relations)) != 0 &&
        !Syntax::IsOperation(OperatorKind(static_cast<Symbol>(s))))
      return false;
  return true;
}());

// The rules of the grammar over one compilation's scanner, scope and arena.
class Rules {
public:
  Rules(Scanner::Scanner& scanner, Scope::Table& scope, Frontend::Reporter& reporter, Syntax::Arena& arena,
        Limits limits, Keep keep, Syntax::BodyStream* stream)
      : scanner_(scanner),
        scope_(scope),
        reporter_(reporter),
        arena_(arena),
        limits_(limits),
        keep_(keep),
        stream_(stream) {}

  Syntax::ProcedureNode* Program();

private:
  Scanner::Scanner& scanner_;
  Scope::Table& scope_;
  Frontend::Reporter& reporter_;
  Syntax::Arena& arena_;
  const Limits limits_;
  const Keep keep_;
  Syntax::BodyStream* const stream_;
  bool streamNext_ = false;  // the next begin ... end is the program's body, for stream_

  Scanner::Token token{};   // the current token
  Position previousEnd;     // just after the token before it: where a missing symbol belongs
  Symbol previous = Symbol::endOfInput;  // the symbol of the token before the current one
  int nesting = 0;
  char found_[64];          // Found()'s text

  // Moves to the next token. A habit of another language (a lone ':', "!=",
  // "==") is reported as it comes, as Scanner::Habit says it, except the one
  // that the rule that takes the token says more of (`Habit::colon`: a lone
  // ':'; `Habit::equal`: "==").
  enum class Habit { none, colon, equal };
  void Scan(Habit mine) {
    token = scanner_.Next();
    if (reporter_.Stopped()) token = {Symbol::endOfInput, false, token.where, {}, 0, nullptr};  // the rules then unwind
    if (token.habit) [[unlikely]]
      HabitTaken(mine);
  }
  [[gnu::noinline]] void HabitTaken(Habit mine) {
    if (!(mine == Habit::colon && Scanner::IsLoneColon(token)) &&
        !(mine == Habit::equal && Scanner::IsDoubleEqual(token)))
      reporter_.Error(token.where, token.End(), "%s", Scanner::Habit(token));
  }
  void Next(Habit mine = Habit::none) {
    reporter_.TokenTaken();
    previousEnd = token.End();
    previous = token.symbol;
    Scan(mine);
  }

  bool In(Set s) { return (s & Of(token.symbol)) != 0; }

  void SkipTo(Set stop) {
    while (!In(stop | Of(Symbol::endOfInput))) Next();
  }

  // How a message names the current token: a keyword or the end as Spelling
  // has it, anything else as written ("<>", "!=").
  const char* Found() {
    if (Scanner::IsKeyword(token.symbol) || token.symbol == Symbol::endOfInput) return Scanner::Spelling(token.symbol);
    if (token.text.size() > 40)
      std::snprintf(found_, sizeof found_, "'%.37s...'", token.text.data());
    else
      std::snprintf(found_, sizeof found_, "'%.*s'", static_cast<int>(token.text.size()), token.text.data());
    return found_;
  }

  // What a mistake at the current token is: when the token could follow the
  // missing part, the part is missing and belongs just after the previous
  // token; otherwise the token itself is wrong and is skipped.
  bool IsMissing(Set follow) { return In(follow | Of(Symbol::endOfInput)); }

  // Takes `symbol`, or reports it missing or the token wrong (`context` says
  // where it belongs) and skips to `symbol` or a follower. A closing symbol
  // names the place of its opener in the message, `opened`. Where the rule
  // could also have gone on, `expected` lists all that it could take.
  void Expect(Symbol symbol, Set follow, const char* context, Position opened = {}, const char* expected = nullptr) {
    if (token.symbol == symbol) [[likely]] {
      Next();
      return;
    }
    NotAsExpected(symbol, follow, context, opened, expected ? expected : Scanner::Spelling(symbol));
  }
  [[gnu::noinline]] void NotAsExpected(Symbol symbol, Set follow, const char* context, Position opened,
                                       const char* expected) {
    char where[64] = "";
    if (opened != Position{}) std::snprintf(where, sizeof where, " at %u:%u", opened.Line(), opened.Column());
    if (IsMissing(follow)) {
      reporter_.Error(previousEnd, previousEnd, "expected %s %s%s", expected, context, where);
      return;
    }
    reporter_.Error(token.where, token.End(), "expected %s %s%s, found %s", expected, context, where, Found());
    SkipTo(follow | Of(symbol));
    if (token.symbol == symbol) Next();
  }

  // Reports a missing or wrong name; a wrong token is skipped up to a follower.
  // In a declaration a keyword stands where the name belongs: it is taken for
  // the name, so the list goes on.
  enum class Declaring { no, yes };
  void NameMissing(Set follow, const char* what, Declaring declaring = Declaring::no) {
    if (declaring == Declaring::yes && Scanner::IsKeyword(token.symbol)) {
      reporter_.Error(token.where, token.End(), "expected %s, found %s", what, Found());
      Next();
      return;
    }
    if (IsMissing(follow)) {
      reporter_.Error(previousEnd, previousEnd, "expected %s", what);
    } else {
      reporter_.Error(token.where, token.End(), "expected %s, found %s", what, Found());
      SkipTo(follow);
    }
  }

  // Guards one level of recursion.
  class Nested {
  public:
    explicit Nested(Rules& parser) : parser_(parser) {
      if (++parser_.nesting > parser_.limits_.nesting)
        parser_.reporter_.Fatal(parser_.token.where, parser_.token.End(),
                                "statements, blocks and parentheses nested deeper than %d levels",
                                parser_.limits_.nesting);
    }
    ~Nested() { --parser_.nesting; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

  private:
    Rules& parser_;
  };

  // The variable that a name used as a target means, or nullptr after reporting
  // why it is none.
  const Syntax::VariableNode* Target(Syntax::Name* name, Position where, const char* use) {
    Declaration d = scope_.Find(name, where, Warnings::assigned);
    if (!d) return nullptr;
    if (KindOf(d) != NodeKind::variable) {
      reporter_.Error(where, where.Plus(name->length), "cannot %s %s '%.*s'", use, KindWord(d), ShownLength(name),
                      name->text);
      return nullptr;
    }
    return Syntax::As<Syntax::VariableNode>(d);
  }

  // Every walker of expressions goes down the left operands by a loop and
  // recurses only into the right ones, so a long chain a + b + c + ... is as
  // high as its highest right operand, and only parentheses make it higher.
  Value Operation(Position at, NodeKind kind, Value left, Value right) {
    int height = std::max(left.height, right.height + 1);
    if (height > limits_.nesting)
      reporter_.Fatal(at, at, "expression nested deeper than %d levels", limits_.nesting);
    Expression operation = Syntax::NewOperation(arena_, at.Word(), kind, left.node, right.node);
    Syntax::SetEnd(operation, previousEnd);  // made once its last operand has been read
    return {operation, height};
  }

  // factor = ident | number | "(" expression ")" .
  Value Factor(Set follow) {
    Position at = token.where;
    switch (token.symbol) {
      case Symbol::identifier: {
        Syntax::Name* name = token.name;
        Next();
        Declaration d = scope_.Find(name, at, Warnings::read);
        if (d && KindOf(d) == NodeKind::procedure)
          reporter_.Error(at, at.Plus(name->length), "procedure '%.*s' has no value", ShownLength(name), name->text);
        return {&Syntax::NewReference(arena_, at.Word(), name, d)->head, 1};
      }
      case Symbol::number: {
        std::int64_t value = token.value;
        Next();
        return {Syntax::NewNumber(arena_, at.Word(), value, previousEnd.Word()), 1};
      }
      case Symbol::leftParen: {
        Nested nested(*this);
        Next();
        Value inner = Expr(follow | Of(Symbol::rightParen));
        Expect(Symbol::rightParen, follow, "to close the '('", at);
        return inner;
      }
      case Symbol::plus:
      case Symbol::minus: {  // "3 * -2": say where the sign may stand, and read on as if it were there
        Nested nested(*this);
        char sign = token.symbol == Symbol::minus ? '-' : '+';
        Next();
        if ((token.symbol == Symbol::number || token.symbol == Symbol::identifier) && token.text.size() <= 40)
          reporter_.Error(at, at.Plus(1), "a sign may only begin an expression: write (%c%.*s)", sign,
                             static_cast<int>(token.text.size()), token.text.data());
        else
          reporter_.Error(at, at.Plus(1), "a sign may only begin an expression: put it in parentheses");
        Value operand = Factor(follow);
        if (sign == '+') return operand;
        return Operation(at, NodeKind::negate, operand, {Belvano::NoExpression(), 0});
      }
      default:
        if (IsMissing(follow)) {
          reporter_.Error(previousEnd, previousEnd, "expected an expression");
        } else {
          reporter_.Error(at, token.End(), "expected an expression, found %s", Found());
          SkipTo(follow | factorStart);
          if (In(factorStart)) return Factor(follow);
        }
        return {Syntax::NewNumber(arena_, at.Word(), 0, at.Word()), 1};
    }
  }

  // { operator operand } after `left`: the operations of one precedence, each
  // taking the one before it as its left side.
  Value LeftToRight(Value left, Set operators, Value (Rules::*operand)(Set), Set follow) {
    while (In(operators)) {
      Position at = token.where;
      NodeKind kind = OperatorKind(token.symbol);
      Next();
      left = Operation(at, kind, left, (this->*operand)(follow | operators));
    }
    return left;
  }

  // term = factor { ("*" | "/") factor } .
  Value Term(Set follow) { return LeftToRight(Factor(follow | mulOperators), mulOperators, &Rules::Factor, follow); }

  // expression = [ "+" | "-" ] term { ("+" | "-") term } .
  Value Expr(Set follow) {
    Value left;
    if (In(addOperators)) {
      Position at = token.where;
      bool negative = token.symbol == Symbol::minus;
      Next();
      left = Term(follow | addOperators);
      if (negative) left = Operation(at, NodeKind::negate, left, {Belvano::NoExpression(), 0});
    } else {
      left = Term(follow | addOperators);
    }
    return LeftToRight(left, addOperators, &Rules::Term, follow);
  }

  // condition = "odd" expression | expression relation expression .
  Expression Condition(Set follow) {
    if (token.symbol == Symbol::oddSym) {
      Position at = token.where;
      Next();
      return Operation(at, NodeKind::odd, Expr(follow), {Belvano::NoExpression(), 0}).node;
    }
    Value left = Expr(follow | relations);
    if (!In(relations)) {
      static constexpr const char* comparison = "a comparison ('=', '#', '<>', '<', '<=', '>' or '>=')";
      if (IsMissing(follow)) {
        reporter_.Error(previousEnd, previousEnd, "expected %s after the expression", comparison);
      } else {
        reporter_.Error(token.where, token.End(), "expected %s, found %s", comparison, Found());
        SkipTo(follow | relations);
      }
      if (!In(relations)) return left.node;
    }
    Position at = token.where;
    NodeKind kind = OperatorKind(token.symbol);
    Next();
    return Operation(at, kind, left, Expr(follow)).node;
  }

  // "begin" statement { ";" statement } "end"
  Statement Compound(Set follow) {
    Position at = token.where;
    Next();
    const Set inner = follow | Of(Symbol::semicolon, Symbol::endSym) | statementStart;
    List<Belvano::StatementNode> list(Belvano::NoStatement());
    const bool streamed = std::exchange(streamNext_, false);
    // A check keeps no statement once it has been read: nothing refers to a
    // statement's nodes, so a body of any length checks in the storage of one.
    // Nor does the program's body keep those that its stream takes.
    auto item = [&] {
      if (streamed && reporter_.ErrorCount() == 0) {
        Belvano::Origin where = token.where.Word();
        Syntax::Arena::Mark mark = arena_.Here();
        Statement s = ParseStatement(inner);
        if (reporter_.ErrorCount() == 0 && stream_->Take(s))
          arena_.Release(mark);
        else
          list.Append(Syntax::NewSequence<Belvano::StatementNode>(arena_, where), s);
        return;
      }
      if (keep_ == Keep::tree) {
        list.Append(Syntax::NewSequence<Belvano::StatementNode>(arena_, token.where.Word()), ParseStatement(inner));
        return;
      }
      Syntax::Arena::Mark mark = arena_.Here();
      ParseStatement(inner);
      arena_.Release(mark);
    };
    item();
    while (In(Of(Symbol::semicolon) | statementStart)) {
      if (token.symbol == Symbol::semicolon)
        Next();
      else
        reporter_.Error(previousEnd, previousEnd, "expected ';' after the statement");
      item();
    }
    Expect(Symbol::endSym, follow, "to close the 'begin'", at);
    return Syntax::NewCompound(arena_, at.Word(), list.First());
  }

  Statement Assignment(Set follow) {
    Position namePosition = token.where;
    Syntax::Name* name = token.name;
    Next(Habit::equal);
    if (token.symbol != Symbol::becomes && token.symbol != Symbol::equal) {  // "p;": a call without its keyword
      Declaration d = name->binding;
      if (d && KindOf(d) == NodeKind::procedure) {
        reporter_.Error(namePosition, namePosition.Plus(name->length), "use 'call %.*s' to call a procedure",
                        ShownLength(name), name->text);
        return &Syntax::NewCall(arena_, namePosition.Word(), Syntax::As<Syntax::ProcedureNode>(d), namePosition.Word())
                    ->head;
      }
    }
    const Syntax::VariableNode* target = Target(name, namePosition, "assign to");
    Position at = token.where;
    if (token.symbol == Symbol::equal) {  // the commonest slip: say it once, and read on as if ":=" stood there
      reporter_.Error(at, token.End(), "unexpected '%.*s' in an assignment: use ':='",
                      static_cast<int>(token.text.size()), token.text.data());
      Next();
    } else {
      if (token.symbol != Symbol::becomes) at = previousEnd;
      Expect(Symbol::becomes, follow | factorStart | addOperators, "after the variable's name");
    }
    return &Syntax::NewAssign(arena_, at.Word(), target, namePosition.Word(), Expr(follow).node)->head;
  }

  Statement Call(Set follow) {
    Position at = token.where;
    Next();
    const Syntax::ProcedureNode* callee = nullptr;
    Position name = token.symbol == Symbol::identifier ? token.where : previousEnd;
    if (token.symbol == Symbol::identifier) {
      Declaration d = scope_.Find(token.name, token.where, Warnings::called);
      if (d && KindOf(d) != NodeKind::procedure)
        reporter_.Error(token.where, token.End(), "cannot call %s '%.*s'", KindWord(d), ShownLength(token.name),
                        token.name->text);
      else if (d)
        callee = Syntax::As<Syntax::ProcedureNode>(d);
      Next();
    } else {
      NameMissing(follow, "a procedure's name after 'call'");
    }
    return &Syntax::NewCall(arena_, at.Word(), callee, name.Word())->head;
  }

  // ( "?" | "read" ) ident, or read "(" ident ")"
  Statement Read(Set follow) {
    Position at = token.where;
    const char* keyword = token.symbol == Symbol::query ? "'?'" : "'read'";
    Next();
    bool parenthesised = token.symbol == Symbol::leftParen;
    if (parenthesised) Next();
    const Syntax::VariableNode* target = nullptr;
    Position name = token.symbol == Symbol::identifier ? token.where : previousEnd;
    if (token.symbol == Symbol::identifier) {
      target = Target(token.name, token.where, "read into");
      Next();
    } else {
      char what[64];
      std::snprintf(what, sizeof what, "a variable's name after %s", parenthesised ? "'('" : keyword);
      NameMissing(follow | Of(Symbol::rightParen), what);
    }
    if (parenthesised) Expect(Symbol::rightParen, follow, "after the variable's name");
    return &Syntax::NewRead(arena_, at.Word(), target, name.Word())->head;
  }

  Statement Conditional(Set follow) {
    Position at = token.where;
    bool isIf = token.symbol == Symbol::ifSym;
    Next();
    Symbol word = isIf ? Symbol::thenSym : Symbol::doSym;
    Expression condition = Condition(follow | Of(Symbol::thenSym, Symbol::doSym));
    Expect(word, follow | statementStart, "after the condition");
    if (!isIf) return &Syntax::NewConditional(arena_, at.Word(), NodeKind::whileDo, condition, ParseStatement(follow),
                                              Belvano::NoStatement())->head;
    Statement thenPart = ParseStatement(follow | Of(Symbol::elseSym));
    Statement elsePart = Belvano::NoStatement();
    if (token.symbol == Symbol::elseSym) {  // the nearest if takes it
      Next();
      elsePart = ParseStatement(follow);
    }
    return &Syntax::NewConditional(arena_, at.Word(), NodeKind::ifThen, condition, thenPart, elsePart)->head;
  }

  Statement ParseStatement(Set follow) {
    Nested nested(*this);
    Statement s = Belvano::NoStatement();
    switch (token.symbol) {
      case Symbol::identifier: s = Assignment(follow); break;
      case Symbol::callSym: s = Call(follow); break;
      case Symbol::readSym:
      case Symbol::query: s = Read(follow); break;
      case Symbol::writeSym:
      case Symbol::bang: {
        Position at = token.where;
        Next();
        s = &Syntax::NewWrite(arena_, at.Word(), Expr(follow).node)->head;
        break;
      }
      case Symbol::beginSym: s = Compound(follow); break;
      case Symbol::ifSym:
      case Symbol::whileSym: s = Conditional(follow); break;
      case Symbol::elseSym:
        if (previous == Symbol::semicolon) {  // "if c then s; else t": the else part is read, and said once
          reporter_.Error(token.where, token.End(), "unexpected 'else': the ';' before it ends the 'if'");
          Next();
          s = ParseStatement(follow);
        }
        break;
      default: break;  // the empty statement
    }
    if (s != Belvano::NoStatement()) Syntax::SetEnd(s, previousEnd);
    if (!In(follow | Of(Symbol::endOfInput))) {
      // The program's last statement is followed by its final '.', and by no
      // ';' as a statement inside a block is: "end;" at the end of the
      // source is an "end." that lost its '.'.
      bool endsTheProgram = (follow & Of(Symbol::period)) != 0 && (follow & Of(Symbol::semicolon)) == 0;
      if (endsTheProgram && token.symbol == Symbol::semicolon) {
        Position at = token.where;
        Next();
        if (token.symbol == Symbol::endOfInput) {
          reporter_.Error(at, at.Plus(1), "expected '.' at the end of the program, found ';'");
          return s;
        }
        reporter_.Error(at, at.Plus(1), "unexpected ';' after the statement");
      } else {
        reporter_.Error(token.where, token.End(), "unexpected %s after the statement", Found());
      }
      SkipTo(follow);
    }
    return s;
  }

  // const ident "=" number { "," ident "=" number } ";"
  void Constants(List<Belvano::DeclarationNode>& list, Set follow) {
    const Set after = follow | declarationStart | statementStart | Of(Symbol::comma, Symbol::semicolon);
    const Syntax::Name* last = nullptr;
    do {
      if (token.symbol != Symbol::identifier) Next();  // "const" or ","; not a name that lost its ','
      if (token.symbol != Symbol::identifier) {
        NameMissing(after, "a constant's name", Declaring::yes);
        continue;
      }
      Position at = token.where;
      Syntax::Name* name = token.name;
      last = name;
      Next(Habit::colon);
      if (token.symbol == Symbol::becomes) {  // ":=" or ':' where '=' belongs: said once, and read on
        reporter_.Error(token.where, token.End(), "unexpected '%.*s' after the constant's name: use '='",
                        static_cast<int>(token.text.size()), token.text.data());
        Next();
      } else {
        Expect(Symbol::equal, after | Of(Symbol::number), "after the constant's name");
      }
      std::int64_t value = 0;
      if (token.symbol == Symbol::number) {
        value = token.value;
        Next();
      } else {
        NameMissing(after, "a number after '='");
      }
      Syntax::ConstantNode* c = Syntax::NewConstant(arena_, at.Word(), name, value);
      scope_.Declare(name, &c->head, at);
      list.Append(Syntax::NewSequence<Belvano::DeclarationNode>(arena_, at.Word()), &c->head);
    } while (token.symbol == Symbol::comma || CommaMissing(last));
    Expect(Symbol::semicolon, follow | declarationStart | statementStart, "after the constant declarations", {},
           "',' or ';'");
  }

  // "var x y": a name on the line of the declaration before it has lost its
  // ','; said once, and the list goes on. On a line of its own it begins the
  // statement after a list that lost its ';'.
  bool CommaMissing(const Syntax::Name* last) {
    if (token.symbol != Symbol::identifier || !last || token.where.Line() != previousEnd.Line()) return false;
    reporter_.Error(previousEnd, previousEnd, "expected ',' or ';' after '%.*s'", ShownLength(last), last->text);
    return true;
  }

  // "var x: integer" or "var x:, y": a ':' after a variable's name, and the
  // type's name after it, are passed over with one message, so the names that
  // follow are declared as written.
  void TypeMark(const Syntax::Name* variable) {
    Position at = token.where;
    Next();
    if (token.symbol == Symbol::identifier) {
      reporter_.Error(at, token.End(), "unexpected ': %.*s' after '%.*s': PL/0 declares no types",
                      ShownLength(token.name), token.name->text, ShownLength(variable), variable->text);
      Next();
    } else {
      reporter_.Error(at, at.Plus(1), "unexpected ':' after '%.*s'", ShownLength(variable), variable->text);
    }
  }

  // var ident { "," ident } ";"
  void Variables(Syntax::ProcedureNode* block, List<Belvano::DeclarationNode>& list, Set follow) {
    const Set after = follow | declarationStart | statementStart | Of(Symbol::comma, Symbol::semicolon);
    const Syntax::Name* name = nullptr;
    do {
      if (token.symbol != Symbol::identifier) Next();  // "var" or ","; not a name that lost its ','
      if (token.symbol != Symbol::identifier) {
        NameMissing(after, "a variable's name", Declaring::yes);
        continue;
      }
      Position at = token.where;
      name = token.name;
      Syntax::VariableNode* v = Syntax::NewVariable(arena_, at.Word(), name, block->level, block->frameSize++);
      scope_.Declare(token.name, &v->head, at);
      list.Append(Syntax::NewSequence<Belvano::DeclarationNode>(arena_, at.Word()), &v->head);
      Next(Habit::colon);
      if (Scanner::IsLoneColon(token)) TypeMark(name);
    } while (token.symbol == Symbol::comma || CommaMissing(name));
    Expect(Symbol::semicolon, follow | declarationStart | statementStart, "after the variable declarations", {},
           "',' or ';'");
  }

  // procedure ident ";" block ";"
  void Procedure(Syntax::ProcedureNode* block, List<Belvano::DeclarationNode>& list, Set follow) {
    const Set after = follow | declarationStart | statementStart;
    Next();
    Position at = token.where;
    Syntax::Name* name = nullptr;
    if (token.symbol == Symbol::identifier) {
      name = token.name;
      Next();
    } else {
      NameMissing(after | Of(Symbol::semicolon), "a procedure's name after 'procedure'", Declaring::yes);
    }
    // Declared before its block, so that it can call itself.
    Syntax::ProcedureNode* p = Syntax::NewProcedure(arena_, at.Word(), NodeKind::procedure, name, block->level + 1);
    if (name) scope_.Declare(name, &p->head, at);
    list.Append(Syntax::NewSequence<Belvano::DeclarationNode>(arena_, at.Word()), &p->head);
    Expect(Symbol::semicolon, after, "after the procedure's name");
    Syntax::Arena::Mark mark = arena_.Here();
    Block(p, name, after | Of(Symbol::semicolon));  // a missing ';' is then missing, not a wrong next statement
    p->end = previousEnd.Word();
    if (keep_ == Keep::nothing) {  // its names are out of scope: nothing refers to its nodes any more
      p->head.link1 = Belvano::NoDeclaration();
      p->body = Belvano::NoStatement();
      arena_.Release(mark);
    }
    Expect(Symbol::semicolon, after, "after the procedure's block");
  }

  // block = [const ...] [var ...] {procedure ...} statement . The parts are
  // taken in any order, as many PL/0 programs have them.
  void Block(Syntax::ProcedureNode* block, Syntax::Name* name, Set follow) {
    Nested nested(*this);
    scope_.OpenBlock(name, &block->head);
    List<Belvano::DeclarationNode> list(Belvano::NoDeclaration());
    do {
      if (token.symbol == Symbol::constSym) Constants(list, follow);
      if (token.symbol == Symbol::varSym) Variables(block, list, follow);
      while (token.symbol == Symbol::procedureSym) Procedure(block, list, follow);
      if (!In(statementStart | declarationStart | follow | Of(Symbol::endOfInput))) {
        reporter_.Error(token.where, token.End(), "expected a declaration or a statement, found %s", Found());
        SkipTo(statementStart | declarationStart | follow);
      }
    } while (In(declarationStart));
    block->head.link1 = list.First();
    if (stream_ && keep_ == Keep::tree && block->level == 0 && token.symbol == Symbol::beginSym &&
        reporter_.ErrorCount() == 0) {
      streamNext_ = true;
      stream_->Begin(*block, token.where.Word());
    }
    block->body = ParseStatement(follow);
    scope_.CloseBlock();
  }
};

Syntax::ProcedureNode* Rules::Program() {
  previousEnd = Position(1, 1);
  Scan(Habit::none);
  Syntax::ProcedureNode* program = Syntax::NewProcedure(arena_, Position(1, 1).Word(), NodeKind::program, nullptr, 0);
  if (token.symbol == Symbol::endOfInput) {
    reporter_.Error(token.where, token.End(), "the program is empty: expected a block and a final '.'");
    return program;
  }
  Block(program, nullptr, Of(Symbol::period));
  program->end = previousEnd.Word();
  if (token.symbol == Symbol::period) {
    Next();
    program->end = previousEnd.Word();
    if (token.symbol != Symbol::endOfInput)
      reporter_.Error(token.where, token.End(), "unexpected %s after the program's final '.'", Found());
  } else {
    reporter_.Error(previousEnd, previousEnd, "expected '.' at the end of the program");
  }
  return program;
}

}  // namespace

Syntax::ProcedureNode* ParseProgram(Scanner::Scanner& scanner, Scope::Table& scope, Frontend::Reporter& reporter,
                                    Syntax::Arena& arena, Limits limits, Keep keep, Syntax::BodyStream* stream) {
  return Rules(scanner, scope, reporter, arena, limits, keep, stream).Program();
}

}  // namespace Parser
