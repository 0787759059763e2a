// CWWBDelegate (WWBDelegate.h): the worker's steps, its hidden window with
// the engine's editor control, and the control's callbacks.
#include "src/app/scripting/WWBDelegate.h"

#include <mutex>

#include "Orvida.h"
#include "base/TZLLogfile.h"
#include "com/ComPtr.h"
#include "script/BasicEdit.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"

namespace req = plat::script::req;

namespace {

constexpr const char16_t* kWWBWindowClass = u"OrvidaTemplateScriptRunner";
constexpr UINT kWWBEditorId = 100;
constexpr UINT kWWBSaveBits = 0x0800;  // the class style: the screen under it kept
constexpr LPARAM kWWBEditorRecord = 255;
constexpr size_t kWWBErrorMax = 1023;  // characters of an automation error, without its zero

void WWBLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, CWWBDelegate::kSource);
}

CString WWBFormat(const char16_t* format, const CString& text) {
  CString formatted;
  formatted.Format(format, text.GetString());
  return formatted;
}

IDispatch* WWBApplicationDispatch() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CApplication* object = app ? app->GetApplicationObject() : nullptr;
  return object ? static_cast<IApplication*>(object) : nullptr;
}

// A request's object answer: null for none (0 or -1).
IDispatch* WWBObjectOf(LRESULT answer) {
  return answer == 0 || answer == -1 ? nullptr : reinterpret_cast<IDispatch*>(answer);
}

}  // namespace

// ---- the hidden window and its editor control

class CWWBDelegateWnd {
 public:
  // The engine's editor control of the hidden window.
  class CWB : public plat::script::CWW_BasicEdit {
   public:
    explicit CWB(CWWBDelegateWnd& owner) : m_owner(owner) {}
    void OnError() override;
    bool OnEditorCommand(int command) override;
    void OnIdle() override;

   private:
    CWWBDelegateWnd& m_owner;
    int m_nIdleCalls = 0;
  };

  explicit CWWBDelegateWnd(CWWBDelegate& runner) : m_runner(runner), m_editor(*this) {}
  ~CWWBDelegateWnd() {
    m_handler = nullptr;
    m_module = nullptr;
    m_editor.DestroyEditor();
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  }
  CWWBDelegateWnd(const CWWBDelegateWnd&) = delete;
  CWWBDelegateWnd& operator=(const CWWBDelegateWnd&) = delete;

  // The invisible popup at 0,0 of size 0, without owner; false when it
  // could not be made.
  bool Create();
  void Destroy() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  HWND GetSafeHwnd() const { return m_hWnd; }
  CWB& Editor() { return m_editor; }
  CWWBDelegate& Runner() { return m_runner; }

  CWWBDelegate& m_runner;
  CWB m_editor;
  _com_ptr_t<IDispatch> m_handler;
  _com_ptr_t<IDispatch> m_module;

 private:
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnCreate();
  void OnDestroy();

  HWND m_hWnd = nullptr;
};

bool CWWBDelegateWnd::Create() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_DROPSHADOW | kWWBSaveBits;
    cls.lpfnWndProc = &CWWBDelegateWnd::WindowProc;
    cls.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = kWWBWindowClass;
    ::RegisterClassExW(&cls);
  });
  m_hWnd = ::CreateWindowExW(0, kWWBWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
  return m_hWnd != nullptr;
}

LRESULT CALLBACK CWWBDelegateWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CWWBDelegateWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == WM_CREATE) {
      self->m_hWnd = hWnd;
      return self->OnCreate() ? 0 : -1;
    }
    if (message == WM_DESTROY) self->OnDestroy();
  }
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// The control and the two extensions, as the script editor host adds them.
bool CWWBDelegateWnd::OnCreate() {
  if (!plat::script::CWW_Basic::LoadEngine()) return false;
  plat::script::CWW_Basic::UnloadEngine();
  if (!m_editor.Create(WS_CHILD, RECT{0, 0, 10, 10}, m_hWnd, kWWBEditorId)) return false;
  m_editor.AddExtension(CString(u"StoreUTF-16 True"), nullptr, false);
  m_editor.AddExtension(CString(u"{}"), WWBApplicationDispatch(), false);
  return true;
}

