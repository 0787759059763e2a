#include "gui/VXAutoCompleteListBox.h"

#include <algorithm>

#include "gui/RKPaintManager.h"
#include "gui/VXAutoCompleteEdit.h"

namespace {
constexpr int kAutoListTextIndent = 2;
constexpr int kAutoListMostLines = 3;
// The list lays items out as the edit draws them: wrapped at words, a line
// too long ended with an ellipsis (the drawing layer ends lines, not words).
constexpr UINT kAutoListTextFormat = DT_WORDBREAK | DT_END_ELLIPSIS;
}  // namespace

BEGIN_MESSAGE_MAP(VXAutoCompleteListBox, CListBox)
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

VXAutoCompleteListBox::VXAutoCompleteListBox(VXAutoCompleteEdit* pEdit) : m_pEdit(pEdit) {}

BOOL VXAutoCompleteListBox::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_VSCROLL;
  return CListBox::PreCreateWindow(cs);
}

int VXAutoCompleteListBox::AddItem(CDC* pDC, const CString& text) {
  const int index = AddString(text);
  if (index < 0) return index;
  CRect room;
  m_pEdit->GetClientRect(&room);
  room.right -= kAutoListTextIndent;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  RECT lineRoom = room, textRoom = room;
  const int line = paint.GetTextWidth(u"A", CRKPaintManager::FontNormal, kAutoListTextFormat, pDC, &lineRoom).cy;
  const int height = paint.GetTextWidth(text, CRKPaintManager::FontNormal, kAutoListTextFormat, pDC, &textRoom).cy;
  SetItemHeight(index, static_cast<UINT>(std::max(1, std::min(kAutoListMostLines * line, height))));
  return index;
}

void VXAutoCompleteListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const int item = static_cast<int>(lpDrawItemStruct->itemID);
  if (item < 0 || item >= GetCount()) return;
  if (!(lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return;
  const VXAutoCompleteEdit::SColors& colors = m_pEdit->Colors();
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  COLORREF back = colors.crBackground;
  COLORREF text = GetItemData(item) == kPrimaryHit ? colors.crText : colors.crSecondaryText;
  if (selected) {
    back = colors.crSelectedBackground;
    text = colors.crSelectedText;
  }
  if (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    dc.FillSolidRect(&rect, back);
    CRect textRect = rect;
    textRect.left += kAutoListTextIndent;
    CString label;
    GetText(item, label);
    const int mode = SetBkMode(dc.m_hDC, TRANSPARENT);
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, textRect, label, text, kAutoListTextFormat);
    SetBkMode(dc.m_hDC, mode);
  }
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) dc.DrawFocusRect(&rect);
  dc.Detach();
}

void VXAutoCompleteListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  CListBox::MeasureItem(lpMeasureItemStruct);
}

HBRUSH VXAutoCompleteListBox::CtlColor(CDC* pDC, UINT) {
  const VXAutoCompleteEdit::SColors& colors = m_pEdit->Colors();
  pDC->SetBkColor(colors.crBackground);
  pDC->SetTextColor(colors.crText);
  return static_cast<HBRUSH>(colors.brBackground.m_hObject);
}

void VXAutoCompleteListBox::PostToEdit(WPARAM wParam, LPARAM lParam) {
  if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->PostMessage(REGMSG, wParam, lParam);
}

void VXAutoCompleteListBox::OnChar(UINT nChar, UINT, UINT) {
  Default();
  if (nChar == VK_TAB || nChar == VK_RETURN) {
    const int selected = GetCurSel();
    if (selected != LB_ERR) PostToEdit(kAccept, selected);
  } else if (nChar == VK_ESCAPE) {
    PostToEdit(kCancel, 0);
  }
}

void VXAutoCompleteListBox::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) {
    PostToEdit(kCancel, 0);
    return;
  }
  Default();
}

void VXAutoCompleteListBox::OnLButtonDown(UINT, CPoint point) {
  Default();
  BOOL outside = TRUE;
  const UINT item = ItemFromPoint(point, outside);
  if (!outside) PostToEdit(kAccept, static_cast<LPARAM>(item));
}

UINT VXAutoCompleteListBox::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }
