// The toolkit's colour picker button (ui/XTPColorPicker.h); its popup is
// XTPColorPopup.cpp.
#include "ui/XTPColorPicker.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "ui/Mouse.h"
#include "ui/XTPDrawHelpers.h"

namespace {

// The drop-down arrow's column at the right of the face.
constexpr int kColorPickerArrowWidth = 9;

// CLR_DEFAULT and CLR_NONE are markers rather than colours to paint, so DrawItem leaves the swatch
// out for them.
bool ColorPickerShowsColour(COLORREF clr) { return clr != CLR_DEFAULT && clr != CLR_NONE; }

}  // namespace

BEGIN_MESSAGE_MAP(CXTPColorPicker, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_MESSAGE(CPN_XTP_SELENDOK, OnSelEndOK)
END_MESSAGE_MAP()

CXTPColorPicker::CXTPColorPicker() = default;

BOOL CXTPColorPicker::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The button type is one value in the low bits, not a set of flags, so the caller's type is
  // cleared first: BS_GROUPBOX (0x07) or'ed with BS_OWNERDRAW (0x0B) would give 0x0F.
  return CButton::Create(lpszCaption, (dwStyle & ~DWORD{BS_TYPEMASK}) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

// A dialog's push button becomes the picker's owner-drawn face.
void CXTPColorPicker::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  if ((GetButtonStyle() & BS_TYPEMASK) != BS_OWNERDRAW) SetButtonStyle(BS_OWNERDRAW);
}

// Works before the window exists, and tells the parent nothing; the notice goes out from
// OnSelEndOK alone.
void CXTPColorPicker::SetColor(COLORREF clr) {
  m_clrSelected = clr;
  if (m_hWnd) Invalidate(FALSE);
}

BOOL CXTPColorPicker::IsPopupWindowVisible() const { return m_bPopupActive; }

void CXTPColorPicker::OnClicked() { ShowPopupWindow(); }

void CXTPColorPicker::ShowPopupWindow() {
  if (m_bPopupActive || !m_hWnd) return;
  CRect button;
  GetWindowRect(&button);
  auto* popup = new CXTPColorPopup(TRUE);
  // Set before Create, because the popup takes the focus there and its WM_DESTROY clears this
  // flag. Set afterwards, the flag could stay TRUE for a popup already gone and block the next
  // one.
  m_bPopupActive = TRUE;
  if (!popup->Create(button, this, m_dwPopup, m_clrSelected, m_clrDefault)) {
    m_bPopupActive = FALSE;
    delete popup;
  }
  Invalidate(FALSE);
}

// The popup's choice arrives in wParam. The colour is stored before the parent hears of it, so a
// handler that asks the picker for its colour gets the new one.
LRESULT CXTPColorPicker::OnSelEndOK(WPARAM wParam, LPARAM) {
  SetColor(static_cast<COLORREF>(static_cast<DWORD>(wParam)));
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CPN_XTP_SELENDOK), reinterpret_cast<LPARAM>(m_hWnd));
  return 0;
}

void CXTPColorPicker::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  CDC dc;
  // The DC is only borrowed: the Detach at the end keeps CDC's destructor from deleting it, so a
  // return added in between must detach too.
  dc.Attach(lpDrawItemStruct->hDC);
  const CRect face(lpDrawItemStruct->rcItem);
  const bool disabled = (lpDrawItemStruct->itemState & ODS_DISABLED) != 0;
  const bool pushed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0 || m_bPopupActive;
  dc.FillSolidRect(&face, GetSysColor(COLOR_BTNFACE));
  CXTPDrawHelpers::DrawOfficeBorder(&dc, face);
  CRect inner = face;
  inner.DeflateRect(3, 3);
  if (pushed) inner.OffsetRect(1, 1);
  const COLORREF ink = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // The arrow points down, in the middle of its column.
  const int arrowLeft = inner.right - kColorPickerArrowWidth + 1, middle = (inner.top + inner.bottom) / 2;
  CXTPDrawHelpers::Triangle(&dc, CPoint(arrowLeft, middle - 1), CPoint(arrowLeft + 6, middle - 1),
                            CPoint(arrowLeft + 3, middle + 2), ink);
  // For a face of 100 by 24, inner runs from 3 to 97 and the arrow from 89 to 95; the right edge
  // then falls to 86. With a caption, the 18 pixel swatch starts at 68 and the text ends at 66.
  inner.right -= kColorPickerArrowWidth + 2;
  CString caption;
  GetWindowText(caption);
  CRect swatch = inner;
  if (!caption.IsEmpty()) {
    // The caption on the left; the colour in a square on its right.
    swatch.left = std::max(inner.left, inner.right - inner.Height());
    CRect text(inner.left, inner.top, swatch.left - 2, inner.bottom);
    HGDIOBJ oldFont = nullptr;
    if (auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0))) oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    dc.SetTextColor(ink);
    ::DrawTextW(dc, caption, caption.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (oldFont) ::SelectObject(dc, oldFont);
  }
  if (!disabled && ColorPickerShowsColour(m_clrSelected)) {
    dc.FillSolidRect(&swatch, GetSysColor(COLOR_GRAYTEXT));
    swatch.DeflateRect(1, 1);
    dc.FillSolidRect(&swatch, m_clrSelected);
  }
  if (lpDrawItemStruct->itemState & ODS_FOCUS) {
    CRect focus = face;
    focus.DeflateRect(2, 2);
    dc.DrawFocusRect(&focus);
  }
  dc.Detach();
}
