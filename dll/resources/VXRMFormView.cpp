// VXRMFormView: initialisation from the record with a fresh tool-tip
// control, the relay of mouse moves to it, the command-state updates, the
// marks of its colour questions and translator mode (the overlay and the
// marks are shared with the other window bases: VXRMWindowBase.cpp).
#include "resources/VXRMFormView.h"

#include <functional>

#include "resources/VXRMWindowBase.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {
// The widest a tip's line gets before it wraps.
constexpr int kFormViewTipWidth = 300;
constexpr int kFormViewTipWidthUnbounded = 32767;

BOOL CALLBACK FormViewAddChildTip(HWND hChild, LPARAM lParam) {
  auto* add = reinterpret_cast<std::function<void(HWND)>*>(lParam);
  (*add)(hChild);
  return TRUE;
}
}  // namespace

BEGIN_MESSAGE_MAP(VXRMFormView, CXTPResizeFormView)
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_BN_CLICKED(vxrmwindow::kTranslatorButtonID, OnBtnTranslatorModeClicked)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

VXRMFormView::VXRMFormView(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID, CWnd*)
    : CXTPResizeFormView(nTemplateID), VXRMLocalizer(pResManager, strResManagerID.GetString()) {}

VXRMFormView::VXRMFormView(UINT nTemplateID, CWnd*) : CXTPResizeFormView(nTemplateID), VXRMLocalizer() {}

VXRMFormView::~VXRMFormView() { DropToolTip(); }

void VXRMFormView::DropToolTip() {
  if (m_pToolTip && m_pToolTip->GetSafeHwnd()) m_pToolTip->DestroyWindow();
  m_pToolTip.reset();
}

BOOL VXRMFormView::OnInitDialog() {
  CXTPResizeFormView::OnInitDialog();
  DropToolTip();
  m_pToolTip = std::make_unique<CToolTipCtrl>();
  if (!m_pToolTip->Create(this, TTS_ALWAYSTIP))
    m_pToolTip.reset();
  else
    m_pToolTip->SetMaxTipWidth(kFormViewTipWidth);
  TranslateDialog(this);
  vxrmwindow::TakeRecordMarks(GetResData(), m_ControlInfo);
  const VXResManager* manager = GetResManager();
  if (manager && manager->GetTranslatorMode() && GetTranslatorMode())
    vxrmwindow::MakeTranslatorButton(this, m_btnTranslatorMode, u"loc*", 60);
  if (m_pToolTip) {
    m_pToolTip->SetMaxTipWidth(kFormViewTipWidthUnbounded);
    m_pToolTip->SetMaxTipWidth(kFormViewTipWidth);
    m_pToolTip->Activate(TRUE);
    if (m_bToolTips) AddChildToolTips();
  }
  if (m_bUpdateDialogControls) UpdateDialogControls(vxrmwindow::ThreadMainWindow(), FALSE);
  return TRUE;
}

void VXRMFormView::AddChildToolTips() {
  if (!m_pToolTip || !m_hWnd) return;
  std::function<void(HWND)> add = [this](HWND hChild) {
    CString help;
    const auto nCtrlID = static_cast<LONG>(::GetWindowLongPtrW(hChild, GWLP_ID));
    if (GetResManager() && GetResManager()->DialogGetHelp(GetResData(), nCtrlID, help) && !help.IsEmpty())
      m_pToolTip->AddTool(CWnd::FromHandle(hChild), help.GetString());
  };
  ::EnumChildWindows(m_hWnd, FormViewAddChildTip, reinterpret_cast<LPARAM>(&add));
}

void VXRMFormView::SetTranslatorMode(bool bOn) {
  VXRMLocalizer::SetTranslatorMode(bOn);
  if (bOn && m_hWnd) ::SetTimer(m_hWnd, vxrmwindow::kTranslatorTimerID, vxrmwindow::TranslatorTimerPeriod(), nullptr);
  if (m_hWnd) Invalidate(TRUE);
}

void VXRMFormView::SetBold(UINT nCtrlID, bool bBold) { vxrmwindow::MarkBold(m_ControlInfo, nCtrlID, bBold); }

