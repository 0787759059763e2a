// Scanning single files: a file on disk is added to its catalogued folder or
// checked against its record (time, name, size, sidecars), and the work a
// new or changed file needs goes to the update queue.
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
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
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/scan/RKEngineScanEntries.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

constexpr DWORD kScanFilesNoInformation = 16005;
constexpr UINT kScanFilesEventGroup = 110;
constexpr int kScanFilesOptRelations = 70;
constexpr int kScanFilesOptCacheImages = 600;
constexpr DWORD kScanFilesForce = 1;
constexpr DWORD kScanFilesNoRelations = 2;
constexpr DWORD kScanFilesHiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// Entry flags of the queue: metadata import of a new or an updated file;
// the basic core steps, the duplicate check, the cache image alone.
constexpr DWORD kScanFilesMetaNew = 0x20;
constexpr DWORD kScanFilesMetaUpdated = 0x40;
constexpr DWORD kScanFilesCoreBasic = 0x0F;
constexpr DWORD kScanFilesCoreDuplicates = 0x100;
constexpr DWORD kScanFilesCoreCacheImage = 0x10;

DATE ScanFilesNowUtc() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return COleDateTime(now).m_dt;
}

// Whole seconds between two OLE dates, truncated toward zero, as a magnitude.
// The dates are rounded to milliseconds first: they are whole seconds, and
// a difference of 3600 s must not read as 3599.
long long ScanFilesSecondsApart(DATE a, DATE b) {
  const long long ms = std::llround((a - b) * 86400000.0);
  return std::llabs(ms / 1000);
}

// The sidecar exists and was written after the last import (both UTC).
bool ScanFilesSidecarNewer(const CString& path, DATE lastImport) {
  if (!CScanFolderEntries::MayExist(path)) return false;
  FILETIME creation{}, access{}, write{};
  if (!VXFileSystem::GetFileTime(path, creation, access, write)) return false;
  SYSTEMTIME utc{};
  if (!::FileTimeToSystemTime(&write, &utc)) return false;
  return COleDateTime(utc).m_dt > lastImport;
}

// No entry of the folder can be a file's sidecar (an XMP or THM file): no
// name's folded form ends in either extension. A name whose last four code
// units are not all ASCII is taken for a possible one.
bool ScanFilesSidecarFree(const VXFSFolder& tree) {
  if (!tree.EntriesRead()) return false;
  auto sidecar = [](std::u16string_view name) {
    if (name.size() < 4) return false;
    char tail[4];
    for (size_t i = 0; i < 4; ++i) {
      const char16_t c = name[name.size() - 4 + i];
      if (c >= 0x80) return true;
      tail[i] = static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    const std::string_view ending(tail, 4);
    return ending == ".xmp" || ending == ".thm";
  };
  for (const VXFSFile& file : tree.Files())
    if (sidecar(file.NameView())) return false;
  for (const CString& other : tree.OtherEntries())
    if (sidecar(other.view())) return false;
  return true;
}

// Through the file system layer when the engine has one.
bool ScanFilesInformation(VXFileSystem* fileSystem, const CString& path, VXFSFile& file) {
  return fileSystem ? fileSystem->GetFileInformation(path, file) : VXFileSystem::GetFileInformationStatic(path, file);
}

}  // namespace

DWORD CRKEngine5::AddOrUpdateFile(const CString& path, DWORD flags, SScanFolderOptions* options, UINT& fileId,
                                  DWORD& changeFlags) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::AddOrUpdateFile", __LINE__, RK_SOURCE_FILE);
  changeFlags = 0;
  if (IsReadOnly()) return rk::kEngineReadOnly;
  const UINT folderId = GetFolderOid(VXFileSystem::GetPathFromFileName(path), nullptr, 0);
  if (folderId == 0) return rk::kEngineFolderUnknown;
  VXFSFile file;
  const bool read = ScanFilesInformation(m_fileSystem, path, file);
  if (!read) return kScanFilesNoInformation;
  return AddOrUpdateFile(file, folderId, flags, options, fileId, changeFlags);
}

