// Changing the catalogue's folders through the engine: storing records and
// flag words, refreshing a folder's time, adding folders (from disk or as
// records) and giving them a new location, each in its own transaction and
// with the engine events that tell the views what changed; and the list of
// folders waiting for the folder scanner.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/files/RKEngineVolumes.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

namespace {

// Only a change of the folder's place in the tree, its children or its time
// can change which folder holds which.
bool FolderChangesReconnects(UINT hint) {
  // The listed hints concern only the folder's own record. Everything else falls to the default
  // and reconnects, so a hint added later costs extra work at worst and cannot leave the tree's
  // links stale. eFolderUpdateColor gives false, eFolderUpdateParent gives true.
  switch (hint) {
    case CRKEngine5::eFolderUpdateComment:
    case CRKEngine5::eFolderUpdateName:
    case CRKEngine5::eFolderUpdateFlags:
    case CRKEngine5::eFolderUpdateFiles:
    case CRKEngine5::eFolderUpdateColor:
    case CRKEngine5::eFolderUpdateThumb:
      return false;
    default:
      return true;
  }
}

// A Windows path without trailing backslash, cut at its last backslash.
std::u16string FolderChangesParentPath(std::u16string path) {
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  // With the trailing backslashes gone, "D:\Music\Live\" has become "D:\Music\Live" and is cut to
  // "D:\Music". "D:\" has become "D:", holds no backslash any more and is returned whole.
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(0, slash);
}

// Brings the old and the new path of a move into the same form, so that white space at the ends
// does not make equal paths differ.
CString FolderChangesTrimmed(const std::u16string& text) {
  CString trimmed(text.c_str());
  trimmed.Trim();
  return trimmed;
}

// OLE dates: days. Closer than half a second counts as the same time.
constexpr double kFolderChangesSameTime = 0.5 / 86400.0;

}  // namespace

// Stores the record as the caller filled it. The hint does two jobs: it decides whether the
// catalogue reconnects the tree, and it goes out with the event. It must therefore cover the real
// change: a new parent stored under eFolderUpdateColor would not be reconnected.
DWORD CRKEngine5::SetFolder(const CRKFolder5* folder, UINT hint) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetFolder", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  if (!folder) return rk::kEngineNotFound;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::SetFolder(CRKFolder5*, UINT)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    const DWORD result = m_catalog->UpdateFolder(*folder, FolderChangesReconnects(hint));
    // Leaving before Commit drops the work, because the transaction rolls back when it goes out of
    // scope. The other methods here rely on the same exit.
    if (result != rk::kEngineSuccess) return result;
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    // Queued only after the commit, so that no view is told of a change that was rolled back.
    EQAdd(kEventGroup, eEventFolderChanged, folder->Oid(), hint, nullptr, nullptr, 0);
    return result;
  });
}

// Changes single bits of the flag word and leaves the others as they are. Setting the pending flag
// also queues the folder for the folder scanner.
DWORD CRKEngine5::SetFolderFlags(UINT folder, DWORD set, DWORD clear) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetFolderFlags", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::SetFolderFlags(UINT, DWORD, DWORD)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    // A copy: the catalogue's record changes only through a store that succeeded.
    CRKFolder5 record;
    // An unknown folder counts as success, with nothing stored and no event. Returning here also
    // keeps its id out of the pending list.
    if (m_catalog->LookupFolder(folder, record) != rk::kEngineSuccess) return rk::kEngineSuccess;
    // Clear is applied last and wins over set. Flags 0x5 with set 0x2 and clear 0x4 give 0x7, then
    // 0x3.
    const DWORD flags = (record.Flags() | set) & ~clear;
    const bool changed = flags != record.Flags();
    if (changed) {
      record.Flags() = flags;
      const DWORD result = m_catalog->UpdateFolder(record, false);
      if (result != rk::kEngineSuccess) return result;
    }
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    if (changed) EQAdd(kEventGroup, eEventFolderChanged, folder, eFolderUpdateFlags, nullptr, nullptr, 0);
    // Depends on the bits asked for, not on whether the flags changed: a folder that is already
    // pending is moved to the front again and the scanner is woken once more. It comes after the
    // commit, so a failed store queues nothing.
    if (set & kFolderFlagPending) PushPendingFolder(folder);
    return rk::kEngineSuccess;
  });
}

