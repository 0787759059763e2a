// Scanning folder trees into the catalogue: the trees are read from disk
// first, then each folder is added or refreshed, its files added or checked,
// and what vanished from disk removed, but only where the medium that held
// it is still there (a medium that is merely unplugged keeps its records).
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/fileops/RKEngine5FileOpSteps.h"
#include "engine/metabase/VXETWriteJournal.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/files/RKEngineVolumes.h"
#include "engine/scan/RKEngineScanEntries.h"
#include "engine/scan/RKEngineScanUncatalogued.h"
#include "win32/WinError.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/AfxMt.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/Volume.h"

namespace {

constexpr DWORD kScanCancelled = 10010;
constexpr UINT kScanEventGroup = 110;
constexpr int kScanOptRelations = 70;
// A slice of the file loop ends after this many files or milliseconds.
constexpr UINT kScanSliceFiles = 500;
constexpr ULONGLONG kScanSliceMs = 5000;
constexpr ULONGLONG kScanHeartbeatMs = 1000;
constexpr DWORD kScanReadRecurse = VXFSFolder::LoadRecursive;
constexpr DWORD kScanReadSkipHidden = VXFSFolder::SkipHidden;
constexpr DWORD kScanReadSkipSystem = VXFSFolder::SkipSystem;

// What the folder reader hands back to ScanCallback.
struct SScanContext {
  CRKEngine5* engine = nullptr;
  CRKEngine5::PFNPROGRESS callback = nullptr;
  DWORD_PTR userValue = 0;
  UINT folders = 0;
  UINT files = 0;
};

// A progress event of the scans: only the group is set, the code stays 0.
int ScanSendProgress(CRKEngine5::PFNPROGRESS callback, DWORD_PTR userValue, UINT group, UINT data1 = 0, UINT data2 = 0,
                     LPCWSTR text = nullptr) {
  VXEvent event;
  event.Major() = group;
  event.Data1() = data1;
  event.Data2() = data2;
  if (text) event.String1() = text;
  return callback(&event, userValue);
}

bool ScanCancelSignalled(CEvent* cancel) {
  if (!cancel || !cancel->Lock(0)) return false;
  cancel->Unlock();
  return true;
}

// Names ordered as the catalogue compares them, ignoring case.
struct SScanNoCaseLess {
  bool operator()(const CString& a, const CString& b) const { return _wcsicmp(a.GetString(), b.GetString()) < 0; }
};

// On Linux a name whose file is gone resolves to a file whose name differs
// only in case: when that one was just read under a name of its own, the
// path is not this record's file. The names read are gathered at the first
// question, which only records missing from the scan's own list raise.
bool ScanResolvesToTwin(const VXFSFolder& tree, std::optional<std::set<CString, SScanNoCaseLess>>& treeNames,
                        const CString& name, const CString& path) {
  if (!treeNames) {
    treeNames.emplace();
    for (const VXFSFile& file : tree.Files()) treeNames->insert(file.Name());
  }
  if (!treeNames->count(name)) return false;
  VXFSFile disk;
  return disk.Load(path) && disk.Name() != name;
}

// The transaction the folders of one scan share on its thread, cut into
// slices of some 500 files or a second: one commit for many small folders
// instead of two or three a folder. Each folder's steps run in scopes of
// their own inside it, so a folder that fails undoes its own changes alone
// (in the tables and beside them) and the folders before it commit with the
// slice, as if each had committed on its own. What the files of a scope
// leave for the catalogue's folders and header, the history and the update
// queue is kept and stored together before the scope ends; a scope undone
// leaves none of it. While no slice is open (one could not begin) each
// folder's scopes are transactions of their own. While the slices run, the
// database's log is copied into its file once every many slices, not at
// nearly every commit: each copy writes again the pages the slices before it
// changed and waits for the disk, and a scan's slices change the same pages
// at the tables' ends over and over. The copy left is made once the last
// slice has committed.
class CScanSharedSlice {
 public:
  CScanSharedSlice(CRKSQLite* db, CRKCatalog* catalog, CRKFileHistory* history, CRKEngineUpdateQueue* queue)
      : m_transaction(db, false, u"CRKEngine5::AddOrUpdateFolder", __LINE__),
        m_db(db),
        m_catalog(catalog),
        m_history(history),
        m_queue(queue) {
    if (m_db) m_db->Execute(kScanCheckpointRare, true);
  }
  // What is open commits: every scope in it has ended with its work kept.
  ~CScanSharedSlice() {
    Commit();
    if (!m_db) return;
    m_db->Execute(kScanCheckpointUsual, true);
    m_db->Execute(u"PRAGMA wal_checkpoint(PASSIVE)", true);
  }
  CScanSharedSlice(const CScanSharedSlice&) = delete;
  CScanSharedSlice& operator=(const CScanSharedSlice&) = delete;

