#pragma once
// Runs a source's Main in an engine of its own, as a host does: loaded as a
// module, Main called through the module's dispatch object by name.
#include <string>
#include <vector>

#include "support/ScriptTestObjects.h"

namespace scripttest {

struct ScriptOutcome {
  HRESULT loaded = E_FAIL;
  HRESULT ran = E_FAIL;
  std::u16string output;  // Debug.Print
  std::vector<plat::script::ScriptErrorInfo> errors;
  std::vector<std::string> events;
};

// Calls the module's procedure by name with the arguments (given in order).
HRESULT CallByName(IDispatch* module, const std::u16string& name, std::vector<VARIANT> args = {},
                   VARIANT* result = nullptr);

ScriptOutcome RunScript(const std::u16string& source, ITypeLib* library = nullptr, IDispatch* application = nullptr);

}  // namespace scripttest
