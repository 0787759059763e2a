// The command bars' bars: their controls made from command lists and
// menus, laid out in a row or column, drawn in the theme, clicked, and
// updated at idle; pop-up buttons and their pop-up bars.
#include <algorithm>

#include "commandbars/CommandBarsTheme.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxRes.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "ui/XTPToolTip.h"
#include "ui/WinCtrls.h"

using namespace plat::ui::commandbars;

IMPLEMENT_DYNAMIC(CXTPCommandBar, CWnd)
IMPLEMENT_DYNAMIC(CXTPToolBar, CXTPCommandBar)
IMPLEMENT_DYNAMIC(CXTPMenuBar, CXTPToolBar)

BEGIN_MESSAGE_MAP(CXTPCommandBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMessage)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The editor's child id in the bar, and the code of the close it posts to
// the bar once the focus has gone (a window is not destroyed while it
// loses the focus).
constexpr UINT kFieldEditorId = 0xE0F0;
constexpr UINT kFieldEditorClose = 0x7FF0;

// The editor over a bar's field. Its keys are its own: the windows above it
// translate no accelerator while it edits, so typed text never runs a
// command of the pane or frame that holds the bar.
class BarFieldEditor : public CEdit {
 public:
  explicit BarFieldEditor(CXTPCommandBar* bar) : m_bar(bar) {}
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->hwnd != m_hWnd) return FALSE;
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
      // The bar closes the editor: nothing of this object is read after.
      m_bar->EndFieldEdit(pMsg->wParam == VK_RETURN);
      return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP || pMsg->message == WM_CHAR ||
        pMsg->message == WM_SYSCHAR) {
      ::TranslateMessage(pMsg);
      ::DispatchMessageW(pMsg);
      return TRUE;
    }
    return FALSE;
  }

 private:
  CXTPCommandBar* m_bar;
};

}  // namespace

CXTPCommandBar::CXTPCommandBar() : m_pControls(std::make_unique<CXTPControls>(this)) {}

CXTPCommandBar::~CXTPCommandBar() {
  // The controls go before the window's object, while their bar is whole.
  m_pControls.reset();
}

CWnd* CXTPCommandBar::GetFieldEditor() const {
  return m_pFieldEditor && m_pFieldEditor->GetSafeHwnd() ? m_pFieldEditor.get() : nullptr;
}

CXTPControlEdit* CXTPCommandBar::EditedField() const {
  if (!m_pEditedField) return nullptr;
  for (int i = 0; i < m_pControls->GetCount(); ++i)
    if (m_pControls->GetAt(i) == m_pEditedField) return m_pEditedField;
  return nullptr;
}

void CXTPCommandBar::BeginFieldEdit(CXTPControlEdit* pControl) {
  EndFieldEdit(false);
  if (!m_hWnd || !pControl) return;
  auto editor = std::make_unique<BarFieldEditor>(this);
  if (!editor->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, pControl->GetFieldRect(), this, kFieldEditorId)) return;
  if (HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT))
    editor->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  editor->SetWindowText(pControl->GetEditText());
  editor->SetSel(0, -1);
  m_pFieldEditor = std::move(editor);
  // Changes count from here: the text put in above is no edit.
  m_pEditedField = pControl;
  m_pFieldEditor->SetFocus();
  if (CWnd* site = GetSite())
    site->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(pControl->GetID()) & 0xFFFF, CBN_SETFOCUS),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

void CXTPCommandBar::EndFieldEdit(bool bExecute) {
  CXTPControlEdit* field = EditedField();
  m_pEditedField = nullptr;
  if (m_pFieldEditor && m_pFieldEditor->GetSafeHwnd()) {
    // The focus goes back to the bar's site before the editor goes.
    const bool focused = ::GetFocus() == m_pFieldEditor->GetSafeHwnd();
    if (focused)
      if (CWnd* site = GetSite()) site->SetFocus();
    m_pFieldEditor->DestroyWindow();
  }
  Invalidate(FALSE);
  if (bExecute && field) field->ExecuteCommand();
}

