// CViewWndDatabaseClient: opening and closing the Result tabs. A closing
// goes back to the tab the closed Result tab was opened from, found again
// by its control id, else to the last tab; the client that was shown and
// goes is told so before it goes, so the view never keeps it.
#include <algorithm>

#include "base/VXNLS.h"
#include "engine/query/RKQuery.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"

CViewWndClientResults* CViewWndDatabaseClient::OpenResultTab(CViewWndClientBase* pSource, const CRKQuery& query,
                                                            int nKind, bool bSelect) {
  if (!m_pTabs || !m_pTabs->m_hWnd) return nullptr;
  CRKBusyScope busy(true, false, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_INITVIEW_RESULT");
  const int number = m_nNextResultId - (kFirstResultId - 1);
  auto result = std::make_unique<CViewWndClientResults>(this, pSource, query, nKind, number);
  const UINT id = static_cast<UINT>(m_nNextResultId);
  if (!result->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pTabs.get(), id)) return nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  CString caption = resources->GetString(u"VXR_VIEW_DBVIEW_TABNAME_RESULT");
  if (!query.Name().IsEmpty()) caption += u" '" + query.Name() + u"'";
  caption += u" [" + VXNLS::Instance().Formatter().Number(static_cast<__int64>(number)) + u"]";
  CXTPTabManagerItem* item = m_pTabs->InsertItem(m_pTabs->GetItemCount(), caption, result->m_hWnd, kImageResult);
  result->SetOwner(this);
  if (item) {
    item->SetTooltip(resources->GetString(u"VXR_VIEW_DBVIEW_TABNAME_RESULT_TIP"));
    item->SetClosable(TRUE);
  }
  CViewWndClientResults* made = result.get();
  m_results.push_back(std::move(result));
  if (bSelect) SelectTab(m_pTabs->GetItemCount() - 1);
  ++m_nNextResultId;
  RKSetStatusText(u"");
  return made;
}

void CViewWndDatabaseClient::CloseResultTabs(CViewWndClientResults* pClose, CViewWndClientResults* pKeep) {
  std::vector<CViewWndClientResults*> going;
  for (const auto& result : m_results)
    if (pClose ? result.get() == pClose : result.get() != pKeep) going.push_back(result.get());
  if (going.empty() || !m_pTabs || !m_pTabs->m_hWnd) return;
  CWaitCursor wait;
  CViewWndClientBase* shown = GetActiveClient();
  m_bClosing = true;
  // Closing them all goes to the last tab; otherwise the source of the
  // last closed tab that still has one.
  int source = 0;
  for (CViewWndClientResults* result : going) {
    if (result == shown) {
      TellActivated(result, false);
      shown = nullptr;
    }
    m_pTabs->DeleteItem(TabOf(result));
    if ((pClose || pKeep) && TabOfControlId(result->GetSourceId()) >= 0) source = result->GetSourceId();
    RemoveResult(result);
  }
  m_bClosing = false;
  if (m_results.empty()) m_nNextResultId = kFirstResultId;
  ReturnToSource(source);
}

// The tab to show after a closing; the client shown before, when it stayed,
// goes inactive first.
bool CViewWndDatabaseClient::ReturnToSource(int nSourceId) {
  const int found = TabOfControlId(nSourceId);
  const int target = found >= 0 ? found : GetClientCount() - 1;
  const int current = m_pTabs->GetCurSel();
  if (target == current) return found >= 0;
  if (CViewWndClientBase* old = GetActiveClient()) TellActivated(old, false);
  m_pTabs->SetCurSel(target);
  if (CViewWndClientBase* now = GetActiveClient()) TellActivated(now, true);
  return found >= 0;
}

void CViewWndDatabaseClient::RemoveResult(CViewWndClientResults* pResult) {
  auto at = std::find_if(m_results.begin(), m_results.end(), [&](const auto& r) { return r.get() == pResult; });
  if (at == m_results.end()) return;
  if ((*at)->m_hWnd) (*at)->DestroyWindow();
  m_results.erase(at);
}

void CViewWndDatabaseClient::CloseResultTab(const CXTPTabManagerItem* pItem) {
  if (!pItem) return;
  for (const auto& result : m_results)
    if (result->m_hWnd == pItem->GetHandle()) return CloseResultTabs(result.get(), nullptr);
}

bool CViewWndDatabaseClient::CloseResultTabByNumber(int nNumber) {
  for (const auto& result : m_results) {
    if (result->GetNumber() != nNumber) continue;
    CloseResultTabs(result.get(), nullptr);
    return true;
  }
  return false;
}
