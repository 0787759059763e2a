// CMainFrame's engine callback: the one voice of the engine's long
// operations (create, open, close, folder scans) towards the user, called
// on the user-interface thread with the frame as the user value. It moves
// the status bar's progress pane and texts, asks for a protected
// database's password, turns alarms into the frame's timers, keeps the
// window painting and the system awake, and forwards what it hears as
// application events. The rest of the frame is in MainFrame.cpp.
#include <span>

#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "gdi/WindowPaint.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/RKPWDlg.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Power.h"

namespace {

constexpr int kCallbackGoOn = 1, kCallbackStop = 0;
constexpr ULONGLONG kCallbackRepaintSpacing = 1000;

// The engine's event groups of its long operations.
enum : UINT {
  kCallbackPassword = 1,
  kCallbackPanic = 80,
  kCallbackOpenBegins = 100,
  kCallbackOpenStep = 101,
  kCallbackOpenEnds = 102,
  kCallbackClosing = 103,
  kCallbackTags = 104,
  kCallbackCreateBegins = 105,
  kCallbackCreateStep = 106,
  kCallbackCreateEnds = 107,
  kCallbackRepaint = 110,
  kCallbackScanBegins = 120,
  kCallbackScanEnds = 121,
  kCallbackScanFolder = 122,
  kCallbackScanProgress = 123,
  kCallbackProcessBegins = 125,
  kCallbackProcessEnds = 126,
  kCallbackProcessFile = 128,
  kCallbackPump = 129,
  kCallbackFullText = 250,
  kCallbackQueryPump = 5400,
};
constexpr UINT kCallbackOpenEngineUpdate = 119;

struct CallbackStepText {
  UINT code;
  const char16_t* id;
};

constexpr CallbackStepText kCallbackOpenTexts[] = {
    {100, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_INIT"},       {101, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_CATALOG"},
    {102, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_HISTORY"},    {103, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_METABASE"},
    {104, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_TAGS"},       {105, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_SETTINGS"},
    {106, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_TIMELINE"},   {107, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_XMP"},
    {108, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_SECONDARY"},  {109, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_MBWAIT"},
    {110, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_QUEUES"},     {111, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_PENDINGFOLDERS"},
    {112, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_SHAPECACHE"}, {114, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_PENDINGFOLDERS"},
    {115, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_RELMAN"},     {116, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_COLMAN"},
    {117, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_FLDSWEEPER"}, {118, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_QUERYMAN"},
    {119, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_ETUPDATE"},   {120, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_UPDATEKEYWORDS"},
    {121, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_PORTABILITY"}, {200, u"VXR_MAINFRAME_STATUSBAR_DBOPEN_FINALSTEPS"},
};

constexpr CallbackStepText kCallbackCreateTexts[] = {
    {100, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_INIT"},     {101, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_SETUP"},
    {102, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_DBFILE"},   {103, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_SCHEMA"},
    {104, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_CATALOG"},  {105, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_HISTORY"},
    {106, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_METABASE"}, {108, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_THESMAN"},
    {109, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_COLMAN"},   {110, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_TIMEMAN"},
    {111, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_CACHEMAN"}, {200, u"VXR_MAINFRAME_STATUSBAR_DBCREATE_FINALSTEPS"},
};

constexpr CallbackStepText kCallbackTagTexts[] = {
    {100, u"VXR_MAINFRAME_STATUSBAR_MDTAGLOAD_GENERATE"},
    {101, u"VXR_MAINFRAME_STATUSBAR_MDTAGLOAD_LOADBEGIN"},
    {102, u"VXR_MAINFRAME_STATUSBAR_MDTAGLOAD_LOADPERC"},
    {103, u"VXR_MAINFRAME_STATUSBAR_MDTAGLOAD_LOADFINISH"},
};

constexpr CallbackStepText kCallbackFullTextTexts[] = {
    {1, u"VXR_MAINFRAME_STATUSBAR_FTS_UPDATE_BEGIN"},
    {3, u"VXR_MAINFRAME_STATUSBAR_FTS_UPDATE_FINISH"},
};

// The callback's state across calls and operations; each operation's
// beginning resets what it uses.
struct CallbackState {
  ULONGLONG lastScanUpdate = 0;
  UINT processedFiles = 0;
  UINT filesToProcess = 0;
  ULONGLONG lastRepaint = 0;
};
CallbackState g_callbackState;

const char16_t* CallbackStepTextOf(std::span<const CallbackStepText> table, UINT code) {
  for (const CallbackStepText& row : table)
    if (row.code == code) return row.id;
  return nullptr;
}

CString CallbackString(const char16_t* id) { return CRKResManager::Instance()->GetString(id); }

COrvidaApp* CallbackApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// With "app.preventsleep" off the system is left to sleep as it likes.
void CallbackKeepAwake() {
  COrvidaApp* app = CallbackApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* preventSleep = settings ? settings->VXPGetProperty(CAppSettings::ePrefPreventSleep) : nullptr;
  if (preventSleep && preventSleep->GetBool()) ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void CallbackFlash(HWND window, UINT count) {
  FLASHWINFO flash{sizeof(FLASHWINFO), window, FLASHW_ALL, count, 500};
  ::FlashWindowEx(&flash);
}

}  // namespace

int CMainFrame::EngineCallback(VXEvent* pEvent, DWORD_PTR userValue) {
  auto* frame = reinterpret_cast<CMainFrame*>(userValue);
  if (!pEvent || !frame) return kCallbackGoOn;
  return frame->OnEngineCallback(*pEvent);
}

int CMainFrame::OnEngineCallback(VXEvent& event) {
  switch (event.Major()) {
    case kCallbackPassword: return AskDatabasePassword(event);
    case kCallbackScanFolder: return OnScanFolderRead(event);
    case kCallbackScanProgress: return OnScanProgress(event);
    default: break;
  }
  const SEngineStep step = OnEngineStep(event);
  SAppEvent forwarded(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event);
  if (COrvidaApp* app = CallbackApp()) app->DispatchAppEvent(forwarded, false);
  if (step.repaint && ::GetTickCount64() - g_callbackState.lastRepaint > kCallbackRepaintSpacing) RepaintForEngine();
  return step.answer;
}

CMainFrame::SEngineStep CMainFrame::OnEngineStep(VXEvent& event) {
  SEngineStep step;
  const UINT group = event.Major(), code = event.Minor();
  switch (group) {
    case kCallbackPanic: OnEnginePanic(event); break;
    case kCallbackOpenBegins:
    case kCallbackCreateBegins: step.repaint = OnOperationBegins(); break;
    case kCallbackOpenStep: step.repaint = OnOperationStep(event, CallbackStepTextOf(kCallbackOpenTexts, code)); break;
    case kCallbackCreateStep:
      step.repaint = OnOperationStep(event, CallbackStepTextOf(kCallbackCreateTexts, code));
      CRKStatusBarProgress::Show(true);
      break;
    case kCallbackOpenEnds: step.repaint = OnOperationEnds(true); break;
    case kCallbackCreateEnds: step.repaint = OnOperationEnds(false); break;
    case kCallbackClosing:
      CallbackKeepAwake();
      step.repaint = true;
      break;
    case kCallbackRepaint: step.repaint = true; break;
    case kCallbackTags: step.repaint = OnTagsStep(event); break;
    case kCallbackFullText: step.repaint = OnFullTextStep(code); break;
    case kCallbackScanBegins: step.repaint = OnScanBegins(); break;
    case kCallbackScanEnds: OnScanEnds(); break;
    case kCallbackProcessBegins: OnProcessBegins(event); break;
    case kCallbackProcessEnds: OnProcessEnds(); break;
    case kCallbackProcessFile: step.answer = OnProcessFile(); break;
    case kCallbackPump: PumpEngineProgressDialog(); break;
    case kCallbackQueryPump: PumpAndPaintForEngine(); break;
    default: break;
  }
  // Closing and repainting end in the pump as well.
  if (group == kCallbackClosing || group == kCallbackRepaint) PumpEngineProgressDialog();
  return step;
}

// ---- opening and creating

bool CMainFrame::OnOperationBegins() {
  CRKStatusBarProgress::SetRange(100);
  CRKStatusBarProgress::Show(true);
  SetWelcomeProgress(true, 0);
  return true;
}

bool CMainFrame::OnOperationStep(const VXEvent& event, const char16_t* textID) {
  if (textID) {
    SetStatusTextId(textID);
    SetWelcomeStatusId(textID);
  }
  // The position reaches the welcome view through the status bar's progress.
  CRKStatusBarProgress::SetPos(static_cast<int>(event.Data1()));
  CallbackKeepAwake();
  if (event.Major() == kCallbackOpenStep && event.Minor() == kCallbackOpenEngineUpdate) NoteEngineToolUpdate();
  return true;
}

// The metadata tool of the database changed: the user is told once the
// step is shown.
void CMainFrame::NoteEngineToolUpdate() {
  ::MessageBeep(0);
  CallbackFlash(m_hWnd, 2);
  ::BringWindowToTop(m_hWnd);
  CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_DB_ET_VERSIONDETECT", this, CRKResManager::kButtonOK);
}

bool CMainFrame::OnOperationEnds(bool opened) {
  CRKStatusBarProgress::Show(false);
  SetWelcomeStatusId(opened ? u"VXR_MAINFRAME_STATUSBAR_INITWAIT" : nullptr);
  SetWelcomeProgress(false, 0);
  if (opened) CallbackFlash(m_hWnd, 4);
  return true;
}

bool CMainFrame::OnTagsStep(const VXEvent& event) {
  const char16_t* textID = CallbackStepTextOf(kCallbackTagTexts, event.Minor());
  switch (event.Minor()) {
    case 101: CRKStatusBarProgress::Show(true); break;
    case 102: CRKStatusBarProgress::SetPos(static_cast<int>(event.Data1())); break;
    case 103: CRKStatusBarProgress::Show(false); break;
    default: break;
  }
  if (textID) SetStatusTextId(textID);
  return textID != nullptr;
}

bool CMainFrame::OnFullTextStep(UINT code) {
  const char16_t* textID = CallbackStepTextOf(kCallbackFullTextTexts, code);
  if (code == 1) CRKStatusBarProgress::Show(true);
  if (code == 3) CRKStatusBarProgress::Show(false);
  SetWelcomeStatusId(textID);
  if (textID) SetStatusTextId(textID);
  return code == 2 || textID != nullptr;
}

// ---- folder scans and processing

bool CMainFrame::OnScanBegins() {
  g_callbackState.lastScanUpdate = 0;
  SetBusy(true);
  if (m_pProgressDialog) {
    m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_HEADLINE");
    m_pProgressDialog->EnableEstimate(false);
    m_pProgressDialog->ShowProgressBar(true, true);
    m_pProgressDialog->SetProgressBarMarquee(TRUE, 50);
  }
  return true;
}

void CMainFrame::OnScanEnds() {
  SetBusy(false);
  if (m_pProgressDialog) m_pProgressDialog->SetProgressBarMarquee(FALSE, 200);
}

// The dialog's footer with the folders and files read so far; the answer
// is whether the user has not cancelled.
int CMainFrame::ShowScanCounts(const VXEvent& event) {
  CString footer = CallbackString(u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_FOOTER");
  VXNLSLocale locale;
  footer.Replace(u"{folders}", locale.Number(event.Data1()));
  footer.Replace(u"{files}", locale.Number(event.Data2()));
  m_pProgressDialog->SetFooter(footer);
  const int answer = m_pProgressDialog->m_bCancelled ? kCallbackStop : kCallbackGoOn;
  PumpAndPaintForEngine();
  return answer;
}

int CMainFrame::OnScanFolderRead(const VXEvent& event) {
  if (!m_pProgressDialog) return kCallbackGoOn;
  m_pProgressDialog->SetContent(event.String1());
  return ShowScanCounts(event);
}

int CMainFrame::OnScanProgress(const VXEvent& event) {
  if (!m_pProgressDialog) return kCallbackGoOn;
  const ULONGLONG now = ::GetTickCount64();
  if (now - g_callbackState.lastScanUpdate <= kCallbackRepaintSpacing) return kCallbackGoOn;
  g_callbackState.lastScanUpdate = now;
  return ShowScanCounts(event);
}

void CMainFrame::OnProcessBegins(const VXEvent& event) {
  g_callbackState.filesToProcess = event.Data1();
  g_callbackState.processedFiles = 0;
  g_callbackState.lastScanUpdate = 0;
  SetBusy(true);
  if (!m_pProgressDialog) return;
  m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_PROCESSFOLDERS_HEADLINE");
  m_pProgressDialog->SetContent(CString());
  m_pProgressDialog->EnableEstimate(true);
  m_pProgressDialog->ShowProgressBar(true, false);
  m_pProgressDialog->SetRange(0, static_cast<int>(g_callbackState.filesToProcess));
  m_pProgressDialog->SetPos(0);
}

void CMainFrame::OnProcessEnds() { SetBusy(false); }

int CMainFrame::OnProcessFile() {
  ++g_callbackState.processedFiles;
  if (!m_pProgressDialog) return kCallbackGoOn;
  const ULONGLONG now = ::GetTickCount64();
  if (now - g_callbackState.lastScanUpdate < kCallbackRepaintSpacing + 1) return kCallbackGoOn;
  g_callbackState.lastScanUpdate = now;
  m_pProgressDialog->SetPos(static_cast<int>(g_callbackState.processedFiles));
  CString footer = CallbackString(u"VXR_MAINFRAME_PROGRESSDLG_PROCESSFOLDERS_FOOTER");
  VXNLSLocale locale;
  footer.Replace(u"{files}", locale.Number(g_callbackState.processedFiles));
  footer.Replace(u"{totalfiles}", locale.Number(g_callbackState.filesToProcess));
  m_pProgressDialog->SetFooter(footer);
  const int answer = m_pProgressDialog->m_bCancelled ? kCallbackStop : kCallbackGoOn;
  PumpAndPaintForEngine();
  return answer;
}

void CMainFrame::PumpEngineProgressDialog() {
  if (m_pProgressDialog) m_pProgressDialog->PumpMessages();
}

void CMainFrame::PumpAndPaintForEngine() {
  PumpEngineProgressDialog();
  RKPumpPaintMessages();
}

// ---- the password

int CMainFrame::AskDatabasePassword(VXEvent& event) {
  CRKPWDlg dialog(this, CRKResManager::Instance());
  dialog.ShowInputBox();
  if (event.Data1() == 1) ::MessageBeep(MB_ICONWARNING);
  const int answer = CRKResManager::Instance()->TaskDialog(u"VXR_MSG_OPENDB_PASSWORD",
                                                           CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
                                                           &dialog, nullptr, true, false, 0);
  if (answer != IDOK) return kCallbackStop;
  event.String1() = dialog.TakePassword();
  return kCallbackGoOn;
}

// ---- the repaint

// The window is drawn now and its queue looked at, so that it neither
// freezes nor counts as hanging while the engine works.
void CMainFrame::RepaintForEngine() {
  if (m_hWnd) {
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RKDispatchWindowMessages(m_hWnd, WM_PAINT, WM_PAINT);
    // Behind the database view (a scan) the welcome view shows nothing.
    if (!m_bDatabaseViewShown && m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) {
      m_pWelcomeView->RedrawNow();
      RKDispatchWindowMessages(m_pWelcomeView->GetSafeHwnd(), WM_PAINT, WM_PAINT);
    }
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  g_callbackState.lastRepaint = ::GetTickCount64();
}