// ---- the pending-folder list

std::vector<UINT> CRKEngine5::PendingFolders() const {
  // The list is copied while the lock is held, so the caller can walk its copy while other threads
  // go on pushing folders.
  VXCriticalSectionLock lock(&m_pendingFoldersCS);
  return m_pendingFolders;
}

// Puts the folder at the front, so the latest request comes first, and keeps each id in the list
// once. Pushing 9 onto 4, 7, 9 gives 9, 4, 7.
void CRKEngine5::PushPendingFolder(UINT folder) {
  {
    // The inner block releases the lock before the event is set; otherwise the woken thread could
    // run straight into a lock still held here.
    VXCriticalSectionLock lock(&m_pendingFoldersCS);
    m_pendingFolders.erase(std::remove(m_pendingFolders.begin(), m_pendingFolders.end(), folder),
                           m_pendingFolders.end());
    m_pendingFolders.insert(m_pendingFolders.begin(), folder);
  }
  m_evFolderScannerWakeUp.SetEvent();
}

// Lets the catalogue refresh the time in a copy of the record, and stores that copy only when the
// time really moved. Repeated calls on an unchanged folder thus cause neither a record update nor
// an event.
DWORD CRKEngine5::TouchFolder(UINT folder) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::TouchFolder", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::TouchFolder(UINT)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKFolder5 record;
    if (m_catalog->LookupFolder(folder, record) == rk::kEngineSuccess) {
      // Kept aside because the catalogue's TouchFolder writes the new time into the same record.
      const DATE before = record.LastUpdate();
      m_catalog->TouchFolder(record);
      // The limit is about 0.0000058 days. A difference of 0.2 seconds, about 0.0000023, is
      // ignored; one of 2 seconds, about 0.0000231, is stored. The absolute value lets a time that
      // went backwards count as well.
      if (std::fabs(record.LastUpdate() - before) >= kFolderChangesSameTime) {
        const DWORD result = m_catalog->UpdateFolder(record, false);
        if (result != rk::kEngineSuccess) return result;
        if (!transaction.Commit()) return rk::kEngineUnexpected;
        EQAdd(kEventGroup, eEventFolderChanged, folder, eFolderUpdateTime, nullptr, nullptr, 0);
        return result;
      }
    }
    // Reached when the folder is unknown or its time is as good as unchanged. Both are success
    // without an event.
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    return rk::kEngineSuccess;
  });
}

// Stores the caller's time as given. Unlike TouchFolder it does not compare with the old time, so
// each successful call sends an event.
DWORD CRKEngine5::SetFolderLastUpdate(UINT folder, DATE lastUpdate) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetFolderLastUpdate", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::SetFolderLastUpdate(UINT, DATE)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    const DWORD result = m_catalog->SetFolderTime(folder, lastUpdate);
    if (result != rk::kEngineSuccess) return result;
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    EQAdd(kEventGroup, eEventFolderChanged, folder, eFolderUpdateTime, nullptr, nullptr, 0);
    return result;
  });
}

// Opens no transaction here because the catalogue runs its own for this work. No event is sent for
// folders whose links change.
DWORD CRKEngine5::ReconnectFolderChildren() {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::ReconnectFolderChildren", __LINE__, RK_SOURCE_FILE);
  const DWORD result = m_catalog->ReconnectFolders();
  // The catalogue's 10002 is its transaction that could not begin: nothing was linked.
  return result == rk::kEngineUnexpected ? rk::kEngineFailed : rk::kEngineSuccess;
}

