// CRKViewerWnd: creation and end, the display modes with their stored
// placements, the layout of the client, the monitor check, the image
// windows' notices, application events, painting, focus and command routing.
#include "src/app/viewer/RKViewerWnd.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/MultiMonitor.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "src/app/viewer/RKViewerWndFavContainer.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/AfxRes.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPStatusBar.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kViewerWndSource = u"RKViewerWnd";
// The menu whose hot keys the viewer answers, and its single commands.
constexpr LONG kViewerWndMenu = 40149;
// Hot keys that OnCreate adds one by one with AddAccel, after the keys of menu 40149 have been
// loaded. A viewer command that is in neither gets no key through m_pHotKeys.
constexpr LONG kViewerWndSingleCommands[] = {46018, 46019, 45996, 45997, 45998, 45552, 45553,
                                             45554, 45555, 45556, 45098, 45099, 45100, 45101};
// The layout, monitor and pending delays count from the last request: setting a timer again under
// the same window and id replaces it. A drag that reports thirty positions therefore ends in one
// monitor check, 200 ms after the last of them.
constexpr UINT kViewerWndLayoutMs = 200, kViewerWndMonitorMs = 200, kViewerWndPendingMs = 500;
constexpr DWORD kViewerWndContext = 0x0F200220;
// Open in Viewer: its key is named to a viewer without files.
constexpr UINT kViewerWndOpenCommand = 45982;
// Registered message numbers are known only at run time, so these three are const and not
// constexpr. The message map below refers to them as variables.
const UINT kViewerWndDXMessage = CRKDXWnd::Message();
const UINT kViewerWndPanelMessage = CRKViewerWndContainer::NotifyMessage();
const UINT kViewerWndStripMessage = VXThumbWnd::GetRegisteredMessage();
// The image window's notices the viewer answers.
enum EViewerWndNotice : WPARAM {
  eViewerWndZoom = 3,
  eViewerWndPicked = 4,
  eViewerWndFocusLost = 5,
  eViewerWndToStrip = 13,
  eViewerWndPrevious = 9,
  eViewerWndNext = 10,
};

// Call it from inside a catch block, as there must be a current exception to record; the line is
// that of the caller. Without a log the exception is dropped silently.
void ViewerWndLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kViewerWndSource);
}

// Null when there is no application object or it is of another type, so callers test the result
// before use.
COrvidaApp* ViewerWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKTaskManager* ViewerWndTasks() { return ViewerWndApp() ? ViewerWndApp()->GetTaskManager() : nullptr; }

// The fallback stands in for a missing application, missing settings, an unknown property and a
// null one alike, so callers need no test of their own.
COLORREF ViewerWndAppColour(int id, COLORREF fallback) {
  COrvidaApp* app = ViewerWndApp();
  const VXProperty* property = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? COLORREF(property->GetColor()) : fallback;
}

// The full rectangle of the monitor that shows most of the window.
CRect ViewerWndMonitorRect(HWND hWnd) {
  MONITORINFO info{};
  // The size must be filled in first, as GetMonitorInfoW fails without it. When no monitor
  // answers, the primary screen from (0, 0) is used.
  info.cbSize = sizeof(info);
  if (HMONITOR monitor = ::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST); monitor && ::GetMonitorInfoW(monitor, &info))
    return CRect(info.rcMonitor);
  return CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

bool ViewerWndFocusWithin(HWND hWnd) {
  const HWND focus = ::GetFocus();
  // IsChild is false for the window itself, hence the separate comparison. The result is also
  // false while the focus is in a window of another thread, since GetFocus sees only the caller's
  // own.
  return hWnd && focus && (focus == hWnd || ::IsChild(hWnd, focus));
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKViewerWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_WINDOWPOSCHANGED()
ON_WM_EXITSIZEMOVE()
ON_WM_GETMINMAXINFO()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_MOUSEWHEEL()
ON_REGISTERED_MESSAGE(kViewerWndDXMessage, OnImageWndMessage)
ON_REGISTERED_MESSAGE(kViewerWndPanelMessage, OnContainerMessage)
ON_REGISTERED_MESSAGE(kViewerWndStripMessage, OnThumbWndMessage)
ON_UPDATE_COMMAND_UI(57643, OnUpdateEditUndo)
ON_COMMAND(57643, OnEditUndo)
END_MESSAGE_MAP()

UINT CRKViewerWnd::OwnerMessage() {
  // Windows returns the same number for the same text throughout a session, so registering once
  // and keeping it in a static is enough.
  static const UINT message = ::RegisterWindowMessageW(u"CRKViewerWndMsg");
  return message;
}

CRKViewerWnd::CRKViewerWnd() : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  m_properties.SetInt(CProperties::eGridLayout, 0);
  for (UINT id = 0; id < kImageWndIds; ++id) m_idPool.push_back(kFirstImageWndId + id);
  // Adds the hidden bit to the pane's value and keeps its other bits. LoadProperties repeats this,
  // because loading may bring in a value without the bit.
  if (m_properties.Bool(CProperties::eVisualProxy))
    m_properties.SetInt(CProperties::eAnnotationPane, m_properties.Int(CProperties::eAnnotationPane) | CProperties::kHidden);
  m_bLinkWindows = m_properties.Bool(CProperties::eLinkWindows);
  // Indexed by id - kFirstPanel in the loop below: the first panel goes right, the next two left,
  // the fourth on top. A further panel id needs a further entry here, or the loop reads past the
  // end.
  const int sides[] = {CRKViewerWndContainer::eSideRight, CRKViewerWndContainer::eSideLeft,
                       CRKViewerWndContainer::eSideLeft, CRKViewerWndContainer::eSideTop};
  for (int id = kFirstPanel; id <= kLastPanel; ++id)
    m_panels.push_back(std::make_unique<CRKViewerWndContainer>(this, id, sides[id - kFirstPanel]));
  m_pAnnoWnd = std::make_unique<VXAnnoContainerWnd>();
  m_pAnnoWnd->Enable(AnnotationsWanted());
  m_pStrip = std::make_unique<CRKViewerThumbWnd>(this);
  m_pFavWnd = std::make_unique<CViewerFavContainerWnd>(this);
  m_pGroupWnd = std::make_unique<CGroupWnd>(CGroupWnd::kPanelViewer, 0);
}

