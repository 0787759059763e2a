// VXFileWnd: the find bar (see VXFileWnd.h): tool bar 502 with the sort
// list and the find box, the delayed find on the worker, its result, its
// stop and the find history. The sort list's entries are VXFileWndSort.cpp's.
//
// A text is handed to the worker only once it has rested (timer 8), and a
// result counts only while it is the result of the text last applied: a
// worker still running when the user typed on publishes the older text's
// result after the window cleared it, so the window compares the text the
// result was found for with its own (IsFindResultCurrent).
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr const char16_t* kFileWndFindSource = u"VXFileWnd";
constexpr UINT kFileWndFindBoxWidth = 200, kFileWndSortListWidth = 150;
constexpr int kFileWndFindLogLevel = 9;

void FileWndFindLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kFileWndFindSource); }

CRKEngine5* FileWndFindEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

const UINT VXFileWnd::s_nFindResultMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCFileWndFindDelegateMsg);

// ---- tool bar 502

// The window's own tool bar with the two boxes the find bar and the sort
// presets need and the start/stop button; the find box lists the stored
// history, the sort list the engine's presets with the view's choice.
void VXFileWnd::CreateFindBar() {
  CXTPCommandBars* bars = GetCommandBars();
  if (!bars || bars->GetToolBar(kToolBarId)) return;
  CXTPToolBar* bar = bars->Add(u"Toolbar", xtpBarTop);
  if (!bar) return;
  bar->SetBarID(kToolBarId);
  InitToolBar(bar);
  auto* sort = static_cast<CXTPControlComboBox*>(bar->GetControls()->Add(xtpControlComboBox, kIdSortPresets));
  sort->SetWidth(kFileWndSortListWidth);
  auto* find = static_cast<CXTPControlComboBox*>(bar->GetControls()->Add(xtpControlComboBox, kIdFindBox));
  find->SetWidth(kFileWndFindBoxWidth);
  find->SetDropDownListStyle(FALSE);  // the find text is typed into it
  std::vector<CString> history;
  if (VXSettingsStore::Instance()->GetStringVectorU(kKeyFindHistory, history))
    for (const CString& text : history) find->AddString(text.GetString());
  bar->GetControls()->Add(xtpControlButton, kIdFindStartStop);
  CString name;
  if (const VXProperty* property = m_settings.VXPGetProperty(CProperties::ePropSortName)) name = property->GetString();
  FillSortPresets(name);
}

CXTPToolBar* VXFileWnd::GetToolBar() const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(kToolBarId) : nullptr;
}

CXTPControlComboBox* VXFileWnd::GetFindBox() const {
  CXTPToolBar* bar = GetToolBar();
  CXTPControl* control = bar ? bar->GetControls()->FindControl(xtpControlComboBox, kIdFindBox, FALSE, FALSE) : nullptr;
  return static_cast<CXTPControlComboBox*>(control);
}

CXTPControlComboBox* VXFileWnd::GetSortPresetList() const {
  CXTPToolBar* bar = GetToolBar();
  CXTPControl* control =
      bar ? bar->GetControls()->FindControl(xtpControlComboBox, kIdSortPresets, FALSE, FALSE) : nullptr;
  return static_cast<CXTPControlComboBox*>(control);
}

CString VXFileWnd::ReadFindText() const {
  CXTPControlComboBox* box = GetFindBox();
  return box ? box->GetEditText() : CString();
}

void VXFileWnd::SetFindButtonIcon(UINT icon) {
  CXTPToolBar* bar = GetToolBar();
  if (CXTPControl* button = bar ? bar->GetControls()->FindControl(kIdFindStartStop) : nullptr)
    button->SetIconId(static_cast<int>(icon));
}

// ---- applying the text

void VXFileWnd::ApplyFind(bool forced) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"VXFileWnd::ApplyFind", __LINE__, kFileWndFindSource);
  ++m_nFindReapplied;
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerFindRestart);
  if (m_pFindDelegate) m_pFindDelegate->ResetResult();
  CString text = ReadFindText();
  text.Trim();
  if (CTZLLogfile* log = COrvidaApp::CurrentLog(); log && log->GetLogLevel() > kFileWndFindLogLevel)
    log->AddFormat(u"    ApplyFind: pat:'%s', cur: '%s', force: %d", kFileWndFindLogLevel + 1, __LINE__,
                   kFileWndFindSource, text.GetString(), m_strFindPattern.GetString(), forced ? 1 : 0);
  if (!forced && text == m_strFindPattern) return;
  m_strFindPattern = text;
  m_tFindChanged = forced ? 0 : ::GetTickCount64();
  m_bFindPending = true;
  StartTimer(kTimerFindRestart, kFindTypingDelay);
}

