// The command bars' controls: their state, size and drawing in a bar, and
// the controls of a bar or pop-up bar.
#include <algorithm>
#include <string>
#include <vector>

#include "commandbars/CommandBarsTheme.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

using namespace plat::ui::commandbars;

namespace plat::ui::commandbars {

// An empty text is 0 wide. Otherwise DT_CALCRECT measures without drawing, and DrawTextW leaves
// the access-key mark out of the width. With no window or DC the width is an estimate of 7 per
// character, marks included, so "&Open" counts as 35.
int TextWidth(CWnd* pWnd, const CString& text) {
  if (text.IsEmpty()) return 0;
  HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hWnd) return text.GetLength() * 7;  // a bar not made yet: near enough until it lays out
  CClientDC dc(pWnd);
  if (!dc.GetSafeHdc()) return text.GetLength() * 7;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc.GetSafeHdc(), text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
  return r.right - r.left;
}

void DrawControlText(CDC* pDC, const CString& text, CRect rc, BOOL bEnabled, UINT nFormat) {
  if (text.IsEmpty()) return;
  // The text colour and the transparent mode stay set on the DC after the call. Transparent mode
  // keeps DrawTextW from painting a box over the face already filled beneath the text.
  pDC->SetTextColor(bEnabled ? kText : kTextDisabled);
  ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  DrawTextW(pDC->GetSafeHdc(), text.GetString(), text.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER | nFormat);
}

}  // namespace plat::ui::commandbars

namespace {

// The control's icon at the bar's size, where its bar's image manager has
// one for its image id and its style shows icons; else null.
CXTPImageManagerIcon* ControlsIconOf(const CXTPControl* control, CSize szIcon) {
  if (control->GetStyle() == xtpButtonCaption) return nullptr;
  // A control in no bar, or in a bar without command bars, simply has no icon, so its size can be
  // asked for before it is added.
  CXTPCommandBar* bar = control->GetParent();
  CXTPImageManager* images = bar && bar->GetCommandBars() ? bar->GetCommandBars()->GetImageManager() : nullptr;
  // The image is looked up by width alone; szIcon.cy plays no part in the choice.
  return images ? images->GetImage(static_cast<UINT>(control->GetIconId()), szIcon.cx) : nullptr;
}

// A control with an icon shows its caption too only when its style says
// so, or as a menu bar's pop-up.
bool ControlsShowsCaption(const CXTPControl* control, bool icon) {
  // This is also the fallback for an icon-only style whose image is not found: the caption stands
  // in for it.
  if (!icon) return true;
  return control->GetStyle() == xtpButtonIconAndCaption || control->GetType() == xtpControlPopup;
}

// Pressed wins over checked and hot, which share one fill. A control in none of these states
// paints nothing here, so what is already drawn under it stays visible.
void ControlsDrawFace(CDC* pDC, const CXTPControl* control, const CRect& rc, bool pressed, bool hot) {
  if (pressed)
    pDC->FillSolidRect(&rc, kControlPressed);
  else if (control->GetChecked() || hot)
    pDC->FillSolidRect(&rc, kControlChecked);
  if (pressed || hot || control->GetChecked()) {
    // The frame is four strips one pixel thick, kept inside the rectangle: right and bottom are
    // exclusive edges, hence the - 1.
    pDC->FillSolidRect(rc.left, rc.top, rc.Width(), 1, kControlFrame);
    pDC->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, kControlFrame);
    pDC->FillSolidRect(rc.left, rc.top, 1, rc.Height(), kControlFrame);
    pDC->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), kControlFrame);
  }
}

}  // namespace