  bool Open() const { return m_transaction.IsOpen(); }
  // The slice open now, a new one begun when none is or the last is due.
  void Begin() {
    if (Open() && (m_files > kScanSliceFiles || GetTickCount64() - m_begun > kScanSharedMs)) Commit();
    if (Open() || !m_transaction.BeginTrans()) return;
    m_files = 0;
    m_begun = GetTickCount64();
  }
  // 10001, or the code of the failed commit (the slice then rolled back whole).
  DWORD Commit() {
    if (!Open()) return rk::kEngineSuccess;
    if (const DWORD stored = WriteKept(); stored != rk::kEngineSuccess) {
      m_transaction.Rollback();
      DropKept();
      return stored;
    }
    if (!m_transaction.Commit()) return rk::kEngineFailed;
    m_history.Committed();
    return rk::kEngineSuccess;
  }
  // Inside the scope whose work it is, before that scope ends.
  DWORD WriteKept() {
    if (const DWORD stored = m_catalog.Write(); stored != rk::kEngineSuccess) return stored;
    m_history.Write();
    return m_queue.Write();
  }
  // The scope was undone: what it kept goes with it.
  void DropKept() {
    m_history.AbandonUnwritten();
    m_queue.Abandon();
  }
  // A scope that was a transaction of its own has committed.
  void Committed() { m_history.Committed(); }
  void Count(UINT files) { m_files += files; }

 private:
  static constexpr ULONGLONG kScanSharedMs = 1000;
  // Pages in the log before a commit copies it into the file: while the
  // slices run (some 32 MiB), and SQLite's own number otherwise.
  static constexpr const char16_t* kScanCheckpointRare = u"PRAGMA wal_autocheckpoint=8192";
  static constexpr const char16_t* kScanCheckpointUsual = u"PRAGMA wal_autocheckpoint=1000";
  CSQLiteTransaction m_transaction;
  CRKSQLite* m_db = nullptr;
  CRKCatalogSlice m_catalog;
  CRKFileHistorySlice m_history;
  CRKEngineUpdateQueueSlice m_queue;
  UINT m_files = 0;
  ULONGLONG m_begun = 0;
};

// The slice the outermost AddOrUpdateFolder of this thread opened, for the folders below it.
thread_local CScanSharedSlice* t_scanSharedSlice = nullptr;

// What SetFolderProps gives a catalogued folder's record, taken from the
// record that the same tree has just given: the volume and the folder's
// time are not read from disk a second time. A serial is there exactly
// when the volume could be read; without it the record keeps its medium.
void ScanTakeFolderProps(const CRKFolder5& fresh, CRKFolder5& stored, CRKCatalog& catalog) {
  const bool volume = !fresh.MediaSerial().IsEmpty();
  if (volume) {
    stored.MediaID() = fresh.MediaID();
    stored.MediaSerial() = fresh.MediaSerial();
  }
  stored.URI() = fresh.URI();
  if (stored.ParentFolder() == 0)
    stored.ParentFolder() =
        volume ? fresh.ParentFolder() : catalog.FindParentFolder(stored.URI(), stored.MediaID(), stored.MediaSerial());
  stored.LastUpdate() = fresh.LastUpdate();
  stored.Flags() &= ~CRKFolder5::eFlagPending;
}

// The scan's callback lives on the engine only while the scan runs.
class CScanProgressScope {
 public:
  CScanProgressScope(CRKEngine5::PFNPROGRESS& callback, DWORD_PTR& value, ULONGLONG& tick,
                     CRKEngine5::PFNPROGRESS given, DWORD_PTR givenValue, ULONGLONG now)
      : m_callback(callback), m_value(value) {
    callback = given;
    value = givenValue;
    tick = now;
  }
  ~CScanProgressScope() {
    m_callback = nullptr;
    m_value = 0;
  }
  CScanProgressScope(const CScanProgressScope&) = delete;
  CScanProgressScope& operator=(const CScanProgressScope&) = delete;

