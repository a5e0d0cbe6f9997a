#include "backend/native/Translate.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/CheckedArithmetic.h"
#include "backend/RunErrors.h"
#include "backend/StackRoom.h"
#include "backend/native/DebugInfo.h"
#include "backend/native/Procedures.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/MDBuilder.h"

namespace Native {
namespace {

// True for a constant 0 or false.
bool IsZero(const llvm::Value* v) {
  const auto* known = llvm::dyn_cast<llvm::ConstantInt>(v);
  return known && known->isZero();
}

using Syntax::As;
using Syntax::KindOf;
using Syntax::NodeKind;
using RunErrors::Error;

std::string NameOf(const Syntax::Name* name) { return name ? std::string(name->text, name->length) : std::string(); }

class Translator {
public:
  Translator(llvm::LLVMContext& context, llvm::Module& module, const Batch& batch, const Options& options)
      : context_(context),
        module_(module),
        builder_(context),
        i64_(llvm::Type::getInt64Ty(context)),
        batch_(batch),
        options_(options),
        countSteps_(options.maxSteps.has_value()) {
    llvm::MDBuilder md(context);
    unlikely_ = md.createBranchWeights(1, 1u << 20);
    stackPointerName_ = llvm::MDNode::get(context, {llvm::MDString::get(context, "rsp")});
    DeclareRuntime();
  }

  // A procedure's body longer than this many nodes is cut into parts, each
  // a function of about this size that the body calls in turn: LLVM's
  // passes take time and memory far beyond linear in a function's size, and
  // a body with a check at every operation is what they handle worst. No
  // benchmark program comes near it, so none of them is cut.
  static constexpr std::size_t partNodes = 1000;

  // A body read as it comes is kept in the tree until it passes this many
  // nodes, and then streamed: one shorter is translated whole, and one
  // longer is in parts either way.
  static constexpr std::uint64_t streamNodes = 2 * partNodes;

  // The words of the machine's stack for this program: see StackWords.
  std::uint64_t StackWordsOfProgram() const { return stackWords_; }

  // The calls of the program, by the index that each stores in the shadow.
  struct Site {
    std::uint64_t where, callerFrame;
    std::string callee;
  };
  const std::vector<Site>& Sites() const { return sites_; }
  // The module's words of the run, in korvel_run_info's order.
  std::vector<llvm::GlobalVariable*> Words() const { return {shadow_, end_, stepsLeft_}; }

  // The lines that a run-time error may show: those of its places.
  const std::vector<bool>& ShownLines() const { return shownLines_; }

  // The bytes of native stack below the limit that the checks keep: room
  // for a recursive callee's frame beyond its variables and for the error
  // report, and then for one frame of every procedure that is not
  // recursive, which a chain of unchecked calls can stack up. Such a frame
  // is bounded generously by its variables, the addresses it is handed and
  // a few words for each node of its body. The parts of a recursive
  // procedure's long body stack up unchecked too, within the same bound.
  std::uint64_t StackReserve() const {
    std::uint64_t bytes = 256 * 1024;
    for (const Procedure& p : procedures_)
      if ((!p.recursive || p.size > partNodes) && KindOf(&p.node->head) != NodeKind::program) {
        std::uint64_t words = p.variables.size() + p.captures.size() + 4 * p.size + 32;
        bytes = words > (UINT64_MAX - bytes) / 8 ? UINT64_MAX : bytes + 8 * words;
      }
    return bytes;
  }

  void Program(const Syntax::ProcedureNode& program) {
    Start(program);
    Define(0);
    End();
  }

  // The program's body as the parser reads it (see Translation): its begin
  // ... end at `at`, each statement of it, then the end, which Define would
  // have done with the body whole. The body is long, so in parts; the
  // program's height grows with it, and the machine's stack is sized by
  // the last.
  void BeginBody(const Syntax::ProcedureNode& program, Belvano::Origin at) {
    Start(program, true);
    DefineStart(0);
    if (debug_) debug_->At(builder_, Syntax::Position::FromWord(at));
    ++now_.nodes;  // the begin ... end, as StatementHere counts it
  }
  void BodyStatement(Belvano::Statement s, Figures figures) {
    Procedure& program = procedures_.front();
    program.height = std::max(program.height, program.node->frameSize + figures.depth);
    SequenceItem(s, bodyBack_);
  }
  void FinishBody() {
    if (bodyBack_) ClosePart(*bodyBack_);
    bodyBack_.reset();
    DefineEnd(0);
    stackWords_ = StackWords();
    End();
  }

  // The procedures come each before those it declares, so a piece starts at
  // each procedure of level 1. The parts of a long body are never inlined,
  // so each is a piece of its own.
  std::vector<std::vector<llvm::Function*>> Pieces() const {
    std::vector<std::vector<llvm::Function*>> pieces{{functions_.front()}};
    for (std::size_t i = 1; i < procedures_.size(); ++i) {
      if (procedures_[i].node->level == 1) pieces.emplace_back();
      pieces.back().push_back(functions_[i]);
    }
    for (const auto& parts : parts_)
      for (llvm::Function* f : parts) pieces.push_back({f});  // those still here
    return pieces;
  }

private:
  llvm::LLVMContext& context_;
  llvm::Module& module_;
  llvm::IRBuilder<> builder_;
  llvm::Type* i64_;
  llvm::MDNode* unlikely_;
  llvm::MDNode* stackPointerName_;
  const Batch& batch_;
  std::vector<llvm::Function*> done_;  // parts done and not yet handed to batch_
  std::unordered_set<llvm::GlobalVariable*> tables_;  // of the functions' checks, each used by its function alone
  Options options_;
  std::unique_ptr<DebugInfo> debug_;  // with -g

  llvm::Function* write_ = nullptr;
  llvm::Function* read_ = nullptr;
  llvm::Function* fail_ = nullptr;
  llvm::GlobalVariable* stackLimit_ = nullptr;

  // The chain of calls and the step limit (runtime/Calls.h): the module's
  // words of the run (the shadow of the machine's stack, its mask, the steps
  // left), and the call sites that the calls store in the shadow.
  llvm::GlobalVariable* shadow_ = nullptr;
  llvm::GlobalVariable* end_ = nullptr;
  llvm::GlobalVariable* stepsLeft_ = nullptr;
  const bool countSteps_;
  std::vector<Site> sites_;
  std::vector<bool> shownLines_;  // by line number

  void Shown(Belvano::Origin where) {
    std::uint32_t line = Syntax::Position::FromWord(where).Line();
    if (line >= shownLines_.size()) shownLines_.resize(line + 1);
    shownLines_[line] = true;
  }

