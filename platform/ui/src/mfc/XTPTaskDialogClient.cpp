// The toolkit's task dialog, its client: the parts it makes, their layout,
// the progress bar's and the markup texts' painting (ui/XTPTaskDialog.h).
// The window's life is in XTPTaskDialogFrame.cpp.
#include <algorithm>
#include <cstdint>
#include <string>

#include "gdi/AfxGdi.h"
#include "gdi/ShellIcons.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/XTPTaskDialog.h"

// A text part and the markup it shows instead of its static (null: plain).
struct CXTPTaskDialogClient::Part {
  // Stays 0 until PrepareMarkup fills the slot with markup enabled.
  int id = 0;
  // A reference held by the client, given up in PrepareMarkup and in the destructor.
  CXTPMarkupUIElement* element = nullptr;
  // Client coordinates, set by LayoutParts. An empty rectangle keeps PaintClient from drawing the
  // text.
  RECT rect{};
};

namespace {

// The texts parts in the order the markup table keeps them.
constexpr int kTaskDialogTextIds[] = {kTaskDialogMainInstructionId, kTaskDialogContentId, kTaskDialogExpandedId,
                                      kTaskDialogFooterId};
constexpr size_t kTaskDialogTextCount = sizeof(kTaskDialogTextIds) / sizeof(kTaskDialogTextIds[0]);

// Windows' order of the common buttons on the row.
struct TaskDialogCommonButton {
  // The bit tested in the dialog's set of common buttons.
  int flag;
  // Both the child window's id and the result when this button closes the dialog.
  int id;
  const char16_t* label;
};
// The table's order counts twice: the buttons are created in it, which sets the tab order, and
// LayoutParts places them in it from left to right.
constexpr TaskDialogCommonButton kTaskDialogCommonButtons[] = {
    {TDCBF_OK_BUTTON, IDOK, u"OK"},          {TDCBF_YES_BUTTON, IDYES, u"&Yes"},
    {TDCBF_NO_BUTTON, IDNO, u"&No"},         {TDCBF_RETRY_BUTTON, IDRETRY, u"&Retry"},
    {TDCBF_CANCEL_BUTTON, IDCANCEL, u"Cancel"}, {TDCBF_CLOSE_BUTTON, IDCLOSE, u"&Close"},
};

// Measures in dialog units.
constexpr LONG kTaskDialogMargin = 7, kTaskDialogGap = 4, kTaskDialogButtonWidth = 50, kTaskDialogButtonHeight = 14,
               kTaskDialogLinkHeight = 22, kTaskDialogProgressHeight = 8, kTaskDialogCheckHeight = 10;
// Pixels, unlike the measures above: these do not go through MapDialogRect.
constexpr LONG kTaskDialogMainIconSize = 32, kTaskDialogFooterIconSize = 16;
// Shared by PaintClient and PartBackground, so that footer controls blend into the band behind
// them.
constexpr COLORREF kTaskDialogBand = RGB(240, 240, 240);

// The 10 by 10 size is a placeholder until LayoutParts places the child. A child is visible from
// the start only if the caller passes WS_VISIBLE.
HWND TaskDialogMakeChild(HWND parent, const char16_t* cls, const CString& text, DWORD style, int id) {
  HWND child = CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // A new control starts with the system font; without this its text would not fit the height
  // measured for it in the dialog's font.
  if (child) SendMessageW(child, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
  return child;
}

// Gives the height the text takes when wrapped to a width. The width returned is the one asked
// for, not that of the longest line.
SIZE TaskDialogMeasure(HWND window, const CString& text, LONG width) {
  // An empty text takes no height at all, which the footer's layout relies on.
  if (text.IsEmpty()) return SIZE{0, 0};
  HDC dc = GetDC(window);
  // A fresh DC has the default font selected, and measuring with that would give the wrong
  // wrapping and height.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text, text.GetLength(), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return SIZE{width, r.bottom - r.top};
}

COLORREF TaskDialogStateColour(int state) {
  switch (state) {
    case PBST_ERROR: return RGB(218, 38, 38);
    case PBST_PAUSED: return RGB(218, 203, 38);
    // Covers PBST_NORMAL and any value not known here.
    default: return RGB(6, 176, 37);
  }
}

}  // namespace

CXTPTaskDialogClient::CXTPTaskDialogClient() : m_markupParts(new Part[kTaskDialogTextCount]) {}

CXTPTaskDialogClient::~CXTPTaskDialogClient() {
  // Elements go before the context that parsed them.
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) XTPMarkupReleaseElement(m_markupParts[k].element);
  if (m_markupContext) XTPMarkupReleaseContext(m_markupContext);
  if (m_hBoldFont) DeleteObject(m_hBoldFont);
  if (m_hBandBrush) DeleteObject(m_hBandBrush);
  if (m_hLinkIcon) DestroyIcon(m_hLinkIcon);
}

