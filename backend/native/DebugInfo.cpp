#include "backend/native/DebugInfo.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/FileSystem.h"

namespace Native {
namespace {

using Syntax::As;
using Syntax::KindOf;
using Syntax::NodeKind;

std::string_view NameOf(const Syntax::Name* name) {
  return name ? std::string_view(name->text, name->length) : std::string_view();
}

unsigned LineOf(Belvano::Origin origin) { return Syntax::Position::FromWord(origin).Line(); }

// The statement that a body starts with, inside its begin ... end.
Belvano::Statement FirstStatement(Belvano::Statement s) {
  while (KindOf(s) == NodeKind::compound && s->link1 != Belvano::NoStatement()) s = s->link1->link1;
  return s;
}

// What gdb and lldb read best of what DWARF names: PL/0's names, integers and
// procedures without arguments are C's, and both debuggers take C's
// expressions for `print`.
constexpr unsigned language = llvm::dwarf::DW_LANG_C99;
constexpr unsigned dwarfVersion = 4;

void AddFlags(llvm::Module& module) {
  if (!module.getModuleFlag("Debug Info Version"))
    module.addModuleFlag(llvm::Module::Warning, "Debug Info Version", llvm::DEBUG_METADATA_VERSION);
  if (!module.getModuleFlag("Dwarf Version")) module.addModuleFlag(llvm::Module::Max, "Dwarf Version", dwarfVersion);
}

}  // namespace

DebugInfo::DebugInfo(llvm::Module& module, const char* sourceName, const std::vector<Procedure>& procedures,
                     bool optimised)
    : module_(module), procedures_(procedures), optimised_(optimised), builder_(module) {
  AddFlags(module);
  // The source as it was named, from the directory that korvel ran in, as
  // C's compilers name theirs: a debugger then finds it from anywhere, and
  // an editor's breakpoint by its full path binds.
  llvm::SmallString<256> directory(".");
  if (llvm::sys::fs::current_path(directory)) directory = ".";
  file_ = builder_.createFile(sourceName, directory);
  unit_ = builder_.createCompileUnit(language, file_, "korvel", optimised, "", 0);
  integer_ = builder_.createBasicType("integer", 64, llvm::dwarf::DW_ATE_signed);
  type_ = builder_.createSubroutineType(builder_.getOrCreateTypeArray({nullptr}));
  for (Belvano::Declaration d : Syntax::Items(procedures.front().node->head.link1)) {
    if (KindOf(d) != NodeKind::constant) continue;
    const auto* c = As<Syntax::ConstantNode>(d);
    builder_.createGlobalVariableExpression(
        unit_, NameOf(c->name), "", file_, LineOf(c->head.origin), integer_, true, true,
        builder_.createConstantValueExpression(static_cast<std::uint64_t>(c->value)));
  }
}

// Local to the unit, as the variable is: one that the optimiser takes out of
// memory then shows as optimised out, not as a symbol that is missing.
void DebugInfo::Global(llvm::GlobalVariable& global, const Syntax::VariableNode& variable) {
  global.addDebugInfo(builder_.createGlobalVariableExpression(unit_, NameOf(variable.name), "", file_,
                                                              LineOf(variable.head.origin), integer_, true));
}

void DebugInfo::Enter(llvm::Function& function, std::size_t index, bool part, llvm::IRBuilder<>& builder) {
  const Procedure& p = procedures_[index];
  bool isProgram = index == 0;
  std::string name = isProgram ? "program" : std::string(NameOf(p.node->name));
  // The function starts at its first statement's line, and what the
  // prologue does (the variables set to 0) has no line, so that a
  // breakpoint on the procedure and a step into it both stop there, before
  // the statement.
  unsigned declared = LineOf(isProgram ? p.node->body->origin : p.node->head.origin);
  unsigned scopeLine = LineOf(FirstStatement(p.node->body)->origin), line = 0, column = 0;
  if (part) {
    name += ".part";
    if (const llvm::DebugLoc& here = builder.getCurrentDebugLocation()) line = here.getLine(), column = here.getCol();
    declared = scopeLine = line;
  }
  auto flags = llvm::DISubprogram::SPFlagDefinition;
  if (optimised_) flags |= llvm::DISubprogram::SPFlagOptimized;
  if (!isProgram || part) flags |= llvm::DISubprogram::SPFlagLocalToUnit;
  llvm::DISubprogram* subprogram =
      builder_.createFunction(file_, name, "", file_, declared, type_, scopeLine, llvm::DINode::FlagZero, flags);
  function.setSubprogram(subprogram);
  builder.SetCurrentDebugLocation(llvm::DILocation::get(function.getContext(), line, column, subprogram));
}

void DebugInfo::At(llvm::IRBuilder<>& builder, Syntax::Position where) {
  llvm::DISubprogram* subprogram = builder.GetInsertBlock()->getParent()->getSubprogram();
  builder.SetCurrentDebugLocation(
      llvm::DILocation::get(builder.getContext(), where.Line(), where.Column(), subprogram));
}

void DebugInfo::Describe(llvm::Function& function, std::size_t index, const PlaceOf& place, llvm::BasicBlock* block) {
  llvm::DISubprogram* subprogram = function.getSubprogram();
  auto* at = llvm::DILocation::get(function.getContext(), 0, 0, subprogram);  // the prologue's
  llvm::BasicBlock& entry = function.getEntryBlock();
  llvm::IRBuilder<> prologue(&entry, entry.getFirstInsertionPt());
  prologue.SetCurrentDebugLocation(at);
  // Unoptimised, an address that the function is handed is kept in a slot
  // of its own, which the code never reuses, so that a debugger finds it at
  // every line.
  std::unordered_map<llvm::Value*, llvm::AllocaInst*> slots;
  auto slotOf = [&](llvm::Value* argument) {
    llvm::AllocaInst*& slot = slots[argument];
    if (!slot) {
      slot = prologue.CreateAlloca(argument->getType(), nullptr, argument->getName() + ".address");
      llvm::IRBuilder<>(block).CreateStore(argument, slot)->setDebugLoc(at);
    }
    return slot;
  };
  auto* i64 = llvm::Type::getInt64Ty(function.getContext());

  // The innermost declaration of each name; those of the program's block are
  // the unit's.
  std::unordered_set<std::string_view> seen;
  for (std::size_t b = index; b != 0; b = procedures_[b].enclosing) {
    for (Belvano::Declaration d : Syntax::Items(procedures_[b].node->head.link1)) {
      switch (KindOf(d)) {
        case NodeKind::variable: {
          const auto* v = As<Syntax::VariableNode>(d);
          if (!seen.insert(NameOf(v->name)).second) continue;
          // Kept without a place when there is none: shown as optimised out,
          // never as a variable of the same name further out.
          llvm::DILocalVariable* variable =
              builder_.createAutoVariable(subprogram, NameOf(v->name), file_, LineOf(v->head.origin), integer_, true);
          VariablePlace where = place(v);
          if (!where.pointer) continue;
          llvm::SmallVector<std::uint64_t, 6> steps;
          llvm::Value* storage = where.pointer;
          if (llvm::isa<llvm::Argument>(storage) && optimised_ && where.steps.empty()) {
            // The address itself: where the procedure is inlined, it is the
            // caller's variable, whose value the optimiser then follows.
            builder_.insertDeclare(storage, variable, builder_.createExpression(), at, block);
            continue;
          }
          if (llvm::isa<llvm::Argument>(storage) && optimised_) {
            // The value at the address: an expression on the argument's own
            // value, which the optimiser keeps as it moves the argument.
            steps.append(where.steps.begin(), where.steps.end());
            steps.push_back(llvm::dwarf::DW_OP_deref);
            builder_.insertDbgValueIntrinsic(storage, variable, builder_.createExpression(steps), at, block);
            continue;
          }
          if (llvm::isa<llvm::Argument>(storage)) {
            storage = slotOf(storage);
            steps.push_back(llvm::dwarf::DW_OP_deref);
          }
          steps.append(where.steps.begin(), where.steps.end());
          builder_.insertDeclare(storage, variable, builder_.createExpression(steps), at, block);
          continue;
        }
        case NodeKind::constant: {
          const auto* c = As<Syntax::ConstantNode>(d);
          if (!seen.insert(NameOf(c->name)).second) continue;
          llvm::DILocalVariable* constant =
              builder_.createAutoVariable(subprogram, NameOf(c->name), file_, LineOf(c->head.origin), integer_, true);
          builder_.insertDbgValueIntrinsic(llvm::ConstantInt::get(i64, static_cast<std::uint64_t>(c->value)), constant,
                                           builder_.createExpression(), at, block);
          continue;
        }
        case NodeKind::procedure: continue;
        case NodeKind::none:
        case NodeKind::sequence:
        case NodeKind::program:
        SYNTAX_STATEMENT_KINDS:
        SYNTAX_EXPRESSION_KINDS: break;
      }
      Syntax::Misplaced("a block's declaration", KindOf(d));
    }
  }
  // A part may go to another module before the unit is complete.
  builder_.finalizeSubprogram(subprogram);
}

void DebugInfo::Adopt(llvm::Module& batch) {
  AddFlags(batch);
  batch.getOrInsertNamedMetadata("llvm.dbg.cu")->addOperand(unit_);
}

void DropAbsentGlobals(llvm::Module& module) {
  std::unordered_set<const llvm::DIGlobalVariable*> present;
  for (const llvm::GlobalVariable& g : module.globals()) {
    if (g.isDeclaration()) continue;  // its entry would have no place either
    llvm::SmallVector<llvm::DIGlobalVariableExpression*, 1> entries;
    g.getDebugInfo(entries);
    for (const auto* e : entries) present.insert(e->getVariable());
  }
  for (llvm::DICompileUnit* unit : module.debug_compile_units()) {
    llvm::SmallVector<llvm::Metadata*, 16> kept;
    for (llvm::DIGlobalVariableExpression* e : unit->getGlobalVariables())
      if (present.count(e->getVariable()) || (e->getExpression() && e->getExpression()->isConstant()))
        kept.push_back(e);
    if (kept.size() != unit->getGlobalVariables().size())
      unit->replaceGlobalVariables(llvm::MDTuple::get(module.getContext(), kept));
  }
}

}  // namespace Native
