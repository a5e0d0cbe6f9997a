#include "backend/native/Translate.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/RunErrors.h"
#include "backend/native/Procedures.h"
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
using RunErrors::Error;

// Kinds as numbers, for a switch: the tree adds kinds beyond Belvano's enumerators.
constexpr std::uint32_t K(Belvano::Kind kind) { return static_cast<std::uint32_t>(kind); }

std::string NameOf(const Syntax::Name* name) { return name ? std::string(name->text, name->length) : std::string(); }

class Translator {
public:
  Translator(llvm::LLVMContext& context, llvm::Module& module)
      : context_(context), module_(module), builder_(context), i64_(llvm::Type::getInt64Ty(context)) {
    llvm::MDBuilder md(context);
    unlikely_ = md.createBranchWeights(1, 1u << 20);
    stackPointerName_ = llvm::MDNode::get(context, {llvm::MDString::get(context, "rsp")});
    DeclareRuntime();
  }

  // The words of the machine's stack for this program: see StackWords.
  std::uint64_t StackWordsOfProgram() const { return stackWords_; }

  // The bytes of native stack below the limit that the checks keep: room
  // for a recursive callee's frame beyond its variables and for the error
  // report, and then for one frame of every procedure that is not
  // recursive, which a chain of unchecked calls can stack up. Such a frame
  // is bounded generously by its variables, the addresses it is handed and
  // a few words for each node of its body.
  std::uint64_t StackReserve() const {
    std::uint64_t bytes = 256 * 1024;
    for (const Procedure& p : procedures_)
      if (!p.recursive && p.node->head.kind != Syntax::program) {
        std::uint64_t words = p.variables.size() + p.captures.size() + 4 * p.size + 32;
        bytes = words > (UINT64_MAX - bytes) / 8 ? UINT64_MAX : bytes + 8 * words;
      }
    return bytes;
  }

  void Program(const Syntax::ProcedureNode& program) {
    procedures_ = CollectProcedures(program);
    stackWords_ = StackWords();
    for (const Syntax::VariableNode* v : procedures_.front().variables) {
      auto* g = new llvm::GlobalVariable(module_, i64_, false, llvm::GlobalValue::InternalLinkage,
                                         llvm::ConstantInt::get(i64_, 0), NameOf(v->name));
      g->setAlignment(llvm::Align(8));
      globals_[v] = g;
    }
    for (std::size_t i = 0; i < procedures_.size(); ++i) Declare(i);
    for (std::size_t i = 0; i < procedures_.size(); ++i) Define(i);
  }

  // The procedures come each before those it declares, so a piece starts at
  // each procedure of level 1.
  std::vector<std::vector<llvm::Function*>> Pieces() const {
    std::vector<std::vector<llvm::Function*>> pieces{{functions_.front()}};
    for (std::size_t i = 1; i < procedures_.size(); ++i) {
      if (procedures_[i].node->level == 1) pieces.emplace_back();
      pieces.back().push_back(functions_[i]);
    }
    return pieces;
  }

private:
  llvm::LLVMContext& context_;
  llvm::Module& module_;
  llvm::IRBuilder<> builder_;
  llvm::Type* i64_;
  llvm::MDNode* unlikely_;
  llvm::MDNode* stackPointerName_;

  llvm::Function* write_ = nullptr;
  llvm::Function* read_ = nullptr;
  llvm::Function* fail_ = nullptr;
  llvm::GlobalVariable* stackLimit_ = nullptr;

  std::vector<Procedure> procedures_;
  std::uint64_t stackWords_ = 0;
  std::vector<llvm::Function*> functions_;
  std::unordered_map<const Syntax::ProcedureNode*, std::size_t> indexOf_;
  std::unordered_map<const Syntax::VariableNode*, llvm::GlobalVariable*> globals_;

