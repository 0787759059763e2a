// VXRMDialog: initialisation from the record, the command-state updates and
// tips of its pre-translation, the marks of its colour questions, the focus
// given back, help, transparency and translator mode (the overlay itself is
// shared with the other window bases: VXRMWindowBase.cpp).
#include "resources/VXRMDialog.h"

#include "resources/VXRMWindowBase.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {
// The last command-state update of any dialog: one value for the process,
// read and written on the GUI thread only.
DWORD g_dialogLastUpdate = 0;
constexpr DWORD kDialogUpdateSpacing = 500;
}  // namespace

BEGIN_MESSAGE_MAP(VXRMDialog, CXTPResizeDialog)
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_BN_CLICKED(vxrmwindow::kTranslatorButtonID, OnBtnTranslatorModeClicked)
  ON_WM_CTLCOLOR()
  ON_WM_SIZE()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

VXRMDialog::VXRMDialog(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID, CWnd* pParent)
    : CXTPDialogBase<CXTPResizeDialog>(nTemplateID, pParent),
      VXRMLocalizer(pResManager, strResManagerID.GetString()),
      m_nTemplateID(nTemplateID) {}

VXRMDialog::VXRMDialog(UINT nTemplateID, CWnd* pParent)
    : CXTPDialogBase<CXTPResizeDialog>(nTemplateID, pParent), VXRMLocalizer(), m_nTemplateID(nTemplateID) {}

VXRMDialog::~VXRMDialog() = default;

BOOL VXRMDialog::OnInitDialog() {
  m_hWndPrevFocus = ::GetFocus();
  CXTPResizeDialog::OnInitDialog();
  vxrmwindow::SetUpTipWindow(this, m_wndToolTip);
  TranslateDialog(this);
  vxrmwindow::TakeRecordMarks(GetResData(), m_ControlInfo);
  const VXResManager* manager = GetResManager();
  if (manager && manager->GetTranslatorMode() &&
      vxrmwindow::MakeTranslatorButton(this, m_btnTranslatorMode, u"T*", 40))
    SetResize(vxrmwindow::kTranslatorButtonID, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  if (m_bUpdateDialogControls) UpdateDialogControls(vxrmwindow::ThreadMainWindow(), FALSE);
  return TRUE;
}

void VXRMDialog::SetTranslatorMode(bool bOn) {
  VXRMLocalizer::SetTranslatorMode(bOn);
  if (bOn) ::SetTimer(m_hWnd, vxrmwindow::kTranslatorTimerID, vxrmwindow::TranslatorTimerPeriod(), nullptr);
  Invalidate(TRUE);
}

bool VXRMDialog::EnableAutoComplete(HWND hEdit) { return vxrmwindow::EnableAutoComplete(hEdit); }

void VXRMDialog::EnableTransparency(bool) {}

void VXRMDialog::SetTranspareny(bool bOpaque, BYTE nAlpha) {
  if (bOpaque) {
    ModifyStyleEx(WS_EX_LAYERED, 0);
  } else {
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, COLORREF(0), nAlpha, LWA_ALPHA);
  }
  Invalidate(TRUE);
}

void VXRMDialog::SetBold(UINT nCtrlID, bool bBold) { vxrmwindow::MarkBold(m_ControlInfo, nCtrlID, bBold); }

void VXRMDialog::SetTextColor(UINT nCtrlID, COLORREF crText) {
  vxrmwindow::MarkTextColor(m_ControlInfo, nCtrlID, crText);
}

void VXRMDialog::SetToolTipColor(COLORREF crBack, COLORREF crText) { m_wndToolTip.SetTipColors(crBack, crText, FALSE); }

void VXRMDialog::HideToolTip() { m_wndToolTip.HideTipWindow(); }

BOOL VXRMDialog::PreTranslateMessage(MSG* pMsg) {
  if (m_bUpdateDialogControls) {
    const DWORD now = ::GetTickCount();
    if (now - g_dialogLastUpdate > kDialogUpdateSpacing) {
      g_dialogLastUpdate = now;
      UpdateDialogControls(this, FALSE);
    }
  }
  if (m_bToolTips && IsWindowEnabled()) OnPreTranslateMessage(this, &m_wndToolTip, pMsg);
  return CXTPDialogBase<CXTPResizeDialog>::PreTranslateMessage(pMsg);
}

VXRMControlInfoMap::iterator VXRMDialog::GetControlInfoCreate(UINT nCtrlID) {
  return vxrmwindow::ControlInfoCreate(m_ControlInfo, nCtrlID);
}

CString VXRMDialog::GetControlText(int nCtrlID) const { return vxrmwindow::ControlText(GetResData(), nCtrlID); }

void VXRMDialog::ShowControlLayout() { vxrmwindow::ShowControlLayout(this, GetResData(), GetTranslatorModeStyle()); }

void VXRMDialog::OnDestroy() {
  ::KillTimer(m_hWnd, vxrmwindow::kTranslatorTimerID);
  // The window layer never hands a handle out twice while the process runs,
  // so a handle that is still a window is the very window that had the focus.
  if (m_hWndPrevFocus && ::IsWindow(m_hWndPrevFocus)) ::SetFocus(m_hWndPrevFocus);
  CXTPResizeDialog::OnDestroy();
}

void VXRMDialog::OnTimer(UINT_PTR nIDEvent) {
  Default();
  if (nIDEvent == vxrmwindow::kTranslatorTimerID) vxrmwindow::TranslatorTick(this, *this);
}

void VXRMDialog::OnBtnTranslatorModeClicked() {
  const VXResManager* manager = GetResManager();
  if (!manager || !manager->GetTranslatorMode()) return;
  SetTranslatorMode(!GetTranslatorMode());
  Invalidate(TRUE);
}

HBRUSH VXRMDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  const HBRUSH brush = vxrmwindow::FrameworkBrush(CWnd::OnCtlColor(pDC, pWnd, nCtlColor), nCtlColor);
  vxrmwindow::MarkControlDC(m_ControlInfo, GetTranslatorMode(), pDC, pWnd);
  if (nCtlColor == CTLCOLOR_STATIC && pWnd && pWnd->GetDlgCtrlID() == static_cast<int>(vxrmwindow::kTransparentStaticID))
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  return brush;
}

void VXRMDialog::OnSize(UINT nType, int cx, int cy) { CXTPResizeDialog::OnSize(nType, cx, cy); }

LRESULT VXRMDialog::OnCommandHelp(WPARAM wParam, LPARAM) {
  return CDialog::OnCommandHelp(wParam, static_cast<LPARAM>(GetResData().HelpID()));
}
