// CRKHTMLDialog (RKHTMLDialog.h): the members of the HTML dialog object,
// and the relay that runs the page's calls of a worker's script object on
// the worker's thread.
#include "src/app/atlclasses/RKHTMLDialog.h"

#include <functional>
#include <vector>

#include "base/TZLLogfile.h"
#include "com/SafeArray.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/DlgScriptHTML.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kRKHTMLDialogSource = u"atlclasses/RKHTMLDialog";
constexpr const char16_t* kRKHTMLDialogRelayClass = u"CRKHTMLDialogRelayWnd";
constexpr UINT kRKHTMLDialogRelayCall = WM_APP + 0x2B1;

CTZLLogfile* RKHTMLDialogLog() { return COrvidaApp::CurrentLog(); }

LRESULT CALLBACK RKHTMLDialogRelayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRKHTMLDialogRelayCall) {
    // The call lives on the sender's stack until this returns.
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The script object of a worker's script as the page on the GUI thread
// sees it: each call is sent to a window of the worker's thread, which
// handles it while it waits for the dialog, so the script object runs on
// its own thread and the script's calls back into the dialog (which cross
// to the GUI thread) are handled while the page's call waits.
class CRKHTMLDialogRelay final : public IDispatch {
 public:
  CRKHTMLDialogRelay(IDispatch* target, HWND window) : m_target(target), m_window(window) {}

  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    HRESULT hr = E_FAIL;
    Run([&] { hr = m_target->GetIDsOfNames(riid, names, count, lcid, ids); });
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    HRESULT hr = E_FAIL;
    Run([&] { hr = m_target->Invoke(id, riid, lcid, flags, params, result, exception, argError); });
    // An object the script hands the page lives on the script's thread as
    // well: the page's calls of it take the same way.
    if (SUCCEEDED(hr) && result && result->vt == VT_DISPATCH && result->pdispVal &&
        ::GetWindowThreadProcessId(m_window, nullptr) != ::GetCurrentThreadId())
      *result = VARIANT(static_cast<IDispatch*>(new CRKHTMLDialogRelay(result->pdispVal, m_window)));
    return hr;
  }

 private:
  void Run(const std::function<void()>& call) {
    if (::GetWindowThreadProcessId(m_window, nullptr) == ::GetCurrentThreadId() || !::IsWindow(m_window)) {
      call();
      return;
    }
    ::SendMessageW(m_window, kRKHTMLDialogRelayCall, 0, reinterpret_cast<LPARAM>(&call));
  }

  _com_ptr_t<IDispatch> m_target;
  HWND m_window;
};

HWND RKHTMLDialogMakeRelayWindow() {
  static const ATOM registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RKHTMLDialogRelayProc;
    windowClass.lpszClassName = kRKHTMLDialogRelayClass;
    return RegisterClassW(&windowClass);
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, kRKHTMLDialogRelayClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// The rectangle a dialog is centred in: the main window's, or the primary
// monitor's while the main window is minimised or missing.
CRect RKHTMLDialogCentreArea() {
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd() && !main->IsIconic()) {
    CRect rect;
    main->GetWindowRect(&rect);
    return rect;
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) return CRect(info.rcMonitor);
  return CRect(0, 0, 0, 0);
}

}  // namespace

CRKHTMLDialog::CRKHTMLDialog() = default;

CRKHTMLDialog::~CRKHTMLDialog() {
  try {
    // The window goes on its own thread.
    RKOnGuiThread([&] { m_dialog.reset(); });
  } catch (...) {
  }
}

void CRKHTMLDialog::AddToObjectMap() { RKAddToObjectMap<CRKHTMLDialog>(); }

CDlgScriptHTML* CRKHTMLDialog::LiveDialog() const { return m_dialog && m_dialog->GetSafeHwnd() ? m_dialog.get() : nullptr; }

HRESULT CRKHTMLDialog::get_DocType(BSTR* DocTypeString) {
  const CRKModuleState moduleState;
  if (DocTypeString == nullptr) return ReportInvalidArgument();
  *DocTypeString = SysAllocString(u"<!doctype html>\r\n");
  return S_OK;
}

