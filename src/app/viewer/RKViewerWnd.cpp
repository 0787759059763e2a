// CRKViewerWnd: the viewer's first slice: display modes, placements, the
// file list with its current file shown in its image window, the option
// record's defaults, the undo command and its dark client.
#include "src/app/viewer/RKViewerWnd.h"

#include <algorithm>
#include <variant>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kViewerWndSource = u"RKViewerWnd";

void ViewerWndLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kViewerWndSource);
}

CRKTaskManager* ViewerWndTasks() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

// The full rectangle of the monitor that shows most of the window.
CRect ViewerWndMonitorRect(HWND hWnd) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (HMONITOR monitor = ::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST); monitor && ::GetMonitorInfoW(monitor, &info))
    return CRect(info.rcMonitor);
  return CRect(0, 0, 0, 0);
}

// The image windows' control ids start here.
constexpr UINT kViewerWndFirstImageId = 1000;

using ViewerWndProps = CRKViewerWnd::CProperties;
using ViewerWndType = VXPropertySchema::EType;
using ViewerWndInt = __int64;

// One option of the record with its default.
struct ViewerWndOption {
  ViewerWndType type;
  int id;
  int container;
  std::variant<ViewerWndInt, double, bool, COLORREF, CSize> value;
};

const ViewerWndOption kViewerWndOptions[] = {
    {VXPropertySchema::TypeColor, ViewerWndProps::eBackground, ViewerWndProps::eGlobal, COLORREF{0x191919}},
    {VXPropertySchema::TypeColor, ViewerWndProps::eStripBase, ViewerWndProps::eGlobal, COLORREF{0x191919}},
    {VXPropertySchema::TypeColor, ViewerWndProps::eGridColor, ViewerWndProps::eGlobal, COLORREF{0x008000}},
    {VXPropertySchema::TypeColor, ViewerWndProps::eStripAccent, ViewerWndProps::eGlobal, COLORREF{0x00C0C0}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eDeleteAction, ViewerWndProps::eGlobal, ViewerWndInt{2}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eDeleteActionCtrl, ViewerWndProps::eGlobal, ViewerWndInt{1}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eDeleteActionShift, ViewerWndProps::eGlobal, ViewerWndInt{4}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eDeleteActionCtrlShift, ViewerWndProps::eGlobal, ViewerWndInt{8}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eGridLayout, ViewerWndProps::eMode, ViewerWndInt{0}},
    {VXPropertySchema::TypeBool, ViewerWndProps::eMaximizeOnHold, ViewerWndProps::eMode, false},
    {VXPropertySchema::TypeBool, ViewerWndProps::eGreyscale, ViewerWndProps::eMode, false},
    {VXPropertySchema::TypeReal, ViewerWndProps::eZoom, ViewerWndProps::eMode, 0.0},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eModeIndex, ViewerWndProps::eMode, ViewerWndInt{1}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eGridMode, ViewerWndProps::eMode, ViewerWndInt{0}},
    {VXPropertySchema::TypeBool, ViewerWndProps::eAnnotations, ViewerWndProps::eMode, true},
    {VXPropertySchema::TypeBool, ViewerWndProps::eVisualProxy, ViewerWndProps::eMode, false},
    {VXPropertySchema::TypeBool, ViewerWndProps::eLinkWindows, ViewerWndProps::eMode, true},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eHistogramGadget, ViewerWndProps::eMode, ViewerWndInt{3}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eCollectionsGadget, ViewerWndProps::eMode, ViewerWndInt{17}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eTextGadget, ViewerWndProps::eMode, ViewerWndInt{5}},
    {VXPropertySchema::TypeSize, ViewerWndProps::eTextGadgetSize, ViewerWndProps::eMode, CSize(300, 150)},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eDashboardGadget, ViewerWndProps::eMode, ViewerWndInt{33}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eFileNameGadget, ViewerWndProps::eMode, ViewerWndInt{0x10081}},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eStripPane, ViewerWndProps::eMode, ViewerWndInt{16}},
    {VXPropertySchema::TypeSize, ViewerWndProps::eStripSizeHorizontal, ViewerWndProps::eMode, CSize(100, 100)},
    {VXPropertySchema::TypeSize, ViewerWndProps::eStripSizeVertical, ViewerWndProps::eMode, CSize(100, 100)},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eCategoryPane, ViewerWndProps::eMode, ViewerWndInt{5}},
    {VXPropertySchema::TypeSize, ViewerWndProps::eCategoryPaneSize, ViewerWndProps::eMode, CSize(300, 0)},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eFavouritesPane, ViewerWndProps::eMode, ViewerWndInt{3}},
    {VXPropertySchema::TypeSize, ViewerWndProps::eFavouritesPaneSize, ViewerWndProps::eMode, CSize(240, 0)},
    {VXPropertySchema::TypeInteger, ViewerWndProps::eAnnotationPane, ViewerWndProps::eMode, ViewerWndInt{5}},
    {VXPropertySchema::TypeSize, ViewerWndProps::eAnnotationPaneSize, ViewerWndProps::eMode, CSize(240, 0)},
    {VXPropertySchema::TypeBool, ViewerWndProps::eStatusBar, ViewerWndProps::eMode, true},
    {VXPropertySchema::TypeBool, ViewerWndProps::eStayOnTop, ViewerWndProps::eMode, false},
    {VXPropertySchema::TypeBool, ViewerWndProps::eGridOnly, ViewerWndProps::eMode, false},
};

