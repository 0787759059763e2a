// The database diagnosis dialog and its worker (see DlgDBDiag.h).
#include "src/app/dialogs/DlgDBDiag.h"

#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "resources/VXRMDialogData.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/feedback/RKPopupOptions.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Runs the database diagnosis on a worker thread and shows its steps as rows of a markup page.
// OnOK starts the worker; Invoke and its Progress callback post kMsgProgress to the dialog, where
// OnProgress updates the rows and at the end picks the result text. The page is built anew from
// m_rows and m_strMessage at each change. The GUI thread sets the worker's options before the
// start and reads its counts after the end message; m_bAbort is the one signal sent during a run.
// One worker object serves all runs of a dialog, so each thread must have ended before the next
// starts.
constexpr const char16_t* kDBDiagLogName = u"rk5diag.txt";
constexpr COLORREF kDBDiagWhite = COLORREF(0xFFFFFF), kDBDiagRowBorder = COLORREF(0xFAFAFA),
                   kDBDiagRowText = COLORREF(0x505050);
constexpr double kDBDiagFontPoints = 12;
constexpr int kDBDiagScrollToEnd = 10000;
constexpr int kDBDiagTrimQuestionWidth = 500;

// The open dialog, set from OnInitDialog until OnDestroy whether or not a diagnosis is going on.
CDlgDBDiag* g_dbDiagRunning = nullptr;

COrvidaApp* DBDiagApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A text placed into the markup page as text, never as markup.
CString DBDiagEscaped(CString text) {
  // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
  // "&amp;lt;".
  text.Replace(u"&", u"&amp;");
  text.Replace(u"<", u"&lt;");
  text.Replace(u">", u"&gt;");
  text.Replace(u"\"", u"&quot;");
  return text;
}

}  // namespace

// ---- the worker

CDlgDBDiagDelegate::CDlgDBDiagDelegate(CRKEngine5* pEngine, HWND hWnd)
    : VXDelegate(u"DlgDBDiagDelegate"), m_pEngine(pEngine), m_hWnd(hWnd) {}

namespace {

// Empty outside tests: the log goes to the user's temporary folder.
CString& DBDiagLogFolderOverride() {
  static CString folder;
  return folder;
}

// Atomic because it is set from outside the worker thread and read by Progress on it.
std::atomic<bool> g_dbDiagHoldAtAnalysis{false};

}  // namespace

// The name is joined to the folder without a separator, so an override has to end with one. Invoke
// and OnViewLog both ask here, which makes the button open the file that the run wrote.
CString CDlgDBDiagDelegate::LogPath() {
  const CString& folder = DBDiagLogFolderOverride();
  return (folder.IsEmpty() ? VXFileSystem::GetTempPathW() : folder) + kDBDiagLogName;
}

void CDlgDBDiagDelegate::SetLogFolderForTesting(const CString& folder) { DBDiagLogFolderOverride() = folder; }

void CDlgDBDiagDelegate::HoldAtAnalysisForTesting(bool hold) { g_dbDiagHoldAtAnalysis = hold; }

void CDlgDBDiagDelegate::RequestAbort() {
  // The value is stored before the notification, since a woken waiter looks at it again and would
  // go on waiting if it were still false.
  m_bAbort = true;
  m_bAbort.notify_all();
}

int CDlgDBDiagDelegate::Progress(VXEvent* pEvent, DWORD_PTR userValue) {
  auto* worker = reinterpret_cast<CDlgDBDiagDelegate*>(userValue);
  if (!worker || !pEvent) return 1;
  // Packs the event into one message parameter, code in the low word and status in the high word:
  // code 7 with status 1 becomes 0x10007. OnStep takes it apart in the same way. Posting matters:
  // the GUI thread may be blocked waiting for this thread, and a sent message would then hold up
  // both.
  const LPARAM data = static_cast<LPARAM>((static_cast<DWORD>(pEvent->Data1()) << 16) | (pEvent->Major() & 0xFFFF));
  ::PostMessageW(worker->m_hWnd, CDlgDBDiag::kMsgProgress, CDlgDBDiag::kProgressStep, data);
  // The peek removes nothing; it lets Windows deliver messages sent to this thread during a long
  // run.
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // For tests: stops the run at the start of the analysis until RequestAbort changes the flag, so
  // that an abort meets a run that is surely under way.
  if (g_dbDiagHoldAtAnalysis && (pEvent->Major() & 0xFFFF) == CRKEngine5Diagnosis::eEventAnalyzeBegin)
    worker->m_bAbort.wait(false);
  return worker->m_bAbort.load() ? 0 : 1;
}

