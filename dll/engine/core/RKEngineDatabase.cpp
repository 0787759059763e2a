// Closing a database, and what concerns a database file as a whole: its
// version read without opening it, a new identity, its deletion with its
// cache folder, and the engine's statistics record.
#include <cstddef>
#include <cstring>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/scan/RKEngineIdleDelegate.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/history/RKTimeline.h"
#include "engine/caches/ThumbCache.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorterNameKeys.h"
#include "imaging/VXPIP.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/RKBlobStore.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kEngineDatabaseSource = u"RKEngine5";
constexpr DWORD kEngineDatabaseSuccess = 10001;
constexpr DWORD kEngineDatabaseUnexpected = 10000;
constexpr DWORD kEngineDatabaseLocked = 10505;
constexpr int kEngineDatabaseInfo = 2;
constexpr const char16_t* kEngineDatabaseHeaderTable = u"b4trkd1";
constexpr const char16_t* kEngineDatabaseLastError = u"db.lasterror";
constexpr const char16_t* kEngineDatabaseCacheFolderKey = u"deldb.cachefolder";
constexpr const char16_t* kEngineDatabaseSemaphoreExt = u".rksema";

void EngineDatabaseInfo(CTZLLogfile* log, const char16_t* text, int line) {
  if (log) log->AddInformal(text, kEngineDatabaseInfo, line, kEngineDatabaseSource);
}

// The folder whose changes the engine's own writes would raise: the
// database's folder, upper-cased, without its trailing backslash.
CString EngineDatabaseIgnoredFolder(const CString& databasePath) {
  CString folder = VXFileSystem::GetPathFromFileName(databasePath);
  VXFileSystem::RemoveBackslash(folder);
  folder.MakeUpper();
  return folder;
}

// The last name of a folder path, a trailing backslash ignored.
CString EngineDatabaseLastName(CString folder) {
  VXFileSystem::RemoveBackslash(folder);
  const int slash = folder.ReverseFind(u'\\');
  return slash < 0 ? folder : folder.Mid(slash + 1);
}

// The header is packed: its GUID lies unaligned and is copied out and in.
CString EngineDatabaseGuidText(const CRKEngine5::SDBHeader& header) {
  GUID guid;
  std::memcpy(&guid, reinterpret_cast<const BYTE*>(&header) + offsetof(CRKEngine5::SDBHeader, UniqueID), sizeof(guid));
  return VXGUID::GUIDToString(guid);
}

}  // namespace

void CRKEngine5::IgnoreDatabaseFileChanges(const CString& databasePath, bool ignore) {
  if (!m_fileSystem || databasePath.IsEmpty()) return;
  for (const char16_t* suffix : {u"", u"-wal", u"-shm", u"-journal"})
    m_fileSystem->IgnoreFileChanges(databasePath + suffix, ignore);
}

// ---- the database header

bool CRKEngine5::ReadDBHeader() {
  const int result = CRKSQLite::MapRKERR(
      m_blobStores[eBlobHeader].Get(1, reinterpret_cast<BYTE*>(&m_header), static_cast<UINT>(sizeof(m_header))));
  return result == static_cast<int>(kEngineDatabaseSuccess);
}

bool CRKEngine5::WriteDBHeader() {
  const int result = CRKSQLite::MapRKERR(m_blobStores[eBlobHeader].Set(
      1, reinterpret_cast<const BYTE*>(&m_header), static_cast<UINT>(sizeof(m_header))));
  if (result != static_cast<int>(kEngineDatabaseSuccess))
    m_log.AddError(static_cast<DWORD>(result), kEngineDatabaseHeaderTable, __LINE__, kEngineDatabaseSource);
  return result == static_cast<int>(kEngineDatabaseSuccess);
}

// ---- closing