// Resolves an icon given by number. Null means no icon, and CreateParts then makes no control for
// it.
HICON CXTPTaskDialogClient::IconOf(LPCWSTR icon, int size) const {
  if (!icon) return nullptr;
  if (!IS_INTRESOURCE(icon)) return nullptr;
  // Below 64K the "pointer" is the id itself: 0xFFFF, for instance, selects "dialog-warning".
  const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(icon));
  // The stock task-dialog icons are the last four ids; the shield is its own.
  static const struct {
    WORD id;
    const char* name;
  } stock[] = {{0xFFFF, "dialog-warning"}, {0xFFFE, "dialog-error"}, {0xFFFD, "dialog-information"},
               {0xFFFC, "security-high"}};
  for (const auto& s : stock)
    if (s.id == id) return plat::ThemedIcon({s.name}, size);
  // Has to follow the table: the stock ids, from 0xFFFC (65532) up, are above 32512 too and would
  // otherwise be taken for system icons.
  if (id >= 32512) return LoadIconW(nullptr, icon);
  // The program's icon resources are drawn by the resource manager, which
  // hands them over as handles.
  return nullptr;
}

// Custom buttons are created before the common ones, so Tab reaches them first. Returns how many
// buttons exist at the end; one whose window could not be made is skipped and not counted.
int CXTPTaskDialogClient::CreateCommandButtons() {
  int made = 0;
  const bool links = m_commandLinks;
  // Command links carry the theme's arrow unless asked not to; the icon is
  // the dialog's, freed with it.
  if (links && m_commandLinkIcons && !m_hLinkIcon) m_hLinkIcon = plat::ThemedIcon({"go-next"}, 16);
  for (const Button& b : m_buttons) {
    // Command links are ordinary push buttons with their text aligned left; their full width comes
    // from LayoutParts.
    DWORD style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (links ? BS_LEFT : 0);
    HWND button = TaskDialogMakeChild(m_hWnd, u"BUTTON", b.text, style, b.id);
    if (!button) continue;
    ++made;
    if (links && m_commandLinkIcons && m_hLinkIcon)
      ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hLinkIcon));
  }
  for (const auto& c : kTaskDialogCommonButtons) {
    if (!(m_commonButtons & c.flag)) continue;
    if (TaskDialogMakeChild(m_hWnd, u"BUTTON", CString(c.label), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, c.id))
      ++made;
  }
  // A dialog without any button still closes: Windows gives it OK.
  if (made == 0 && TaskDialogMakeChild(m_hWnd, u"BUTTON", CString(u"OK"), WS_VISIBLE | WS_TABSTOP, IDOK)) ++made;
  return made;
}

