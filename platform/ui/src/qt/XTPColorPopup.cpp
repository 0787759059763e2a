// The colour picker's palette popup (ui/XTPColorPicker.h): its entries'
// layout, drawing, the pointer's and the keys' choice, and the colour
// dialog behind "More Colors...".
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "gdi/AfxGdi.h"
#include "ui/ColorFontDialogs.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPColorPicker.h"
#include "ui/XTPDrawHelpers.h"

namespace {

// Shows a small window under the picker with a top entry, a grid of colour cells and, on request,
// an entry that opens the colour dialog. Layout builds one list of entries with their rectangles,
// and drawing, hit testing and key movement all work from that list by index. The pointer and the
// keys share one hot index, which a mouse release or Enter passes on to Choose. Choose closes the
// window first and then sends the colour to the picker as CPN_XTP_SELENDOK; Escape or losing the
// focus closes it with nothing sent.
constexpr int kColorPopupMargin = 4;
constexpr int kColorPopupCell = 18;
constexpr int kColorPopupColumns = 8;
constexpr int kColorPopupTextHeight = 22;

// The Office palette, row by row (CPS_XTP_EXTENDED).
constexpr COLORREF kColorPopupExtended[] = {
    RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),      RGB(0, 51, 102),
    RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),    RGB(128, 0, 0),     RGB(255, 102, 0),
    RGB(128, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
    RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(153, 153, 153), RGB(255, 0, 255),
    RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 204, 255),
    RGB(153, 51, 102),  RGB(192, 192, 192), RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153),
    RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255)};
// The 16 colours of the standard palette.
constexpr COLORREF kColorPopupStandard[] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// The colour dialog at the picker's colour (black when it holds none); the
// colour chosen, or false after a cancel.
bool ColorPopupAskMoreColours(HWND picker, COLORREF current, COLORREF* chosen) {
  // The two marker values are no RGB colours, so the dialog can't start from them.
  const bool none = current == CLR_DEFAULT || current == CLR_NONE;
  CColorDialog dialog(none ? RGB(0, 0, 0) : current, CC_FULLOPEN, CWnd::FromHandle(picker));
  if (dialog.DoModal() != IDOK) return false;
  *chosen = dialog.GetColor();
  return true;
}

// A frame of one pixel in the colour around the rectangle's inside edge.
void ColorPopupFrame(CDC& dc, const CRect& rect, COLORREF clr) {
  dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, clr);
  dc.FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, clr);
  dc.FillSolidRect(rect.left, rect.top, 1, rect.Height(), clr);
  dc.FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), clr);
}

}  // namespace