namespace plat::ui::commandbars {

std::vector<WindowMapPart> CommandBarMapParts(const CXTPCommandBar& bar) {
  std::vector<WindowMapPart> parts;
  const bool menuBar = dynamic_cast<const CXTPMenuBar*>(&bar) != nullptr;
  CXTPControls* controls = bar.GetControls();
  for (int i = 0; controls && i < controls->GetCount(); ++i) {
    const CXTPControl* control = controls->GetAt(i);
    // An empty rectangle means the control has no place in the bar yet, so it is left out like a
    // hidden one.
    if (!control || !control->IsVisible() || control->GetRect().IsRectEmpty()) continue;
    const XTPControlType type = control->GetType();
    const bool button = type == xtpControlButton || type == xtpControlPopup || type == xtpControlButtonPopup ||
                        type == xtpControlSplitButtonPopup;
    // The control's own icon size goes before the bar's, the same rule as in GetSize and Draw, so
    // "picture" is told for the size that is drawn.
    const CSize size = control->GetIconSize().cx > 0 ? control->GetIconSize() : bar.GetIconSize();
    std::string state = button && ControlsIconOf(control, size) ? "picture" : "";
    // Joins the states with commas, without a leading one: a checked, disabled button with an icon
    // gives "picture,checked,disabled", the same button without an icon "checked,disabled".
    const auto flag = [&](bool on, const char* name) {
      if (on) state.append(state.empty() ? "" : ",").append(name);
    };
    flag(control->GetChecked() != FALSE, "checked");
    flag(control->GetEnabled() == FALSE, "disabled");
    std::u16string text;
    const CString caption = control->GetCaption();
    for (int at = 0; at < caption.GetLength(); ++at) {
      // Skips a mark and keeps the character after it: "&Open" becomes "Open" and "A && B" becomes
      // "A & B". A lone mark at the very end has nothing to skip to and is kept.
      if (caption[at] == u'&' && at + 1 < caption.GetLength()) ++at;
      text.push_back(caption[at]);
    }
    // A slider tells its position, which is what a user reads off it.
    const auto* slider = dynamic_cast<const CXTPControlSlider*>(control);
    std::string value = slider ? std::to_string(slider->GetPos()) : std::to_string(control->GetID());
    // Widening the value character by character is enough because std::to_string gives only ASCII
    // digits and a minus sign.
    parts.push_back({menuBar ? "menubaritem" : button ? "toolbutton" : slider ? "toolslider" : "toolcontrol", std::move(text),
                     std::u16string(value.begin(), value.end()), state, control->GetRect()});
  }
  return parts;
}

}  // namespace plat::ui::commandbars

// ---- CXTPControl

CXTPControl::CXTPControl() = default;
CXTPControl::~CXTPControl() = default;

// Null until CXTPControls::Add has put the control in a list, which is why the setters test the
// bar before using it.
CXTPCommandBar* CXTPControl::GetParent() const { return m_pControls ? m_pControls->GetParent() : nullptr; }

// For changes that leave the control's place alone, such as enabled or checked. Changes that can
// alter the layout call Reposition instead.
void CXTPControl::RedrawParent() {
  if (CXTPCommandBar* bar = GetParent()) bar->DelayRedraw();
}

void CXTPControl::SetCaption(LPCWSTR lpszCaption) {
  const CString caption = lpszCaption ? lpszCaption : u"";
  // Update handlers may set the same text again and again through ControlsCmdUI; comparing first
  // spares the bar a new layout each time.
  if (caption == m_strCaption) return;
  m_strCaption = caption;
  if (CXTPCommandBar* bar = GetParent()) bar->Reposition();
}

void CXTPControl::SetStyle(XTPButtonStyle style) {
  m_style = style;
  if (CXTPCommandBar* bar = GetParent()) bar->Reposition();
}

// Two switches must agree: the control's own m_bVisible and the command bars' set of hidden
// commands. HideCommand leaves m_bVisible untouched, so a control hidden by the program stays
// hidden when its command is shown again.
BOOL CXTPControl::IsVisible() const {
  if (!m_bVisible) return FALSE;
  CXTPCommandBar* bar = GetParent();
  return !(bar && bar->GetCommandBars() && bar->GetCommandBars()->IsCommandHidden(static_cast<UINT>(m_nId)));
}

void CXTPControl::SetVisible(BOOL bVisible) {
  // Compares the control's own flag, not IsVisible, so a change made while the command is hidden
  // is still recorded.
  if (m_bVisible == bVisible) return;
  m_bVisible = bVisible;
  if (CXTPCommandBar* bar = GetParent()) bar->Reposition();
}

void CXTPControl::SetEnabled(BOOL bEnabled) {
  if (m_bEnabled == bEnabled) return;
  m_bEnabled = bEnabled;
  RedrawParent();
}

void CXTPControl::SetChecked(BOOL bChecked) {
  if (m_bChecked == bChecked) return;
  m_bChecked = bChecked;
  RedrawParent();
}

void CXTPControl::SetBeginGroup(BOOL bBeginGroup) {
  m_bBeginGroup = bBeginGroup;
  if (CXTPCommandBar* bar = GetParent()) bar->Reposition();
}

void CXTPControl::SetIconId(int nId) {
  m_nIconId = nId;
  RedrawParent();
}

// A width of 0 or less means no size of its own: GetSize and Draw then use the size the bar passes
// in.
void CXTPControl::SetIconSize(CSize size) {
  m_szIcon = size;
  if (CXTPCommandBar* bar = GetParent()) bar->Reposition();
}

