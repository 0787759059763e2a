// CRKControlEdit (see RKControlEdit.h): the edit's colours from its control.
#include "src/app/mdpanel/RKControlEdit.h"

#include "src/app/mdpanel/RKControlBase.h"

// Routes both colour messages, the edit's own and the reflected one, through ControlColors, which
// reads the colours from the control afresh each time.
BEGIN_MESSAGE_MAP(CRKControlEdit, CRKControlEditBase)
ON_WM_CTLCOLOR()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CRKControlEdit::CRKControlEdit(CRKControlBase* pControl) : m_pControl(pControl) {}

CRKControlEdit::~CRKControlEdit() = default;

HBRUSH CRKControlEdit::ControlColors(CDC* pDC) {
  // Without a control the device context is left untouched and a null brush is the answer.
  if (!m_pControl) return nullptr;
  pDC->SetBkColor(m_pControl->GetBackColor());
  pDC->SetTextColor(m_pControl->GetTextColor());
  CBrush* brush = m_pControl->GetBackBrush();
  return brush ? static_cast<HBRUSH>(brush->GetSafeHandle()) : nullptr;
}

HBRUSH CRKControlEdit::OnCtlColor(CDC* pDC, CWnd*, UINT) { return ControlColors(pDC); }

HBRUSH CRKControlEdit::CtlColor(CDC* pDC, UINT) { return ControlColors(pDC); }
