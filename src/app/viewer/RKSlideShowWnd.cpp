// CRKSlideShowWnd: its life, Start, play, pause and stop, the advance while
// playing, the commands and the title. Input and timers live in
// RKSlideShowWndInput.cpp, layout and placements in
// RKSlideShowWndPlacement.cpp, the slide cache in RKSlideShowWndCache.cpp.
#include "src/app/viewer/RKSlideShowWnd.h"

#include <cstdlib>

#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKSlideShowRibbon.h"
#include "src/app/viewer/RKSlideShowWndHandlerDefault.h"
#include "src/app/viewer/RKSlideShowWndHandlerDirect2D.h"
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"
#include "ui/Mouse.h"
#include "ui/WindowPartsTesting.h"
#include "ui/WinUser.h"
#include "win32/Power.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kSlideShowWndSource = u"RKSlideShowWnd";
// Application event 1: the application was activated (parameter 1) or not.
constexpr int kSlideShowWndActivateEvent = 1;
constexpr UINT kSlideShowWndTickMs = 100;
constexpr UINT kSlideShowWndPlayDelay = 1000;
constexpr UINT kSlideShowWndRibbonDelay = 2000;
constexpr UINT kSlideShowWndLayoutDelay = 200;
constexpr UINT kSlideShowWndKeepAwakeMs = 30000;
// The loader runs below normal priority.
constexpr int kSlideShowWndLoaderPriority = -1;

}  // namespace

BEGIN_MESSAGE_MAP(CRKSlideShowWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_GETMINMAXINFO()
ON_WM_CONTEXTMENU()
ON_WM_SETFOCUS()
ON_COMMAND_RANGE(CRKSlideShowWnd::ID_SLIDESHOW_PLAY, CRKSlideShowWnd::ID_SLIDESHOW_GOTOFOLDER, OnCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CRKSlideShowWnd::ID_SLIDESHOW_PLAY, CRKSlideShowWnd::ID_SLIDESHOW_GOTOFOLDER,
                           OnUpdateCommandRange)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

UINT CRKSlideShowWnd::OwnerMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKSlideShowWndMsg");
  return message;
}

CString CRKSlideShowWnd::PlacementKey(bool fullScreen) {
  return fullScreen ? CString(u"slideshow.wp.1") : CString(u"slideshow.wp.0");
}

void CRKSlideShowWnd::ResetWindowPlacements() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString user = store->GetUserName();
  for (const bool fullScreen : {false, true}) store->Delete(PlacementKey(fullScreen), nullptr, user);
}

CRKSlideShowWnd::CRKSlideShowWnd()
    : m_pLoader(std::make_unique<CRKSlideShowWndLoaderDel>(this)),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

CRKSlideShowWnd::~CRKSlideShowWnd() {
  if (m_hWnd) DestroyWindow();
  m_pEnabler.reset();
  m_pHandler.reset();
  StopLoader();
  ResetCache(false);
  m_pLoader.reset();
}

void CRKSlideShowWnd::LogException(int line) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kSlideShowWndSource);
}

CRKEngine5* CRKSlideShowWnd::GetEngine() const {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CRKSlideShow::SOptions CRKSlideShowWnd::CopyOptions() const {
  CSingleLock lock(&m_cacheLock, TRUE);
  return m_settings.m_options;
}

BOOL CRKSlideShowWnd::Create(CWnd* pParent, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID);
}

// ---- creation and destruction

int CRKSlideShowWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  LockUpdateQueue();
  if (CRKResManager* resources = CRKResManager::Instance())
    if (CXTPCommandBars* bars = GetCommandBars()) resources->RegisterAccelerators(bars, LONG(kContextMenu));
  DetermineMonitor();
  // The pointer shows for its idle time once the show opens.
  m_nLastInput = ::GetTickCount64();
  m_settings.LoadSettings();
  if (m_settings.m_options.Has(CRKSlideShow::eFlagKeepAwake)) {
    ::SetTimer(m_hWnd, eTimerKeepAwake, kSlideShowWndKeepAwakeMs, nullptr);
    KeepAwake();
  }
  CreateHandler();
  if (!m_pHandler || !m_pHandler->Initialise()) return -1;
  for (const UINT command : kHotKeyCommands) m_pHotKeys->AddAccel(LONG(command));
  CreateRibbon();
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedSlide(); });
  RestorePlacement();
  SetFullScreen(IsFullScreen());
  SetFocus();
  ::SetTimer(m_hWnd, eTimerTick, kSlideShowWndTickMs, nullptr);
  return 0;
}

// The no-Direct2D option keeps every transition on the GDI handler. The
// program is DPI-aware from its start (the toolkit scales every window by
// its screen), so nothing else sends a show to it.
void CRKSlideShowWnd::CreateHandler() {
  if (m_settings.m_options.Has(CRKSlideShow::eFlagNoDirect2D))
    m_pHandler = std::make_unique<CRKSlideShowWndHandlerDefault>(this);
  else
    m_pHandler = std::make_unique<CRKSlideShowWndHandlerDirect2D>(this);
}

void CRKSlideShowWnd::CreateRibbon() {
  m_pRibbon = std::make_unique<CRKSlideShowRibbon>(this);
  if (!m_pRibbon->Create()) m_pRibbon.reset();
}

void CRKSlideShowWnd::OnDestroy() {
  Stop();
  for (const UINT_PTR timer : {eTimerKeepAwake, eTimerTick, eTimerRibbonHide, eTimerPositionBar}) ::KillTimer(m_hWnd, timer);
  if (m_pRibbon && m_pRibbon->m_hWnd) m_pRibbon->DestroyWindow();
  m_pRibbon.reset();
  m_bRibbonShown = false;
  StopLoader();
  ResetCache(false);
  m_settings.SaveSettings();
  SavePlacement();
  if (m_bKeepingAwake) ::SetThreadExecutionState(ES_CONTINUOUS);
  m_bKeepingAwake = false;
  CWnd* target = GetOwner();
  if (!target) target = GetParent();
  CRKCommandBarsSiteBase::OnDestroy();
  if (target && target->m_hWnd) ::PostMessageW(target->m_hWnd, OwnerMessage(), 0, 0);
  if (m_pEnabler) m_pEnabler->Unlock();
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddMemoryInfo();
}

// The display and the system stay awake while the show runs: the first
// call takes one inhibition for this thread, later ones keep it, and the
// window lets it go when it is destroyed.
void CRKSlideShowWnd::KeepAwake() {
  ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
  m_bKeepingAwake = true;
}

void CRKSlideShowWnd::LockUpdateQueue() {
  if (!m_pEnabler)
    if (CRKEngine5* engine = GetEngine())
      m_pEnabler = std::make_unique<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler>(&engine->UpdateQueue(), false,
                                                                                        true);
  // Each slide change locks it again, which changes nothing once it is locked.
  if (m_pEnabler) m_pEnabler->Lock();
}

// ---- the loader

void CRKSlideShowWnd::StopLoader() {
  if (m_pLoader) m_pLoader->KillAndWait(INFINITE);
}

void CRKSlideShowWnd::StartLoader() {
  if (m_pLoader) m_pLoader->BeginInvoke(kSlideShowWndLoaderPriority, false);
}

void CRKSlideShowWnd::WakeLoader() {
  if (m_pLoader) m_pLoader->Wake();
}

// ---- Start

void CRKSlideShowWnd::FillSlides(const std::vector<UINT>& fileIds, UINT nStart, int& startIndex) {
  m_settings.m_slides.clear();
  startIndex = 0;
  CRKEngine5* engine = GetEngine();
  for (const UINT id : fileIds) {
    CRKURI location;
    if (!engine || engine->GetFileURI(id, location) != 10001u) continue;
    if (id == nStart) startIndex = int(m_settings.m_slides.size());
    m_settings.m_slides.emplace_back(id, location.WindowsPath());
  }
}

// The standard shuffle with the C library's rand(); the caller keeps the
// loader stopped.
void CRKSlideShowWnd::Shuffle() {
  auto& slides = m_settings.m_slides;
  for (size_t i = 1; i < slides.size(); ++i) std::swap(slides[i], slides[size_t(std::rand()) % (i + 1)]);
}

bool CRKSlideShowWnd::Start(const std::vector<UINT>& fileIds, UINT nStart, int nOptions) {
  m_files = fileIds;
  m_nStart = nStart;
  m_nOptions = nOptions;
  if (!m_hWnd) return true;
  CWaitCursor wait;
  Stop();
  StopLoader();
  ResetCache(false);
  int startIndex = 0;
  {
    CSingleLock lock(&m_cacheLock, TRUE);
    FillSlides(fileIds, nStart, startIndex);
    if (m_settings.m_options.Has(CRKSlideShow::eFlagRandomOrder)) Shuffle();
  }
  StartLoader();
  m_nCurrent = startIndex;
  m_nTarget = startIndex;
  m_bRestart = false;
  WakeLoader();
  if (nOptions == 0 && m_settings.m_options.Has(CRKSlideShow::eFlagStartPlaying)) {
    m_nState = eStateNotStarted;
    ::SetTimer(m_hWnd, eTimerPlay, kSlideShowWndPlayDelay, nullptr);
  } else {
    ::SetTimer(m_hWnd, eTimerRibbonShow, kSlideShowWndRibbonDelay, nullptr);
    m_nState = eStatePaused;
    ::SetTimer(m_hWnd, eTimerLayout, kSlideShowWndLayoutDelay, nullptr);
  }
  UpdateTitle();
  BringWindowToTop();
  return true;
}

// ---- play, pause, stop

void CRKSlideShowWnd::ShowSlide(int index, bool immediate) {
  // A show-the-target timer still pending from a layout or a step shows
  // this slide, not the one that was current when it was set.
  if (!immediate) m_nTarget = index;
  LockUpdateQueue();
  WakeLoader();
  m_bSlideReady = false;
  if (m_pHandler) m_pHandler->ShowSlide(index, immediate);
  m_bSlideReady = true;
  UpdateTitle();
  Invalidate(FALSE);
  UpdateRibbon();
  plat::ui::WindowMapPartsChanged(m_hWnd);
}

void CRKSlideShowWnd::Play() {
  ::SetTimer(m_hWnd, eTimerRibbonHide, m_bOverRibbon ? 2000 : 100, nullptr);
  if (m_nState == eStatePaused) {
    Pause();
    return;
  }
  ::KillTimer(m_hWnd, eTimerPositionBar);
  m_bPositionBar = false;
  Invalidate(FALSE);
  if (m_bRestart) {
    m_nCurrent = 0;
    m_bRestart = false;
  }
  m_nState = eStatePlaying;
  m_bSlideReady = false;
  RecalcLayout(false, false);
  if (m_pHandler) m_pHandler->Start();
  ShowSlide(GetCurrentIndex(), false);
  m_nSlideStart = ::GetTickCount64();
  UpdateRibbon();
}

void CRKSlideShowWnd::Pause() {
  ::SetTimer(m_hWnd, eTimerRibbonHide, m_bOverRibbon ? 2000 : 100, nullptr);
  ::KillTimer(m_hWnd, eTimerPositionBar);
  m_bPositionBar = false;
  switch (m_nState) {
    case eStatePlaying:
      m_nState = eStatePaused;
      if (m_pHandler) m_pHandler->Pause();
      break;
    case eStatePaused:
      m_nState = eStatePlaying;
      if (m_pHandler) m_pHandler->Pause();
      Invalidate(FALSE);
      break;
    case eStateStopped:
      Play();
      break;
    default:
      break;
  }
  UpdateRibbon();
}

void CRKSlideShowWnd::Stop() {
  if (!m_hWnd) return;
  CWaitCursor wait;
  for (const UINT_PTR timer : {eTimerPlay, eTimerShowTarget, eTimerRibbonShow, eTimerRibbonHide, eTimerLayout})
    ::KillTimer(m_hWnd, timer);
  if (m_nState != eStateStopped) {
    m_nState = eStateStopped;
    if (m_pHandler) m_pHandler->Stop();
  }
  ::SetTimer(m_hWnd, eTimerRibbonHide, m_bOverRibbon ? 2000 : 100, nullptr);
  m_bRestart = true;
}

void CRKSlideShowWnd::AdvanceTest() {
  if (m_nState != eStatePlaying || !m_bSlideReady) return;
  if (::GetTickCount64() - m_nSlideStart <= m_settings.m_options.m_dwSlideTime) return;
  WakeLoader();
  int next = GetCurrentIndex() + 1;
  if (next >= GetSlideCount()) {
    if (!m_settings.m_options.Has(CRKSlideShow::eFlagWrap)) {
      Stop();
      return;
    }
    if (m_settings.m_options.Has(CRKSlideShow::eFlagRandomOrder)) {
      // The list changes only while the loader is stopped; the prepared
      // slides stay (the cache holds them by file).
      StopLoader();
      {
        CSingleLock lock(&m_cacheLock, TRUE);
        Shuffle();
      }
      StartLoader();
    }
    next = 0;
  }
  ShowSlide(next, false);
  m_nSlideStart = ::GetTickCount64();
}

// ---- commands

void CRKSlideShowWnd::Rewind() {
  if (GetCurrentIndex() > 0) ShowSlide(0, false);
}

void CRKSlideShowWnd::End() {
  if (GetCurrentIndex() < GetSlideCount() - 1) ShowSlide(GetSlideCount() - 1, false);
}

// The captions are part of the prepared slides: they are prepared again.
void CRKSlideShowWnd::ToggleCaption() {
  {
    CSingleLock lock(&m_cacheLock, TRUE);
    LONG& position = m_settings.m_options.m_textOverlay.m_nPosition;
    if (position >= CRKSlideShow::eCaptionNone && position <= CRKSlideShow::eCaptionBottom)
      position = (position + 1) % 3;
  }
  ResetCache(true);
  if (m_pHandler) m_pHandler->ShowSlide(GetCurrentIndex(), true);
  Invalidate(FALSE);
}

void CRKSlideShowWnd::Exit() {
  Stop();
  StopLoader();
  PostMessage(WM_CLOSE, 0, 0);
}

void CRKSlideShowWnd::Configure() {
  Exit();
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowPreferences(kPreferencesPage);
}

void CRKSlideShowWnd::GotoFolder() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  CRKEngine5* engine = GetEngine();
  const int current = GetCurrentIndex();
  if (!client || !client->GetActiveClient() || !engine || current < 0 || current >= GetSlideCount()) return;
  const UINT file = m_settings.m_slides[size_t(current)].first;
  client->GotoFolder(engine->GetFileFolder(file), file);
  Exit();
}

void CRKSlideShowWnd::OnCommandRange(UINT nID) {
  switch (nID) {
    case ID_SLIDESHOW_PLAY: Play(); break;
    case ID_SLIDESHOW_PAUSE: Pause(); break;
    case ID_SLIDESHOW_STOP: Stop(); break;
    case ID_SLIDESHOW_REWIND: Rewind(); break;
    case ID_SLIDESHOW_END: End(); break;
    case ID_SLIDESHOW_CONFIGURE: Configure(); break;
    case ID_SLIDESHOW_EXIT: Exit(); break;
    case ID_SLIDESHOW_TOGGLEFULLSCREEN: SetFullScreen(!IsFullScreen()); break;
    case ID_SLIDESHOW_TOGGLETEXT: ToggleCaption(); break;
    case ID_SLIDESHOW_GOTOFOLDER: GotoFolder(); break;
    default: break;
  }
}

