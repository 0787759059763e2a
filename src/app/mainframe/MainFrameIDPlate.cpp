// CMainFrame: the ID plate's window and its place above the views (the
// rest of the class in MainFrame.cpp and its parts).
#include <algorithm>

#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/WinUser.h"

// Child 502, visible, with an empty rectangle: the layout places it.
bool CMainFrame::CreateIDPlate() {
  m_pIDPlate = new CIDPlate();
  if (!m_pIDPlate->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDIDPlate)) {
    Log(true, u"The ID plate could not be created.", __LINE__);
    delete m_pIDPlate;
    m_pIDPlate = nullptr;
  }
  return true;
}

void CMainFrame::LayoutIDPlate(CRect& rcView) {
  if (!m_pIDPlate || !m_pIDPlate->GetSafeHwnd()) return;
  const bool visible = m_pIDPlate->IsPlateVisible();
  m_pIDPlate->EnableWindow(visible ? TRUE : FALSE);
  if (!visible) {
    m_pIDPlate->ShowWindow(SW_HIDE);
    return;
  }
  const int height = std::min(m_pIDPlate->GetPlateHeight(), rcView.Height());
  ::SetWindowPos(m_pIDPlate->m_hWnd, nullptr, rcView.left, rcView.top, rcView.Width(), height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  rcView.top += height;
}
