// The keyword lists of the keywords window (see RKControlKWList.h).
#include "src/app/mdpanel/RKControlKWList.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"

BEGIN_MESSAGE_MAP(CRKControlKWList, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CRKControlKWList::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

void CRKControlKWList::SetItems(const std::vector<VXThesaurus::SHistoryItem>& items) {
  m_items = items;
  Reload();
}

void CRKControlKWList::Reload() {
  CString filter = m_strFilter;
  filter.MakeUpper();
  std::vector<CString> carried;
  if (m_nIndex == eSuggestions && m_pOwner) m_pOwner->GetKeywords(carried);
  m_shown.clear();
  for (const VXThesaurus::SHistoryItem& item : m_items) {
    const CString text = item.Keyword.Value();
    if (m_nIndex == eSuggestions && std::find(carried.begin(), carried.end(), text) != carried.end()) continue;
    CString upper = text;
    upper.MakeUpper();
    if (!filter.IsEmpty() && upper.Find(filter) < 0) continue;
    m_shown.push_back(text);
  }
  Refresh(false);
}

void CRKControlKWList::Refresh(bool /*bRecalc*/) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRKControlKWList::SetFilter(const CString& strFilter) {
  if (m_strFilter == strFilter) return;
  m_strFilter = strFilter;
  Reload();
}

void CRKControlKWList::Activate(bool bActive) {
  m_bActive = bActive;
  if (bActive) Reload();
}

void CRKControlKWList::OnAppEvent(const SAppEvent& /*event*/) { Refresh(false); }

BOOL CRKControlKWList::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlKWList::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  dc.FillSolidRect(&client, container ? container->GetPalette().crControlBackground : RGB(255, 255, 255));
  const COLORREF colour = container ? container->GetPalette().crControlText : RGB(0, 0, 0);
  int y = 1;
  for (const CString& text : m_shown) {
    CRect row(client.left + 4, y, client.right - 2, y + kRowHeight);
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, row, text, colour,
                                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += kRowHeight;
    if (y >= client.bottom) break;
  }
}

void CRKControlKWList::OnLButtonDblClk(UINT /*nFlags*/, CPoint point) {
  const int row = (point.y - 1) / kRowHeight;
  if (row < 0 || row >= static_cast<int>(m_shown.size()) || !m_pOwner) return;
  m_pOwner->AddKeywords(m_shown[static_cast<size_t>(row)], true, nullptr);
}
