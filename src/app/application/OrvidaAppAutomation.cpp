// The automation frame's part of start-up and shutdown: the application's
// own Application object and the check that its type information can be
// read, its Database object (made with the engine), the register and unregister switches, the class objects other
// programs create objects through; and which object fires the events of
// the application script.
#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/Connect.h"
#include "com/TypeInfo.h"
#include "script/BasicEdit.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/OrvidaObjectMap.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"

bool COrvidaApp::StartAutomation() {
  // The scripting engine comes first: the application object made next is
  // what every script is handed. A program whose engine cannot start goes
  // on without scripts.
  if (!plat::script::CWW_Basic::LoadEngine())
    m_log->AddWarning(u"The scripting engine could not be loaded", 0, __LINE__, RK_SOURCE_FILE);
  CreateApplicationObject();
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
  return true;
}

void COrvidaApp::CreateApplicationObject() {
  if (m_pApplicationObject) return;
  const HRESULT created = CApplication::CreateApplicationObject(&m_pApplicationObject);
  if (FAILED(created) || !m_pApplicationObject) {
    // The program runs on without it: no script gets the object, no event fires.
    CString text;
    text.Format(u"Failed to create CApplication COM object! HRESULT %lu", static_cast<ULONG>(created));
    m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
    m_pApplicationObject = nullptr;
    return;
  }
  m_log->AddFormat(u"ComApplication instance created at %x", 0, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(m_pApplicationObject)));
  // Late-bound calls need the registered library; the program runs on
  // without it, and the user is told once the main window shows.
  _com_ptr_t<ITypeInfo> info;
  HRESULT hr = m_pApplicationObject->GetTypeInfo(0, 0, &info);
  if (FAILED(hr)) {
    CString text;
    text.Format(u"GetTypeInfo: Failed with %s", COrvidaModule::FailureText(hr).GetString());
    m_log->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
    m_bTypeLibNotRegistered = true;
    return;
  }
  _com_ptr_t<ITypeLib> lib;
  hr = info->GetContainingTypeLib(&lib, nullptr);
  if (FAILED(hr)) {
    CString text;
    text.Format(u"GetContainingTypeLib: Failed with %s", COrvidaModule::FailureText(hr).GetString());
    m_log->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
    m_bTypeLibNotRegistered = true;
  }
}

void COrvidaApp::ReleaseAutomationObjects() {
  DisconnectAppScript();
  SetDBScriptStandIn(nullptr);
  if (CDatabase* database = std::exchange(m_pDatabaseObject, nullptr)) database->Release();
  if (CApplication* application = std::exchange(m_pApplicationObject, nullptr)) application->Release();
}

void COrvidaApp::CreateDatabaseObject() {
  if (m_pDatabaseObject) return;
  const HRESULT created = RKCreateScriptObject(&m_pDatabaseObject);
  if (SUCCEEDED(created) && m_pDatabaseObject) return;
  // The program runs on without it: Application.Database then has none to hand out.
  CString text;
  text.Format(u"Failed to create CDatabase COM object! HRESULT %lu", static_cast<ULONG>(created));
  m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
  m_pDatabaseObject = nullptr;
}

CApplication* COrvidaApp::GetAppEventSource() const {
  if (!m_pApplicationObject || !IsAppScriptLoaded() || !m_appSettings) return nullptr;
  const VXProperty* enabled = m_appSettings->VXPGetProperty(CAppSettings::ePrefAppScript);
  return enabled && enabled->GetBool() ? m_pApplicationObject : nullptr;
}

bool COrvidaApp::IsDBScriptSwitchOn() const {
  const VXProperty* enabled = m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefDatabaseScript) : nullptr;
  return enabled && enabled->GetBool();
}

CDatabase* COrvidaApp::GetDBEventSource() const {
  return m_pDatabaseObject && IsDBScriptLoaded() && IsDBScriptSwitchOn() ? m_pDatabaseObject : nullptr;
}

void COrvidaApp::LoadDBScript(IDispatch* pScript) {
  if (pScript) pScript->AddRef();
  if (IDispatch* loaded = std::exchange(m_pDBScript, pScript)) loaded->Release();
}

void COrvidaApp::SetDBScriptStandIn(IDispatch* pScript) {
  if (pScript) pScript->AddRef();
  if (IDispatch* before = std::exchange(m_pDBScriptStandIn, pScript)) before->Release();
  LoadDBScript(pScript);
}

void COrvidaApp::SetDBScriptForTesting(IDispatch* pScript) { SetDBScriptStandIn(pScript); }

bool COrvidaApp::AddDBEventClass(bool bEnable) {
  m_strDBEventClass.Empty();
  if (!bEnable) return true;
  m_strDBEventClass.Format(u"%s|-Database", RKGetDatabaseScriptFileName(GetEngine()).GetString());
  // The application script's engine is the script editor's, which the
  // program does not have yet: the class waits for it.
  if (m_log)
    m_log->AddFormat(u"Scripting: Failed to add database event class for application script (LR: %lu)", 1, __LINE__,
                     RK_SOURCE_FILE, static_cast<ULONG>(E_NOTIMPL));
  return false;
}

void COrvidaApp::DisconnectAppScript() {
  if (m_dwAppScriptCookie != 0 && m_pApplicationObject) {
    _com_ptr_t<IConnectionPoint> point;
    if (SUCCEEDED(m_pApplicationObject->FindConnectionPoint(DIID__IApplicationEvents, &point)))
      point->Unadvise(m_dwAppScriptCookie);
  }
  m_dwAppScriptCookie = 0;
  if (IDispatch* script = std::exchange(m_pAppScript, nullptr)) script->Release();
}

bool COrvidaApp::SetAppScriptForTesting(IDispatch* pScript) {
  DisconnectAppScript();
  if (!pScript) return true;
  if (!m_pApplicationObject) return false;
  _com_ptr_t<IConnectionPoint> point;
  DWORD cookie = 0;
  if (FAILED(m_pApplicationObject->FindConnectionPoint(DIID__IApplicationEvents, &point)) ||
      FAILED(point->Advise(pScript, &cookie)))
    return false;
  m_dwAppScriptCookie = cookie;
  return true;
}
