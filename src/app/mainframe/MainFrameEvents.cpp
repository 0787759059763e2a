// CMainFrame's application events: the frame's own reaction to each event,
// the forwarding to the models and windows that listen, the posted copies
// and the reload of the open database. The rest of the frame is in
// MainFrame.cpp.
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WindowPaint.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/feedback/LoadScreenWnd.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"
#include "win32/Power.h"

namespace {

// The engine's event groups and codes the frame reacts to.
constexpr UINT kEventsGroupPanic = 80, kEventsGroupDataActivity = 110, kEventsGroupBackground = 500,
               kEventsGroupCache = 520, kEventsGroupVisualQuery = 5300, kEventsGroupDataCategories = 5600,
               kEventsGroupLabels = 10000;
constexpr UINT kEventsBackgroundStarted = 1, kEventsBackgroundEnded = 3, kEventsRepairNotice = 4;
constexpr UINT kEventsCacheActivity = 1, kEventsCacheCreateImage = 2, kEventsLabelsChanged = 110;
constexpr UINT kEventsReloadAfterRequest = 1000, kEventsReloadAfterMessage = 2000;

// The database-repair notice is scheduled once per run of the program.
bool g_eventsRepairNoticeScheduled = false;
CString g_eventsRepairNotice;

COrvidaApp* EventsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* EventsEngine() {
  COrvidaApp* app = EventsApp();
  return app ? app->GetEngine() : nullptr;
}

const VXProperty* EventsSetting(int id) {
  COrvidaApp* app = EventsApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

bool EventsPreventSleep() {
  const VXProperty* setting = EventsSetting(CAppSettings::ePrefPreventSleep);
  return setting && setting->GetBool();
}

void EventsLog(bool error, const CString& text, int line) {
  COrvidaApp* app = EventsApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (error)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 2, line, RK_SOURCE_FILE);
}

}  // namespace

const CString& CMainFrame::RepairNoticeText() { return g_eventsRepairNotice; }

void CMainFrame::OnAppEvent(const SAppEvent* pEvent, bool bOwned) {
  // A posted copy is deleted once, after every listener ran, whatever they did.
  std::unique_ptr<const SAppEvent> owned(bOwned ? pEvent : nullptr);
  if (!pEvent) return;
  const SAppEvent& event = *pEvent;
  ReactToAppEvent(event);
  ForwardAppEvent(event);
  // The database script hears the engine's events, also while the loading
  // overlay keeps them from the views.
  if (event.m_nType == eAppEventEngine)
    if (COrvidaApp* app = EventsApp())
      if (CDatabase* database = app->GetDBEventSource()) database->OnAppEvent(event);
  if (event.m_nType == eAppEventScripts && event.m_nParam == eAppEventScriptsWindowChanged)
    ::SetTimer(m_hWnd, kTimerScriptMenus, 200, nullptr);
  if (m_bLoaderOverlay && m_pLoadScreen && m_pLoadScreen->GetScreen() && m_pLoadScreen->GetScreen()->GetSafeHwnd())
    m_pLoadScreen->GetScreen()->OnAppEvent(event);
  else if (m_bLoaderOverlay && HasAppEventListener(EAppEventPlace::eLoadScreen))
    TellAppEventListener(EAppEventPlace::eLoadScreen, event);
}

void CMainFrame::ReactToAppEvent(const SAppEvent& event) {
  switch (event.m_nType) {
    case eAppEventSettingsChanged: {
      CRKEngine5* engine = EventsEngine();
      if (CThumbCache* cache = engine ? engine->ThumbCache() : nullptr) {
        const VXProperty* sharpen = EventsSetting(3001);
        const VXProperty* vibrance = EventsSetting(3002);
        const VXProperty* thumbSettings = EventsSetting(3003);
        const VXProperty* icc = EventsSetting(3004);
        if (sharpen) cache->SetSharpen(static_cast<int>(sharpen->GetInt()));
        if (vibrance) cache->SetVibrance(static_cast<int>(vibrance->GetInt()));
        if (thumbSettings) cache->EnableThumbnailSettings(thumbSettings->GetBool());
        if (icc) cache->EnableICCProfile(icc->GetBool());
      }
      if (m_hWnd) {
        RecalcLayout();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      }
      break;
    }
    case eAppEventReloadDatabase: ::SetTimer(m_hWnd, kTimerReloadDB, kEventsReloadAfterRequest, nullptr); break;
    case eAppEventScriptEditorGone: ::SetTimer(m_hWnd, kTimerScriptIDE, 500, nullptr); break;
    case eAppEventEngine:
      if (event.m_pEvent) ReactToEngineEvent(*event.m_pEvent);
      break;
    default: break;
  }
}

