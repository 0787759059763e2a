// CRKHTMLWnd (RKHTMLWnd.h): the window, its loads and script calls, and its
// browser view's events. The page's external object is in
// RKHTMLWndExternal.cpp, its resource files in RKHTMLWndResources.cpp.
#include "src/app/panes/RKHTMLWnd.h"

#include <cstring>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "com/Stream.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "win32/GlobalMemory.h"
#include "win32/Nls.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// Keeps one browser view filling a host window and feeds it a page either by navigating to a
// location or by streaming text into the document the view already holds. Both kinds of load
// remember their source, so a reload can repeat it, and disable the window until the view reports
// completion, which enables it again and passes on the current selection. Script calls look up a
// function by name in the document's script object and depend on the view's document-ready flag. A
// settings change arms a timer that reloads once the page is idle. The host window creates the
// view and destroys it.
constexpr const char16_t* kHTMLWndSource = u"RKHTMLWnd";

// Call it only from a catch block: it records the exception being handled. With no current log the
// exception is dropped silently.
void HTMLWndLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kHTMLWndSource);
}

}  // namespace

// ---- the view

BEGIN_MESSAGE_MAP(CRKHTMLWnd::CHTMLWnd, CHtmlView)
ON_WM_DESTROY()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CRKHTMLWnd::CHTMLWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // Clipping keeps this window's painting out of sibling and child windows.
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CHtmlView::PreCreateWindow(cs);
}

// The page's editing keys reach it through the browser's own window; there
// is no accelerator of the browser to offer them to first.
BOOL CRKHTMLWnd::CHTMLWnd::PreTranslateMessage(MSG* pMsg) { return CHtmlView::PreTranslateMessage(pMsg); }

void CRKHTMLWnd::CHTMLWnd::OnDocumentComplete(LPCWSTR lpszURL) {
  CHtmlView::OnDocumentComplete(lpszURL);
  // The flag must be set before SetSelection below, because InvokeScript makes no call while it is
  // clear.
  m_bDocumentReady = true;
  if (!m_pOwner) return;
  // A page with events learns of the file it is about once it can listen.
  m_pOwner->SetSelection(m_pOwner->m_nFileID);
  if (m_pOwner->m_hWnd) m_pOwner->EnableWindow(TRUE);
}

HRESULT CRKHTMLWnd::CHTMLWnd::OnGetHostInfo(DOCHOSTUIINFO* pInfo) {
  const HRESULT hr = CHtmlView::OnGetHostInfo(pInfo);
  // Added to the flags the base class chose, so those stay in force.
  if (pInfo) pInfo->dwFlags |= DOCHOSTUIFLAG_DPI_AWARE;
  return hr;
}

void CRKHTMLWnd::CHTMLWnd::OnDestroy() {
  // The frame must not keep a pointer to a view that is going away, so it is cleared while the
  // view is still whole.
  if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); frame && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr);
  CHtmlView::OnDestroy();
}

// The view never becomes the frame's active view by a click.
int CRKHTMLWnd::CHTMLWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }

// ---- the window

BEGIN_MESSAGE_MAP(CRKHTMLWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CRKHTMLWnd::CRKHTMLWnd() = default;

// The window goes while this object is whole, so that its destruction takes
// the view with it (WM_DESTROY).
CRKHTMLWnd::~CRKHTMLWnd() {
  if (m_hWnd) DestroyWindow();
}

int CRKHTMLWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_view = std::make_unique<CHTMLWnd>(this);
  if (!m_view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kViewID)) {
    // The window survives without a view: creation still succeeds, and the other methods test
    // m_view before using it.
    m_view.reset();
    return 0;
  }
  Clear();
  return 0;
}

// Only the display is blanked. The remembered text or path stays, so a later Reload brings the
// last page back.
void CRKHTMLWnd::Clear() {
  if (m_view && m_view->m_hWnd) m_view->Navigate(u"about:blank");
}

void CRKHTMLWnd::Stop() {
  if (m_view && m_view->m_hWnd) m_view->Stop();
}

