/*
 * Gives plug-in viewers a child window with stored display settings, a message channel to a
 * notifier window and one cached device context. VXPICreate makes the window, and
 * GetDrawingSurfaceDC then takes the context on first use. Destroying the window runs OnDestroy,
 * which releases the context and unloads the file before the base class finishes. The file and
 * configuration methods do nothing here; those with a result report success and leave the work to
 * overrides.
 */
#include "plugincore/VXPIStageWindow.h"

#include "gdi/WinGdi.h"
#include "win32/Geometry.h"

// Registering the same text gives the same id in every module, so host and plug-in need not share
// a constant.
const UINT VXPIStageWindow::m_StageWindowMsg = RegisterWindowMessageW(u"VXPIStageWindow");

IMPLEMENT_DYNAMIC(VXPIStageWindow, CWnd)

BEGIN_MESSAGE_MAP(VXPIStageWindow, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

VXPIStageWindow::VXPIStageWindow()
    : m_crForeground(GetSysColor(COLOR_WINDOWTEXT)), m_crBackground(GetSysColor(COLOR_WINDOW)) {}

VXPIStageWindow::~VXPIStageWindow() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  // When DestroyWindow ran, OnDestroy has already released the context and this call returns at
  // once.
  ReleaseDrawingSurfaceDC();
}

BOOL VXPIStageWindow::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL VXPIStageWindow::PreCreateWindow(CREATESTRUCTW& cs) { return CWnd::PreCreateWindow(cs); }

LRESULT VXPIStageWindow::SendMessageW(EMsg code, SMsgParams& params) {
  if (!m_pNotifierWindow) return 1;
  // The send returns only after the notifier has handled it, so params may live on the caller's
  // stack.
  return ::SendMessageW(m_pNotifierWindow->GetSafeHwnd(), m_StageWindowMsg, code, reinterpret_cast<LPARAM>(&params));
}

LRESULT VXPIStageWindow::PostMessageW(EMsg code, LPARAM value) {
  if (!m_pNotifierWindow) return 1;
  // The post returns before the notifier handles it, so an address passed as value must outlive
  // this call.
  return ::PostMessageW(m_pNotifierWindow->GetSafeHwnd(), m_StageWindowMsg, code, value);
}

void VXPIStageWindow::SetNotifierWindow(CWnd* window) { m_pNotifierWindow = window; }
CWnd* VXPIStageWindow::GetNotifierWindow() { return m_pNotifierWindow; }

bool VXPIStageWindow::RelayLinkedWindowMessage(EMsg, SMsgParams*) { return false; }

bool VXPIStageWindow::VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) {
  return CreateEx(0, nullptr, windowName.GetString(), style, CRect(0, 0, 0, 0), parent, controlId) != FALSE;
}

HDC VXPIStageWindow::GetDrawingSurfaceDC() {
  // Before the window exists nothing is cached and null is returned, so a later call tries again.
  if (!m_hDrawingSurfaceDC && m_hWnd) m_hDrawingSurfaceDC = ::GetDC(m_hWnd);
  return m_hDrawingSurfaceDC;
}

void VXPIStageWindow::ReleaseDrawingSurfaceDC() {
  if (!m_hDrawingSurfaceDC) return;
  ::ReleaseDC(m_hWnd, m_hDrawingSurfaceDC);
  // Null makes a second release do nothing and lets the next GetDrawingSurfaceDC take a fresh
  // context.
  m_hDrawingSurfaceDC = nullptr;
}

DWORD VXPIStageWindow::GetCapabilities() { return 0; }

void VXPIStageWindow::SetQuality(EVXPISWDisplayQuality quality) { m_eQuality = quality; }
EVXPISWDisplayQuality VXPIStageWindow::GetQuality() { return m_eQuality; }
void VXPIStageWindow::SetDisplayMode(EVXPISWDisplayMode mode) { m_eDisplayMode = mode; }
EVXPISWDisplayMode VXPIStageWindow::GetDisplayMode() { return m_eDisplayMode; }
void VXPIStageWindow::SetMouseFunction(EVXPISWMouseFunction function) { m_eMouseFunction = function; }
EVXPISWMouseFunction VXPIStageWindow::GetMouseFunction() { return m_eMouseFunction; }

void VXPIStageWindow::SetScaleMode(DWORD mode) {
  m_dwScaleMode = mode;
  if (m_hWnd) Invalidate(TRUE);
}
DWORD VXPIStageWindow::GetScaleMode() { return m_dwScaleMode; }

void VXPIStageWindow::SetScale(double scale) {
  m_dScale = scale;
  if (m_hWnd) Invalidate(TRUE);
}
double VXPIStageWindow::GetScale() { return m_dScale; }

void VXPIStageWindow::SetForegroundColor(COLORREF color) { m_crForeground = color; }
COLORREF VXPIStageWindow::GetForegroundColor() { return m_crForeground; }
void VXPIStageWindow::SetBackgroundColor(COLORREF color) { m_crBackground = color; }
COLORREF VXPIStageWindow::GetBackgroundColor() { return m_crBackground; }

bool VXPIStageWindow::LoadConfiguration(const CString&, VXSettingsStore*) { return true; }
bool VXPIStageWindow::SaveConfiguration(const CString&, VXSettingsStore*) { return true; }
void VXPIStageWindow::Configure(CWnd*) {}
bool VXPIStageWindow::LoadFile(const CString&, int) { return true; }
void VXPIStageWindow::UnloadFile() {}

int VXPIStageWindow::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  return CWnd::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void VXPIStageWindow::OnDestroy() {
  // ReleaseDC needs m_hWnd, so the context goes back while the window still exists.
  ReleaseDrawingSurfaceDC();
  UnloadFile();
  CWnd::OnDestroy();
}

// Viewers paint their whole area.
BOOL VXPIStageWindow::OnEraseBkgnd(CDC*) { return TRUE; }
