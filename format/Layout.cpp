#include "format/Layout.h"

namespace Format {
namespace {

using Scanner::Symbol;

// How a token stands after what comes before it: glued to it, a space
// apart, at the start of the next line, or at the start of a line after a
// blank one where the source has a blank line there (`paragraph`).
enum class Gap { none, space, line, paragraph };

bool StartsStatement(Symbol s) {
  switch (s) {
    case Symbol::identifier:
    case Symbol::callSym:
    case Symbol::readSym:
    case Symbol::query:
    case Symbol::writeSym:
    case Symbol::bang:
    case Symbol::beginSym:
    case Symbol::ifSym:
    case Symbol::whileSym: return true;
    default: return false;
  }
}

// The grammar's rules over the lexemes of a program that has compiled
// without a mistake, so each rule finds what it expects; `depth_` is the
// nesting of the statement or declaration being written.
class Printer {
public:
  Printer(const Frontend::Source& source, std::string& out, std::vector<Placed>* placed)
      : lexer_(source), out_(out), placed_(placed) {}

  void Program() {
    Block(0, 0);
    Glue();                                   // '.'
    while (!At(Symbol::endOfInput)) Space();  // nothing is ever left out
    Put(Gap::line, 0, 0);                     // the comments after the program
  }

private:
  Lexer lexer_;
  std::string& out_;
  std::vector<Placed>* placed_;
  int depth_ = 0;
  bool started_ = false;
  std::uint32_t lastLine_ = 0;     // where the last lexeme written ends in the source
  std::uint32_t outLine_ = 1;      // the line being written
  bool afterComment_ = false;      // the last lexeme written is a comment
  bool commentBeganLine_ = false;  // ... that stands first on its line
  bool afterBegin_ = false;        // the last lexeme written is 'begin'

  Symbol Peek() const { return lexer_.Token().symbol; }
  bool At(Symbol s) const { return Peek() == s; }

  // The next token after the comments before it. A comment on the line of
  // what was written before it stays at the end of that line; one on a line
  // of its own in the source gets a line of its own, at `commentDepth`. A
  // token that the layout would break from what precedes it starts a line
  // at `breakDepth`; so does one that follows a comment from a later line
  // of the source, since the comment ends its line.
  void Put(Gap gap, int breakDepth, int commentDepth) {
    for (const Lexeme& c : lexer_.Comments()) {
      commentBeganLine_ = !started_ || c.line != lastLine_;
      if (commentBeganLine_)
        NewLine(commentDepth, c.line > lastLine_ + 1);
      else
        out_ += ' ';
      Write(c);
    }
    const Lexeme& t = lexer_.Token();
    if (t.symbol == Symbol::endOfInput) {
      if (started_) out_ += '\n';
      if (placed_) placed_->push_back({t, out_.size(), out_.size(), outLine_, outLine_});
      return;
    }
    bool glued = gap == Gap::none || gap == Gap::space;
    if (afterComment_ && t.line == lastLine_ && (glued || (commentBeganLine_ && commentDepth == breakDepth)))
      out_ += ' ';  // after a comment on the same line: kept beside it
    else if (!glued || afterComment_)
      NewLine(breakDepth, gap == Gap::paragraph && t.line > lastLine_ + 1);
    else if (gap == Gap::space)
      out_ += ' ';
    Write(t);
    lexer_.Advance();
  }
  void Glue() { Put(Gap::none, depth_ + 1, depth_ + 1); }
  void Space() { Put(Gap::space, depth_ + 1, depth_ + 1); }

  // A blank line is kept where the source has one, but never first in a
  // file or in a 'begin'.
  void NewLine(int depth, bool blank) {
    if (started_) {
      out_ += '\n';
      ++outLine_;
      if (blank && !afterBegin_) {
        out_ += '\n';
        ++outLine_;
      }
    }
    out_.append(static_cast<std::size_t>(2 * depth), ' ');
  }

  // A keyword in lower case; a comment with no blanks at the ends of its
  // lines, and LF for CR LF.
  void Write(const Lexeme& l) {
    std::size_t start = out_.size();
    std::uint32_t line = outLine_;
    if (Scanner::IsKeyword(l.symbol)) {
      for (char c : l.text) out_ += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    } else if (l.comment) {
      for (char c : l.text) {
        if (c == '\n') {
          while (out_.back() == ' ' || out_.back() == '\t' || out_.back() == '\r' || out_.back() == '\f')
            out_.pop_back();
          ++outLine_;
        }
        out_ += c;
      }
    } else {
      out_ += l.text;
    }
    if (placed_) placed_->push_back({l, start, out_.size(), line, outLine_});
    started_ = true;
    lastLine_ = l.lastLine;
    afterComment_ = l.comment;
    afterBegin_ = l.symbol == Symbol::beginSym;
  }