DWORD CRKEngine5::Close(PFNPROGRESS callback, DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::Close", __LINE__, kEngineDatabaseSource);
  DWORD result = kEngineDatabaseSuccess;
  VXEvent closing(SEventID{eEventClosing, 0}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
  auto step = [&] { SendEvent(&closing); };
  try {
    m_inPanic.store(false, std::memory_order_release);
    m_dbDamaged.store(false, std::memory_order_release);
    SetOpener(callback, userValue);
    step();
    // A transaction a caller left open on this thread (a script's) ends
    // first: the close's own writes would be undone with it, and the
    // background threads would wait for its lock.
    if (m_db.IsOpen() && m_db.RollbackThreadTransaction())
      m_log.AddWarning(u"A transaction left open on the closing thread was rolled back", 1, __LINE__,
                       kEngineDatabaseSource);
    VXFileSystem::VXFSMonitorDisabler monitorOff(m_fileSystem, false);
    if (m_fileSystem && m_db.IsOpen()) {
      const CString folder = EngineDatabaseIgnoredFolder(m_db.GetFileName());
      std::vector<CString>& ignored = m_fileSystem->FolderMonitorIgnore();
      std::erase(ignored, folder);
      IgnoreDatabaseFileChanges(m_db.GetFileName(), false);
    }
    // ---- background threads of an open database: the idle delegate first
    if (m_idleDelegate) m_idleDelegate->Kill();
    m_shuttingDown.store(true, std::memory_order_release);
    m_evShuttingDown.SetEvent();
    step();
    step();
    if (m_db.IsOpen()) {
      // The metadata store's load and the work waiting for it end first.
      m_metabase->IsReady(true);
      // ---- background threads of an open database: every thread ends
      // before anything it uses closes
      StopBackgroundThreads(1);
      step();
      StopBackgroundThreads(2);
      step();
      // The queue object lives as long as the engine, so that callers never
      // meet a missing queue: stopped, it is disabled and keeps no entries
      // in memory, and the next opening starts it on that database.
      if (m_updateQueue) {
        m_updateQueue->Enable(false);
        m_updateQueue->Stop();
        EngineDatabaseInfo(&m_log, u"  UpdateQueue stopped", __LINE__);
      }
      // The queue's workers decoded their files in helper processes; they
      // end with the database that kept them busy.
      VXPIP::EndLoadHelpers();
      step();
      StopBackgroundThreads(4);
      step();
      if (m_queryManager) {
        m_queryManager->Close();
        EngineDatabaseInfo(&m_log, u"  Query Manager stopped", __LINE__);
      }
      step();
      m_relationManager->Close();
      EngineDatabaseInfo(&m_log, u"  Relation Manager stopped", __LINE__);
      step();
      if (m_thesaurus) {
        m_thesaurus->Close();
        EngineDatabaseInfo(&m_log, u"  Thesaurus closed", __LINE__);
      }
      step();
      m_annoManager->Close();
      EngineDatabaseInfo(&m_log, u"  Annotation Manager stopped", __LINE__);
      step();
      if (m_dataGrouperManager) {
        m_dataGrouperManager->Close();
        EngineDatabaseInfo(&m_log, u"  DataGroup Manager stopped", __LINE__);
      }
      step();
      if (m_fileHistory) {
        m_fileHistory->Close();
        EngineDatabaseInfo(&m_log, u"  File History closed", __LINE__);
      }
      step();
      m_collectionManager->Close();
      EngineDatabaseInfo(&m_log, u"  Collection Manager closed", __LINE__);
      step();
      if (m_timeline) {
        m_timeline->Close();
        EngineDatabaseInfo(&m_log, u"  Timeline closed", __LINE__);
      }
      m_sorterNameKeys->Clear();
      step();
      m_cacheManager->Close();
      EngineDatabaseInfo(&m_log, u"  Cache Manager closed", __LINE__);
      step();
      if (VXEventQueue* queue = EventQueue()) {
        queue->Clear();
        EngineDatabaseInfo(&m_log, u"  Event Queue closed", __LINE__);
      }
      step();
      if (m_thumbCache) {
        m_thumbCache->Clear();
        EngineDatabaseInfo(&m_log, u"  Thumbnail Cache closed", __LINE__);
      }
      step();
      for (CRKBlobStore& store : m_blobStores) {
        if (!store.IsAttached()) continue;
        const int closed = CRKSQLite::MapRKERR(store.Close());
        if (closed != static_cast<int>(kEngineDatabaseSuccess))
          m_log.AddError(static_cast<DWORD>(closed), u"", __LINE__, kEngineDatabaseSource);
      }
      EngineDatabaseInfo(&m_log, u"  Blob Stores closed", __LINE__);
      step();
      m_catalog->SetEngine(this);
      m_catalog->Close();
      EngineDatabaseInfo(&m_log, u"  Catalog Database closed", __LINE__);
      step();
      m_metabase->Close();
      EngineDatabaseInfo(&m_log, u"  Metabase closed", __LINE__);
      step();
      m_simpleDB->Close();
      EngineDatabaseInfo(&m_log, u"  SimpleDB closed", __LINE__);
      // The next opening hears of an error the database system reported.
      if (m_db.HasError()) {
        if (m_db.IsDiskFull()) {
          m_log.AddError(
              u"The database system has reported that there is insufficient disk space. Run diagnosis immediately.",
              __LINE__, kEngineDatabaseSource);
          m_settings->Set(kEngineDatabaseLastError, 3);
        } else {
          m_log.AddError(u"The database system has reported a crtitical error. Run a diagnosis immediately.",
                         __LINE__, kEngineDatabaseSource);
          m_settings->Set(kEngineDatabaseLastError, 1);
          m_dbDamaged.store(true, std::memory_order_release);
        }
      }
      m_settings->Close();
      EngineDatabaseInfo(&m_log, u"  Settings Store closed", __LINE__);
      step();
      step();
      m_db.Close();
      step();
      step();
      CRKSortDefinition::FreeTVRKPSortDefinition(m_sortDefinitions);
      // The history sets are found again by the next opening.
      m_folderLRUFavoriteSet = 0;
      m_groupLRUFavoriteSet = 0;
    }
    m_writable.store(false, std::memory_order_release);
    if (m_semaphore->IsLocked()) m_semaphore->UnlockFile();
    m_progressCallback.store(nullptr, std::memory_order_relaxed);
    m_progressValue.store(0, std::memory_order_relaxed);
    m_openerThread.store(0, std::memory_order_release);
    m_userInfo = SUserInfo{};
    // The uptime: the time since opening, within the day.
    CRKStats::Map::iterator uptime = m_stats.Get(u"engine.uptime", true);
    const ULONGLONG seconds = m_openTick ? (::GetTickCount64() - m_openTick) / 1000 : 0;
    CString text;
    text.Format(u"%02lu:%02lu:%02lu", static_cast<ULONG>(seconds / 3600 % 24), static_cast<ULONG>(seconds / 60 % 60),
                static_cast<ULONG>(seconds % 60));
    uptime->second = CRKStats::SData{};
    uptime->second.Unit = text.GetString();
    m_openTick = 0;
    m_stats.Dump(&m_log, u"engine.uptime", u"#STS#: ");
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, kEngineDatabaseSource);
    result = e.GetCode();
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, kEngineDatabaseSource);
    result = 10003;
  } catch (...) {
    m_log.AddError(u"...", __LINE__, kEngineDatabaseSource);
    result = 10002;
  }
  m_evShuttingDown.ResetEvent();
  m_shuttingDown.store(false, std::memory_order_release);
  if (result != kEngineDatabaseSuccess) m_log.AddError(result, u"", __LINE__, kEngineDatabaseSource);
  return result;
}