 private:
  CRKEngine5::PFNPROGRESS& m_callback;
  DWORD_PTR& m_value;
};

// The scan's read has just listed the folder to the end of its entries on
// the medium of that serial: the folder is there and its medium on line, as
// the disk would answer now.
bool ScanReadOnMedium(const VXFSFolder& read, DWORD serial) {
  return serial != 0 && read.EntriesRead() && read.MediaSerialDW() == serial;
}

// The subfolders a scan's read has just listed below one folder, so that a
// walk for vanished folders asks the disk only about the others (one that
// differs in case, a hidden one the read left out, one the read could not
// list, one on another medium).
class CScanReadSubfolders {
 public:
  explicit CScanReadSubfolders(const VXFSFolder* read) {
    if (!read) return;
    m_byPath.reserve(read->Subfolders().size());
    for (const VXFSFolder& sub : read->Subfolders()) m_byPath.emplace(sub.URI(), &sub);
  }
  // The folder listed at exactly that path, read on the medium of that serial, or null.
  const VXFSFolder* Find(const CString& path, DWORD serial) const {
    auto at = m_byPath.find(path);
    return at != m_byPath.end() && ScanReadOnMedium(*at->second, serial) ? at->second : nullptr;
  }

 private:
  std::unordered_map<CString, const VXFSFolder*> m_byPath;
};

}  // namespace

bool CRKEngine5::ScanMediumPresent(const CString& path, DWORD serial) {
  if (serial == 0) return false;  // a medium that never gave its serial cannot be recognised
  if (!m_fileSystem) {
    VXFileSystem::SVolumeInfo volume;
    return VXFileSystem::GetVolumeInfoStatic(path, volume) && volume.m_dwSerialNumber == serial;
  }
  if (!m_fileSystem->MediaOnline(path, serial)) return false;
  // The layer's drive cache follows device events; a folder mapped as a
  // drive can vanish without one, so its root must be there now as well.
  // A share is asked through the volume query, which gives up on a server
  // that does not answer.
  if (m_fileSystem->GetDriveTypeW(path) == DRIVE_REMOTE) {
    VXFileSystem::SVolumeInfo volume;
    return VXFileSystem::GetVolumeInfoStatic(path, volume) && volume.m_dwSerialNumber == serial;
  }
  CString root;
  VXFileSystem::FileSplit(path, &root, nullptr, nullptr, nullptr);
  VXFileSystem::AppendBackslash(root);
  return VXFileSystem::DirectoryExistsStatic(root);
}

namespace {

// A path on a drive or share that the drive table does not map: not a
// medium that is merely gone, but one this system cannot reach at all.
bool ScanUncovered(const CString& path) {
  const DWORD mapped = plat::MapWindowsPath(path.view(), nullptr, nullptr);
  return mapped == ERROR_PATH_NOT_FOUND || mapped == ERROR_BAD_NETPATH;
}

}  // namespace

bool CRKEngine5::IsCacheFolder(const CString& path) const {
  if (!m_cacheManager) return false;
  CString text = path;
  VXFileSystem::AppendBackslash(text);
  text.MakeUpper();
  for (const CString* folder : {&m_cacheManager->RootFolder(), &m_cacheManager->TempFolder()}) {
    if (folder->IsEmpty()) continue;
    CString cache = *folder;
    VXFileSystem::AppendBackslash(cache);
    cache.MakeUpper();
    if (text.Find(cache) >= 0) return true;
  }
  return false;
}