  // The function being defined: where each variable that it reaches lives,
  // and where its frame starts on the machine's stack.
  llvm::Function* function_ = nullptr;
  const Procedure* procedure_ = nullptr;
  llvm::Value* base_ = nullptr;
  std::unordered_map<const Syntax::VariableNode*, llvm::Value*> addresses_;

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
    write_ = declare("korvel_write", voidType, {i64_});
    write_->addFnAttr(llvm::Attribute::InaccessibleMemOnly);
    read_ = declare("korvel_read", i64_, {i64_});
    read_->addFnAttr(llvm::Attribute::InaccessibleMemOnly);
    fail_ = declare("korvel_fail", voidType, {i32, i64_});
    fail_->addFnAttr(llvm::Attribute::NoReturn);
    fail_->addFnAttr(llvm::Attribute::Cold);
    stackLimit_ = new llvm::GlobalVariable(module_, i64_, false, llvm::GlobalValue::ExternalLinkage, nullptr,
                                           "korvel_stack_limit");
  }

  void Declare(std::size_t index) {
    const Procedure& p = procedures_[index];
    indexOf_[p.node] = index;
    bool isProgram = p.node->head.kind == Syntax::program;
    // A procedure gets the base of its frame on the machine's stack, then
    // the addresses of the variables it reaches.
    std::vector<llvm::Type*> params;
    if (!isProgram) params.push_back(i64_);
    params.insert(params.end(), p.captures.size(), i64_->getPointerTo());
    auto* type = llvm::FunctionType::get(llvm::Type::getVoidTy(context_), params, false);
    auto* f = llvm::Function::Create(type, isProgram ? llvm::GlobalValue::ExternalLinkage : llvm::GlobalValue::InternalLinkage,
                                     isProgram ? "korvel_main" : "pl0." + NameOf(p.node->name), module_);
    f->addFnAttr(llvm::Attribute::NoUnwind);
    if (isProgram) f->addFnAttr(llvm::Attribute::NoRecurse);  // the runtime calls it once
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
    const Procedure& p = procedures_[index];
    function_ = functions_[index];
    procedure_ = &p;
    addresses_.clear();
    builder_.SetInsertPoint(llvm::BasicBlock::Create(context_, "entry", function_));
    bool isProgram = p.node->head.kind == Syntax::program;
    base_ = isProgram ? builder_.getInt64(1) : static_cast<llvm::Value*>(function_->getArg(0));
    for (std::size_t i = 0; i < p.captures.size(); ++i)
      addresses_[p.captures[i]] = function_->getArg(static_cast<unsigned>(i + 1));
    if (!isProgram)
      for (const Syntax::VariableNode* v : p.variables) {
        llvm::AllocaInst* slot = builder_.CreateAlloca(i64_, nullptr, NameOf(v->name));
        builder_.CreateStore(llvm::ConstantInt::get(i64_, 0), slot);  // each call starts from 0
        addresses_[v] = slot;
      }
    Statement(p.node->body);
    builder_.CreateRetVoid();
  }

  llvm::Value* Address(const Syntax::VariableNode* v) {
    if (v->level == 0) return globals_.at(v);
    return addresses_.at(v);
  }

  // Branches to a report of `error` at `where` when `condition` holds. A
  // check that cannot fail is left out, so that the optimiser never sees it.
  // Each check has a report of its own: one shared by the checks of a kind
  // would take the position through a phi, whose constants the register
  // allocator then sets up on the path where nothing fails.
  void FailIf(llvm::Value* condition, Error error, Belvano::Origin where) {
    if (IsZero(condition)) return;
    auto* failed = llvm::BasicBlock::Create(context_, "fail", function_);
    auto* go = llvm::BasicBlock::Create(context_, "ok", function_);
    builder_.CreateCondBr(condition, failed, go, unlikely_);
    builder_.SetInsertPoint(failed);
    builder_.CreateCall(fail_, {builder_.getInt32(static_cast<std::uint32_t>(error)), builder_.getInt64(where)});
    builder_.CreateUnreachable();
    builder_.SetInsertPoint(go);
  }

  void Statement(Belvano::Statement s) {
    if (s->kind == Syntax::assign) {
      auto* a = As<Syntax::AssignNode>(s);
      builder_.CreateStore(Value(a->value), Address(a->target));
    } else if (s->kind == Syntax::call) {
      Call(*As<Syntax::CallNode>(s));
    } else if (s->kind == Syntax::read) {
      auto* r = As<Syntax::ReadNode>(s);
      builder_.CreateStore(builder_.CreateCall(read_, {builder_.getInt64(s->origin)}), Address(r->target));
    } else if (s->kind == Syntax::write) {
      builder_.CreateCall(write_, {Value(As<Syntax::WriteNode>(s)->value)});
    } else if (s->kind == Syntax::compound) {
      for (Belvano::Statement q = s->link1; q != Belvano::NoStatement(); q = q->link2) Statement(q->link1);
    } else if (s->kind == Syntax::ifThen) {
      If(*As<Syntax::ConditionalNode>(s));
    } else if (s->kind == Syntax::whileDo) {
      While(*As<Syntax::ConditionalNode>(s));
    }
  }

  void If(const Syntax::ConditionalNode& c) {
    auto* then = llvm::BasicBlock::Create(context_, "then", function_);
    auto* after = llvm::BasicBlock::Create(context_, "endif", function_);
    bool hasElse = c.head.link2 != Belvano::NoStatement();
    auto* otherwise = hasElse ? llvm::BasicBlock::Create(context_, "else", function_) : after;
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
    auto* test = llvm::BasicBlock::Create(context_, "while", function_);
    auto* body = llvm::BasicBlock::Create(context_, "do", function_);
    auto* after = llvm::BasicBlock::Create(context_, "endwhile", function_);
    builder_.CreateBr(test);
    builder_.SetInsertPoint(test);
    builder_.CreateCondBr(Value(c.condition), body, after);
    builder_.SetInsertPoint(body);
    Statement(c.head.link1);
    builder_.CreateBr(test);
    builder_.SetInsertPoint(after);
  }

  // The machine's stack, in words: word 0 unused, the program's frame, and
  // room for 100,000 nested calls of the largest frame, never less than
  // 2^24 words. A call fails when the callee's frame at its fullest would
  // pass the end; native code fails at the same call, whatever its own
  // frames take.
  std::uint64_t StackWords() const {
    std::uint64_t largest = 0;
    for (const Procedure& p : procedures_)
      if (p.node->head.kind != Syntax::program) largest = std::max(largest, p.height);
    std::uint64_t room;
    if (__builtin_mul_overflow(largest, std::uint64_t{100'000}, &room)) room = UINT64_MAX;
    room = std::max(room, std::uint64_t{1} << 24);
    std::uint64_t words;
    if (__builtin_add_overflow(room, 1 + procedures_.front().height, &words)) words = UINT64_MAX;
    return words;
  }

  // A callee's frame starts where the caller's ends; the call goes ahead
  // when that frame fits the machine's stack and, for a recursive callee,
  // the native stack has room for its variables above the reserve (which no
  // program that the first test lets through should ever miss). A chain of
  // calls without recursion is as long as the program has procedures at
  // most, and the reserve holds it whole (see StackReserve), so those calls
  // check the machine's stack alone; inlined into a caller whose frame's
  // base is known, that check folds away.
  void Call(const Syntax::CallNode& c) {
    std::size_t index = indexOf_.at(c.callee);
    const Procedure& callee = procedures_[index];
    std::uint64_t frame = procedure_->node->frameSize;
    llvm::Value* tooDeep = builder_.getTrue();
    if (frame + callee.height <= stackWords_)
      tooDeep = builder_.CreateICmpUGT(base_, builder_.getInt64(stackWords_ - frame - callee.height));

    if (callee.recursive) NativeStackCheck(callee, tooDeep);
    FailIf(tooDeep, Error::stackOverflow, c.head.origin);

    std::vector<llvm::Value*> arguments{builder_.CreateNUWAdd(base_, builder_.getInt64(frame))};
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
      if (e->kind == Syntax::number) {
        values.push_back(builder_.getInt64(static_cast<std::uint64_t>(Syntax::NumberValue(e))));
        continue;
      }
      if (e->kind == Syntax::reference) {
        values.push_back(Reference(*As<Syntax::ReferenceNode>(e)));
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

  llvm::Value* Reference(const Syntax::ReferenceNode& r) {
    Belvano::Declaration d = r.declaration;
    if (d->kind == Syntax::constant)
      return builder_.getInt64(static_cast<std::uint64_t>(As<Syntax::ConstantNode>(d)->value));
    const auto* v = As<Syntax::VariableNode>(d);
    return builder_.CreateAlignedLoad(i64_, Address(v), llvm::Align(8), NameOf(v->name));
  }

  // Constant operands are worked out here, the check with them: a constant
  // that overflows still fails when the program reaches it.
  llvm::Value* Checked(llvm::Intrinsic::ID id, llvm::Value* left, llvm::Value* right, Belvano::Origin where) {
    auto* a = llvm::dyn_cast<llvm::ConstantInt>(left);
    auto* b = llvm::dyn_cast<llvm::ConstantInt>(right);
    if (a && b) {
      std::int64_t x = a->getSExtValue(), y = b->getSExtValue(), r = 0;
      bool overflows = id == llvm::Intrinsic::sadd_with_overflow   ? __builtin_add_overflow(x, y, &r)
                       : id == llvm::Intrinsic::ssub_with_overflow ? __builtin_sub_overflow(x, y, &r)
                                                                   : __builtin_mul_overflow(x, y, &r);
      if (overflows) FailIf(builder_.getTrue(), Error::overflow, where);
      return builder_.getInt64(static_cast<std::uint64_t>(r));
    }
    llvm::Value* pair = builder_.CreateBinaryIntrinsic(id, left, right);
    FailIf(builder_.CreateExtractValue(pair, 1), Error::overflow, where);
    return builder_.CreateExtractValue(pair, 0);
  }

  llvm::Value* Operation(Belvano::Expression e, llvm::Value* left, llvm::Value* right) {
    Belvano::Origin at = e->origin;
    switch (K(e->kind)) {
      case K(Syntax::negate): return Checked(llvm::Intrinsic::ssub_with_overflow, builder_.getInt64(0), left, at);
      case K(Syntax::add): return Checked(llvm::Intrinsic::sadd_with_overflow, left, right, at);
      case K(Syntax::subtract): return Checked(llvm::Intrinsic::ssub_with_overflow, left, right, at);
      case K(Syntax::multiply): return Checked(llvm::Intrinsic::smul_with_overflow, left, right, at);
      case K(Syntax::divide): {
        // The comparisons fold where an operand is a constant.
        FailIf(builder_.CreateICmpEQ(right, builder_.getInt64(0)), Error::divisionByZero, at);
        if (IsZero(right)) return builder_.getInt64(0);
        llvm::Value* most = builder_.CreateICmpEQ(left, builder_.getInt64(std::uint64_t{1} << 63));
        llvm::Value* minusOne = builder_.CreateICmpEQ(right, builder_.getInt64(~std::uint64_t{0}));
        FailIf(IsZero(most) || IsZero(minusOne) ? builder_.getFalse() : builder_.CreateAnd(most, minusOne),
               Error::overflow, at);
        if (llvm::isa<llvm::ConstantInt>(left) && llvm::isa<llvm::ConstantInt>(right)) {
          auto n = static_cast<std::uint64_t>(llvm::cast<llvm::ConstantInt>(left)->getSExtValue());
          std::int64_t d = llvm::cast<llvm::ConstantInt>(right)->getSExtValue();
          // The most negative value over -1 has failed above; any value stands in for it.
          return builder_.getInt64(d == -1 ? 0 - n : static_cast<std::uint64_t>(static_cast<std::int64_t>(n) / d));
        }
        return builder_.CreateSDiv(left, right);
      }
      case K(Syntax::odd): return builder_.CreateTrunc(left, builder_.getInt1Ty());
      case K(Syntax::equal): return builder_.CreateICmpEQ(left, right);
      case K(Syntax::notEqual): return builder_.CreateICmpNE(left, right);
      case K(Syntax::less): return builder_.CreateICmpSLT(left, right);
      case K(Syntax::lessOrEqual): return builder_.CreateICmpSLE(left, right);
      case K(Syntax::greater): return builder_.CreateICmpSGT(left, right);
      case K(Syntax::greaterOrEqual): return builder_.CreateICmpSGE(left, right);
      default: break;
    }
    return left;
  }
};

}  // namespace

std::unique_ptr<llvm::Module> Translate(const Syntax::ProcedureNode& program, const char* sourceName,
                                        llvm::LLVMContext& context, std::vector<std::vector<llvm::Function*>>* pieces) {
  auto module = std::make_unique<llvm::Module>(sourceName, context);
  Translator translator(context, *module);
  translator.Program(program);
  if (pieces) *pieces = translator.Pieces();
  new llvm::GlobalVariable(*module, llvm::Type::getInt64Ty(context), true, llvm::GlobalValue::ExternalLinkage,
                           llvm::ConstantInt::get(llvm::Type::getInt64Ty(context), translator.StackWordsOfProgram()),
                           "korvel_stack_words");
  new llvm::GlobalVariable(*module, llvm::Type::getInt64Ty(context), true, llvm::GlobalValue::ExternalLinkage,
                           llvm::ConstantInt::get(llvm::Type::getInt64Ty(context), translator.StackReserve()),
                           "korvel_stack_reserve");
  auto* name = llvm::ConstantDataArray::getString(context, sourceName);
  new llvm::GlobalVariable(*module, name->getType(), true, llvm::GlobalValue::ExternalLinkage, name,
                           "korvel_source_name");
  return module;
}

}  // namespace Native