HRESULT CRKHTMLDialog::Open(IDispatch* Script, BSTR Title, LONG Width, LONG Height, VARIANT X, VARIANT Y,
                            RKHTMLDialogButtons Buttons, VARIANT AllowResize, VARIANT URLOrString,
                            VARIANT OKButtonText, VARIANT CancelButtonText, VARIANT HideBorder, VARIANT_BOOL* OK) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::Open", __LINE__, kRKHTMLDialogSource);
  if (Title == nullptr || OK == nullptr) return ReportInvalidArgument();
  *OK = VARIANT_FALSE;
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&]() -> HRESULT {
    m_script = Script;
    bool allowResize = false, hideBorder = false;
    CString content, okText, cancelText;
    LONG x = -1, y = -1;
    RKOptionalBool(AllowResize, allowResize);
    RKOptionalBool(HideBorder, hideBorder);
    if (const HRESULT hr = RKOptionalString(URLOrString, CString(), content); FAILED(hr)) return hr;
    RKOptionalString(OKButtonText, CString(), okText);
    RKOptionalString(CancelButtonText, CString(), cancelText);
    RKOptionalLong(X, -1, x);
    RKOptionalLong(Y, -1, y);

    // A worker's script: its object is reached from the page through a
    // window of this thread, which the wait below keeps serving.
    const bool crossing = CRKGuiThreadRoad::MustCross();
    HWND relayWindow = crossing ? RKHTMLDialogMakeRelayWindow() : nullptr;
    if (crossing && !relayWindow) return E_FAIL;
    _com_ptr_t<IDispatch> pageObject = m_script;
    if (relayWindow && m_script) pageObject = _com_ptr_t<IDispatch>(new CRKHTMLDialogRelay(m_script, relayWindow));

    std::shared_ptr<CDlgScriptHTML> dialog;
    RKOnGuiThread([&] {
      if (x < 0 || y < 0) {
        const CRect area = RKHTMLDialogCentreArea();
        if (x < 0) x = area.left + (area.Width() - Width) / 2;
        if (y < 0) y = area.top + (area.Height() - Height) / 2;
      }
      const CRect rect(x, y, x + std::max(Width, kMinSide), y + std::max(Height, kMinSide));
      dialog = std::make_shared<CDlgScriptHTML>(pageObject, CString(Title), rect, allowResize, hideBorder,
                                                static_cast<int>(Buttons), content, okText, cancelText);
      m_dialog = dialog;
    });
    const bool created =
        RKOnGuiThread([&] { return dialog->CreateModeless(AfxGetMainWnd(), true, false, nullptr); });
    if (!created) {
      if (relayWindow) ::DestroyWindow(relayWindow);
      return S_OK;
    }
    // Under the script's own thread, which is the one a stop names.
    CRKScriptDialogManager* manager = CRKScriptDialogManager::GetProgramManager();
    if (manager) manager->Add(dialog);
    int result = CDlgScriptBase::kResultCancel;
    try {
      result = RKOnGuiThread([&] { return dialog->RunModalLoop(); });
    } catch (...) {
      if (CTZLLogfile* log = RKHTMLDialogLog()) log->AddError(u"Unexpected exception", __LINE__, kRKHTMLDialogSource);
      result = CDlgScriptBase::kResultCancel;
    }
    if (manager) manager->Remove(dialog);
    // The page goes with the window; its place stays readable.
    RKOnGuiThread([&] {
      if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
    });
    if (relayWindow) ::DestroyWindow(relayWindow);
    *OK = result == CDlgScriptBase::kResultOK ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CRKHTMLDialog::GetSizeAndPosition(LONG* Width, LONG* Height, LONG* X, LONG* Y) {
  const CRKModuleState moduleState;
  if (!Width || !Height || !X || !Y) return ReportInvalidArgument();
  *Width = *Height = *X = *Y = 0;
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    if (!m_dialog) return S_OK;
    CRect rect;
    RKOnGuiThread([&] { m_dialog->GetLastWindowRect(rect); });
    *X = rect.left;
    *Y = rect.top;
    *Width = rect.Width();
    *Height = rect.Height();
    return S_OK;
  });
}

HRESULT CRKHTMLDialog::Close(VARIANT_BOOL Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::Close", __LINE__, kRKHTMLDialogSource);
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    RKOnGuiThread([&] {
      if (CDlgScriptHTML* dialog = LiveDialog())
        dialog->EndModal(Result == VARIANT_TRUE ? CDlgScriptBase::kResultOK : CDlgScriptBase::kResultCancel);
    });
    return S_OK;
  });
}

HRESULT CRKHTMLDialog::LoadString(BSTR HTML) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::LoadStringW", __LINE__,
                                  kRKHTMLDialogSource);
  if (HTML == nullptr) return ReportInvalidArgument();
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    RKOnGuiThread([&] {
      if (CDlgScriptHTML* dialog = LiveDialog()) dialog->GetBrowser().LoadHTML(CString(HTML), 0, CString());
    });
    return S_OK;
  });
}

HRESULT CRKHTMLDialog::LoadURL(BSTR URL) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::LoadURL", __LINE__, kRKHTMLDialogSource);
  if (URL == nullptr) return ReportInvalidArgument();
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    RKOnGuiThread([&] {
      if (CDlgScriptHTML* dialog = LiveDialog()) dialog->GetBrowser().LoadFile(0, CString(URL));
    });
    return S_OK;
  });
}

HRESULT CRKHTMLDialog::ExecScript(BSTR Name, VARIANT Params, VARIANT* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::ExecScript", __LINE__,
                                  kRKHTMLDialogSource);
  if (Name == nullptr || Result == nullptr) return ReportInvalidArgument();
  Result->Clear();
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    return RKOnGuiThread([&]() -> HRESULT {
      CDlgScriptHTML* dialog = LiveDialog();
      if (!dialog) return E_FAIL;
      CComSafeArray<VARIANT> arguments;
      std::vector<VARIANT> values;
      RKArrayElements(Params, values);
      for (const VARIANT& value : values) arguments.Add(value);
      // The browser gives up on a page function that does not answer in
      // its time limit, and the call fails.
      return dialog->GetBrowser().CallScript(CString(Name), *Result, arguments);
    });
  });
}

HRESULT CRKHTMLDialog::AdjustSize(LONG ClientWidth, LONG ClientHeight) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(RKHTMLDialogLog(), 10, u"CRKHTMLDialog::AdjustSize", __LINE__,
                                  kRKHTMLDialogSource);
  if (ClientWidth <= kAdjustSizeFloor || ClientHeight <= kAdjustSizeFloor) return E_INVALIDARG;
  return RKGuarded(kRKHTMLDialogSource, __LINE__, [&] {
    RKOnGuiThread([&] {
      if (CDlgScriptHTML* dialog = LiveDialog()) dialog->SetClientSize(ClientWidth, ClientHeight);
    });
    return S_OK;
  });
}
