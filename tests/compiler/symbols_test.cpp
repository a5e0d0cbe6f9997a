// The p-code's symbols: what code generation says each block, statement and
// named operand is, on a small program checked field by field, and on every
// program of the table and random programs against the code itself (each
// LOD, STO and CAL named, its name agreeing with its level and address; the
// code the same with symbols as without).
#include "backend/Symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ProgramTable.h"
#include "RandomProgram.h"
#include "TestsAsProgram.h"
#include "backend/CodeGen.h"
#include "frontend/Compiler.h"
#include "textio/Runtime.h"

namespace {

using PCode::Op;
using Syntax::Position;

// The tree's names point into the source, which must outlive every test.
std::deque<std::string> sources;

const Syntax::ProcedureNode* Compiled(const std::string& text) {
  sources.push_back(text);
  const Syntax::ProcedureNode* program = Frontend::Compile({"prog.pl0", sources.back().c_str(), text.size()});
  if (!program) ADD_FAILURE() << "does not compile:\n" << text;
  return program;
}

struct Generated {
  PCode::Code code;
  PCode::Symbols symbols;
};

Generated WithSymbols(const std::string& text) {
  Generated g;
  if (const Syntax::ProcedureNode* program = Compiled(text)) g.code = CodeGen::Generate(program, &g.symbols);
  return g;
}

TEST(Symbols, NameEveryBlockStatementAndOperand) {
  Generated g = WithSymbols(
      "const k = 7;\n"                     // 1
      "var x, y;\n"                        // 2
      "procedure outer;\n"                 // 3
      "  var z;\n"                         // 4
      "  procedure inner;\n"               // 5
      "    x := z + k;\n"                  // 6
      "  begin z := 1; call inner end;\n"  // 7
      "begin\n"                            // 8
      "  while x < 10 do call outer;\n"    // 9
      "  ! x\n"                            // 10
      "end.\n");
  const PCode::Symbols& s = g.symbols;
  // Code::blocks has inner, outer, then the program, in the order of their INTs.
  ASSERT_EQ(s.blocks.size(), 3u);
  ASSERT_EQ(g.code.blocks.size(), 3u);
  const PCode::BlockSymbols &inner = s.blocks[0], &outer = s.blocks[1], &program = s.blocks[2];
  EXPECT_EQ(inner.name, "inner");
  EXPECT_EQ(outer.name, "outer");
  EXPECT_EQ(program.name, "");
  EXPECT_EQ(PCode::Label(program), PCode::programLabel);
  EXPECT_EQ(PCode::Label(inner), "inner");
  EXPECT_EQ(inner.where, Position(5, 13));
  EXPECT_EQ(outer.where, Position(3, 11));
  EXPECT_EQ(program.where, Position(1, 1));
  EXPECT_EQ(outer.end, Position(7, 31));
  EXPECT_EQ(program.end, Position(11, 5));
  EXPECT_EQ(inner.level, 2u);
  EXPECT_EQ(outer.level, 1u);
  EXPECT_EQ(program.level, 0u);
  EXPECT_EQ(inner.enclosing, 1u);
  EXPECT_EQ(outer.enclosing, 2u);
  EXPECT_EQ(program.enclosing, PCode::noBlock);
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(g.code.instructions[s.blocks[b].exit].op, Op::OPR) << b;
    EXPECT_EQ(g.code.instructions[s.blocks[b].exit].address, PCode::ret) << b;
  }
  ASSERT_EQ(program.variables.size(), 2u);
  EXPECT_EQ(program.variables[0].name, "x");
  EXPECT_EQ(program.variables[0].address, 3u);
  EXPECT_EQ(program.variables[0].where, Position(2, 5));
  EXPECT_EQ(program.variables[1].name, "y");
  EXPECT_EQ(program.variables[1].address, 4u);
  ASSERT_EQ(outer.variables.size(), 1u);
  EXPECT_EQ(outer.variables[0].name, "z");
  EXPECT_TRUE(inner.variables.empty());
  ASSERT_EQ(program.constants.size(), 1u);
  EXPECT_EQ(program.constants[0].name, "k");
  EXPECT_EQ(program.constants[0].value, 7);
  EXPECT_EQ(program.constants[0].where, Position(1, 7));

  // The statements with code, in the order of their code: inner's assignment,
  // outer's two, then the while, its call and the write.
  struct Expected {
    Position start, end;
  };
  const Expected statements[] = {
      {{6, 5}, {6, 15}}, {{7, 9}, {7, 15}},  {{7, 17}, {7, 27}},
      {{9, 3}, {9, 29}}, {{9, 19}, {9, 29}}, {{10, 3}, {10, 6}},
  };
  ASSERT_EQ(s.statements.size(), std::size(statements));
  for (std::size_t i = 0; i < std::size(statements); ++i) {
    EXPECT_EQ(s.statements[i].start, statements[i].start) << i;
    EXPECT_EQ(s.statements[i].end, statements[i].end) << i;
    if (i > 0) {
      EXPECT_LT(s.statements[i - 1].first, s.statements[i].first) << i;
    }
  }
  // The while's JMP back goes to its first instruction.
  const PCode::StatementSymbol& loop = s.statements[3];
  EXPECT_EQ(PCode::StatementStartingAt(s, loop.first), &loop);
  EXPECT_EQ(g.code.instructions[s.statements[5].first - 1].op, Op::JMP);
  EXPECT_EQ(static_cast<std::uint64_t>(g.code.instructions[s.statements[5].first - 1].address), loop.first);
  EXPECT_EQ(PCode::StatementAt(s, s.statements[5].first - 1), &s.statements[4]);
  EXPECT_EQ(PCode::StatementAt(s, 0), nullptr);

