#pragma once
// A loaded module as the runner executes it: procedures whose statements are
// a flat list of instructions (blocks become jumps, so that On Error, Resume
// and the debugger's "set next statement" move to any statement), each with
// its source line; expressions are trees whose names were resolved to slots,
// procedures, built-ins or members of the application class when the module
// was loaded. Call sites keep the dispatch id they found, per object type.
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "com/Dispatch.h"
#include "win32/WinTypes.h"

namespace plat::script {

struct Procedure;
struct Module;
struct Builtin;

enum class Op : unsigned char {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kIntDiv,
  kMod,
  kPow,
  kConcat,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kIs,
  kLike,
  kAnd,
  kOr,
  kXor,
  kEqv,
  kImp,
  kNeg,
  kNot
};

// A declared type: an intrinsic kind (VT_VARIANT for none), or an object
// (Object or a type library's coclass or interface, by name).
struct TypeSpec {
  VARTYPE vt = VT_VARIANT;
  bool object = false;
  std::u16string name;  // as written
  bool operator==(const TypeSpec& o) const { return vt == o.vt && object == o.object; }
};

enum class ExprKind : unsigned char {
  kConst,
  kLocal,      // slot of the frame
  kModuleVar,  // slot of the module
  kUnary,
  kBinary,
  kCall,        // a procedure of a module: proc, args
  kBuiltin,     // builtin, args
  kMember,      // object . name (args)
  kWithMember,  // . name (args) on the innermost With object (slot)
  kIndex,       // a variable's value with arguments: array element or default member
  kAppMember,   // a member of the application class by name (dispid cached)
  kApplication,
  kErr,
  kName,    // not resolved yet (only while loading)
  kMissing  // an omitted argument
};

// The dispatch id a call site found for an object type.
struct CallCache {
  const std::type_info* type = nullptr;
  const void* only = nullptr;  // an object whose ids are its own (a module's)
  DISPID id = DISPID_UNKNOWN;
};

struct Expr {
  ExprKind kind = ExprKind::kConst;
  Op op = Op::kAdd;
  bool hasArgs = false;       // written with an argument list
  bool parens = false;        // written in parentheses of its own: passed by value
  unsigned short height = 1;  // of the tree below, this node included
  LONG line = 0;
  int slot = -1;
  VARIANT value;
  std::u16string name;
  std::u16string folded;
  std::vector<std::unique_ptr<Expr>> args;
  std::unique_ptr<Expr> object;
  Procedure* proc = nullptr;
  const Builtin* builtin = nullptr;
  CallCache cache;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class InstrKind : unsigned char {
  kEval,         // a call statement: a
  kAssign,       // a = b (Set: isSet)
  kJump,         // to target
  kJumpFalse,    // unless a, to target
  kCaseJump,     // unless slot matches a case of cases, to target
  kForInit,      // a = b; limit c, step d into slot/slot2; when done, to target
  kForNext,      // a += step; unless done, to target
  kForEachInit,  // a takes the first of b (its iteration in slot); when none, to target
  kForEachNext,  // a takes the next; when one came, to target
  kReturn,
  kEnd,
  kStop,
  kOnError,     // mode: 0 GoTo 0, 1 Resume Next, 2 GoTo target
  kResume,      // mode: 0 Resume, 1 Resume Next, 2 Resume target
  kReDim,       // a (variable) with bounds in list (pairs), preserve
  kErase,       // a
  kDebugPrint,  // list, text of separators in name
  kWithBegin,   // slot = a
  kWithEnd      // slot emptied
};

struct CaseItem {
  Op op = Op::kEq;  // kEq; a comparison after Is; kLe marks a range lo To hi
  ExprPtr lo;
  ExprPtr hi;
};

struct Instr {
  InstrKind kind = InstrKind::kEval;
  LONG line = 0;
  bool statement = true;  // the first instruction of a source statement
  bool isSet = false;
  bool preserve = false;
  int mode = 0;
  int target = -1;
  int slot = -1;
  int slot2 = -1;
  ExprPtr a, b, c, d;
  std::vector<ExprPtr> list;
  std::vector<CaseItem> cases;
  std::u16string name;
  std::u16string label;  // a jump's label until it is resolved
};

struct Variable {
  std::u16string name;
  std::u16string folded;
  TypeSpec type;
  bool array = false;                         // declared with parentheses
  std::vector<std::pair<LONG, LONG>> bounds;  // fixed bounds (lower, upper)
  bool hidden = false;                        // the runner's own (loops, With, Select)
};

struct Param {
  std::u16string name;
  std::u16string folded;
  bool byRef = true;
  bool optional = false;
  bool array = false;
  VARIANT defaultValue;  // VT_ERROR DISP_E_PARAMNOTFOUND when none
  TypeSpec type;
};

struct Procedure {
  std::u16string name;
  std::u16string folded;
  bool isFunction = false;
  bool isPublic = true;
  TypeSpec returnType;
  std::vector<Param> params;
  // Slots: the parameters first, then the result of a function, then locals.
  std::vector<Variable> slots;
  int resultSlot = -1;
  std::vector<Instr> code;
  std::unordered_map<std::u16string, int> labels;
  LONG line = 0;
  Module* module = nullptr;
};

struct Module {
  std::u16string file;
  bool optionExplicit = false;
  std::vector<Variable> vars;
  std::vector<VARIANT> values;
  std::vector<std::unique_ptr<Procedure>> procs;
  std::unordered_map<std::u16string, Procedure*> procIndex;
};

}  // namespace plat::script