  std::vector<Procedure> procedures_;
  std::uint64_t stackWords_ = 0;
  std::vector<llvm::Function*> functions_;
  std::unordered_map<const Syntax::ProcedureNode*, std::size_t> indexOf_;
  std::unordered_map<const Syntax::VariableNode*, llvm::GlobalVariable*> globals_;
  // A program whose body is in parts keeps its variables in one array
  // instead, which it hands to its parts as a procedure hands its frame: a
  // part then reaches them from that address, with no relocation for each
  // use in its object (see StartVariables).
  llvm::GlobalVariable* programFrame_ = nullptr;
  std::unordered_map<const Syntax::VariableNode*, unsigned> programIndex_;

  // The function being emitted: the procedure's own or one of its parts;
  // where each variable that it reaches lives, and where the procedure's
  // frame starts on the machine's stack.
  struct Emitting {
    llvm::Function* function = nullptr;
    llvm::Value* base = nullptr;
    // A procedure cut into parts keeps its variables in one array and the
    // addresses it is handed in another, which every part is handed.
    llvm::Value* frame = nullptr;
    llvm::Value* captures = nullptr;
    std::unordered_map<const Syntax::VariableNode*, llvm::Value*> addresses;
    std::size_t nodes = 0;  // of the tree emitted into it
    // In parts: the one report of the function, the index of the check
    // that branched to it, and each check's error and place, two words a
    // check, which the report reads by that index (see FailIf).
    llvm::BasicBlock* fail = nullptr;
    llvm::PHINode* failCheck = nullptr;
    std::vector<std::uint64_t> checks;
  };
  const Procedure* procedure_ = nullptr;
  std::size_t procedureIndex_ = 0;
  bool inParts_ = false;
  Emitting now_;
  std::unordered_map<const Syntax::VariableNode*, unsigned> frameIndex_, captureIndex_;
  std::vector<std::vector<llvm::Function*>> parts_;  // of each procedure

  // Everything before the definitions: the procedures, the program's
  // variables and every function's declaration. A streamed body is long,
  // and so in parts.
  void Start(const Syntax::ProcedureNode& program, bool streamed = false) {
    procedures_ = CollectProcedures(program, options_.debugInfo && options_.optimisation == 0);
    if (streamed) procedures_.front().size = SIZE_MAX;
    if (options_.debugInfo)
      debug_ = std::make_unique<DebugInfo>(module_, module_.getModuleIdentifier().c_str(), procedures_,
                                           options_.optimisation > 0);
    stackWords_ = StackWords();
    StartVariables(procedures_.front());
    for (std::size_t i = 0; i < procedures_.size(); ++i) Declare(i);
    parts_.resize(procedures_.size());
  }

  // The program's variables: a global each, or, for a body in parts, one
  // array of them all. A debugger is shown the globals.
  void StartVariables(const Procedure& program) {
    const std::vector<const Syntax::VariableNode*>& variables = program.variables;
    if (program.size > partNodes && !debug_ && !variables.empty()) {
      auto* type = llvm::ArrayType::get(i64_, variables.size());
      programFrame_ = new llvm::GlobalVariable(module_, type, false, llvm::GlobalValue::InternalLinkage,
                                               llvm::ConstantAggregateZero::get(type), "korvel.variables");
      programFrame_->setAlignment(llvm::Align(8));
      for (std::size_t i = 0; i < variables.size(); ++i) programIndex_[variables[i]] = static_cast<unsigned>(i);
      return;
    }
    for (const Syntax::VariableNode* v : variables) {
      auto* g = new llvm::GlobalVariable(module_, i64_, false, llvm::GlobalValue::InternalLinkage,
                                         llvm::ConstantInt::get(i64_, 0), NameOf(v->name));
      g->setAlignment(llvm::Align(8));
      globals_[v] = g;
      if (debug_) debug_->Global(*g, *v);
    }
  }

  // The procedures' definitions, after the program block's, and the last
  // batch.
  void End() {
    for (std::size_t i = 1; i < procedures_.size(); ++i) Define(i);
    if (!done_.empty()) Flush();
    if (debug_) debug_->Finish();
  }

  void DeclareRuntime() {
    auto* voidType = llvm::Type::getVoidTy(context_);
    auto* i32 = llvm::Type::getInt32Ty(context_);
    auto declare = [&](const char* name, llvm::Type* result, std::initializer_list<llvm::Type*> params) {
      auto* f = llvm::Function::Create(llvm::FunctionType::get(result, params, false),
                                       llvm::GlobalValue::ExternalLinkage, name, module_);
      f->addFnAttr(llvm::Attribute::NoUnwind);
      return f;
    };
    // The console and the error report keep their state out of the program's
    // reach, so a write or read never disturbs a variable held in a register.
    // Each is handed the base of its frame, in the shadow, below which it
    // reads the chain of calls of an error, and nothing else of the program's.
    auto* pointer = i64_->getPointerTo();
    write_ = declare("korvel_write", voidType, {i64_, i64_, pointer});
    write_->addFnAttr(llvm::Attribute::InaccessibleMemOrArgMemOnly);
    read_ = declare("korvel_read", i64_, {i64_, pointer});
    read_->addFnAttr(llvm::Attribute::InaccessibleMemOrArgMemOnly);
    for (llvm::Function* f : {write_, read_}) {
      llvm::Argument* base = f->getArg(f->arg_size() - 1);
      base->addAttr(llvm::Attribute::ReadOnly);
      base->addAttr(llvm::Attribute::NoCapture);
    }
    fail_ = declare("korvel_fail", voidType, {i32, i64_, pointer});
    fail_->addFnAttr(llvm::Attribute::NoReturn);
    fail_->addFnAttr(llvm::Attribute::Cold);
    stackLimit_ = new llvm::GlobalVariable(module_, i64_, false, llvm::GlobalValue::ExternalLinkage, nullptr,
                                           "korvel_stack_limit");
    auto word = [&](llvm::Type* type, const char* name) {
      auto* g = new llvm::GlobalVariable(module_, type, false, llvm::GlobalValue::InternalLinkage,
                                         llvm::Constant::getNullValue(type), name);
      g->setAlignment(llvm::Align(8));
      return g;
    };
    shadow_ = word(pointer, "korvel.shadow");
    end_ = word(pointer, "korvel.end");
    stepsLeft_ = word(i64_, "korvel.steps");
  }

  // With -g, a call in tail position stays a call: a jump in its place
  // would take the caller's frame out of the backtrace, and gdb's next over
  // the last statement would stop inside the runtime, which has no lines.
  void KeepFramesForDebugger(llvm::Function& f) const {
    if (debug_) f.addFnAttr("disable-tail-calls", "true");
  }