// TRUE also when no input box is wanted; FALSE means that the edit window could not be created.
BOOL CXTPTaskDialogClient::CreateInputBox() {
  if (!m_inputBox) return TRUE;
  // The rectangle of the latest layout. In a first run there has been none yet, and the
  // LayoutParts call that follows CreateParts moves the box into place.
  const RECT& r = m_inputBoxRect;
  m_hInputBox = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", m_strInputBoxText,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTaskDialogInputBoxId)),
                                nullptr, nullptr);
  if (!m_hInputBox) return FALSE;
  ::SendMessageW(m_hInputBox, WM_SETFONT, SendMessage(WM_GETFONT), TRUE);
  return TRUE;
}

CString CXTPTaskDialogClient::InputBoxControlText() const {
  if (!m_hInputBox) return CString();
  const LRESULT length = ::SendMessageW(m_hInputBox, WM_GETTEXTLENGTH, 0, 0);
  // One more than the length for the terminator, which WM_GETTEXT counts in the size it is given:
  // five characters need a buffer of six, and the message returns 5.
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const LRESULT got = ::SendMessageW(m_hInputBox, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  CString result(text.c_str(), static_cast<int>(got > 0 ? got : 0));
  // The copy on the stack may have held a password.
  std::fill(text.begin(), text.end(), u'\0');
  return result;
}

// Has to run while the edit window still exists. Afterwards GetInputBoxText answers from this
// copy.
void CXTPTaskDialogClient::KeepInputBoxText() {
  if (m_hInputBox) m_strInputBoxText = InputBoxControlText();
}

void CXTPTaskDialogClient::CreateParts() {
  // The main instruction stands out: the dialog's font, bold and larger.
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HANDLE>(SendMessage(WM_GETFONT)), sizeof(lf), &lf);
  lf.lfWeight = 700;
  // A negative height is a character height and grows by half, -12 becoming -18. Zero or a
  // positive cell height is left as it is.
  lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight * 3 / 2 : lf.lfHeight;
  const struct {
    int id;
    const CString* text;
  } texts[] = {{kTaskDialogMainInstructionId, &m_strMainInstruction},
               {kTaskDialogContentId, &m_strContent},
               {kTaskDialogExpandedId, &m_strExpandedInformation},
               {kTaskDialogFooterId, &m_strFooter}};
  // All four are made even when empty, so UpdateText can fill one later. They start hidden, and
  // LayoutParts decides which to show.
  for (const auto& t : texts) TaskDialogMakeChild(m_hWnd, u"STATIC", *t.text, SS_LEFT | SS_NOPREFIX, t.id);
  // Kept for the object's life and reused when the dialog is run again.
  if (!m_hBoldFont) m_hBoldFont = CreateFontIndirectW(&lf);
  if (m_hBoldFont)
    ::SendMessageW(::GetDlgItem(m_hWnd, kTaskDialogMainInstructionId), WM_SETFONT,
                   reinterpret_cast<WPARAM>(m_hBoldFont), FALSE);
  // An icon handle set by the program wins over an icon id.
  m_hMainIcon = m_hMainIcon ? m_hMainIcon : IconOf(m_mainIcon, kTaskDialogMainIconSize);
  m_hFooterIcon = m_hFooterIcon ? m_hFooterIcon : IconOf(m_footerIcon, kTaskDialogFooterIconSize);
  const struct {
    int id;
    HICON icon;
  } icons[] = {{kTaskDialogMainIconId, m_hMainIcon}, {kTaskDialogFooterIconId, m_hFooterIcon}};
  for (const auto& i : icons) {
    if (!i.icon) continue;
    HWND s = TaskDialogMakeChild(m_hWnd, u"STATIC", CString(), SS_ICON | WS_VISIBLE, i.id);
    ::SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(i.icon), 0);
  }
  if (!m_strVerificationText.IsEmpty()) {
    HWND check = TaskDialogMakeChild(m_hWnd, u"BUTTON", m_strVerificationText,
                                     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, kTaskDialogVerificationId);
    ::SendMessageW(check, BM_SETCHECK, m_verificationChecked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (!m_strExpandedInformation.IsEmpty())
    TaskDialogMakeChild(m_hWnd, u"BUTTON", m_expanded ? m_strExpandedControlText : m_strCollapsedControlText,
                        BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, kTaskDialogExpandoId);
  // Drops the handle of an earlier run, so that it reads as null if no box is made this time.
  m_hInputBox = nullptr;
  CreateInputBox();
  CreateCommandButtons();
  // EnableButton can be called before there is a window and then just records the id. The recorded
  // ids are applied here, once the buttons exist.
  for (int id : m_disabledButtons) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  // Comes before the caller's LayoutParts, which measures the parsed elements.
  PrepareMarkup();
}

// The field is the dialog's own member, passed by reference, so before the window exists this
// simply stores the text.
void CXTPTaskDialogClient::UpdateText(int id, CString& field, LPCTSTR text) {
  field = text;
  if (!m_hWnd) return;
  ::SetWindowTextW(::GetDlgItem(m_hWnd, id), field);
  // Parsing comes before layout, because the layout takes a markup text's height from its element.
  PrepareMarkup();
  LayoutParts();
}

// ---- markup

void CXTPTaskDialogClient::PrepareMarkup() {
  // The whole set is released and parsed anew, whichever text changed.
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) XTPMarkupReleaseElement(m_markupParts[k].element);
  if (!m_markup || !m_hWnd) return;
  // The context is made once and reused. The click handler is added with it, since adding it on
  // each call would report one click several times.
  if (!m_markupContext) {
    m_markupContext = XTPMarkupCreateContext(m_hWnd);
    m_markupContext->AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                                CreateMarkupClassDelegate(this, &CXTPTaskDialogClient::OnMarkupHyperlink));
  }
  // Must keep the order of kTaskDialogTextIds: the index k pairs a text with its id and its slot.
  const CString* texts[] = {&m_strMainInstruction, &m_strContent, &m_strExpandedInformation, &m_strFooter};
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) {
    // Set for plain texts too; their slot is told apart by its null element.
    m_markupParts[k].id = kTaskDialogTextIds[k];
    // Only a text that looks like markup is parsed; plain text stays plain.
    if (texts[k]->IsEmpty() || texts[k]->GetAt(0) != u'<') continue;
    // If this gives null, the static control stays in use and shows the text as written.
    m_markupParts[k].element = XTPMarkupParseText(m_markupContext, *texts[k]);
  }
}

