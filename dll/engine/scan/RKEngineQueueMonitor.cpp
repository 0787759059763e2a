// The event-queue monitor: reactions to the folder monitor's changes on
// disk, the folder sweeper's reports and the engine's own change events.
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/scan/RKEngineQueueMonitor.h"
#include "engine/core/RKURI.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "win32/AfxMt.h"
#include "win32/Sync.h"

namespace {

// Turns queued events into changes of the catalogue and its caches, on a thread of its own. The
// listener collects four event groups; the thread wakes on its event, takes the whole batch once
// HoldBack allows it, and handles the events one after another. HandleEvent chooses by group first
// and by code second, passing engine changes to HandleEngineEvent. Events may be old by the time
// they are handled, so several handlers ask the disk or the catalogue again before they act.
constexpr UINT kQueueMonitorFileSystem = 300;
constexpr UINT kQueueMonitorEngine = 10000;
constexpr UINT kQueueMonitorAttributes = 5700;
constexpr ULONGLONG kQueueMonitorOpeningSeconds = 15;
constexpr DWORD kQueueMonitorQuietMs = 5000;
constexpr DWORD kQueueMonitorHoldMs = 1000;
// Success is this number and not zero, so results have to be compared with it; testing them as
// true or false would take failures for success.
constexpr DWORD kQueueMonitorSuccess = 10001;
// One second as a fraction of a day, the unit of OLE dates: 1 / 86400, about 0.0000116.
constexpr double kQueueMonitorSecond = 1.0 / (24.0 * 60.0 * 60.0);

// The folder form of a path the folder monitor reports (one trailing backslash).
CString QueueMonitorFolderForm(const CString& path) {
  // Removing before appending makes both spellings equal: "C:\Pics" and "C:\Pics\" each give
  // "C:\Pics\".
  CString folder = path;
  VXFileSystem::RemoveBackslash(folder);
  folder += u"\\";
  return folder;
}

}  // namespace

// The groups registered here match the cases of HandleEvent. A new group needs both: without the
// registration it is not asked for, without the case it is dropped by the default branch.
CRKEngineQueueMonitor::CRKEQML::CRKEQML() : VXEventQueueListener(kListenerID, kPriority) {
  RegisterEvent(kQueueMonitorFileSystem);
  RegisterEvent(kQueueMonitorEngine);
  RegisterEvent(CRKEngineFolderSweeper::kEventGroup);
  RegisterEvent(kQueueMonitorAttributes);
}

CRKEngineQueueMonitor::CRKEQML::~CRKEQML() = default;

CRKEngineQueueMonitor::CRKEngineQueueMonitor(CRKEngine5* engine)
    : VXDelegate(CString(u"Engine.QueueMonitor")), m_engine(engine) {}

CRKEngineQueueMonitor::~CRKEngineQueueMonitor() = default;

bool CRKEngineQueueMonitor::HoldBack(const CRKSQLite::SInstanceData* instance) const {
  if (m_engine->ShuttingDown()) return true;
  // Whole seconds since the opening: the first 16 seconds belong to the opening.
  const ULONGLONG now = m_engine->GetTickCount64();
  const ULONGLONG opened = m_engine->OpenedTick();
  // The first test protects the unsigned subtraction, which would wrap to a huge number and end
  // the hold too early. The division cuts off: 15999 ms gives 15 and still holds, 16000 ms gives
  // 16 and does not.
  if (now < opened || (now - opened) / 1000 <= kQueueMonitorOpeningSeconds) return true;
  if (instance && instance->IsWorkInProgress()) return true;
  // A connection quiet for exactly the limit is still held back. The limit shrinks with the tests'
  // divisor: 5000 ms divided by 100 leaves 50.
  return m_engine->DB().IdleTime() <= rk::BackgroundWait(kQueueMonitorQuietMs);
}

