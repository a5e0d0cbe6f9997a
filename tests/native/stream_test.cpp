// A program's body translated as the parser reads it gives the module and
// the batches that the whole tree gives, IR for IR, and keeps in the tree
// only the statements before it began; a short body, one under -g, and one
// that is not a begin ... end stay in the tree and are translated whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestsAsProgram.h"
#include "backend/native/Translate.h"
#include "frontend/Compiler.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"
#include "textio/Runtime.h"

namespace {

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

std::string Printed(const llvm::Module& module) {
  std::string text;
  llvm::raw_string_ostream out(text);
  module.print(out, nullptr);
  return out.str();
}

// Every batch's IR as it came, then the module's.
struct Translated {
  std::vector<std::string> modules;
  int keptStatements = 0;  // in the body's begin ... end after the parse
};

int Items(Syntax::Statement sequence) {
  int n = 0;
  for (; sequence != Belvano::NoStatement(); sequence = sequence->link2) ++n;
  return n;
}

Translated Translate(const std::string& text, bool streamed, const Native::Options& options) {
  Frontend::Source source{"prog.pl0", text.c_str(), text.size()};
  Diagnostics::Collected sink;
  Frontend::Compilation compilation(source, sink);
  llvm::LLVMContext context;
  Translated result;
  Native::Batch batch = [&](llvm::Module& m) { result.modules.push_back(Printed(m)); };
  Native::Options withText = options;
  withText.sourceText = text;
  Native::Translation translation(source.name, context, batch, withText);
  const Syntax::ProcedureNode* program = compilation.Program(Parser::Keep::tree, streamed ? &translation : nullptr);
  EXPECT_EQ(compilation.ErrorCount(), 0) << (sink.all.empty() ? "" : sink.all.front().message);
  if (Syntax::KindOf(program->body) == Syntax::NodeKind::compound) result.keptStatements = Items(program->body->link1);
  result.modules.push_back(Printed(*translation.Finish(*program)));
  return result;
}

struct Case {
  const char* name;
  std::string source;
  bool streams;
  Native::Options options = {};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const int sumCount = 3000;

const Case cases[] = {
    {"sums", "var x;\nbegin\n" + Repeated("  x := x + 1;\n", sumCount) + "  ! x\nend.\n", true},
    {"callsAndNesting",
     "const k = 3;\nvar x, y;\nprocedure p;\n  var a;\n  procedure q; begin a := a + k; x := x + a end;\n"
     "begin a := y; call q; if a < 50 then begin y := y + 1; call p end end;\nbegin\n" +
         Repeated("  call p; y := 0; if odd x then ! x else begin x := x / 2; ! -x end; while y < 2 do y := y + 1;\n",
                  400) +
         "  ! x\nend.\n",
     true},
    {"limitsAndLevel",
     "var x;\nbegin\n" + Repeated("  x := x * 3 / 2 - 1; ? x;\n", 3000) + "  ! x\nend.\n",
     true,
     {false, 0, {}, 1000, 10}},
    {"shortBody", "var x;\nbegin\n" + Repeated("  x := x + 1;\n", 100) + "  ! x\nend.\n", false},
    {"notABeginEnd", "var x;\nwhile x < 10 do x := x + 1.\n", false},
    {"withDebugInformation",
     "var x;\nbegin\n" + Repeated("  x := x + 1;\n", 1000) + "  ! x\nend.\n",
     false,
     {true, 2, {}, {}, {}}},
};

class Streamed : public ::testing::TestWithParam<Case> {};

TEST_P(Streamed, GivesTheWholeTreesIrAndKeepsOnlyTheFirstStatements) {
  const Case& c = GetParam();
  Translated whole = Translate(c.source, false, c.options);
  Translated streamed = Translate(c.source, true, c.options);
  ASSERT_EQ(streamed.modules.size(), whole.modules.size());
  for (std::size_t i = 0; i < whole.modules.size(); ++i) EXPECT_TRUE(streamed.modules[i] == whole.modules[i]) << i;
  if (c.streams) {
    EXPECT_GT(whole.modules.size(), 1u) << "a long body's parts come in batches";
    EXPECT_LT(streamed.keptStatements, whole.keptStatements / 4);
  } else {
    EXPECT_EQ(streamed.keptStatements, whole.keptStatements);
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, Streamed, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A mistake after the stream began is reported as ever, and what was
// translated is dropped with the translation.
TEST(Streamed, AMistakeLateInTheBodyIsReported) {
  std::string text = "var x;\nbegin\n" + Repeated("  x := x + 1;\n", sumCount) + "  ! y\nend.\n";
  Frontend::Source source{"prog.pl0", text.c_str(), text.size()};
  Diagnostics::Collected sink;
  Frontend::Compilation compilation(source, sink);
  llvm::LLVMContext context;
  int batches = 0;
  {
    Native::Translation translation(source.name, context, [&](llvm::Module&) { ++batches; });
    compilation.Program(Parser::Keep::tree, &translation);
  }
  EXPECT_GT(batches, 0);
  ASSERT_EQ(sink.all.size(), 1u);
  EXPECT_EQ(sink.all.front().message, "'y' is not declared");
}

const Runtime::Program program{"stream_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
