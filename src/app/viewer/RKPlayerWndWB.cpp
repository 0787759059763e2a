// CRKPlayerWndWB: the browser player and its maker (see RKPlayerWndWB.h).
#include "src/app/viewer/RKPlayerWndWB.h"

#include <memory>

#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kPlayerWBSource = u"RKPlayerWndWB";

}  // namespace

BEGIN_MESSAGE_MAP(CRKPlayerWndWB, CRKPlayerWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

HRESULT CRKPlayerWndWB::CWBWnd::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_OK; }

CRKPlayerWndWB::~CRKPlayerWndWB() {
  if (m_hWnd) DestroyWindow();
}

void CRKPlayerWndWB::InstallMaker() {
  CRKPlayerWndContainer::SetBrowserPlayerMaker(
      [](CRKPlayerWndContainer* container) { return std::make_unique<CRKPlayerWndWB>(container); });
}

int CRKPlayerWndWB::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPlayerWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kViewID)) return -1;
  // Before the first document: none of them runs or fetches anything.
  m_view.SetLocalPreview();
  return 0;
}

void CRKPlayerWndWB::OnSize(UINT nType, int cx, int cy) {
  CRKPlayerWnd::OnSize(nType, cx, cy);
  if (m_view.m_hWnd) m_view.MoveWindow(0, 0, cx, cy);
}

void CRKPlayerWndWB::OnSetFocus(CWnd* pOldWnd) {
  CRKPlayerWnd::OnSetFocus(pOldWnd);
  if (m_view.m_hWnd) m_view.SetFocus();
}

void CRKPlayerWndWB::OnDestroy() {
  if (m_view.m_hWnd) m_view.DestroyWindow();
  CRKPlayerWnd::OnDestroy();
}

bool CRKPlayerWndWB::Load(const CString& strPath, UINT nFileId) {
  return FileWndGuardedStep(__LINE__, kPlayerWBSource, [&] {
    CRKPlayerWnd::Load(strPath, nFileId);
    if (m_view.m_hWnd) m_view.Navigate2(strPath.GetString());
  });
}

bool CRKPlayerWndWB::Unload() {
  return FileWndGuardedStep(__LINE__, kPlayerWBSource, [&] {
    if (m_view.m_hWnd) m_view.Navigate2(u"about:blank");
    m_bLoaded = false;
    // Only the preview's own view is let go: the frame's active view of
    // another window routes the program's commands.
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (frame && frame->GetActiveView() == &m_view) frame->SetActiveView(nullptr);
  });
}
