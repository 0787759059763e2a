// CViewWndDatabase: the viewer's four places (its pane, the view's client
// area, a window of its own, the whole screen) and off, the files opened in
// it, the slide show, and the two windows' messages to the view.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKURI.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WindowPaint.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneViewer.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kViewerSource = u"ViewWndDatabase";
constexpr DWORD kViewerChildStyles = WS_CHILD | WS_VISIBLE;

// Meant for catch blocks, since it records the exception being handled at that moment. With no
// current log the exception is dropped without a trace.
void ViewerLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kViewerSource);
}

// Null when there is no main window or it is of another class, so callers test the result.
CMainFrame* ViewerFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The window that takes the focus back from the viewer or the slide show.
CWnd* ViewerContainerWnd(bool bOfFileWnd) {
  CMainFrame* frame = ViewerFrame();
  if (!frame) return nullptr;
  // True goes through the active file window to its container, false asks the frame for the active
  // container directly. Either way the cast gives null when the container is not a window.
  if (bOfFileWnd) {
    VXFileWnd* fileWnd = frame->GetActiveFileWnd();
    return fileWnd ? dynamic_cast<CWnd*>(fileWnd->GetContainer()) : nullptr;
  }
  return dynamic_cast<CWnd*>(frame->GetActiveFileWndContainer());
}

}  // namespace

// Every change of place and every switching off in this code goes through here. The off bit is
// added to the place bits and does not replace them, so the last place is remembered: the
// workspace becomes workspace plus off, and OpenInViewer clears the off bit to come back to the
// workspace.
void CViewWndDatabase::SetViewerMode(int nFlags, int nUnused) {
  (void)nUnused;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::SetViewerMode", __LINE__,
                                  RK_SOURCE_FILE);
  // Stored before anything moves, because MoveViewerIntoPane and OnViewerPaneClosed read the mode
  // while the change is under way.
  m_nViewerMode = nFlags;
  // Whatever happens below, the view is drawn again as it now stands.
  auto redraw = plat::MakeScopeExit([this] {
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->Invalidate();
  });
  try {
    CWaitCursor wait;
    // The order matters: the viewer leaves the pane before the pane closes, and its window is
    // destroyed before the clients are shown and laid out again.
    if (nFlags & eViewerOff) {
      ReleaseViewerFromPane();
      CloseViewerPane();
      DestroyViewerWnd();
      ShowClients(true);
      RecalcLayout();
      return;
    }
    PlaceViewer(nFlags);
  } catch (...) {
    ViewerLogCurrent(__LINE__);
  }
}

// Accepts exactly one place. A combination, or no place at all, changes nothing on the screen and
// creates no viewer.
void CViewWndDatabase::PlaceViewer(int nMode) {
  if (nMode != eViewerPanel && nMode != eViewerWorkspace && nMode != eViewerWindow && nMode != eViewerFullScreen)
    return;
  if (!CreateViewerWnd()) return;
  CRKViewerWnd& viewer = *m_pViewer;
  if (nMode == eViewerPanel) {
    CRKDPManager& m = *m_pPaneManager;
    CXTPDockingPane* pane = m.FindPane(ePaneViewer);
    if (!pane) pane = m.CreatePane(static_cast<UINT>(ePaneViewer), CRect(0, 0, 200, 400), xtpPaneDockTop);
    if (pane && pane->IsClosed()) pane->SetEnabled(3);
    // Shown without the focus: the pane hands its focus to the viewer, which
    // takes it only when the opening asks for it (OpenInViewer's activation).
    if (pane) m.ShowPane(pane, FALSE);
    // The pane is shown and laid out first, because the move below looks up the pane's window and
    // gives up when there is none.
    RecalcLayout();
    MoveViewerIntoPane();
    ShowClients(true);
  } else if (nMode == eViewerWorkspace) {
    ReleaseViewerFromPane();
    CloseViewerPane();
    ShowClients(false);
    // Windows wants the child style set and the popup style gone before a top-level window is
    // given a parent.
    viewer.ModifyStyle(WS_OVERLAPPEDWINDOW | WS_POPUP, WS_CHILD);
    viewer.SetParent(this);
    viewer.SetOwner(this);
    viewer.SetDisplayMode(CRKViewerWnd::eModeWorkspace, false);
    viewer.SetFocus();
  } else if (nMode == eViewerWindow) {
    ReleaseViewerFromPane();
    CloseViewerPane();
    // A change of caption or border styles shows only once the frame is calculated anew, which
    // SWP_FRAMECHANGED asks for.
    viewer.ModifyStyle(kViewerChildStyles, WS_OVERLAPPEDWINDOW, SWP_FRAMECHANGED);
    // Without the child style the view is the window's owner.
    viewer.SetParent(this);
    viewer.SetOwner(this);
    viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
    viewer.BringWindowToTop();
    ShowClients(true);
  } else {
    ReleaseViewerFromPane();
    CloseViewerPane();
    viewer.ModifyStyle(WS_CHILD | WS_CAPTION | WS_THICKFRAME, WS_POPUP, SWP_FRAMECHANGED);
    viewer.SetParent(this);
    viewer.SetOwner(this);
    // Normal mode comes first, so full screen is entered from the same display mode whichever
    // place the viewer had before.
    viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, true);
    viewer.SetDisplayMode(CRKViewerWnd::eModeFullScreen, true);
    viewer.ShowWindow(SW_SHOW);
    viewer.BringWindowToTop();
    viewer.SetFocus();
    ShowClients(true);
  }
  RecalcLayout();
}