BOOL CXTPCommandBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != kFieldEditorId) return CWnd::OnCommand(wParam, lParam);
  CXTPControlEdit* field = EditedField();
  CWnd* editor = GetFieldEditor();
  switch (HIWORD(wParam)) {
    case EN_CHANGE:
      if (field && editor) {
        CString text;
        editor->GetWindowText(text);
        field->m_strEdit = text;
        if (CWnd* site = GetSite())
          site->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(field->GetID()) & 0xFFFF, CBN_EDITCHANGE),
                            reinterpret_cast<LPARAM>(m_hWnd));
      }
      break;
    case EN_KILLFOCUS:
      if (editor) PostMessage(WM_COMMAND, MAKEWPARAM(kFieldEditorId, kFieldEditorClose), lParam);
      break;
    case kFieldEditorClose:
      // Still the editor that lost the focus, and the focus not back in it.
      if (editor && reinterpret_cast<HWND>(lParam) == editor->GetSafeHwnd() && ::GetFocus() != editor->GetSafeHwnd())
        EndFieldEdit(false);
      break;
    default: break;
  }
  return TRUE;
}

CWnd* CXTPCommandBar::GetSite() const {
  if (m_pCommandBars && m_pCommandBars->GetSite()) return m_pCommandBars->GetSite();
  return m_hWnd ? CWnd::FromHandle(::GetParent(m_hWnd)) : nullptr;
}

BOOL CXTPCommandBar::SetPosition(XTPBarPosition barPosition) {
  if (barPosition > xtpBarRight) return FALSE;
  m_barPosition = barPosition;
  Reposition();
  return TRUE;
}

CSize CXTPCommandBar::GetIconSize() const {
  if (m_szIcon.cx > 0 && m_szIcon.cy > 0) return m_szIcon;
  if (m_pCommandBars) return m_pCommandBars->GetToolBarIconSize();
  return CSize(16, 16);
}

void CXTPCommandBar::SetIconSize(CSize size) {
  m_szIcon = size;
  Reposition();
}

BOOL CXTPCommandBar::SetButtons(const UINT* pButtons, int nCount) {
  if (nCount < 0 || (nCount > 0 && !pButtons)) return FALSE;
  m_pControls->RemoveAll();
  BOOL group = FALSE;
  for (int i = 0; i < nCount; ++i) {
    if (pButtons[i] == ID_SEPARATOR) {
      group = m_pControls->GetCount() > 0;
      continue;
    }
    XTP_COMMANDBARS_CREATECONTROL create;
    create.nID = static_cast<int>(pButtons[i]);
    create.bToolBar = TRUE;
    create.nIndex = i;
    create.pCommandBar = this;
    CWnd* site = GetSite();
    if (site && ::IsWindow(site->GetSafeHwnd()))
      site->SendMessage(XTPWM_BEFORECREATECONTROL, 0, reinterpret_cast<LPARAM>(&create));
    CXTPControl* control = create.pControl ? m_pControls->Add(create.pControl, create.nID)
                                           : m_pControls->Add(create.controlType, create.nID);
    control->SetBeginGroup(group);
    group = FALSE;
    create.pControl = control;
    if (site && ::IsWindow(site->GetSafeHwnd()))
      site->SendMessage(XTPWM_AFTERCREATECONTROL, 0, reinterpret_cast<LPARAM>(&create));
  }
  Reposition();
  return TRUE;
}

BOOL CXTPCommandBar::LoadMenu(CMenu* pMenu, BOOL bRemoveControls) {
  if (!pMenu || !::IsMenu(pMenu->GetSafeHmenu())) return FALSE;
  if (bRemoveControls) m_pControls->RemoveAll();
  BuildFromMenu(pMenu, FALSE);
  Reposition();
  return TRUE;
}