CRKViewerWnd::~CRKViewerWnd() {
  try {
    // The window has to go while the members still exist: OnDestroy stores the panes' state, stops
    // the cache and removes the image windows. An exception is caught and logged, since one
    // leaving a destructor would end the program.
    if (m_hWnd) DestroyWindow();
    m_pStatusBar.reset();
    m_pVarContext.reset();
    m_pCache.reset();
    m_pAnnoWnd.reset();
    m_pStrip.reset();
    m_pFavWnd.reset();
    m_pGroupWnd.reset();
    m_panels.clear();
    m_pHotKeys.reset();
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
}

BOOL CRKViewerWnd::Create(CWnd* pParent, UINT nID) {
  // Created hidden and without size; SetDisplayMode or a stored placement gives it both later.
  // WS_CLIPCHILDREN keeps the background fill in PaintClient from drawing over the image windows
  // and panes.
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParent, nID);
}

// ---- creation and end

int CRKViewerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // A failure in these steps is logged but does not stop the creation; only the base class can do
  // that. Steps after the failing one are skipped, so other methods must be ready for a null
  // m_pCache.
  try {
    if (COrvidaApp* app = ViewerWndApp()) {
      // Paired with event 47, which OnDestroy sends once the base class has finished with the
      // window.
      app->DispatchAppEvent(SAppEvent(46, 0, 0), false);
      if (CRKEngine5* engine = app->GetEngine()) engine->ReleaseMemory(0);
    }
    {
      CClientDC dc(this);
      m_nResolutionX = dc.GetDeviceCaps(LOGPIXELSX);
      m_nResolutionY = dc.GetDeviceCaps(LOGPIXELSY);
    }
    m_properties.SetInt(CProperties::eGridLayout, 0);
    LoadProperties();
    m_pHotKeys->LoadAccelFromMenu(kViewerWndMenu, false);
    for (LONG command : kViewerWndSingleCommands) m_pHotKeys->AddAccel(command);
    m_pCache = std::make_unique<CRKDXCacheManager>(this, false, 2000);
    if (!m_pCache->Start())
      COrvidaApp::LogToProgram(true, m_pCache->GetLastErrorText().GetString(), __LINE__, RK_SOURCE_FILE);
    // With no monitor on record the check that follows just records the present one and reports no
    // change, so nothing is reloaded while the window is being made.
    m_hMonitor = nullptr;
    CheckMonitorChange();
    ApplyProperties(m_properties, false, true);
    LoadWindowPlacement(false);
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
  return 0;
}

void CRKViewerWnd::OnDestroy() {
  // Set before anything is taken down. Layout, timers, image notices and application events test
  // it and return early, so messages sent by the teardown below do not work on half-removed
  // windows.
  m_bDestroying = true;
  for (UINT_PTR timer : {eTimerPendingFile, eTimerBackground, eTimerMonitor}) ::KillTimer(m_hWnd, timer);
  EndFlash();
  try {
    CWaitCursor wait;
    // Has to come before the windows go: the placement is read from the live window, and each pane
    // is stored only while it has a window handle.
    StoreSettings();
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
  // Asking now would run a modal loop over half-destroyed windows, maybe
  // while the engine closes: whoever destroys the viewer settles first.
  if (m_nMarked > 0) {
    CString text;
    text.Format(u"CRKViewerWnd: %d files marked for deletion were left as they are.", m_nMarked);
    COrvidaApp::LogToProgram(true, text, __LINE__, RK_SOURCE_FILE);
    m_nMarked = 0;
  }
  SetImageWndCount(0);
  if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) m_pStatusBar->DestroyWindow();
  if (m_pCache) m_pCache->Stop();
  m_files.clear();
  FilesChanged();
  m_receivedOrder.clear();
  m_nCurrent = 0;
  CWnd::OnDestroy();
  if (COrvidaApp* app = ViewerWndApp()) app->DispatchAppEvent(SAppEvent(47, 0, 0), false);
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddMemoryInfo();
}

// ---- the display modes and placements