void ViewerWndSetDefault(VXProperty& property, const ViewerWndOption& option) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, ViewerWndInt>)
          property.SetInt(value);
        else if constexpr (std::is_same_v<T, double>)
          property.SetReal(value);
        else if constexpr (std::is_same_v<T, bool>)
          property.SetBool(value);
        else if constexpr (std::is_same_v<T, COLORREF>)
          property.SetColor(static_cast<DWORD>(value));
        else
          property.SetSize(value);
      },
      option.value);
}

}  // namespace

CRKViewerWnd::CProperties::CProperties() {
  for (const ViewerWndOption& option : kViewerWndOptions) {
    AddInternalTemplate(option.type, option.id, option.container, 0);
    if (VXProperty* property = VXPGetProperty(option.id)) ViewerWndSetDefault(*property, option);
  }
}

BEGIN_MESSAGE_MAP(CRKViewerWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_UPDATE_COMMAND_UI(57643, OnUpdateEditUndo)
ON_COMMAND(57643, OnEditUndo)
END_MESSAGE_MAP()

UINT CRKViewerWnd::OwnerMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKViewerWndMsg");
  return message;
}

CRKViewerWnd::CRKViewerWnd() = default;

CRKViewerWnd::~CRKViewerWnd() {
  if (m_hWnd) DestroyWindow();
}

int CRKViewerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  try {
    auto image = std::make_unique<CRKViewerImageWnd>(this, COrvidaApp::CurrentLog());
    CRect client;
    GetClientRect(&client);
    if (image->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, this, kViewerWndFirstImageId)) {
      m_imageWnds.push_back(image.get());
      m_ownedImageWnds.push_back(std::move(image));
    }
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
  return 0;
}

void CRKViewerWnd::OnDestroy() {
  for (const auto& image : m_ownedImageWnds)
    if (image->GetSafeHwnd()) image->DestroyWindow();
  m_imageWnds.clear();
  m_ownedImageWnds.clear();
  CWnd::OnDestroy();
}

void CRKViewerWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) image->MoveWindow(CRect(0, 0, cx, cy));
}

void CRKViewerWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (!m_imageWnds.empty() && m_imageWnds.front()->GetSafeHwnd()) m_imageWnds.front()->SetFocus();
}

void CRKViewerWnd::MaximizeImageWnd(CRKViewerImageWnd* pWnd, bool bOn) { (void)pWnd, (void)bOn; }

BOOL CRKViewerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // A window that routes back here must not loop.
  if (m_bRoutingCommand || m_imageWnds.empty()) return FALSE;
  m_bRoutingCommand = true;
  auto reset = plat::MakeScopeExit([this] { m_bRoutingCommand = false; });
  CRKViewerImageWnd* target = m_imageWnds.front();
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && ::GetFocus() == image->GetSafeHwnd()) target = image;
  return target->GetSafeHwnd() && target->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKViewerWnd::ShowCurrentFile() {
  if (m_imageWnds.empty() || !m_imageWnds.front()->GetSafeHwnd()) return;
  CRKViewerImageWnd& image = *m_imageWnds.front();
  image.SetFileList(m_files, false);
  if (GetCurrentFileId() != image.GetCurrentId()) image.ShowFile(GetCurrentFileId(), false);
}

BOOL CRKViewerWnd::Create(CWnd* pParent, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParent, nID);
}

void CRKViewerWnd::SetDisplayMode(int nMode, bool bNoShow) {
  const int previous = m_nDisplayMode;
  m_nDisplayMode = nMode;
  if (!m_hWnd) return;
  try {
    if (nMode == eModeFullScreen) {
      if (previous == eModeNormal) {
        m_savedPlacement.length = sizeof(m_savedPlacement);
        ::GetWindowPlacement(m_hWnd, &m_savedPlacement);
      }
      EnterFullScreen(bNoShow);
    } else if (nMode == eModeNormal) {
      if (m_savedPlacement.length == sizeof(m_savedPlacement)) {
        m_savedPlacement.showCmd = bNoShow ? SW_HIDE : SW_SHOWNORMAL;
        ::SetWindowPlacement(m_hWnd, &m_savedPlacement);
        m_savedPlacement.length = 0;
      } else {
        LoadWindowPlacement(bNoShow);
      }
    }
  } catch (...) {
    ViewerWndLogCurrent(__LINE__);
  }
  if (bNoShow) return;
  ShowWindow(SW_SHOW);
  Invalidate();
}

