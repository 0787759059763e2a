// CRKTaskMetabase::WriteBack and WriteBackAll (RKTasksMetabaseEdit.h) and
// their worker CRKTaskMetabaseWriteBackDel (RKTasksWriteBack.h): pending
// metadata written into the files, with progress and cancel.
#include "src/app/tasks/RKTasksWriteBack.h"

#include <memory>
#include <utility>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/feedback/RKPopupOptions.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskVersions.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "win32/Sync.h"

namespace {

// Application event: metadata was written back (number: the files written).
constexpr int kAppEventWrittenBack = 20;
// The database must be free for the worker within this time.
constexpr DWORD kWriteBackProbeWait = 5000;
// A write-back that took longer says so in a popup when the program is in
// the background.
constexpr ULONGLONG kWriteBackPopupAfter = 10000;
constexpr int kWriteBackPopupImage = 191;
// Per-file results of the store that count as failed and as skipped.
constexpr UINT kWriteBackFailedMask = 2 | 8 | 16;
constexpr UINT kWriteBackSkipped = 4;

// A function-local static, built on first use and shared by all workers. The worker's thread reads
// it without a lock, so a test has to set it before the worker starts.
std::function<void(CRKTaskMetabaseWriteBackDel&)>& WriteBackProgressHook() {
  static std::function<void(CRKTaskMetabaseWriteBackDel&)> hook;
  return hook;
}

// Unlike the progress hook, this one is called on the thread that waits for the worker, once in
// each round of the wait.
std::function<void(CRKProgressDialog*, int)>& WriteBackPollHookSlot() {
  static std::function<void(CRKProgressDialog*, int)> hook;
  return hook;
}

using WriteBackClockFn = std::function<ULONGLONG()>;
WriteBackClockFn& WriteBackClockSlot() {
  static WriteBackClockFn clock;
  return clock;
}

// Without a task, an engine or an engine log, the application's current log is used, so an
// exception in the worker can still be recorded.
CTZLLogfile* WriteBackLog(CRKTaskMetabase* task) {
  CRKEngine5* engine = task ? task->Engine() : nullptr;
  return engine && engine->Log() ? engine->Log() : COrvidaApp::CurrentLog();
}

// The progress dialog of a write-back, destroyed window first on every path.
struct SWriteBackDialogCloser {
  void operator()(CRKProgressDialog* dialog) const {
    if (!dialog) return;
    // A dialog whose CreateModeless failed has no window; then just the object is deleted.
    if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
    delete dialog;
  }
};
using WriteBackDialog = std::unique_ptr<CRKProgressDialog, SWriteBackDialogCloser>;

// Sent also when no file was written, with the number 0. Without a COrvidaApp as the application
// object nothing is sent.
void WriteBackDispatch(size_t written) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (app) app->DispatchAppEvent(SAppEvent(kAppEventWrittenBack, static_cast<int>(written), 1), false);
}

}  // namespace

// Fills the two placeholders of the progress text: for 3 of 12, {0} becomes 3 and {1} becomes 12.
CString RKWriteBackProgressText(int nDone, int nTotal) {
  CRKTaskDialogParams params;
  params.SetParamInt(u"{0}", nDone);
  params.SetParamInt(u"{1}", nTotal);
  return params.Substitute(CRKResManager::Instance()->GetString(u"VXR_TASK_MB_WRITEBACK_PROGRESSDLG_TEXT"), false);
}

// ---- the worker

CRKTaskMetabaseWriteBackDel::CRKTaskMetabaseWriteBackDel(CRKTaskMetabase* pTask,
                                                         const std::vector<VXMetabase::SFileDef>& files,
                                                         const CString& strOptions)
    : VXDelegate(u"CRKTaskMetabaseWriteBackDel"), m_pTask(pTask), m_files(files), m_strOptions(strOptions) {}

// The thread works on this object's members and passes this to the store as user data, so the
// object must not go away before the thread has ended.
CRKTaskMetabaseWriteBackDel::~CRKTaskMetabaseWriteBackDel() { WaitForThreadEnd(INFINITE); }

void CRKTaskMetabaseWriteBackDel::SetProgressHookForTesting(std::function<void(CRKTaskMetabaseWriteBackDel&)> hook) {
  WriteBackProgressHook() = std::move(hook);
}

void CRKTaskMetabaseWriteBackDel::SetPollHookForTesting(std::function<void(CRKProgressDialog*, int)> hook) {
  WriteBackPollHookSlot() = std::move(hook);
}

const std::function<void(CRKProgressDialog*, int)>& CRKTaskMetabaseWriteBackDel::PollHook() {
  return WriteBackPollHookSlot();
}