// Copies what describes the control, but not its list or its rectangle. The copy belongs to no bar
// until it is added to a CXTPControls; a new field that clones should keep must be added here.
void CXTPControl::CopyTo(CXTPControl* pControl) const {
  pControl->m_nId = m_nId;
  pControl->m_type = m_type;
  pControl->m_strCaption = m_strCaption;
  pControl->m_strTooltip = m_strTooltip;
  pControl->m_strDescription = m_strDescription;
  pControl->m_strShortcutText = m_strShortcutText;
  pControl->m_strKeyboardTip = m_strKeyboardTip;
  pControl->m_style = m_style;
  pControl->m_dwFlags = m_dwFlags;
  pControl->m_bVisible = m_bVisible;
  pControl->m_bEnabled = m_bEnabled;
  pControl->m_bChecked = m_bChecked;
  pControl->m_bBeginGroup = m_bBeginGroup;
  pControl->m_nIconId = m_nIconId;
  pControl->m_szIcon = m_szIcon;
}

// The caller owns the copy until CXTPControls::Add takes it over.
CXTPControl* CXTPControl::Clone() const {
  auto* copy = new CXTPControl(m_type);
  CopyTo(copy);
  return copy;
}

CSize CXTPControl::GetSize(CSize szIcon) const {
  // The icon and the caption, or a face of the icon's size for a control
  // with neither.
  if (m_szIcon.cx > 0) szIcon = m_szIcon;
  const bool icon = ControlsIconOf(this, szIcon) != nullptr;
  int cx = icon ? szIcon.cx : 0;
  // The extra padding is the gap between icon and caption. With a 16 by 16 icon and a caption 40
  // wide, the control is 16 + 40 + 3, plus 3 on either side, so 65 wide and 22 high.
  if (ControlsShowsCaption(this, icon) && !m_strCaption.IsEmpty())
    cx += TextWidth(GetParent(), m_strCaption) + (icon ? kControlPadding : 0);
  if (cx == 0) cx = szIcon.cx;
  return CSize(cx + 2 * kControlPadding, szIcon.cy + 2 * kControlPadding);
}

void CXTPControl::Draw(CDC* pDC, CSize szIcon) {
  if (m_szIcon.cx > 0) szIcon = m_szIcon;
  CXTPCommandBar* bar = GetParent();
  // The bar keeps at most one pressed and one hot control as plain pointers; they are only
  // compared here. CXTPControls clears them when it deletes the control.
  const bool pressed = bar && bar->m_pPressed == this;
  const bool hot = bar && bar->m_pHot == this;
  ControlsDrawFace(pDC, this, m_rcControl, pressed, hot);
  CRect text = m_rcControl;
  text.DeflateRect(kControlPadding, 0);
  CXTPImageManagerIcon* icon = ControlsIconOf(this, szIcon);
  if (icon) {
    // The order decides when several states hold: disabled goes before pressed, pressed before
    // checked, checked before hot.
    const XTPImageState state = !m_bEnabled ? xtpImageDisabled
                                : pressed   ? xtpImagePressed
                                : m_bChecked ? xtpImageChecked
                                : hot        ? xtpImageHot
                                             : xtpImageNormal;
    // Centres the icon vertically: a 16-high icon in a 22-high control starts 3 below its top. The
    // caption then begins one padding after the icon, as GetSize reckoned.
    const CPoint at(m_rcControl.left + kControlPadding, m_rcControl.top + (m_rcControl.Height() - szIcon.cy) / 2);
    icon->Draw(pDC->GetSafeHdc(), at, szIcon, state);
    text.left += szIcon.cx + kControlPadding;
  }
  if (ControlsShowsCaption(this, icon != nullptr)) DrawControlText(pDC, m_strCaption, text, m_bEnabled);
}

// Sends the command the way a menu does, with a zero high word and a zero lParam. SendMessage
// returns only after the site's handler has run, so callers must bring the control's state up to
// date first.
void CXTPControl::ExecuteCommand() {
  CXTPCommandBar* bar = GetParent();
  CWnd* site = bar ? bar->GetSite() : nullptr;
  if (site && ::IsWindow(site->GetSafeHwnd()))
    site->SendMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(m_nId) & 0xFFFF), 0);
}

void CXTPControl::OnClick(CPoint) {
  if (m_bEnabled) ExecuteCommand();
}

namespace {

// What an update handler sets on a bar's control.
class ControlsCmdUI : public CCmdUI {
 public:
  // Borrows the control for the length of one OnUpdateCmdUI call; it does not own it.
  explicit ControlsCmdUI(CXTPControl* control) : m_control(control) {}
  void Enable(BOOL bOn) override {
    // Records that a handler has chosen the enabled state, so that the choice can be told apart
    // from no answer at all.
    m_bEnableChanged = TRUE;
    m_control->SetEnabled(bOn);
  }
  // A control knows only on and off, so the indeterminate value 2 counts as checked too.
  void SetCheck(int nCheck) override { m_control->SetChecked(nCheck != 0); }
  void SetRadio(BOOL bOn) override { m_control->SetChecked(bOn); }
  void SetText(LPCWSTR lpszText) override { m_control->SetCaption(lpszText); }

