// The thesaurus picker of the keywords window (see RKThesHierWnd.h).
#include "src/app/mdpanel/RKThesHierWnd.h"

#include "engine/metabase/VXThesaurus.h"
#include "gdi/AfxGdi.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"

BEGIN_MESSAGE_MAP(CRKThesHierWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CRKThesHierWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

void CRKThesHierWnd::SetKeywords(const std::vector<SKeyword>& keywords) {
  m_keywords = keywords;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CRKThesHierWnd::SelectElem(const CString& strElemID, int /*nReserved*/) {
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  VXThesaurus* thesaurus = container ? container->GetThesaurus() : nullptr;
  VXThesaurus::SElement* element = nullptr;
  if (!thesaurus || strElemID.IsEmpty() || !thesaurus->GetElem(strElemID, element)) return false;
  m_strSelected = strElemID;
  if (GetSafeHwnd()) Invalidate(FALSE);
  return true;
}

bool CRKThesHierWnd::GetSelectedElem(CString& strElemID) const {
  strElemID = m_strSelected;
  return !m_strSelected.IsEmpty();
}

void CRKThesHierWnd::OnAppEvent(const SAppEvent& /*event*/) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CRKThesHierWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKThesHierWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  dc.FillSolidRect(&client, container ? container->GetPalette().crControlBackground : RGB(255, 255, 255));
}