void CRKViewerWnd::SetDisplayMode(int nMode, bool bNoShow) {
  // The state is stored while m_properties still describes the mode being left; after the load
  // below those values would be lost.
  StoreState();
  m_nDisplayMode = nMode;
  if (!m_hWnd) return;
  // Hiding takes the keyboard away: a switch the user asked for in the
  // viewer leaves it there.
  const bool hadFocus = ViewerWndFocusWithin(m_hWnd);
  ShowWindow(SW_HIDE);
  m_properties.SetInt(CProperties::eModeIndex, nMode);
  LoadProperties();
  // LoadProperties has just set m_nDisplayMode from the loaded mode index, which may name another
  // mode than the one asked for. Both the member and the property are therefore written again, and
  // the code below can rely on them.
  m_nDisplayMode = nMode;
  m_properties.SetInt(CProperties::eModeIndex, nMode);
  try {
    if (nMode == eModeFullScreen) {
      // Only the window's own placement is kept: entering full screen
      // again (a changed stay-on-top option) must not keep the screen's.
      if (m_savedPlacement.length != sizeof(m_savedPlacement)) {
        m_savedPlacement.length = sizeof(m_savedPlacement);
        // The length field doubles as the mark that a placement is held. A failed read sets it to
        // 0, and the return to window mode then uses the stored placement through
        // LoadWindowPlacement(true).
        if (!::GetWindowPlacement(m_hWnd, &m_savedPlacement)) m_savedPlacement.length = 0;
      }
      EnterFullScreen(bNoShow);
    } else {
      if (nMode == eModeNormal) {
        if (m_savedPlacement.length == sizeof(m_savedPlacement)) {
          // Restores position and size but keeps the window hidden, so that it can be laid out
          // first and then faded in by AnimateWindow below.
          m_savedPlacement.showCmd = SW_HIDE;
          ::SetWindowPlacement(m_hWnd, &m_savedPlacement);
          // Gives up the held placement, so the next entry into full screen reads the window's
          // position afresh.
          m_savedPlacement.length = 0;
        } else {
          LoadWindowPlacement(true);
        }
      }
      RecalcLayout();
      if (nMode == eModeNormal) SetStayOnTop(false);
    }
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
  // The window stays hidden, fully laid out for the new mode; showing it is left to the caller.
  if (bNoShow) return;
  ::AnimateWindow(m_hWnd, 200, AW_BLEND);
  ShowWindow(SW_SHOW);
  ::RedrawWindow(m_hWnd, nullptr, nullptr,
                 RDW_FRAME | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INTERNALPAINT | RDW_INVALIDATE);
  Invalidate();
  if (hadFocus) SetFocus();
}

void CRKViewerWnd::EnterFullScreen(bool bNoShow) {
  // Must be set before the window is resized: the calls below can send WM_GETMINMAXINFO, and
  // OnGetMinMaxInfo answers it with this rectangle. The display mode must already be full screen
  // by then, which SetDisplayMode sees to.
  m_fullScreenRect = ViewerWndMonitorRect(m_hWnd);
  const CRect& screen = m_fullScreenRect;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = bNoShow ? SW_HIDE : SW_SHOWNORMAL;
  // Windows reads this rectangle in workspace coordinates for an ordinary top-level window, so a
  // 40 pixel taskbar at the top would shift it down by 40. The SetWindowPos that follows uses
  // screen coordinates and settles the final place.
  placement.rcNormalPosition = screen;
  ::SetWindowPlacement(m_hWnd, &placement);
  ::SetWindowPos(m_hWnd, nullptr, screen.left, screen.top, screen.Width(), screen.Height(),
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  BringWindowToTop();
  SetStayOnTop(true);
  RecalcLayout();
}

void CRKViewerWnd::SetStayOnTop(bool bOn) {
  // Without the stay-on-top option neither direction does anything, so callers may ask for true or
  // false without checking it.
  if (!m_hWnd || !m_properties.Bool(CProperties::eStayOnTop)) return;
  if (bOn) {
    // Changing the style bit does not by itself move the window in the z-order; SetWindowPos with
    // HWND_TOPMOST does. Its flags leave position and size alone.
    ModifyStyleEx(0, WS_EX_TOPMOST);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    ModifyStyleEx(WS_EX_TOPMOST, 0);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
}

void CRKViewerWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  if (m_nDisplayMode != eModeFullScreen || !lpMMI) return CWnd::OnGetMinMaxInfo(lpMMI);
  lpMMI->ptMaxSize = POINT{m_fullScreenRect.Width(), m_fullScreenRect.Height()};
  // The tracking limit is set as well as the maximised size because Windows holds a window's size
  // to it.
  lpMMI->ptMaxTrackSize = lpMMI->ptMaxSize;
}

// Window mode under the workspace's "viewer.wp.0", full screen under
// "viewer.wp.0.1".
CString CRKViewerWnd::PlacementKey(int nMode) {
  CString key = CRKWorkspaceManager::MakeSettingsKey(0, u"viewer.wp");
  // The copy of the key is needed: formatting the string into itself would otherwise read from the
  // buffer that is being written.
  if (nMode != eModeNormal) key.Format(u"%s.%ld", CString(key).GetString(), static_cast<LONG>(nMode));
  return key;
}

void CRKViewerWnd::SaveWindowPlacement() {
  // Only window mode and full screen have a stored placement. The key comes from m_nDisplayMode,
  // so saving has to happen before the mode changes, or the placement lands under the wrong key.
  if (!m_hWnd || (m_nDisplayMode != eModeNormal && m_nDisplayMode != eModeFullScreen)) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!::GetWindowPlacement(m_hWnd, &placement)) return;
  VXBlob blob;
  blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
  if (!VXSettingsStore::Instance()->SetBlobUM(PlacementKey(m_nDisplayMode), blob))
    COrvidaApp::LogToProgram(true, u"CRKViewerWnd: the window placement cannot be stored.", __LINE__, RK_SOURCE_FILE);
}

void CRKViewerWnd::LoadWindowPlacement(bool bForceHidden) {
  if (!m_hWnd || (m_nDisplayMode != eModeNormal && m_nDisplayMode != eModeFullScreen)) return;
  VXBlob blob;
  WINDOWPLACEMENT placement{};
  const bool stored = VXSettingsStore::Instance()->GetBlobUM(PlacementKey(m_nDisplayMode), blob);
  // The structure was stored as raw bytes, so the size is compared before copying. A stored value
  // of another size leaves the window where it is; no stored value, or one that MoveOntoMonitor
  // refuses, leads to the default rectangle at the end.
  if (stored && blob.Size() == sizeof(placement)) {
    std::copy_n(blob.Buffer(), sizeof(placement), reinterpret_cast<BYTE*>(&placement));
    placement.length = sizeof(placement);
    CMultiMonitor monitors;
    // A placement of no size or on a monitor that is gone is put onto a
    // present one; one without any size is no placement.
    if (monitors.MoveOntoMonitor(placement)) {
      placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
      const bool maximised = placement.showCmd == SW_SHOWMAXIMIZED;
      // A maximised window is first placed at its normal size, and the maximise command is posted
      // for when the message loop runs. A stored SW_SHOWMAXIMIZED thus becomes SW_SHOWNORMAL here,
      // and the posted SC_MAXIMIZE follows. The test for maximised is made above, before showCmd
      // is overwritten.
      placement.showCmd = bForceHidden ? SW_HIDE : maximised ? SW_SHOWNORMAL : placement.showCmd;
      monitors.AdjustWindowPlacement(this, placement, true);
      ::SetWindowPlacement(m_hWnd, &placement);
      if (maximised) ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      CheckMonitorChange();
      return;
    }
  } else if (stored) {
    CheckMonitorChange();
    return;
  }
  CRect desktop(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  // Leaves 100 pixels free on each side: a 1920 by 1080 screen gives (100, 100) to (1820, 980). A
  // screen no more than 200 pixels wide or high leaves nothing, and the fixed rectangle below is
  // used.
  desktop.DeflateRect(100, 100);
  if (desktop.IsRectEmpty()) desktop = CRect(50, 50, 600, 400);
  MoveWindow(&desktop);
  CheckMonitorChange();
}

bool CRKViewerWnd::CheckMonitorChange() {
  if (!m_hWnd) return false;
  HMONITOR monitor = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
  // No change is reported until a monitor has been recorded and the cache exists.
  const bool changed = m_hMonitor && m_pCache && monitor != m_hMonitor;
  if (changed) {
    CClientDC dc(this);
    m_nResolutionX = dc.GetDeviceCaps(LOGPIXELSX);
    m_nResolutionY = dc.GetDeviceCaps(LOGPIXELSY);
    m_pCache->ClearCache();
  }
  // Recorded on every call, so a move to another monitor is reported once: the next call on the
  // same monitor returns false.
  m_hMonitor = monitor;
  return changed;
}

void CRKViewerWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CWnd::OnWindowPosChanged(lpwndpos);
  // Restarts the wait with each move, so the check and its costly reload run after the window has
  // come to rest. OnExitSizeMove uses the same timer id, so both together still cause one check.
  if (!m_bDestroying && lpwndpos && !(lpwndpos->flags & SWP_NOMOVE)) ::SetTimer(m_hWnd, eTimerMonitor, kViewerWndMonitorMs, nullptr);
}

void CRKViewerWnd::OnExitSizeMove() {
  CWnd::OnExitSizeMove();
  if (!m_bDestroying) ::SetTimer(m_hWnd, eTimerMonitor, kViewerWndMonitorMs, nullptr);
}

// ---- properties

void CRKViewerWnd::StoreSettings() {
  SaveWindowPlacement();
  StoreState();
  if (m_pAnnoWnd && m_pAnnoWnd->GetSafeHwnd()) m_pAnnoWnd->SaveSettings();
}

void CRKViewerWnd::StoreState() {
  StoreViewerProperties(m_properties);
  // The panes are made in the constructor but get their windows separately, so the handle is
  // tested as well as the pointer. A pane that was never shown keeps what was stored for it
  // before.
  if (m_pGroupWnd && m_pGroupWnd->GetSafeHwnd()) m_pGroupWnd->StoreLayout();
  if (m_pStrip && m_pStrip->GetSafeHwnd()) m_pStrip->SaveProperties();
  if (m_pFavWnd && m_pFavWnd->GetSafeHwnd()) m_pFavWnd->StoreSelection();
}

void CRKViewerWnd::LoadProperties() {
  LoadViewerProperties(m_properties);
  m_nDisplayMode = int(m_properties.Int(CProperties::eModeIndex));
  if (m_properties.Bool(CProperties::eVisualProxy))
    m_properties.SetInt(CProperties::eAnnotationPane, m_properties.Int(CProperties::eAnnotationPane) | CProperties::kHidden);
  // Set after the load, so a stored accent colour does not take effect. The schema's default is
  // set to the same colour, which keeps value and default in step.
  m_properties.SetInt(CProperties::eStripAccent, 0x00C0C0);
  if (VXPropertySchemaContainer* schemas = m_properties.VXPGetSchemaContainer())
    if (auto schema = schemas->GetTemplate(CProperties::eStripAccent)) {
      VXPropertySchema::SPropertyData data;
      data.Value.Color = 0x00C0C0;
      schema->SetDefault({data});
    }
}

void CRKViewerWnd::ReloadSettings() {
  ++m_nReloads;
  LoadProperties();
  ApplyProperties(m_properties, false, true);
}

void CRKViewerWnd::ApplyProperties(const CProperties& props, bool bReloadImages, bool bRelayout) {
  // OnCreate and ReloadSettings pass m_properties itself; comparing the addresses avoids copying
  // the set onto itself.
  if (&props != &m_properties) m_properties = props;
  m_bLinkWindows = m_properties.Bool(CProperties::eLinkWindows);
  if (m_pStrip && m_pStrip->GetSafeHwnd())
    if (VXProperty* wrap = m_pStrip->GetProperties().VXPGetProperty(VXThumbWnd::ePropWrapKeys)) {
      const VXProperty* setting = ViewerWndApp() && ViewerWndApp()->GetAppSettings()
                                      ? ViewerWndApp()->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerWrap)
                                      : nullptr;
      // Wrapping is on unless the setting exists and is false; missing settings or a null value
      // count as on.
      wrap->SetBool(!setting || setting->IsNull() || setting->GetBool());
    }
  if (m_pAnnoWnd) m_pAnnoWnd->Enable(AnnotationsWanted());
  const bool gadgets = !m_properties.Bool(CProperties::eGridOnly);
  // Zero or less stands for fitting the picture to its window: 0 calls SetFit(true), while 1.5 is
  // handed to SetZoom. OnImageWndMessage stores 0 under the same rule.
  const double zoom = m_properties.Real(CProperties::eZoom);
  for (CRKViewerImageWnd* image : m_imageWnds) {
    if (!image->GetSafeHwnd()) continue;
    image->SetGadgetsShown(gadgets);
    if (zoom <= 0)
      image->SetFit(true);
    else
      image->SetZoom(float(zoom), nullptr);
    image->ApplySettings(bReloadImages);
    image->Invalidate(FALSE);
  }
  // The zoom and the link indicator show in the bar.
  if (bRelayout)
    RecalcLayout();
  else
    UpdateStatusBar();
}

