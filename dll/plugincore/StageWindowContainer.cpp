/*
 * Hosts plug-in viewers as child windows and shows the one that fits the current file. LoadFile
 * drives it: it retires the current viewer, finds or makes the one for the file's format, and
 * sizes, shows and loads it. The pointer to the current viewer is the state the other methods
 * share; while it is null, setters just store their value and the window paints its own
 * background. Traffic runs both ways: size, focus, commands and settings go down to the viewer,
 * and its notices go up to the parent window.
 */
#include "plugincore/StageWindowContainer.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "plugincore/VXPlugInManager.h"
#include "plugincore/VXSplitPath.h"
#include "win32/Geometry.h"

namespace {
// The control id of every viewer in a container.
constexpr UINT kStageContainerViewerId = 1002;
}  // namespace

IMPLEMENT_DYNAMIC(CStageWindowContainer, CWnd)

BEGIN_MESSAGE_MAP(CStageWindowContainer, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_SIZE()
  ON_REGISTERED_MESSAGE(VXPIStageWindow::m_StageWindowMsg, OnStageWndMessage)
END_MESSAGE_MAP()

CStageWindowContainer::CStageWindowContainer() = default;

// DestroyWindow comes first because it also destroys the child windows, whose viewer objects must
// still exist while they get their last messages. The current pointer is cleared before the
// deletes, as it refers to one of the viewers in the map.
CStageWindowContainer::~CStageWindowContainer() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  m_pCurrentStageWindow = nullptr;
  for (auto& [formatId, window] : m_StageWindows) delete window;
  m_StageWindows.clear();
}

BOOL CStageWindowContainer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pCurrentStageWindow && m_pCurrentStageWindow->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CStageWindowContainer::PreCreateWindow(CREATESTRUCTW& cs) {
  // With these styles the container's own painting leaves out the area of its child, so it does
  // not draw over the viewer.
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CWnd::PreCreateWindow(cs);
}

bool CStageWindowContainer::RelayLinkedWindowMessage(VXPIStageWindow::EMsg code,
                                                     VXPIStageWindow::SMsgParams* params) {
  if (m_pCurrentStageWindow && m_pCurrentStageWindow->GetSafeHwnd())
    return m_pCurrentStageWindow->RelayLinkedWindowMessage(code, params);
  return false;
}

void CStageWindowContainer::SetScaleMode(DWORD mode) {
  // The value is kept even without a viewer, so GetScaleMode returns what was last set. The other
  // setters below follow the same pattern.
  m_dwScaleMode = mode;
  if (!m_pCurrentStageWindow) return;
  m_pCurrentStageWindow->SetScaleMode(mode);
  Invalidate(TRUE);
}
DWORD CStageWindowContainer::GetScaleMode() { return m_dwScaleMode; }

void CStageWindowContainer::SetScale(double scale) {
  m_dScale = scale;
  if (!m_pCurrentStageWindow) return;
  m_pCurrentStageWindow->SetScale(scale);
  Invalidate(TRUE);
}
double CStageWindowContainer::GetScale() { return m_dScale; }

void CStageWindowContainer::SetDisplayQuality(EVXPISWDisplayQuality quality) {
  m_eDisplayQuality = quality;
  if (!m_pCurrentStageWindow) return;
  m_pCurrentStageWindow->SetQuality(quality);
  Invalidate(TRUE);
}
EVXPISWDisplayQuality CStageWindowContainer::GetDisplayQuality() { return m_eDisplayQuality; }

void CStageWindowContainer::SetDisplayMode(EVXPISWDisplayMode mode) {
  // Besides reaching the current viewer, this value is applied again by LoadFile after each load
  // into a viewer.
  m_eDisplayMode = mode;
  if (!m_pCurrentStageWindow) return;
  m_pCurrentStageWindow->SetDisplayMode(mode);
  Invalidate(TRUE);
}
EVXPISWDisplayMode CStageWindowContainer::GetDisplayMode() { return m_eDisplayMode; }

void CStageWindowContainer::SetMouseFunction(EVXPISWMouseFunction function) {
  m_eMouseFunction = function;
  if (!m_pCurrentStageWindow) return;
  m_pCurrentStageWindow->SetMouseFunction(function);
  Invalidate(TRUE);
}
EVXPISWMouseFunction CStageWindowContainer::GetMouseFunction() { return m_eMouseFunction; }