void CRKHTMLWnd::OnAppEvent(SAppEvent& event) {
  // Without a variable context the page has expanded no variables through it, so there is nothing
  // to refresh or reload.
  if (event.m_nType != eAppEventSettingsChanged || !m_varContext || !m_hWnd) return;
  try {
    m_varContext->RefreshAppContext();
    ::SetTimer(m_hWnd, kTimerReload, kReloadRetryMs, nullptr);
  } catch (...) {
    HTMLWndLogException(__LINE__);
  }
}

bool CRKHTMLWnd::LoadFile(UINT nFileID, const CString& strLocation) {
  // A new load replaces the page, so a reload still waiting for the old one is cancelled.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  m_strURL = strLocation;
  m_strFilePath = strLocation;
  // Reload prefers text to a path; a leftover text would win over this file.
  m_strHTML.Empty();
  m_nFileID = nFileID;
  if (!m_hWnd || !m_view || !m_view->m_hWnd) return false;
  EnableWindow(FALSE);
  m_view->Navigate(strLocation.GetString());
  // True means that navigation was started, not that the page arrived.
  return true;
}

bool CRKHTMLWnd::LoadHTML(const CString& strHTML, UINT nFileID, const CString& strBaseLocation) {
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  m_strFilePath.Empty();
  m_strURL = strBaseLocation;
  m_nFileID = nFileID;
  return LoadStream(strHTML);
}

bool CRKHTMLWnd::LoadStream(const CString& strHTML) {
  // Stored before any check, so Reload can repeat the text even if this attempt fails.
  m_strHTML = strHTML;
  if (!m_hWnd || !m_view || !m_view->m_hWnd) return false;
  ::KillTimer(m_hWnd, kTimerReload);
  EnableWindow(FALSE);
  // Cleared before the document is fed, since completion may come at any time afterwards and sets
  // it again.
  m_view->SetDocumentReady(false);
  bool loaded = false;
  try {
    loaded = FeedDocument(strHTML);
  } catch (...) {
    HTMLWndLogException(__LINE__);
  }
  // Without a document on its way nothing would ever set the flag again or
  // enable the window.
  if (!loaded) {
    m_view->SetDocumentReady(true);
    EnableWindow(TRUE);
  }
  return loaded;
}

bool CRKHTMLWnd::FeedDocument(const CString& strHTML) {
  _com_ptr_t<IDispatch> document;
  // Attach takes over the reference the call returned without adding another.
  document.Attach(m_view->GetHtmlDocument());
  _com_ptr_t<IPersistStreamInit> persist = document;
  _com_ptr_t<IHTMLDocument2> html = document;
  if (!persist || !html || FAILED(persist->InitNew())) return false;
  html->put_charset(u"utf-8");
  const std::string utf8 = plat::ToUtf8(std::u16string_view(strHTML.GetString(), strHTML.GetLength()));
  // The extra byte holds the terminating zero: a text of one "é" is two bytes in UTF-8 and gets a
  // block of three.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, utf8.size() + 1);
  if (!block) return false;
  // The stream frees the block once it was made; until then it is ours.
  auto freeBlock = plat::MakeScopeExit([&] {
    if (block) ::GlobalFree(block);
  });
  std::memcpy(::GlobalLock(block), utf8.c_str(), utf8.size() + 1);
  ::GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) return false;
  // The stream now owns the block (TRUE above); clearing the variable disarms the scope guard,
  // which would otherwise free it a second time.
  block = nullptr;
  _com_ptr_t<IStream> held;
  held.Attach(stream);
  return SUCCEEDED(persist->Load(stream));
}

void CRKHTMLWnd::Reload() {
  // The copies matter: the load methods overwrite these members while still reading their
  // arguments.
  if (!m_strHTML.IsEmpty())
    LoadHTML(CString(m_strHTML), 0, CString());
  else if (!m_strFilePath.IsEmpty())
    LoadFile(m_nFileID, CString(m_strFilePath));
}

void CRKHTMLWnd::SetSelection(UINT nFileID) {
  // Stored even if no event goes out, so that OnDocumentComplete can announce it once the page is
  // ready.
  m_nFileID = nFileID;
  if (!m_bEventsEnabled) return;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* allowed = settings ? settings->VXPGetProperty(CAppSettings::ePrefAllowObjectModel) : nullptr;
  if (allowed && !allowed->GetBool()) return;
  VARIANT result;
  CallScript(u"onOrvidaEvent", result, std::vector<CString>{CString(kSelectionEvent)});
}