void CXTPTaskDialogClient::OnMarkupHyperlink(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs*) {
  // The link's tag is what the program gets to tell one link from another.
  if (auto* link = dynamic_cast<CXTPMarkupInputElement*>(sender)) OnHyperlinkClicked(link->GetTag());
}

// Offers a mouse message to each markup text in turn and stops at the first that handles it. FALSE
// lets the window procedure carry on with its default handling.
BOOL CXTPTaskDialogClient::MarkupMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!m_markupContext) return FALSE;
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) {
    const Part& p = m_markupParts[k];
    if (p.element && m_markupContext->OnWndMsg(p.element, message, wParam, lParam, result)) return TRUE;
  }
  return FALSE;
}

// ---- layout

void CXTPTaskDialogClient::LayoutParts() {
  // The layout runs downwards with y as the next free position: icon and texts, input box, command
  // links, progress bar, button row, check box, footer. The final y is the height given to the
  // window.
  if (!m_hWnd) return;
  // MapDialogRect scales left and right by the font's width and top and bottom by its height, so
  // one call converts two measures. With base units of 8 by 16 the margin 7 becomes 14 and the gap
  // 4 becomes 8.
  RECT units{0, 0, kTaskDialogMargin, kTaskDialogGap};
  MapDialogRect(&units);
  const LONG margin = units.right, gap = units.bottom;
  // A width of zero or less selects the default.
  RECT sizes{0, 0, m_width > 0 ? m_width : kTaskDialogDefaultWidth, kTaskDialogButtonHeight};
  MapDialogRect(&sizes);
  const LONG width = sizes.right, buttonHeight = sizes.bottom;
  RECT more{0, 0, kTaskDialogButtonWidth, kTaskDialogLinkHeight};
  MapDialogRect(&more);
  const LONG buttonWidth = more.right, linkHeight = more.bottom;
  RECT bars{0, 0, kTaskDialogCheckHeight, kTaskDialogProgressHeight};
  MapDialogRect(&bars);

  // Moves one part and shows or hides it. A missing control is ignored, so most callers need no
  // test. For a text with markup the static stays hidden and its rectangle is recorded for
  // PaintClient instead. Nothing is redrawn here; the Invalidate at the end does that once.
  auto place = [&](int id, LONG x, LONG y, LONG cx, LONG cy, bool show) {
    HWND part = ::GetDlgItem(m_hWnd, id);
    if (!part) return;
    ::MoveWindow(part, x, y, cx, cy, FALSE);
    const bool markupShown = [&] {
      for (size_t k = 0; k < kTaskDialogTextCount; ++k)
        if (m_markupParts[k].id == id && m_markupParts[k].element) {
          // A hidden text gets an empty rectangle, or PaintClient would still draw it.
          m_markupParts[k].rect = show ? RECT{x, y, x + cx, y + cy} : RECT{};
          return true;
        }
      return false;
    }();
    ::ShowWindow(part, show && !markupShown ? SW_SHOWNA : SW_HIDE);
  };
  // Markup and plain text are measured by different means, and the height must come from whichever
  // will be drawn.
  auto textHeight = [&](int id, const CString& text, LONG cx) -> LONG {
    for (size_t k = 0; k < kTaskDialogTextCount; ++k)
      if (m_markupParts[k].id == id && m_markupParts[k].element)
        return XTPMarkupMeasureElement(m_markupParts[k].element, cx).cy;
    return TaskDialogMeasure(::GetDlgItem(m_hWnd, id), text, cx).cy;
  };

  // Clears what the previous layout left, so that a text not placed this time is not painted at
  // its old spot.
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) m_markupParts[k].rect = RECT{};
  LONG y = margin;
  // With a margin of 14 and an icon the text starts at 14 + 32 + 14 = 60, without one at 14.
  const LONG textLeft = margin + (m_hMainIcon ? kTaskDialogMainIconSize + margin : 0);
  const LONG textWidth = width - textLeft - margin;
  place(kTaskDialogMainIconId, margin, y, kTaskDialogMainIconSize, kTaskDialogMainIconSize, true);
  const LONG top = y;
  // The expanded information has one control and two possible places. When it belongs in the
  // footer, the loop below hides it and the footer part shows it again, so that order matters.
  const bool expandedHere = m_expanded && !m_expandFooterArea;
  const struct {
    int id;
    const CString& text;
    bool shown;
  } upper[] = {{kTaskDialogMainInstructionId, m_strMainInstruction, true},
               {kTaskDialogContentId, m_strContent, true},
               {kTaskDialogExpandedId, m_strExpandedInformation, expandedHere}};
  for (const auto& part : upper) {
    const bool shown = part.shown && !part.text.IsEmpty();
    const LONG h = shown ? textHeight(part.id, part.text, textWidth) : 0;
    place(part.id, textLeft, y, textWidth, h, shown);
    // Hidden or empty texts take neither height nor gap.
    if (shown) y += h + gap;
  }
  // Text shorter than the icon must not pull the next part up beside it. With a margin of 14, a
  // gap of 8 and a single 16 pixel line, y would be 38; the icon needs 14 + 32 + 8 = 54.
  if (m_hMainIcon) y = std::max(y, top + kTaskDialogMainIconSize + gap);
  if (m_inputBox) {
    // Also read by CreateInputBox, hence kept in a member.
    m_inputBoxRect = RECT{textLeft, y, textLeft + textWidth, y + buttonHeight};
    if (m_hInputBox) ::MoveWindow(m_hInputBox, textLeft, y, textWidth, buttonHeight, FALSE);
    y += buttonHeight + gap;
  }
  // Command links, one under another across the text column.
  if (m_commandLinks) {
    for (const Button& b : m_buttons) {
      place(b.id, textLeft, y, textWidth, linkHeight, true);
      y += linkHeight + gap;
    }
  }
  // Set even while the bar is hidden, but just a visible bar takes up space.
  m_progressRect = RECT{textLeft, y, textLeft + textWidth, y + bars.bottom};
  if (m_progressShown) y += bars.bottom + gap;
  // The last part left a gap below itself; this widens it to a full margin.
  y += margin - gap;

  // The row: verification and details on the left, the buttons on the right.
  LONG right = width - margin;
  std::vector<int> row;
  if (!m_commandLinks)
    for (const Button& b : m_buttons) row.push_back(b.id);
  // Asking for the window rather than the flag also finds the OK button made as a fallback. The
  // search keeps an id that is already in the row from being placed twice.
  for (const auto& c : kTaskDialogCommonButtons)
    if (::GetDlgItem(m_hWnd, c.id) && std::find(row.begin(), row.end(), c.id) == row.end()) row.push_back(c.id);
  // Aligns the row right. With a right edge of 400 and two buttons of 100 with a gap of 8, x is
  // 400 - 216 + 8 = 192, and the second button spans 300 to 400.
  LONG x = right - static_cast<LONG>(row.size()) * (buttonWidth + gap) + gap;
  for (int id : row) {
    place(id, x, y, buttonWidth, buttonHeight, true);
    x += buttonWidth + gap;
  }
  LONG left = margin;
  if (::GetDlgItem(m_hWnd, kTaskDialogExpandoId)) {
    place(kTaskDialogExpandoId, left, y, buttonWidth * 3 / 2, buttonHeight, true);
    left += buttonWidth * 3 / 2 + gap;
  }
  y += buttonHeight + margin;
  if (HWND check = ::GetDlgItem(m_hWnd, kTaskDialogVerificationId)) {
    // Under the row's left side, as wide as the dialog.
    ::MoveWindow(check, margin, y - margin + gap, width - 2 * margin, bars.right, FALSE);
    y += bars.right + gap;
  }

  // The footer band.
  m_footerTop = y;
  const bool expandedBelow = m_expanded && m_expandFooterArea && !m_strExpandedInformation.IsEmpty();
  if (!m_strFooter.IsEmpty() || expandedBelow) {
    y += margin;
    const LONG footerLeft = margin + (m_hFooterIcon ? kTaskDialogFooterIconSize + gap : 0);
    const LONG footerWidth = width - footerLeft - margin;
    place(kTaskDialogFooterIconId, margin, y, kTaskDialogFooterIconSize, kTaskDialogFooterIconSize, true);
    const LONG h = textHeight(kTaskDialogFooterId, m_strFooter, footerWidth);
    place(kTaskDialogFooterId, footerLeft, y, footerWidth, h, !m_strFooter.IsEmpty());
    // A footer text lower than its icon still reserves the icon's height.
    y += std::max<LONG>(h, m_hFooterIcon ? kTaskDialogFooterIconSize : 0) + gap;
    if (expandedBelow) {
      const LONG eh = textHeight(kTaskDialogExpandedId, m_strExpandedInformation, width - 2 * margin);
      place(kTaskDialogExpandedId, margin, y, width - 2 * margin, eh, true);
      y += eh + gap;
    }
    y += margin - gap;
  }
  // The size; the first time also the place: over the parent, or centred.
  if (!m_placed) {
    // Filled by GetWindowRect inside the condition below, or by the work area when there is no
    // owner, its rectangle can't be read or centring on it is not wanted.
    RECT area{};
    HWND parent = ::GetWindow(m_hWnd, GW_OWNER);
    if (!m_relativePosition || !parent || !::GetWindowRect(parent, &area))
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // An area from 0 to 1920 and a width of 400 give 760.
    const LONG px = area.left + (area.right - area.left - width) / 2;
    const LONG py = area.top + (area.bottom - area.top - y) / 2;
    ::SetWindowPos(m_hWnd, nullptr, px, py, width, y, SWP_NOZORDER | SWP_NOACTIVATE);
    // Later layouts change just the size, so a dialog that the user has moved stays where it is.
    // DoModal and Create clear the flag for each run.
    m_placed = true;
  } else {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, y, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  // The children were moved without repainting, and the markup texts and the bar are drawn on the
  // dialog itself.
  Invalidate();
}