LRESULT CRKSlideShowWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (m_bRibbonShown && m_pRibbon) m_pRibbon->UpdateButtons();
  return 0;
}

void CRKSlideShowWnd::OnUpdateCommandRange(CCmdUI* pCmdUI) {
  const int current = GetCurrentIndex();
  switch (pCmdUI->m_nID) {
    case ID_SLIDESHOW_PLAY: pCmdUI->Enable(m_nState != eStatePlaying); break;
    case ID_SLIDESHOW_PAUSE:
      pCmdUI->Enable(TRUE);
      pCmdUI->SetCheck(m_nState == eStatePaused);
      break;
    case ID_SLIDESHOW_STOP: pCmdUI->Enable(m_nState != eStateStopped); break;
    case ID_SLIDESHOW_REWIND: pCmdUI->Enable(current > 0); break;
    case ID_SLIDESHOW_END: pCmdUI->Enable(current < GetSlideCount() - 1); break;
    case ID_SLIDESHOW_TOGGLEFULLSCREEN:
      pCmdUI->Enable(TRUE);
      pCmdUI->SetCheck(IsFullScreen());
      break;
    default: pCmdUI->Enable(TRUE); break;
  }
}

// ---- title and painting

void CRKSlideShowWnd::UpdateTitle() {
  if (!m_hWnd) return;
  const int current = GetCurrentIndex();
  CString title;
  if (current >= 0 && current < GetSlideCount()) {
    VXNLSLocale locale;
    title.Format(u"%s/%s", locale.Number(current + 1, 1024, 0).GetString(),
                 locale.Number(GetSlideCount(), 1024, 0).GetString());
  }
  SetWindowText(title);
}

void CRKSlideShowWnd::Paint(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  if (m_pHandler) m_pHandler->Paint(dc);
  if (m_bPositionBar && m_nState != eStatePlaying) DrawPositionBar(dc, client);
}

void CRKSlideShowWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, m_settings.m_options.m_crBackground);
  Paint(dc);
}

BOOL CRKSlideShowWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

// The whole-program tests' map: the slide on screen ("slide": the file's
// name, "n/count", the state and the window's form).
std::vector<plat::ui::WindowMapPart> CRKSlideShowWnd::MappedSlide() const {
  std::vector<plat::ui::WindowMapPart> parts;
  const int current = GetCurrentIndex();
  if (current < 0 || current >= GetSlideCount()) return parts;
  const CString& path = m_settings.m_slides[size_t(current)].second;
  const int slash = path.ReverseFind(u'\\');
  CString place;
  place.Format(u"%d/%d", current + 1, GetSlideCount());
  static constexpr const char* kStates[] = {"stopped", "paused", "playing", "not started"};
  CRect client;
  GetClientRect(&client);
  parts.push_back({"slide", std::u16string(path.Mid(slash + 1).view()), std::u16string(place.view()),
                   std::string(kStates[m_nState & 3]) + (IsFullScreen() ? ",fullscreen" : ",framed"), client});
  return parts;
}

// ---- the application's events

void CRKSlideShowWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == kSlideShowWndActivateEvent) {
    // What the application last said; the window follows it only with
    // the stay-on-top option.
    m_bTopMost = event.m_nParam == 1;
    if (m_hWnd && m_settings.m_options.Has(CRKSlideShow::eFlagStayOnTop))
      ::SetWindowPos(m_hWnd, m_bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  if (event.m_nType == eAppEventEngine && event.m_pEvent) OnEngineEvent(*event.m_pEvent);
}

void CRKSlideShowWnd::AskOwnerToClose() {
  CWnd* owner = m_hWnd ? GetOwner() : nullptr;
  if (owner && owner->m_hWnd) ::SendMessageW(owner->m_hWnd, OwnerMessage(), 0, 0);
}
