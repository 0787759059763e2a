// The shared parts of the localised window bases: control marks and texts,
// the translator button and timer, the control-layout overlay and the tip
// window's set-up (VXRMWindowBase.h).
#include "resources/VXRMWindowBase.h"

#include <atomic>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMLocalizer.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Shlwapi.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/WinThread.h"

namespace {

// Keeps the bold and colour marks of controls in a map by control id and draws the translator
// overlay straight onto the screen. TakeRecordMarks fills the map from a dialog record, and
// MarkControlDC applies an entry when a control asks for its colours. The overlay starts at
// TranslatorTick: ShowControlLayout builds a WindowBaseOverlay on its stack, and EnumChildWindows
// hands it to WindowBaseDrawEach for one child after the other. Nothing of the overlay is stored,
// so each tick draws it anew.
constexpr UINT kWindowBaseTimerPeriod = 1000;
// Atomic, so that a window's thread can read the period while another thread changes it.
std::atomic<UINT> g_windowBaseTimerPeriod{kWindowBaseTimerPeriod};

// The overlay's colours.
constexpr COLORREF kWindowBaseFrame = RGB(0, 255, 0);
constexpr COLORREF kWindowBaseTooWide = RGB(255, 0, 0);
constexpr COLORREF kWindowBaseLabelText = RGB(255, 255, 255);
constexpr COLORREF kWindowBaseStringLabel = RGB(128, 128, 255);
constexpr COLORREF kWindowBaseNumberLabel = RGB(255, 128, 128);
// Bits that combine: 3 draws frames and string ids, 7 all three.
constexpr DWORD kWindowBaseFrames = 1, kWindowBaseStringIDs = 2, kWindowBaseNumbers = 4;

CString WindowBaseText(HWND hWnd) {
  const LRESULT length = SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return CString();
  // One unit more than the length, since WM_GETTEXT counts the terminating null in the buffer size
  // but not in its answer: OK needs 3 units and answers 2.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = SendMessageW(hWnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  // The announced length may exceed what is copied, so the text is cut to the count really
  // received.
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return CString(text.c_str());
}

// The key of the record's first control item (in key order) bound to the
// window or of its id, formatted as a label; empty when none.
CString WindowBaseStringLabel(const VXRMDialogData& data, HWND hChild, LONG nCtrlID) {
  for (const auto& [key, item] : data.ControlData()) {
    // Either match is enough and the first in key order wins, so an earlier item with the same id
    // goes before a later one bound to this very window.
    if (item.hWnd != hChild && item.nCtrlID != nCtrlID) continue;
    CString label;
    label.Format(u" %s ", key.GetString());
    return label;
  }
  return CString();
}

// Borrowed pointers, valid for one ShowControlLayout call; the enumeration ends before that call
// returns.
struct WindowBaseOverlay {
  CWnd* window;
  const VXRMDialogData* data;
  DWORD style;
  CDC* screen;
  HFONT dialogFont;
  CRect client;
};

// One child's frame, its too-wide mark and its label; the DC is left as it was.
void WindowBaseDrawChild(const WindowBaseOverlay& overlay, HWND hChild) {
  CDC& dc = *overlay.screen;
  RECT bounds{};
  // Screen coordinates, which fit the screen's DC without conversion.
  GetWindowRect(hChild, &bounds);
  CRect rect(bounds);
  // What the child's drawing changes of the DC, restored at the end.
  const COLORREF oldText = dc.GetTextColor(), oldBack = dc.GetBkColor();
  // Texts are measured in the dialog's font (a DC's own without one).
  const HGDIOBJ oldFont = dc.SelectObject(overlay.dialogFont ? static_cast<HGDIOBJ>(overlay.dialogFont) : GetStockObject(SYSTEM_FONT));
  if (overlay.style & kWindowBaseFrames) {
    CBrush frame(kWindowBaseFrame);
    FrameRect(dc, &rect, frame);
  }
  const CString text = WindowBaseText(hChild);
  SIZE extent{};
  // The text is measured as a single line against the whole window rectangle: 120 pixels of text
  // in a control 100 wide get the red frame.
  if (!text.IsEmpty() && GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent) &&
      (extent.cx > rect.Width() || extent.cy > rect.Height())) {
    CPen red(PS_SOLID, 3, kWindowBaseTooWide);
    CPen* oldPen = dc.SelectObject(&red);
    const HGDIOBJ oldBrush = dc.SelectObject(GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    // Brush and pen are selected back before the block ends, because the red pen is deleted there
    // and must not be in the DC by then.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
  }
  CFont small;
  // The size is in tenths of a point, so 70 is 7 point. If the font cannot be made, the label is
  // drawn in the dialog's font.
  small.CreatePointFont(70, u"Arial", &dc);
  if (small.GetSafeHandle()) dc.SelectObject(&small);
  dc.SetTextColor(kWindowBaseLabelText);
  const auto nCtrlID = static_cast<LONG>(GetWindowLongPtrW(hChild, GWLP_ID));
  CString label = WindowBaseStringLabel(*overlay.data, hChild, nCtrlID);
  // A child with a record item never shows its number: with style 4 alone it gets no label, while
  // a child without an item and with id 1005 shows 1005.
  if (!label.IsEmpty()) {
    if (overlay.style & kWindowBaseStringIDs)
      dc.SetBkColor(kWindowBaseStringLabel);
    else
      label.Empty();
  } else if (overlay.style & kWindowBaseNumbers) {
    dc.SetBkColor(kWindowBaseNumberLabel);
    // Printed unsigned, so an id of -1 shows as 4294967295.
    label.Format(u" %lu ", static_cast<DWORD>(nCtrlID));
  }
  // Moved up only after the frames are drawn, so that the label sits across the control's top
  // edge.
  rect.OffsetRect(0, -4);
  UINT format = DT_SINGLELINE;
  // A label of a control far right ends at its right edge.
  if (rect.left > 0.75 * overlay.client.Width()) {
    format = DT_SINGLELINE | DT_RIGHT;
    rect.left = 0;
  } else {
    // The room to the right is widened so that a label longer than its control is not cut off; the
    // other branch widens to the left for the same reason.
    rect.right = 2000;
  }
  if (!label.IsEmpty()) DrawTextW(dc, label.GetString(), label.GetLength(), &rect, format);
  // This also takes the small font out of the DC before its destructor deletes it.
  dc.SelectObject(oldFont);
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBack);
}