DWORD CRKEngine5::AddOrUpdateFile(const VXFSFile& file, UINT folderId, DWORD flags, SScanFolderOptions* options,
                                  UINT& fileId, DWORD& changeFlags) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::AddOrUpdateFile", __LINE__, RK_SOURCE_FILE);
  changeFlags = 0;
  if (IsReadOnly()) return rk::kEngineReadOnly;
  const SScanFolderOptions& scanOptions = options ? *options : m_scanOptions;
  if ((scanOptions.flags & SScanFolderOptions::eSkipHiddenFiles) && (file.Attributes() & kScanFilesHiddenOrSystem)) {
    CString text;
    text.Format(u"    Skipping hidden/system file '%s'", file.FullName().GetString());
    m_log.AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
    return rk::kEngineSuccess;
  }
  const CString name = file.Name();
  // The record comes with the look-up: a current file costs one copy of it.
  // Inside the caller's scope the write lock is held from the look-up on.
  const CRKSQLite::SInstanceData* instance = m_db.GetInstance();
  const bool lookedUpInScope = (flags & eScanFileInCallersScope) && instance && instance->IsInTransaction();
  CRKCatFile5 record;
  fileId = LookupDiskFile(folderId, name, &record);
  // Begun before the first write only: a current file costs no statement.
  // One that cannot begin fails the file, so a scan that wrote nothing does
  // not pass for done. Inside a caller's scope that is undone with a failed
  // file the work joins that scope: a savepoint of its own would copy again
  // every page the file's rows touch into SQLite's savepoint journal.
  CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::AddOrUpdateFile", __LINE__);
  const bool join = (flags & eScanFileInCallersScope) != 0;
  bool begun = false;
  auto begin = [&] { return begun || (begun = join ? transaction.BeginOrJoin() : transaction.BeginTrans()); };

  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    const bool detail = m_log.GetLogLevel() >= 10;
    auto note = [&](const char16_t* text) {
      if (detail) m_log.AddInformal(text, 10, __LINE__, RK_SOURCE_FILE);
    };
    const DATE diskTime = file.UTCLastModified().m_dt;
    bool isNew = false;
    bool needsUpdate = false;
    bool metadataChanged = false;
    bool cacheOutdated = false;
    auto formatOf = [&](const CString& extension) -> UINT {
      UINT format = 0;
      CString tag, formatClass;
      if (!m_plugInManager || !m_plugInManager->GetFormatTagFromExtension(extension, format, tag, formatClass))
        return 0;
      return format;
    };

    if (fileId != 0) {
      if (record.Oid() != fileId)
        if (const DWORD found = m_catalog->LookupFile(fileId, record); found != rk::kEngineSuccess) return found;
      if (detail) {
        CString text;
        text.Format(u"    AddOrUpdate: %s", file.FullName().GetString());
        note(text.GetString());
      }
      const CString diskExtension = file.Extension();
      if (VXFileSystem::GetExtFromFileName(record.Properties().Name).CompareNoCase(diskExtension) != 0)
        record.Properties().Format = formatOf(diskExtension);
      const long long apart = ScanFilesSecondsApart(diskTime, record.Properties().LastUpdated);
      const bool sameName = record.Properties().Name == name;
      if (apart < 1 && sameName) {
        note(u"    File is current (1)");
      } else if ((apart == 3600 || apart == 7200) && sameName && file.Size() == record.Properties().Size) {
        // A change of daylight-saving time on a medium that keeps local times.
        note(u"    File is current (2)");
        record.Properties().LastUpdated = diskTime;
        if (!begin()) return rk::kEngineFailed;
        if (const DWORD stored = m_catalog->UpdateFile(record); stored != rk::kEngineSuccess) return stored;
      } else {
        note(u"    File needs update (timestamp)");
        needsUpdate = true;
        // A name that differs from the disk's in case only: the record takes
        // the disk's, or every later scan would find the file changed again.
        if (!sameName) {
          if (!begin()) return rk::kEngineFailed;
          if (const DWORD renamed = m_catalog->RenameFile(fileId, name); renamed != rk::kEngineSuccess) return renamed;
          record.Properties().Name = name;
        }
      }

      if (!needsUpdate && (flags & kScanFilesForce)) needsUpdate = true;
      if (!needsUpdate) {
        const DATE lastImport = record.Properties().LastMDImport;
        SVXPIMetadataInfo::SOptions md;
        GetMDOptions(diskExtension, md);
        const bool xmpCounts = (md.User & (SVXPIMetadataInfo::UFForceXMPSidecar | SVXPIMetadataInfo::UFFavorXMPSidecar))
                                   ? true
                                   : !md.WriteXMP();
        CString sidecar = file.FullName();
        VXFileSystem::AppendExtension(sidecar, u".xmp");
        if (xmpCounts && ScanFilesSidecarNewer(sidecar, lastImport)) {
          note(u"    File needs update (XMP file updated)");
          needsUpdate = metadataChanged = true;
        } else {
          bool thumbnails = false;
          for (const CString& extension : GetMDTHMExtensions())
            if (extension.CompareNoCase(diskExtension) == 0) {
              thumbnails = true;
              break;
            }
          CString companion = file.FullName();
          VXFileSystem::AppendExtension(companion, u".thm");
          if (thumbnails && ScanFilesSidecarNewer(companion, lastImport)) {
            note(u"    File needs update (THM file updated)");
            needsUpdate = metadataChanged = true;
          }
        }
      }
      const VXProperty* cacheImages = VXPGetProperty(kScanFilesOptCacheImages);
      if (!(flags & kScanFilesForce) && cacheImages && cacheImages->GetInt() == 1 &&
          (!needsUpdate || metadataChanged) && m_cacheManager && m_cacheManager->IsOpen()) {
        const auto cached = m_cacheManager->CheckCacheImage(fileId, eVerbThumbnail, false);
        if (cached == CRKCacheManager::eCacheImageMissing || cached == CRKCacheManager::eCacheImageOlder) {
          note(u"    Cache image outdated or missing");
          cacheOutdated = true;
          changeFlags |= eScanFileCacheImage;
        }
      }
      if (needsUpdate) changeFlags |= eScanFileUpdate;
      if (metadataChanged) changeFlags |= eScanFileSidecar;
      if (cacheOutdated || (needsUpdate && !metadataChanged)) {
        if (!begin()) return rk::kEngineFailed;
        SetFilePending(fileId, false);
        SetDataGroupsPending();
      } else if (record.GetPending()) {
        if (!begin()) return rk::kEngineFailed;
        ResetFilePending(fileId, false);
      }
    } else {
      isNew = needsUpdate = true;
      record = CRKCatFile5(name, 0, folderId);
      record.Properties().LastUpdated = diskTime;
      record.Properties().Size = file.Size();
      record.Properties().Format = formatOf(file.Extension());
      record.SetPending(true);
      if (!begin()) return rk::kEngineFailed;
      // A failed add fails the file, and this scope undoes it whole.
      // Looked up inside the caller's scope, the name is known to be new.
      if (const DWORD added = AddFile(&record, true, lookedUpInScope); added != rk::kEngineSuccess) return added;
      fileId = record.Oid();
      // No row of the queue or the history can name a file given its id just now.
      m_updateQueue->NoteNewFile(fileId);
      if (m_fileHistory) m_fileHistory->NoteNewFile(fileId);
      changeFlags = eScanFileAdded;
    }

    if (needsUpdate) {
      if (!begin()) return rk::kEngineFailed;
      if (scanOptions.flags & (isNew ? SScanFolderOptions::eNewCollections : SScanFolderOptions::eUpdatedCollections))
        for (const int collection : scanOptions.collections)
          m_collectionManager->CollectionAddFile(collection, fileId, true);
      const DWORD categoryFlag = isNew ? SScanFolderOptions::eNewCategories : SScanFolderOptions::eUpdatedCategories;
      if (scanOptions.flags & categoryFlag) {
        for (const UINT id : isNew ? scanOptions.newCategories : scanOptions.updatedCategories) {
          CRKGroup5 group(id);
          if (GetGroup(id, &group) != rk::kEngineSuccess) continue;
          group.AddImage(*m_catalog, fileId);
          SetGroup(&group, 2, 0);
        }
      }
      const DWORD readOnlyFlag = isNew ? SScanFolderOptions::eReadOnlyNew : SScanFolderOptions::eReadOnlyUpdated;
      if ((file.Attributes() & FILE_ATTRIBUTE_READONLY) && (scanOptions.readOnlyFlags & readOnlyFlag))
        for (const int collection : scanOptions.readOnlyCollections)
          m_collectionManager->CollectionAddFile(collection, fileId, true);

      auto queue = [&](UINT oid, CRKEngineUpdateQueue::EType type, DWORD entryFlags) {
        CRKEngineUpdateQueue::SEntry entry(oid, type, entryFlags, 0);
        return m_updateQueue->AddEntry(entry);
      };
      DWORD queued = queue(fileId, CRKEngineUpdateQueue::eMeta, isNew ? kScanFilesMetaNew : kScanFilesMetaUpdated);
      if (queued == rk::kEngineSuccess && !metadataChanged) {
        DWORD core = kScanFilesCoreBasic;
        if (scanOptions.flags & SScanFolderOptions::eCheckDuplicates) core |= kScanFilesCoreDuplicates;
        queued = queue(fileId, CRKEngineUpdateQueue::eCore, core);
      }
      if (queued == rk::kEngineSuccess && isNew && !(flags & kScanFilesNoRelations)) {
        const VXProperty* relations = VXPGetProperty(kScanFilesOptRelations);
        std::vector<UINT> folders;
        if (relations && relations->GetInt() == 1 && m_relationManager->FindFoldersToUpdate({fileId}, folders))
          for (const UINT folder : folders) {
            queued = queue(folder, CRKEngineUpdateQueue::eRelMan, 0);
            if (queued != rk::kEngineSuccess) break;
          }
      }
      if (queued != rk::kEngineSuccess) return queued;
      Metabase().SetQuelltarTags(fileId, isNew ? 7 : 3);
    } else if (cacheOutdated) {
      if (!begin()) return rk::kEngineFailed;
      CRKEngineUpdateQueue::SEntry entry(fileId, CRKEngineUpdateQueue::eCore, kScanFilesCoreCacheImage, 0);
      if (const DWORD queued = m_updateQueue->AddEntry(entry); queued != rk::kEngineSuccess) return queued;
    }
    if (begun && !transaction.Commit()) return rk::kEngineFailed;
    return rk::kEngineSuccess;
  });
}

