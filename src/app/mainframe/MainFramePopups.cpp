// CMainFrame's notification popups: the popup manager made with the frame,
// the toolkit's notifications forwarded to it, and the work of the two
// timers that show popups (24 and 25; the timer table itself is in
// OnTimer). The rest of the frame is in MainFrame.cpp.
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

constexpr UINT kMainFramePopupsCompactTime = 5000;
constexpr int kMainFramePopupsCompactImage = 194;
constexpr UINT kMainFramePopupsQueueTime = 3000;
constexpr BYTE kMainFramePopupsQueueTransparency = 220;

CString MainFramePopupsText(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The compaction notice: the resource texts go into the markup as they
// are, in the notice's own colours.
CRKPopupOptions MainFramePopupsCompactOptions() {
  CRKPopupOptions options;
  options.nDisplayTime = kMainFramePopupsCompactTime;
  options.strHeadline = MainFramePopupsText(u"VXR_MAINFRAME_POPUP_COMPACT_HEADLINE");
  options.strText = MainFramePopupsText(u"VXR_MAINFRAME_POPUP_COMPACT_MSG");
  options.nImage = kMainFramePopupsCompactImage;
  options.dwFlags &= ~static_cast<DWORD>(CRKPopupOptions::eFlagEscapeText);
  options.dwFlags |= CRKPopupOptions::eFlagBackgroundColor | CRKPopupOptions::eFlagTextColor;
  options.crBackground = RGB(60, 0, 0);
  options.crText = RGB(220, 220, 220);
  return options;
}

CRKPopupOptions MainFramePopupsQueueOptions() {
  CRKPopupOptions options;
  options.nDisplayTime = kMainFramePopupsQueueTime;
  options.nTransparency = kMainFramePopupsQueueTransparency;
  options.strText = MainFramePopupsText(u"VXR_MAINFRAME_POPUP_QE_MSG");
  return options;
}

}  // namespace

bool CMainFrame::CreatePopupManager() {
  if (!m_pPopupManager) m_pPopupManager = new CRKPopupManager(this);
  return true;
}

LRESULT CMainFrame::OnPopupControlNotify(WPARAM wParam, LPARAM lParam) {
  return m_pPopupManager ? m_pPopupManager->OnPopupNotify(wParam, lParam) : 0;
}

void CMainFrame::OnPopupTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerCompactPopup && nIDEvent != kTimerQueueEmptyPopup) return;
  // Both are one-shot.
  ::KillTimer(m_hWnd, nIDEvent);
  if (!m_pPopupManager) return;
  if (nIDEvent == kTimerCompactPopup) {
    if (IsDatabaseOpen() && !IsDatabaseReadOnly()) m_pPopupManager->Show(MainFramePopupsCompactOptions());
    return;
  }
  // Shown while the user is in another program, once the engine's work is done.
  CRKEngine5* engine = GetEngine();
  if (CRKPopupManager::IsEnabled() && !RKIsMainWindowForeground() && engine && engine->UpdateQueue().Empty())
    m_pPopupManager->Show(MainFramePopupsQueueOptions());
}