void CWWBDelegateWnd::OnDestroy() {
  const HWND editor = m_editor.GetSafeHwnd();
  if (editor == nullptr || !::IsWindow(editor)) return;
  ::SendMessageW(editor, req::kHostKind, 0, kWWBEditorRecord);
  ::SendMessageW(editor, req::kBeforeClose, 0, 0);
  ::SendMessageW(editor, WM_CLOSE, 0, 0);
}

void CWWBDelegateWnd::CWB::OnError() {
  CString line;
  // The script as a person types its path.
  const CString script(plat::DisplayPath(QueryText(req::kErrorFile).str()).c_str());
  line.Format(u"Error in HTML Template script '%s': %lu '%s' at line %d", script.GetString(),
              static_cast<ULONG>(Send(req::kErrorNumber)), QueryText(req::kErrorText).GetString(),
              static_cast<int>(Send(req::kErrorLine)));
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(line.GetString(), __LINE__, CWWBDelegate::kSource);
  m_owner.Runner().m_strCallError = line;
}

// The error display would need a user: it is swallowed. Ending a run
// closes the dialogs the script opened on this thread first.
bool CWWBDelegateWnd::CWB::OnEditorCommand(int command) {
  if (command == plat::script::cmd::kShowError) return true;
  if (command == plat::script::cmd::kEnd)
    if (CRKScriptDialogManager* dialogs = CRKScriptDialogManager::GetProgramManager())
      dialogs->CloseDialogs(::GetCurrentThreadId());
  return false;
}

void CWWBDelegateWnd::CWB::OnIdle() {
  if (++m_nIdleCalls < CWWBDelegate::kIdleCallsPerStopTest) return;
  m_nIdleCalls = 0;
  // The kill too: a stop asked just before the call cleared the stop event
  // would otherwise be lost, and the owner's destruction would wait for ever.
  CWWBDelegate& runner = m_owner.Runner();
  if (::WaitForSingleObject(runner.StopEvent(), 0) == WAIT_OBJECT_0 || runner.IsKilled()) Send(req::kStop);
}

// ---- the runner

CWWBDelegate::CWWBDelegate(const CString& prototype, HWND target)
    : VXDelegate(CString(kThreadName)),
      m_strPrototype(prototype),
      m_hTarget(target),
      m_hCall(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hStop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CWWBDelegate::~CWWBDelegate() {
  Stop();
  m_pWnd.reset();
  ::CloseHandle(m_hCall);
  ::CloseHandle(m_hStop);
}

UINT CWWBDelegate::CompletionMessage() { return OrvidaRegisteredMessage(EOrvidaMessage::eCWWBDelegateMsg); }

void CWWBDelegate::SetFiles(UINT nFocusedFileId, const std::vector<UINT>& selectedFileIds) {
  VXCriticalSectionLock lock(&m_lock);
  m_nFocusedFileId = nFocusedFileId;
  m_selectedFileIds = selectedFileIds;
}

void CWWBDelegate::RequestCall() { ::SetEvent(m_hCall); }

CString CWWBDelegate::GetResult() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_strResult;
}

CString CWWBDelegate::GetErrorText() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_strError;
}

int CWWBDelegate::GetCallCountForTesting() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_nCalls;
}

void CWWBDelegate::Stop() {
  ::SetEvent(m_hStop);
  MsgKillAndWait(INFINITE, nullptr);
}

void CWWBDelegate::SetErrorText(const CString& text) {
  VXCriticalSectionLock lock(&m_lock);
  m_strError = text;
}

void CWWBDelegate::PostCompletion(WPARAM wParam) const {
  ::PostMessageW(m_hTarget, CompletionMessage(), wParam, 0);
}

DWORD CWWBDelegate::Invoke() {
  try {
    m_bReady = false;
    {
      VXCriticalSectionLock lock(&m_lock);
      m_strResult.Empty();
    }
    SetUp();
    if (m_bReady)
      CallLoop();
    else
      PostCompletion(kCallFailed);
  } catch (...) {
    WWBLogCurrent(__LINE__);
  }
  try {
    if (m_pWnd) m_pWnd->Destroy();
    m_pWnd.reset();
  } catch (...) {
    WWBLogCurrent(__LINE__);
  }
  return 0;
}