bool CRKEngine5::ScanCallback(VXFSFolder::ECallbackMsg message, const CObject* /*item*/, LPCWSTR text,
                              void* userValue) {
  auto* context = static_cast<SScanContext*>(userValue);
  if (!context) return true;
  UINT group = 0;
  switch (message) {
    case VXFSFolder::FolderLoaded:
      ++context->folders;
      group = eEventScanFolderRead;
      break;
    case VXFSFolder::FileIncluded:
    case VXFSFolder::FileExcluded:
      ++context->files;
      group = eEventScanFileFound;
      break;
    case VXFSFolder::LoadStart:
      context->folders = 0;
      context->files = 0;
      group = eEventScanReadStart;
      break;
    case VXFSFolder::LoadEnd:
      group = eEventScanReadEnd;
      break;
    default:
      return true;
  }
  if (!context->callback) return true;
  const bool counts = group == eEventScanFolderRead || group == eEventScanFileFound;
  return ScanSendProgress(context->callback, context->userValue, group, counts ? context->folders : 0,
                          counts ? context->files : 0, counts ? text : nullptr) != 0;
}

DWORD CRKEngine5::ScanFolders(const std::vector<UINT>& folders, bool force, CEvent* cancel, SScanFolderOptions* options,
                              PFNPROGRESS callback, DWORD_PTR userValue) {
  std::vector<CString> paths;
  for (const UINT id : folders) {
    CRKFolder5 folder;
    if (GetFolder(id, &folder) == rk::kEngineSuccess) paths.emplace_back(folder.URI().WindowsPath().c_str());
  }
  return ScanFolders(paths, force, cancel, options, callback, userValue);
}

