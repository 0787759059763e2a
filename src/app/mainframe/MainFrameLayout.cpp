// CMainFrame's layout of its client area: the framework's bars, the ID
// plate and the shown view below them, then the docking panes' floating
// frames. The rest of the frame is in MainFrame.cpp and the files it names.
//
// Runs on the main thread. Moving windows sends messages that may ask for
// the layout again from inside it: such a call returns at once.
#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/XTPDockingPane.h"
#include "win32/ScopeExit.h"

namespace {

void LayoutLogError(const CRKException* rk, const char* text, int line) {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (rk)
    log->AddError(rk, line, RK_SOURCE_FILE);
  else
    log->AddError(CString(text).GetString(), line, RK_SOURCE_FILE);
}

}  // namespace

void CMainFrame::RecalcLayout(BOOL bNotify) {
  CXTPFrameWnd::RecalcLayout(bNotify);
  LayoutClientArea();
}

void CMainFrame::LayoutClientArea() {
  static bool s_bLayingOut = false;
  if (s_bLayingOut) return;
  s_bLayingOut = true;
  auto release = plat::MakeScopeExit([] { s_bLayingOut = false; });
  try {
    CRect client;
    GetClientRect(&client);
    // A minimized or empty frame keeps every child where it was, so that
    // restoring it finds the layout the user left.
    if (!(GetStyle() & WS_MINIMIZE) && !client.IsRectEmpty()) {
      CRect work;
      RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
      RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &work);
      RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, reposDefault);
      // The ID plate takes its strip at the top of the work area
      // ("idplate.visible", "idplate.height"; hidden and disabled when off).
      LayoutIDPlate(work);
      if (CWnd* view = GetActiveView(); view && view->GetSafeHwnd()) view->MoveWindow(&work);
    }
    if (m_pDockingPaneManager && m_pDockingPaneManager->m_hWnd) m_pDockingPaneManager->RecalcFrameLayout();
  } catch (const CRKException& e) {
    LayoutLogError(&e, nullptr, __LINE__);
  } catch (const std::exception& e) {
    LayoutLogError(nullptr, e.what(), __LINE__);
  }
}