CXTPColorPopup::CXTPColorPopup(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CXTPColorPopup::~CXTPColorPopup() = default;

// Rebuilds the list from the flags, in the order top entry, cells, then the optional last entry.
// The top entry is always there, so the list is never empty afterwards, and the first cell has
// index 1. MoveHot depends on this order.
void CXTPColorPopup::Layout(DWORD dwPopup, COLORREF clrDefault) {
  m_entries.clear();
  const int width = kColorPopupColumns * kColorPopupCell;
  int y = kColorPopupMargin;
  const bool noFill = (dwPopup & CPS_XTP_NOFILL) != 0;
  // The top entry's colour is what gets sent when it is chosen: CLR_NONE for "No Fill", otherwise
  // the caller's default colour.
  m_entries.push_back({EntryKind::Top, noFill ? CLR_NONE : clrDefault, noFill ? u"No Fill" : u"Automatic",
                       CRect(kColorPopupMargin, y, kColorPopupMargin + width, y + kColorPopupTextHeight)});
  y += kColorPopupTextHeight + kColorPopupMargin;
  const bool extended = (dwPopup & CPS_XTP_EXTENDED) != 0;
  const COLORREF* palette = extended ? kColorPopupExtended : kColorPopupStandard;
  const int count = extended ? static_cast<int>(std::size(kColorPopupExtended)) : static_cast<int>(std::size(kColorPopupStandard));
  for (int i = 0; i < count; ++i) {
    const int x = kColorPopupMargin + (i % kColorPopupColumns) * kColorPopupCell;
    const int top = y + (i / kColorPopupColumns) * kColorPopupCell;
    m_entries.push_back({EntryKind::Cell, palette[i], CString(), CRect(x, top, x + kColorPopupCell, top + kColorPopupCell)});
  }
  // Rounds up to whole rows: 40 cells give 47 / 8 = 5 rows, so y goes from 30 to 30 + 90 + 4 =
  // 124. The 16 standard cells take 2 rows and give 70.
  y += (count + kColorPopupColumns - 1) / kColorPopupColumns * kColorPopupCell + kColorPopupMargin;
  if (dwPopup & CPS_XTP_MORECOLORS)
    m_entries.push_back({EntryKind::More, CLR_DEFAULT, u"More Colors...",
                         CRect(kColorPopupMargin, y, kColorPopupMargin + width, y + kColorPopupTextHeight)});
}

BOOL CXTPColorPopup::Create(const CRect& rcButton, CWnd* pParentWnd, DWORD dwPopup, COLORREF clrColor,
                            COLORREF clrDefault) {
  if (!pParentWnd || !pParentWnd->m_hWnd || m_hWnd) return FALSE;
  m_picker = pParentWnd->m_hWnd;
  m_current = clrColor;
  Layout(dwPopup, clrDefault);
  // The last entry reaches lowest, so its bottom sets the window's height. With the extended
  // palette and the dialog's entry that is 146, which makes a window of 152 by 150.
  const CRect last = m_entries.back().rect;
  CRect at(rcButton.left, rcButton.bottom, rcButton.left + kColorPopupColumns * kColorPopupCell + 2 * kColorPopupMargin,
           rcButton.bottom + last.bottom + kColorPopupMargin);
  // The entry of the colour held is the one the keys start from.
  m_hot = 0;
  // The loop runs on after a match, so the last one wins: with black both as default and as held
  // colour, the keys start from the black cell, not from the top entry.
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].kind != EntryKind::More && m_entries[i].color == clrColor) m_hot = static_cast<int>(i);
  CWnd* owner = CWnd::FromHandle(::GetAncestor(m_picker, GA_ROOT));
  // The entries and the hot index must be ready by now, since the window is created visible and
  // its painting reads them.
  if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"", WS_POPUP | WS_VISIBLE, at, owner, 0)) return FALSE;
  ::SetFocus(m_hWnd);
  return TRUE;
}

// Takes effect only once Layout has filled the list, and a later Layout puts the standard text
// back. A null text leaves the entry blank.
void CXTPColorPopup::SetTopEntryText(LPCWSTR lpszText) {
  if (m_entries.empty()) return;
  m_entries.front().text = lpszText ? lpszText : u"";
  if (m_hWnd) Invalidate(FALSE);
}

// Gives -1 for a point on the margin or outside the window; SetHot and Choose both accept that
// value.
int CXTPColorPopup::EntryAt(CPoint point) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].rect.PtInRect(point)) return static_cast<int>(i);
  return -1;
}

void CXTPColorPopup::SetHot(int entry) {
  if (entry == m_hot) return;
  m_hot = entry;
  Invalidate(FALSE);
}

// Left and right step through the entries; up and down move a row of the
// palette (one entry above or below it).
void CXTPColorPopup::MoveHot(int step) {
  const int count = static_cast<int>(m_entries.size());
  if (!count) return;
  // With no hot entry, any arrow key starts at the top entry.
  int next = m_hot < 0 ? 0 : m_hot + step;
  if (std::abs(step) > 1 && m_hot >= 0) {
    const bool fromCell = m_entries[static_cast<size_t>(m_hot)].kind == EntryKind::Cell;
    // A row step holds only from cell to cell: from 3, down gives 11. Otherwise it shrinks to a
    // single step: in the standard palette, down from cell 16 would give 24, past the end, so it
    // goes to 17, the dialog's entry if present.
    if (!fromCell || next < 0 || next >= count || m_entries[static_cast<size_t>(next)].kind != EntryKind::Cell)
      next = m_hot + (step > 0 ? 1 : -1);
    if (!fromCell && step > 0 && m_entries[static_cast<size_t>(m_hot)].kind == EntryKind::Top) next = m_hot + 1;
  }
  // The ends don't wrap: up or left on the top entry gives -1, which becomes 0 again.
  SetHot(std::clamp(next, 0, count - 1));
}

