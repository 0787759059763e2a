// CMainFrame: its two views, the welcome view (child 500) while no database
// is shown and the database view (child 501) while one is, the active one of
// them, and what the frame shows on the welcome view while a database opens.
#include "base/TZLLogfile.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

constexpr DWORD kFrameViewsStyle = WS_CHILD | WS_VISIBLE;

// The client area below the bars, where the shown view goes.
CRect FrameViewsWorkArea(CMainFrame& frame) {
  CRect work;
  frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &work);
  return work;
}

}  // namespace

CWnd* CMainFrame::GetShownView() const {
  if (m_bDatabaseViewShown && m_pDatabaseView && m_pDatabaseView->GetSafeHwnd()) return m_pDatabaseView;
  return m_pWelcomeView && m_pWelcomeView->GetSafeHwnd() ? m_pWelcomeView : nullptr;
}

bool CMainFrame::CreateWelcomeView() {
  m_pWelcomeView = new CViewWndWelcome();
  if (m_pWelcomeView->Create(nullptr, u"", kFrameViewsStyle, FrameViewsWorkArea(*this), this, kIDWelcomeView, nullptr))
    return true;
  Log(true, u"CMainFrame::CreateWelcomeView: the welcome view cannot be created.", __LINE__);
  delete m_pWelcomeView;
  m_pWelcomeView = nullptr;
  return false;
}

void CMainFrame::ShowDatabaseView(bool bShow) {
  DestroyDBView();
  if (bShow) {
    m_pDatabaseView = new CViewWndDatabase();
    if (!m_pDatabaseView->Create(nullptr, u"", kFrameViewsStyle, FrameViewsWorkArea(*this), this, kIDDatabaseView,
                                 nullptr)) {
      Log(true, u"CMainFrame::ShowDatabaseView: the database view cannot be created.", __LINE__);
      delete m_pDatabaseView;
      m_pDatabaseView = nullptr;
    }
  }
  const bool databaseShown = m_pDatabaseView != nullptr;
  if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) m_pWelcomeView->ShowWindow(databaseShown ? SW_HIDE : SW_SHOW);
  LayoutClientArea();
}

void CMainFrame::DestroyDBView() {
  if (!m_pDatabaseView) return;
  if (m_pDatabaseView->GetSafeHwnd()) m_pDatabaseView->DestroyWindow();
  delete m_pDatabaseView;
  m_pDatabaseView = nullptr;
}

void CMainFrame::DestroyViews() {
  DestroyDBView();
  if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) m_pWelcomeView->DestroyWindow();
  delete m_pWelcomeView;
  m_pWelcomeView = nullptr;
}

void CMainFrame::SetWelcomeBusy(bool bBusy) {
  if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) m_pWelcomeView->SetBusy(bBusy);
}

void CMainFrame::SetWelcomeStatusId(const char16_t* pszTextID) {
  if (!m_pWelcomeView || !m_pWelcomeView->GetSafeHwnd()) return;
  CRKResManager* resources = CRKResManager::Instance();
  m_pWelcomeView->SetStatusText(pszTextID && resources ? resources->GetString(pszTextID).GetString() : u"");
}

void CMainFrame::SetWelcomeProgress(bool bShow, int nPercent) {
  if (!m_pWelcomeView || !m_pWelcomeView->GetSafeHwnd()) return;
  m_pWelcomeView->SetProgress(nPercent);
  m_pWelcomeView->SetShowProgress(bShow);
}

VXFileWndContainerBase* CMainFrame::GetActiveFileWndContainer() const {
  auto* view = dynamic_cast<CViewWndDatabase*>(GetShownView());
  return view ? view->GetActiveFileWndContainer() : nullptr;
}

VXFileWnd* CMainFrame::GetActiveFileWnd() const {
  auto* view = dynamic_cast<CViewWndDatabase*>(GetShownView());
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  CViewWndClientBase* tab = client ? client->GetActiveClient() : nullptr;
  return tab ? tab->GetFileWnd() : nullptr;
}