// Does nothing when there is no pane window, so each change of place can call it without asking
// where the viewer is.
void CViewWndDatabase::ReleaseViewerFromPane() {
  auto* host = dynamic_cast<CRKPaneViewer*>(FindPaneWnd(ePaneViewer));
  if (!host) return;
  host->ReleaseViewerWnd();
  // If the pane's window is still the parent after the release, the viewer is hidden and then
  // moved under the view. Hiding first keeps it from showing in the view at its old pane position.
  if (m_pViewer && m_pViewer->m_hWnd && host->m_hWnd && ::GetParent(m_pViewer->m_hWnd) == host->m_hWnd) {
    m_pViewer->ShowWindow(SW_HIDE);
    m_pViewer->SetParent(this);
  }
}

void CViewWndDatabase::CloseViewerPane() {
  if (!m_pPaneManager->m_hWnd || !m_pPaneManager->FindPane(ePaneViewer)) return;
  // Tells OnViewerPaneClosed that this close is part of a change of place. Without the flag,
  // moving from the pane to the workspace would be taken for the user closing the pane and would
  // switch the viewer off halfway. The scope exit clears it even when closing throws.
  m_bClosingViewerPane = true;
  auto reset = plat::MakeScopeExit([this] { m_bClosingViewerPane = false; });
  m_pPaneManager->ClosePane(ePaneViewer);
}

// Reacts only to a close that did not come from CloseViewerPane, and only while the viewer is on.
void CViewWndDatabase::OnViewerPaneClosed() {
  if (m_bClosingViewerPane || (m_nViewerMode & eViewerOff)) return;
  SetViewerMode(m_nViewerMode | eViewerOff);
}

void CViewWndDatabase::MoveViewerIntoPane() {
  auto* host = dynamic_cast<CRKPaneViewer*>(FindPaneWnd(ePaneViewer));
  // The mode must equal the panel exactly, so panel plus off does not bring the viewer back into
  // the pane.
  if (m_nViewerMode != eViewerPanel || !m_pViewer || !m_pViewer->m_hWnd || !host || !host->m_hWnd) return;
  m_pViewer->ModifyStyle(WS_OVERLAPPEDWINDOW | WS_POPUP, WS_CHILD);
  m_pViewer->SetParent(host);
  // Only the parent is the pane's window; the owner is the view in all four places.
  m_pViewer->SetOwner(this);
  host->SetViewerWnd(m_pViewer.get());
  m_pViewer->SetDisplayMode(CRKViewerWnd::eModePanel, false);
}

// Leaves a viewer with a live window, reusing what is there. When Create fails, the object stays
// without a window and the next call tries again, which is why callers test m_hWnd as well as the
// pointer.
bool CViewWndDatabase::CreateViewerWnd() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::CreateViewerWnd", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // PlaceViewer changes styles and parent right after this call, so the position in the old
    // place is saved now.
    if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->SaveWindowPlacement();
    // The viewer kept back by DestroyViewerWnd is freed here, at the next opening.
    m_pRetiredViewer.reset();
    if (!m_pViewer) m_pViewer = std::make_unique<CRKViewerWnd>();
    if (!m_pViewer->m_hWnd) {
      if (!m_pViewer->Create(this, kIDViewer)) return false;
      if (HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(128))) m_pViewer->SetIcon(icon, TRUE);
    }
    m_pViewer->SetOwner(this);
    return true;
  } catch (...) {
    ViewerLogCurrent(__LINE__);
    if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->DestroyWindow();
    m_pViewer.reset();
    return false;
  }
}

void CViewWndDatabase::DestroyViewerWnd() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::DestroyViewerWnd", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // The marks and the order made by hand are settled while the viewer is
    // whole and the engine open: its WM_DESTROY settles nothing.
    if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->SettleFiles();
    ReleaseViewerFromPane();
    if (m_pViewer && m_pViewer->m_hWnd) {
      m_pViewer->SaveWindowPlacement();
      m_pViewer->DestroyWindow();
    }
  } catch (...) {
    ViewerLogCurrent(__LINE__);
  }
  // The object is kept, not deleted, because the viewer's own closing message can lead here and
  // its methods may still be on the call stack.
  m_pRetiredViewer = std::move(m_pViewer);
}

