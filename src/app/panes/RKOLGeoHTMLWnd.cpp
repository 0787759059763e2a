// CRKOLGeoHTMLWnd (RKOLGeoHTMLWnd.h): the window, its loads, script calls,
// timers and the dispatch of the page's actions, and its browser view's
// events. The texts of the protocol are in RKOLGeoHTMLWndProtocol.cpp, the
// page's external object in RKOLGeoHTMLWndExternal.cpp.
#include "src/app/panes/RKOLGeoHTMLWnd.h"

#include <chrono>
#include <thread>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Nls.h"

namespace {

// Hosts a browser view inside a panel window and keeps the page's loading state, the script calls
// into it and the user actions coming out of it in step. A load marks both document and page as
// not ready; the browser's completion event and the page's own report clear the two marks, and a
// timer then sends the markers. User actions wait in a single pending slot and reach the owner
// from another timer, outside the page's call. Script calls all pass through InvokeScript, which
// does nothing until the document is complete. The state has no locks and belongs to the GUI
// thread.
constexpr const char16_t* kGeoWndSource = u"RKOLGeoHTMLWnd";

// Call it only from a catch block, as it logs the exception being handled; without a current log
// nothing is recorded.
void GeoWndLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGeoWndSource);
}

// The thread's messages for the time: the browser's events come on it.
void GeoWndPumpFor(UINT ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Each round empties the queue and then sleeps 10 ms, so a 200 ms wait makes at most about
  // twenty rounds. Handlers run inside this loop, so the panel's state may have changed when it
  // returns.
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// ---- the view

BEGIN_MESSAGE_MAP(CRKOLGeoHTMLWnd::CHTMLWnd, CHtmlView)
ON_WM_DESTROY()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CRKOLGeoHTMLWnd::CHTMLWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // The clip styles keep this window from painting over its child windows, the browser's among
  // them, and over overlapping siblings.
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CHtmlView::PreCreateWindow(cs);
}

// The map's keys reach it through the browser's own window.
BOOL CRKOLGeoHTMLWnd::CHTMLWnd::PreTranslateMessage(MSG* pMsg) { return CHtmlView::PreTranslateMessage(pMsg); }

// Every navigation starts at the engine's zoom; the chosen scale is set anew.
void CRKOLGeoHTMLWnd::CHTMLWnd::OnNavigateComplete2(LPCWSTR strURL) {
  CHtmlView::OnNavigateComplete2(strURL);
  if (!m_pOwner) return;
  const DWORD scale = m_pOwner->GetGeoProperties().GetChoiceData(CGeoProperties::ePropBrowserScale);
  // A scale of 0 keeps the engine's own zoom; any other value is applied without a prompt.
  if (scale == 0) return;
  VARIANT zoom(static_cast<LONG>(scale));
  ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
}

void CRKOLGeoHTMLWnd::CHTMLWnd::OnDocumentComplete(LPCWSTR lpszURL) {
  CHtmlView::OnDocumentComplete(lpszURL);
  m_bDocumentReady = true;
  // Ends the EnableWindow(FALSE) of LoadPage: until this event the panel takes no mouse or
  // keyboard input.
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->EnableWindow(TRUE);
}

HRESULT CRKOLGeoHTMLWnd::CHTMLWnd::OnGetHostInfo(DOCHOSTUIINFO* pInfo) {
  const HRESULT hr = CHtmlView::OnGetHostInfo(pInfo);
  // Added to the base class's flags with OR, so the host settings it chose stay in force.
  if (pInfo) pInfo->dwFlags |= DOCHOSTUIFLAG_DPI_AWARE;
  return hr;
}

void CRKOLGeoHTMLWnd::CHTMLWnd::OnDestroy() {
  // The frame keeps a plain pointer to its active view; it must be cleared before this view goes,
  // or the frame would go on using a destroyed window.
  if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); frame && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr);
  CHtmlView::OnDestroy();
}

// Goes straight to the default window procedure. The handler inherited from CView would make this
// the frame's active view on a click, which a view inside a panel must not become.
int CRKOLGeoHTMLWnd::CHTMLWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }

// ---- the window