void CXTPColorPopup::Close() {
  // Destroying takes the focus away, which closes again.
  if (!m_hWnd || m_closing) return;
  m_closing = true;
  DestroyWindow();
}

// The popup goes first (with it, with bAutoDelete, this object): only what
// was copied here is used afterwards.
void CXTPColorPopup::Choose(int entry) {
  if (entry < 0 || entry >= static_cast<int>(m_entries.size())) return;
  const Entry chosen = m_entries[static_cast<size_t>(entry)];
  const HWND picker = m_picker;
  const COLORREF current = m_current;
  Close();
  COLORREF colour = chosen.color;
  // For the dialog's entry, the colour in the list is only a placeholder that the dialog's answer
  // replaces. After a cancel nothing is sent, and the picker keeps its colour.
  if (chosen.kind == EntryKind::More && !ColorPopupAskMoreColours(picker, current, &colour)) return;
  // The picker may have been destroyed while the dialog was open, so its handle is checked again.
  // The cast through DWORD keeps CLR_NONE at 32 bits, as OnSelEndOK reads it.
  if (::IsWindow(picker)) ::SendMessageW(picker, CPN_XTP_SELENDOK, static_cast<WPARAM>(static_cast<DWORD>(colour)), 0);
}

void CXTPColorPopup::Paint() {
  CPaintDC paint(this);
  CDC* pDC = &paint;
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  CXTPDrawHelpers::DrawOfficeBorder(pDC, client);
  HGDIOBJ oldFont = ::SelectObject(*pDC, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(*pDC, TRANSPARENT);
  pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    // The held colour is framed along with the hot entry, so two or more frames can show at once.
    // The dialog's entry is left out because its CLR_DEFAULT would match a picker that holds that
    // value.
    const bool held = e.kind != EntryKind::More && e.color == m_current;
    if (static_cast<int>(i) == m_hot || held) ColorPopupFrame(*pDC, e.rect, GetSysColor(COLOR_HIGHLIGHT));
    if (e.kind == EntryKind::Cell) {
      CRect swatch = e.rect;
      swatch.DeflateRect(3, 3);
      ColorPopupFrame(*pDC, swatch, GetSysColor(COLOR_GRAYTEXT));
      swatch.DeflateRect(1, 1);
      pDC->FillSolidRect(&swatch, e.color);
      continue;
    }
    CRect text = e.rect;
    ::DrawTextW(*pDC, e.text, e.text.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  ::SelectObject(*pDC, oldFont);
}

LRESULT CXTPColorPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Worked out for each message, but it means a position only in the mouse cases below.
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_MOUSEMOVE:
      // Off the entries the hot index becomes -1, and Enter then chooses nothing and leaves the
      // popup open.
      SetHot(EntryAt(point));
      return 0;
    case WM_LBUTTONUP:
      // Choosing may delete this object: nothing follows it.
      Choose(EntryAt(point));
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_ESCAPE: Close(); return 0;
        case VK_RETURN: Choose(m_hot); return 0;
        case VK_LEFT: MoveHot(-1); return 0;
        case VK_RIGHT: MoveHot(1); return 0;
        case VK_UP: MoveHot(-kColorPopupColumns); return 0;
        case VK_DOWN: MoveHot(kColorPopupColumns); return 0;
        default: break;
      }
      break;
    // Claims the arrows, Enter and Escape, which dialog key handling would otherwise use for
    // itself.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KILLFOCUS:
      // The user went elsewhere: the popup closes without a choice.
      Close();
      return 0;
    case WM_DESTROY:
      // Every way of closing passes here, so this is where the picker is released to open another
      // popup. Create takes any CWnd as parent, hence the cast that may give null.
      if (auto* picker = dynamic_cast<CXTPColorPicker*>(CWnd::FromHandlePermanent(m_picker))) {
        picker->m_bPopupActive = FALSE;
        picker->Invalidate(FALSE);
      }
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The base class goes first, because no member may be touched after the delete. With m_bAutoDelete
// set, the object must have come from new.
void CXTPColorPopup::PostNcDestroy() {
  CWnd::PostNcDestroy();
  if (m_bAutoDelete) delete this;
}