BOOL CALLBACK WindowBaseDrawEach(HWND hChild, LPARAM lParam) {
  if (IsWindowVisible(hChild)) WindowBaseDrawChild(*reinterpret_cast<const WindowBaseOverlay*>(lParam), hChild);
  // TRUE also after a hidden child, as FALSE would end the enumeration.
  return TRUE;
}

}  // namespace

VXRMTranslatorTimerForTesting::VXRMTranslatorTimerForTesting(UINT nPeriod) { g_windowBaseTimerPeriod = nPeriod; }
// Goes back to the fixed 1000 ms, not to the value found at construction, so the end of an inner
// object also ends the effect of an outer one.
VXRMTranslatorTimerForTesting::~VXRMTranslatorTimerForTesting() { g_windowBaseTimerPeriod = kWindowBaseTimerPeriod; }

namespace vxrmwindow {

UINT TranslatorTimerPeriod() { return g_windowBaseTimerPeriod; }

CString ControlText(const VXRMDialogData& data, int nCtrlID) {
  CString text;
  for (const auto& [key, item] : data.ControlData()) {
    if (item.nCtrlID != nCtrlID) continue;
    // A copy, so the record keeps its escapes. The four characters a, backslash, n, b come back as
    // three: a, LF, b.
    text = item.strText;
    break;
  }
  text.Replace(u"\\r", u"\r");
  text.Replace(u"\\n", u"\n");
  return text;
}

VXRMControlInfoMap::iterator ControlInfoCreate(VXRMControlInfoMap& marks, UINT nCtrlID) {
  // An existing entry is left as it is, so a bold mark and a colour mark of the same id meet in
  // one entry.
  return marks.try_emplace(nCtrlID).first;
}

void MarkBold(VXRMControlInfoMap& marks, UINT nCtrlID, bool bBold) { ControlInfoCreate(marks, nCtrlID)->second.bBold = bBold; }

void MarkTextColor(VXRMControlInfoMap& marks, UINT nCtrlID, COLORREF crText) {
  VXRMControlInfo& info = ControlInfoCreate(marks, nCtrlID)->second;
  info.crText = crText;
  // The flag is needed because every colour value is a valid one, black being 0.
  info.bColor = true;
}

void TakeRecordMarks(const VXRMDialogData& data, VXRMControlInfoMap& marks) {
  // Marks are only added: an item without them clears nothing set earlier, and of several coloured
  // items with one id the last in key order wins.
  for (const auto& [key, item] : data.ControlData()) {
    if (item.bBold) MarkBold(marks, static_cast<UINT>(item.nCtrlID), true);
    if (item.bColor) MarkTextColor(marks, static_cast<UINT>(item.nCtrlID), item.crText);
  }
}

void MarkControlDC(const VXRMControlInfoMap& marks, bool bTranslatorMode, CDC* pDC, CWnd* pWnd) {
  if (bTranslatorMode || !pDC || !pWnd) return;
  // The same cast as in TakeRecordMarks, so a negative id finds its entry.
  const auto found = marks.find(static_cast<UINT>(pWnd->GetDlgCtrlID()));
  if (found == marks.end()) return;
  if (found->second.bBold)
    if (CFont* bold = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontBold)) pDC->SelectObject(bold);
  if (found->second.bColor) pDC->SetTextColor(found->second.crText);
}