DWORD CRKEngine5::ScanFolders(const std::vector<CString>& paths, bool force, CEvent* cancel,
                              SScanFolderOptions* options, PFNPROGRESS callback, DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::ScanFolders", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  // Every file the scan adds needs the metadata store, whose load may still
  // be writing the tool's tag list: waited for inside the scan's
  // transaction, the load would wait for that transaction's lock in turn.
  AwaitMetabase();
  // A file operation left unfinished is settled first, so the scan finds its
  // files where their records are; one running now keeps its own.
  if (!rk::FileOpJournal::AnyOpen()) rk::FileOpRecoverJournal(*this);
  // So are the metadata tool's writes in the folders that a crash cut short.
  for (const CString& path : paths) {
    CString folder = path;
    VXFileSystem::AppendBackslash(folder);
    VXETWriteJournal::Settle(&m_log, &folder);
  }
  EQAdd(kScanEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
  // The queue is held off for the scan: the tags its files get pause it no further.
  CRKEngineUpdateQueue::CPauseFreeThread pauseFree(m_updateQueue.get());
  SScanFolderOptions* scanOptions = options ? options : &m_scanOptions;
  // A scan a caller started reads its folders, and more, as the sweeper
  // would: the sweeper leaves them to it while it runs.
  const bool announced = !(scanOptions->flags & SScanFolderOptions::eBackground);
  const bool subFolders = (scanOptions->flags & SScanFolderOptions::eSubFolders) != 0;
  if (announced) {
    VXCriticalSectionLock lock(&m_runningScansCS);
    for (const CString& path : paths) m_runningScans.push_back(SRunningScan{path, subFolders});
  }
  auto ended = plat::MakeScopeExit([&] {
    if (!announced) return;
    VXCriticalSectionLock lock(&m_runningScansCS);
    for (const CString& path : paths) {
      auto it = std::find_if(m_runningScans.begin(), m_runningScans.end(), [&](const SRunningScan& scan) {
        return scan.subFolders == subFolders && scan.folder == path;
      });
      if (it != m_runningScans.end()) m_runningScans.erase(it);
    }
  });
  const DWORD result = [&] {
    CScanProgressScope progress(m_scanProgress, m_scanProgressValue, m_scanProgressTick, callback, userValue,
                                GetTickCount64());
    CScanUncatalogued uncatalogued(m_log, paths);
    return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
      // The extensions come without their wildcard so that the excluded
      // ones can be taken out by their dotted form.
      std::vector<CString> extensions;
      if (m_plugInManager) {
        if (scanOptions->formats.empty())
          m_plugInManager->GetExtensionList(extensions, false);
        else
          m_plugInManager->GetExtensionList(scanOptions->formats, extensions, false);
      }
      MDRemoveExcludedExtensions(extensions, true);
      for (CString& extension : extensions) extension = CString(u"*") + extension;

      DWORD readFlags = kScanReadSkipSystem;
      if (scanOptions->flags & SScanFolderOptions::eSubFolders) readFlags |= kScanReadRecurse;
      if (scanOptions->flags & SScanFolderOptions::eSkipHiddenFolders) readFlags |= kScanReadSkipHidden;
      int depth = -1;
      if ((scanOptions->flags & SScanFolderOptions::eBackground) &&
          ((scanOptions->flags | m_scanOptions.flags) & SScanFolderOptions::eWatchFolders))
        depth = 1;

      std::vector<VXFSFolder> trees;
      trees.reserve(paths.size());
      for (const CString& path : paths) {
        if (IsCacheFolder(path)) continue;
        if (ScanUncovered(path)) {
          CScanUncatalogued::Note(m_log, path, u"no drive of the drive table covers it");
          continue;
        }
        // A folder that is not there (its medium gone) is a tree that
        // cannot be read, not an empty one.
        if (!VXFileSystem::DirectoryExistsStatic(path)) {
          CString text;
          text.Format(u"Folder %s cannot be read", path.GetString());
          m_log.AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
          return rk::kEngineSuccess;
        }
        SScanContext context;
        context.engine = this;
        context.callback = callback;
        context.userValue = userValue;
        // Read in place: a tree is copied whole otherwise.
        VXFSFolder& tree = trees.emplace_back();
        const bool read = m_fileSystem ? m_fileSystem->ScanFolder(path, readFlags, extensions, false, tree, depth,
                                                                  &CRKEngine5::ScanCallback, &context)
                                       : tree.Load(nullptr, path, readFlags, extensions, false, depth,
                                                   &CRKEngine5::ScanCallback, &context);
        if (!read) return rk::kEngineSuccess;
      }
      if (callback) {
        UINT total = 0;
        for (const VXFSFolder& tree : trees) {
          UINT count = 0;
          tree.GetFileCount(count, true);
          total += count;
        }
        ScanSendProgress(callback, userValue, eEventScanTotal, total);
      }
      CBitVector changed;
      DWORD added = rk::kEngineSuccess;
      for (const VXFSFolder& tree : trees) {
        added = AddOrUpdateFolder(tree, force, cancel, scanOptions, changed, callback, userValue);
        if (added != rk::kEngineSuccess) break;
      }
      if (callback) ScanSendProgress(callback, userValue, eEventScanDone, uncatalogued.Count());
      return added;
    });
  }();
  m_updateQueue->SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
  return result;
}

