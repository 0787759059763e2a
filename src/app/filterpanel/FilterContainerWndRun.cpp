// CFilterContainerWnd: from a change in a panel to a run, the run, its end
// and its cancel (see FilterContainerWnd.h).
#include <algorithm>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kFilterRunSource = u"FilterContainerWnd";
// A filter panel changed: the main frame hears it at once.
constexpr int kFilterRunPanelChangedEvent = 48;

CMainFrame* FilterRunFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

}  // namespace

// ---- a change in a panel

bool CFilterContainerWnd::CanAutoRun(const CFilterContainerPanel* panel) const {
  if (m_paused || !m_autoApply || !m_activeQuery || m_activeQuery->RequiresOriginals()) return false;
  if (panel == m_filterManager) return true;
  // A change that switched the last filter off (filter active still holds
  // the state before it) runs too: its run ends with no filter active, and
  // the file window then shows its whole group instead of the old result.
  return m_filterManager && (m_filterManager->HasActiveFilters() || m_filterActive);
}

void CFilterContainerWnd::RecomputeFilterActive() {
  m_filterActive = m_filterManager && m_filterManager->HasActiveFilters();
}

void CFilterContainerWnd::OnPanelChanged(CFilterContainerPanel* panel) { ApplyPanelChange(panel, false); }

// A form's changes come in bursts (typing, marks clicked in turn; the panel
// gathers them first): the run waits until they rest. A panel's switch is
// one click: its run starts at once, and the result shows without waiting.
void CFilterContainerWnd::ApplyPanelChange(CFilterContainerPanel* panel, bool atOnce) {
  // A panel switched off changes nothing the run computes (its form also
  // marks itself changed when it only lists a new scope's values): the run
  // goes on. Cancelled, it would leave the file window unfiltered, as no
  // new run follows a change of such a panel.
  if (!panel || panel->IsEnabled() || panel == m_filterManager) CancelFilter(true);
  if (m_building) return;
  ::KillTimer(m_hWnd, kTimerRun);
  ::KillTimer(m_hWnd, kTimerRunAfterChanges);
  if (panel && panel->IsEnabled()) {
    ShowInfoPopup(u"VXR_INFOPOPUP_FILTERPANEL_HINT", CString());
  } else if (panel) {
    panel->StartBlink();
    ShowInfoPopup(u"VXR_INFOPOPUP_FILTERPANEL_ENABLE", CString());
  }
  m_lastChange = ::GetTickCount64();
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->DispatchAppEvent(SAppEvent(kFilterRunPanelChangedEvent, 0, 0), false);
  ApplyPanelsToQuery();
  if (panel && panel->IsEnabled() && CanAutoRun(panel)) {
    if (atOnce)
      RunFilter();
    else
      ::SetTimer(m_hWnd, kTimerRunAfterChanges, RunDelay(), nullptr);
  }
  RecomputeFilterActive();
}

void CFilterContainerWnd::OnPanelEnabled(CFilterContainerPanel* panel) {
  if (panel && panel->IsEnabled()) {
    ApplyPanelChange(panel, true);
  } else {
    CancelFilter(true);
    if (!m_building) {
      ::KillTimer(m_hWnd, kTimerRun);
      ::KillTimer(m_hWnd, kTimerRunAfterChanges);
      ApplyPanelsToQuery();
      if (CanAutoRun(panel)) RunFilter();
    }
  }
  RecomputeFilterActive();
}

bool CFilterContainerWnd::IsAutoApplyActive() {
  if (!m_filterManager || m_paused || !m_autoApply || !m_activeQuery || m_activeQuery->RequiresOriginals())
    return false;
  std::vector<CRKQuery*> sets;
  m_filterManager->GetCheckedFilterSets(sets);
  return !sets.empty();
}

// ---- the run

