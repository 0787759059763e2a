// Starting and stopping the background threads of an open database: the
// folder scanner, the folder sweeper, the event-queue monitor and the idle
// delegate.
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/scan/RKEngineIdleDelegate.h"
#include "engine/scan/RKEngineQueueMonitor.h"
#include "win32/Sync.h"

namespace {

// Starts, restarts and stops the engine's background threads, each a VXDelegate the engine owns.
// The start methods create the object on first use, while the restart methods do nothing without
// one. A restart waits without limit for the old run to end before it begins a new one on the same
// object; a stop waits only for a set time.
constexpr int kBackgroundOptFolderUpdates = 50;
constexpr int kBackgroundIdlePriority = -15;
constexpr int kBackgroundIdleDelegatePriority = -1;
constexpr DWORD kBackgroundIdleDelegateStop = 60000;
constexpr DWORD kBackgroundScannerStop = 60000;
constexpr DWORD kBackgroundMonitorStop = 30000;
constexpr DWORD kBackgroundSweeperStop = 30000;

// Kills the thread and waits for it; the log line once it has ended.
void BackgroundStop(CTZLLogfile& log, VXDelegate* thread, DWORD milliseconds, const char16_t* stopped, int line) {
  if (!thread) return;
  // A thread that outlasts its wait gets no log line, and the caller is not told.
  if (thread->KillAndWait(milliseconds)) log.AddInformal(stopped, 2, line, RK_SOURCE_FILE);
}

}  // namespace

bool CRKEngine5::RestartFolderScanner() {
  if (!m_folderScanner) return false;
  // The old run must be over before the same object is started again.
  m_folderScanner->KillAndWait(INFINITE);
  const VXProperty* updates = VXPGetProperty(kBackgroundOptFolderUpdates);
  // A missing option or the value 0 leaves the scanner stopped, and false reports that.
  if (!updates || updates->GetInt() == 0) return false;
  m_folderScanner->BeginInvoke(kBackgroundIdlePriority, false);
  return true;
}

void CRKEngine5::RestartIdleDelegate() {
  if (!m_idleDelegate) return;
  m_idleDelegate->KillAndWait(INFINITE);
  m_idleDelegate->BeginInvoke(kBackgroundIdleDelegatePriority, false);
}

void CRKEngine5::StartQueueMonitor() {
  // Stopping does not destroy the object, so a later start uses it again.
  if (!m_queueMonitor) m_queueMonitor = std::make_unique<CRKEngineQueueMonitor>(this);
  m_queueMonitor->BeginInvoke(0, false);
  m_log.AddInformal(u"  Event Queue Monitor started", 2, __LINE__, RK_SOURCE_FILE);
}

void CRKEngine5::StartFolderSweeper() {
  if (!m_folderSweeper) m_folderSweeper = std::make_unique<CRKEngineFolderSweeper>(this);
  m_folderSweeper->BeginInvoke(kBackgroundIdlePriority, false);
  m_log.AddInformal(u"  FolderSweeper started", 2, __LINE__, RK_SOURCE_FILE);
}

void CRKEngine5::StopBackgroundThreads(int group) {
  switch (group) {
    // The waits follow each other, so this group can take up to 120 seconds. Groups are compared
    // as whole numbers, not as bits: 3 stops nothing.
    case 1:
      BackgroundStop(m_log, m_idleDelegate.get(), kBackgroundIdleDelegateStop, u"  Idle Delegate stopped", __LINE__);
      BackgroundStop(m_log, m_folderScanner.get(), kBackgroundScannerStop, u"  Folder Scanner stopped", __LINE__);
      break;
    case 2:
      BackgroundStop(m_log, m_queueMonitor.get(), kBackgroundMonitorStop, u"  Event Queue Monitor stopped", __LINE__);
      break;
    case 4:
      BackgroundStop(m_log, m_folderSweeper.get(), kBackgroundSweeperStop, u"  FolderSweeper stopped", __LINE__);
      break;
    default:
      break;
  }
}