void CRKEngine5::ScanCurrentFiles(const VXFSFolder& tree, UINT folderId, DWORD flags,
                                  const SScanFolderOptions& options, std::vector<UINT>& current) {
  const std::vector<VXFSFile>& files = tree.Files();
  current.assign(files.size(), 0);
  // What AddOrUpdateFile would log of a current file, or of a skipped one,
  // and what it finds only by asking the disk, stay its own.
  if ((flags & kScanFilesForce) || IsReadOnly() || m_log.GetLogLevel() >= 10 ||
      !ScanFilesSidecarFree(tree))
    return;
  std::vector<std::u16string_view> names;
  names.reserve(files.size());
  for (const VXFSFile& file : files) names.push_back(file.NameView());
  std::vector<CRKCatalog::SNamedFile> held;
  m_catalog->FolderFilesExactly(folderId, names, held);
  const VXProperty* cacheImages = VXPGetProperty(kScanFilesOptCacheImages);
  const bool checkCache = cacheImages && cacheImages->GetInt() == 1 && m_cacheManager && m_cacheManager->IsOpen();
  const bool skipHidden = (options.flags & SScanFolderOptions::eSkipHiddenFiles) != 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const CRKCatalog::SNamedFile& record = held[i];
    if (record.oid == 0 || record.pending) continue;
    if (skipHidden && (files[i].Attributes() & kScanFilesHiddenOrSystem)) continue;
    if (ScanFilesSecondsApart(files[i].UTCLastModified().m_dt, record.lastUpdated) >= 1) continue;
    if (checkCache) {
      // The record is named exactly as the file read.
      const auto cached = m_cacheManager->CheckCacheImage(record.oid, files[i].Name(), eVerbThumbnail, false);
      if (cached == CRKCacheManager::eCacheImageMissing || cached == CRKCacheManager::eCacheImageOlder) continue;
    }
    current[i] = record.oid;
  }
}