// ---- painting

HBRUSH CXTPTaskDialogClient::PartBackground(HWND part) {
  RECT r{};
  ::GetWindowRect(part, &r);
  POINT top{r.left, r.top};
  ::ScreenToClient(m_hWnd, &top);
  if (top.y < m_footerTop) return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // Made on first use and kept: the system does not free a brush returned for a WM_CTLCOLOR
  // message, and a new one per call would pile up. The destructor deletes it.
  if (!m_hBandBrush) m_hBandBrush = CreateSolidBrush(kTaskDialogBand);
  return m_hBandBrush;
}

void CXTPTaskDialogClient::PaintClient() {
  // Also validates the update region; without that WM_PAINT would keep coming.
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  // The background is painted here because WM_ERASEBKGND is answered without drawing.
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  if (m_footerTop < client.bottom) {
    RECT band{client.left, m_footerTop, client.right, client.bottom};
    dc.FillSolidRect(&band, kTaskDialogBand);
    dc.FillSolidRect(client.left, m_footerTop, client.right - client.left, 1, RGB(223, 223, 223));
  }
  if (m_progressShown) {
    const RECT& r = m_progressRect;
    dc.FillSolidRect(&r, RGB(188, 188, 188));
    // One pixel smaller on each side, which leaves the grey underneath as a border.
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.FillSolidRect(&inner, RGB(230, 230, 230));
    const LONG span = inner.right - inner.left;
    if (m_marquee) {
      // A block a quarter of the bar wide travels across it and comes back in.
      const LONG block = span / 4;
      // With a span of 200 the block is 50 and the cycle 250: step 0 gives -50, hidden on the
      // left, step 25 gives 50, and step 62 gives 198, almost out on the right. The test for a
      // positive span avoids a division by zero in a bar with no room.
      const LONG at = span > 0 ? (m_marqueeStep * 4) % (span + block) - block : 0;
      // Cuts the block off at both ends of the bar while it enters or leaves.
      const LONG from = std::max(inner.left, inner.left + at), to = std::min(inner.right, inner.left + at + block);
      if (to > from) dc.FillSolidRect(from, inner.top, to - from, inner.bottom - inner.top, TaskDialogStateColour(PBST_NORMAL));
    } else if (m_progressMax > m_progressMin) {
      // The product is taken in 64 bits so that a wide range can't overflow it. A span of 200 at
      // position 25 of 0 to 100 fills 50 pixels. An empty range does not get here, which keeps the
      // divisor above zero.
      const LONG done = static_cast<LONG>(static_cast<long long>(span) * (m_progressPos - m_progressMin) /
                                          (m_progressMax - m_progressMin));
      if (done > 0)
        dc.FillSolidRect(inner.left, inner.top, done, inner.bottom - inner.top, TaskDialogStateColour(m_progressState));
    }
  }
  for (size_t k = 0; k < kTaskDialogTextCount; ++k) {
    const Part& p = m_markupParts[k];
    HWND part = ::GetDlgItem(m_hWnd, p.id);
    if (p.element && part && p.rect.bottom > p.rect.top) {
      // The hidden static still carries the font for its text, bold for the main instruction.
      HGDIOBJ old = ::SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(::SendMessageW(part, WM_GETFONT, 0, 0)));
      XTPMarkupRenderElement(p.element, dc.m_hDC, &p.rect);
      ::SelectObject(dc.m_hDC, old);
    }
  }
}