// Timer 8: the text has rested long enough, or the timer waits on.
void VXFileWnd::OnFindTimer() {
  CString text = ReadFindText();
  const ULONGLONG rested = ::GetTickCount64() - m_tFindChanged;
  if (!text.IsEmpty() && rested < kFindRestDelay) return;
  if (text.IsEmpty() && rested <= kFindEmptyRestDelay) return;
  ::KillTimer(m_hWnd, kTimerFindRestart);
  m_bFindPending = false;
  text.Trim();
  if (m_pFindDelegate) m_pFindDelegate->ResetResult();
  if (text.IsEmpty()) {
    StartTimer(kTimerReloadView, kFindReloadDelay);
    return;
  }
  if (m_scope.IsEmpty()) return;
  AddFindHistory(text);
  StartFindWorker(text);
}

// The busy overlay over a set of more than kFindBusyAbove items comes
// with the overlay window; the find runs without it until then.
void VXFileWnd::StartFindWorker(const CString& text) {
  CRKEngine5* engine = FileWndFindEngine();
  if (!engine || !m_pFindDelegate) return;
  bool started = false;
  try {
    started = m_pFindDelegate->Start(engine, text, &m_scope, m_hWnd, m_nFindMode,
                                     static_cast<CRKQueryBase::ESearchOp>(m_nFindOperator));
  } catch (const CRKException& e) {
    FileWndFindLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    FileWndFindLog(CString(e.what()), __LINE__);
  }
  if (started) SetFindButtonIcon(kIconFindRunning);
}

bool VXFileWnd::IsFindResultCurrent() const {
  if (!m_pFindDelegate || !m_pFindDelegate->IsResultValid()) return false;
  CString found = m_pFindDelegate->ResultText();
  found.Trim();
  return !m_strFindPattern.IsEmpty() && found == m_strFindPattern;
}

LRESULT VXFileWnd::OnFindResult(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  SetFindButtonIcon(kIdFindStartStop);
  if (lParam == 1 && IsFindResultCurrent())
    StartTimer(kTimerReloadView, kFindReloadDelay);
  else if (m_hWnd)
    Invalidate(FALSE);
  return 0;
}

// ---- stopping

void VXFileWnd::OnFindStartStop() {
  if (!m_pFindDelegate || !m_pFindDelegate->IsRunning())
    if (CXTPControlComboBox* box = GetFindBox()) box->SetEditText(u"");
  StopFind();
}

void VXFileWnd::StopFind() {
  if (m_pFindDelegate && m_pFindDelegate->IsRunning()) {
    CRKBusyScope wait(true, true, false);
    m_pFindDelegate->ResetResult();
    m_pFindDelegate->Stop();  // waits, and leaves the result invalid
  }
  m_strFindPattern.Empty();
  m_bFindPending = false;
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerFindRestart);
  SetFindButtonIcon(kIdFindStartStop);
  StartTimer(kTimerReload, kReloadDelay);
}

void VXFileWnd::SetFindTextForTesting(const CString& text) {
  m_strFindPattern = text;
  if (CXTPControlComboBox* box = GetFindBox()) box->SetEditText(text.GetString());
}

// ---- the history

void VXFileWnd::AddFindHistory(const CString& text) {
  CXTPControlComboBox* box = GetFindBox();
  if (!box) return;
  for (int i = 0; i < box->GetCount(); ++i)
    if (box->GetLBText(i) == text) {
      box->DeleteString(i);
      break;
    }
  if (box->GetCount() > kFindHistoryMax) box->DeleteString(box->GetCount() - 1);
  box->InsertString(0, text.GetString());
  std::vector<CString> entries;
  for (int i = 0; i < box->GetCount(); ++i) entries.push_back(box->GetLBText(i));
  if (!VXSettingsStore::Instance()->SetStringVectorU(kKeyFindHistory, entries))
    FileWndFindLog(u"VXFileWnd::AddFindHistory: the find history could not be stored.", __LINE__);
}