BEGIN_MESSAGE_MAP(CRKOLGeoHTMLWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CRKOLGeoHTMLWnd::CRKOLGeoHTMLWnd(IRKGeoPanelOwner* pOwner) : m_pOwner(pOwner) {}

CRKOLGeoHTMLWnd::~CRKOLGeoHTMLWnd() {
  // Destroyed here, while the object is still of this class, so that OnDestroy runs with the view
  // and the settings members alive.
  if (m_hWnd) DestroyWindow();
}

int CRKOLGeoHTMLWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_view = std::make_unique<CHTMLWnd>(this);
  if (!m_view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kViewID)) {
    // A view that cannot be created does not fail the panel: the window lives on without a
    // browser, which is why the other methods test m_view before using it.
    m_view.reset();
    return 0;
  }
  // Loaded before the first navigation, because OnNavigateComplete2 reads the browser scale from
  // these properties.
  m_geoProperties.Load();
  Clear();
  VXSettingsStore* store = VXSettingsStore::Instance();
  m_bZoomFocus = store->GetBoolUM(kSettingZoomFocus, true);
  m_strBaseLayerID = store->GetStringUM(kSettingBaseLayer, u"osm");
  return 0;
}

void CRKOLGeoHTMLWnd::OnDestroy() {
  KillPageTimers();
  if (m_view) {
    VARIANT ignored;
    // The page is told to save while the view and its external object still exist. The call runs
    // before the settings below are written, so a base layer the page reports during it is stored
    // too.
    CallScript(u"saveState", ignored, std::vector<CString>{});
  }
  m_geoProperties.Store();
  VXSettingsStore* store = VXSettingsStore::Instance();
  store->SetBoolUM(kSettingZoomFocus, m_bZoomFocus);
  store->SetStringUM(kSettingBaseLayer, m_strBaseLayerID);
  if (m_view) {
    // The window goes first and the object after it, so the view's own OnDestroy runs on a living
    // object.
    if (m_view->m_hWnd) m_view->DestroyWindow();
    m_view.reset();
  }
  CWnd::OnDestroy();
}

void CRKOLGeoHTMLWnd::KillPageTimers() {
  // The timers belong to the window handle, and loads may be asked for before there is one.
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, kTimerAction);
  ::KillTimer(m_hWnd, kTimerMarkers);
}

void CRKOLGeoHTMLWnd::LoadBasePage() {
  KillPageTimers();
  LoadPage(m_geoProperties.GetString(CGeoProperties::ePropBasePage));
}

void CRKOLGeoHTMLWnd::LoadPage(const CString& strLocation) {
  try {
    KillPageTimers();
    // Two separate marks: this one is cleared by the page through SetPageInitialising, the
    // document's by OnDocumentComplete. IsReady needs both.
    m_bPageInitialising = true;
    if (m_view) m_view->SetDocumentReady(false);
    m_strPageLocation = strLocation;
    // The location is kept even when there is no window to show it, so a later Reload can load it.
    if (!m_hWnd || !m_view || !m_view->m_hWnd) return;
    EnableWindow(FALSE);
    m_view->Navigate(strLocation.GetString());
  } catch (...) {
    GeoWndLogException(__LINE__);
  }
}

void CRKOLGeoHTMLWnd::Clear() {
  // With the location forgotten, a following Reload clears the map again instead of bringing the
  // old page back.
  m_strPageLocation.Empty();
  if (!m_view) return;
  m_view->SetDocumentReady(false);
  if (m_view->m_hWnd) m_view->Navigate(u"about:blank");
}

void CRKOLGeoHTMLWnd::Reload() {
  KillPageTimers();
  if (m_strPageLocation.IsEmpty()) {
    Clear();
    return;
  }
  // The target marker no longer counts as set after a reload; only the flag goes, its coordinates
  // stay in the record.
  m_targetMarker.flags &= ~SRKGeoPosition::eFlagSet;
  // LoadPage takes a reference and assigns it to m_strPageLocation, so it is given a copy and not
  // the member itself.
  LoadPage(CString(m_strPageLocation));
  // The browser reports on this thread: the events are let through while
  // waiting, and the markers go out regardless once the wait is over.
  for (int pause = 0; pause < kReloadPauses && !IsReady(); ++pause) GeoWndPumpFor(kReloadPauseMs);
  // The wait above is at most 11 pauses of 200 ms, about 2.2 seconds. If the document is still not
  // complete, InvokeScript skips this call, and the markers come with timer 2 once the page
  // reports its start as finished.
  CreateMarkers();
}