  void Declare(std::size_t index) {
    const Procedure& p = procedures_[index];
    indexOf_[p.node] = index;
    bool isProgram = KindOf(&p.node->head) == NodeKind::program;
    // A procedure gets the base of its frame on the machine's stack, as its
    // word in the shadow (runtime/Calls.h), then the addresses of the
    // variables it reaches.
    std::vector<llvm::Type*> params;
    if (!isProgram) params.push_back(i64_->getPointerTo());
    params.insert(params.end(), p.captures.size(), i64_->getPointerTo());
    auto* type = llvm::FunctionType::get(llvm::Type::getVoidTy(context_), params, false);
    auto* f = llvm::Function::Create(type, isProgram ? llvm::GlobalValue::ExternalLinkage : llvm::GlobalValue::InternalLinkage,
                                     isProgram ? "korvel_main" : "pl0." + NameOf(p.node->name), module_);
    f->addFnAttr(llvm::Attribute::NoUnwind);
    if (isProgram) f->addFnAttr(llvm::Attribute::NoRecurse);  // the runtime calls it once
    KeepFramesForDebugger(*f);
    // A convention without callee-saved registers: a procedure that returns
    // early, as the base case of a recursion does, then saves nothing, and
    // the caller keeps only what is live across its calls. It passes at
    // most ten arguments, all in registers.
    if (!isProgram && params.size() <= 10) f->setCallingConv(llvm::CallingConv::GHC);
    if (!isProgram) f->getArg(0)->setName("base");
    // Each address is a distinct variable of an enclosing frame.
    for (std::size_t i = 0; i < p.captures.size(); ++i) {
      llvm::Argument* a = f->getArg(static_cast<unsigned>(i + 1));
      a->setName(NameOf(p.captures[i]->name));
      a->addAttr(llvm::Attribute::NoAlias);
      a->addAttr(llvm::Attribute::NoCapture);
      a->addAttr(llvm::Attribute::NonNull);
      a->addAttr(llvm::Attribute::getWithDereferenceableBytes(context_, 8));
      a->addAttr(llvm::Attribute::getWithAlignment(context_, llvm::Align(8)));
    }
    functions_.push_back(f);
  }

  void Define(std::size_t index) {
    DefineStart(index);
    Statement(procedures_[index].node->body);
    DefineEnd(index);
  }

  void DefineStart(std::size_t index) {
    const Procedure& p = procedures_[index];
    procedure_ = &p;
    procedureIndex_ = index;
    inParts_ = p.size > partNodes;
    llvm::Function* f = functions_[index];
    now_ = Emitting{};
    now_.function = f;
    builder_.SetInsertPoint(llvm::BasicBlock::Create(context_, "entry", f));
    if (debug_) debug_->Enter(*f, index, false, builder_);
    bool isProgram = KindOf(&p.node->head) == NodeKind::program;
    // The program's frame starts at word 1.
    now_.base = isProgram ? builder_.CreateConstInBoundsGEP1_64(i64_, Shadow(builder_), 1, "base")
                          : static_cast<llvm::Value*>(f->getArg(0));
    for (std::size_t i = 0; i < p.captures.size(); ++i)
      now_.addresses[p.captures[i]] = f->getArg(static_cast<unsigned>(i + 1));
    if (inParts_) {
      DefineFrame(p, isProgram);
    } else if (!isProgram) {
      for (const Syntax::VariableNode* v : p.variables) {
        llvm::AllocaInst* slot = builder_.CreateAlloca(i64_, nullptr, NameOf(v->name));
        builder_.CreateStore(llvm::ConstantInt::get(i64_, 0), slot);  // each call starts from 0
        now_.addresses[v] = slot;
      }
    }
    if (debug_) Describe();
  }

  void DefineEnd(std::size_t index) {
    if (debug_) debug_->At(builder_, Syntax::End(procedures_[index].node->body));
    builder_.CreateRetVoid();
    FinishReport();
  }

  // The debug information of the function being emitted, where its prologue
  // ends.
  void Describe() {
    auto place = [this](const Syntax::VariableNode* v) { return PlaceOf(v); };
    debug_->Describe(*now_.function, procedureIndex_, place, builder_.GetInsertBlock());
  }

  // Where the function being emitted finds a variable: its own slot or the
  // address it is handed, or in parts a cell of the frame or of the array
  // of addresses.
  VariablePlace PlaceOf(const Syntax::VariableNode* v) const {
    if (!inParts_) {
      auto at = now_.addresses.find(v);
      return at == now_.addresses.end() ? VariablePlace{} : VariablePlace{at->second, {}};
    }
    if (auto own = frameIndex_.find(v); own != frameIndex_.end() && now_.frame)
      return {now_.frame, {llvm::dwarf::DW_OP_plus_uconst, 8 * std::uint64_t{own->second}}};
    if (auto handed = captureIndex_.find(v); handed != captureIndex_.end() && now_.captures)
      return {now_.captures,
              {llvm::dwarf::DW_OP_plus_uconst, 8 * std::uint64_t{handed->second}, llvm::dwarf::DW_OP_deref}};
    return {};
  }

  // The frame of a procedure in parts: its variables as one array, which
  // starts at 0 on each call, and the addresses it is handed as another.
  // Each part finds a variable's address in them in its entry block, where
  // the body block that follows leaves room (see Address).
  void DefineFrame(const Procedure& p, bool isProgram) {
    frameIndex_.clear();
    captureIndex_.clear();
    for (std::size_t i = 0; i < p.variables.size(); ++i) frameIndex_[p.variables[i]] = static_cast<unsigned>(i);
    for (std::size_t i = 0; i < p.captures.size(); ++i) captureIndex_[p.captures[i]] = static_cast<unsigned>(i);
    if (isProgram && programFrame_) {
      now_.frame = llvm::ConstantExpr::getBitCast(programFrame_, i64_->getPointerTo());
    } else if (!isProgram && !p.variables.empty()) {
      auto bytes = 8 * static_cast<std::uint64_t>(p.variables.size());
      now_.frame = builder_.CreateAlloca(i64_, builder_.getInt64(p.variables.size()), "frame");
      builder_.CreateMemSet(now_.frame, builder_.getInt8(0), bytes, llvm::MaybeAlign(8));
    }
    if (!p.captures.empty()) {
      now_.captures = builder_.CreateAlloca(i64_->getPointerTo(), builder_.getInt64(p.captures.size()), "captures");
      for (std::size_t i = 0; i < p.captures.size(); ++i)
        builder_.CreateStore(now_.function->getArg(static_cast<unsigned>(i + 1)),
                             builder_.CreateConstInBoundsGEP1_64(i64_->getPointerTo(), now_.captures, i));
    }
    StartBody();
  }