namespace {

// The items of the menu as controls: a sub-menu becomes a pop-up whose
// pop-up bar holds its items; the site may choose another kind first.
void CommandBarBuildControls(CXTPCommandBar* bar, CWnd* site, CXTPControls* controls, CMenu* menu) {
  const int count = static_cast<int>(menu->GetMenuItemCount());
  BOOL group = FALSE;
  for (int i = 0; i < count; ++i) {
    CMenu* sub = menu->GetSubMenu(i);
    // A pop-up's state carries its item count in the high byte: 8 items
    // would read as a separator's flag.
    UINT state = menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
    if (sub) state &= 0xFF;
    if (state & MF_SEPARATOR) {
      group = controls->GetCount() > 0;
      continue;
    }
    XTP_COMMANDBARS_CREATECONTROL create;
    create.nID = sub ? 0 : static_cast<int>(menu->GetMenuItemID(i));
    menu->GetMenuString(static_cast<UINT>(i), create.strCaption, MF_BYPOSITION);
    create.pMenu = menu;
    create.nIndex = i;
    create.pCommandBar = bar;
    create.controlType = sub ? xtpControlPopup : xtpControlButton;
    const bool told = site && ::IsWindow(site->GetSafeHwnd());
    if (told) site->SendMessage(XTPWM_BEFORECREATECONTROL, 0, reinterpret_cast<LPARAM>(&create));
    CXTPControl* control = create.pControl ? controls->Add(create.pControl, create.nID, create.strCaption.GetString())
                                           : controls->Add(create.controlType, create.nID, create.strCaption.GetString());
    control->SetBeginGroup(group);
    control->SetEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
    group = FALSE;
    auto* popup = dynamic_cast<CXTPControlPopup*>(control);
    if (sub && popup) CommandBarBuildControls(bar, site, popup->GetCommandBar()->GetControls(), sub);
    create.pControl = control;
    if (told) site->SendMessage(XTPWM_AFTERCREATECONTROL, 0, reinterpret_cast<LPARAM>(&create));
  }
}

}  // namespace

void CXTPCommandBar::BuildFromMenu(CMenu* pMenu, BOOL) { CommandBarBuildControls(this, GetSite(), m_pControls.get(), pMenu); }

CXTPControl* CXTPCommandBar::HitTest(CPoint point) const {
  for (int i = 0; i < m_pControls->GetCount(); ++i) {
    CXTPControl* control = m_pControls->GetAt(i);
    if (control->IsVisible() && control->GetRect().PtInRect(point)) return control;
  }
  return nullptr;
}

CSize CXTPCommandBar::CalcDockingLayout(int nLength, BOOL bHorizontal) {
  const CSize icon = GetIconSize();
  int depth = icon.cy + 2 * kControlPadding;
  if (!bHorizontal) depth = icon.cx + 2 * kControlPadding;
  for (int i = 0; i < m_pControls->GetCount(); ++i) {
    CXTPControl* control = m_pControls->GetAt(i);
    if (!control->IsVisible()) continue;
    const CSize size = control->GetSize(icon);
    depth = std::max(depth, bHorizontal ? size.cy : size.cx);
  }
  depth += 2 * kBarBorder;
  return bHorizontal ? CSize(nLength, depth) : CSize(depth, nLength);
}

void CXTPCommandBar::Reposition() {
  if (!m_hWnd) return;
  // The fields move: an open editor would stand where its field was.
  if (GetFieldEditor()) EndFieldEdit(false);
  CRect client;
  GetClientRect(&client);
  const CSize icon = GetIconSize();
  const bool horizontal = IsHorizontal();
  int at = kBarBorder;
  bool first = true;
  for (int i = 0; i < m_pControls->GetCount(); ++i) {
    CXTPControl* control = m_pControls->GetAt(i);
    if (!control->IsVisible()) {
      control->SetRect(CRect());
      continue;
    }
    if (control->GetBeginGroup() && !first) at += kGroupGap;
    first = false;
    const CSize size = control->GetSize(icon);
    if (horizontal) {
      control->SetRect(CRect(at, kBarBorder, at + size.cx, client.bottom - kBarBorder));
      at += size.cx;
    } else {
      // A column: each control as wide as the bar.
      control->SetRect(CRect(kBarBorder, at, client.right - kBarBorder, at + size.cy));
      at += size.cy;
    }
  }
  Invalidate(FALSE);
}