DWORD CRKEngine5::ScanFiles(const std::vector<UINT>& files, bool force) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::ScanFiles", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  EQAdd(kScanFilesEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::ScanFiles", __LINE__);
    if (!transaction.BeginTrans()) return rk::kEngineFailed;
    DWORD result = rk::kEngineSuccess;
    for (const UINT id : files) {
      CRKURI location;
      if (m_catalog->GetFileURI(id, location) != rk::kEngineSuccess) continue;
      UINT fileId = id;
      DWORD changeFlags = 0;
      result = AddOrUpdateFile(CString(location.WindowsPath().c_str()), force ? kScanFilesForce : 0, &m_scanOptions,
                               fileId, changeFlags);
    }
    if (!transaction.Commit()) return rk::kEngineFailed;
    return result;
  });
}

DWORD CRKEngine5::ScanFiles(std::vector<CString> paths, bool force) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::ScanFiles", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  EQAdd(kScanFilesEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    std::vector<UINT> known;
    DWORD result = rk::kEngineSuccess;
    for (const CString& path : paths) {
      if (const UINT id = GetFile(path, 0); id != 0) {
        known.push_back(id);
        continue;
      }
      CString text;
      text.Format(u"  ScanFile for new file %s", path.GetString());
      m_log.AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
      const UINT folder = GetFolderOid(VXFileSystem::GetPathFromFileName(path), nullptr, 0);
      if (folder == 0) {
        text.Format(u" Folder not indexed for %s", path.GetString());
        m_log.AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
        continue;
      }
      VXFSFile file;
      const bool read = ScanFilesInformation(m_fileSystem, path, file);
      if (!read) {
        text.Format(u"  Failed to retrieve file system information for %s", path.GetString());
        m_log.AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
        continue;
      }
      UINT fileId = 0;
      DWORD changeFlags = 0;
      result = AddOrUpdateFile(file, folder, force ? kScanFilesForce : 0, &m_scanOptions, fileId, changeFlags);
      if (result != rk::kEngineSuccess) return result;
    }
    // The known files are checked without force: a new file always needs
    // its update, a known one only when it changed.
    if (!known.empty()) result = ScanFiles(known, false);
    return result;
  });
}

