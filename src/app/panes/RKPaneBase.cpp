// CRKPaneBase: the docked panel's link to its docking pane, its hot keys,
// its reactions to application events and the owners' common answer to
// the docking notification.
#include "src/app/panes/RKPaneBase.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr DWORD kPaneBaseStyle = WS_CHILD | WS_VISIBLE;

COrvidaApp* PaneBaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

LRESULT PaneBaseOnAction(XTP_DOCKINGPANE_ACTION* pAction) {
  CRKPaneBase* pane = pAction ? CRKPaneBase::PaneOf(pAction->pPane) : nullptr;
  if (!pane) return 0;
  pane->OnPaneAction(pAction);
  switch (pAction->action) {
    case xtpPaneActionCollapsing: pane->OnPaneExpanding(false); break;
    case xtpPaneActionExpanding: pane->OnPaneExpanding(true); break;
    case xtpPaneActionCollapsed: pane->SetState(0); break;
    case xtpPaneActionExpanded: pane->SetState(1); break;
    default: break;
  }
  return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPaneBase, CRKCommandBarsSiteBase)
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRKPaneBase::CRKPaneBase() : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

CRKPaneBase::~CRKPaneBase() = default;

BOOL CRKPaneBase::IsPanelCaptionButtonVisible(UINT nButton) {
  return nButton == kButtonContextMenu && HasContextMenu(nButton) ? TRUE : FALSE;
}

void CRKPaneBase::OnPanelCaptionButtonClick(UINT nButton) {
  if (nButton == kButtonContextMenu) ShowContextMenu(nButton);
}

void CRKPaneBase::SetText(LPCWSTR pszText) {
  m_pszText = pszText;
  if (m_hWnd) InvalidateRect(nullptr, TRUE);
}

int CRKPaneBase::OnAppEvent(const SAppEvent& event) {
  switch (event.m_nType) {
    case eAppEventSettingsChanged: Guarded([this] { OnSettingsChanged(); }, __LINE__); break;
    case eAppEventStoreWorkspace: Guarded([this] { StoreWorkspaceData(); }, __LINE__); break;
    default: break;
  }
  return 0;
}

void CRKPaneBase::Guarded(const std::function<void()>& reaction, int line) {
  try {
    reaction();
  } catch (...) {
    COrvidaApp* app = PaneBaseApp();
    if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

bool CRKPaneBase::IsClosed() const { return !m_pPane || m_pPane->IsClosed(); }

bool CRKPaneBase::IsSelected() const { return !m_pPane || m_pPane->IsSelected(); }

// A closed pane stays the selected one of a container it has to itself,
// so being open is asked as well.
bool CRKPaneBase::IsPaneVisible() const {
  if (!m_pPane || !m_pPane->GetDockingPaneManager() || m_pPane->IsClosed()) return false;
  const bool onScreen = !m_pPane->IsHidden() || m_nState != 0 || m_pPane->IsFloating();
  return onScreen && m_pPane->IsSelected();
}

bool CRKPaneBase::CreateInPane(CWnd* pOwner, CXTPDockingPane* pPane, LPCWSTR pszTitleID) {
  if (!pOwner || !pPane) return false;
  if (!CreateEx(0, nullptr, u"", kPaneBaseStyle, CRect(0, 0, 0, 0), pOwner, static_cast<UINT>(pPane->GetID())))
    return false;
  SetPane(pPane);
  if (CRKResManager* resources = CRKResManager::Instance(); resources && pszTitleID)
    pPane->SetTitle(resources->GetString(pszTitleID));
  pPane->Attach(this);
  return true;
}

LRESULT CRKPaneBase::OnDockingPaneNotify(CWnd* pOwner, WPARAM wParam, LPARAM lParam, const PaneMaker& maker) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
      if (!pane || pane->GetChild() || !maker) return TRUE;
      CString titleID;
      CRKPaneBase* window = maker(pane, titleID);
      if (window && window->CreateInPane(pOwner, pane, titleID)) window->OnPaneShow();
      return TRUE;
    }
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return PaneBaseOnAction(reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam));
    default: return 0;
  }
}

CRKPaneBase* CRKPaneBase::PaneOf(const CXTPDockingPane* pPane) {
  return pPane ? dynamic_cast<CRKPaneBase*>(pPane->GetChild()) : nullptr;
}

// Strict focus: a pane's key is translated only while the main window
// itself has the focus, so that typing into the pane's own controls stays
// theirs.
BOOL CRKPaneBase::PreTranslateMessage(MSG* pMsg) {
  if (m_pHotKeys->TranslateAcceleratorW(AfxGetMainWnd(), pMsg, true, false, nullptr)) return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

int CRKPaneBase::GetContextID() const { return m_pPane ? m_pPane->GetID() : (m_hWnd ? GetDlgCtrlID() : 0); }

void CRKPaneBase::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = PaneBaseApp()) app->AppContext().SetContext(GetContextID());
}

// The hot keys go first: storing may take a while, and no key may reach a
// command of a pane that is going.
void CRKPaneBase::OnDestroy() {
  m_pHotKeys->Enable(false);
  Guarded([this] { StoreWorkspaceData(); }, __LINE__);
  CRKCommandBarsSiteBase::OnDestroy();
}
