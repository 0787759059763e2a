#include "VXPIStageWindowHost.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "plugincore/VXPlugInManager.h"

BEGIN_MESSAGE_MAP(VXPIStageWindowHost, VXPIStageWindow)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CTZLLogfile* VXPIStageWindowHost::ViewerLog() { return VXPlugInManager::Instance()->LogFile(); }

BOOL VXPIStageWindowHost::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CWnd& control = Control();
  if (control.GetSafeHwnd() && control.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return VXPIStageWindow::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL VXPIStageWindowHost::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return VXPIStageWindow::PreCreateWindow(cs);
}

bool VXPIStageWindowHost::CreateTracked(const char16_t* method, const CString& windowName, DWORD style,
                                        CWnd* parent, UINT controlId) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, method, __LINE__, RK_SOURCE_FILE);
  return VXPIStageWindow::VXPICreate(windowName, style, parent, controlId);
}

DWORD VXPIStageWindowHost::GetCapabilities() { return 0; }

void VXPIStageWindowHost::SetQuality(EVXPISWDisplayQuality quality) {
  VXPIStageWindow::SetQuality(quality);
  if (m_hWnd) Invalidate(TRUE);
}

void VXPIStageWindowHost::SetDisplayMode(EVXPISWDisplayMode mode) {
  VXPIStageWindow::SetDisplayMode(mode);
  if (m_hWnd) Invalidate(TRUE);
}

void VXPIStageWindowHost::SetMouseFunction(EVXPISWMouseFunction function) {
  VXPIStageWindow::SetMouseFunction(function);
}
void VXPIStageWindowHost::SetScaleMode(DWORD mode) { VXPIStageWindow::SetScaleMode(mode); }
void VXPIStageWindowHost::SetScale(double scale) { VXPIStageWindow::SetScale(scale); }

void VXPIStageWindowHost::OnSize(UINT nType, int cx, int cy) {
  VXPIStageWindow::OnSize(nType, cx, cy);
  CWnd& control = Control();
  if (control.GetSafeHwnd()) control.MoveWindow(0, 0, cx, cy, TRUE);
}

void VXPIStageWindowHost::OnSetFocus(CWnd* pOldWnd) {
  VXPIStageWindow::OnSetFocus(pOldWnd);
  CWnd& control = Control();
  if (control.GetSafeHwnd()) control.SetFocus();
}