DWORD CRKEngine5::AddOrUpdateFolder(const VXFSFolder& tree, bool force, CEvent* cancel, SScanFolderOptions* options,
                                    CBitVector& changed, PFNPROGRESS callback, DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::AddOrUpdateFolder", __LINE__, RK_SOURCE_FILE);
  EQAdd(kScanEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  if (IsCacheFolder(tree.URI())) return rk::kEngineSuccess;
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
  CRKEngineUpdateQueue::CPauseFreeThread pauseFree(m_updateQueue.get());
  if (IsReadOnly()) return rk::kEngineReadOnly;
  SScanFolderOptions* scanOptions = options ? options : &m_scanOptions;
  const bool removeVanished =
      (scanOptions->flags & (SScanFolderOptions::eRemoveOffline | SScanFolderOptions::eBackground)) ==
      SScanFolderOptions::eRemoveOffline;
  const DWORD result = rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    // A folder gone since the tree was read (its medium with it) is left as
    // it is catalogued: the next scan that finds its medium decides.
    if (!VXFileSystem::DirectoryExistsStatic(tree.URI())) return rk::kEngineSuccess;
    // Files that could not be listed are unknown, not gone: none of them,
    // and nothing below the folder, is taken for vanished.
    const bool listed = tree.ListError() == 0;
    if (!listed) CScanUncatalogued::Note(m_log, tree.URI(), u"its entries cannot be read");
    std::optional<CScanSharedSlice> ownSlice;
    std::optional<CEngineVolumes> volumes;
    if (!t_scanSharedSlice) {
      volumes.emplace();
      ownSlice.emplace(&m_db, m_catalog.get(), m_fileHistory.get(), m_updateQueue.get());
    }
    CScanSharedSlice& shared = ownSlice ? *ownSlice : *t_scanSharedSlice;
    // Set after the slice is made and cleared before it commits at the end.
    auto outermost = plat::MakeScopeExit([&, own = ownSlice.has_value()] {
      if (own) t_scanSharedSlice = nullptr;
    });
    if (ownSlice) t_scanSharedSlice = &shared;
    shared.Begin();
    VXEvent fileEvent;
    fileEvent.Major() = eEventScanFile;
    CRKFolder5 record;
    SetFolderProps(tree, record);
    UINT folderId = m_catalog->LookupFolder(record.URI(), record.MediaID(), record.MediaSerial());
    const bool isNew = folderId == 0;
    DWORD done = rk::kEngineSuccess;
    if (!isNew) {
      CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::AddOrUpdateFolder", __LINE__);
      if (!transaction.BeginTrans()) return rk::kEngineFailed;
      // Whatever ends the scope without its work kept (a failure, an exception) drops what it kept.
      bool kept = false;
      auto dropUnlessKept = plat::MakeScopeExit([&] {
        if (!kept) shared.DropKept();
      });
      CRKFolder5 stored;
      done = GetFolder(folderId, &stored);
      if (done == rk::kEngineSuccess) {
        ScanTakeFolderProps(record, stored, *m_catalog);
        done = SetFolder(&stored, 0);
      }
      if (done == rk::kEngineSuccess && removeVanished && listed)
        done = RemoveNonExistingSubFolders(folderId, changed, &tree);
      if (done == rk::kEngineSuccess) done = shared.WriteKept();
      if (done != rk::kEngineSuccess) {
        transaction.Rollback();
        return done;
      }
      kept = true;
      if (transaction.Commit() && !shared.Open()) shared.Committed();
    } else {
      if (scanOptions->flags & SScanFolderOptions::eUpdateOnly) return rk::kEngineSuccess;
      done = AddFolder(&record);
      if (done == rk::kEngineSuccess) done = shared.WriteKept();
      if (done != rk::kEngineSuccess) {
        shared.DropKept();
        return done;
      }
      folderId = record.Oid();
    }

    // A file that fails ends the loop below and undoes the files' scope whole.
    DWORD fileFlags = 2 | eScanFileInCallersScope | (force ? 1 : 0);
    if (const auto defs = m_relationManager->Defs()) {
      for (const SRelationDef& def : *defs)
        if ((def.Flags & SRelationDef::eFlagEnabled) && def.Type == eRelationVersion && def.MapType != 0 &&
            def.MapType != 10) {
          fileFlags &= ~2u;
          break;
        }
    }

    {
      CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::AddOrUpdateFolder", __LINE__);
      if (!transaction.BeginTrans()) return rk::kEngineFailed;
      // As above: the files' scope drops what it kept unless it ends with its work kept.
      bool kept = false;
      auto dropUnlessKept = plat::MakeScopeExit([&] {
        if (!kept) shared.DropKept();
      });
      UINT counter = 0;
      ULONGLONG commitTick = GetTickCount64();
      ULONGLONG beatTick = commitTick;
      // The folder's files end their scope with their work kept; the scope
      // is the transaction itself when no shared slice is open.
      auto commitSlice = [&]() -> DWORD {
        if (const DWORD stored = shared.WriteKept(); stored != rk::kEngineSuccess) return stored;
        kept = true;
        if (!transaction.Commit()) return rk::kEngineFailed;
        if (!shared.Open()) shared.Committed();
        shared.Count(counter);
        return rk::kEngineSuccess;
      };
      // When one is due, the slice is committed and the next begun.
      auto nextSlice = [&]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        if (counter <= kScanSliceFiles && now - commitTick <= kScanSliceMs) return rk::kEngineSuccess;
        if (counter <= kScanSliceFiles) commitTick = now;
        if (const DWORD committed = commitSlice(); committed != rk::kEngineSuccess) return committed;
        if (const DWORD committed = shared.Commit(); committed != rk::kEngineSuccess) return committed;
        counter = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shared.Begin();
        kept = false;
        return transaction.BeginTrans() ? rk::kEngineSuccess : rk::kEngineFailed;
      };
      // The callback's answers to the file event and the heartbeat; false cancels.
      auto report = [&]() -> bool {
        if (!callback) return true;
        if (callback(&fileEvent, userValue) == 0) return false;
        const ULONGLONG now = GetTickCount64();
        if (now - beatTick > kScanHeartbeatMs) {
          beatTick = now;
          if (ScanSendProgress(callback, userValue, kScanEventGroup) == 0) return false;
        }
        return true;
      };
      // The files just read from disk: only the others can have gone.
      // (A list, sorted when it is asked: a set would allocate for every file.)
      std::vector<UINT> onDisk;
      onDisk.reserve(tree.Files().size());
      // Their sidecars are looked for among the entries of the same read.
      const CScanFolderEntries entries(tree);
      // The files found current in one look-up for the folder need no more.
      std::vector<UINT> current;
      ScanCurrentFiles(tree, folderId, fileFlags, *scanOptions, current);
      for (size_t at = 0; at < tree.Files().size(); ++at) {
        const VXFSFile& file = tree.Files()[at];
        UINT fileId = current[at];
        DWORD changeFlags = 0;
        if (fileId == 0) done = AddOrUpdateFile(file, folderId, fileFlags, scanOptions, fileId, changeFlags);
        if (done != rk::kEngineSuccess) break;
        if (fileId != 0) onDisk.push_back(fileId);
        if (changeFlags & (eScanFileAdded | eScanFileUpdate | eScanFileSidecar)) changed.Set(fileId);
        if (done = nextSlice(); done != rk::kEngineSuccess) break;
        fileEvent.Data1() = fileId;
        if (!report() || ScanCancelSignalled(cancel)) {
          done = kScanCancelled;
          break;
        }
        ++counter;
      }

      if (done == rk::kEngineSuccess && !isNew && removeVanished && listed) {
        fileEvent.Major() = eEventScanFileRemoved;
        CRKFolder5 stored;
        done = GetFolder(folderId, &stored);
        const CString folderPath(stored.URI().WindowsPath().c_str());
        const DWORD serial = stored.MediaSerialDW();
        // Each removal below asks the disk again: the medium may go while the loop runs.
        if (done == rk::kEngineSuccess && !ScanReadOnMedium(tree, serial) && !ScanMediumPresent(folderPath, serial)) {
          CString text;
          text.Format(u"Medium of %s is not on line: its missing files are kept", folderPath.GetString());
          m_log.AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
        } else if (done == rk::kEngineSuccess) {
          const std::vector<UINT> files = stored.Files();
          std::optional<std::set<CString, SScanNoCaseLess>> treeNames;
          std::sort(onDisk.begin(), onDisk.end());
          for (const UINT fileId : files) {
            if (std::binary_search(onDisk.begin(), onDisk.end(), fileId)) continue;
            CRKURI location;
            CRKCatFile5 record;
            if (m_catalog->GetFileURI(fileId, location) != rk::kEngineSuccess ||
                m_catalog->LookupFile(fileId, record) != rk::kEngineSuccess)
              continue;
            const CString path(location.WindowsPath().c_str());
            if (VXFileSystem::FileExistsStatic(path) &&
                !ScanResolvesToTwin(tree, treeNames, record.Properties().Name, path))
              continue;
            // The medium may have gone while the loop ran.
            if (!ScanMediumPresent(folderPath, serial)) break;
            ++counter;
            CString text;
            text.Format(u"Removing off-line file [%lu] %s", fileId, path.GetString());
            m_log.AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
            if (const DWORD removed = RemoveFile(fileId, true, true); removed != rk::kEngineSuccess)
              m_log.AddError(removed, path.GetString(), __LINE__, RK_SOURCE_FILE);
            changed.Set(fileId);
            fileEvent.Data1() = fileId;
            fileEvent.String1() = path;
            if (!report()) {
              done = kScanCancelled;
              break;
            }
            if (done = nextSlice(); done != rk::kEngineSuccess) break;
            if (ScanCancelSignalled(cancel)) {
              done = kScanCancelled;
              break;
            }
          }
        }
      }
      if ((done == rk::kEngineSuccess || done == kScanCancelled) && transaction.IsOpen())
        if (const DWORD committed = commitSlice(); committed != rk::kEngineSuccess) done = committed;
      // A files' scope that failed is undone here, before the folders after it run.
      if (done != rk::kEngineSuccess && done != kScanCancelled) transaction.Rollback();
    }

    if (done == rk::kEngineSuccess) {
      for (const VXFSFolder& sub : tree.Subfolders()) {
        done = AddOrUpdateFolder(sub, force, cancel, scanOptions, changed, callback, userValue);
        if (done == rk::kEngineSuccess && ScanCancelSignalled(cancel)) done = kScanCancelled;
        if (done != rk::kEngineSuccess) break;
      }
    }

    if ((done == rk::kEngineSuccess || done == kScanCancelled) && !changed.IsEmpty()) {
      const VXProperty* relations = VXPGetProperty(kScanOptRelations);
      if (relations && relations->GetInt() == 1) {
        std::vector<UINT> files;
        if (GetFolderFiles(folderId, files, false) == rk::kEngineSuccess && !files.empty())
          m_relationManager->UpdateRelations(files, true, callback, userValue);
      }
    }
    if (const DWORD stored = shared.WriteKept(); stored != rk::kEngineSuccess && done == rk::kEngineSuccess)
      done = stored;
    if (ownSlice) {
      t_scanSharedSlice = nullptr;
      if (const DWORD committed = ownSlice->Commit(); committed != rk::kEngineSuccess && done == rk::kEngineSuccess)
        done = committed;
    }
    return done;
  });
  return result;
}