void VXRMFormView::SetTextColor(UINT nCtrlID, COLORREF crText) {
  vxrmwindow::MarkTextColor(m_ControlInfo, nCtrlID, crText);
}

void VXRMFormView::AddToolTip(CWnd* pControl, UINT nStringID) {
  if (!m_pToolTip || !pControl) return;
  const UINT nID = nStringID == 0xFFFFFFFFu ? static_cast<UINT>(pControl->GetDlgCtrlID()) : nStringID;
  if (nID != 0) m_pToolTip->AddTool(pControl, nID);
}

void VXRMFormView::AddToolTip(CWnd* pControl, LPCWSTR pszText) {
  if (m_pToolTip && pControl) m_pToolTip->AddTool(pControl, pszText);
}

bool VXRMFormView::AddControlHelp(int nCtrlID, const CString& strHelpKey) {
  CWnd* child = GetDlgItem(nCtrlID);
  if (!child) return false;
  const auto found = GetResData().ControlHelpData().find(strHelpKey);
  if (found == GetResData().ControlHelpData().end()) return false;
  if (m_pToolTip) m_pToolTip->AddTool(child, found->second.GetString());
  return true;
}

BOOL VXRMFormView::PreTranslateMessage(MSG* pMsg) {
  if (m_pToolTip && m_bToolTips && !m_pToolTip->GetSafeHwnd() && !m_pToolTip->Create(this, TTS_ALWAYSTIP))
    m_pToolTip.reset();
  if (m_pToolTip && m_bToolTips && pMsg->message == WM_MOUSEMOVE) {
    // The tip hears the move as the window under the pointer had it.
    MSG relayed = *pMsg;
    POINT point = pMsg->pt;
    relayed.hwnd = reinterpret_cast<HWND>(m_pToolTip->SendMessage(TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&point)));
    if (relayed.hwnd) ::ScreenToClient(relayed.hwnd, &point);
    relayed.lParam = MAKELPARAM(point.x, point.y);
    m_pToolTip->Activate(TRUE);
    m_pToolTip->RelayEvent(&relayed);
  }
  if (m_bUpdateDialogControls) UpdateDialogControls(this, FALSE);
  return CFormView::PreTranslateMessage(pMsg);
}

void VXRMFormView::OnInitialUpdate() { CFormView::OnInitialUpdate(); }

CString VXRMFormView::GetControlText(int nCtrlID) const { return vxrmwindow::ControlText(GetResData(), nCtrlID); }

VXRMControlInfoMap::iterator VXRMFormView::GetControlInfoCreate(UINT nCtrlID) {
  return vxrmwindow::ControlInfoCreate(m_ControlInfo, nCtrlID);
}

void VXRMFormView::ShowControlLayout() { vxrmwindow::ShowControlLayout(this, GetResData(), GetTranslatorModeStyle()); }

BOOL VXRMFormView::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }

void VXRMFormView::OnDestroy() {
  ::KillTimer(m_hWnd, vxrmwindow::kTranslatorTimerID);
  CXTPResizeFormView::OnDestroy();
}

void VXRMFormView::OnTimer(UINT_PTR nIDEvent) {
  Default();
  if (nIDEvent == vxrmwindow::kTranslatorTimerID) vxrmwindow::TranslatorTick(this, *this);
}

void VXRMFormView::OnBtnTranslatorModeClicked() {
  const VXResManager* manager = GetResManager();
  if (!manager || !manager->GetTranslatorMode()) return;
  VXRMLocalizer::SetTranslatorMode(!GetTranslatorMode());
  if (GetTranslatorMode())
    ::SetTimer(m_hWnd, vxrmwindow::kTranslatorTimerID, vxrmwindow::TranslatorTimerPeriod(), nullptr);
  Invalidate(TRUE);
  Invalidate(TRUE);
}

HBRUSH VXRMFormView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  const HBRUSH brush = vxrmwindow::FrameworkBrush(CWnd::OnCtlColor(pDC, pWnd, nCtlColor), nCtlColor);
  vxrmwindow::MarkControlDC(m_ControlInfo, GetTranslatorMode(), pDC, pWnd);
  return brush;
}