// Runs until the kill event. An exception in a handler costs one batch, while one outside the
// handlers ends the loop; both ways out pass through the same leaving steps at the end.
DWORD CRKEngineQueueMonitor::Invoke() {
  CTZLLogfile* log = m_engine->LogFile();
  try {
    const CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
    // Through the engine, so that the listener follows its queue.
    m_engine->JoinEventQueue(&m_listener);
    // The order matters: when both are signalled the wait reports the lower index, so a kill goes
    // before waiting events. The loop below relies on the listener being index 1.
    const HANDLE handles[] = {KillEvent(), m_listener.EvHasEvents()};
    CMultiLock waitForEvents(handles, 2);
    for (;;) {
      // The kill event, an abandoned or a failed wait end the work.
      if (waitForEvents.Lock(INFINITE, FALSE) != WAIT_OBJECT_0 + 1) break;
      // Tested before the events are fetched, because GetEvents takes them out of the listener.
      // The pause that follows waits on the kill event, so a closing engine can cut it short.
      if (HoldBack(instance)) {
        // The events stay in the listener; the test is repeated every second.
        ++m_holdBacks;
        ::WaitForSingleObject(KillEvent(), rk::BackgroundWait(kQueueMonitorHoldMs));
        continue;
      }
      VXEventArray events;
      if (!m_listener.GetEvents(events) || events.empty()) continue;
      try {
        for (const VXEvent& event : events) HandleEvent(event);
      } catch (...) {
        // The rest of the batch goes with it.
        log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      }
    }
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // Leaving comes before the last GetEvents, so that nothing new is delivered after the listener
  // has been emptied. This also runs when an exception came before the join.
  m_engine->LeaveEventQueue(&m_listener);
  // Events still waiting belong to the database that is going: dropped.
  VXEventArray dropped;
  m_listener.GetEvents(dropped);
  // Gives back what GetInstance set up for this thread, so it has to run on the same thread.
  m_engine->DB().RemoveInstance(::GetCurrentThreadId());
  return 0;
}

// An id of 0, the result of a look-up that found nothing, is accepted and ignored, so callers pass
// their look-ups on unchecked. Whether the folder is modified is asked last, and only for folders
// not already pending.
void CRKEngineQueueMonitor::MarkFolderPending(UINT folderId, bool checkModified) {
  if (folderId == 0 || m_engine->GetFolder(folderId, nullptr) != kQueueMonitorSuccess) return;
  if (m_engine->IsFolderPending(folderId)) return;
  if (checkModified && !m_engine->IsFolderModified(folderId)) return;
  m_engine->SetFolderFlags(folderId, 1, 0);
}

void CRKEngineQueueMonitor::HandleEvent(const VXEvent& event) {
  using Options = CRKEngine5::SScanFolderOptions;
  const DWORD scanFlags = m_engine->GetScanFolderOptions().flags;
  VXFileSystem* fileSystem = m_engine->FileSystem();
  switch (event.Major()) {
    case CRKEngineFolderSweeper::kEventGroup:
      // Modification is checked again although the sweeper has just reported it: the event may
      // have waited here while a scan brought the folder up to date.
      if (event.Minor() == CRKEngineFolderSweeper::kEventFolderModified) MarkFolderPending(event.Data1(), true);
      return;
    case kQueueMonitorAttributes:
      if (VXDataGrouperManager* groups = m_engine->DataGrouperManager()) groups->SetVariableGroupsPending();
      return;
    case kQueueMonitorEngine:
      HandleEngineEvent(event);
      return;
    case kQueueMonitorFileSystem:
      // Only the folder monitor's group gets past this switch, so the codes below cannot be
      // confused with equal numbers from another group.
      break;
    default:
      return;
  }
  const CString& first = event.String1();
  switch (event.Minor()) {
    case 20:  // a watched folder was modified
      MarkFolderPending(m_engine->GetFolderOid(QueueMonitorFolderForm(first), nullptr, 0), true);
      break;
    case 21: {  // a watched folder was removed
      const UINT folderId = m_engine->GetFolderOid(QueueMonitorFolderForm(first), nullptr, 0);
      CRKFolder5 folder;
      // The record goes only if the option allows it and the folder is missing now; one that has
      // come back since the event keeps its record.
      if (folderId && m_engine->GetFolder(folderId, &folder) == kQueueMonitorSuccess &&
          (scanFlags & Options::eRemoveVanishedFolders) && !VXFileSystem::DirectoryExistsStatic(first))
        m_engine->RemoveFolder(folderId, false);
      break;
    }
    case 22: {  // a folder was created
      CString parent = first;
      VXFileSystem::RemoveBackslash(parent);
      // For "C:\Pics\New" the last backslash is at 7, and the 8 characters kept give "C:\Pics\". A
      // cut below 1 means there is no parent to look up.
      const int cut = parent.ReverseFind(u'\\');
      if (cut < 1) break;
      parent = parent.Left(cut + 1);
      const DWORD both = Options::eWatchFolders | Options::eSubFolders;
      if (m_engine->GetFolderOid(parent, nullptr, 0) != 0 && (scanFlags & both) == both) {
        UINT added = 0;
        m_engine->AddFolder(first, added);
      }
      break;
    }
    case 23: {  // a folder was renamed
      const CString& renamed = event.String2();
      const UINT folderId = m_engine->GetFolderOid(QueueMonitorFolderForm(first), nullptr, 0);
      CRKFolder5 folder;
      // A new path that is already catalogued stops the move, so two records never end up claiming
      // one folder here. The medium's id and serial are passed on from the stored record; only the
      // path is new.
      if (folderId && m_engine->GetFolderOid(QueueMonitorFolderForm(renamed), nullptr, 0) == 0 &&
          m_engine->GetFolder(folderId, &folder) == kQueueMonitorSuccess && (scanFlags & Options::eWatchFolders) &&
          VXFileSystem::DirectoryExistsStatic(renamed))
        m_engine->MoveFolder(folderId, CRKURI(QueueMonitorFolderForm(renamed), true),
                             std::u16string(folder.MediaID().GetString()), folder.MediaSerialDW());
      break;
    }
    case 30:    // a file was modified
    case 31: {  // a file was removed
      UINT folderId = 0;
      if (const UINT fileId = m_engine->GetFile(first, 0)) {
        if (event.Minor() == 30 && fileSystem) {
          // The catalogue already knows this version of the file.
          CRKCatFile5 record;
          VXFSFile onDisk;
          // A difference under one second counts as the same version: a record of 12:00:00.0 and a
          // file of 12:00:00.4 change nothing, a file of 12:00:02 is marked. The break also skips
          // the folder's mark. If the record or the file cannot be read, the file is treated as
          // changed.
          if (m_engine->Catalog().LookupFile(fileId, record) == kQueueMonitorSuccess &&
              fileSystem->GetFileInformation(first, onDisk) &&
              std::fabs(onDisk.UTCLastModified().m_dt - record.Properties().LastUpdated) < kQueueMonitorSecond)
            break;
        }
        // A removed file comes here without the time test. Its record is marked, not deleted.
        m_engine->SetFilePending(fileId, false);
        folderId = m_engine->GetFileFolder(fileId);
      } else {
        folderId = m_engine->GetFolderOid(VXFileSystem::GetPathFromFileName(first), nullptr, 0);
      }
      // No check for modification: writing into an existing file need not change the folder's own
      // time, so the check could miss it.
      MarkFolderPending(folderId, false);
      break;
    }
    case 32:  // a file was added
      // The new file has no record to mark, so its folder is marked instead; an uncatalogued
      // folder gives 0 and is ignored.
      MarkFolderPending(m_engine->GetFolderOid(VXFileSystem::GetPathFromFileName(first), nullptr, 0), false);
      break;
    case 33: {  // a file was renamed
      const CString& renamed = event.String2();
      const UINT fileId = m_engine->GetFile(first, 0);
      if (fileId && m_engine->GetFile(renamed, 0) == 0 && m_engine->GetFileFolder(fileId) != 0 &&
          VXFileSystem::FileExistsStatic(renamed)) {
        // Only the last part of the path is handed on: "C:\Pics\b.jpg" gives "b.jpg".
        const CString name = VXFileSystem::GetNameExtFromFileName(renamed);
        if (!name.IsEmpty()) m_engine->RenameFile(fileId, std::u16string(name.GetString()), true);
      }
      break;
    }
    default:
      break;
  }
}

// Maps each change code to the collections whose contents depend on it. Unlisted codes invalidate
// nothing but still reach the error check at the end, so the breaks must not become returns.
void CRKEngineQueueMonitor::HandleEngineEvent(const VXEvent& event) {
  CRKCollectionManager& collections = m_engine->CollectionManager();
  auto invalidate = [&](std::initializer_list<int> ids) {
    for (const int id : ids) collections.InvalidateCollection(id, false, true);
  };
  switch (event.Minor()) {
    case 110:
      invalidate({11000});
      break;
    case 400:
    case 401:
      m_engine->InvalidateGroupCache(0, true);
      break;
    case 600:
    case 601:
      invalidate({11000, 10000, 5});
      break;
    case 602:
    case 603:
      invalidate({5});
      break;
    case 800:
    case 801:
    case 802:
    case 820:
      invalidate({100000});
      if (CThumbCache* thumbs = m_engine->ThumbCache()) thumbs->Clear();
      break;
    case 900:
    case 901:
      // Here the second number says which kind of change it was: 1 touches collection 70, 100
      // touches 110, and the listed values between them touch 90.
      switch (event.Data2()) {
        case 1:
          invalidate({70});
          break;
        case 2:
        case 20:
        case 21:
        case 22:
        case 50:
        case 60:
        case 70:
          invalidate({90});
          break;
        case 100:
          invalidate({110});
          break;
        default:
          break;
      }
      break;
    case 902:
    case 903:
      // These codes are not narrowed down by a second number, so all three collections that 900
      // and 901 choose between are invalidated.
      invalidate({70, 90, 110});
      break;
    case 1100:
    case 1101:
    case 1102:
      invalidate({200000});
      break;
    default:
      break;
  }
  CRKSQLite& db = m_engine->DB();
  // Checked after each engine event, so an error can surface here without waiting for the idle
  // thread. The panic test keeps a lasting error from raising it again with the next event.
  if (db.HasError() && !m_engine->IsEngineInPanic()) {
    // A full disk is no damage: the panic says which it was, and only damage marks the database.
    const UINT code = db.IsDiskFull() ? 3u : 1u;
    m_engine->EnginePanic(VXEvent(SEventID{CRKEngine5::kEventPanic, code}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
  }
}