// ---- layout

void CRKViewerWnd::RecalcLayout() {
  if (!m_hWnd || m_bDestroying) return;
  GetClientRect(&m_gridRect);
  const bool gridOnly = m_properties.Bool(CProperties::eGridOnly);
  if (!gridOnly && m_properties.Bool(CProperties::eStatusBar)) {
    CreateStatusBar();
    CRect client = m_gridRect;
    // Keeps the grid from getting a negative height. With a bar of 24, a client 600 high leaves
    // the grid 576 and the bar the rows from 576 to 600; a client 10 high gives max(0, -14), so
    // the grid is empty. The bar needs the copy of the full client taken above.
    m_gridRect.bottom = std::max(m_gridRect.top, m_gridRect.bottom - m_nStatusBarHeight);
    if (m_pStatusBar->GetSafeHwnd()) {
      m_pStatusBar->MoveWindow(CRect(client.left, m_gridRect.bottom, client.right, client.bottom));
      m_pStatusBar->EnableWindow(TRUE);
      m_pStatusBar->ShowWindow(SW_SHOW);
    }
  } else if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) {
    m_pStatusBar->EnableWindow(FALSE);
    m_pStatusBar->ShowWindow(SW_HIDE);
  }
  // The side panels are placed before the image windows, and the status bar has taken its height
  // before either. Changing the order would lay out the pictures over space that is still to be
  // given away.
  LayOutPanels();
  LayOutImageWnds();
  UpdateStatusBar();
  ::SetTimer(m_hWnd, eTimerBackground, kViewerWndLayoutMs, nullptr);
}

void CRKViewerWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

// ---- timers and notices

void CRKViewerWnd::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat until killed, so the background, monitor and pending-file cases kill
  // theirs first and act once for each request.
  if (!m_hWnd || m_bDestroying) return;
  switch (nIDEvent) {
    case eTimerBackground:
      ::KillTimer(m_hWnd, eTimerBackground);
      // One repaint after a run of layouts. An empty viewer is also redrawn at once, because its
      // message is laid out for the whole client and changes with the size.
      Invalidate(FALSE);
      if (m_files.empty()) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      break;
    case eTimerMonitor:
      ::KillTimer(m_hWnd, eTimerMonitor);
      if (CheckMonitorChange()) {
        CWaitCursor wait;
        ++m_nMonitorReloads;
        // The image windows' pictures were made for the other monitor.
        for (CRKViewerImageWnd* image : m_imageWnds)
          if (image->GetSafeHwnd() && image->GetCache()) image->GetCache()->ClearCache();
        ShowCurrentFile(true);
        SetCurrentFile(GetCurrentFileId(), true, true);
      }
      break;
    case eTimerFlash: OnFlashTimer(); break;
    case eTimerPendingFile:
      ::KillTimer(m_hWnd, eTimerPendingFile);
      if (m_nPendingFile) {
        // Taken and cleared before the call, so that a picture picked while SetCurrentFile runs
        // can set a new pending file without having it wiped afterwards.
        const UINT file = m_nPendingFile;
        m_nPendingFile = 0;
        SetCurrentFile(file, true, true);
      }
      break;
    default: CWnd::OnTimer(nIDEvent); break;
  }
}