void CRKTaskMetabaseWriteBackDel::SetClockForTesting(std::function<ULONGLONG()> clock) {
  WriteBackClockSlot() = std::move(clock);
}

// The write-back takes its times from here, so that a test can replace the clock; otherwise it is
// the system's tick count in milliseconds.
ULONGLONG CRKTaskMetabaseWriteBackDel::Now() {
  const auto& clock = WriteBackClockSlot();
  return clock ? clock() : GetTickCount64();
}

// Resets the counters and results before the thread begins, since from then on the thread changes
// them. The total is the number of files until the store reports its own. False when the thread
// could not be started.
bool CRKTaskMetabaseWriteBackDel::Start() {
  return RKTaskRun(WriteBackLog(m_pTask), u"CRKTaskMetabaseWriteBackDel::Start", RK_SOURCE_FILE, __LINE__, false, [&] {
    m_nDone = 0;
    m_written.clear();
    m_nTotal = static_cast<int>(m_files.size());
    return BeginInvoke(-1, false) != nullptr;
  });
}

// The store's callback, static because it is passed as a plain function; the worker comes back
// through the user pointer. The answer tells the store whether to go on: it turns false once the
// worker is killed, which is how a cancel in the dialog reaches the store.
bool CRKTaskMetabaseWriteBackDel::OnProgress(VXMetabase::EWriteBackMsg msg, UINT a, UINT /*b*/, LPCWSTR /*text*/,
                                             void* user) {
  auto* self = static_cast<CRKTaskMetabaseWriteBackDel*>(user);
  if (!self) return true;
  // The store's total replaces the first estimate and may be larger, for instance 14 for 10 files;
  // RunWriteBack then widens its bar.
  if (msg == VXMetabase::eWBMsgStart) self->m_nTotal = static_cast<int>(a);
  if (msg == VXMetabase::eWBMsgFile) {
    ++self->m_nDone;
    if (const auto& hook = WriteBackProgressHook()) hook(*self);
  }
  return !self->IsKilled();
}

// The body of the worker's thread. The outcome is handed over through m_bResult, not through the
// return value, which is 0 in every case.
DWORD CRKTaskMetabaseWriteBackDel::Invoke() {
  CRKEngine5* engine = m_pTask ? m_pTask->Engine() : nullptr;
  // Failure unless the store reports otherwise: an exception is no success.
  const bool result =
      RKTaskRun(WriteBackLog(m_pTask), u"CRKTaskMetabaseWriteBackDel::Invoke", RK_SOURCE_FILE, __LINE__, false, [&] {
        if (!engine) return false;
        return engine->Metabase().WriteBack(m_files, 0, nullptr, nullptr, nullptr,
                                            m_strOptions.IsEmpty() ? nullptr : m_strOptions.GetString(), &OnProgress,
                                            this, &m_written);
      });
  m_bResult = result;
  // Gives up the database instance kept for this thread. It has to happen on the thread itself, as
  // it goes by the current thread id, and it stands outside the guarded run so that it also
  // happens after an exception.
  if (engine) engine->DB().RemoveInstance(GetCurrentThreadId());
  return 0;
}

// ---- the operations

bool CRKTaskMetabase::ProbeDatabase(CWnd* pParent) {
  // Finds out whether the database is free by beginning a transaction, waiting up to 5 seconds for
  // it. Both callers have tested m_pEngine.
  CSQLiteTransaction probe(&m_pEngine->DB(), false, u"CRKTaskMetabase::ProbeDatabase", __LINE__);
  if (!probe.TryBeginTrans(kWriteBackProbeWait)) {
    ShowMessage(u"VXR_MSG_MB_WRITEBACK_NOTNOW", pParent, CRKResManager::kButtonOK, IDOK);
    return false;
  }
  // The transaction served only as the question. It is ended at once, since the worker writes from
  // another thread and must not find it still open.
  probe.Commit();
  return true;
}