 private:
  CXTPControl* m_control;
};

}  // namespace

// Asks the target's update handler for the control's state; ControlsCmdUI turns the answers into
// calls of the control's setters. A control flagged for manual update keeps whatever the program
// set.
void CXTPControl::OnUpdateCmdUI(CCmdTarget* pTarget) {
  if (m_dwFlags & xtpFlagManualUpdate) return;
  ControlsCmdUI state(this);
  state.m_nID = static_cast<UINT>(m_nId);
  state.m_pOther = GetParent();
  // Fields, labels and progress bars keep their state without a handler.
  const bool command = m_type == xtpControlButton || m_type == xtpControlPopup ||
                       m_type == xtpControlButtonPopup || m_type == xtpControlSplitButtonPopup ||
                       m_type == xtpControlCheckBox;
  // The second argument asks for disabling when nothing handles the command. Pop-ups are exempt,
  // as are id 0 and ids from 0xF000 up; a negative id becomes a huge UINT and is exempt as well.
  state.DoUpdate(pTarget, command && m_type != xtpControlPopup && m_nId != 0 && static_cast<UINT>(m_nId) < 0xF000);
}

// ---- the kinds

CXTPControl* CXTPControlButton::Clone() const {
  auto* copy = new CXTPControlButton;
  CopyTo(copy);
  return copy;
}

CXTPControl* CXTPControlLabel::Clone() const {
  auto* copy = new CXTPControlLabel;
  CopyTo(copy);
  return copy;
}

CXTPControl* CXTPControlCheckBox::Clone() const {
  // Each kind makes its own class here. CXTPControl::Clone would copy m_type but give a plain
  // control that neither draws nor measures as a check box.
  auto* copy = new CXTPControlCheckBox;
  CopyTo(copy);
  return copy;
}

CSize CXTPControlCheckBox::GetSize(CSize szIcon) const {
  // The three paddings stand before the mark, between mark and text, and after the text: a caption
  // 40 wide gives 13 + 9 + 40 = 62. The icon size sets only the height, in line with the bar's
  // other controls.
  return CSize(kCheckMark + 3 * kControlPadding + TextWidth(GetParent(), m_strCaption), szIcon.cy + 2 * kControlPadding);
}

void CXTPControlCheckBox::Draw(CDC* pDC, CSize) {
  CRect box(m_rcControl.left + kControlPadding, m_rcControl.CenterPoint().y - kCheckMark / 2, 0, 0);
  box.right = box.left + kCheckMark;
  box.bottom = box.top + kCheckMark;
  const COLORREF edge = m_bEnabled ? kText : kTextDisabled;
  // The box is painted from the outside in: a full square in the edge colour, then the inside over
  // it, which leaves a one-pixel border.
  pDC->FillSolidRect(&box, edge);
  CRect inside = box;
  inside.DeflateRect(1, 1);
  pDC->FillSolidRect(&inside, kFieldBackground);
  if (m_bChecked) {
    // The mark is a smaller square: 13 less the border is 11, less 2 on either side is 7.
    inside.DeflateRect(2, 2);
    pDC->FillSolidRect(&inside, edge);
  }
  CRect text = m_rcControl;
  text.left = box.right + kControlPadding;
  DrawControlText(pDC, m_strCaption, text, m_bEnabled);
}

CXTPControl* CXTPControlEdit::Clone() const {
  auto* copy = new CXTPControlEdit;
  CopyEditTo(copy);
  return copy;
}

// The part of cloning shared with the combo box, which is an edit field with a list added.
void CXTPControlEdit::CopyEditTo(CXTPControlEdit* pControl) const {
  CopyTo(pControl);
  pControl->m_strEdit = m_strEdit;
  pControl->m_cxWidth = m_cxWidth;
}

// Changes the text without telling the site; no command is sent.
void CXTPControlEdit::SetEditText(LPCWSTR lpszText) {
  m_strEdit = lpszText ? lpszText : u"";
  RedrawParent();
}

CSize CXTPControlEdit::GetSize(CSize szIcon) const {
  const int caption = m_strCaption.IsEmpty() ? 0 : TextWidth(GetParent(), m_strCaption) + kControlPadding;
  // m_cxWidth is the field alone and the caption is added to it: a caption 40 wide and a field of
  // 100 give 143.
  return CSize(caption + m_cxWidth, szIcon.cy + 2 * kControlPadding);
}

