#pragma once
// The built-in functions of the language (Language.md, "Built-in functions"):
// string, conversion, test, array, number and date functions, and the few
// that reach the host (CreateObject, MsgBox, InputBox, DoEvents). Names are
// found when a source loads; arguments come evaluated, an omitted optional
// one as VT_ERROR DISP_E_PARAMNOTFOUND.
#include <string>
#include <string_view>
#include <vector>

#include "com/Dispatch.h"
#include "script/ScriptEngine.h"

namespace plat::script {

// What the built-ins need of the runner.
class BuiltinHost {
 public:
  virtual void CreateObjectOf(const std::u16string& progId, VARIANT& out) = 0;
  virtual ScriptDialogAnswer ShowScriptDialog(ScriptDialog& dialog) = 0;
  virtual void DoEventsNow() = 0;
  // An object's default value (dispatch id 0), or the value itself.
  virtual void ScalarOf(const VARIANT& v, VARIANT& out) = 0;

 protected:
  ~BuiltinHost() = default;
};

struct BuiltinCall {
  BuiltinHost& host;
  std::vector<VARIANT>& args;
  VARIANT& result;
  bool Given(size_t i) const {
    return i < args.size() && !(args[i].vt == VT_ERROR && args[i].scode == DISP_E_PARAMNOTFOUND);
  }
};

struct Builtin {
  const char16_t* name;  // lower case
  short minArgs;
  short maxArgs;  // -1: any number
  void (*call)(BuiltinCall& call);
};

// The built-in of the lower-case name, or null.
const Builtin* FindBuiltin(std::u16string_view folded);
// The value of a named constant (vbCrLf, vbOKOnly ...); false when the name is none.
bool FindBuiltinConstant(std::u16string_view folded, VARIANT* value);

}  // namespace plat::script