void CXTPCommandBar::OnSize(UINT, int, int) { Reposition(); }

BOOL CXTPCommandBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPCommandBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kBarBackground);
  if (IsHorizontal())
    dc.FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, kBarEdge);
  else
    dc.FillSolidRect(client.right - 1, client.top, 1, client.Height(), kBarEdge);
  HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ old = font ? ::SelectObject(dc.GetSafeHdc(), font) : nullptr;
  const CSize icon = GetIconSize();
  for (int i = 0; i < m_pControls->GetCount(); ++i) {
    CXTPControl* control = m_pControls->GetAt(i);
    if (!control->IsVisible()) continue;
    if (control->GetBeginGroup() && i > 0) {
      const CRect r = control->GetRect();
      if (IsHorizontal())
        dc.FillSolidRect(r.left - kGroupGap / 2, r.top + 2, 1, r.Height() - 4, kBarEdge);
      else
        dc.FillSolidRect(r.left + 2, r.top - kGroupGap / 2, r.Width() - 4, 1, kBarEdge);
    }
    control->Draw(&dc, icon);
  }
  if (old) ::SelectObject(dc.GetSafeHdc(), old);
}

void CXTPCommandBar::OnLButtonDown(UINT, CPoint point) {
  CXTPControl* control = HitTest(point);
  m_pPressed = control && control->GetEnabled() ? control : nullptr;
  if (m_pPressed) {
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
    m_pPressed->OnPress(point);
  }
}

void CXTPCommandBar::OnLButtonUp(UINT, CPoint point) {
  CXTPControl* pressed = m_pPressed;
  m_pPressed = nullptr;
  if (!pressed) return;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  Invalidate(FALSE);
  // Let go over the control it was pressed on: the click.
  if (HitTest(point) == pressed) pressed->OnClick(point);
}

void CXTPCommandBar::OnMouseMove(UINT, CPoint point) {
  if (m_pPressed && ::GetCapture() == m_hWnd) m_pPressed->OnDrag(point);
  CXTPControl* control = HitTest(point);
  if (control && !control->GetEnabled()) control = nullptr;
  if (control == m_pHot) return;
  if (!m_pHot) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  }
  m_pHot = control;
  Invalidate(FALSE);
}

void CXTPCommandBar::OnMouseLeave() {
  if (!m_pHot) return;
  m_pHot = nullptr;
  Invalidate(FALSE);
}

void CXTPCommandBar::DelayRedraw() {
  if (m_hWnd) Invalidate(FALSE);
}

void CXTPCommandBar::OnIdleUpdate() {
  CWnd* site = GetSite();
  if (!site) return;
  // The site routes the update as its commands (a frame: its view, itself,
  // the application). A handler may take controls out: the count is read
  // again each time.
  for (int i = 0; i < m_pControls->GetCount(); ++i) {
    CXTPControl* control = m_pControls->GetAt(i);
    if (control->IsVisible()) control->OnUpdateCmdUI(site);
  }
}

BOOL CXTPCommandBar::PreTranslateMessage(MSG* pMsg) {
  if (m_pCommandBars && pMsg && pMsg->hwnd == m_hWnd) m_pCommandBars->GetToolTipContext()->FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

INT_PTR CXTPCommandBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CXTPControl* control = HitTest(point);
  if (!control) return -1;
  const CString tip = control->GetTooltip().IsEmpty() ? control->GetCaption() : control->GetTooltip();
  if (tip.IsEmpty()) return -1;
  // The hit code is the control's place, so moving to the next control
  // changes the tool.
  const INT_PTR hit = m_pControls->IndexOf(control) + 1;
  if (pTI) CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, control->GetRect(), hit, tip);
  return hit;
}

