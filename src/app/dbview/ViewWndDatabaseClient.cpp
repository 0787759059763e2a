// CViewWndDatabaseClient: the tab control of the database view's area, its
// clients' activation and the focus it reports to the view.
#include "src/app/dbview/ViewWndDatabaseClient.h"

#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "ui/CommonCtrls.h"
#include "ui/XTPTabControl.h"

IMPLEMENT_DYNCREATE(CViewWndDatabaseClient, CWnd)

BEGIN_MESSAGE_MAP(CViewWndDatabaseClient, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CViewWndDatabaseClient::CViewWndDatabaseClient(CViewWndDatabase* pView) : m_pView(pView) {}

// The clients' windows go with the area's; an area deleted with its window
// still up takes it down first, so no client outlives its window's parent.
CViewWndDatabaseClient::~CViewWndDatabaseClient() {
  if (m_hWnd) DestroyWindow();
  m_clients.clear();
}

void CViewWndDatabaseClient::SetView(CViewWndDatabase* pView, int nCellIndex) {
  m_pView = pView;
  m_nCellIndex = nCellIndex;
}

int CViewWndDatabaseClient::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pTabs = std::make_unique<CXTPTabControl>();
  if (!m_pTabs->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, kIDTabs))
    return -1;
  m_pTabs->GetPaintManager()->SetPosition(xtpTabPositionTop);
  return 0;
}

void CViewWndDatabaseClient::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_pTabs && m_pTabs->m_hWnd) m_pTabs->MoveWindow(0, 0, cx, cy);
}

bool CViewWndDatabaseClient::AddClientTab(std::unique_ptr<CViewWndClientBase> pClient, UINT nID, LPCWSTR pszCaption) {
  if (!pClient || !m_pTabs || !m_pTabs->m_hWnd) return false;
  if (!pClient->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pTabs.get(), nID)) return false;
  CViewWndClientBase* client = pClient.get();
  m_clients.push_back(std::move(pClient));
  m_pTabs->InsertItem(m_pTabs->GetItemCount(), pszCaption, client->m_hWnd);
  if (m_pTabs->GetItemCount() == 1) {
    m_pTabs->SetCurSel(0);
    TellActivated(client, true);
  }
  return true;
}

CViewWndClientBase* CViewWndDatabaseClient::GetActiveClient() const {
  return m_pTabs ? GetClient(m_pTabs->GetCurSel()) : nullptr;
}

CViewWndClientBase* CViewWndDatabaseClient::GetClient(int nIndex) const {
  const CXTPTabManagerItem* item = m_pTabs ? m_pTabs->GetItem(nIndex) : nullptr;
  if (!item) return nullptr;
  for (const auto& client : m_clients)
    if (client->m_hWnd == item->GetHandle()) return client.get();
  return nullptr;
}

int CViewWndDatabaseClient::GetClientCount() const { return m_pTabs ? m_pTabs->GetItemCount() : 0; }

void CViewWndDatabaseClient::ActivateClientTab(CViewWndClientBase* pClient, bool bActivate) {
  for (int i = 0; i < GetClientCount(); ++i) {
    if (GetClient(i) != pClient) continue;
    CViewWndClientBase* old = GetActiveClient();
    if (old != pClient) {
      if (old) TellActivated(old, false);
      m_pTabs->SetCurSel(i);
      TellActivated(pClient, true);
    }
    if (bActivate) pClient->ReloadFileWnd(false);
    return;
  }
}

void CViewWndDatabaseClient::OnAppEvent(SAppEvent& event) {
  for (const auto& client : m_clients) client->OnAppEvent(event);
}

void CViewWndDatabaseClient::TellActivated(CViewWndClientBase* pClient, bool bActive) {
  pClient->ActivateClient(bActive);
  if (m_pView) m_pView->OnClientActivated(pClient, bActive);
}

// The tab control tells the user's choice of a tab: the change is always
// allowed (0).
BOOL CViewWndDatabaseClient::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || header->idFrom != kIDTabs) return CWnd::OnNotify(wParam, lParam, pResult);
  CViewWndClientBase* client = GetActiveClient();
  if (client && header->code == static_cast<UINT>(TCN_SELCHANGING)) TellActivated(client, false);
  if (client && header->code == static_cast<UINT>(TCN_SELCHANGE)) TellActivated(client, true);
  if (pResult) *pResult = 0;
  return TRUE;
}

int CViewWndDatabaseClient::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  if (m_pView) m_pView->OnClientMouseActivate(this);
  return result;
}