// Runs the store's write-back on a worker thread while this one shows the progress and waits.
// files goes in as the order and comes back with the status of each file. When the worker cannot
// start, files and written are left as they were.
bool CRKTaskMetabase::RunWriteBack(std::vector<VXMetabase::SFileDef>& files, int nScope, DWORD nPoll, CWnd* pParent,
                                   std::vector<UINT>& written) {
  WriteBackDialog dialog(new CRKProgressDialog(pParent, true));
  dialog->EnableEstimate(true);
  dialog->SetPos(0);
  dialog->SetRange(0, nScope);
  dialog->SetMainInstructionId(u"VXR_TASK_MB_WRITEBACK_PROGRESSDLG_HEADER");
  dialog->ShowProgressBar(true, false);
  dialog->SetContent(RKWriteBackProgressText(0, nScope));
  // Without its window the write-back goes on without progress.
  if (!dialog->CreateModeless()) dialog.reset();

  CRKTaskMetabaseWriteBackDel worker(this, files, CString());
  if (!worker.Start()) return false;
  // -1 differs from the first count of 0, so the dialog is brought up to date in the first round
  // too.
  int seen = -1;
  for (;;) {
    const int done = worker.Done();
    if (dialog && done != seen) {
      seen = done;
      // The range grows but does not shrink: with a scope of 5, a total of 8 raises it to 8 and a
      // total of 3 leaves it at 5.
      if (worker.Total() > dialog->GetRangeMax()) dialog->SetRange(0, worker.Total());
      dialog->SetPos(done);
      dialog->SetContent(RKWriteBackProgressText(done, dialog->GetRangeMax()));
    }
    if (const auto& hook = CRKTaskMetabaseWriteBackDel::PollHook()) hook(dialog.get(), done);
    // A cancel asks the worker to stop but does not leave the loop. The wait goes on until the
    // worker has ended, so the files written before the cancel are still reported.
    if (dialog && dialog->m_bCancelled && !worker.IsKilled()) worker.Kill();
    // The dialog is modeless and lives on this thread; without pumping it would neither repaint
    // nor take the click on cancel.
    if (dialog) dialog->PumpMessages();
    // The worker's end ends the wait at once.
    if (worker.AsynchResult().Wait(nPoll)) break;
  }
  // The thread fills both lists, so they are moved out after it has ended.
  worker.WaitForThreadEnd(INFINITE);
  files = std::move(worker.Files());
  written = std::move(worker.Written());
  return worker.Result();
}

// Writes the pending metadata of the given files. Files without a writable target are left out and
// merely counted. An interactive run probes the database and shows progress and results; the text
// argument is not used.
bool CRKTaskMetabase::WriteBack(const std::vector<UINT>& fileIds, CWnd* pParent, LPCWSTR /*lpszText*/) {
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::WriteBack", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_WRITEBACK");
    // Held until the operation returns on whichever path, so the pause covers the checks, the
    // writing and the messages.
    const CRKTaskQueuePause pause(m_pEngine, true);
    const ULONGLONG start = CRKTaskMetabaseWriteBackDel::Now();
    // Exactly kWriteBackMaxFiles files are still accepted.
    if (fileIds.size() > kWriteBackMaxFiles) {
      ShowMessage(u"VXR_MSG_MB_WRITEBACK_TOOMANYFILES", pParent, CRKResManager::kButtonOK, IDOK);
      return false;
    }
    VXMetabase& store = m_pEngine->Metabase();
    std::vector<VXMetabase::SFileDef> files;
    size_t notWritable = 0;
    for (UINT id : fileIds) {
      VXETWrapper::SFileNamePair names;
      if (store.GetWriteBackFileName(id, names, false)) {
        VXMetabase::SFileDef def;
        def.fileId = id;
        files.push_back(def);
      } else {
        ++notWritable;
      }
    }
    // The scope only sizes the progress: the files and their versions.
    CBitVector scope(fileIds);
    {
      CBitVector chain;
      // Files {3, 4} with the chain {4, 5} give a scope of 3, because a bit set counts an id once.
      // If the chain cannot be read, the scope stays at the files themselves.
      if (m_pEngine->RelationManager().GetVersionsChain(fileIds, chain, 0, true)) scope |= chain;
    }
    // Nothing can be written, which is told and counts as success. The probe and the event are
    // both left out.
    if (files.empty()) {
      ShowMessage(u"VXR_MSG_MB_WRITEBACK_RO_ALL", pParent, CRKResManager::kButtonOK, IDOK);
      return true;
    }
    if (m_bInteractive) {
      if (!ProbeDatabase(pParent)) return false;
      if (notWritable > 0) {
        CRKTaskDialogParams params;
        params.SetParamUInt(u"{0}", notWritable);
        ShowMessage(u"VXR_MSG_MB_WRITEBACK_RO_ONEORMORE", pParent, CRKResManager::kButtonOK, IDOK, &params);
      }
    }
    std::vector<UINT> written;
    bool result;
    // The scope decides, not the number of files: one file with two versions makes 3 and gets the
    // worker and the dialog. A scope of 1 is written directly on this thread.
    if (m_bInteractive && scope.Count() > 1)
      result = RunWriteBack(files, static_cast<int>(scope.Count()), kWriteBackPoll, pParent, written);
    else
      result = store.WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &written);
    CWnd* mainWnd = AfxGetMainWnd();
    if (m_bInteractive) {
      // Gives the focus back to the parent window before the results are shown.
      if (pParent && pParent->GetSafeHwnd()) pParent->SetFocus();
      ShowWriteBackResults(written, files, mainWnd);
    }
    WriteBackDispatch(written.size());
    // The time runs from before the checks, so an open message box counts too. It must exceed
    // 10000 milliseconds; exactly 10 seconds shows no popup.
    if (m_bInteractive && CRKTaskMetabaseWriteBackDel::Now() - start > kWriteBackPopupAfter && CRKPopupManager::IsEnabled() &&
        !RKIsMainWindowForeground()) {
      auto* frame = dynamic_cast<CMainFrame*>(mainWnd);
      if (frame && frame->GetPopupManager())
        frame->GetPopupManager()->ShowPopup(CString(), CRKResManager::Instance()->GetString(u"VXR_MAINFRAME_POPUP_WRITEBACK"),
                                            kWriteBackPopupImage);
    }
    return result;
  });
}