DWORD CRKEngine5::RemoveNonExistingSubFolders(UINT folderId, CBitVector& changed, const VXFSFolder* read) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveNonExistingSubFolders", __LINE__, RK_SOURCE_FILE);
  EQAdd(kScanEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    // Below a folder whose entries could not be read nothing is known to be gone.
    if (read && read->ListError() != 0) return rk::kEngineSuccess;
    CRKFolder5 folder;
    DWORD result = GetFolder(folderId, &folder);
    if (result != rk::kEngineSuccess) return result;
    // Without sub-folders there is nothing to remove: a scan meets every
    // folder at the bottom of its tree here, and needs no scope for them.
    if (folder.Children().empty()) return rk::kEngineSuccess;
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::RemoveNonExistingSubFolders", __LINE__);
    if (!transaction.BeginTrans()) return rk::kEngineFailed;
    const CScanReadSubfolders listed(read);
    for (const UINT child : folder.Children()) {
      ScanProgressWhenDue();
      CRKFolder5 record;
      if (GetFolder(child, &record) != rk::kEngineSuccess) continue;
      const CString path(record.URI().WindowsPath().c_str());
      const VXFSFolder* sub = listed.Find(path, record.MediaSerialDW());
      // A child whose own medium is not there (another drive, a share, a
      // mount point inside the tree) is kept with everything it holds.
      if (!sub && !ScanMediumPresent(path, record.MediaSerialDW())) continue;
      if (sub || VXFileSystem::DirectoryExistsStatic(path)) {
        result = RemoveNonExistingSubFolders(child, changed, sub);
      } else {
        std::vector<UINT> files;
        GetFolderFiles(child, files, true);
        for (const UINT file : files) changed.Set(file);
        result = RemoveFolder(child, false);
      }
      if (result != rk::kEngineSuccess) return result;
    }
    transaction.Commit();
    return result;
  });
}
