// Update handlers: CCmdUI on menu items and on windows, the call of an
// update handler from the command routing, a window's children updated
// (UpdateDialogControls), a pop-up menu's items through a target
// (AfxUpdateMenuItems) and the idle update of the thread's windows.
#include <bit>

#include "ui/AfxWin.h"
#include "ui/Dialogs.h"
#include "ui/MenuCmdUI.h"
#include "win32/WinThread.h"

namespace {

BOOL CmdUICallHandler(CCmdTarget* target, AFX_PMSG handler, void* cmdUI) {
  auto* ui = static_cast<CCmdUI*>(cmdUI);
  if (!ui) return FALSE;
  ui->m_bContinueRouting = FALSE;
  (target->*std::bit_cast<void (CCmdTarget::*)(CCmdUI*)>(handler))(ui);
  return !ui->m_bContinueRouting;
}

// Every window of the thread's main window hears WM_IDLEUPDATECMDUI, the
// main window first, as the idle time begins.
void CmdUIIdleUpdate() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !::IsWindow(main->GetSafeHwnd())) return;
  main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

const bool kCmdUIInstalled =
    (plat::InstallUpdateHandlerCall(&CmdUICallHandler), plat::InstallIdleUpdate(&CmdUIIdleUpdate), true);

// The automatic check boxes and radio buttons keep their own state: no
// missing handler disables them.
bool CmdUIDisablesWithoutHandler(HWND child) {
  if (!(::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) return false;
  const UINT kind = static_cast<UINT>(::GetWindowLongPtrW(child, GWL_STYLE) & 0x0F);
  return kind != 0x3 /* BS_AUTOCHECKBOX */ && kind != 0x6 /* BS_AUTO3STATE */ && kind != 0x7 /* BS_GROUPBOX */ &&
         kind != 0x9 /* BS_AUTORADIOBUTTON */;
}

}  // namespace

void CCmdUI::Enable(BOOL bOn) {
  m_bEnableChanged = TRUE;
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    return;
  }
  if (m_pOther) m_pOther->EnableWindow(bOn);
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  if (m_pOther && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON))
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCWSTR lpszText) {
  if (m_pMenu) {
    // The item keeps its command and its state.
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    return;
  }
  if (m_pOther) m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || !pTarget) return TRUE;
  m_bEnableChanged = FALSE;
  const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI_CODE, this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CCmdUI state;
    state.m_pOther = CWnd::FromHandle(child);
    if (!state.m_pOther) continue;
    state.m_nID = static_cast<UINT>(state.m_pOther->GetDlgCtrlID());
    state.DoUpdate(pTarget, bDisableIfNoHndler && CmdUIDisablesWithoutHandler(child));
  }
}

void AfxUpdateMenuItems(HMENU hMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CCmdUI state;
  state.m_pMenu = CMenu::FromHandle(hMenu);
  if (!state.m_pMenu || !pTarget) return;
  state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hMenu));
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = ::GetMenuItemID(hMenu, static_cast<int>(state.m_nIndex));
    // Separators (0) and pop-ups (-1) have no command of their own.
    if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
    // System commands are never disabled for want of a handler.
    state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xF000);
    // A handler may have taken items out.
    const UINT count = static_cast<UINT>(::GetMenuItemCount(hMenu));
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= state.m_nIndexMax - count;
      state.m_nIndexMax = count;
    }
  }
}