DWORD CRKEngine5::UpdateFileAttributes(const std::vector<UINT>& files, DWORD flags) {
  CTZLogfileMethodTracker tracker(&m_log, 5, u"CRKEngine5::UpdateFileAttributes", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  if (files.empty()) return rk::kEngineSuccess;
  EQAdd(kScanFilesEventGroup, 0, 0, 0, nullptr, nullptr, 0);
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(m_updateQueue.get(), true, true);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    std::vector<CRKCatFile5> records;
    const ULONGLONG limit = m_scanOptions.maxChecksumSize;
    for (const UINT id : files) {
      CRKURI location;
      CRKCatFile5 record;
      if (m_catalog->GetFileURI(id, location) != rk::kEngineSuccess) continue;
      if (m_catalog->LookupFile(id, record) != rk::kEngineSuccess) continue;
      const CString path(location.WindowsPath().c_str());
      VXFSFile info;
      const bool read = ScanFilesInformation(m_fileSystem, path, info);
      if (!read) continue;
      record.Properties().Size = info.Size();
      record.Properties().LastUpdated = info.UTCLastModified().m_dt;
      if ((flags & eAttrChecksum) && (limit == 0 || info.Size() <= limit)) {
        DWORD crc = 0;
        if (VXFileSystem::GetFileCRC(path, crc)) record.Properties().CRC = crc;
      }
      if (flags & eAttrLastMDImport) record.Properties().LastMDImport = ScanFilesNowUtc();
      records.push_back(record);
    }
    if (records.empty()) return rk::kEngineSuccess;
    if (records.size() == 1) return SetFile(&records.front(), false, 0);
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::UpdateFileAttributes", __LINE__);
    if (!transaction.BeginTrans()) return rk::kEngineFailed;
    for (const CRKCatFile5& record : records)
      if (const DWORD stored = SetFile(&record, false, 0); stored != rk::kEngineSuccess) return stored;
    if (!transaction.Commit()) return rk::kEngineFailed;
    return rk::kEngineSuccess;
  });
}

DWORD CRKEngine5::RemoveImageProperties(UINT /*fileId*/) {
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::kEngineSuccess;
}
