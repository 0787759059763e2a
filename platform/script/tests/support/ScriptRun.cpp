// Running a source's Main for the tests.
#include "support/ScriptRun.h"

namespace scripttest {

// Loads a source as a module in a fresh engine, calls Main by name and hands back what the host
// recorded. CallByName looks up the id first and returns that failure without calling anything.
HRESULT CallByName(IDispatch* module, const std::u16string& name, std::vector<VARIANT> args, VARIANT* result) {
  std::u16string copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = module->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
  if (FAILED(found)) return found;
  // DISPPARAMS holds arguments last first.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params;
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  EXCEPINFO excep;
  return module->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, result, &excep, nullptr);
}

ScriptOutcome RunScript(const std::u16string& source, ITypeLib* library, IDispatch* application) {
  ScriptOutcome out;
  RecordingHost host;
  {
    plat::script::Engine engine(&host);
    if (library) engine.SetTypeLibrary(library);
    if (application) engine.SetApplicationClass(application);
    IDispatch* module = nullptr;
    out.loaded = engine.LoadModuleText(CString(source), CString(u"test.bas"), &module);
    if (module) {
      out.ran = CallByName(module, u"Main");
      module->Release();
    }
  }
  // Copied after the engine's block has ended, so whatever the host hears while the engine is
  // destroyed is included.
  out.output = host.output;
  out.errors = host.errors;
  out.events = host.events;
  return out;
}

}  // namespace scripttest