// ---- database information

bool CRKEngine5::GetDBInformation(const CString& path, SDBInformation& information) {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::GetDBInformation", __LINE__, kEngineDatabaseSource);
  information.StoredVersion = 0;
  information.EngineVersion = kDBVersion;
  // The connection is the open database's: reading another file through it
  // would close that one.
  if (m_db.IsOpen()) return false;
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    m_db.SetLogFile(&m_log);
    const int opened = m_db.Open(path.GetString(), 0, true, true, true, 15);
    if (opened == 8 || CRKSQLite::MapRKERR(opened) != static_cast<int>(kEngineDatabaseSuccess)) return false;
    bool read = false;
    {
      CRKBlobStore store;
      const int attached = CRKSQLite::MapRKERR(store.Attach(kEngineDatabaseHeaderTable, false, &m_db));
      if (attached != static_cast<int>(kEngineDatabaseSuccess)) {
        m_log.AddError(static_cast<DWORD>(attached), kEngineDatabaseHeaderTable, __LINE__, kEngineDatabaseSource);
      } else {
        SDBHeader header;
        if (CRKSQLite::MapRKERR(store.Get(1, reinterpret_cast<BYTE*>(&header), static_cast<UINT>(sizeof(header)))) ==
            static_cast<int>(kEngineDatabaseSuccess)) {
          information.StoredVersion = header.Version;
          read = true;
        }
      }
      store.Close();
    }
    m_db.Close();
    return read;
  });
}

bool CRKEngine5::ChangeGUID() {
  if (!m_db.IsOpen() || IsReadOnly()) return false;
  const SDBHeader previous = m_header;
  GUID guid;
  if (!VXGUID::GenerateGUID(guid)) return false;
  m_header.UniqueID = guid;
  m_uniqueIDString = EngineDatabaseGuidText(m_header);
  if (WriteDBHeader()) return true;
  m_header = previous;
  m_uniqueIDString = EngineDatabaseGuidText(m_header);
  return false;
}

// ---- deleting a database