  // Ends the entry block with a branch to a body block, and goes on there.
  void StartBody() {
    auto* body = llvm::BasicBlock::Create(context_, "body", now_.function);
    builder_.CreateBr(body);
    builder_.SetInsertPoint(body);
  }

  llvm::Value* Address(const Syntax::VariableNode* v) {
    if (v->level == 0 && !programFrame_) return globals_.at(v);
    if (v->level == 0 && procedureIndex_ != 0) {
      // An instruction, not a constant: a batch's function finds the array
      // among its operands (see Flush), and the optimiser folds it.
      return builder_.Insert(
          llvm::GetElementPtrInst::CreateInBounds(programFrame_->getValueType(), programFrame_,
                                                  {builder_.getInt64(0), builder_.getInt64(programIndex_.at(v))}),
          NameOf(v->name));
    }
    auto at = now_.addresses.find(v);
    if (at != now_.addresses.end()) return at->second;
    // A procedure in parts: the first use in a function finds the address.
    llvm::BasicBlock& entry = now_.function->getEntryBlock();
    llvm::IRBuilder<> prologue(entry.getTerminator());
    llvm::Value* address;
    auto own = frameIndex_.find(v);
    if (own != frameIndex_.end()) {
      address = prologue.CreateConstInBoundsGEP1_64(i64_, now_.frame, own->second, NameOf(v->name));
    } else {
      auto* slot = prologue.CreateConstInBoundsGEP1_64(i64_->getPointerTo(), now_.captures, captureIndex_.at(v));
      address = prologue.CreateAlignedLoad(i64_->getPointerTo(), slot, llvm::Align(8), NameOf(v->name));
    }
    now_.addresses[v] = address;
    return address;
  }

  // A part of the procedure's body: a function that the one being emitted
  // calls here, and that is emitted next. What it leaves to go back to.
  struct Return {
    Emitting caller;
    llvm::BasicBlock* block;
    llvm::DebugLoc location;
  };

  std::optional<Return> bodyBack_;  // the part that the program's streamed body is filling

  Return OpenPart() {
    auto* pointer = i64_->getPointerTo();
    auto* type =
        llvm::FunctionType::get(llvm::Type::getVoidTy(context_), {pointer, pointer, pointer->getPointerTo()}, false);
    auto* f = llvm::Function::Create(type, llvm::GlobalValue::InternalLinkage, now_.function->getName() + ".part",
                                     module_);
    f->addFnAttr(llvm::Attribute::NoUnwind);
    // Inlined, the parts would make the one long function again. Without
    // callee-saved registers, as a procedure has them, a part adds little
    // to the native stack of a recursion that runs through it.
    f->addFnAttr(llvm::Attribute::NoInline);
    f->setCallingConv(llvm::CallingConv::GHC);
    KeepFramesForDebugger(*f);
    parts_[procedureIndex_].push_back(f);
    auto* nullFrame = llvm::ConstantPointerNull::get(pointer);
    auto* nullCaptures = llvm::ConstantPointerNull::get(pointer->getPointerTo());
    builder_.CreateCall(f, {now_.base, now_.frame ? now_.frame : nullFrame, now_.captures ? now_.captures : nullCaptures})
        ->setCallingConv(llvm::CallingConv::GHC);
    Return back{std::move(now_), builder_.GetInsertBlock(), builder_.getCurrentDebugLocation()};
    now_ = Emitting{};
    now_.function = f;
    now_.base = f->getArg(0);
    now_.frame = f->getArg(1);
    now_.captures = f->getArg(2);
    builder_.SetInsertPoint(llvm::BasicBlock::Create(context_, "entry", f));
    if (debug_) debug_->Enter(*f, procedureIndex_, true, builder_);
    StartBody();
    if (debug_) Describe();
    return back;
  }

  void ClosePart(Return& back) {
    builder_.CreateRetVoid();
    FinishReport();
    if (batch_) done_.push_back(now_.function);
    now_ = std::move(back.caller);
    builder_.SetInsertPoint(back.block);
    builder_.SetCurrentDebugLocation(back.location);
    ++now_.nodes;
    if (done_.size() >= batchParts) Flush();
  }

  // The parts in a batch: few enough that a batch's IR is small beside the
  // program's, enough that a module's own cost is small beside its work.
  static constexpr std::size_t batchParts = 2;

  // A definition that another module reaches: external, under a name that
  // no C name can take.
  static void Share(llvm::GlobalValue& v) {
    if (!v.hasLocalLinkage()) return;
    v.setLinkage(llvm::GlobalValue::ExternalLinkage);
    v.setName("korvel.local." + v.getName());
  }

  // A declaration in `into` of `v`, which another module defines or declares.
  static llvm::GlobalValue* DeclareIn(llvm::Module& into, const llvm::GlobalValue& v) {
    llvm::GlobalValue* d;
    if (const auto* f = llvm::dyn_cast<llvm::Function>(&v)) {
      auto* declared = llvm::Function::Create(f->getFunctionType(), llvm::GlobalValue::ExternalLinkage, f->getName(), into);
      declared->copyAttributesFrom(f);
      d = declared;
    } else {
      const auto& g = llvm::cast<llvm::GlobalVariable>(v);
      auto* declared = new llvm::GlobalVariable(into, g.getValueType(), g.isConstant(), llvm::GlobalValue::ExternalLinkage,
                                                nullptr, g.getName());
      declared->copyAttributesFrom(&g);
      d = declared;
    }
    if (d->getName() != v.getName()) throw std::logic_error("internal error: a batch's name is taken: " + v.getName().str());
    return d;
  }