CRect CXTPControlEdit::GetFieldRect() const {
  CRect field = m_rcControl;
  if (!m_strCaption.IsEmpty()) field.left = field.right - m_cxWidth;
  // The insets add up to those Draw makes for the border, so this is the field's filled inside. A
  // combo box also gives up the strip of its arrow.
  field.DeflateRect(1, 2);
  if (m_type == xtpControlComboBox) field.right -= CXTPControlComboBox::kArrowWidth;
  return field;
}

void CXTPControlEdit::OnClick(CPoint) {
  CXTPCommandBar* bar = GetParent();
  // A click only starts the editing in the bar; unlike the base class it sends no command.
  if (m_bEnabled && bar) bar->BeginFieldEdit(this);
}

void CXTPControlEdit::Draw(CDC* pDC, CSize) {
  CRect field = m_rcControl;
  if (!m_strCaption.IsEmpty()) {
    CRect caption = m_rcControl;
    DrawControlText(pDC, m_strCaption, caption, m_bEnabled);
    field.left = field.right - m_cxWidth;
  }
  field.DeflateRect(0, 1);
  pDC->FillSolidRect(&field, kBarEdge);
  field.DeflateRect(1, 1);
  pDC->FillSolidRect(&field, m_bEnabled ? kFieldBackground : kBarBackground);
  field.DeflateRect(2, 0);
  DrawControlText(pDC, m_strEdit, field, m_bEnabled);
}

CXTPControl* CXTPControlComboBox::Clone() const {
  auto* copy = new CXTPControlComboBox;
  CopyEditTo(copy);
  copy->m_strings = m_strings;
  copy->m_data = m_data;
  copy->m_nCurSel = m_nCurSel;
  copy->m_bDropDownList = m_bDropDownList;
  return copy;
}

int CXTPControlComboBox::AddString(LPCWSTR lpszString) { return InsertString(-1, lpszString); }

// A negative index or one past the end appends, which AddString relies on. Strings and item data
// are kept in step, index for index, so both must change together.
int CXTPControlComboBox::InsertString(int nIndex, LPCWSTR lpszString) {
  if (nIndex < 0 || nIndex > GetCount()) nIndex = GetCount();
  m_strings.emplace(m_strings.begin() + nIndex, lpszString ? lpszString : u"");
  m_data.emplace(m_data.begin() + nIndex, 0);
  // Keeps the same string selected: with item 2 selected, an insertion at 1 makes it 3. No
  // selection is -1 and never moves.
  if (m_nCurSel >= nIndex) ++m_nCurSel;
  return nIndex;
}

// Returns the number of strings left, or -1 for an index out of range. Deleting the selected
// string clears the selection but leaves the field's text as it was.
int CXTPControlComboBox::DeleteString(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return -1;
  m_strings.erase(m_strings.begin() + nIndex);
  m_data.erase(m_data.begin() + nIndex);
  if (m_nCurSel == nIndex)
    m_nCurSel = -1;
  else if (m_nCurSel > nIndex)
    --m_nCurSel;
  return GetCount();
}

void CXTPControlComboBox::ResetContent() {
  m_strings.clear();
  m_data.clear();
  // Selecting nothing also empties the field's text, through GetLBText's empty string.
  SetCurSel(-1);
}

DWORD_PTR CXTPControlComboBox::GetItemData(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_data[static_cast<size_t>(nIndex)] : 0;
}

void CXTPControlComboBox::SetItemData(int nIndex, DWORD_PTR dwData) {
  if (nIndex >= 0 && nIndex < GetCount()) m_data[static_cast<size_t>(nIndex)] = dwData;
}

int CXTPControlComboBox::FindStringExact(int nStart, LPCWSTR lpszString) const {
  const CString wanted = lpszString ? lpszString : u"";
  // The search begins after nStart, so -1 covers the whole list and 2 begins at item 3. It ignores
  // case and does not wrap round to the start.
  for (int i = std::max(0, nStart + 1); i < GetCount(); ++i)
    if (m_strings[static_cast<size_t>(i)].CompareNoCase(wanted) == 0) return i;
  return -1;
}

CString CXTPControlComboBox::GetLBText(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_strings[static_cast<size_t>(nIndex)] : CString();
}

// An index out of range means no selection. The field takes the selected string, or becomes empty;
// the site is not told, as sending the command is left to OpenList.
void CXTPControlComboBox::SetCurSel(int nIndex) {
  m_nCurSel = nIndex >= 0 && nIndex < GetCount() ? nIndex : -1;
  SetEditText(GetLBText(m_nCurSel).GetString());
}

