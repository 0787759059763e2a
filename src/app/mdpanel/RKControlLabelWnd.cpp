// The label row's child window (see RKControlLabelWnd.h).
#include "src/app/mdpanel/RKControlLabelWnd.h"

#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlRating.h"
#include "src/app/settings/AppSettings.h"
#include "ui/XTPToolTip.h"

CRKControlLabelWnd::CRKControlLabelWnd(CRKControlLabel* pOwner)
    : CRKControlValueWnd(pOwner), m_pToolTipContext(std::make_unique<CXTPToolTipContext>()) {
  // The tooltip context already exists here, so without a COrvidaApp or its settings it simply
  // keeps its defaults.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr)
    settings->InitToolTipContext(m_pToolTipContext.get(), false);
}

CRKControlLabelWnd::~CRKControlLabelWnd() = default;

void CRKControlLabelWnd::DrawValue(CDC* pDC, CPoint shift) {
  // The downcast holds because the constructor accepts only a CRKControlLabel as owner.
  static_cast<CRKControlLabel*>(m_pOwner)->DrawValue(pDC, shift);
}

// Returns the item's index, or -1 with rect and strText left untouched.
int CRKControlLabelWnd::GetToolTipAt(CPoint point, CRect& rect, CString& strText) const {
  auto* owner = static_cast<CRKControlLabel*>(m_pOwner);
  const int index = owner->ItemAt(ToPanel(point));
  if (index < 0) return -1;
  // Cells lie in panel coordinates but the caller needs client ones: if the client origin maps to
  // (0, 40), a cell top of 55 becomes 15.
  const CPoint origin = ToPanel(CPoint(0, 0));
  rect = owner->CellRect(index);
  rect.OffsetRect(-origin.x, -origin.y);
  strText = owner->GetItems()[static_cast<size_t>(index)].strText;
  return index;
}

INT_PTR CRKControlLabelWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRect rect;
  CString text;
  const int index = GetToolTipAt(point, rect, text);
  if (index < 0) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, rect, index, text);
  // The index doubles as the hit code, so moving to another cell counts as a new tool.
  return index;
}

BOOL CRKControlLabelWnd::PreTranslateMessage(MSG* pMsg) {
  // Runs before the base class, which may consume the message; only the base's result is returned.
  m_pToolTipContext->FilterToolTipMessage(this, pMsg);
  return CRKControlValueWnd::PreTranslateMessage(pMsg);
}