  // Moves the parts done, with their tables of checks, into a module of
  // their own and hands it to batch_.
  // A part calls only the parts opened within it, which were done before
  // it, so no function left here is called from a batch handed on.
  void Flush() {
    llvm::Module batch(module_.getModuleIdentifier(), context_);
    batch.setSourceFileName(module_.getSourceFileName());
    const std::unordered_set<const llvm::Function*> moving(done_.begin(), done_.end());
    std::vector<llvm::GlobalValue*> reached;
    std::unordered_set<const llvm::GlobalValue*> seen;
    for (llvm::Function* f : done_)
      for (llvm::BasicBlock& b : *f)
        for (llvm::Instruction& i : b)
          for (llvm::Value* operand : i.operands())
            if (auto* v = llvm::dyn_cast<llvm::GlobalValue>(operand))
              if (!moving.count(llvm::dyn_cast<llvm::Function>(v)) && seen.insert(v).second) {
                auto* table = llvm::dyn_cast<llvm::GlobalVariable>(v);
                if (table && tables_.erase(table)) {  // its part's alone: it goes with it
                  table->removeFromParent();
                  batch.getGlobalList().push_back(table);
                } else {
                  reached.push_back(v);
                }
              }
    for (llvm::GlobalValue* v : reached) Share(*v);
    for (llvm::Function* f : done_) {
      Share(*f);
      f->removeFromParent();
      batch.getFunctionList().push_back(f);
    }
    auto outside = [&](llvm::Use& u) {
      auto* i = llvm::dyn_cast<llvm::Instruction>(u.getUser());
      return !i || i->getModule() != &batch;
    };
    for (llvm::Function* f : done_) f->replaceUsesWithIf(DeclareIn(module_, *f), outside);
    for (llvm::GlobalValue* v : reached) {
      auto inBatch = [&](llvm::Use& u) {
        auto* i = llvm::dyn_cast<llvm::Instruction>(u.getUser());
        return i && i->getModule() == &batch;
      };
      v->replaceUsesWithIf(DeclareIn(batch, *v), inBatch);
    }
    for (auto& parts : parts_)
      parts.erase(std::remove_if(parts.begin(), parts.end(), [&](llvm::Function* f) { return moving.count(f); }),
                  parts.end());
    done_.clear();
    if (debug_) debug_->Adopt(batch);
    batch_(batch);
  }

  void SharedReport() {
    if (now_.fail) return;
    now_.fail = llvm::BasicBlock::Create(context_, "fail", now_.function);
    now_.failCheck = llvm::PHINode::Create(builder_.getInt32Ty(), 2, "check", now_.fail);
  }

  // The report's end, once the function's checks are known: their table,
  // which goes with the function to its batch (see Flush), and the call.
  void FinishReport() {
    if (!now_.fail) return;
    auto* data = llvm::ConstantDataArray::get(context_, now_.checks);
    auto* table = new llvm::GlobalVariable(module_, data->getType(), true, llvm::GlobalValue::PrivateLinkage, data,
                                           "korvel.checks");
    table->setUnnamedAddr(llvm::GlobalValue::UnnamedAddr::Global);
    tables_.insert(table);
    llvm::IRBuilder<> report(now_.fail);
    llvm::Value* at = report.CreateShl(report.CreateZExt(now_.failCheck, i64_), 1);
    auto word = [&](llvm::Value* index) {
      return report.CreateAlignedLoad(
          i64_, report.CreateInBoundsGEP(data->getType(), table, {report.getInt64(0), index}), llvm::Align(8));
    };
    llvm::Value* error = report.CreateTrunc(word(at), report.getInt32Ty(), "error");
    llvm::Value* where = word(report.CreateOr(at, 1));
    report.CreateCall(fail_, {error, where, now_.base});
    report.CreateUnreachable();
  }

  bool Full() const { return inParts_ && now_.nodes >= partNodes; }

  // Branches to a report of `error` at `where` when `condition` holds. A
  // check that cannot fail is left out, so that the optimiser never sees it.
  // Each check has a report of its own: one shared by the checks of a kind
  // would take the position through a phi, whose constants the register
  // allocator then sets up on the path where nothing fails.
  //
  // A function of a procedure in parts has a single report, which takes the
  // check's index through a phi and reads its error and place from the
  // function's table: a block per check is much of what makes LLVM's passes
  // slow on a long body, and a constant for each place would stay in the
  // context, a long body's translation through.
  void FailIf(llvm::Value* condition, Error error, Belvano::Origin where) {
    if (IsZero(condition)) return;
    Shown(where);
    if (inParts_) {
      SharedReport();
      auto* go = llvm::BasicBlock::Create(context_, "ok", now_.function);
      builder_.CreateCondBr(condition, now_.fail, go, unlikely_);
      now_.failCheck->addIncoming(builder_.getInt32(static_cast<std::uint32_t>(now_.checks.size() / 2)),
                                  builder_.GetInsertBlock());
      now_.checks.insert(now_.checks.end(), {static_cast<std::uint32_t>(error), where});
      builder_.SetInsertPoint(go);
      return;
    }
    auto* failed = llvm::BasicBlock::Create(context_, "fail", now_.function);
    auto* go = llvm::BasicBlock::Create(context_, "ok", now_.function);
    builder_.CreateCondBr(condition, failed, go, unlikely_);
    builder_.SetInsertPoint(failed);
    builder_.CreateCall(fail_, {builder_.getInt32(static_cast<std::uint32_t>(error)), builder_.getInt64(where), now_.base});
    builder_.CreateUnreachable();
    builder_.SetInsertPoint(go);
  }

  // A statement that starts where the function is full goes into a part of
  // its own; a sequence's statements fill parts in turn, each called from
  // where the sequence is.
  void Statement(Belvano::Statement s) {
    if (debug_) debug_->At(builder_, Syntax::Position::FromWord(s->origin));
    if (!Full() || KindOf(s) == NodeKind::compound) return StatementHere(s);
    Return back = OpenPart();
    StatementHere(s);
    ClosePart(back);
  }

  void Sequence(Belvano::Statement first) {
    std::optional<Return> back;
    for (Belvano::Statement q = first; q != Belvano::NoStatement(); q = q->link2) SequenceItem(q->link1, back);
    if (back) ClosePart(*back);
  }

  // One statement of a sequence, which `back` says the part of, if any.
  void SequenceItem(Belvano::Statement s, std::optional<Return>& back) {
    if (Full() && back) {
      ClosePart(*back);
      back.reset();
    }
    if (debug_ && Full()) debug_->At(builder_, Syntax::Position::FromWord(s->origin));
    if (Full()) back = OpenPart();
    Statement(s);
  }

  // A loaded word that the runtime sets before the program starts and
  // never changes while it runs.
  llvm::Value* Invariant(llvm::IRBuilder<>& b, llvm::Type* type, llvm::Value* address) {
    llvm::LoadInst* load = b.CreateAlignedLoad(type, address, llvm::Align(8));
    load->setMetadata(llvm::LLVMContext::MD_invariant_load, llvm::MDNode::get(context_, {}));
    return load;
  }
  llvm::Value* Shadow(llvm::IRBuilder<>& b) { return Invariant(b, i64_->getPointerTo(), shadow_); }

  // With --max-steps, a call and each test of a while's condition first take
  // a step (backend/Steps.h); none left is the error at the statement.
  void Step(Belvano::Origin where) {
    if (!countSteps_) return;
    llvm::Value* left = builder_.CreateAlignedLoad(i64_, stepsLeft_, llvm::Align(8));
    FailIf(builder_.CreateICmpEQ(left, builder_.getInt64(0)), Error::stepLimit, where);
    builder_.CreateAlignedStore(builder_.CreateSub(left, builder_.getInt64(1)), stepsLeft_, llvm::Align(8));
  }