void CXTPControlComboBox::Draw(CDC* pDC, CSize szIcon) {
  CXTPControlEdit::Draw(pDC, szIcon);
  // The drop-down arrow at the right.
  const int cx = m_rcControl.right - 8, cy = m_rcControl.CenterPoint().y;
  // Three rows, 5, 3 and 1 pixels wide, each starting one pixel further right, make a triangle
  // pointing down.
  for (int i = 0; i < 3; ++i) pDC->FillSolidRect(cx - 2 + i, cy - 1 + i, 5 - 2 * i, 1, m_bEnabled ? kText : kTextDisabled);
}

void CXTPControlComboBox::OnClick(CPoint point) {
  // A field that can be typed in opens its list only from the arrow strip; a drop-down list opens
  // it from anywhere.
  if (!m_bDropDownList && point.x < m_rcControl.right - kArrowWidth) {
    CXTPControlEdit::OnClick(point);
    return;
  }
  OpenList();
}

void CXTPControlComboBox::OpenList() {
  CXTPCommandBar* bar = GetParent();
  CWnd* site = bar ? bar->GetSite() : nullptr;
  if (!m_bEnabled || !site || m_strings.empty()) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  // Menu ids start at 1 because a result of 0 means that nothing was chosen.
  for (size_t i = 0; i < m_strings.size(); ++i)
    menu.AppendMenu(MF_STRING | (static_cast<int>(i) == m_nCurSel ? MF_CHECKED : 0), i + 1, m_strings[i].GetString());
  CRect at = m_rcControl;
  bar->ClientToScreen(&at);
  // TPM_RETURNCMD gives the choice back as the result and TPM_NONOTIFY keeps the menu from sending
  // its own messages, so the temporary ids do not reach the site as commands. The menu opens at
  // the control's lower left corner, in screen coordinates.
  const UINT chosen = static_cast<UINT>(
      CXTPCommandBars::TrackPopupMenu(&menu, TPM_RETURNCMD | TPM_NONOTIFY, at.left, at.bottom, site, &at, site));
  if (chosen == 0 || static_cast<int>(chosen) - 1 == m_nCurSel) return;
  // The selection must change before the command is sent, so that the site's handler reads the new
  // one. Choosing the current item again sends nothing.
  SetCurSel(static_cast<int>(chosen) - 1);
  ExecuteCommand();
}

CXTPControl* CXTPControlProgress::Clone() const {
  auto* copy = new CXTPControlProgress;
  CopyTo(copy);
  copy->m_nLower = m_nLower;
  copy->m_nUpper = m_nUpper;
  copy->m_nPos = m_nPos;
  copy->m_cxWidth = m_cxWidth;
  return copy;
}

void CXTPControlProgress::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  // An upper bound below the lower one is raised to it, since std::clamp in SetPos needs ordered
  // bounds: (10, 5) becomes 10 to 10. Setting the position again then brings it into the new
  // range.
  m_nUpper = std::max(nLower, nUpper);
  SetPos(m_nPos);
}

void CXTPControlProgress::GetRange(int& nLower, int& nUpper) const {
  nLower = m_nLower;
  nUpper = m_nUpper;
}

void CXTPControlProgress::SetPos(int nPos) {
  m_nPos = std::clamp(nPos, m_nLower, m_nUpper);
  RedrawParent();
}

CSize CXTPControlProgress::GetSize(CSize szIcon) const { return CSize(m_cxWidth, szIcon.cy + 2 * kControlPadding); }

void CXTPControlProgress::Draw(CDC* pDC, CSize) {
  CRect r = m_rcControl;
  r.DeflateRect(0, kControlPadding);
  pDC->FillSolidRect(&r, kBarEdge);
  r.DeflateRect(1, 1);
  pDC->FillSolidRect(&r, kFieldBackground);
  const int span = m_nUpper - m_nLower;
  // With an empty range the field stays unfilled, and the division below is never by zero.
  if (span <= 0) return;
  // The product is taken in 64 bits so that a wide range cannot overflow it. A field 100 wide at
  // position 50 of 0 to 200 is filled for 25.
  r.right = r.left + static_cast<int>(static_cast<long long>(r.Width()) * (m_nPos - m_nLower) / span);
  pDC->FillSolidRect(&r, kProgressFill);
}

// ---- CXTPControlSlider

CXTPControl* CXTPControlSlider::Clone() const {
  auto* copy = new CXTPControlSlider;
  CopyTo(copy);
  copy->m_nMin = m_nMin;
  copy->m_nMax = m_nMax;
  copy->m_nPos = m_nPos;
  copy->m_cxWidth = m_cxWidth;
  return copy;
}