void CStageWindowContainer::Unload() {
  if (m_pCurrentStageWindow) m_pCurrentStageWindow->UnloadFile();
}

void CStageWindowContainer::LoadFile(const CString& file, DWORD, short page) {
  VXPlugInManager* manager = VXPlugInManager::Instance();
  CTZLogfileMethodTracker tracker(manager->LogFile(), 10, u"CStageWindowContainer::LoadFile", __LINE__,
                                  RK_SOURCE_FILE);
  if (m_pCurrentStageWindow) {
    m_pCurrentStageWindow->UnloadFile();
    m_pCurrentStageWindow->ShowWindow(SW_HIDE);
    m_pCurrentStageWindow->EnableWindow(FALSE);
    // Null from here on, so a file without a usable format ends in the background branch below and
    // not in the former viewer.
    m_pCurrentStageWindow = nullptr;
  }
  m_strFileName = file;
  CString extension;
  VXSplitPath(file, extension);
  VXPIConfigFormatList::const_iterator format;
  if (manager->GetFormatForExtension(extension, format)) {
    // The key is the format's id, not the extension, so two extensions of one format share a
    // viewer. When the manager makes none, nothing is stored and the next file of that format asks
    // again.
    auto known = m_StageWindows.find(format->Id);
    if (known != m_StageWindows.end()) {
      m_pCurrentStageWindow = known->second;
    } else if (VXPIStageWindow* made =
                   manager->GetStageWindow(format->Id, WS_CHILD | WS_VISIBLE, this, kStageContainerViewerId)) {
      m_StageWindows[format->Id] = made;
      m_pCurrentStageWindow = made;
    }
  }
  CRect client;
  GetClientRect(&client);
  if (m_pCurrentStageWindow) {
    m_pCurrentStageWindow->SetNotifierWindow(this);
    // The mode is SWDMNone while the viewer is resized and loaded; the chosen mode follows once
    // LoadFile has returned.
    m_pCurrentStageWindow->SetDisplayMode(SWDMNone);
    m_pCurrentStageWindow->MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
    m_pCurrentStageWindow->ShowWindow(SW_SHOW);
    m_pCurrentStageWindow->EnableWindow(TRUE);
    m_pCurrentStageWindow->LoadFile(file, static_cast<int>(page));
    m_pCurrentStageWindow->SetDisplayMode(m_eDisplayMode);
  } else if (CDC* dc = GetDC()) {
    dc->FillSolidRect(&client, m_crBackground);
    ReleaseDC(dc);
  }
  Invalidate(TRUE);
}

int CStageWindowContainer::OnCreate(LPCREATESTRUCTW lpCreateStruct) { return CWnd::OnCreate(lpCreateStruct); }

void CStageWindowContainer::OnDestroy() { CWnd::OnDestroy(); }

BOOL CStageWindowContainer::OnEraseBkgnd(CDC* pDC) {
  // TRUE tells Windows that the background is done. The viewer fills the whole client area, so
  // erasing beneath it would only add flicker.
  if (m_pCurrentStageWindow) return TRUE;
  return CWnd::OnEraseBkgnd(pDC);
}

void CStageWindowContainer::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pCurrentStageWindow) m_pCurrentStageWindow->SetFocus();
}

void CStageWindowContainer::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Windows sends WM_SIZE during creation too, before there is a viewer, hence the test.
  if (m_pCurrentStageWindow) m_pCurrentStageWindow->MoveWindow(0, 0, cx, cy, TRUE);
}

LRESULT CStageWindowContainer::OnStageWndMessage(WPARAM wParam, LPARAM lParam) {
  // The message lives on this stack frame, which is enough because SendMessageW returns only after
  // the parent has handled it. A parent that needs the values later must copy them. wParam passes
  // unchanged, the viewer's lParam travels in Value, and the parent's answer is dropped.
  SStageWndMessage message{lParam, this};
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, VXPIStageWindow::m_StageWindowMsg, wParam, reinterpret_cast<LPARAM>(&message));
  return 0;
}