LRESULT CXTPCommandBar::OnIdleUpdateCmdUIMessage(WPARAM, LPARAM) {
  if (GetStyle() & WS_VISIBLE) OnIdleUpdate();
  return 0;
}

// ---- CXTPToolBar

BOOL CXTPToolBar::SetPosition(XTPBarPosition barPosition) {
  static constexpr DWORD kSideFlag[] = {xtpFlagAlignTop, xtpFlagAlignBottom, xtpFlagAlignLeft, xtpFlagAlignRight};
  if (barPosition > xtpBarRight || !(m_dwDockingFlags & kSideFlag[barPosition])) return FALSE;
  return CXTPCommandBar::SetPosition(barPosition);
}

void CXTPToolBar::SetVisible(BOOL bVisible) {
  if (m_bVisible == bVisible) return;
  m_bVisible = bVisible;
  if (m_pCommandBars) m_pCommandBars->RecalcFrameLayout();
}

// ---- CXTPPopupBar and the pop-up controls

CXTPPopupBar::CXTPPopupBar(CXTPControlPopup* pControlPopup)
    : m_pControls(std::make_unique<CXTPControls>(nullptr, this)), m_pControlPopup(pControlPopup) {}

CXTPPopupBar::~CXTPPopupBar() = default;

void CXTPPopupBar::CalcDynamicSize() {
  for (int i = 0; i < m_pControls->GetCount(); ++i) m_pControls->GetAt(i)->OnCalcDynamicSize(0);
}

CXTPControlPopup::CXTPControlPopup() : CXTPControl(xtpControlPopup), m_pPopupBar(std::make_unique<CXTPPopupBar>(this)) {}

CXTPControlPopup::~CXTPControlPopup() = default;

CXTPControlPopup* CXTPControlPopup::CreateControlPopup(XTPControlType type) {
  auto* popup = new CXTPControlPopup;
  if (type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup) popup->m_type = type;
  return popup;
}

CXTPControl* CXTPControlPopup::Clone() const {
  auto* copy = CreateControlPopup(m_type);
  CopyTo(copy);
  const CXTPControls* from = m_pPopupBar->GetControls();
  for (int i = 0; i < from->GetCount(); ++i) {
    const CXTPControl* control = from->GetAt(i);
    copy->m_pPopupBar->GetControls()->Add(control->Clone(), control->GetID());
  }
  return copy;
}

CSize CXTPControlPopup::GetSize(CSize szIcon) const {
  CSize size = CXTPControl::GetSize(szIcon);
  if (m_type == xtpControlSplitButtonPopup || m_type == xtpControlButtonPopup) size.cx += kSplitArrowWidth;
  return size;
}

void CXTPControlPopup::Draw(CDC* pDC, CSize szIcon) {
  CXTPControl::Draw(pDC, szIcon);
  if (m_type != xtpControlSplitButtonPopup && m_type != xtpControlButtonPopup) return;
  const COLORREF ink = m_bEnabled ? kText : kTextDisabled;
  const int cx = m_rcControl.right - kSplitArrowWidth / 2, cy = m_rcControl.CenterPoint().y;
  if (m_type == xtpControlSplitButtonPopup)
    pDC->FillSolidRect(m_rcControl.right - kSplitArrowWidth, m_rcControl.top + 2, 1, m_rcControl.Height() - 4, kBarEdge);
  for (int i = 0; i < 3; ++i) pDC->FillSolidRect(cx - 2 + i, cy - 1 + i, 5 - 2 * i, 1, ink);
}