DWORD CRKEngine5::DeleteDatabase(const CString& path, CTZLLogfile* log, CString& guid) {
  CTZLogfileMethodTracker tracker(log, 0, u"CRKEngine5::DeleteDatabase", __LINE__, kEngineDatabaseSource);
  guid.Empty();
  try {
    // Linux deletes files that are open: the semaphore, not the file
    // system, keeps a database another engine uses from going.
    VXFileSemaphore semaphore(log);
    const VXFileSemaphore::EResult locked =
        semaphore.LockFile(path, VXFileSemaphore::Exclusive, CString(kEngineDatabaseSemaphoreExt));
    if (locked != VXFileSemaphore::Locked) {
      if (log) log->AddError(kEngineDatabaseLocked, path.GetString(), __LINE__, kEngineDatabaseSource);
      return kEngineDatabaseLocked;
    }
    CString cacheFolder;
    {
      CRKSQLite db;
      db.SetLogFile(log);
      const int result = CRKSQLite::MapRKERR(db.Open(path.GetString(), 1, false, true, true, 1));
      if (result != static_cast<int>(kEngineDatabaseSuccess)) {
        if (log) log->AddError(static_cast<DWORD>(result), db.GetLastErrorMsg().GetString(), __LINE__,
                               kEngineDatabaseSource);
        return static_cast<DWORD>(result);
      }
      CRKBlobStore store;
      SDBHeader header;
      if (CRKSQLite::MapRKERR(store.Attach(kEngineDatabaseHeaderTable, false, &db)) ==
              static_cast<int>(kEngineDatabaseSuccess) &&
          CRKSQLite::MapRKERR(store.Get(1, reinterpret_cast<BYTE*>(&header), static_cast<UINT>(sizeof(header)))) ==
              static_cast<int>(kEngineDatabaseSuccess))
        guid = EngineDatabaseGuidText(header);
      store.Close();
      VXSettingsStore settings;
      settings.SetLogFile(log);
      if (settings.Attach(&db, u"dbset") && settings.Has(kEngineDatabaseCacheFolderKey))
        settings.Get(kEngineDatabaseCacheFolderKey, cacheFolder, u"");
      settings.Close();
      db.Close();
    }
    // The stored folder comes from the file, which users pass on: only a
    // folder named by this database's own identity is its cache.
    if (!cacheFolder.IsEmpty()) {
      if (!guid.IsEmpty() && EngineDatabaseLastName(cacheFolder).CompareNoCase(guid) == 0) {
        if (log) log->AddFormat(u"    Deleting cache folder: %s", kEngineDatabaseInfo, __LINE__, kEngineDatabaseSource,
                                cacheFolder);
        VXFileSystem::DeleteFolder(cacheFolder, false);
        EngineDatabaseInfo(log, u"    done.", __LINE__);
      } else if (log) {
        log->AddFormat(u"    Cache folder %s is not named by the database's GUID; left in place.", kEngineDatabaseInfo,
                       __LINE__, kEngineDatabaseSource, cacheFolder);
      }
    }
    if (log) log->AddFormat(u"    Deleting database file %s", kEngineDatabaseInfo, __LINE__, kEngineDatabaseSource, path);
    for (const char16_t* suffix : {u"", u"-wal", u"-shm", u"-journal"}) {
      const CString file = path + suffix;
      if (VXFileSystem::FileExistsStatic(file)) VXFileSystem::DeleteFileW(file, true);
    }
    // Unlocking removes the semaphore file.
    semaphore.UnlockFile();
    EngineDatabaseInfo(log, u"    done.", __LINE__);
    return kEngineDatabaseSuccess;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kEngineDatabaseSource);
    return kEngineDatabaseUnexpected;
  }
}

// ---- statistics

void CRKEngine5::GetStats(SStats& stats) const {
  CRKCatalog& catalog = *m_catalog;
  stats.DBVersion = m_header.Version;
  stats.Files = catalog.NumberOfFiles();
  stats.Folders = catalog.NumberOfFolders();
  stats.Groups = catalog.NumberOfGroups();
  stats.TotalFileSize = 0;
  std::vector<UINT> files;
  catalog.GetFiles(files);
  for (const UINT id : files) {
    CRKCatFile5 file;
    if (catalog.LookupFile(id, file) == kEngineDatabaseSuccess) stats.TotalFileSize += file.Properties().Size;
  }
  stats.DBFileSize = m_db.IsOpen() ? m_db.GetFileSize() : 0;
  stats.DBIdleTime = m_db.IsOpen() ? m_db.IdleTime() : 0;
  stats.UIIdleTime = GetApplicationUIIdleTime();
  if (m_thumbCache) {
    stats.ThumbCacheSize = m_thumbCache->GetCacheSize();
    stats.ThumbCount = m_thumbCache->GetCacheEntries();
    stats.Reserved = 0;
  }
  VXEventQueue* queue = EventQueue();
  stats.EventQueueLength = queue ? static_cast<DWORD>(queue->GetSize()) : 0;
  if (!m_db.IsOpen() || !m_db.HasError()) return;
  // The statistics are asked for often: a reported error shows here first.
  auto& self = const_cast<CRKEngine5&>(*this);
  if (!m_db.IsDiskFull()) self.m_dbDamaged.store(true, std::memory_order_release);
  if (!IsEngineInPanic()) {
    VXEvent panic(SEventID{kEventPanic, m_db.IsDiskFull() ? 3u : 1u}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
    self.EnginePanic(panic);
  }
}