// Fills a record from a folder snapshot. The medium and the location must be set before the parent
// is looked up, since that search takes all three values from the record.
bool CRKEngine5::SetFolderProps(const VXFSFolder& tree, CRKFolder5& folder) const {
  // Asked once a drive while a scan runs.
  VXFileSystem::SVolumeInfo volume;
  // If the drive gives no volume information, the record keeps the medium name and serial it came
  // with.
  if (CEngineVolumes::Get(tree.URI(), volume)) {
    folder.MediaID() = volume.m_strVolumeName;
    folder.MediaID().MakeUpper();
    folder.MediaSerial().Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
  }
  folder.URI().Set(tree.URI(), true);
  // A parent chosen by the caller stays; only 0, meaning no parent, starts the search.
  if (folder.ParentFolder() == 0)
    folder.ParentFolder() = m_catalog->FindParentFolder(folder.URI(), folder.MediaID(), folder.MediaSerial());
  m_catalog->TouchFolder(folder);
  // The record now reflects a folder that has just been read, so it no longer waits for the folder
  // scanner.
  folder.Flags() &= ~kFolderFlagPending;
  return true;
}

// Reads the folder from disk and adds it as a record. The folder argument is 0 when the disk
// cannot be read, and holds the existing id along with kEngineFolderCatalogued when the folder is
// already known.
DWORD CRKEngine5::AddFolder(const CString& path, UINT& folder) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::AddFolder", __LINE__, RK_SOURCE_FILE);
  folder = 0;
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // The extensions come with their dot, so that those scans leave out are
    // found; the scan takes them as wildcards.
    std::vector<CString> extensions;
    if (m_plugInManager) m_plugInManager->GetExtensionList(extensions, false);
    MDRemoveExcludedExtensions(extensions, true);
    // Turns ".mp3" into "*.mp3".
    for (CString& extension : extensions) extension = CString(u"*") + extension;
    // The snapshot of a folder that is not there is an empty folder: it is asked first.
    VXFSFolder tree;
    if (!m_fileSystem || !m_fileSystem->DirectoryExists(path) ||
        !m_fileSystem->ScanFolder(path, 0, extensions, false, tree, -1, nullptr, nullptr))
      return rk::kEngineFolderUnreadable;
    CRKFolder5 record;
    SetFolderProps(tree, record);
    // Must follow SetFolderProps, which supplies the location, the upper-case medium name and the
    // serial that identify a folder.
    const UINT existing = m_catalog->LookupFolder(record.URI(), record.MediaID(), record.MediaSerial());
    if (existing != 0) {
      folder = existing;
      return rk::kEngineFolderCatalogued;
    }
    // The record overload brings its own transaction and events, which is why none is opened here.
    const DWORD result = AddFolder(&record);
    folder = record.Oid();
    return result;
  });
}