HRESULT CRKHTMLWnd::CallScript(const CString& strFunction, VARIANT& result, const CComSafeArray<VARIANT>& arguments) {
  std::vector<VARIANT> values;
  for (LONG i = 0; i < static_cast<LONG>(arguments.GetCount()); ++i) values.push_back(arguments.GetAt(i));
  return InvokeScript(strFunction, result, values);
}

HRESULT CRKHTMLWnd::CallScript(const CString& strFunction, VARIANT& result, const std::vector<CString>& arguments) {
  std::vector<VARIANT> values(arguments.begin(), arguments.end());
  return InvokeScript(strFunction, result, values);
}

HRESULT CRKHTMLWnd::InvokeScript(const CString& strFunction, VARIANT& result, const std::vector<VARIANT>& arguments) {
  if (!m_view || !m_view->IsDocumentReady()) return S_OK;
  try {
    // Cleared only past the ready test, so a skipped call leaves the caller's value alone.
    result.Clear();
    _com_ptr_t<IDispatch> document;
    document.Attach(m_view->GetHtmlDocument());
    _com_ptr_t<IHTMLDocument2> html = document;
    _com_ptr_t<IDispatch> script;
    if (!html || html->get_Script(&script) != S_OK || !script) return E_FAIL;
    std::u16string name(strFunction.GetString(), strFunction.GetLength());
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    // A page that lacks the function ends here with the lookup's error, which is not logged.
    if (const HRESULT hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) return hr;
    // The dispatch convention: the first argument last.
    std::vector<VARIANT> block(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{block.data(), nullptr, static_cast<UINT>(block.size()), 0};
    EXCEPINFO exception;
    const HRESULT hr =
        script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, nullptr);
    // The exception record is filled in only for this result; other failures are just returned.
    if (hr == DISP_E_EXCEPTION)
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
        CString text;
        text.Format(u"The page's function %s failed: %s (%s, code %d)", strFunction, exception.bstrDescription,
                    exception.bstrSource, static_cast<int>(exception.wCode));
        log->AddError(text.GetString(), __LINE__, kHTMLWndSource);
      }
    return hr;
  } catch (...) {
    HTMLWndLogException(__LINE__);
    return E_FAIL;
  }
}

bool CRKHTMLWnd::IsReady() {
  if (!m_view || !m_view->m_hWnd) return true;
  // Both tests are needed: LoadFile leaves the flag as it is, so a navigation under way shows only
  // through the browser's busy state.
  return m_view->IsDocumentReady() && !m_view->GetBusy();
}

CRKVarContext& CRKHTMLWnd::VarContext() {
  if (!m_varContext) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    // Made once and kept; from then on OnAppEvent reacts to settings changes. Without the
    // application object the engine is null.
    m_varContext = std::make_unique<CRKVarContext>(app ? app->GetEngine() : nullptr,
                                                   CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  }
  return *m_varContext;
}

BOOL CRKHTMLWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view gets each command first; the window handles only what the view declines.
  if (m_view && m_view->m_hWnd && m_view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKHTMLWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_view || !m_view->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // The view is created with an empty rectangle and gets its real size here.
  m_view->MoveWindow(&client, TRUE);
}

void CRKHTMLWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // Focus is handed on so that keystrokes reach the page rather than its host.
  if (m_view && m_view->m_hWnd) m_view->SetFocus();
}

// The view covers the whole window.
BOOL CRKHTMLWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKHTMLWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerReload);
  if (m_view) {
    // The view's window goes first, while its parent still exists; the reset then makes later
    // calls see that there is no view.
    if (m_view->m_hWnd) m_view->DestroyWindow();
    m_view.reset();
  }
  CWnd::OnDestroy();
}

void CRKHTMLWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerReload) return CWnd::OnTimer(nIDEvent);
  // A page still loading is asked again at the next tick.
  if (!m_view || !IsReady()) return;
  ::KillTimer(m_hWnd, kTimerReload);
  // The timer is stopped beforehand, so one settings change leads to one reload.
  Reload();
}