  // inner: x := z + k is LOD z, LIT k, OPR add, STO x.
  std::uint64_t at = s.statements[0].first;
  const PCode::Reference* r = PCode::ReferenceAt(s, at);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(PCode::VariableOf(s, *r)->name, "z");
  r = PCode::ReferenceAt(s, at + 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(PCode::ConstantOf(s, *r)->name, "k");
  EXPECT_EQ(PCode::ReferenceAt(s, at + 2), nullptr);
  r = PCode::ReferenceAt(s, at + 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(PCode::VariableOf(s, *r)->name, "x");
  // outer's call names inner; the program's names outer.
  r = PCode::ReferenceAt(s, s.statements[2].first);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->block, 0u);
  r = PCode::ReferenceAt(s, s.statements[4].first);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->block, 1u);

  // Every instruction is in its block: the JMP at 0 and the body are the
  // program's, inner's assignment inner's.
  EXPECT_EQ(PCode::BlockOf(g.code, s, 0), 2u);
  EXPECT_EQ(PCode::BlockOf(g.code, s, at), 0u);
  EXPECT_EQ(PCode::BlockOf(g.code, s, s.statements[5].first), 2u);
  EXPECT_EQ(PCode::BlockOf(g.code, s, g.code.instructions.size()), PCode::noBlock);
}

// Each LOD, STO and CAL is named, as its level and address say; the
// statements ascend; the blocks are Code::blocks'; and the code is the same
// as without symbols.
void ExpectConsistent(const std::string& text) {
  const Syntax::ProcedureNode* program = Compiled(text);
  if (!program) return;
  PCode::Symbols s;
  PCode::Code code = CodeGen::Generate(program, &s);
  PCode::Code plain = CodeGen::Generate(program);
  ASSERT_EQ(code.instructions.size(), plain.instructions.size());
  for (std::size_t i = 0; i < code.instructions.size(); ++i) {
    EXPECT_EQ(code.instructions[i].op, plain.instructions[i].op) << i;
    EXPECT_EQ(code.instructions[i].address, plain.instructions[i].address) << i;
  }
  ASSERT_EQ(s.blocks.size(), code.blocks.size());
  for (std::size_t b = 0; b < s.blocks.size(); ++b) {
    EXPECT_EQ(s.blocks[b].level, code.blocks[b].level);
    if (s.blocks[b].enclosing != PCode::noBlock) {
      EXPECT_EQ(s.blocks[s.blocks[b].enclosing].level + 1, s.blocks[b].level);
    } else {
      EXPECT_EQ(b + 1, s.blocks.size()) << "only the program's block, the last, has none around it";
    }
  }
  for (std::size_t i = 1; i < s.statements.size(); ++i) {
    EXPECT_LT(s.statements[i - 1].first, s.statements[i].first);
  }
  for (std::size_t i = 1; i < s.references.size(); ++i) {
    EXPECT_LT(s.references[i - 1].index, s.references[i].index);
  }

  for (std::uint64_t i = 0; i < code.instructions.size(); ++i) {
    const PCode::Instruction& in = code.instructions[i];
    const PCode::Reference* r = PCode::ReferenceAt(s, i);
    std::uint32_t here = PCode::BlockOf(code, s, i);
    ASSERT_NE(here, PCode::noBlock) << i;
    switch (in.op) {
      case Op::LOD:
      case Op::STO: {
        ASSERT_NE(r, nullptr) << i;
        const PCode::VariableSymbol* v = PCode::VariableOf(s, *r);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(static_cast<std::int64_t>(v->address), in.address) << i;
        EXPECT_EQ(s.blocks[here].level - in.level, s.blocks[r->block].level) << i;
        break;
      }
      case Op::CAL:
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(static_cast<std::int64_t>(code.blocks[r->block].entry), in.address) << i;
        break;
      case Op::LIT:
        if (r) {
          EXPECT_EQ(PCode::ConstantOf(s, *r)->value, in.address) << i;
        }
        break;
      case Op::OPR:
      case Op::INT:
      case Op::JMP:
      case Op::JPC: EXPECT_EQ(r, nullptr) << i; break;
    }
  }
}

TEST(Symbols, AgreeWithTheCodeOnTheProgramTable) {
  for (const programs::ProgramCase& c : programs::ProgramCases()) {
    SCOPED_TRACE(c.name);
    ExpectConsistent(c.source);
  }
  for (const programs::RunErrorCase& c : programs::RunErrorCases()) {
    SCOPED_TRACE(c.name);
    ExpectConsistent(c.source);
  }
}

TEST(Symbols, AgreeWithTheCodeOnRandomPrograms) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    ExpectConsistent(random_program::Generate(seed).source);
  }
}

const Runtime::Program program{"symbols_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