// Writes back whatever the store lists as pending for its own language, after asking the user in
// an interactive run. The database is probed before the list is read, so a busy one is reported at
// once.
bool CRKTaskMetabase::WriteBackAll(CWnd* pParent, LPCWSTR /*lpszText*/) {
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::WriteBackAll", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_WRITEBACK");
    const CRKTaskQueuePause pause(m_pEngine, true);
    if (m_bInteractive && !ProbeDatabase(pParent)) return false;
    VXMetabase& store = m_pEngine->Metabase();
    std::vector<UINT> pending;
    if (!store.GetWriteBackFiles(pending, store.LangID().GetString())) return false;
    if (pending.empty()) {
      ShowMessage(u"VXR_MSG_MB_WRITEBACK_NOTHINGTODO", pParent, CRKResManager::kButtonOK, IDOK);
      return true;
    }
    if (pending.size() > kWriteBackMaxFiles) {
      ShowMessage(u"VXR_MSG_MB_WRITEBACK_TOOMANYFILES", pParent, CRKResManager::kButtonOK, IDOK);
      return false;
    }
    if (m_bInteractive) {
      CRKTaskDialogParams params;
      params.SetParamUInt(u"{0}", pending.size());
      if (ShowMessage(u"VXR_MSG_MB_WRITEBACK_BEGIN", pParent, CRKResManager::kButtonYes | CRKResManager::kButtonNo,
                      IDYES, &params) == IDNO)
        return false;
    }
    std::vector<VXMetabase::SFileDef> files;
    files.reserve(pending.size());
    for (UINT id : pending) {
      VXMetabase::SFileDef def;
      def.fileId = id;
      files.push_back(def);
    }
    std::vector<UINT> written;
    // Here an interactive run uses the worker and the dialog even for a single file, and the scope
    // is the number of pending files, without their versions.
    if (m_bInteractive)
      RunWriteBack(files, static_cast<int>(files.size()), kWriteBackAllPoll, pParent, written);
    else
      store.WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &written);
    if (RKTaskPropagatesToVersions(m_pEngine)) {
      CBitVector masters;
      if (m_pEngine->RelationManager().GetMasters(masters)) {
        // Keeps the masters that were pending: {2, 5, 9} and {5, 6, 9} leave {5, 9}. This follows
        // the writing, and with no master left nothing is propagated.
        masters &= CBitVector(pending);
        std::vector<UINT> ids;
        masters.Convert(ids);
        if (!ids.empty()) m_pEngine->RelationManager().Propagate(ids, true, nullptr, nullptr, false);
      }
    }
    if (m_bInteractive) ShowWriteBackResults(written, files, pParent);
    WriteBackDispatch(written.size());
    return false;
  });
}

// Counts the files by the status the store left in them, so files must be the list that went
// through the write-back. When no file failed or was skipped, no message appears.
void CRKTaskMetabase::ShowWriteBackResults(const std::vector<UINT>& written,
                                           const std::vector<VXMetabase::SFileDef>& files, CWnd* pWnd) {
  size_t failed = 0, skipped = 0;
  for (const VXMetabase::SFileDef& def : files) {
    // The failure bits are tested first and the skipped status must match exactly: 10 is failed, 4
    // is skipped, and 6 is failed because it holds the 2 as well.
    if (def.status & kWriteBackFailedMask)
      ++failed;
    else if (def.status == kWriteBackSkipped)
      ++skipped;
  }
  if (failed == 0 && skipped == 0) return;
  CRKTaskDialogParams params;
  params.SetParamUInt(u"{0}", written.size());
  params.SetParamUInt(u"{1}", failed);
  params.SetParamUInt(u"{2}", skipped);
  ShowMessage(u"VXR_MSG_MB_WRITEBACK_RESULTS", pWnd, CRKResManager::kButtonOK, IDOK, &params);
}