void CViewWndDatabase::OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                                    int nActivate) {
  // Clearing the off bit brings the viewer back in the place it last had.
  if (!m_pViewer || (m_nViewerMode & eViewerOff)) SetViewerMode(m_nViewerMode & ~eViewerOff);
  if (!m_pViewer) return;
  m_pViewer->SetFiles(fileIds, nFocusFileId, pSortContext);
  const bool shiftDown = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // 1 activates the viewer, 0 does so only while Shift is held, and any other value leaves the
  // focus alone. With 0 and Shift up, the method ends here with the files already set.
  if (nActivate != 1 && !(nActivate == 0 && shiftDown)) return;
  if (!m_pViewer->m_hWnd) return;
  if (m_pViewer->IsIconic()) m_pViewer->ShowWindow(SW_RESTORE);
  m_pViewer->SetFocus();
}

// A slide show already open is started again with the new files; only a newly created window is
// raised and given the focus.
bool CViewWndDatabase::RunSlideShow(const std::vector<UINT>& fileIds, UINT nStart, int nOptions) {
  if (!m_pSlideShow) m_pSlideShow = std::make_unique<CRKSlideShowWnd>();
  if (!m_pSlideShow->m_hWnd) {
    m_pSlideShow->SetOwner(this);
    if (m_pSlideShow->Create(this, kIDSlideShow)) {
      m_pSlideShow->BringWindowToTop();
      m_pSlideShow->SetFocus();
    }
  }
  m_pSlideShow->Start(fileIds, nStart, nOptions);
  return true;
}

void CViewWndDatabase::CloseSlideShow() {
  try {
    if (m_pSlideShow) {
      if (m_pSlideShow->m_hWnd) m_pSlideShow->DestroyWindow();
      m_pSlideShow.reset();
      if (CWnd* container = ViewerContainerWnd(false); container && container->m_hWnd) container->SetFocus();
    }
  } catch (...) {
    ViewerLogCurrent(__LINE__);
  }
  // After an exception the object is still held, so it is let go here as well.
  m_pSlideShow.reset();
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->Invalidate();
}

LRESULT CViewWndDatabase::OnViewerWndMsg(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case CRKViewerWnd::eMsgClosed:
      SetViewerMode(m_nViewerMode | eViewerOff);
      FocusActiveContainer();
      break;
    case CRKViewerWnd::eMsgWindowClosed:
      // The mode is stored before the viewer's window is destroyed, so a close reported during the
      // switching off is ignored here and starts no second one.
      if (m_nViewerMode & eViewerOff) break;
      SetViewerMode(m_nViewerMode | eViewerOff);
      if (CWnd* container = ViewerContainerWnd(false); container && container->m_hWnd) container->SetFocus();
      break;
    case CRKViewerWnd::eMsgModeCommand: {
      static constexpr struct {
        UINT command;
        int mode;
      } kModes[] = {{kCmdViewerPanel, eViewerPanel},
                    {kCmdViewerWorkspace, eViewerWorkspace},
                    {kCmdViewerWindow, eViewerWindow},
                    {kCmdViewerFullScreen, eViewerFullScreen}};
      // The table's modes carry no off bit, so choosing a place also switches the viewer on. An
      // unknown command changes nothing.
      for (const auto& entry : kModes)
        if (entry.command == static_cast<UINT>(lParam)) SetViewerMode(entry.mode);
      break;
    }
    case CRKViewerWnd::eMsgCurrentFile: UpdateViewerCaption(); break;
    default: break;
  }
  return 0;
}

void CViewWndDatabase::FocusActiveContainer() {
  if (CWnd* container = ViewerContainerWnd(true); container && container->m_hWnd) container->SetFocus();
}

void CViewWndDatabase::UpdateViewerCaption() {
  if (!m_pViewer) return;
  CString path;
  // File id 0 means there is no current file. Then, or when the engine gives no location, the
  // caption has its counter but no path.
  if (const UINT file = m_pViewer->GetCurrentFileId()) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CRKURI location;
    if (CRKEngine5* engine = app ? app->GetEngine() : nullptr; engine && engine->GetFileURI(file, location) == 10001u)
      path = ShownPath(location.WindowsPath());
  }
  CString caption;
  // The index counts from 0 and the caption from 1: index 2 of 15 files gives "(3/15)" and the
  // path. The casts match %lu, which takes 32 bits on Windows while a size can have 64.
  caption.Format(u"(%lu/%lu) %s", static_cast<ULONG>(m_pViewer->GetCurrentIndex() + 1),
                 static_cast<ULONG>(m_pViewer->GetFiles().size()), path.GetString());
  auto* host = dynamic_cast<CRKPaneViewer*>(FindPaneWnd(ePaneViewer));
  // In the pane the caption becomes the pane's title, elsewhere the viewer window's own.
  if (host && host->m_hWnd && host->GetPane())
    host->GetPane()->SetTitle(caption);
  else if (m_pViewer->m_hWnd)
    m_pViewer->SetWindowText(caption);
}

LRESULT CViewWndDatabase::OnSlideShowWndMsg(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  // Only 0 ends the slide show; other values are ignored.
  if (wParam == 0) CloseSlideShow();
  return 0;
}
