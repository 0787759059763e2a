// CViewWndDatabase: the listener on the engine's event queue, the dispatch
// of the engine's events in arrival order, and the application events
// handed on to the panes, the viewer, the slide show and the clients. The
// commands are in ViewWndDatabaseCommands.cpp, the viewer modes in
// ViewWndDatabaseViewer.cpp.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/XTPSplitter.h"

namespace {

constexpr const char16_t* kEventsSource = u"ViewWndDatabase";
// The listener's id and kind as the view registers it.
constexpr UINT kEventsListenerId = 100;
constexpr int kEventsListenerKind = 1;
// Application events this file reacts to by number.
constexpr int kEventsPreferencesOpen = 2, kEventsViewerSettings = 4;

COrvidaApp* EventsViewApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* EventsViewEngine() {
  COrvidaApp* app = EventsViewApp();
  return app ? app->GetEngine() : nullptr;
}

void EventsViewLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kEventsSource);
}

}  // namespace

// The listener hears every group (none registered) and tells the view's
// window; the engine keeps it on whichever queue it runs.
void CViewWndDatabase::CreateEventListener() {
  m_pListener = std::make_unique<VXEventQueueListenerWnd>(kEventsListenerId, kEventsListenerKind, m_hWnd);
  m_pListenerEngine = EventsViewEngine();
  if (m_pListenerEngine && !m_pListenerEngine->JoinEventQueue(m_pListener.get()))
    COrvidaApp::LogToProgram(true, u"CViewWndDatabase: the engine's event queue did not take the listener.",
                             __LINE__, RK_SOURCE_FILE);
}

// An engine other than the one joined means that one is gone, and its
// queue with it.
void CViewWndDatabase::DestroyEventListener() {
  if (!m_pListener) return;
  if (m_pListenerEngine && m_pListenerEngine == EventsViewEngine()) m_pListenerEngine->LeaveEventQueue(m_pListener.get());
  m_pListenerEngine = nullptr;
  m_pListener.reset();
  // The event being dispatched is the loop's own copy; the loop then finds
  // nothing more.
  m_dispatchQueue.clear();
}

void CViewWndDatabase::OnEngineEvents() {
  if (!m_pListener) return;
  VXEventArray taken;
  try {
    if (!m_pListener->GetEvents(taken)) taken.clear();
  } catch (...) {
    EventsViewLogCurrent(__LINE__);
    taken.clear();
  }
  for (VXEvent& event : taken) m_dispatchQueue.push_back(std::move(event));
  // A handler that pumps messages brings us back here: what it took waits
  // behind the events the outer loop still has to hand on.
  if (m_bDispatching) return;
  m_bDispatching = true;
  const std::shared_ptr<bool> alive = m_pAlive;
  while (!m_dispatchQueue.empty()) {
    // Handed on from the stack: a handler may close or even delete the
    // view, and every later handler of the event still reads it.
    VXEvent event = std::move(m_dispatchQueue.front());
    m_dispatchQueue.pop_front();
    DispatchEngineEvent(event);
    if (!*alive) return;
  }
  m_bDispatching = false;
}

void CViewWndDatabase::DispatchEngineEvent(VXEvent& event) {
  COrvidaApp* app = EventsViewApp();
  if (!app) return;
  SAppEvent record(eAppEventEngine, 0, 0);
  record.m_pEvent = &event;
  try {
    app->DispatchAppEvent(record, false);
  } catch (...) {
    EventsViewLogCurrent(__LINE__);
  }
}

void CViewWndDatabase::OnAppEvent(SAppEvent& event) {
  CViewWndBase::OnAppEvent(event);
  if (event.m_nType == eAppEventBatchEnding) {
    // The batch's events first, so everything hears them before its end.
    if (m_pListenerEngine && m_pListenerEngine->EventQueue()) m_pListenerEngine->EventQueue()->Flush();
    OnEngineEvents();
    return;
  }
  try {
    if (event.m_nType == kEventsViewerSettings && m_pViewer && m_pViewer->m_hWnd) {
      m_pViewer->ReloadSettings();
      m_pViewer->Invalidate();
    }
    if (event.m_nType == kEventsPreferencesOpen && m_pSlideShow && m_pSlideShow->m_hWnd) {
      CWaitCursor wait;
      m_pSlideShow->DestroyWindow();
    }
    if (event.m_nType == eAppEventSettingsChanged && m_hWnd) RecalcLayout();
    // Before the engine closes: the viewer's marks still need it.
    if (event.m_nType == eAppEventDatabaseClosing && m_pViewer && m_pViewer->m_hWnd) m_pViewer->SettleFiles();
  } catch (...) {
    EventsViewLogCurrent(__LINE__);
  }
  ForwardAppEvent(event);
}

void CViewWndDatabase::ForwardAppEvent(SAppEvent& event) {
  // A copy of the windows: a pane's handler may open or close panes.
  std::vector<CRKPaneBase*> panes;
  for (const auto& [id, window] : m_panes)
    if (auto* pane = dynamic_cast<CRKPaneBase*>(window.get()); pane && pane->m_hWnd) panes.push_back(pane);
  for (CRKPaneBase* pane : panes) pane->OnAppEvent(event);
  // Off or in its pane, the pane's window has already handed it on.
  if (m_pViewer && m_pViewer->m_hWnd && (m_nViewerMode & (eViewerOff | eViewerPanel)) == 0)
    m_pViewer->OnAppEvent(event);
  if (m_pSlideShow) m_pSlideShow->OnAppEvent(event);
  if (!m_bClientsCreated) return;
  for (CViewWndDatabaseClient* client : GetDatabaseClients()) client->OnAppEvent(event);
}

bool CViewWndDatabase::OnViewMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  static const UINT viewerMessage = ::RegisterWindowMessageW(u"CRKViewerWndMsg");
  static const UINT slideShowMessage = ::RegisterWindowMessageW(u"CRKSlideShowWndMsg");
  if (message == VXEventQueueListenerWnd::VXEVENT_QUEUE_MESSAGE) {
    OnEngineEvents();
    answer = 0;
    return true;
  }
  if (message == viewerMessage) {
    answer = OnViewerWndMsg(wParam, lParam);
    return true;
  }
  if (message == slideShowMessage) {
    answer = OnSlideShowWndMsg(wParam, lParam);
    return true;
  }
  return false;
}

void CViewWndDatabase::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerEngineEvents:
      ::KillTimer(m_hWnd, nIDEvent);
      OnEngineEvents();
      break;
    case kTimerEditKeywords:
      ::KillTimer(m_hWnd, nIDEvent);
      StartEditingInPane(ePaneKeywords);
      break;
    case kTimerEditMetadata:
      ::KillTimer(m_hWnd, nIDEvent);
      StartEditingInPane(ePaneMetadata);
      break;
    default: CViewWndBase::OnTimer(nIDEvent); break;
  }
}
