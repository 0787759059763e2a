// The folder sweeper: one catalogued folder every 50 ms, a 30-second rest
// after each round; a folder modified on disk and not yet pending is
// reported as 400/1, and the event-queue monitor marks it. A folder that a
// scan started by a caller is reading waits for that scan's end: the scan
// brings its record up to date anyway, and looking at it would start its
// watch (for the top folder of a large tree, a walk of the whole tree)
// while the scan needs the processors.
#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKFolder5.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kFolderSweeperFirstWait = 5000;
constexpr DWORD kFolderSweeperRoundWait = 30000;
constexpr DWORD kFolderSweeperStepWait = 50;
constexpr int kFolderSweeperEventPriority = 100;
constexpr DWORD kFolderSweeperSuccess = 10001;

std::atomic<DWORD> g_backgroundWaitDivisor{1};

}  // namespace

DWORD rk::BackgroundWait(DWORD milliseconds) {
  const DWORD divisor = g_backgroundWaitDivisor.load(std::memory_order_relaxed);
  return divisor <= 1 ? milliseconds : std::max<DWORD>(1, milliseconds / divisor);
}

void rk::SetBackgroundWaitDivisorForTesting(DWORD divisor) {
  g_backgroundWaitDivisor.store(divisor ? divisor : 1, std::memory_order_relaxed);
}

CRKEngineFolderSweeper::CRKEngineFolderSweeper(CRKEngine5* engine)
    : VXDelegate(CString(u"Engine.FolderSweeperDelegate")), m_engine(engine) {}

CRKEngineFolderSweeper::~CRKEngineFolderSweeper() = default;

DWORD CRKEngineFolderSweeper::Invoke() {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKEngineFolderSweeper::Invoke", __LINE__, RK_SOURCE_FILE);
  try {
    DWORD wait = rk::BackgroundWait(kFolderSweeperFirstWait);
    std::deque<UINT> work;
    for (;;) {
      if (::WaitForSingleObject(KillEvent(), wait) == WAIT_OBJECT_0 || m_engine->ShuttingDown()) break;
      try {
        VXFileSystem* fileSystem = m_engine->FileSystem();
        if (fileSystem && fileSystem->FolderMonitoringEnabled()) {
          if (work.empty()) {
            std::vector<UINT> folders;
            m_engine->GetFolders(folders);
            work.assign(folders.begin(), folders.end());
          }
          if (!work.empty() && m_engine->IsFolderInRunningScan(work.front())) {
            // A scan of the caller's reads this folder now: the round waits
            // here for its end (its watch and its changes come after).
            wait = kFolderSweeperStepWait;
            ++m_yields;
          } else if (!work.empty()) {
            const UINT folderId = work.front();
            work.pop_front();
            wait = work.empty() ? rk::BackgroundWait(kFolderSweeperRoundWait) : kFolderSweeperStepWait;
            ReportWhenModified(folderId);
            ++m_foldersLookedAt;
          }
        }
      } catch (...) {
        log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      }
      ++m_wakeups;
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

void CRKEngineFolderSweeper::ReportWhenModified(UINT folderId) {
  if (folderId == 0 || m_engine->IsFolderPending(folderId) || !m_engine->IsFolderModified(folderId)) return;
  CTZLLogfile* log = m_engine->LogFile();
  if (log->GetLogLevel() >= 10) {
    CRKFolder5 folder;
    CString path;
    if (m_engine->GetFolder(folderId, &folder) == kFolderSweeperSuccess)
      path = CString(folder.URI().WindowsPath().c_str());
    log->AddFormat(u"FSWEEP: Folder [%lu] '%s' modified.", 10, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(folderId), path);
  }
  VXEvent modified(SEventID{kEventGroup, kEventFolderModified}, folderId, 0, nullptr, nullptr, nullptr,
                   kFolderSweeperEventPriority, 0);
  m_engine->EQAdd(&modified);
}
