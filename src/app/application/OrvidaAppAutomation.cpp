// The automation frame's part of start-up: the register and unregister
// switches, the class objects other programs create objects through, and
// the check that the type library is registered.
#include "base/TZLLogfile.h"
#include "com/ClassRegistry.h"
#include "com/TypeInfo.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/OrvidaObjectMap.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"

bool COrvidaApp::StartAutomation() {
  COrvidaModule& module = COrvidaModule::Instance();
  const int command = m_cmdInfo.m_nShellCommand;
  if (command == CCommandLineInfo::AppRegister || command == CCommandLineInfo::AppUnregister) {
    const bool registering = command == CCommandLineInfo::AppRegister;
    HRESULT hr = module.UpdateRegistryAppId(registering);
    if (SUCCEEDED(hr)) hr = registering ? module.RegisterServer() : module.UnregisterServer();
    const char16_t* what = registering ? u"RegisterServer" : u"UnregisterServer";
    if (SUCCEEDED(hr)) {
      m_log->AddFormat(u"%s: Registration successfully completed.", 0, __LINE__, RK_SOURCE_FILE, what);
    } else {
      CString text;
      text.Format(u"%s: Failed with %s", what, COrvidaModule::FailureText(hr).GetString());
      m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
    }
    // Registering is all such a start does: no window opens.
    return false;
  }
  // Scripts on worker threads reach the windows through the GUI thread.
  CRKGuiThreadRoad::Open();
  RKFillObjectMap();
  const HRESULT registered = module.RegisterClassObjects();
  if (FAILED(registered)) {
    CString text;
    text.Format(u"RegisterClassObjects: Failed with %s", COrvidaModule::FailureText(registered).GetString());
    m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
  } else {
    m_log->AddInformal(u"RegisterClassObjects: successfully completed.", 0, __LINE__, RK_SOURCE_FILE);
  }
  // Late-bound calls need the registered library; the program runs on without it.
  _com_ptr_t<ITypeLib> own;
  TLIBATTR* attr = nullptr;
  HRESULT hr = plat::com::LoadTypeLibFromModule(nullptr, &own);
  if (SUCCEEDED(hr)) hr = own->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    const GUID libid = attr->guid;
    own->ReleaseTLibAttr(attr);
    ITypeLib* registeredLib = nullptr;
    hr = LoadRegTypeLib(libid, 1, 0, 1033, &registeredLib);
    if (registeredLib) registeredLib->Release();
  }
  if (FAILED(hr)) {
    CString text;
    text.Format(u"GetContainingTypeLib: Failed with %s", COrvidaModule::FailureText(hr).GetString());
    m_log->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
    m_bTypeLibNotRegistered = true;
  }
  return true;
}