void CRKViewerWnd::EnterFullScreen(bool bNoShow) {
  const CRect screen = ViewerWndMonitorRect(m_hWnd);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = bNoShow ? SW_HIDE : SW_SHOWNORMAL;
  placement.rcNormalPosition = screen;
  ::SetWindowPlacement(m_hWnd, &placement);
  ::SetWindowPos(m_hWnd, nullptr, screen.left, screen.top, screen.Width(), screen.Height(),
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  BringWindowToTop();
}

CString CRKViewerWnd::PlacementKey(int nMode) const {
  CString key;
  key.Format(u"%s.%ld", CRKWorkspaceManager::MakeSettingsKey(0, u"viewer.wp").GetString(), static_cast<LONG>(nMode));
  return key;
}

// Going full screen keeps the window's own placement aside: stored then,
// the screen's rectangle would come back as the window's.
void CRKViewerWnd::SaveWindowPlacement() {
  if (!m_hWnd || (m_nDisplayMode != eModeNormal && m_nDisplayMode != eModeFullScreen)) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (m_nDisplayMode == eModeFullScreen && m_savedPlacement.length == sizeof(m_savedPlacement))
    placement = m_savedPlacement;
  else if (!::GetWindowPlacement(m_hWnd, &placement))
    return;
  VXBlob blob;
  blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
  if (!VXSettingsStore::Instance()->SetBlobUM(PlacementKey(eModeNormal), blob))
    COrvidaApp::LogToProgram(true, u"CRKViewerWnd: the window placement cannot be stored.", __LINE__, RK_SOURCE_FILE);
}

void CRKViewerWnd::LoadWindowPlacement(bool bForceHidden) {
  VXBlob blob;
  WINDOWPLACEMENT placement{};
  if (VXSettingsStore::Instance()->GetBlobUM(PlacementKey(eModeNormal), blob) && blob.Size() == sizeof(placement)) {
    std::copy_n(blob.Buffer(), sizeof(placement), reinterpret_cast<BYTE*>(&placement));
    placement.length = sizeof(placement);
    placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
    const bool maximised = placement.showCmd == SW_SHOWMAXIMIZED;
    placement.showCmd = bForceHidden ? SW_HIDE : maximised ? SW_SHOWNORMAL : placement.showCmd;
    ::SetWindowPlacement(m_hWnd, &placement);
    if (maximised) ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return;
  }
  CRect desktop = ViewerWndMonitorRect(m_hWnd);
  desktop.DeflateRect(100, 100);
  if (desktop.IsRectEmpty()) desktop = CRect(50, 50, 600, 400);
  MoveWindow(&desktop);
}

void CRKViewerWnd::LoadFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext) {
  m_files.clear();
  for (UINT id : fileIds)
    if (std::find(m_files.begin(), m_files.end(), id) == m_files.end()) m_files.push_back(id);
  m_bHasSortContext = pSortContext != nullptr;
  if (pSortContext) std::copy_n(pSortContext, 2, m_sortContext);
  m_nCurrent = m_files.empty() ? -1 : 0;
  SetCurrentFile(nFocusFileId);
  if (m_hWnd) Invalidate();
}

UINT CRKViewerWnd::GetCurrentFileId() const {
  return m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_files.size()) ? m_files[static_cast<size_t>(m_nCurrent)] : 0;
}

void CRKViewerWnd::SetCurrentFile(UINT nFileId) {
  const auto found = std::find(m_files.begin(), m_files.end(), nFileId);
  if (found != m_files.end()) m_nCurrent = static_cast<int>(found - m_files.begin());
  ShowCurrentFile();
  TellOwner(eMsgCurrentFile);
}

void CRKViewerWnd::ReloadSettings() { ++m_nReloads; }

void CRKViewerWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged && m_hWnd) Invalidate();
  // A copy: a window's handler may pump messages that change the list.
  const std::vector<CRKViewerImageWnd*> images = m_imageWnds;
  for (CRKViewerImageWnd* image : images)
    if (image->GetSafeHwnd()) image->OnAppEvent(event);
}

HWND CRKViewerWnd::OwnerHandle() const {
  if (!m_hWnd) return nullptr;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (!owner && GetOwner()) owner = GetOwner()->m_hWnd;
  return owner;
}

void CRKViewerWnd::TellOwner(WPARAM code) {
  if (HWND owner = OwnerHandle()) ::SendMessageW(owner, OwnerMessage(), code, 0);
}

void CRKViewerWnd::UpdateEditUndo(CCmdUI* pCmdUI) {
  CRKTaskManager* tasks = ViewerWndTasks();
  pCmdUI->Enable(tasks && tasks->UndoQueueLength() > 0);
  if (tasks) pCmdUI->SetText(tasks->GetUndoText().GetString());
}

void CRKViewerWnd::EditUndo() {
  if (CRKTaskManager* tasks = ViewerWndTasks()) tasks->Undo();
}

void CRKViewerWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
}

BOOL CRKViewerWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

// The owner is asked for before the default handling takes the window.
void CRKViewerWnd::OnClose() {
  HWND owner = OwnerHandle();
  Default();
  if (owner && ::IsWindow(owner)) ::SendMessageW(owner, OwnerMessage(), eMsgWindowClosed, 0);
}