bool CRKOLGeoHTMLWnd::IsReady() {
  // Without a browser there is nothing to wait for, so the answer is true and Reload does not
  // pause.
  if (!m_view || !m_view->m_hWnd) return true;
  return m_view->IsDocumentReady() && !m_view->GetBusy() && !m_bPageInitialising;
}

void CRKOLGeoHTMLWnd::SetPageInitialising(bool bInitialising) {
  m_bPageInitialising = bInitialising;
  // A repeated report restarts the one-second delay, as the timer keeps its id. A report of true
  // only sets the mark and stops no timer.
  if (!bInitialising && m_hWnd) ::SetTimer(m_hWnd, kTimerMarkers, kMarkersDelayMs, nullptr);
}

HRESULT CRKOLGeoHTMLWnd::CallScript(const CString& strFunction, VARIANT& result,
                                    const CComSafeArray<VARIANT>& arguments) {
  std::vector<VARIANT> values;
  for (LONG i = 0; i < static_cast<LONG>(arguments.GetCount()); ++i) values.push_back(arguments.GetAt(i));
  return InvokeScript(strFunction, result, values);
}

HRESULT CRKOLGeoHTMLWnd::CallScript(const CString& strFunction, VARIANT& result,
                                    const std::vector<CString>& arguments) {
  std::vector<VARIANT> values(arguments.begin(), arguments.end());
  return InvokeScript(strFunction, result, values);
}

HRESULT CRKOLGeoHTMLWnd::InvokeScript(const CString& strFunction, VARIANT& result,
                                      const std::vector<VARIANT>& arguments) {
  // A call before the document is complete counts as success and leaves result untouched, so
  // callers that need an answer must check its type and not only the HRESULT.
  if (!m_view || !m_view->IsDocumentReady()) return S_OK;
  // A call into the page drops the page's action still waiting.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerAction);
  try {
    result.Clear();
    _com_ptr_t<IDispatch> document;
    // Attach takes over the reference that GetHtmlDocument returns; a plain assignment would add a
    // second one and leak the document.
    document.Attach(m_view->GetHtmlDocument());
    _com_ptr_t<IHTMLDocument2> html = document;
    _com_ptr_t<IDispatch> script;
    if (!html || html->get_Script(&script) != S_OK || !script) return E_FAIL;
    // GetIDsOfNames wants a writable string, hence the copy.
    std::u16string name(strFunction.GetString(), strFunction.GetLength());
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    if (const HRESULT hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) return hr;
    // IDispatch takes its arguments last first: a call f(a, b, c) is passed as the block c, b, a.
    std::vector<VARIANT> block(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{block.data(), nullptr, static_cast<UINT>(block.size()), 0};
    EXCEPINFO exception;
    const HRESULT hr =
        script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, nullptr);
    // An exception thrown by the page's script is only logged with its description; the caller
    // still gets the failure code.
    if (hr == DISP_E_EXCEPTION)
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
        CString text;
        text.Format(u"The map page's function %s failed: %s", strFunction, exception.bstrDescription);
        log->AddError(text.GetString(), __LINE__, kGeoWndSource);
      }
    return hr;
  } catch (...) {
    GeoWndLogException(__LINE__);
    return E_FAIL;
  }
}

void CRKOLGeoHTMLWnd::QueueAction(EAction action, const SRKGeoPosition& record) {
  m_nPendingAction = action;
  m_pendingRecord = record;
  // Setting the same timer id again restarts the delay: with actions at 0 ms and 60 ms, only the
  // second is dispatched, at about 160 ms.
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerAction, kActionSettleMs, nullptr);
}

void CRKOLGeoHTMLWnd::OnTimer(UINT_PTR nIDEvent) {
  // The timer is killed only once the document is complete. Until then it keeps firing each second
  // and tries again.
  if (nIDEvent == kTimerMarkers) {
    // The page may say it is done before the browser has completed its
    // document (its tiles still loading): the markers wait for the document.
    if (m_view && !m_view->IsDocumentReady()) return;
    ::KillTimer(m_hWnd, kTimerMarkers);
    CreateMarkers();
    return;
  }
  if (nIDEvent != kTimerAction) return CWnd::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, kTimerAction);
  try {
    DispatchAction();
  } catch (...) {
    GeoWndLogException(__LINE__);
  }
}

