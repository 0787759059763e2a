// CMainFrame: its two views, the welcome view (child 500) while no database
// is shown and the database view (child 501) while one is, the active one of
// them, and what the frame shows on the welcome view while a database opens.
#include <exception>

#include "base/RKException.h"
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

CViewWndDatabase* CMainFrame::GetActiveDatabaseView() const {
  return m_bDatabaseViewShown && m_pDatabaseView && m_pDatabaseView->GetSafeHwnd() ? m_pDatabaseView : nullptr;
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

// A database view that cannot be made leaves the welcome view up and the
// flag clear, so that nothing treats a half-made view as the shown one.
void CMainFrame::ShowDatabaseView(bool bShow) {
  if (bShow) DestroyDBView();
  m_bDatabaseViewShown = bShow && CreateDatabaseView();
  if (m_bDatabaseViewShown) {
    if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) {
      m_pWelcomeView->ShowWindow(SW_HIDE);
      m_pWelcomeView->EnableWindow(FALSE);
    }
    SetWelcomeBusy(false);
  } else {
    ShowWelcomeView();
  }
  LayoutShownView();
}

bool CMainFrame::CreateDatabaseView() {
  m_pDatabaseView = new CViewWndDatabase();
  const bool fault = m_bFailNextDatabaseView;
  m_bFailNextDatabaseView = false;
  if (!fault && m_pDatabaseView->Create(nullptr, u"", kFrameViewsStyle, FrameViewsWorkArea(*this), this, kIDDatabaseView,
                               nullptr))
    return true;
  Log(true, u"CMainFrame::SwitchViews: the database view cannot be created; the welcome view stays.", __LINE__);
  DestroyDBView();
  return false;
}

// Busy while the database view goes, so that no click reaches a command
// of the database that is closing.
void CMainFrame::ShowWelcomeView() {
  const bool wasBusy = m_pWelcomeView && m_pWelcomeView->IsBusy();
  if (!wasBusy) SetWelcomeBusy(true);
  if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) {
    m_pWelcomeView->ShowWindow(SW_SHOW);
    m_pWelcomeView->EnableWindow(TRUE);
  }
  DestroyDBView();
  SetWelcomeBusy(false);
}

// Hidden while it is placed, the database view paints once at its final size.
void CMainFrame::LayoutShownView() {
  const bool database = m_pDatabaseView && m_pDatabaseView->GetSafeHwnd();
  if (database) m_pDatabaseView->ShowWindow(SW_HIDE);
  LayoutClientArea();
  if (!database) return;
  m_pDatabaseView->ShowWindow(SW_SHOW);
  m_pDatabaseView->Invalidate();
}

void CMainFrame::DestroyDBView() {
  if (!m_pDatabaseView) return;
  try {
    if (m_pDatabaseView->GetSafeHwnd()) m_pDatabaseView->DestroyWindow();
    delete m_pDatabaseView;
  } catch (const CRKException& e) {
    Log(true, CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    Log(true, CString(e.what()), __LINE__);
  }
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

CViewWndClientResults* CMainFrame::OpenResultTab(const CRKQuery& query, int nKind, bool bActivate) {
  auto* view = dynamic_cast<CViewWndDatabase*>(GetShownView());
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  return client ? client->OpenResultTab(client->GetActiveClient(), query, nKind, bActivate) : nullptr;
}

VXFileWnd* CMainFrame::GetActiveFileWnd() const {
  auto* view = dynamic_cast<CViewWndDatabase*>(GetShownView());
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  CViewWndClientBase* tab = client ? client->GetActiveClient() : nullptr;
  return tab ? tab->GetFileWnd() : nullptr;
}