LRESULT CRKViewerWnd::OnImageWndMessage(WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd || m_bDestroying) return 0;
  auto* record = reinterpret_cast<CRKDXWnd::SDXWndNotify*>(lParam);
  switch (wParam) {
    case eViewerWndZoom:
      // When value1 is set the picture is fitted, so 0 is stored in place of the factor: a notice
      // with zoom 0.37 and value1 set stores 0.0, and the next ApplyProperties fits the picture
      // again. A factor equal to the stored one writes nothing.
      if (record && double(record->zoom) != m_properties.Real(CProperties::eZoom))
        if (VXProperty* zoom = m_properties.VXPGetProperty(CProperties::eZoom))
          zoom->SetReal(record->value1 ? 0.0 : double(record->zoom));
      UpdateStatusBar();
      break;
    case eViewerWndPicked:
      // A picture given the focus becomes current a moment later: a choice
      // among the pictures of a grid. One picture shows the current file
      // already, or one it failed to load (then its file is not the one to
      // go back to).
      if (record && record->sender && m_imageWnds.size() > 1 && record->sender->GetCurrentId() != 0 &&
          record->sender->GetCurrentId() != GetCurrentFileId()) {
        // Another pick within the 500 ms replaces this file and restarts the wait, so only the
        // last picture picked becomes current.
        m_nPendingFile = record->sender->GetCurrentId();
        ::SetTimer(m_hWnd, eTimerPendingFile, kViewerWndPendingMs, nullptr);
      }
      break;
    case eViewerWndToStrip:
      if (m_bStripVisible && m_pStrip->GetSafeHwnd()) {
        m_pStrip->SetFocus();
        m_pStrip->Invalidate(FALSE);
      }
      break;
    case eViewerWndFocusLost:
      if (!ViewerWndFocusWithin(m_hWnd))
        for (CRKViewerImageWnd* image : m_imageWnds)
          if (image->GetSafeHwnd()) image->Invalidate(FALSE);
      break;
    // The keys and the wheel of the picture step through the files.
    case eViewerWndPrevious: Navigate(eNavPrevious, 0, true); break;
    case eViewerWndNext: Navigate(eNavNext, 0, true); break;
    default: break;
  }
  return 0;
}

void CRKViewerWnd::OnAppEvent(const SAppEvent& event) {
  if (!m_hWnd || m_bDestroying) return;
  if (event.m_nType == eAppEventSettingsChanged) {
    Invalidate();
    RecalcLayout();
  }
  if (event.m_nType == eAppEventEngine && event.m_pEvent && event.m_pEvent->Major() == CRKEngine5::kEventGroup) {
    // Runs before the comparison below, so the current file is the one that holds after the list
    // has reacted to the event.
    OnEngineFileEvent(event.m_pEvent->Minor(), event.m_pEvent->Data1());
    // The current file's data, rating or label changed: the bar says so.
    constexpr UINT kViewerWndMetadataWritten = 600, kViewerWndMetadataDeleted = 601, kViewerWndLabelSet = 602,
                   kViewerWndLabelCleared = 603;
    const UINT minor = event.m_pEvent->Minor();
    // An empty viewer has current file 0, so an event that names no file would match it without
    // the test against 0.
    if (event.m_pEvent->Data1() != 0 && event.m_pEvent->Data1() == GetCurrentFileId() &&
        (minor == CRKEngine5::eEventFileChanged || minor == kViewerWndMetadataWritten ||
         minor == kViewerWndMetadataDeleted || minor == kViewerWndLabelSet || minor == kViewerWndLabelCleared))
      UpdateStatusBar();
  }
  // A copy: a window's handler may pump messages that change the list.
  const std::vector<CRKViewerImageWnd*> images = m_imageWnds;
  for (CRKViewerImageWnd* image : images)
    if (image->GetSafeHwnd()) image->OnAppEvent(event);
  if (m_pAnnoWnd && m_pAnnoWnd->GetSafeHwnd()) m_pAnnoWnd->OnAppEvent(event);
  if (m_pStrip && m_pStrip->GetSafeHwnd()) m_pStrip->OnAppEvent(event);
  if (m_pGroupWnd && m_pGroupWnd->GetSafeHwnd()) m_pGroupWnd->OnAppEvent(event);
  if (m_pFavWnd && m_pFavWnd->GetSafeHwnd()) m_pFavWnd->OnAppEvent(event);
}