void CXTPControlPopup::OnClick(CPoint point) {
  if (!m_bEnabled) return;
  // A split button's face runs its own command; its arrow opens the pop-up.
  if (m_type == xtpControlSplitButtonPopup && point.x < m_rcControl.right - kSplitArrowWidth) {
    ExecuteCommand();
    return;
  }
  OpenPopup();
}

namespace {

// The expanding entry's command: past every command a program numbers,
// and at 0xF000 or above, where a frame's menu update enables what it does
// not handle.
constexpr UINT kCommandBarExpand = 0xFFFE;

// Fills the menu with the controls it shows (in full, hidden commands
// too); true when a hidden command was left out, here or in a sub-menu.
bool CommandBarFillMenu(CMenu* menu, CXTPControls* controls, bool full) {
  bool first = true, leftOut = false;
  for (int i = 0; i < controls->GetCount(); ++i) {
    CXTPControl* control = controls->GetAt(i);
    const bool shown = control->IsVisible() || (full && control->IsVisibleAsSet());
    leftOut = leftOut || (!shown && control->IsVisibleAsSet());
    if (!shown) continue;
    if (control->GetBeginGroup() && !first) menu->AppendMenu(MF_SEPARATOR);
    first = false;
    const UINT state = (control->GetEnabled() ? MF_ENABLED : MF_GRAYED) | (control->GetChecked() ? MF_CHECKED : 0);
    auto* popup = dynamic_cast<CXTPControlPopup*>(control);
    // In a menu a button with a drop-down opens its pop-up as a sub-menu.
    if (popup && (control->GetType() == xtpControlPopup || popup->GetCommandBar()->GetControls()->GetCount() > 0)) {
      auto sub = std::make_unique<CMenu>();
      if (!sub->CreatePopupMenu()) continue;
      popup->GetCommandBar()->CalcDynamicSize();
      leftOut = CommandBarFillMenu(sub.get(), popup->GetCommandBar()->GetControls(), full) || leftOut;
      menu->AppendMenu(MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub->GetSafeHmenu()), control->GetCaption().GetString());
      // The pop-up menu owns its sub-menus' handles once appended.
      sub->Detach();
      continue;
    }
    menu->AppendMenu(MF_STRING | state, static_cast<UINT>(control->GetID()), control->GetCaption().GetString());
  }
  return leftOut;
}

}  // namespace

UINT CXTPControlPopup::OpenPopup() {
  CXTPCommandBar* bar = GetParent();
  CWnd* site = bar ? bar->GetSite() : nullptr;
  if (!site || !::IsWindow(site->GetSafeHwnd())) return 0;
  site->SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(m_pPopupBar.get()), 0);
  CXTPCommandBars* bars = bar->GetCommandBars();
  bool full = !bars || bars->GetCommandBarsOptions()->bAlwaysShowFullMenus;
  for (;;) {
    // The handler may have taken the bar's window away.
    if (!::IsWindow(site->GetSafeHwnd())) return 0;
    CMenu menu;
    if (!menu.CreatePopupMenu()) return 0;
    m_pPopupBar->CalcDynamicSize();
    if (CommandBarFillMenu(&menu, m_pPopupBar->GetControls(), full)) {
      menu.AppendMenu(MF_SEPARATOR);
      menu.AppendMenu(MF_STRING | MF_ENABLED, kCommandBarExpand, kExpandCaption);
    }
    CRect at = m_rcControl;
    bar->ClientToScreen(&at);
    const UINT chosen =
        static_cast<UINT>(CXTPCommandBars::TrackPopupMenu(&menu, TPM_RETURNCMD, at.left, at.bottom, site, &at, site));
    if (chosen == kCommandBarExpand) {
      full = true;
      continue;
    }
    if (chosen && ::IsWindow(site->GetSafeHwnd())) site->SendMessage(WM_COMMAND, chosen & 0xFFFF, 0);
    return chosen;
  }
}