void CRKOLGeoHTMLWnd::FocusView() {
  if (m_view && m_view->m_hWnd) m_view->SetFocus();
}

void CRKOLGeoHTMLWnd::DispatchAction() {
  if (!m_pOwner) return;
  // Copied first, because an owner that runs a dialog or pumps messages could let a new action
  // overwrite the pending record during the call.
  const SRKGeoPosition record = m_pendingRecord;
  switch (m_nPendingAction) {
    case eActionLocationChange:
      m_pOwner->OnGeoLocationMoved(record.text, record.latitude, record.longitude);
      return FocusView();
    case eActionCreateLocation:
      m_pOwner->OnGeoCreateLocation(record.latitude, record.longitude, record.fileID);
      return FocusView();
    case eActionEditLocation:
      m_pOwner->OnGeoEditLocation(record.text);
      return FocusView();
    case eActionApplyLocation:
      m_pOwner->OnGeoApplyLocation(record.text);
      return FocusView();
    case eActionMarkerChange:
      // File 0 stands for the target marker. A file's marker is passed on as a flagged copy and
      // the panel keeps nothing of it.
      if (record.fileID != 0) {
        SRKGeoPosition moved = record;
        moved.flags |= SRKGeoPosition::eFlagSet;
        m_pOwner->OnGeoMarkerMoved(moved);
      } else {
        // Only the coordinates and the flag change; an altitude set earlier through
        // PositionTargetMarker is kept.
        m_targetMarker.latitude = record.latitude;
        m_targetMarker.longitude = record.longitude;
        m_targetMarker.flags |= SRKGeoPosition::eFlagSet;
        m_pOwner->OnGeoMarkerMoved(m_targetMarker);
      }
      return FocusView();
    case eActionApplyTarget:
      // Checked when the action is carried out, not when the page asked for it; on a read-only
      // database the user only hears a beep.
      if (IsDatabaseReadOnly())
        MessageBeep(MB_OK);
      else
        m_pOwner->OnGeoApplyTarget();
      return FocusView();
    // These last actions do not put the focus back into the map; it stays where the owner leaves
    // it.
    case eActionLocateFile: return m_pOwner->OnGeoLocateFile(record.fileID);
    case eActionFindNearby: return m_pOwner->OnGeoFindFilesNearby(record.fileID);
    case eActionFindNearTarget: return m_pOwner->OnGeoFindFilesNearTarget();
    case eActionFindAtLocation: return m_pOwner->OnGeoFindFilesAtLocation(record.text);
  }
}

void CRKOLGeoHTMLWnd::OnAsyncCallComplete(const CString& strName, const CString& strResult) {
  if (strName == u"geocode" && strResult != u"true") MessageBeep(MB_OK);
}

void CRKOLGeoHTMLWnd::OnZoomFocusCommand() {
  m_bZoomFocus = !m_bZoomFocus;
  if (m_bZoomFocus && m_pOwner) CenterMarker(m_pOwner->GetGeoFocusedFile());
}

void CRKOLGeoHTMLWnd::OnGoToTargetCommand() {
  // CenterMarker takes 0 as the target marker's id, the same convention as in the marker actions.
  if (m_targetMarker.flags & SRKGeoPosition::eFlagSet) CenterMarker(0);
}

void CRKOLGeoHTMLWnd::OnZoomAllCommand() { ZoomAllMarkers(); }

BOOL CRKOLGeoHTMLWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The browser view is offered the command first; the panel's own handling follows only if the
  // view declines.
  if (m_view && m_view->m_hWnd && m_view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKOLGeoHTMLWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The view is created with an empty rectangle and gets its real size here. Size messages can
  // also come while there is no view.
  if (!m_view || !m_view->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  m_view->MoveWindow(&client, TRUE);
}

void CRKOLGeoHTMLWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  FocusView();
}

// The view fills the client area, so erasing behind it would only cause flicker.
BOOL CRKOLGeoHTMLWnd::OnEraseBkgnd(CDC*) { return TRUE; }
