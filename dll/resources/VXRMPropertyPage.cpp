// VXRMPropertyPage: the caption from the record at construction, the
// initialisation from the record, the tips and command-state updates of
// its pre-translation, the marks of its colour questions, help and
// translator mode (the overlay and the marks are shared with the other
// window bases: VXRMWindowBase.cpp).
#include "resources/VXRMPropertyPage.h"

#include "resources/VXRMWindowBase.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

// Joins a toolkit property page to the localizer, whose own record feeds the control texts, the
// marks and the help id. That record is filled when the dialog is initialised; afterwards the
// message handlers read it together with m_ControlInfo to show tips, colour controls and draw the
// translator overlay.
IMPLEMENT_DYNAMIC(VXRMPropertyPage, CXTPPropertyPage)

BEGIN_MESSAGE_MAP(VXRMPropertyPage, CXTPPropertyPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(vxrmwindow::kTranslatorButtonID, OnBtnTranslatorModeClicked)
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

VXRMPropertyPage::VXRMPropertyPage(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                                   CWnd*)
    : CXTPPropertyPage(nTemplateID, 0), VXRMLocalizer(pResManager, strResManagerID.GetString()) {
  // A local record serves the caption alone; the localizer's own record is not filled until
  // TranslateDialog runs. Without a manager the caption comes from a default record.
  VXRMDialogData data;
  if (pResManager) pResManager->DialogLoad(strResManagerID, data);
  SetCaption(data.Caption().GetString());
}

VXRMPropertyPage::~VXRMPropertyPage() = default;

BOOL VXRMPropertyPage::OnInitDialog() {
  CXTPPropertyPage::OnInitDialog();
  vxrmwindow::SetUpTipWindow(this, m_wndToolTip);
  // Must come before the marks are taken: it replaces the record that TakeRecordMarks reads.
  TranslateDialog(this);
  vxrmwindow::TakeRecordMarks(GetResData(), m_ControlInfo);
  const VXResManager* manager = GetResManager();
  if (manager && manager->GetTranslatorMode())
    vxrmwindow::MakeTranslatorButton(this, m_btnTranslatorMode, u"T*", 40);
  // The main window answers for the command states here, while PreTranslateMessage asks the page
  // itself. FALSE keeps controls without a handler from being disabled.
  UpdateDialogControls(vxrmwindow::ThreadMainWindow(), FALSE);
  return TRUE;
}

void VXRMPropertyPage::SetBold(UINT nCtrlID, bool bBold) { vxrmwindow::MarkBold(m_ControlInfo, nCtrlID, bBold); }

void VXRMPropertyPage::SetTextColor(UINT nCtrlID, COLORREF crText) {
  vxrmwindow::MarkTextColor(m_ControlInfo, nCtrlID, crText);
}

void VXRMPropertyPage::SetToolTipColor(COLORREF crBack, COLORREF crText) {
  m_wndToolTip.SetTipColors(crBack, crText, FALSE);
}

void VXRMPropertyPage::HideToolTip() { m_wndToolTip.HideTipWindow(); }

void VXRMPropertyPage::SetTranslatorMode(bool bOn) {
  // The qualified name is needed, since a plain call would recurse into this override.
  VXRMLocalizer::SetTranslatorMode(bOn);
  // Without a callback the ticks arrive as WM_TIMER in OnTimer. Setting the same id again restarts
  // the timer instead of adding a second.
  if (bOn) ::SetTimer(m_hWnd, vxrmwindow::kTranslatorTimerID, vxrmwindow::TranslatorTimerPeriod(), nullptr);
  Invalidate(TRUE);
}

bool VXRMPropertyPage::EnableAutoComplete(HWND hEdit) { return vxrmwindow::EnableAutoComplete(hEdit); }

BOOL VXRMPropertyPage::PreTranslateMessage(MSG* pMsg) {
  if (m_bUpdateDialogControls) UpdateDialogControls(this, FALSE);
  // Showing a tip does not consume the message, which goes on to CPropertyPage in either case.
  if (m_bToolTips) OnPreTranslateMessage(this, &m_wndToolTip, pMsg);
  return CPropertyPage::PreTranslateMessage(pMsg);
}

void VXRMPropertyPage::DoDataExchange(CDataExchange* pDX) { CXTPPropertyPage::DoDataExchange(pDX); }

CString VXRMPropertyPage::GetControlText(int nCtrlID) const { return vxrmwindow::ControlText(GetResData(), nCtrlID); }

VXRMControlInfoMap::iterator VXRMPropertyPage::GetControlInfoCreate(UINT nCtrlID) {
  return vxrmwindow::ControlInfoCreate(m_ControlInfo, nCtrlID);
}

void VXRMPropertyPage::ShowControlLayout() {
  vxrmwindow::ShowControlLayout(this, GetResData(), GetTranslatorModeStyle());
}

void VXRMPropertyPage::OnTimer(UINT_PTR nIDEvent) {
  Default();
  if (nIDEvent == vxrmwindow::kTranslatorTimerID) vxrmwindow::TranslatorTick(this, *this);
}

void VXRMPropertyPage::OnDestroy() {
  ::KillTimer(m_hWnd, vxrmwindow::kTranslatorTimerID);
  // The toolkit page's own, which lets its resize layer go with the window.
  CXTPPropertyPage::OnDestroy();
}

void VXRMPropertyPage::OnBtnTranslatorModeClicked() {
  const VXResManager* manager = GetResManager();
  // The manager's mode is asked again at each click, so the page's own mode toggles only while the
  // manager's is on.
  if (!manager || !manager->GetTranslatorMode()) return;
  SetTranslatorMode(!GetTranslatorMode());
  Invalidate(TRUE);
}

HBRUSH VXRMPropertyPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base handler runs first because it may set colours in the device context; the marks
  // applied next then have the last word.
  const HBRUSH brush = vxrmwindow::FrameworkBrush(CXTPPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor), nCtlColor);
  vxrmwindow::MarkControlDC(m_ControlInfo, GetTranslatorMode(), pDC, pWnd);
  // The hollow brush leaves the background behind this static unpainted. It is a stock object, so
  // nobody has to delete it.
  if (nCtlColor == CTLCOLOR_STATIC && pWnd && pWnd->GetDlgCtrlID() == static_cast<int>(vxrmwindow::kTransparentStaticID))
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  return brush;
}

LRESULT VXRMPropertyPage::OnCommandHelp(WPARAM wParam, LPARAM) {
  // The incoming lParam is dropped in favour of the record's help id. With an id of 0, CDialog
  // falls back on the help id of the dialog template.
  return CDialog::OnCommandHelp(wParam, static_cast<LPARAM>(GetResData().HelpID()));
}
