// CRKPaneFormViewBase: the panel colours of the panes' forms and their
// buttons, the form's creation in a pane and its template's size.
#include "src/app/panes/RKPaneFormViewBase.h"

#include "gdi/WinGdi.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kPaneFormStyle = WS_CHILD | WS_VISIBLE;
// The preferences' own defaults, for a form shown without the program.
constexpr COLORREF kPaneFormBackground = RGB(50, 50, 50), kPaneFormText = RGB(192, 192, 192);
// "No colour" in a colour preference.
constexpr COLORREF kPaneFormNoColor = COLORREF(0xFFFFFFFF);

COLORREF PaneFormBackground() { return CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kPaneFormBackground); }
COLORREF PaneFormText() { return CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kPaneFormText); }

}  // namespace

COLORREF CRKPaneFormViewBase::CFFBButton::GetButtonTextColor() {
  const COLORREF text = PaneFormText();
  return text == kPaneFormNoColor ? CXTPButton::GetButtonTextColor() : text;
}

COLORREF CRKPaneFormViewBase::CFFBButton::GetButtonBackColor() { return PaneFormBackground(); }

BEGIN_MESSAGE_MAP(CRKPaneFormViewBase, VXRMFormView)
ON_WM_SIZE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRKPaneFormViewBase::CRKPaneFormViewBase(UINT nTemplateID, VXResManager* pResManager, const CString& strDialogID,
                                         CWnd* pParent)
    : VXRMFormView(nTemplateID, pResManager, strDialogID, pParent), m_nTemplateID(nTemplateID) {
  UpdateBrush();
}

CRKPaneFormViewBase::~CRKPaneFormViewBase() = default;

BOOL CRKPaneFormViewBase::CreateInPane(CWnd* pParent) {
  return Create(nullptr, nullptr, kPaneFormStyle, CRect(0, 0, 0, 0), pParent, m_nTemplateID);
}

CSize CRKPaneFormViewBase::GetTemplateSize() {
  CDialogTemplate dialogTemplate;
  SIZE size{0, 0};
  if (dialogTemplate.Load(MAKEINTRESOURCEW(m_nTemplateID))) dialogTemplate.GetSizeInPixels(&size);
  return CSize(size.cx, size.cy);
}

void CRKPaneFormViewBase::UpdateBrush() {
  m_brBackground.DeleteObject();
  m_brBackground.CreateSolidBrush(PaneFormBackground());
}

// Laid out controls leave stale pieces of the panel colour behind; the
// whole form paints again, without an erase that would flicker.
void CRKPaneFormViewBase::OnSize(UINT nType, int cx, int cy) {
  VXRMFormView::OnSize(nType, cx, cy);
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

// The toolkit's buttons paint with the text colour their own query gives:
// a form's button keeps the standard controls' colour while 1010 holds
// none.
HBRUSH CRKPaneFormViewBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  pDC->SetBkColor(PaneFormBackground());
  pDC->SetTextColor(PaneFormText());
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  if (auto* button = dynamic_cast<CXTPButton*>(pWnd)) {
    const COLORREF own = button->GetButtonTextColor();
    pDC->SetTextColor(own == kPaneFormNoColor ? ::GetSysColor(COLOR_WINDOWTEXT) : own);
  }
  return GetBackgroundBrush();
}