HBRUSH FrameworkBrush(HBRUSH hGiven, UINT nCtlColor) {
  if (hGiven) return hGiven;
  // Made once and never deleted, as the system's brushes are; the system
  // colours here are fixed values.
  static const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  static const HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  // Edit fields and list boxes get the window colour, all other kinds, such as static texts, the
  // face colour.
  return nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX ? window : face;
}

void SetUpTipWindow(CWnd* pWnd, CXTPTipWindow& tip) {
  tip.SetMargins(CSize(4, 4));
  tip.SetLineSpace(2);
  tip.Create(pWnd);
  tip.ShowWindow(SW_HIDE);
  tip.SetTipColors(GetSysColor(COLOR_INFOBK), GetSysColor(COLOR_INFOTEXT), FALSE);
}

bool MakeTranslatorButton(CWnd* pWnd, CButton& button, LPCWSTR pszText, LONG nRight) {
  CRect client;
  pWnd->GetClientRect(&client);
  // With a client bottom of 300 and a right edge of 120 the button spans 8 to 120 across and 268
  // to 292 down.
  const CRect place(8, client.bottom - 32, nRight, client.bottom - 8);
  if (!button.Create(pszText, WS_CHILD | WS_VISIBLE, place, pWnd, kTranslatorButtonID)) return false;
  // WM_SETFONT does not hand over ownership; the font stays the window's and must outlive its use
  // by the button.
  button.SendMessage(WM_SETFONT, static_cast<WPARAM>(pWnd->SendMessage(WM_GETFONT)), TRUE);
  return true;
}

bool EnableAutoComplete(HWND hEdit) { return hEdit && SHAutoComplete(hEdit, SHACF_DEFAULT) == S_OK; }

CWnd* ThreadMainWindow() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->m_pMainWnd : nullptr;
}

void ShowControlLayout(CWnd* pWnd, const VXRMDialogData& data, DWORD dwStyle) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  const HDC hScreen = GetDC(nullptr);
  if (!hScreen) return;
  CDC screen;
  screen.Attach(hScreen);
  WindowBaseOverlay overlay{pWnd, &data, dwStyle, &screen, nullptr, CRect()};
  // Null when the window has no font set; the drawing then measures in the system font.
  overlay.dialogFont = reinterpret_cast<HFONT>(pWnd->SendMessage(WM_GETFONT));
  pWnd->GetClientRect(&overlay.client);
  EnumChildWindows(pWnd->GetSafeHwnd(), WindowBaseDrawEach, reinterpret_cast<LPARAM>(&overlay));
  // Detached first, because the CDC would otherwise delete in its destructor a handle that came
  // from GetDC and has to be released.
  ReleaseDC(nullptr, screen.Detach());
}

void TranslatorTick(CWnd* pWnd, const VXRMLocalizer& localizer) {
  // The mode is asked at each tick, so switching it off shows only at the next one, up to a full
  // period later.
  if (localizer.GetTranslatorMode()) {
    ShowControlLayout(pWnd, localizer.GetResData(), localizer.GetTranslatorModeStyle());
    return;
  }
  // The timer is gone after this; turning the mode on again needs a new one.
  KillTimer(pWnd->GetSafeHwnd(), kTranslatorTimerID);
  pWnd->ShowWindow(SW_HIDE);
  pWnd->ShowWindow(SW_SHOW);
}

}  // namespace vxrmwindow
