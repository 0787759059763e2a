// CRKPaG::CreatePackage and CRKPaG::PackFile: a package of the chosen
// databases with their companion files, the main program's settings
// database, its folders and optionally the databases' preview caches, led
// by the original-data record. A package is complete or it is deleted. The
// rest of the engine object is in RKPaG.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "win32/FileApi.h"

namespace {

constexpr int kCreateTrackingLevel = 10;
constexpr UINT kCreateOriginalDataStreamSize = 4096;
constexpr LCID kCreateNumberLocale = 0x400;
// The whole tree, hidden and system entries included, but no folder links:
// a link would carry a tree from outside the main program's folders (or loop).
constexpr DWORD kCreateScanFlags = VXFSFolder::LoadRecursive | VXFSFolder::SkipFolderLinks;
constexpr const char16_t* kCreateFolderMask = u"*.*";
// AddCacheFiles looks this key up in m_AppFolderMap when a database reports no cache folder of its
// own.
constexpr const char16_t* kCreateCacheFolderKey = u"etFolderCache";

// The kinds whose items are folders scanned for their files.
constexpr int kCreateFolderKinds[] = {pag::etFolderOther,   pag::etFolderConfig,   pag::etFolderScripts,
                                      pag::etFolderPresets, pag::etFolderPrinting, pag::etFolderApp,
                                      pag::etFolderUser};

// etFolderCache is not in the list: preview caches are found through m_DatabaseCaches by
// AddCacheFiles, under a run flag of their own, and never through a scan item.
bool CreateIsFolderKind(int kind) {
  return std::find(std::begin(kCreateFolderKinds), std::end(kCreateFolderKinds), kind) != std::end(kCreateFolderKinds);
}

}  // namespace

// The steps mark a failure in m_error and leave it to this method to look at m_error and m_abort
// between them. Every path without an exception ends in FinishPackage, even when the output folder
// could not be used, so success, ratio and deletion are settled in one place.
bool CRKPaG::CreatePackage() {
  CTZLogfileMethodTracker tracker(m_log, kCreateTrackingLevel, u"CRKPaG::CreatePackage", __LINE__, RK_SOURCE_FILE);
  BeginOperation();
  SOperationEnd end(*this);
  // A leftover entry would do harm twice: RememberDatabaseCache keeps what it already has for a
  // path, and CheckDatabases skips its lookup when the map is not empty.
  m_DatabaseCaches.clear();
  m_OriginalData.Reset();
  m_strPurgeSpares.Empty();
  const COleDateTime start = m_RunSummary.m_dtStart;
  try {
    Notify(eNoticeItemRange, 100);
    if (CreatePackageFolder()) {
      {
        // The name is chosen before the lock is taken, so the summary is not held while the disk
        // is searched for a free name.
        const CString packageFile = ChoosePackageFile();
        std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
        m_RunSummary.m_strPackageFile = packageFile;
      }
      Notify(eNoticePackageNamed, 0);
      SortScanItems();
      CheckDatabases();
      // The list is complete before WritePackage starts. WritePackage tests both flags again,
      // because an abort can arrive during the scan.
      if (!m_error && !m_abort) WritePackage(GatherFiles());
    } else {
      Notify(eNoticePackageNamed, 0);
    }
    return EndOperation(FinishPackage(!m_error && !m_abort), end, start);
  } catch (...) {
    FailOperation(__LINE__, RK_SOURCE_FILE);
    if (!m_RunSummary.m_strPackageFile.IsEmpty()) ::DeleteFileW(m_RunSummary.m_strPackageFile);
  }
  return false;
}