void CWWBDelegate::SetUp() {
  try {
    m_pWnd = std::make_unique<CWWBDelegateWnd>(*this);
    m_bReady = m_pWnd->Create();
  } catch (...) {
    WWBLogCurrent(__LINE__);
    m_bReady = false;
  }
  if (!m_bReady) {
    try {
      m_pWnd.reset();
    } catch (...) {
    }
    return;
  }
  CWWBDelegateWnd::CWB& editor = m_pWnd->Editor();
  if (IDispatch* handler = WWBObjectOf(editor.Send(req::kBindHandler, 0,
                                                   reinterpret_cast<LPARAM>(m_strPrototype.GetString())))) {
    m_pWnd->m_handler.Attach(handler);
    if (IDispatch* module = WWBObjectOf(editor.Send(req::kLoadModule, 0,
                                                    reinterpret_cast<LPARAM>(m_strScriptFile.GetString())))) {
      m_pWnd->m_module.Attach(module);
    } else {
      m_bReady = false;
      SetErrorText(WWBFormat(u"Syntax error in method '%s'.", m_strPrototype));
    }
  } else {
    m_bReady = false;
  }
  if (m_bReady) {
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = m_pWnd->m_handler->Invoke(DISPID_VALUE, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &value,
                                                 nullptr, nullptr);
    VARIANT asBool;
    VariantInit(&asBool);
    m_bReady = SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&asBool, &value, 0, VT_BOOL)) &&
               asBool.boolVal != VARIANT_FALSE;
    VariantClear(&value);
  }
  if (!m_bReady && GetErrorText().IsEmpty()) SetErrorText(WWBFormat(u"Method '%s' not found in script.", m_strPrototype));
}

void CWWBDelegate::CallLoop() {
  const HANDLE waits[] = {KillEvent(), m_hCall};
  for (;;) {
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1) return;
    ::ResetEvent(m_hCall);
    CallOnce();
  }
}

// The ids are copied together under the lock and only the copies are used:
// the owner may change them while the call is being made.
void CWWBDelegate::CallOnce() {
  UINT focused = 0;
  std::vector<UINT> selected;
  {
    VXCriticalSectionLock lock(&m_lock);
    focused = m_nFocusedFileId;
    selected = m_selectedFileIds;
    ++m_nCalls;
  }
  _com_ptr_t<IFile> file;
  _com_ptr_t<IFiles> files;
  if (CFileScript* made = CFileScript::Create(focused)) RKHandOut(made, IID_IFile, &file);
  if (CFilesScript* made = CFilesScript::Create(selected)) RKHandOut(made, IID_IFiles, &files);
  ::ResetEvent(m_hStop);
  m_strCallError.Empty();
  BSTR result = nullptr;
  bool failed = false;
  try {
    VARIANT args[3];
    args[2].vt = VT_DISPATCH;
    args[2].pdispVal = file.GetInterfacePtr();
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = files.GetInterfacePtr();
    args[0].vt = VT_BSTR | VT_BYREF;
    args[0].pbstrVal = &result;
    DISPPARAMS params{args, nullptr, 3, 0};
    EXCEPINFO info = EXCEPINFO();
    const HRESULT hr = m_pWnd->m_handler->Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, &info, nullptr);
    // The arguments hold no references of their own.
    for (VARIANT& arg : args) arg.vt = VT_EMPTY;
    if (FAILED(hr)) {
      failed = true;
      CString text = m_strCallError;
      if (text.IsEmpty()) {
        text = info.bstrDescription;
        if (text.IsEmpty()) text = _com_error(hr).ErrorMessage();
        if (static_cast<size_t>(text.GetLength()) > kWWBErrorMax) text = text.Left(static_cast<int>(kWWBErrorMax));
        if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), __LINE__, kSource);
      }
      SetErrorText(text);
    } else {
      VXCriticalSectionLock lock(&m_lock);
      m_strResult = result ? CString(result) : CString();
    }
  } catch (...) {
    WWBLogCurrent(__LINE__);
    failed = true;
    SetErrorText(CString(u"Internal Error"));
  }
  SysFreeString(result);
  file = nullptr;
  files = nullptr;
  PostCompletion(failed ? kCallFailed : kCallDone);
}
