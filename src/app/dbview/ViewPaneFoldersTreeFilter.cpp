// CViewPaneFoldersTreeFilter: the form's creation, its place, the tab's
// icon and the pane's layout record (see ViewPaneFoldersTreeFilter.h).
//
// Layout record (per user, the live workspace's key): WORD version 0x0140
// and nothing more; a stored one is read for its version alone.
#include "src/app/dbview/ViewPaneFoldersTreeFilter.h"

#include "base/RKMemFile.h"
#include "gdi/WinGdi.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/FVFolderFilter.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kFoldersFilterPaneSource = u"ViewPaneFoldersTreeFilter";
constexpr UINT kFoldersFilterPaneGrowth = 64;

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFoldersTreeFilter, CViewPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CViewPaneFoldersTreeFilter::CViewPaneFoldersTreeFilter(CViewWndClientBase* pClient) : CViewPaneBase(pClient) {}

// The window goes first, while this object is still a complete filter pane and its message
// handlers can run. The form object is released after that, so it outlives its own child window.
CViewPaneFoldersTreeFilter::~CViewPaneFoldersTreeFilter() {
  if (m_hWnd) DestroyWindow();
  m_pForm.reset();
}

std::unique_ptr<CFVFolderFilter> CViewPaneFoldersTreeFilter::MakeForm() {
  return std::make_unique<CFVFolderFilter>(this);
}

// The tab's idle icon has the same number as the pane's id; the active state has an icon id of its
// own.
UINT CViewPaneFoldersTreeFilter::IconId(bool bActive) const {
  return static_cast<UINT>(bActive ? CViewPaneFoldersTree::kFilterActiveIconId : CViewPaneFoldersTree::kFilterPaneId);
}

int CViewPaneFoldersTreeFilter::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // MakeForm is virtual and is called here, not in the constructor, so that a derived pane's
  // override is the one that runs.
  m_pForm = MakeForm();
  if (m_pForm && m_pForm->CreateInPane(this)) {
    m_pForm->OnInitialUpdate();
  } else {
    // A null form is a valid state from here on: the size and focus handlers test for it, and
    // OnCreate still returns 0, so the pane's window stays.
    m_pForm.reset();
    COrvidaApp::LogToProgram(true, u"The filter form was not made; the filter pane stays empty.", __LINE__,
                             kFoldersFilterPaneSource);
  }
  CRKMemFile file(false, kFoldersFilterPaneGrowth, kFoldersFilterPaneGrowth);
  if (VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, LayoutKey()), &file)) {
    try {
      file.Rewind();
      WORD version = 0;
      file >> version;
    } catch (...) {
      // Only the version is there to read; a short record changes nothing.
    }
  }
  return 0;
}

void CViewPaneFoldersTreeFilter::OnStoreWorkspaceData() {
  CRKMemFile file(false, kFoldersFilterPaneGrowth, kFoldersFilterPaneGrowth);
  file << kLayoutVersion;
  file.Rewind();
  if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, LayoutKey()), &file))
    COrvidaApp::LogToProgram(true, u"The filter pane's layout was not stored.", __LINE__, kFoldersFilterPaneSource);
}

void CViewPaneFoldersTreeFilter::OnSettingsChanged() {
  if (m_hWnd) Invalidate();
}

void CViewPaneFoldersTreeFilter::SetFilterActive(bool bActive) {
  CXTPDockingPane* pane = GetPane();
  // Without a docking pane there is no tab to mark, and the call does nothing.
  if (!pane) return;
  pane->SetIconId(IconId(bActive));
  // RDW_UPDATENOW repaints the parent and its children before this call returns, so the new icon
  // does not wait for the next paint message.
  if (CWnd* parent = GetParent(); parent && parent->m_hWnd)
    ::RedrawWindow(parent->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CViewPaneFoldersTreeFilter::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // Sizes can arrive before the form exists or after its window is gone, hence both tests.
  if (m_pForm && m_pForm->m_hWnd) m_pForm->MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneFoldersTreeFilter::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  // The context is set before the focus moves on to the form, because the pane itself keeps the
  // focus for a moment only.
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(ContextId());
  if (m_pForm && m_pForm->m_hWnd) m_pForm->SetFocus();
}

// The form covers the pane.
void CViewPaneFoldersTreeFilter::OnPaint() { CPaintDC dc(this); }

BOOL CViewPaneFoldersTreeFilter::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // A nonzero answer tells Windows that the background is done, which avoids a flash behind the
  // form.
  return TRUE;
}

LRESULT CViewPaneFoldersTreeFilter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered ahead of the message map, so neither the base class nor a handler sees this message.
  if (message == kAppMessage) return 0;
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}