bool CRKPaG::CreatePackageFolder() {
  const CString& folder = m_RunSettings.m_strPackageFolder;
  VXFileSystem::CreateDirectoryW(folder);
  // The folder's attributes decide, not the result of the creation, so a folder that was there
  // already passes. An empty name, a missing path or a plain file of that name fails.
  const DWORD attributes = ::GetFileAttributesW(folder);
  if (!folder.IsEmpty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  CString line;
  line.Format(u"Error: Cannot create or access the output folder '%s'.", folder.GetString());
  WriteProtocolLine(line);
  SetFailure(u"VXR_ERRMSG_FRM_TARGETFOLDERACCESSFAILED", &folder);
  return false;
}

// The package name's name part, the date and its extension; a counter
// before the extension while a file of that name exists.
CString CRKPaG::ChoosePackageFile() const {
  CString folder = m_RunSettings.m_strPackageFolder;
  VXFileSystem::AppendBackslash(folder);
  const CString name = VXFileSystem::GetNameFromFileName(m_RunSettings.m_strPackageName);
  const CString extension = VXFileSystem::GetExtFromFileName(m_RunSettings.m_strPackageName);
  const COleDateTime now = GetNow();
  CString date;
  // The name "Photos.pkg" gives Photos_20240305.pkg on 5 March 2024, then Photos_20240305-1.pkg
  // and Photos_20240305-2.pkg while the earlier ones exist. The format adds no dot, so the
  // extension has to bring its own.
  date.Format(u"%04d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay());
  CString file;
  file.Format(u"%s_%s%s", name.GetString(), date.GetString(), extension.GetString());
  for (LONG counter = 1; VXFileSystem::FileExistsStatic(folder + file); ++counter)
    file.Format(u"%s_%s-%ld%s", name.GetString(), date.GetString(), counter, extension.GetString());
  return folder + file;
}

// In place: the stored run settings keep the order packed.
void CRKPaG::SortScanItems() {
  // The kind's number comes first, the path second: (2, b), (1, z), (2, a) becomes (1, z), (2, a),
  // (2, b). Items equal in both keep the order they were given in. The later loops run over this
  // list, so it also sets the order of the database checks and of the files in the package.
  std::stable_sort(m_RunSettings.m_ScanItems.begin(), m_RunSettings.m_ScanItems.end(),
                   [](const SScanItem& a, const SScanItem& b) {
                     if (a.m_nKind != b.m_nKind) return a.m_nKind < b.m_nKind;
                     return a.m_strPath.Collate(b.m_strPath) < 0;
                   });
}

// ---- database checks
void CRKPaG::CheckDatabases() {
  const auto& items = m_RunSettings.m_ScanItems;
  if (std::none_of(items.begin(), items.end(), [](const SScanItem& i) { return i.m_nKind == pag::etFileDatabase; }))
    return;
  const DWORD flags = m_RunSettings.m_dwFlags;
  const bool checks = (flags & (pag::eRunDiagnoseDatabases | pag::eRunCompactDatabases)) != 0;
  if (checks) {
    Notify(eNoticeDatabases, 0);
    DiagnoseAndCompact();
  }
  if ((flags & pag::eRunIncludeCacheFolders) == 0) return;
  // The notice goes out once in either case: above when there are checks, here when only the
  // caches are wanted.
  if (!checks) Notify(eNoticeDatabases, 0);
  // The diagnosis read the caches of every database it opened.
  if (m_DatabaseCaches.empty()) LookUpDatabaseCaches();
}

// A file that cannot be queried is skipped with a warning and m_error stays as it is. That
// concerns the checks only: AddItemFiles still lists the path, and PackFile will try to add it.
bool CRKPaG::CanReadFileInformation(VXFileSystem& fileSystem, const CString& path) {
  VXFSFile information;
  if (fileSystem.GetFileInformation(path, information)) return true;
  CString line;
  line.Format(u"Warning: Failed to retrieve file system info for file '%s'. File may not exist.", path.GetString());
  WriteProtocolLine(line);
  return false;
}

void CRKPaG::DiagnoseAndCompact() {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  const DWORD flags = m_RunSettings.m_dwFlags;
  for (const SScanItem& item : m_RunSettings.m_ScanItems) {
    if (m_error || m_abort) return;
    if (item.m_nKind != pag::etFileDatabase || !CanReadFileInformation(fileSystem, item.m_strPath)) continue;
    SetCurrentItem(item.m_strPath);
    if ((flags & pag::eRunDiagnoseDatabases) != 0) RunDiag(item.m_strPath);
    // A database that failed its diagnosis must not go on to compaction, which works on the file
    // itself. The failure RunDiag left in m_error ends the whole loop here.
    if (m_error || m_abort) return;
    if ((flags & pag::eRunCompactDatabases) != 0) RunCompact(item.m_strPath);
  }
}

// Each database in an engine of its own, closed at once.
void CRKPaG::LookUpDatabaseCaches() {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  for (const SScanItem& item : m_RunSettings.m_ScanItems) {
    if (item.m_nKind != pag::etFileDatabase || !CanReadFileInformation(fileSystem, item.m_strPath)) continue;
    SetCurrentItem(item.m_strPath);
    // The engine is given a pointer to fileSystem, which is declared outside the loop and so
    // outlives each engine.
    CRKEngine5 engine(m_log, m_DatabaseSetup.m_pPlugIns, &fileSystem);
    if (OpenDatabase(item.m_strPath, engine)) {
      RememberDatabaseCache(item.m_strPath, engine);
      engine.Close(nullptr, 0);
      continue;
    }
    CString line;
    line.Format(u"Error: Failed to open database '%s'", item.m_strPath.GetString());
    WriteProtocolLine(line);
    // The loop goes on after a failure, so the protocol names each database that would not open.
    // CreatePackage then sees m_error and packs nothing.
    m_error = true;
  }
}
// ----

// ---- the file list
CRKPaG::FileList CRKPaG::GatherFiles() {
  Notify(eNoticeScanning, 0);
  FileList files;
  CString settingsDB;
  // This has to run before AddFolderFiles, which needs the settings database's path to leave that
  // file out. WriteTotals comes last because it counts the finished list.
  AddItemFiles(files, settingsDB);
  WriteProtocolLine(u"Settings database: " + settingsDB);
  AddFolderFiles(files, settingsDB);
  if ((m_RunSettings.m_dwFlags & pag::eRunIncludeCacheFolders) != 0 && !m_DatabaseCaches.empty()) AddCacheFiles(files);
  WriteTotals(files);
  Notify(eNoticeScanned, 0);
  return files;
}

// Folder kinds fall through to the default and are left to AddFolderFiles. If several items are
// settings databases, each is listed, but settingsDB keeps the last one.
void CRKPaG::AddItemFiles(FileList& files, CString& settingsDB) {
  for (const SScanItem& item : m_RunSettings.m_ScanItems) {
    switch (item.m_nKind) {
      case pag::etFileCompanion:
        files.emplace_back(pag::etFileCompanion, item.m_strPath);
        break;
      case pag::etFileDatabase:
        files.emplace_back(pag::etFileDatabase, item.m_strPath);
        AddCompanionFiles(files, item.m_strPath);
        break;
      case pag::etFileSettingsDB:
        files.emplace_back(pag::etFileSettingsDB, item.m_strPath);
        settingsDB = item.m_strPath;
        break;
      default:
        break;
    }
  }
}

// The files beside the database whose names begin with its name (its
// journal, its backups), the database itself not again.
void CRKPaG::AddCompanionFiles(FileList& files, const CString& database) {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  VXFSFolder folder;
  // For Photos.rkd5 the mask is "Photos.rkd5*", which finds Photos.rkd5-journal but also the
  // database. The comparison below drops the latter whatever its case. A scan that fails adds no
  // companions and does not fail the run.
  const CString name = VXFileSystem::GetNameExtFromFileName(database);
  if (!fileSystem.ScanFolder(VXFileSystem::GetPathFromFileName(database), 0, {name + u"*"}, false, folder, -1)) return;
  for (const VXFSFile& file : folder.Files())
    if (file.Name().CompareNoCase(name) != 0) files.emplace_back(pag::etFileCompanion, file.FullName());
}

// Has two results: the files are returned, while the folders go into m_OriginalData for
// AppendOriginalData to store. It takes m_RunSummary.m_lock itself, so a caller must not hold it:
// std::mutex is not recursive.
std::vector<VXFSFile> CRKPaG::ScanTree(const CString& path) {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  VXFSFolder tree;
  fileSystem.ScanFolder(path, kCreateScanFlags, {kCreateFolderMask}, false, tree, 0);
  std::vector<VXFSFolder> nested;
  tree.Subfolders(nested);
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    m_RunSummary.m_dwFoldersToProcess += static_cast<DWORD>(nested.size());
  }
  auto record = [this](const VXFSFolder& folder) {
    // A folder counts as empty only with neither files nor subfolders; one that holds just another
    // folder gets 0. Empty folders add nothing to the file list, so this record is the only place
    // that names them.
    const DWORD empty = folder.Files().empty() && folder.Subfolders().empty() ? 1 : 0;
    m_OriginalData.m_Folders.push_back(SFolderInfo{empty, folder.URI(), folder.Attributes()});
  };
  record(tree);
  for (const VXFSFolder& folder : nested) record(folder);
  std::vector<VXFSFile> found;
  tree.Files(found, true, false);
  return found;
}

void CRKPaG::AddFolderFiles(FileList& files, const CString& settingsDB) {
  for (const SScanItem& item : m_RunSettings.m_ScanItems) {
    if (!CreateIsFolderKind(item.m_nKind) || item.m_strPath.IsEmpty()) continue;
    CString line;
    line.Format(u"  Scanning folder [Type %ld] %s", static_cast<LONG>(item.m_nKind), item.m_strPath.GetString());
    WriteProtocolLine(line);
    for (const VXFSFile& file : ScanTree(item.m_strPath)) {
      const CString path = file.FullName();
      // The settings database is already listed under its own kind, and a folder scan that meets
      // it would add it a second time. With none chosen, settingsDB is empty and no found path
      // equals it.
      if (path != settingsDB) files.emplace_back(static_cast<ULONGLONG>(item.m_nKind), path);
    }
  }
}

void CRKPaG::AddCacheFiles(FileList& files) {
  WriteProtocolLine(u"Database cache folders:");
  for (const auto& [database, cache] : m_DatabaseCaches) {
    CString folder = cache.m_strCacheFolder;
    CString line;
    if (folder.IsEmpty()) {
      // Uses find because the index operator would insert an empty entry, and AppendOriginalData
      // later stores this map in the package.
      const auto fallback = m_AppFolderMap.find(kCreateCacheFolderKey);
      folder = fallback != m_AppFolderMap.end() ? fallback->second : CString();
      line.Format(u"Warning: Database cache folder not found for database %s. Falling back to %s", database.GetString(),
                  folder.GetString());
      WriteProtocolLine(line);
    }
    VXFileSystem::AppendBackslash(folder);
    // Each database's previews lie in a subfolder named by its ID: the folder D:\Cache and the ID
    // ab12 give D:\Cache\ab12.
    folder += cache.m_strID;
    line.Format(u"  %s: %s", database.GetString(), folder.GetString());
    WriteProtocolLine(line);
    {
      // The lock ends with this block, before ScanTree below takes the same mutex.
      std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
      m_RunSummary.m_CacheFolders[database] = folder;
    }
    for (const VXFSFile& file : ScanTree(folder)) files.emplace_back(pag::etFolderCache, file.FullName());
  }
}

void CRKPaG::WriteTotals(const FileList& files) {
  std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
  CString line;
  line.Format(u"Total number of folders to process: %s",
              NumberText(static_cast<ULONGLONG>(m_RunSummary.m_dwFoldersToProcess)).GetString());
  WriteProtocolLine(line);
  for (const SFolderInfo& folder : m_OriginalData.m_Folders) {
    line.Format(u"  '%s' [%X / %I64X]", folder.m_strPath.GetString(), folder.m_dwEmpty, folder.m_nAttributes);
    WriteProtocolLine(line);
  }
  m_RunSummary.m_dwFilesToProcess = static_cast<DWORD>(files.size());
  line.Format(u"Total number of files to process: %s", NumberText(static_cast<ULONGLONG>(files.size())).GetString());
  WriteProtocolLine(line);
  for (const auto& [kind, path] : files) {
    ULONGLONG size = 0;
    // A file whose size cannot be read stays in the list and in the file count, but adds nothing
    // to the sizes or to the cache file count.
    if (!VXFileSystem::GetFileSize(path, size)) continue;
    m_RunSummary.m_nTotalSize += size;
    // Cache files count in both sums: files of 100 and 200 bytes and a cache file of 50 give a
    // total of 350, a cache size of 50 and a cache count of 1.
    if (kind != pag::etFolderCache) continue;
    ++m_RunSummary.m_dwCacheFileCount;
    m_RunSummary.m_nCacheSize += size;
  }
  WriteProtocolLine(u"Total size: " + VXNLS::Instance().FormatFileSize(m_RunSummary.m_nTotalSize));
}
// ----

// ---- writing
void CRKPaG::WritePackage(const FileList& files) {
  if (m_error || m_abort) return;
  CString creator;
  creator.Format(u"Quelltar Pack & Go %s", m_strVersion.GetString());
  if (!m_package->Create(m_RunSummary.m_strPackageFile, creator, nullptr)) {
    m_error = true;
    WriteProtocolLine(u"Error: Failed to create package file.");
    return;
  }
  AppendOriginalData();
  if (m_error || m_abort) return;
  Notify(eNoticePacking, 0);
  Notify(eNoticeOverallCount, static_cast<int>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    SetCurrentItem(files[i].second);
    PackFile(files[i].second, files[i].first);
    Notify(eNoticeOverallProgress, static_cast<int>(i));
    // The first file that cannot be added ends the packing, since FinishPackage deletes an
    // incomplete package anyway.
    if (m_error || m_abort) return;
  }
}

void CRKPaG::AppendOriginalData() {
  // The folder list in the record was filled by ScanTree, so GatherFiles must have run before the
  // record is stored.
  m_OriginalData.m_FolderMap = m_AppFolderMap;
  CRKMemFile stream(false, kCreateOriginalDataStreamSize, kCreateOriginalDataStreamSize);
  stream.Create(u"", false, kCreateOriginalDataStreamSize, kCreateOriginalDataStreamSize);
  m_OriginalData.Store(stream);
  if (m_package->AppendData(stream, kOriginalDataPacket, nullptr, 0, false, nullptr)) return;
  const CString error = GetPackageErrorText(m_package->GetErrorCode());
  m_error = true;
  CString line;
  line.Format(u"Error: Failed to add data packet: %s", error.GetString());
  WriteProtocolLine(line);
  // The text names what could not be added and why: here the record's packet.
  SetAddFailure(kOriginalDataPacket, error);
}

void CRKPaG::PackFile(const CString& path, ULONGLONG kind) {
  GuardedStep(__LINE__, RK_SOURCE_FILE, [&] {
    SPacketHeader header;
    CString line;
    if (m_package->AppendFile(path, nullptr, kind, &header)) {
      // The lower bound of 1 keeps an empty file from dividing by zero. The figure is the share
      // that remains: 2000 bytes stored as 500 give 25%, whereas FinishPackage reports the share
      // saved, 75 for the same sizes.
      const double original = std::max(1.0, static_cast<double>(header.ullOriginalSize));
      line.Format(u"Added file %s (%s%%)", path.GetString(),
                  NumberText(static_cast<double>(header.ullStoredSize) * 100.0 / original).GetString());
      WriteProtocolLine(line);
      return;
    }
    m_error = true;
    const CString error = GetPackageErrorText(m_package->GetErrorCode());
    line.Format(u"Error: Failed to add file '%s' : %s", path.GetString(), error.GetString());
    WriteProtocolLine(line);
    SetAddFailure(path, error);
  });
}

void CRKPaG::SetAddFailure(const CString& path, const CString& error) {
  CString text = CPAGResManager::Instance()->GetString(u"VXR_ERRMSG_FRM_FILEADD");
  text.Replace(u"{0}", path);
  text.Replace(u"{1}", error);
  m_strLastError = text;
  m_error = true;
}

// Old packages go only once the new one has been shown to open: a pack
// that fails must leave the user the packages there were.
void CRKPaG::PurgeAfterPacking() {
  VXPackage probe(m_log);
  // The probe opens the file by name, which is why FinishPackage closes m_package first. If it
  // fails, m_error makes FinishPackage delete the new package, and the old ones have not been
  // touched.
  if (!probe.Open(m_RunSummary.m_strPackageFile, true)) {
    const CString error = GetPackageErrorText(probe.GetErrorCode());
    CString line;
    line.Format(u"Error: The package file cannot be opened: %s", error.GetString());
    WriteProtocolLine(line);
    m_strLastError = error;
    m_error = true;
    return;
  }
  probe.Close();
  m_strPurgeSpares = m_RunSummary.m_strPackageFile;
  PurgePackages();
  // An exception from PurgePackages would skip this line; CreatePackage therefore empties the
  // member again at the start of a run.
  m_strPurgeSpares.Empty();
}

bool CRKPaG::FinishPackage(bool succeeded) {
  // Closed before anything else, because the steps below open the file again, read its size or
  // delete it.
  m_package->Close();
  if (succeeded && (m_RunSettings.m_dwFlags & pag::eRunPurgeOldPackages) != 0) {
    PurgeAfterPacking();
    // A failed probe or purge turns the run into a failure, and the new package is then deleted
    // below.
    succeeded = !m_error;
  }
  std::unique_lock<std::mutex> guard(m_RunSummary.m_lock);
  const CString packageFile = m_RunSummary.m_strPackageFile;
  ULONGLONG packageSize = 0;
  VXFileSystem::GetFileSize(packageFile, packageSize);
  const auto total = static_cast<long long>(std::max<ULONGLONG>(1, m_RunSummary.m_nTotalSize));
  // Whole percent saved: 250 bytes from 1000 give 100 - 25 = 75. A package larger than its files,
  // 1200 from 1000, gives -20, which is stored as 0. The total is at least 1, so a run without any
  // file sizes does not divide by zero.
  const long long ratio = 100 - static_cast<long long>(packageSize) * 100 / total;
  m_RunSummary.m_nPackageSize = packageSize;
  m_RunSummary.m_dCompressionRatio = static_cast<double>(std::max<long long>(0, ratio));
  const double ratioValue = m_RunSummary.m_dCompressionRatio;
  // Released before the protocol lines and the deletion, which use the copies taken above.
  guard.unlock();
  if (succeeded) {
    WriteProtocolLine(u"Successfully completed.");
    WriteProtocolLine(u"Overall compression ratio: " + NumberText(ratioValue) + u"%");
    return true;
  }
  WriteProtocolLine(u"Failed or aborted by user.");
  // CreatePackage chooses no file name when the output folder fails, so there may be nothing to
  // delete.
  if (packageFile.IsEmpty()) return false;
  ::DeleteFileW(packageFile);
  CString line;
  line.Format(u"Package file '%s' deleted.", packageFile.GetString());
  WriteProtocolLine(line);
  return false;
}
// ----

CString CRKPaG::NumberText(double value) const {
  return VXNLS::Instance().Formatter().Number(value, kCreateNumberLocale);
}

// With overloads for double and ULONGLONG, a DWORD argument would be ambiguous, so callers such as
// WriteTotals cast their counts first.
CString CRKPaG::NumberText(ULONGLONG value) const {
  return VXNLS::Instance().Formatter().Number(static_cast<unsigned __int64>(value), kCreateNumberLocale);
}