void CXTPControlSlider::SetRange(int nMin, int nMax) {
  m_nMin = nMin;
  // Keeps the bounds ordered for the clamp in SetPos, as the progress bar does.
  m_nMax = std::max(nMin, nMax);
  SetPos(m_nPos);
}

void CXTPControlSlider::GetRange(int& nMin, int& nMax) const {
  nMin = m_nMin;
  nMax = m_nMax;
}

// Moves the thumb without telling the site, so the program can set the position from a handler
// without a message coming back.
void CXTPControlSlider::SetPos(int nPos) {
  m_nPos = std::clamp(nPos, m_nMin, m_nMax);
  RedrawParent();
}

CSize CXTPControlSlider::GetSize(CSize szIcon) const { return CSize(m_cxWidth, szIcon.cy + 2 * kControlPadding); }

// A track across the middle and a thumb at the position.
void CXTPControlSlider::Draw(CDC* pDC, CSize) {
  CRect track = m_rcControl;
  track.DeflateRect(kControlPadding, 0);
  const int middle = track.top + track.Height() / 2;
  pDC->FillSolidRect(track.left, middle - 1, track.Width(), 2, kBarEdge);
  const int span = m_nMax - m_nMin;
  const int x = span <= 0 ? track.left
                          : track.left + static_cast<int>(static_cast<long long>(track.Width()) * (m_nPos - m_nMin) / span);
  // The thumb is 5 wide and centred on x, so at either end it reaches 2 past the track, within the
  // padding of 3.
  pDC->FillSolidRect(x - 2, m_rcControl.top + kControlPadding, 5, m_rcControl.Height() - 2 * kControlPadding,
                     kProgressFill);
}

// The reverse of Draw's mapping, rounded to the nearest position by adding half a track width
// before dividing. For a range of 0 to 10 on a track 100 wide, 24 from the left gives 580 / 200 =
// 2 and 27 gives 640 / 200 = 3.
int CXTPControlSlider::PosAt(CPoint point) const {
  CRect track = m_rcControl;
  track.DeflateRect(kControlPadding, 0);
  if (track.Width() <= 0) return m_nPos;
  // A drag may leave the control; beyond either end it holds the first or last position.
  const int x = std::clamp(static_cast<int>(point.x), static_cast<int>(track.left), static_cast<int>(track.right));
  return m_nMin + static_cast<int>((static_cast<long long>(m_nMax - m_nMin) * (x - track.left) * 2 + track.Width()) /
                                   (2 * track.Width()));
}

void CXTPControlSlider::Follow(CPoint point) {
  if (!m_bEnabled) return;
  const int before = m_nPos;
  SetPos(PosAt(point));
  // The site hears only of real changes, after clamping and rounding, so small movements within
  // one position send nothing.
  if (m_nPos == before) return;
  CXTPCommandBar* bar = GetParent();
  CWnd* site = bar ? bar->GetSite() : nullptr;
  // The moved code in the high word and the bar's handle in lParam set this message apart from the
  // plain command that ExecuteCommand sends.
  if (site && ::IsWindow(site->GetSafeHwnd()))
    site->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(m_nId) & 0xFFFF, kNotifyMoved),
                      reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
}

void CXTPControlSlider::OnPress(CPoint point) { Follow(point); }

void CXTPControlSlider::OnDrag(CPoint point) { Follow(point); }

void CXTPControlSlider::OnClick(CPoint point) {
  if (!m_bEnabled) return;
  // Sets the position without Follow's moved message. The base class then sends the plain command,
  // even when the position is unchanged, which lets the site tell the end of a drag from its
  // steps.
  SetPos(PosAt(point));
  CXTPControl::OnClick(point);
}

// ---- CXTPControls

CXTPControls::~CXTPControls() { RemoveAll(); }

// A pop-up bar's list without a parent of its own goes through the pop-up control to the list
// holding that control, and so on outwards. Controls in nested pop-ups thus reach a bar, and
// through it the site.
CXTPCommandBar* CXTPControls::GetParent() const {
  if (m_pParent) return m_pParent;
  CXTPControlPopup* popup = m_pPopupBar ? m_pPopupBar->GetControlPopup() : nullptr;
  return popup ? popup->GetParent() : nullptr;
}