void CMainFrame::ReactToEngineEvent(const VXEvent& event) {
  const UINT group = event.Major(), code = event.Minor();
  if (group == kEventsGroupPanic) {
    OnEnginePanic(event);
  } else if (group == kEventsGroupDataActivity || (group == kEventsGroupCache && code == kEventsCacheActivity)) {
    NoteDataActivity();
  } else if (group == kEventsGroupCache && code == kEventsCacheCreateImage) {
    CRKEngine5* engine = EventsEngine();
    if (!m_bLoaderOverlay && !(engine && engine->UpdateQueueBusy()))
      SetStatusTextId(event.Data1() == 0 ? u"VXR_MAINFRAME_STATUSBAR_CACHE_CREATEIMAGE" : nullptr);
  } else if (group == kEventsGroupBackground && code == kEventsBackgroundStarted) {
    ::SetTimer(m_hWnd, kTimerEngineMonitor, 2000, nullptr);
    if (EventsPreventSleep()) ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  } else if (group == kEventsGroupBackground && code == kEventsBackgroundEnded) {
    if (EventsPreventSleep()) ::SetThreadExecutionState(ES_CONTINUOUS);
    if (m_bLoaderOverlay)
      ::SetTimer(m_hWnd, kTimerLoaderIdle, 1000, nullptr);
    else
      ::SetTimer(m_hWnd, kTimerEngineIdle, 10000, nullptr);
  } else if (group == kEventsGroupBackground && code == kEventsRepairNotice) {
    if (g_eventsRepairNoticeScheduled) return;
    g_eventsRepairNoticeScheduled = true;
    g_eventsRepairNotice = event.String2();
    ::SetTimer(m_hWnd, kTimerRepairNotice, 1000, nullptr);
  } else if (group == kEventsGroupVisualQuery || group == kEventsGroupDataCategories) {
    ReactToBusyWork(group, code);
  } else if (group == kEventsGroupLabels && code == kEventsLabelsChanged) {
    CRKResManager::Instance()->RegisterLabelBitmaps();
  }
}

// Loading the visual-query data and updating the data-driven categories
// show their text and the busy state while they run.
void CMainFrame::ReactToBusyWork(UINT group, UINT code) {
  const bool visualQuery = group == kEventsGroupVisualQuery;
  const UINT begins = visualQuery ? 101 : 100;
  if (code != begins && code != begins + 1) return;
  const bool starting = code == begins;
  SetStatusTextId(starting ? (visualQuery ? u"VXR_MAINFRAME_STATUSBAR_QUERYMGR_LOADVQCACHE"
                                          : u"VXR_MAINFRAME_STATUSBAR_DDCAT_UPDATE")
                           : nullptr);
  SetBusy(starting);
}