  void StatementHere(Belvano::Statement s) {
    ++now_.nodes;
    switch (KindOf(s)) {
      case NodeKind::assign: {
        auto* a = As<Syntax::AssignNode>(s);
        builder_.CreateStore(Value(a->value), Address(a->target));
        return;
      }
      case NodeKind::call:
        Step(s->origin);
        Call(*As<Syntax::CallNode>(s));
        return;
      case NodeKind::read: {
        auto* r = As<Syntax::ReadNode>(s);
        Shown(s->origin);
        builder_.CreateStore(builder_.CreateCall(read_, {builder_.getInt64(s->origin), now_.base}),
                             Address(r->target));
        return;
      }
      case NodeKind::write: {
        llvm::Value* value = Value(As<Syntax::WriteNode>(s)->value);
        Shown(s->origin);
        builder_.CreateCall(write_, {value, builder_.getInt64(s->origin), now_.base});
        return;
      }
      case NodeKind::compound: Sequence(s->link1); return;
      case NodeKind::ifThen: If(*As<Syntax::ConditionalNode>(s)); return;
      case NodeKind::whileDo: While(*As<Syntax::ConditionalNode>(s)); return;
      case NodeKind::none: return;  // the empty statement
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    Syntax::Misplaced("a statement", KindOf(s));
  }

  void If(const Syntax::ConditionalNode& c) {
    auto* then = llvm::BasicBlock::Create(context_, "then", now_.function);
    auto* after = llvm::BasicBlock::Create(context_, "endif", now_.function);
    bool hasElse = c.head.link2 != Belvano::NoStatement();
    auto* otherwise = hasElse ? llvm::BasicBlock::Create(context_, "else", now_.function) : after;
    builder_.CreateCondBr(Value(c.condition), then, otherwise);
    builder_.SetInsertPoint(then);
    Statement(c.head.link1);
    builder_.CreateBr(after);
    if (hasElse) {
      builder_.SetInsertPoint(otherwise);
      Statement(c.head.link2);
      builder_.CreateBr(after);
    }
    builder_.SetInsertPoint(after);
  }

  void While(const Syntax::ConditionalNode& c) {
    auto* test = llvm::BasicBlock::Create(context_, "while", now_.function);
    auto* body = llvm::BasicBlock::Create(context_, "do", now_.function);
    auto* after = llvm::BasicBlock::Create(context_, "endwhile", now_.function);
    builder_.CreateBr(test);
    builder_.SetInsertPoint(test);
    Step(c.head.origin);  // each test of the condition
    builder_.CreateCondBr(Value(c.condition), body, after);
    builder_.SetInsertPoint(body);
    Statement(c.head.link1);
    builder_.CreateBr(test);
    builder_.SetInsertPoint(after);
  }

  // The machine's stack, in words (backend/StackRoom.h). A call fails when
  // the callee's frame at its fullest would pass the end; native code fails
  // at the same call, whatever its own frames take.
  std::uint64_t StackWords() const {
    std::uint64_t largest = 0;
    for (const Procedure& p : procedures_)
      if (KindOf(&p.node->head) != NodeKind::program) largest = std::max(largest, p.height);
    return ::StackWords(procedures_.front().height, largest);
  }

  // A callee's frame starts where the caller's ends; the call goes ahead
  // when that frame fits the machine's stack and, for a recursive callee,
  // the native stack has room for its variables above the reserve (which no
  // program that the first test lets through should ever miss). A chain of
  // calls without recursion is as long as the program has procedures at
  // most, and the reserve holds it whole (see StackReserve), so those calls
  // check the machine's stack alone. The machine's stack is the shadow's,
  // which ends at korvel.end: the callee's frame, from its base, fits below.
  // Then the call stores its site at the callee's base.
  void Call(const Syntax::CallNode& c) {
    std::size_t index = indexOf_.at(c.callee);
    const Procedure& callee = procedures_[index];
    std::uint64_t frame = procedure_->node->frameSize;
    // Not inbounds: compared with the end before it is used.
    llvm::Value* calleeBase = builder_.CreateGEP(i64_, now_.base, builder_.getInt64(frame));
    llvm::Value* tooDeep = builder_.getTrue();
    if (frame + callee.height <= stackWords_) {
      llvm::Value* highest = builder_.CreateGEP(i64_, Invariant(builder_, i64_->getPointerTo(), end_),
                                                builder_.getInt64(-static_cast<std::int64_t>(callee.height)));
      tooDeep = builder_.CreateICmpUGT(calleeBase, highest);
    }

    if (callee.recursive) NativeStackCheck(callee, tooDeep);
    FailIf(tooDeep, Error::stackOverflow, c.head.origin);

    builder_.CreateAlignedStore(builder_.getInt64(sites_.size()), calleeBase, llvm::Align(8));
    sites_.push_back({c.head.origin, frame, NameOf(callee.node->name)});
    std::vector<llvm::Value*> arguments{calleeBase};
    for (const Syntax::VariableNode* v : callee.captures) arguments.push_back(Address(v));
    builder_.CreateCall(functions_[index], arguments)->setCallingConv(functions_[index]->getCallingConv());
  }

  void NativeStackCheck(const Procedure& callee, llvm::Value*& tooDeep) {
    auto* readRegister = llvm::Intrinsic::getDeclaration(&module_, llvm::Intrinsic::read_register, {i64_});
    llvm::Value* sp = builder_.CreateCall(readRegister, {llvm::MetadataAsValue::get(context_, stackPointerName_)});
    llvm::LoadInst* limit = builder_.CreateAlignedLoad(i64_, stackLimit_, llvm::Align(8), "limit");
    // Set before the program starts and never changed while it runs.
    limit->setMetadata(llvm::LLVMContext::MD_invariant_load, llvm::MDNode::get(context_, {}));
    auto variables = 8 * static_cast<std::uint64_t>(callee.variables.size());
    llvm::Value* floor = variables ? builder_.CreateNUWAdd(limit, builder_.getInt64(variables)) : limit;
    tooDeep = builder_.CreateOr(tooDeep, builder_.CreateICmpULT(sp, floor));
  }

  // Operands are evaluated left to right, each operator's checks after its
  // operands, as the machine does. Without recursion: a long sum is a tree
  // as deep as it is long.
  llvm::Value* Value(Belvano::Expression root) {
    struct Step {
      Belvano::Expression e;
      bool operandsDone;
    };
    std::vector<Step> steps{{root, false}};
    std::vector<llvm::Value*> values;
    while (!steps.empty()) {
      Step step = steps.back();
      steps.pop_back();
      Belvano::Expression e = step.e;
      if (!step.operandsDone) ++now_.nodes;
      if (!Syntax::IsOperation(KindOf(e))) {
        values.push_back(Operand(e));
        continue;
      }
      bool binary = e->link2 != Belvano::NoExpression();
      if (!step.operandsDone) {
        steps.push_back({e, true});
        if (binary) steps.push_back({e->link2, false});
        steps.push_back({e->link1, false});
        continue;
      }
      llvm::Value* right = binary ? values.back() : nullptr;
      if (binary) values.pop_back();
      llvm::Value* left = values.back();
      values.back() = Operation(e, left, right);
    }
    return values.back();
  }

  // A number, or the value of a constant or a variable.
  llvm::Value* Operand(Belvano::Expression e) {
    switch (KindOf(e)) {
      case NodeKind::number: return builder_.getInt64(static_cast<std::uint64_t>(Syntax::NumberValue(e)));
      case NodeKind::reference: return Reference(As<Syntax::ReferenceNode>(e)->declaration);
      case NodeKind::none:
      case NodeKind::sequence:
      SYNTAX_OPERATION_KINDS:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    Syntax::Misplaced("an operand", KindOf(e));
  }

  llvm::Value* Reference(Belvano::Declaration d) {
    switch (KindOf(d)) {
      case NodeKind::constant: return builder_.getInt64(static_cast<std::uint64_t>(As<Syntax::ConstantNode>(d)->value));
      case NodeKind::variable: {
        const auto* v = As<Syntax::VariableNode>(d);
        return builder_.CreateAlignedLoad(i64_, Address(v), llvm::Align(8), NameOf(v->name));
      }
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::procedure:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS: break;
    }
    Syntax::Misplaced("the declaration of a value", KindOf(d));
  }

  // A step on two constants: its value, after a report that the program
  // reaches when the step fails (the value is then never used).
  llvm::Value* Folded(Checked::Outcome outcome, std::int64_t r, Belvano::Origin where) {
    if (outcome != Checked::Outcome::ok) FailIf(builder_.getTrue(), Checked::ErrorOf(outcome), where);
    return builder_.getInt64(static_cast<std::uint64_t>(r));
  }

  // Constant operands are worked out here, the check with them: a constant
  // that overflows still fails when the program reaches it.
  llvm::Value* Checked(llvm::Intrinsic::ID id, llvm::Value* left, llvm::Value* right, Belvano::Origin where) {
    auto* a = llvm::dyn_cast<llvm::ConstantInt>(left);
    auto* b = llvm::dyn_cast<llvm::ConstantInt>(right);
    if (a && b) {
      std::int64_t x = a->getSExtValue(), y = b->getSExtValue(), r = 0;
      Checked::Outcome outcome = id == llvm::Intrinsic::sadd_with_overflow   ? Checked::Add(x, y, r)
                                 : id == llvm::Intrinsic::ssub_with_overflow ? Checked::Subtract(x, y, r)
                                                                             : Checked::Multiply(x, y, r);
      return Folded(outcome, r, where);
    }
    llvm::Value* pair = builder_.CreateBinaryIntrinsic(id, left, right);
    FailIf(builder_.CreateExtractValue(pair, 1), Error::overflow, where);
    return builder_.CreateExtractValue(pair, 0);
  }

  llvm::Value* Operation(Belvano::Expression e, llvm::Value* left, llvm::Value* right) {
    Belvano::Origin at = e->origin;
    switch (KindOf(e)) {
      case NodeKind::negate: return Checked(llvm::Intrinsic::ssub_with_overflow, builder_.getInt64(0), left, at);
      case NodeKind::add: return Checked(llvm::Intrinsic::sadd_with_overflow, left, right, at);
      case NodeKind::subtract: return Checked(llvm::Intrinsic::ssub_with_overflow, left, right, at);
      case NodeKind::multiply: return Checked(llvm::Intrinsic::smul_with_overflow, left, right, at);
      case NodeKind::divide: {
        if (llvm::isa<llvm::ConstantInt>(left) && llvm::isa<llvm::ConstantInt>(right)) {
          std::int64_t r = 0;
          Checked::Outcome outcome = Checked::Divide(llvm::cast<llvm::ConstantInt>(left)->getSExtValue(),
                                                     llvm::cast<llvm::ConstantInt>(right)->getSExtValue(), r);
          return Folded(outcome, r, at);
        }
        // The comparisons fold where an operand is a constant.
        FailIf(builder_.CreateICmpEQ(right, builder_.getInt64(0)), Error::divisionByZero, at);
        if (IsZero(right)) return builder_.getInt64(0);
        llvm::Value* most = builder_.CreateICmpEQ(left, builder_.getInt64(std::uint64_t{1} << 63));
        llvm::Value* minusOne = builder_.CreateICmpEQ(right, builder_.getInt64(~std::uint64_t{0}));
        FailIf(IsZero(most) || IsZero(minusOne) ? builder_.getFalse() : builder_.CreateAnd(most, minusOne),
               Error::overflow, at);
        return builder_.CreateSDiv(left, right);
      }
      case NodeKind::odd: return builder_.CreateTrunc(left, builder_.getInt1Ty());
      case NodeKind::equal: return builder_.CreateICmpEQ(left, right);
      case NodeKind::notEqual: return builder_.CreateICmpNE(left, right);
      case NodeKind::less: return builder_.CreateICmpSLT(left, right);
      case NodeKind::lessOrEqual: return builder_.CreateICmpSLE(left, right);
      case NodeKind::greater: return builder_.CreateICmpSGT(left, right);
      case NodeKind::greaterOrEqual: return builder_.CreateICmpSGE(left, right);
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::number:
      case NodeKind::reference:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS: break;
    }
    Syntax::Misplaced("an operator", KindOf(e));
  }
};

}  // namespace

namespace {

// korvel_run_info (runtime/Calls.h): the call sites and their callees'
// names, the source's text and the limits.
// The source with only the lines that a run-time error may show; the others
// are left empty, so that the lines keep their numbers.
std::string ShownSource(std::string_view text, const std::vector<bool>& shown) {
  std::string kept;
  std::size_t line = 1;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (line < shown.size() && shown[line]) kept.append(text.substr(at, end - at));
    if (end < text.size()) kept += '\n';
    at = end + 1;
    ++line;
  }
  return kept;
}

void DefineRunInfo(llvm::Module& module, const Translator& translator, const Options& settings) {
  const std::vector<Translator::Site>& sites = translator.Sites();
  llvm::LLVMContext& context = module.getContext();
  auto* i64 = llvm::Type::getInt64Ty(context);
  auto word = [&](std::uint64_t v) { return llvm::ConstantInt::get(i64, v); };
  auto* siteType = llvm::StructType::get(context, {i64, i64, i64});
  std::vector<llvm::Constant*> entries;
  std::string names;
  for (const Translator::Site& site : sites) {
    entries.push_back(llvm::ConstantStruct::get(siteType, {word(site.where), word(site.callerFrame), word(names.size())}));
    names += site.callee;
    names += '\0';
  }
  auto* sitesType = llvm::ArrayType::get(siteType, entries.size());
  auto* sitesArray = new llvm::GlobalVariable(module, sitesType, true, llvm::GlobalValue::PrivateLinkage,
                                              llvm::ConstantArray::get(sitesType, entries), "korvel.sites");
  auto constantText = [&](std::string_view text, const char* name) {
    auto* data = llvm::ConstantDataArray::getString(context, llvm::StringRef(text.data(), text.size()), true);
    return new llvm::GlobalVariable(module, data->getType(), true, llvm::GlobalValue::PrivateLinkage, data, name);
  };
  auto* namesArray = constantText(names, "korvel.names");
  std::string shown;
  std::string_view source = settings.sourceText;
  llvm::GlobalVariable* sourceArray;
  if (settings.textInProcess) {
    sourceArray = new llvm::GlobalVariable(module, llvm::Type::getInt8Ty(context), true,
                                           llvm::GlobalValue::ExternalLinkage, nullptr, "korvel_source_text");
  } else {
    shown = ShownSource(source, translator.ShownLines());
    source = shown;
    sourceArray = constantText(source, "korvel.source");
  }
  auto* pointer = llvm::Type::getInt8PtrTy(context);
  std::vector<llvm::Type*> fields;
  std::vector<llvm::Constant*> values;
  for (llvm::GlobalVariable* g : translator.Words()) {
    fields.push_back(g->getType());
    values.push_back(g);
  }
  fields.insert(fields.end(), {siteType->getPointerTo(), i64, pointer, pointer, i64, i64, i64});
  auto* infoType = llvm::StructType::get(context, fields);
  auto start = [&](llvm::GlobalVariable* g, llvm::Type* to) {
    return llvm::ConstantExpr::getPointerCast(g, to);
  };
  values.insert(values.end(), {start(sitesArray, siteType->getPointerTo()), word(entries.size()),
                               start(namesArray, pointer), start(sourceArray, pointer), word(source.size()),
                               word(settings.maxSteps.value_or(UINT64_MAX)), word(settings.maxOutput.value_or(UINT64_MAX))});
  auto* info = llvm::ConstantStruct::get(infoType, values);
  new llvm::GlobalVariable(module, infoType, true, llvm::GlobalValue::ExternalLinkage, info, "korvel_run_info");
}

}  // namespace

// The module with its translator, and the program's body while it comes.
struct Translation::State {
  State(const char* sourceName, llvm::LLVMContext& context, const Batch& batch, const Options& options)
      : module(std::make_unique<llvm::Module>(sourceName, context)),
        batch(batch),
        translator(context, *module, this->batch, options),
        options(options) {}
  std::unique_ptr<llvm::Module> module;
  Batch batch;  // the translator's, for as long as it lasts
  Translator translator;
  Options options;
  const Syntax::ProcedureNode* program = nullptr;  // once its body has begun
  Belvano::Origin at = 0;
  // The body's first statements, kept in the tree until they pass a few
  // parts' worth: a shorter body is translated whole, as Translate does.
  std::vector<std::pair<Belvano::Statement, Figures>> waiting;
  std::uint64_t waitingNodes = 0;
  bool streaming = false;
};

Translation::Translation(const char* sourceName, llvm::LLVMContext& context, const Batch& batch, const Options& options)
    : state_(std::make_unique<State>(sourceName, context, batch, options)) {}

Translation::~Translation() = default;

void Translation::Begin(const Syntax::ProcedureNode& program, Syntax::Origin at) {
  state_->program = &program;
  state_->at = at;
}

bool Translation::Take(Syntax::Statement statement) {
  State& s = *state_;
  // With -g the program's function is described from its whole body.
  if (!s.program || s.options.debugInfo) return false;
  Figures figures = Measure(statement);
  if (s.streaming) {
    s.translator.BodyStatement(statement, figures);
    return true;
  }
  s.waiting.emplace_back(statement, figures);
  s.waitingNodes += figures.size;
  if (s.waitingNodes <= Translator::streamNodes) return false;
  s.streaming = true;
  s.translator.BeginBody(*s.program, s.at);
  for (auto [kept, measured] : s.waiting) s.translator.BodyStatement(kept, measured);
  decltype(s.waiting)().swap(s.waiting);
  return true;
}

std::unique_ptr<llvm::Module> Translation::Finish(const Syntax::ProcedureNode& program,
                                                  std::vector<std::vector<llvm::Function*>>* pieces) {
  State& s = *state_;
  if (s.streaming)
    s.translator.FinishBody();
  else
    s.translator.Program(program);
  llvm::LLVMContext& context = s.module->getContext();
  Translator& translator = s.translator;
  llvm::Module& module = *s.module;
  if (pieces) *pieces = translator.Pieces();
  new llvm::GlobalVariable(module, llvm::Type::getInt64Ty(context), true, llvm::GlobalValue::ExternalLinkage,
                           llvm::ConstantInt::get(llvm::Type::getInt64Ty(context), translator.StackWordsOfProgram()),
                           "korvel_stack_words");
  new llvm::GlobalVariable(module, llvm::Type::getInt64Ty(context), true, llvm::GlobalValue::ExternalLinkage,
                           llvm::ConstantInt::get(llvm::Type::getInt64Ty(context), translator.StackReserve()),
                           "korvel_stack_reserve");
  auto* name = llvm::ConstantDataArray::getString(context, module.getModuleIdentifier());
  new llvm::GlobalVariable(module, name->getType(), true, llvm::GlobalValue::ExternalLinkage, name,
                           "korvel_source_name");
  DefineRunInfo(module, translator, s.options);
  return std::move(s.module);
}

std::unique_ptr<llvm::Module> Translate(const Syntax::ProcedureNode& program, const char* sourceName,
                                        llvm::LLVMContext& context, std::vector<std::vector<llvm::Function*>>* pieces,
                                        const Batch& batch, const Options& options) {
  return Translation(sourceName, context, batch, options).Finish(program, pieces);
}

}  // namespace Native