DWORD CDlgDBDiagDelegate::Invoke() {
  // The object is used again for each run, so the last run's results must not show through when
  // this one ends early.
  m_nErrors = 0;
  m_nWarnings = 0;
  m_bExamined = false;
  const CString log = LogPath();
  ::PostMessageW(m_hWnd, CDlgDBDiag::kMsgProgress, CDlgDBDiag::kProgressBegin, 0);
  try {
    CRKEngine5Diagnosis diagnosis(m_pEngine);
    diagnosis.TrimTagData() = m_bTrim;
    const CRKEngine5Diagnosis::EResult result =
        diagnosis.Run(log, &CDlgDBDiagDelegate::Progress, m_bAnalyse, reinterpret_cast<DWORD_PTR>(this));
    // Stored before the end message is posted, because OnRunEnded reads these members on the GUI
    // thread when that message arrives. If Run throws, they keep the zeros from above.
    m_nErrors = diagnosis.Errors();
    m_nWarnings = diagnosis.Warnings();
    // A read-only catalogue is refused before anything is examined.
    m_bExamined = result != CRKEngine5Diagnosis::eResultReadOnly;
    ::PostMessageW(m_hWnd, CDlgDBDiag::kMsgProgress, CDlgDBDiag::kProgressEnd, 1);
    return 1;
  } catch (const CRKException& e) {
    // No exception may leave the thread's function. Each is logged if there is a log, and the end
    // message then carries 0, which OnRunEnded shows as not run.
    if (CTZLLogfile* file = m_pEngine ? m_pEngine->LogFile() : nullptr) file->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const std::exception& e) {
    if (CTZLLogfile* file = m_pEngine ? m_pEngine->LogFile() : nullptr)
      file->AddError(CString(e.what()).GetString(), __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (CTZLLogfile* file = m_pEngine ? m_pEngine->LogFile() : nullptr)
      file->AddError(u"The diagnosis ended with an unknown exception", __LINE__, RK_SOURCE_FILE);
  }
  if (m_pEngine) m_pEngine->DB().RemoveInstance(::GetCurrentThreadId());
  ::PostMessageW(m_hWnd, CDlgDBDiag::kMsgProgress, CDlgDBDiag::kProgressEnd, 0);
  return 0;
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgDBDiag, CRKDialogBase)
ON_WM_DESTROY()
ON_MESSAGE(kMsgProgress, OnProgress)
ON_BN_CLICKED(kIDViewLog, OnViewLog)
END_MESSAGE_MAP()

CDlgDBDiag::CDlgDBDiag(CWnd* pParent) : CRKDialogBase(kTemplateID, u"VXRMDLG_DB_DIAG", pParent) {
  m_strPlacementKey = u"dlg.dbdiag";
  m_bStorePlacement = true;
}

CDlgDBDiag::~CDlgDBDiag() {
  StopWorker();
  if (g_dbDiagRunning == this) g_dbDiagRunning = nullptr;
}

CDlgDBDiag* CDlgDBDiag::RunningForTesting() { return g_dbDiagRunning; }

// Called from OnDestroy and again from the destructor; a dialog that never got as far as
// OnInitDialog has no worker. The abort is requested first, because the waits have no time limit
// (-1 as a DWORD is INFINITE) and a run held in Progress ends only through it.
void CDlgDBDiag::StopWorker() {
  if (!m_pWorker) return;
  m_pWorker->RequestAbort();
  m_pWorker->KillAndWait(static_cast<DWORD>(-1));
  m_pWorker->WaitForThreadEnd(static_cast<DWORD>(-1));
}

CString CDlgDBDiag::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

// Reads the caption from the resources and not from the button, whose text changes between idle
// and running. An unknown key gives an empty text.
CString CDlgDBDiag::ControlText(const char16_t* key) const {
  VXRMDialogData::SControlItem item;
  return GetResData().GetControlData(key, item) ? item.strText : CString();
}

BOOL CDlgDBDiag::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  // The log can be viewed only after a run; ShowIdleButtons turns the button on.
  if (CWnd* viewLog = GetDlgItem(kIDViewLog)) viewLog->EnableWindow(FALSE);
  COrvidaApp* app = DBDiagApp();
  // Made here and not in the constructor, because the worker needs the window handle it posts to.
  m_pWorker = std::make_unique<CDlgDBDiagDelegate>(app ? app->GetEngine() : nullptr, m_hWnd);
  for (int row = 0; row < kRows; ++row) {
    CString key;
    // The row texts are stored under the row's number: row 3 reads the text "3".
    key.Format(u"%d", row);
    m_rows[static_cast<size_t>(row)] = {kIconWaiting, DialogText(key.GetString())};
  }
  m_wndPage.SubclassDlgItem(kIDPage, this);
  SetResize(kIDPage, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(IDOK, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  SetResize(kIDViewLog, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  SetResize(IDCANCEL, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  // Comes after the SetResize calls, so that the controls follow when a stored size is applied.
  LoadWindowPlacement();
  BuildPage();
  g_dbDiagRunning = this;
  return TRUE;
}

int CDlgDBDiag::RowOfCode(UINT code) {
  // An even code and the odd one after it share a row: 2 and 3 give 0, 22 and 23 give 10. Codes 24
  // and 25 go to row 12, where the formula would give 11, and 26 and 27 have no row.
  if (code < 2 || code > 29 || code == 26 || code == 27) return -1;
  if (code >= 28) return kTrimRow;
  if (code >= 24) return 12;
  return static_cast<int>(code / 2) - 1;
}

bool CDlgDBDiag::TrimAsked() const {
  COrvidaApp* app = DBDiagApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  VXMetabaseTagManager* tags = engine ? engine->Metabase().TagManager() : nullptr;
  return tags && tags->NeedsTrim();
}

// ---- the page

CString CDlgDBDiag::RowMarkup(const SRow& row, const CString& fontSize) const {
  CString markup;
  // The arguments must keep the order of the placeholders: border colour, icon number, text
  // colour, font size, text. Only the text is escaped, as it comes from the resources and could
  // hold markup characters.
  markup.Format(
      u"<Border Cursor=\"Hand\" Margin=\"0,2,0,0\" BorderThickness=\"1\" BorderBrush=\"%s\"><Grid>"
      u"<Grid.ColumnDefinitions><ColumnDefinition Width=\"Auto\"/><ColumnDefinition Width=\"*\"/>"
      u"</Grid.ColumnDefinitions><Border Grid.Column=\"0\" Padding=\"2\"><Image Source=\"%ld\" "
      u"HorizontalAlignment=\"Left\" VerticalAlignment=\"Top\"/></Border><TextBlock Grid.Column=\"1\" "
      u"TextWrapping=\"Wrap\" VerticalAlignment=\"Center\" HorizontalAlignment=\"Left\" Foreground=\"%s\" "
      u"FontSize=\"%s\" Margin=\"8,0,0,0\" Padding=\"2\">%s</TextBlock></Grid></Border>",
      CRKPaintManager::HTMLColor(kDBDiagRowBorder).GetString(), row.nIcon,
      CRKPaintManager::HTMLColor(kDBDiagRowText).GetString(), fontSize.GetString(),
      DBDiagEscaped(row.strText).GetString());
  return markup;
}

void CDlgDBDiag::BuildPage() {
  // Without the page control there is nothing to fill; the rows and the message stay stored for a
  // later call.
  if (!m_wndPage.GetSafeHwnd()) return;
  m_wndPage.SetBackgroundColor(kDBDiagWhite);
  m_wndPage.Invalidate();
  const CString fontSize = CMarkupHelper::FormatFontSize(kDBDiagFontPoints, this);
  const bool trim = TrimAsked();
  CString rows;
  for (int row = 0; row < kRows; ++row)
    if (row != kTrimRow || trim) rows += RowMarkup(m_rows[static_cast<size_t>(row)], fontSize);
  // The rows go in as they are, being markup already, while the message is escaped. OnRunEnded
  // looks for the scroller by its name "scrollv1", so the two must be changed together.
  CString page;
  page.Format(
      u"<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
      u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"><ScrollViewer Name=\"scrollv1\" "
      u"VerticalAlignment=\"Top\" VerticalScrollBarVisibility=\"Auto\"><Border VerticalAlignment=\"Top\" "
      u"Background=\"%s\" Margin=\"0\" Padding=\"2\"><StackPanel>%s<Border HorizontalAlignment=\"Center\" "
      u"Margin=\"0,8,0,0\"><TextBlock HorizontalAlignment=\"Left\" TextWrapping=\"Wrap\" FontSize=\"%s\">%s"
      u"</TextBlock></Border></StackPanel></Border></ScrollViewer></Page>",
      CRKPaintManager::HTMLColor(kDBDiagWhite).GetString(), rows.GetString(), fontSize.GetString(),
      DBDiagEscaped(m_strMessage).GetString());
  m_strPageMarkup = page;
  m_wndPage.SetMarkup(page);
}

// ---- running

// The trim question: false when the answer starts nothing.
bool CDlgDBDiag::AskTrim() {
  const int answer = CRKResManager::Instance()->ShowTaskDialog(
      u"VXR_MSG_DB_DIAG_TRIM", this, CRKResManager::kButtonOK | CRKResManager::kButtonCancel, nullptr,
      kDBDiagTrimQuestionWidth);
  switch (answer) {
    case IDCANCEL:
      return false;
    case kTrimYes:
      m_pWorker->m_bTrim = true;
      break;
    case kTrimNo:
      m_pWorker->m_bTrim = false;
      break;
    // Declines the trim as kTrimNo does and also resets the tag manager's trim state.
    case kTrimNever: {
      m_pWorker->m_bTrim = false;
      COrvidaApp* app = DBDiagApp();
      CRKEngine5* engine = app ? app->GetEngine() : nullptr;
      if (VXMetabaseTagManager* tags = engine ? engine->Metabase().TagManager() : nullptr) tags->ResetTrim();
      break;
    }
    default:
      break;
  }
  return true;
}

void CDlgDBDiag::OnOK() {
  // A start during a run is ignored, since the running thread is using the same worker object.
  if (m_bRunning || !m_pWorker) return;
  COrvidaApp* app = DBDiagApp();
  if (CRKTaskManager* undo = app ? app->GetTaskManager() : nullptr) undo->Clear();
  // Asked before m_bRunning is set and the buttons change, so that a cancelled question leaves the
  // dialog idle.
  if (TrimAsked() && !AskTrim()) return;
  // The keyboard is the user-interface thread's: the worker is handed what it says now.
  m_pWorker->m_bAnalyse = !VXGUIKeyboard::CTRLPressed();
  m_bRunning = true;
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
  SetDlgItemTextW(IDCANCEL, ControlText(u"#l_btn_abort"));
  // Cleared here, before the thread starts, and not in Invoke: there it could wipe out an abort
  // requested just after the start.
  m_pWorker->m_bAbort = false;
  // The last run's thread has ended before the next one starts.
  m_pWorker->WaitForThreadEnd(static_cast<DWORD>(-1));
  m_pWorker->BeginInvoke(-1);
}

void CDlgDBDiag::OnCancel() {
  // The same button closes an idle dialog but only aborts a running diagnosis, after which the
  // dialog stays open.
  if (!m_bRunning) {
    CRKDialogBase::OnCancel();
    return;
  }
  m_strMessage = DialogText(u"result_aborting");
  BuildPage();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  {
    // The wait blocks this thread, which is why the aborting text was painted at once above. What
    // the worker posts meanwhile stays in the queue; its end message is handled later and replaces
    // that text with the result.
    CWaitCursor wait;
    m_pWorker->RequestAbort();
    m_pWorker->KillAndWait(static_cast<DWORD>(-1));
  }
  ShowIdleButtons();
}

// Reached from OnCancel and again from OnRunEnded for the same aborted run, so it only sets states
// and may be repeated.
void CDlgDBDiag::ShowIdleButtons() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
  if (CWnd* viewLog = GetDlgItem(kIDViewLog)) viewLog->EnableWindow(TRUE);
  m_bRunning = false;
  SetDlgItemTextW(IDCANCEL, ControlText(u"#l_btn_cancel"));
  SetDlgItemTextW(IDOK, ControlText(u"#l_btn_runagain"));
}

LRESULT CDlgDBDiag::OnProgress(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case kProgressBegin:
      m_strMessage.Empty();
      for (SRow& row : m_rows) row.nIcon = kIconWaiting;
      BuildPage();
      break;
    case kProgressStep:
      OnStep(lParam);
      break;
    case kProgressEnd:
      OnRunEnded(lParam);
      break;
    default:
      break;
  }
  return 0;
}

void CDlgDBDiag::OnStep(LPARAM lParam) {
  const UINT code = static_cast<UINT>(lParam & 0xFFFF);
  const UINT status = static_cast<UINT>((lParam >> 16) & 0xFFFF);
  // The end event belongs to no row and is dealt with first. It shows a popup only when popups are
  // enabled and the main window is not in the foreground.
  if (code == CRKEngine5Diagnosis::eEventEnded) {
    CMainFrame* frame = DBDiagApp() ? DBDiagApp()->GetMainFrame() : nullptr;
    if (frame && frame->GetPopupManager() && CRKPopupManager::IsEnabled() && !RKIsMainWindowForeground())
      frame->GetPopupManager()->ShowPopup(CString(), CRKResManager::Instance()->GetString(u"VXR_MAINFRAME_POPUP_DIAG"),
                                          -1);
    return;
  }
  const int row = RowOfCode(code);
  if (row < 0) return;
  SRow& shown = m_rows[static_cast<size_t>(row)];
  // Even codes open a step and odd ones close it: 6 sets row 2 to running, 7 with status 1 sets it
  // to done, and 7 with another status to findings.
  if (code % 2 == 0)
    shown.nIcon = kIconRunning;
  else
    shown.nIcon = status == 1 ? kIconDone : kIconFindings;
  BuildPage();
}

void CDlgDBDiag::OnRunEnded(LPARAM lParam) {
  const CDlgDBDiagDelegate& worker = *m_pWorker;
  // The order decides what the user reads: errors found before an abort are reported as errors,
  // and "ok" is left for a run that was neither aborted, refused nor cut short.
  if (worker.m_nErrors > 0) {
    m_strMessage = DialogText(u"result_error");
  } else if (worker.m_bAbort) {
    m_strMessage = DialogText(u"result_userabort");
  } else if (lParam != 1 || !worker.m_bExamined) {
    // Refused or cut short: no step was examined to its end, so nothing is "ok".
    m_strMessage = DialogText(u"result_notrun");
  } else {
    m_strMessage = DialogText(u"result_ok");
    if (worker.m_nWarnings > 0) {
      CString warnings = DialogText(u"result_warnings");
      // The text carries "{0}" where the count goes, written in the form of the locale, and
      // follows the "ok" text in the same message.
      warnings.Replace(u"{0}", VXNLSLocale().Number(worker.m_nWarnings));
      m_strMessage += warnings;
    }
  }
  BuildPage();
  ShowIdleButtons();
  // Searched only after BuildPage, since each build replaces the page's elements. Scrolling to the
  // end brings the result below the rows into view.
  if (CXTPMarkupUIElement* root = m_wndPage.GetElement())
    if (auto* scroller = dynamic_cast<CXTPMarkupScrollViewer*>(root->FindName(u"scrollv1")))
      scroller->SetVerticalOffset(kDBDiagScrollToEnd);
}

void CDlgDBDiag::OnViewLog() {
  const CString log = CDlgDBDiagDelegate::LogPath();
  if (COrvidaApp::OpenWithDesktop(log)) return;
  if (COrvidaApp* app = DBDiagApp())
    if (CTZLLogfile* file = app->GetLog()) file->AddWarning(u"No program could show the diagnosis log", 1, __LINE__,
                                                            RK_SOURCE_FILE);
}

void CDlgDBDiag::OnDestroy() {
  if (g_dbDiagRunning == this) g_dbDiagRunning = nullptr;
  // The worker is stopped while the window still exists, because it posts to this handle until it
  // ends.
  StopWorker();
  CRKDialogBase::OnDestroy();
}
