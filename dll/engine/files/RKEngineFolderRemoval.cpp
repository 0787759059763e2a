// Removing folders through the engine: the folder's dependent data, then
// its catalogue records, with the sub-folders kept as root folders or
// removed with it; and the heartbeat a running scan gets from these loops.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

namespace {

constexpr ULONGLONG kFolderRemovalProgressInterval = 5000;
constexpr UINT kFolderRemovalHeartbeat = 110;

}  // namespace

void CRKEngine5::ScanProgressWhenDue() {
  if (!m_scanProgress) return;
  const ULONGLONG now = GetTickCount64();
  if (now - m_scanProgressTick <= kFolderRemovalProgressInterval) return;
  VXEvent event;
  event.ID() = SEventID{kFolderRemovalHeartbeat, 0};
  m_scanProgress(&event, m_scanProgressValue);
  m_scanProgressTick = now;
}

DWORD CRKEngine5::RemoveFolder(UINT folder, bool keepChildren) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::RemoveFolder", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKFolder5 record;
    if (m_catalog->LookupFolder(folder, record) != rk::kEngineSuccess) {
      // A folder whose record did not load is known by its id alone: the catalogue drops its row.
      const std::vector<UINT> unreadable = m_catalog->UnreadableFolders();
      if (std::find(unreadable.begin(), unreadable.end(), folder) == unreadable.end()) return rk::kEngineNotFound;
      return m_catalog->RemoveFolder(folder, false);
    }
    CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
    // The records changed in memory, as they were at the start: put back
    // when the database's side of the work is dropped, so that memory stays
    // what the file holds. Ends after the transaction, which rolls back first.
    std::vector<CRKFolder5> before;
    bool done = false;
    auto restore = plat::MakeScopeExit([&] {
      if (!done) m_catalog->RestoreFolderRecords(before);
    });
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::RemoveFolder(UINT, bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    std::vector<std::pair<UINT, UINT>> changed;  // folder and hint of each 10000/101, in order
    DWORD result = rk::kEngineSuccess;
    if (keepChildren && !record.Children().empty()) {
      for (UINT child : record.Children()) {
        CRKFolder5 kept;
        // A child id naming no folder is a dangling entry: nothing to keep.
        if (m_catalog->LookupFolder(child, kept) != rk::kEngineSuccess) continue;
        before.push_back(kept);
        kept.ParentFolder() = 0;
        result = m_catalog->UpdateFolder(kept, false);
        if (result != rk::kEngineSuccess) return result;
        changed.emplace_back(child, eFolderUpdateParent);
      }
      before.push_back(record);
      CRKFolder5 emptied(record);
      emptied.Children().clear();
      result = m_catalog->UpdateFolder(emptied, false);
      if (result != rk::kEngineSuccess) return result;
      changed.emplace_back(folder, eFolderUpdateChildren);
    }
    result = RemoveFolderDependands(folder, true);
    if (result != rk::kEngineSuccess) return result;
    result = m_catalog->RemoveFolder(folder, true);
    if (result != rk::kEngineSuccess) return result;
    FavoriteRemoveElement(CRKFavorite::eTypeFolder, folder, nullptr);
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    done = true;
    for (const auto& [id, hint] : changed) EQAdd(kEventGroup, eEventFolderChanged, id, hint, nullptr, nullptr, 0);
    EQAdd(kEventGroup, eEventFolderRemoved, folder, 0, nullptr, nullptr, 0);
    if (m_fileSystem) m_fileSystem->EndMonitorFolder(CString(record.URI().WindowsPath().c_str()));
    return result;
  });
}

DWORD CRKEngine5::RemoveFolderDependands(UINT folder, bool withChildren) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveFolderDependands", __LINE__, RK_SOURCE_FILE);
  DWORD result = rk::kEngineSuccess;
  // Pre-order over the children in their order; a child list that goes
  // round (a damaged database) is walked once.
  std::set<UINT> met;
  std::vector<UINT> pending{folder};
  while (!pending.empty() && result == rk::kEngineSuccess) {
    const UINT id = pending.back();
    pending.pop_back();
    if (!met.insert(id).second) continue;
    CRKFolder5 record;
    const DWORD found = m_catalog->LookupFolder(id, record);
    if (found != rk::kEngineSuccess) {
      // A sub-folder id naming no folder is a dangling entry, passed over.
      if (id != folder) continue;
      m_log.AddError(found, u"", __LINE__, RK_SOURCE_FILE);
      return found;
    }
    ScanProgressWhenDue();
    // ---- the folder's dependent data: its files' metadata values, then the
    // files with the rest of theirs; the values first, since dropping them
    // changes nothing held in memory. Then its custom sort order, whether or
    // not it has one.
    const std::vector<UINT> files = record.Files();
    if (!files.empty() && !Metabase().DeleteFileValues(files)) result = rk::kEngineFailed;
    if (result == rk::kEngineSuccess) result = RemoveFiles(files, false);
    RemoveSortArray(eBlobSortArray1, id);
    if (withChildren) pending.insert(pending.end(), record.Children().rbegin(), record.Children().rend());
  }
  if (result != rk::kEngineSuccess) m_log.AddError(result, u"", __LINE__, RK_SOURCE_FILE);
  return result;
}
