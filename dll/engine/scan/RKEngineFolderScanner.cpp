// The folder scanner: rescans pending folders in the background, one per
// round, only while the database is writable, the folder monitor has been
// quiet for 5 seconds and the update queue has nothing to do.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/Sync.h"

namespace {

// Runs a thread that sleeps until a folder is marked, then takes pending folders one at a time and
// hands each to ScanFolders. A round passes three gates: the wake-up event, the test for a quiet
// system, and a pending folder id other than 0. The pauses wait on the kill event, and Kill also
// sets a cancel event that reaches into a running scan. An error in one round is logged and the
// loop goes on, while leaving the loop releases the thread's database instance.
constexpr ULONGLONG kFolderScannerQuietMs = 5000;
constexpr DWORD kFolderScannerRetryMs = 5000;
constexpr DWORD kFolderScannerNextMs = 2000;
constexpr int kFolderScannerOptBackground = 50;
constexpr DWORD kFolderScannerSuccess = 10001;

}  // namespace

CRKEngineFolderScanner::CRKEngineFolderScanner(CRKEngine5* engine)
    : VXDelegate(CString(u"Engine.FolderScanner")), m_engine(engine) {}

CRKEngineFolderScanner::~CRKEngineFolderScanner() = default;

void CRKEngineFolderScanner::Kill() {
  // Set before the base class is told, so that a scan in progress gives up; the kill event alone
  // is looked at only between scans.
  m_evCancel.SetEvent();
  VXDelegate::Kill();
}

DWORD CRKEngineFolderScanner::Invoke() {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKEngineFolderScanner::Invoke", __LINE__, RK_SOURCE_FILE);
  CRKSQLite& db = m_engine->DB();
  try {
    // A kill before this point has set the kill event too: the loop ends at once.
    m_evCancel.ResetEvent();
    // Taken for this thread and paired with RemoveInstance at the end of the method.
    db.GetInstance();
    CEvent& wakeUp = m_engine->EvFolderScannerWakeUp();
    // The kill event stands first because a wait reports the lowest signalled index: with both
    // set, the loop ends and no further folder is started.
    const HANDLE handles[] = {KillEvent(), static_cast<HANDLE>(wakeUp)};
    CMultiLock waitForWork(handles, 2);
    for (;;) {
      // Only the wake-up event lets a round begin; the kill event or a failed wait ends the loop.
      if (waitForWork.Lock(INFINITE, FALSE) != WAIT_OBJECT_0 + 1) break;
      try {
        VXFileSystem* fileSystem = m_engine->FileSystem();
        if (fileSystem && log->GetLogLevel() >= 50 && fileSystem->FolderMonitoringEventCount() != 0)
          log->AddFormat(u"   EngineFolderScanner: Signaled. Enabled: %ld, idle for %lu ms. Event count: %lu", 50,
                         __LINE__, RK_SOURCE_FILE, static_cast<LONG>(fileSystem->FolderMonitoringEnabled()),
                         static_cast<ULONG>(fileSystem->FolderMonitoringIdleTime()),
                         static_cast<ULONG>(fileSystem->FolderMonitoringEventCount()));
        CRKEngineUpdateQueue& queue = m_engine->UpdateQueue();
        // The order matters: the null test for the file system must precede the calls on it. An
        // idle time of exactly the quiet limit is still too short.
        const bool quiet = !m_engine->IsReadOnly() && fileSystem && fileSystem->FolderMonitoringEnabled() &&
                           fileSystem->FolderMonitoringIdleTime() > rk::BackgroundWait(kFolderScannerQuietMs) &&
                           queue.Enabled() && !queue.Busy();
        // The wait on the kill event serves as a pause that a kill can cut short.
        if (!quiet) {
          ::WaitForSingleObject(KillEvent(), rk::BackgroundWait(kFolderScannerRetryMs));
          continue;
        }
        const VXProperty* background = m_engine->VXPGetProperty(kFolderScannerOptBackground);
        // A missing option counts as false here; only the value 2 passes true.
        const UINT folderId = m_engine->GetNextPendingFolder(background && background->GetInt() == 2);
        if (folderId == 0) {
          // Nothing to do: sleep until the next folder is marked.
          wakeUp.ResetEvent();
          continue;
        }
        CRKFolder5 folder;
        // A folder that cannot be loaded is not scanned, but the pause before the next round still
        // applies.
        if (m_engine->GetFolder(folderId, &folder) == kFolderScannerSuccess) {
          const CString path(folder.URI().WindowsPath().c_str());
          CString message;
          message.Format(u"   EngineFolderScanner: Pending Folder '%s'", path);
          CRKEngine5::SScanFolderOptions options = m_engine->GetScanFolderOptions();
          // The flags are changed in a local copy. Sub-folders follow the watch flag alone: set
          // with it, cleared without it, whatever the copied options said.
          if (options.flags & CRKEngine5::SScanFolderOptions::eWatchFolders) {
            options.flags |= CRKEngine5::SScanFolderOptions::eSubFolders;
            message += u", including sub-folders.";
          } else {
            options.flags &= ~static_cast<DWORD>(CRKEngine5::SScanFolderOptions::eSubFolders);
          }
          log->AddInformal(message.GetString(), 10, __LINE__, RK_SOURCE_FILE);
          options.flags |= CRKEngine5::SScanFolderOptions::eBackground;
          // The kill event cancels a running scan (10010); what it did stays committed.
          m_engine->ScanFolders(std::vector<CString>{path}, false, &m_evCancel, &options, nullptr, 0);
        }
        ::WaitForSingleObject(KillEvent(), rk::BackgroundWait(kFolderScannerNextMs));
      } catch (...) {
        log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      }
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // Stands after the outer handler, so the instance is released on a normal end and after a logged
  // exception alike.
  db.RemoveInstance(::GetCurrentThreadId());
  return 0;
}