void CMainFrame::NoteDataActivity() {
  m_nLastDataActivity = ::GetTickCount64();
  if (CXTPStatusBarPane* pane = m_pStatusBar && m_pStatusBar->m_hWnd ? m_pStatusBar->FindPane(kPaneBusyData) : nullptr) {
    pane->SetVisible(TRUE);
    // The pane's worker is woken here once the busy panes have their workers.
    ::SetTimer(m_hWnd, kTimerDataActivity, 5000, nullptr);
  }
  // Looking at the queue keeps the window from counting as hanging.
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// The loader overlay is tested before each window's place, since a listener
// may bring it up; the two tree models hear every event, the overlay or not,
// since a model that misses one shows folders or categories that are gone.
// A welcome view that switches to the database view makes the database view
// hear the same event.
void CMainFrame::ForwardAppEvent(const SAppEvent& event) {
  COrvidaApp* app = EventsApp();
  for (EAppEventPlace place : {EAppEventPlace::eFolderTree, EAppEventPlace::eCategoryTree, EAppEventPlace::eIDPlate}) {
    if (place == EAppEventPlace::eFolderTree && app && app->GetFolderTree()) app->GetFolderTree()->OnAppEvent(event);
    if (place == EAppEventPlace::eCategoryTree && app && app->GetGroupTree()) app->GetGroupTree()->OnAppEvent(event);
    if (m_bLoaderOverlay) return;
    if (place == EAppEventPlace::eIDPlate && m_pIDPlate && m_pIDPlate->GetSafeHwnd()) m_pIDPlate->OnAppEvent(event);
    if (HasAppEventListener(place)) TellAppEventListener(place, event);
  }
  if (m_bLoaderOverlay) return;
  if (!m_bDatabaseViewShown) {
    ForwardAppEventToView(EAppEventPlace::eWelcomeView, event);
    // A welcome view that switched to the database view in reaction
    // leaves the event to the database view too.
    if (!m_bDatabaseViewShown || m_bLoaderOverlay) return;
  }
  ForwardAppEventToView(EAppEventPlace::eDatabaseView, event);
}

// Each view hears its own copy, so that what one view changes in the
// record does not reach the other.
void CMainFrame::ForwardAppEventToView(EAppEventPlace place, const SAppEvent& event) {
  SAppEvent copy(event);
  CViewWndBase* view = place == EAppEventPlace::eWelcomeView ? static_cast<CViewWndBase*>(m_pWelcomeView)
                                                             : static_cast<CViewWndBase*>(m_pDatabaseView);
  if (view && view->GetSafeHwnd()) view->OnAppEvent(copy);
  if (HasAppEventListener(place)) TellAppEventListener(place, event);
}

bool CMainFrame::HasAppEventListener(EAppEventPlace place) const {
  return static_cast<bool>(m_appEventListeners[static_cast<size_t>(place)]);
}

void CMainFrame::TellAppEventListener(EAppEventPlace place, const SAppEvent& event) {
  // A copy, so that a listener may replace itself while it runs.
  AppEventListener listener = m_appEventListeners[static_cast<size_t>(place)];
  if (listener) listener(event);
}

void CMainFrame::SetAppEventListenerForTesting(EAppEventPlace place, AppEventListener listener) {
  m_appEventListeners[static_cast<size_t>(place)] = std::move(listener);
}

LRESULT CMainFrame::OnAppEventMessage(WPARAM, LPARAM lParam) {
  OnAppEvent(reinterpret_cast<const SAppEvent*>(lParam), true);
  return 0;
}

void CMainFrame::DropPostedAppEvents() {
  if (!m_hWnd) return;
  const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRAM);
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE)) delete reinterpret_cast<SAppEvent*>(msg.lParam);
}

LRESULT CMainFrame::OnReloadDatabaseMessage(WPARAM, LPARAM) {
  ShowScriptIDE(false);
  CloseScriptIDE();
  ::SetTimer(m_hWnd, kTimerReloadDB, kEventsReloadAfterMessage, nullptr);
  return 0;
}

void CMainFrame::ReloadDB() {
  EventsLog(false, u"CMainFrame::ReloadDB", __LINE__);
  CRKEngine5* engine = EventsEngine();
  if (!engine || !engine->IsOpen()) return;
  const CString path = engine->DB().GetFileName();
  const bool readOnly = engine->IsReadOnly();
  try {
    CloseDatabase(false);
    LoadDatabase(path, readOnly, false, false);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = EventsApp() ? EventsApp()->GetLog() : nullptr) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  }
}

void CMainFrame::OnEnginePanic(const VXEvent& event) {
  static constexpr struct {
    UINT code, timer, milliseconds;
  } kPanics[] = {{1, kTimerDatabasePanic, 2000}, {2, kTimerHotJournal, 2000}, {3, kTimerDiskFull, 2000},
                 {100, kTimerCompactPopup, 5000}, {200, kTimerPortability, 2000}};
  for (const auto& panic : kPanics)
    if (panic.code == event.Minor()) ::SetTimer(m_hWnd, panic.timer, panic.milliseconds, nullptr);
}