  // A block's declarations at `inner`; its body at `depth` when it is a
  // 'begin', else at `inner`.
  void Block(int depth, int inner) {
    int outer = depth_;
    for (;;) {
      depth_ = inner;
      if (At(Symbol::constSym)) {
        Put(Gap::paragraph, inner, inner);
        for (;;) {
          Space(), Space(), Space();  // name = number
          if (!At(Symbol::comma)) break;
          Glue();
        }
        Glue();  // ';'
      } else if (At(Symbol::varSym)) {
        Put(Gap::paragraph, inner, inner);
        for (;;) {
          Space();
          if (!At(Symbol::comma)) break;
          Glue();
        }
        Glue();
      } else if (At(Symbol::procedureSym)) {
        Put(Gap::paragraph, inner, inner);
        Space(), Glue();  // name ;
        Block(inner, inner + 1);
        Glue();
      } else {
        break;
      }
    }
    depth_ = At(Symbol::beginSym) ? depth : inner;
    Statement(Gap::paragraph);
    depth_ = outer;
  }

  void Statement(Gap gap) {
    switch (Peek()) {
      case Symbol::identifier:
        Put(gap, depth_, depth_);
        Space();  // :=
        Expression(Gap::space);
        break;
      case Symbol::callSym:
        Put(gap, depth_, depth_);
        Space();
        break;
      // read(x) and write(x) as calls are written; ? and ! a space apart.
      case Symbol::readSym:
      case Symbol::query: {
        bool word = At(Symbol::readSym);
        Put(gap, depth_, depth_);
        if (!At(Symbol::leftParen)) {
          Space();
          break;
        }
        Put(word ? Gap::none : Gap::space, depth_ + 1, depth_ + 1);
        Glue(), Glue();  // name )
        break;
      }
      case Symbol::writeSym:
      case Symbol::bang: {
        bool word = At(Symbol::writeSym);
        Put(gap, depth_, depth_);
        Expression(word && At(Symbol::leftParen) ? Gap::none : Gap::space);
        break;
      }
      case Symbol::beginSym: Compound(gap); break;
      case Symbol::ifSym: If(gap); break;
      case Symbol::whileSym:
        Put(gap, depth_, depth_);
        Condition(Gap::space);
        Space();  // do
        Branch();
        break;
      default: break;  // the empty statement
    }
  }

  // 'begin' where `gap` puts it, its statements a level in, 'end' under the
  // start of the line that opened it.
  void Compound(Gap gap) {
    int depth = depth_;
    Put(gap, depth, depth);
    depth_ = depth + 1;
    Statement(Gap::paragraph);
    while (At(Symbol::semicolon)) {
      Glue();
      Statement(Gap::paragraph);
    }
    depth_ = depth;
    Put(Gap::line, depth, depth + 1);  // a comment before 'end' stays with the statements
  }

  void If(Gap gap) {
    int depth = depth_;
    Put(gap, depth, depth);
    Condition(Gap::space);
    Space();  // then
    bool compound = At(Symbol::beginSym);
    Branch();
    if (!At(Symbol::elseSym)) return;
    Put(compound ? Gap::space : Gap::line, depth, depth);
    if (At(Symbol::ifSym))
      If(Gap::space);  // else if: a chain stays at one depth
    else
      Branch();
  }

  // The statement after 'then', 'do' or 'else': a 'begin' on the same line,
  // any other a level in on the next.
  void Branch() {
    if (At(Symbol::beginSym)) {
      Compound(Gap::space);
    } else if (StartsStatement(Peek())) {
      ++depth_;
      Statement(Gap::line);
      --depth_;
    }
  }

  void Condition(Gap first) {
    if (At(Symbol::oddSym)) {
      Put(first, depth_ + 1, depth_ + 1);
      Expression(Gap::space);
      return;
    }
    Expression(first);
    Space();  // the comparison
    Expression(Gap::space);
  }

  // A sign is glued to its term; a binary operator has a space each side.
  void Expression(Gap first) {
    if (At(Symbol::plus) || At(Symbol::minus)) {
      Put(first, depth_ + 1, depth_ + 1);
      Term(Gap::none);
    } else {
      Term(first);
    }
    while (At(Symbol::plus) || At(Symbol::minus)) {
      Space();
      Term(Gap::space);
    }
  }

  void Term(Gap first) {
    Factor(first);
    while (At(Symbol::times) || At(Symbol::slash)) {
      Space();
      Factor(Gap::space);
    }
  }

  void Factor(Gap first) {
    bool parenthesised = At(Symbol::leftParen);
    Put(first, depth_ + 1, depth_ + 1);
    if (!parenthesised) return;
    Expression(Gap::none);
    Glue();  // ')'
  }
};

}  // namespace

void Lay(const Frontend::Source& source, std::string& out, std::vector<Placed>* placed) {
  out.assign(source.text, Frontend::ByteOrderMarkLength(source));  // an editor's mark stays
  out.reserve(source.size + source.size / 8 + 16);
  Printer(source, out, placed).Program();
}

}  // namespace Format