bool CFilterContainerWnd::RunFilter() {
  CancelFilter(false);
  if (m_activeQuery && m_activeQuery->RequiresOriginals() && m_originals.IsEmpty()) {
    ShowMessage(u"VXR_MSG_FILTERPANEL_NOORIGINALS");
    return false;
  }
  m_cancelRequested = false;
  GetSelection(m_originals, true);
  ApplyPanelsToQuery();
  std::vector<CRKQuery*> checked;
  if (m_filterManager) m_filterManager->GetCheckedFilterSets(checked);
  const std::vector<const CRKQuery*> sets(checked.begin(), checked.end());
  m_run = m_worker->Start(sets, &m_originals, &m_scope, m_hWnd);
  m_running = m_run != 0;
  if (m_running) {
    if (CMainFrame* frame = FilterRunFrame()) {
      frame->SetBusy(true);
      frame->SetStatusTextId(FilterRequiresOriginals() ? u"FILEWND_PROGRESSMSG_FILTER_SEARCHING"
                                                       : u"FILEWND_PROGRESSMSG_FILTER_FILTERING");
    }
    SetApplyIcon(eCmdClear);
    SendToFileWindow(eCodeRunStarted, 0);
    if (m_progress) m_progress->SetPos(0);
    ShowProgress(true);
    ::SetTimer(m_hWnd, kTimerProgress, kProgressEveryMs, nullptr);
    // The panels are disabled only under a run that lasts: one that ends
    // within a moment would only make them flicker, and the toolkit walks
    // every control of every panel each way.
    ::SetTimer(m_hWnd, kTimerDisablePanels, kDisablePanelsDelayMs, nullptr);
  }
  return m_running;
}

// The end message of a run this container no longer waits for (cancelled
// or replaced) finds no result and is dropped.
void CFilterContainerWnd::OnFilterDone(WPARAM wParam, LPARAM lParam) {
  const ULONG run = CFilterContainerWndDelegate::RunOfEndWParam(wParam);
  if (run != m_run || !m_running) return;
  m_running = false;
  ::KillTimer(m_hWnd, kTimerDisablePanels);
  EnablePanels(true);
  CResultSet result;
  m_resultValid = m_worker->TakeResult(run, result);
  m_result = m_resultValid ? std::move(result) : CResultSet();
  if (!m_cancelRequested) {
    SRunEnd end{CFilterContainerWndDelegate::SuccessOfEndWParam(wParam) ? 1 : 0, static_cast<int>(lParam)};
    SendToFileWindow(eCodeRunEnded, reinterpret_cast<LPARAM>(&end));
  }
  ShowProgress(false);
  ::KillTimer(m_hWnd, kTimerProgress);
  SetApplyIcon(eCmdApply);
  if (CMainFrame* frame = FilterRunFrame()) frame->SetBusy(false);
}

void CFilterContainerWnd::OnProgressTimer() {
  if (!m_running) {
    ::KillTimer(m_hWnd, kTimerProgress);
    return;
  }
  if (m_progress) m_progress->SetPos(m_worker->GetProgress());
  m_applyIconAlternate = !m_applyIconAlternate;
  SetApplyIcon(m_applyIconAlternate ? eCmdApply : eCmdClear);
}

void CFilterContainerWnd::CancelFilter(bool notify) {
  m_cancelRequested = true;
  if (!GetSafeHwnd()) return;
  try {
    const bool wasRunning = m_running;
    if (m_activeQuery) m_activeQuery->Cancel();
    if (m_savedSets)
      for (CRKQuery* set : *m_savedSets) set->Cancel();
    m_worker->Cancel();
    m_worker->KillAndWait(INFINITE);
    if (wasRunning)
      if (CMainFrame* frame = FilterRunFrame()) frame->SetBusy(false);
    m_running = false;
    ::KillTimer(m_hWnd, kTimerDisablePanels);
    EnablePanels(true);
    SetApplyIcon(eCmdApply);
    if (wasRunning && notify) PostToFileWindow(eCodeCancelled, 0);
    ShowProgress(false);
    ::KillTimer(m_hWnd, kTimerProgress);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kFilterRunSource);
  }
}

void CFilterContainerWnd::ShowProgress(bool show) {
  if (!m_progress || m_progress->IsVisibleAsSet() == (show ? TRUE : FALSE)) return;
  m_progress->SetVisible(show ? TRUE : FALSE);
  if (CXTPCommandBars* bars = GetCommandBars()) bars->RecalcFrameLayout();
}

void CFilterContainerWnd::SetApplyIcon(UINT iconCommand) {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->GetToolBar(kToolBarId) : nullptr;
  if (CXTPControl* apply = bar ? bar->GetControls()->FindControl(eCmdApply) : nullptr)
    apply->SetIconId(static_cast<int>(iconCommand));
}

// ---- what the user sees

void CFilterContainerWnd::ShowInfoPopup(const CString& stringId, const CString& text) {
  CMainFrame* frame = FilterRunFrame();
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (!popups || !GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  CPoint centre = client.CenterPoint();
  ClientToScreen(&centre);
  if (text.IsEmpty())
    popups->ShowPopupId(centre, stringId, stringId, true, false, 0);
  else
    popups->ShowPopup(centre, text, stringId, stringId, true, false, 0);
}