// Adds a record, or refreshes the stored one if the same location and medium are already
// catalogued. A new folder gets its id here, written into the caller's record.
DWORD CRKEngine5::AddFolder(CRKFolder5* folder) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::AddFolder", __LINE__, RK_SOURCE_FILE);
  if (!folder) return rk::kEngineNotFound;
  m_log.AddFormat(u"  %s Media-ID: %s, Serial %s", 5, __LINE__, RK_SOURCE_FILE, folder->URI().AsString(),
                  folder->MediaID(), folder->MediaSerial());
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    const UINT existing = m_catalog->LookupFolder(folder->URI(), folder->MediaID(), folder->MediaSerial());
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::AddFolder(CRKFolder5*)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    DWORD result = rk::kEngineSuccess;
    if (existing != 0) {
      m_log.AddFormat(u"  Folder already in database. OID is %lu", 5, __LINE__, RK_SOURCE_FILE,
                      static_cast<DWORD>(existing));
      // Replaces the caller's record with the stored one. Other values the caller had set are not
      // merged into the catalogue.
      result = GetFolder(existing, folder);
      if (result != rk::kEngineSuccess) return result;
      result = m_catalog->UpdateFolder(*folder, true);
    } else {
      if (m_log.GetLogLevel() > 4) m_log.AddInformal(u"  New Folder", 5, __LINE__, RK_SOURCE_FILE);
      // The id has to be in the record before it is stored; 0 means that none could be generated.
      const UINT oid = m_catalog->GenerateFolderOID();
      if (oid == 0) return rk::kEngineFailed;
      folder->Oid() = oid;
      result = m_catalog->AddFolder(*folder);
      // An id that names nothing is no answer to hand back.
      if (result != rk::kEngineSuccess) folder->Oid() = 0;
    }
    if (result != rk::kEngineSuccess) return result;
    if (!transaction.Commit()) {
      // Only a new id is taken back. The id of an existing folder stays valid whatever happens to
      // this transaction.
      if (existing == 0) folder->Oid() = 0;
      return rk::kEngineUnexpected;
    }
    if (existing != 0) {
      EQAdd(kEventGroup, eEventFolderChanged, existing, eFolderUpdateGeneral, nullptr, nullptr, 0);
      return result;
    }
    EQAdd(kEventGroup, eEventFolderAdded, folder->Oid(), 0, nullptr, nullptr, 0);
    // Read back because the new folder can have children at once: when "D:\Music" is added after
    // "D:\Music\Live", the latter may now hang below it. Each such child is reported with a
    // changed parent.
    CRKFolder5 added;
    if (m_catalog->LookupFolder(folder->Oid(), added) == rk::kEngineSuccess)
      for (UINT child : added.Children())
        EQAdd(kEventGroup, eEventFolderChanged, child, eFolderUpdateParent, nullptr, nullptr, 0);
    return result;
  });
}

// Gives the folder a new location in the catalogue and reports it as renamed or moved, depending
// on whether its parent path and medium stayed the same.
DWORD CRKEngine5::MoveFolder(UINT folder, const CRKURI& newLocation, const std::u16string& newName, ULONG serial) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::MoveFolder", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  // Created outside the guarded body, so it lasts until the transaction inside has ended.
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(
        &m_db, false, u"DWORD CRKEngine5::MoveFolder(UINT, const CRKURI&, const std::wstring&, ULONG)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKFolder5 record;
    DWORD result = m_catalog->LookupFolder(folder, record);
    if (result != rk::kEngineSuccess) return result;
    // Taken before the rename. The record is a copy and keeps the old location and serial, which
    // the comparison further down needs.
    const CString oldPath = FolderChangesTrimmed(record.URI().WindowsPath());
    const CString newPath = FolderChangesTrimmed(newLocation.WindowsPath());
    result = m_catalog->RenameFolder(folder, newLocation, CString(newName.c_str()), static_cast<DWORD>(serial));
    if (result != rk::kEngineSuccess) return result;
    // The program's folder tag of the files follows; a failure there leaves the move standing.
    if (oldPath != newPath)
      rk::GuardedStep(&m_log, __LINE__, [&] { return Metabase().SetQuelltarTagsUpdateFolder(folder); });
    if (!transaction.Commit()) return rk::kEngineUnexpected;
    // A rename keeps the serial and, ignoring case, the parent path. "D:\Music\Live" to
    // "D:\music\Concert" is a rename; "D:\Music\Live" to "D:\Archive\Live" is a move.
    const bool inPlace = static_cast<DWORD>(serial) == record.MediaSerialDW() &&
                         CString(FolderChangesParentPath(oldPath.GetString()).c_str())
                                 .CompareNoCase(FolderChangesParentPath(newPath.GetString()).c_str()) == 0;
    // The old path travels with the event, since the catalogue now answers with the new one.
    EQAdd(kEventGroup, inPlace ? eEventFolderRenamed : eEventFolderMoved, folder, 0, oldPath.GetString(), nullptr, 0);
    return result;
  });
}