std::vector<plat::ui::WindowMapPart> CRKViewerWnd::MappedFile() const {
  // The window map of the whole-program tests shows the file the picture
  // shows (the viewer's own client is all covered).
  std::vector<plat::ui::WindowMapPart> parts;
  COrvidaApp* app = ViewerWndApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKURI location;
  const UINT file = GetCurrentFileId();
  if (!file || !engine || engine->GetFileURI(file, location) != 10001u) return parts;
  const CString path = ShownPath(location.WindowsPath());
  // Without a slash ReverseFind gives -1 and Mid(0) yields the whole path; for "a/b.jpg" it gives
  // 1 and Mid(2) yields "b.jpg". The position is shown counting from one, so index 2 of five files
  // reads "3/5".
  const int slash = path.ReverseFind(u'/');
  CString index;
  index.Format(u"%d/%d", GetCurrentIndex() + 1, static_cast<int>(m_files.size()));
  parts.push_back({"viewerfile", std::u16string(path.Mid(slash + 1).view()), std::u16string(index.view()),
                   "mode " + std::to_string(m_nDisplayMode), CRect(0, 0, m_gridRect.Width(), m_gridRect.Height())});
  int shown = 0;
  for (const CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && image->IsWindowVisible()) ++shown;
  CString count;
  count.Format(u"%d", shown);
  parts.push_back({"viewergrid", std::u16string(count.view()), u"", "", CRect(0, 0, 1, 1)});
  return parts;
}

// ---- closing

HWND CRKViewerWnd::OwnerHandle() const {
  if (!m_hWnd) return nullptr;
  // The system knows an owner only for top-level windows. As a child the viewer has none, so the
  // owner set in the framework is tried next and the parent window last.
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (!owner && GetOwner()) owner = GetOwner()->m_hWnd;
  if (!owner) owner = ::GetParent(m_hWnd);
  return owner;
}

void CRKViewerWnd::TellOwner(WPARAM code, LPARAM value) {
  // SendMessageW returns only after the owner has dealt with the message, by which time it may
  // have switched the mode or closed the viewer. OnCmdMsg returns straight after telling the owner
  // and reads no more state.
  if (HWND owner = OwnerHandle()) ::SendMessageW(owner, OwnerMessage(), code, value);
}

// The owner is asked for before the default handling takes the window.
void CRKViewerWnd::OnClose() {
  // Needs the current file, so it comes before the default handling: OnDestroy empties the list.
  SelectCurrentInFileWnd();
  HWND owner = OwnerHandle();
  Default();
  // Uses the local handle and a static number, no member, because the window is gone by now. The
  // owner is checked too, as it may have been destroyed along with it.
  if (owner && ::IsWindow(owner)) ::SendMessageW(owner, OwnerMessage(), eMsgWindowClosed, 0);
}

// ---- painting

COLORREF CRKViewerWnd::BackgroundColour() const {
  const VXProperty* background = m_properties.VXPGetProperty(CProperties::eBackground);
  return background && !background->IsNull() ? COLORREF(background->GetColor()) : COLORREF(0x191919);
}

void CRKViewerWnd::PaintClient(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, BackgroundColour());
  // With files the image windows cover the grid, and the fill above is all that is painted around
  // them.
  if (!m_files.empty()) return;
  // Without files the viewer says how to give it some.
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->HasString(u"VXR_VIEWER_BLANK_MESSAGE")) return;
  CString markup = resources->GetString(u"VXR_VIEWER_BLANK_MESSAGE");
  VXRMCommand open;
  // A command without a resource entry puts an empty text in place of {0}, so the placeholder
  // itself is never shown.
  markup.Replace(u"{0}", resources->GetCommand(LONG(kViewerWndOpenCommand), open) ? open.GetHotKeyName().GetString() : u"");
  const COLORREF text = ViewerWndAppColour(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192));
  markup.Replace(u"{foreground}", CRKPaintManager::HTMLColor(text));
  CMarkupHelper helper;
  helper.Render(&dc, client, markup);
}

void CRKViewerWnd::OnPaint() {
  CPaintDC dc(this);
  PaintClient(dc);
  // Holds a value only after a paint with files; an empty viewer leaves it unset.
  m_aroundGridPainted.reset();
  if (!m_files.empty()) m_aroundGridPainted = AroundGrid();
}

void CRKViewerWnd::OnPrintClient(CDC* pDC, UINT nFlags) {
  (void)nFlags;
  // AnimateWindow, used for the fade in SetDisplayMode, has windows draw into a device context of
  // its own through this message, so the same painting has to work outside WM_PAINT.
  if (pDC) PaintClient(*pDC);
}

BOOL CRKViewerWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Reports the background as done without drawing. PaintClient fills the whole client itself, and
  // erasing first would flicker.
  return TRUE;
}

// ---- focus, keys and commands

void CRKViewerWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = ViewerWndApp()) app->AppContext().SetContext(int(kViewerWndContext));
  const size_t shown = FindImageWnd(GetCurrentFileId());
  // The focus goes to the window showing the current file, else to the first one. An index past
  // the end means that no window shows it, and without any window the viewer keeps the focus.
  CRKViewerImageWnd* image = shown < m_imageWnds.size() ? m_imageWnds[shown] : m_imageWnds.empty() ? nullptr : m_imageWnds.front();
  if (image && image->GetSafeHwnd() && image->IsWindowVisible() && !ViewerWndFocusWithin(image->GetSafeHwnd()))
    image->SetFocus();
}

void CRKViewerWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  if (!ViewerWndFocusWithin(m_hWnd)) Invalidate(FALSE);
}

void CRKViewerWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB && m_bStripVisible && m_pStrip->GetSafeHwnd()) {
    m_pStrip->SetFocus();
    return;
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CRKViewerWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CRKViewerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A window that routes back here must not loop.
  if (!m_bRoutingCommand) {
    m_bRoutingCommand = true;
    // Ends with this block, on a return or an exception too, so the viewer's own handlers further
    // down run with the flag clear. A nested call that finds it set skips the panes and pictures
    // and goes straight to those handlers.
    auto reset = plat::MakeScopeExit([this] { m_bRoutingCommand = false; });
    // The first side pane that holds the focus.
    for (CWnd* pane : {static_cast<CWnd*>(m_pAnnoWnd.get()), static_cast<CWnd*>(m_pStrip.get()),
                       static_cast<CWnd*>(m_pGroupWnd.get()), static_cast<CWnd*>(m_pFavWnd.get())})
      if (pane && pane->GetSafeHwnd() && ViewerWndFocusWithin(pane->GetSafeHwnd())) {
        if (pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
        // Only the pane with the focus is asked; if it declines, the command goes on to the
        // pictures and not to the other panes.
        break;
      }
    // The focused picture is asked first and the rest in grid order: with A, B and C and the focus
    // in B the order is B, A, C. A command thus acts on the picture the user is working in.
    std::vector<CRKViewerImageWnd*> order;
    for (CRKViewerImageWnd* image : m_imageWnds)
      if (image->GetSafeHwnd() && ViewerWndFocusWithin(image->GetSafeHwnd())) order.push_back(image);
    for (CRKViewerImageWnd* image : m_imageWnds)
      if (std::find(order.begin(), order.end(), image) == order.end()) order.push_back(image);
    for (CRKViewerImageWnd* image : order)
      if (image->GetSafeHwnd() && image->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  }
  // With pHandlerInfo set the caller only wants to know who would handle the command. These
  // handlers would carry it out, so they are passed over and the base class answers.
  if (!pHandlerInfo && OnOptionCommand(nID, nCode, pExtra)) return TRUE;
  if (!pHandlerInfo && (OnFileCommand(nID, nCode, pExtra) || OnGridCommand(nID, nCode, pExtra) ||
                        OnTaskCommand(nID, nCode, pExtra) || OnPanelCommand(nID, nCode, pExtra)))
    return TRUE;
  // The range test relies on the mode commands having consecutive ids from eCmdViewerPanel to
  // eCmdViewerFullScreen; a command numbered in between would be sent to the owner as a mode
  // command.
  const bool own = nID == eCmdModeClose || (nID >= eCmdViewerPanel && nID <= eCmdViewerFullScreen);
  if (!pHandlerInfo && own &&
      (nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI_CODE)) {
    if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
      if (auto* cmdUI = static_cast<CCmdUI*>(pExtra)) {
        cmdUI->Enable(TRUE);
        if (nID >= eCmdViewerPanel && nID <= eCmdViewerFullScreen) cmdUI->SetRadio(nID == ModeCommand(m_nDisplayMode));
      }
      return TRUE;
    }
    if (nID == eCmdModeClose) {
      // Done before the owner is told, since the owner may close the viewer in answer and the
      // current file would then be lost.
      SelectCurrentInFileWnd();
      TellOwner(eMsgClosed);
    } else if (nID == eCmdViewerFullScreen && m_nDisplayMode == eModeFullScreen) {
      // Full screen's key, pressed in full screen, goes back to the window.
      TellOwner(eMsgModeCommand, LPARAM(eCmdViewerWindow));
    } else {
      // The viewer does not change its mode here; it passes the command on and leaves the switch
      // to the owner.
      TellOwner(eMsgModeCommand, LPARAM(nID));
    }
    return TRUE;
  }
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

UINT CRKViewerWnd::ModeCommand(int nMode) {
  switch (nMode) {
    case eModeNormal: return eCmdViewerWindow;
    case eModeFullScreen: return eCmdViewerFullScreen;
    case eModePanel: return eCmdViewerPanel;
    case eModeWorkspace: return eCmdViewerWorkspace;
    // No mode command has id 0, so an unknown mode puts the radio mark on none of them.
    default: return 0;
  }
}

void CRKViewerWnd::UpdateEditUndo(CCmdUI* pCmdUI) {
  CRKTaskManager* tasks = ViewerWndTasks();
  // An empty queue disables the command but still sets its text. Without a task manager the
  // command is disabled and keeps the text it had.
  pCmdUI->Enable(tasks && tasks->UndoQueueLength() > 0);
  if (tasks) pCmdUI->SetText(tasks->GetUndoText().GetString());
}

void CRKViewerWnd::EditUndo() {
  if (CRKTaskManager* tasks = ViewerWndTasks()) tasks->Undo();
}
