// The container link, command bars, context control, controls, in-place
// edit and date and time dialog of CRKControlPanel (see RKControlPanel.h).
#include "src/app/mdpanel/RKControlPanel.h"

#include <algorithm>

#include "gui/VXGUIOffScreenDC.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPToolTip.h"
#include "src/app/mdpanel/DlgMetapanelDateTimeSel.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/mdpanel/RKMBControl.h"

namespace {

// The controls' "CRKControlBase_Msg".
const UINT kControlPanelControlMessage = CRKMBControl::ControlMessage();

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlPanel, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_SIZE()
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_CANCELMODE()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_REGISTERED_MESSAGE(kControlPanelControlMessage, OnControlMessage)
ON_MESSAGE(CRKControlPanel::kMsgBeginEdit, OnBeginEditMessage)
ON_MESSAGE(CRKControlPanel::kMsgDateTimePicker, OnDateTimePicker)
ON_COMMAND(CRKControlPanel::kCmdCopyValue, OnCopyValue)
ON_COMMAND(CRKControlPanel::kCmdCopyTagName, OnCopyTagName)
ON_COMMAND(CRKControlPanel::kCmdCopyAsVariable, OnCopyAsVariable)
ON_COMMAND(CRKControlPanel::kCmdOpenInBrowser, OnOpenInBrowser)
ON_UPDATE_COMMAND_UI(CRKControlPanel::kCmdOpenInBrowser, OnUpdateOpenInBrowser)
ON_COMMAND(CRKControlPanel::kCmdQuery, OnQuery)
ON_COMMAND(CRKControlPanel::kCmdNextFile, OnNextFile)
ON_COMMAND(CRKControlPanel::kCmdPrevFile, OnPrevFile)
END_MESSAGE_MAP()

CRKControlPanel::CRKControlPanel(CRKControlContainerWnd* pContainer, const CString& strName,
                                 const CString& strCaption)
    : m_pContainer(pContainer),
      m_strName(strName),
      m_strCaption(strCaption),
      m_pCaptionWnd(std::make_unique<CRKControlPanelCaptionWnd>(this)),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  m_pHotKeys->LoadAccelFromMenu(CRKMBControl::kReadOnlyMenu, false);
  m_pHotKeys->AddAccel(kCmdNextFile);
  m_pHotKeys->AddAccel(kCmdPrevFile);
  m_pHotKeys->Enable(true);
}

CRKControlPanel::~CRKControlPanel() { DeleteControls(); }

BOOL CRKControlPanel::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pContextControl && m_pContextControl->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The rows' own maps answer the read-only menu's copy commands for
  // themselves; asking each row here would let the first one take the
  // focused row's commands.
  if (m_pActiveControl && m_pActiveControl != m_pContextControl &&
      m_pActiveControl->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKControlPanel::AddControl(CRKMBControl* pControl) {
  if (pControl) m_controls.emplace_back(pControl);
  InvalidateLayout();
}

void CRKControlPanel::DeleteControls() {
  m_pActiveControl = nullptr;
  m_pContextControl = nullptr;
  m_pPressedControl = nullptr;
  InvalidateLayout();
  // A control's edit windows go while the list still holds it.
  std::vector<std::unique_ptr<CRKMBControl>> controls;
  controls.swap(m_controls);
  controls.clear();
}

CRKMBControl* CRKControlPanel::GetControl(int nIndex) const {
  return nIndex >= 0 && nIndex < GetControlCount() ? m_controls[static_cast<size_t>(nIndex)].get() : nullptr;
}

CRKMBControl* CRKControlPanel::FindControl(int nControlID) const {
  const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                  [&](const auto& control) { return control->GetControlID() == nControlID; });
  return found == m_controls.end() ? nullptr : found->get();
}

bool CRKControlPanel::BeginEdit(CRKMBControl* pControl, int nArg) {
  if (m_pActiveControl) EndEdit(nArg != 0);
  if (!pControl || pControl->IsReadOnly()) return false;
  m_pActiveControl = pControl;
  if (pControl->BeginEdit()) return true;
  m_pActiveControl = nullptr;
  return false;
}

void CRKControlPanel::EndEdit(bool bCancel) {
  CRKMBControl* control = m_pActiveControl;
  if (!control) return;
  // Reset first: the control's end may report its commit back to the panel.
  m_pActiveControl = nullptr;
  control->EndEdit(bCancel);
  InvalidateLayout();
}

void CRKControlPanel::ClearFocus(bool bCancel) {
  EndEdit(bCancel);
  for (const auto& control : m_controls) control->SetFocusMark(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

CRKMBControl* CRKControlPanel::GetFocusedControl() const {
  for (const auto& control : m_controls)
    if (control->HasFocusMark()) return control.get();
  return nullptr;
}

void CRKControlPanel::RequestDateTimePicker(int nControlID, int nMode, const COleDateTime& start, int nFormat) {
  m_dateTimeRequest = {nControlID, nMode, start, nFormat};
  if (GetSafeHwnd()) PostMessage(kMsgDateTimePicker, 0, 0);
}

LRESULT CRKControlPanel::OnDateTimePicker(WPARAM, LPARAM) {
  // The request may be replaced, and the controls rebuilt, while the
  // dialog runs: both are read again afterwards.
  const SDateTimeRequest request = m_dateTimeRequest;
  // The focus is cleared here, not at the request: the asking control's
  // edit windows are still in their own handler then, and ending the edit
  // destroys them.
  ClearFocus(false);
  if (!FindControl(request.nControlID)) return 0;
  CDlgMetapanelDateTimeSel dialog(static_cast<unsigned>(request.nMode), this);
  dialog.m_value =
      request.start.GetStatus() == COleDateTime::valid ? request.start : COleDateTime::GetCurrentTime();
  if (dialog.DoModal() != IDOK || dialog.m_value.GetStatus() != COleDateTime::valid) return 0;
  CRKMBControl* control = FindControl(request.nControlID);
  if (!control || !BeginEdit(control, 0)) return 0;
  CString text;
  control->FormatDateTime(text, dialog.m_value, request.nFormat);
  control->SetValueText(text);
  InvalidateLayout();
  return 0;
}