CXTPControl* CXTPControls::Add(XTPControlType type, int nId, LPCWSTR lpszParameter, int nBefore) {
  CXTPControl* control = nullptr;
  switch (type) {
    case xtpControlPopup:
    case xtpControlButtonPopup:
    case xtpControlSplitButtonPopup:
      control = CXTPControlPopup::CreateControlPopup(type);
      break;
    case xtpControlComboBox:
      control = new CXTPControlComboBox;
      break;
    case xtpControlEdit:
      control = new CXTPControlEdit;
      break;
    case xtpControlCheckBox:
      control = new CXTPControlCheckBox;
      break;
    case xtpControlProgress:
      control = new CXTPControlProgress;
      break;
    case xtpControlLabel:
      control = new CXTPControlLabel;
      break;
    default:
      // Types without a case above become plain buttons. A slider is made by the caller and handed
      // to the other overload.
      control = new CXTPControlButton;
      break;
  }
  return Add(control, nId, lpszParameter, nBefore);
}

// The list takes ownership and deletes the control in Remove or RemoveAll, so it must not be in
// another list. A null caption leaves the one the control already has.
CXTPControl* CXTPControls::Add(CXTPControl* pControl, int nId, LPCWSTR lpszParameter, int nBefore) {
  if (!pControl) return nullptr;
  pControl->m_nId = nId;
  // Written directly rather than through SetCaption, so the bar is laid out once, after the
  // control is in its place.
  if (lpszParameter) pControl->m_strCaption = lpszParameter;
  pControl->m_pControls = this;
  if (nBefore < 0 || nBefore >= GetCount())
    m_controls.push_back(pControl);
  else
    m_controls.insert(m_controls.begin() + nBefore, pControl);
  // For a pop-up bar's list, GetParent can give the bar the pop-up hangs from, which does not hold
  // these controls, so it is not laid out again.
  if (CXTPCommandBar* bar = GetParent(); bar && !m_pPopupBar) bar->Reposition();
  return pControl;
}

CXTPControl* CXTPControls::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_controls[static_cast<size_t>(nIndex)] : nullptr;
}

// Searches depth first and returns the first match; xtpControlError as the type matches any type.
// When only visible controls are wanted, a hidden pop-up is passed over together with everything
// in it.
CXTPControl* CXTPControls::FindControl(XTPControlType type, int nId, BOOL bVisible, BOOL bRecursive) const {
  for (CXTPControl* control : m_controls) {
    if (bVisible && !control->IsVisible()) continue;
    if (control->GetID() == nId && (type == xtpControlError || control->GetType() == type)) return control;
    if (!bRecursive) continue;
    auto* popup = dynamic_cast<CXTPControlPopup*>(control);
    if (!popup || !popup->GetCommandBar()) continue;
    if (CXTPControl* found = popup->GetCommandBar()->GetControls()->FindControl(type, nId, bVisible, bRecursive))
      return found;
  }
  return nullptr;
}

int CXTPControls::IndexOf(const CXTPControl* pControl) const {
  const auto at = std::find(m_controls.begin(), m_controls.end(), pControl);
  return at == m_controls.end() ? -1 : static_cast<int>(at - m_controls.begin());
}

// A control that is not in the list, or null, gives index -1, and the other overload then does
// nothing.
void CXTPControls::Remove(CXTPControl* pControl) { Remove(IndexOf(pControl)); }

void CXTPControls::Remove(int nIndex) {
  CXTPControl* control = GetAt(nIndex);
  if (!control) return;
  CXTPCommandBar* bar = GetParent();
  // The bar's pointers must be cleared before the control is deleted, or it would go on comparing
  // and using a dead one.
  if (bar && bar->m_pPressed == control) bar->m_pPressed = nullptr;
  if (bar && bar->m_pHot == control) bar->m_pHot = nullptr;
  m_controls.erase(m_controls.begin() + nIndex);
  delete control;
  if (bar && !m_pPopupBar) bar->Reposition();
}

void CXTPControls::RemoveAll() {
  CXTPCommandBar* bar = GetParent();
  if (bar && !m_pPopupBar) bar->m_pPressed = bar->m_pHot = nullptr;
  // The list is emptied before the bar is laid out again, so the layout never meets a deleted
  // control.
  for (CXTPControl* control : m_controls) delete control;
  m_controls.clear();
  if (bar && !m_pPopupBar) bar->Reposition();
}

// Does not lay out the bar: the caller does that once after all its moves, as LayoutApply does.
void CXTPControls::MoveTo(CXTPControl* pControl, int nIndex) {
  const int from = IndexOf(pControl);
  if (from < 0) return;
  m_controls.erase(m_controls.begin() + from);
  // The index counts the places after the control is taken out: moving A to 2 in A B C D gives B C
  // A D. The shortened list's count is allowed and means the end.
  nIndex = std::clamp(nIndex, 0, GetCount());
  m_controls.insert(m_controls.begin() + nIndex, pControl);
}
