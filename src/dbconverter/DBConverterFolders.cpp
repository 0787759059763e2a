// CDBConverter::ProcessFoldersAndFile: the folder tree and the files (DBConverter.h).
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "plugincore/VXPlugInManager.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {
constexpr int kFoldersTrackLevel = 5;
// The engine's success code is not zero, so its results must be compared with this value. The
// table functions used below work the other way round and return 0 for success.
constexpr DWORD kFoldersEngineOk = 10001;
constexpr UINT kFoldersFileStep = 50;
constexpr UINT kFoldersThumbStep = 20;
constexpr int kFoldersBookmarkCollection = 2;
// Update hints of SetFolder: the folder's files, its thumbnail.
constexpr UINT kFoldersHintFiles = 8;
constexpr UINT kFoldersHintThumbnail = 0x40;

// A name that joined to its folder stays inside it.
bool FoldersIsPlainName(const CString& name) {
  // The two dot names contain no separator and would pass the search below, so they are refused by
  // name. "photo.jpg" is accepted, "sub\photo.jpg" is not.
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  return name.Find(u'\\') < 0 && name.Find(u'/') < 0;
}

CString FoldersJoin(const CString& folder, const CString& name) {
  // A drive root already ends in a backslash: "C:\" and "a.jpg" give "C:\a.jpg", while "C:\Pics"
  // gets one added and gives "C:\Pics\a.jpg".
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\') return folder + name;
  return folder + u"\\" + name;
}
}  // namespace

// Loads both tables into memory, then adds folders, files, folder thumbnails and bookmarks in that
// order. Each stage looks up new ids in the maps filled before it, m_folderMap by AddFolder and
// m_fileMap by AddFiles, so the order cannot be changed.
void CDBConverter::ProcessFoldersAndFile() {
  CTZLogfileMethodTracker track(m_log, kFoldersTrackLevel, u"CDBConverter::ProcessFoldersAndFile", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Processing files and folders.");
  __int64 count = 0;
  CString error;
  if (const int r = CountOrvida4Table(*m_source, orvida4::kFileTable, count, error); r != 0) {
    WriteLine(Text(u"Failed to load files: [%ld] %s", static_cast<LONG>(r), m_source->GetLastErrorMsg().GetString()));
    m_failed = true;
    return;
  }
  WriteLine(Text(u"\t%I64d files.", count));
  // Has to be stored here, because count is used again for the folders below.
  m_counts.files = static_cast<UINT>(count);
  if (const int r = CountOrvida4Table(*m_source, orvida4::kFolderTable, count, error); r != 0) {
    FailTableLoad(u"Failed to load folders: [%ld] %s", r);
    return;
  }
  WriteLine(Text(u"\t%I64d folders.", count));
  m_counts.folders = static_cast<UINT>(count);
  BeginStep(eStepFoldersAndFiles);

  // Folder records name their children by id, so the tree walk needs all records at hand whatever
  // their order in the table.
  std::map<UINT, SOrvida4Folder> folders;
  std::map<UINT, SOrvida4File> files;
  // Both tables are read while this list is being built, before the loop body first runs. The loop
  // then looks at the results, folders first, and gives up at the first failure.
  for (auto [table, r] : {std::pair{orvida4::kFolderTable, ReadOrvida4Table(*m_source, orvida4::kFolderTable,
                                                                            &ReadOrvida4Folder, folders, *this, error)},
                          std::pair{orvida4::kFileTable, ReadOrvida4Table(*m_source, orvida4::kFileTable,
                                                                          &ReadOrvida4File, files, *this, error)}}) {
    if (r == 0) continue;
    FailTableLoad(table == orvida4::kFileTable ? u"Failed to load files: [%ld] %s" : u"Failed to load folders: [%ld] %s",
                  r);
    return;
  }

  Report(eReportUnits, m_counts.folders);
  Report(eReportPosition, 0);
  for (const auto& [oid, old] : folders) {
    if (m_abort.load()) break;
    // The walk starts at folders without a parent; the others are reached through the child lists
    // inside AddFolder.
    if (old.parentId != 0) continue;
    CRKFolder5 folder;
    AddFolder(old, folders, folder, 0);
  }
  // After a stop the maps may be incomplete, so the stages that depend on them are left out.
  if (!Stopped()) {
    AddFiles(files);
    MapFolderThumbnails(folders);
    ImportBookmarks();
  }
  WriteStepDuration(start);
}

// Adds one folder and then, recursively, its children. The parent goes first because a child needs
// its new id. The result is false once the conversion has failed, which also ends the loops of the
// callers further up.
bool CDBConverter::AddFolder(const SOrvida4Folder& old, const std::map<UINT, SOrvida4Folder>& folders,
                             CRKFolder5& folder, UINT parent) {
  CTZLogfileMethodTracker track(m_log, kFoldersTrackLevel, u"CDBConverter::AddFolder", __LINE__, RK_SOURCE_FILE);
  // A record listing itself, an ancestor or a folder added before as its
  // child would make the walk go round for ever.
  if (m_folderMap.count(old.id) != 0) {
    const CString text = Text(u"Folder [%lu] is listed more than once in the folder tree.", old.id);
    WriteLine(text);
    AddWarning(text);
    // A repeated folder is no failure: the caller gets true and carries on with the next sibling.
    return !m_failed;
  }
  folder.ParentFolder() = parent;
  // The old record holds seconds since 1970; the engine's field takes an OLE date, counted in
  // days.
  folder.LastUpdate() = COleDateTime(static_cast<__time64_t>(old.lastUpdate)).m_dt;
  folder.MediaID() = old.mediaLabel;
  folder.MediaSerial() = old.mediaSerial;
  folder.Comment() = old.description;
  folder.Flags() = old.flags;
  folder.URI() = CRKURI(old.path, old.isFolder);
  // The URI must be set before this line, because a folder without a friendly name is shown under
  // the last name of its URI.
  folder.SetFriendlyName(old.friendlyName.IsEmpty() ? CString(folder.URI().LastName().c_str()) : old.friendlyName);
  const CString path(folder.URI().WindowsPath().c_str());
  WriteLine(Text(u"\t%s", path.GetString()));
  const DWORD r = m_engine->AddFolder(&folder);
  if (r != kFoldersEngineOk) {
    WriteLine(Text(u"Failed to add folder %s [%lu]", path.GetString(), static_cast<UINT>(r)));
    AddError(Text(u"Failed to add folder %s [%lu]", ProtocolMarkupValue(path).GetString(), static_cast<UINT>(r)));
    m_failed = true;
    return false;
  }
  // The new id is read after the engine has accepted the folder. From here on files can find their
  // folder, and a second listing of it is recognised.
  m_folderMap[old.id] = folder.Oid();
  // Kept under the new id for RestoreFolderTimes, which writes the old time back.
  m_folderTimes[folder.Oid()] = folder.LastUpdate();
  Report(eReportOneMore, 0);
  for (const UINT childId : old.childIds) {
    if (m_abort.load()) break;
    const auto child = folders.find(childId);
    // A child id without a record is passed over, and its siblings are still added.
    if (child == folders.end()) continue;
    CRKFolder5 childFolder;
    if (!AddFolder(child->second, folders, childFolder, folder.Oid())) break;
  }
  return !m_failed;
}

// Adds each file to its new folder and records the new id in m_fileMap. Trouble with a single file
// gives a warning and does not fail the conversion.
void CDBConverter::AddFiles(const std::map<UINT, SOrvida4File>& files) {
  WriteLine(u"- Importing files.");
  Report(eReportUnits, m_counts.files);
  Report(eReportPosition, 0);
  UINT withoutFolder = 0;
  UINT i = 0;
  for (auto it = files.begin(); it != files.end(); ++it, ++i) {
    const SOrvida4File& old = it->second;
    // Called on the spot for each file, so that a return inside ends that file alone; the progress
    // report and abort check at the foot of the loop still run.
    [&] {
      const auto newFolder = m_folderMap.find(old.folderId);
      if (newFolder == m_folderMap.end()) {
        WriteLine(Text(u"Failed to find new folder oid for file %lu (old folder oid: %lu)", old.id, old.folderId));
        ++withoutFolder;
        return;
      }
      // A name with a path in it would point the catalogue outside its folder.
      if (!FoldersIsPlainName(old.name)) {
        AddWarning(
            Text(u"File [%lu] '%s' is not added: its name is not a plain file name.", old.id, old.name.GetString()));
        return;
      }
      CRKCatFile5 file(old.name, 0, newFolder->second);
      // A reference into file, so everything written to data up to the AddFile call is stored with
      // the file.
      CRKCatFile5::SData& data = file.Properties();
      VXGUID::GenerateGUID(data.Ltid);
      data.Width = old.width;
      data.Height = old.height;
      data.Bpp = old.bitsPerPixel;
      data.Size = old.fileSize;
      data.CRC = old.checksum;
      // The time from the old record is a first value; readOnDisk replaces it when the file is
      // found on disk.
      data.LastUpdated = COleDateTime(static_cast<__time64_t>(old.modified)).m_dt;
      data.StateFlags = old.stateFlags;
      UINT formatTag = 0;
      CString tag, formatClass;
      if (m_engine->PlugInManager() == nullptr ||
          !m_engine->PlugInManager()->GetFormatTagFromExtension(VXFileSystem::GetExtFromFileName(old.name), formatTag,
                                                                tag, formatClass))
        formatTag = 0;
      data.Format = formatTag;

      // Loaded anew for each file, because the new file id is added to this object and the folder
      // is then stored again.
      CRKFolder5 folder;
      if (m_engine->GetFolder(newFolder->second, &folder) != kFoldersEngineOk) {
        AddWarning(Text(u"Folder [%lu] not found in target database.", newFolder->second));
        return;
      }
      const CString folderPath(folder.URI().WindowsPath().c_str());
      const CString path = FoldersJoin(folderPath, old.name);
      bool found = false;
      VXFSFile info;
      const auto readOnDisk = [&] {
        if (VXFileSystem::GetFileInformationStatic(path, info)) {
          found = true;
          data.LastUpdated = info.UTCLastModified().m_dt;
        }
      };
      // Two sets remember which folders exist, so the disk is asked once per folder. The first
      // file of a folder triggers the directory test; later ones go straight to the file, or skip
      // the disk when the folder is missing.
      if (m_foldersOnline.count(newFolder->second) != 0) {
        readOnDisk();
      } else if (m_foldersMissing.count(newFolder->second) == 0) {
        if (VXFileSystem::DirectoryExistsStatic(folderPath)) {
          m_foldersOnline.insert(newFolder->second);
          readOnDisk();
        } else {
          m_foldersMissing.insert(newFolder->second);
        }
      }
      // An unknown format is worth a warning, but the file is still added, with format 0.
      if (formatTag == 0)
        AddWarning(Text(u"Unknown format for '%s\\%s'.", folderPath.GetString(), old.name.GetString()));
      const DWORD r = m_engine->AddFile(&file);
      if (r != kFoldersEngineOk) {
        AddWarning(Text(u"Failed to add file [%s]: %lu", old.name.GetString(), static_cast<UINT>(r)));
        return;
      }
      // Mapped as soon as the engine has the file. If storing the folder fails below, the file
      // stays mapped, so later steps can still convert its data.
      m_fileMap[old.id] = file.Oid();
      folder.AddFile(file.Oid());
      if (const DWORD stored = m_engine->SetFolder(&folder, kFoldersHintFiles); stored != kFoldersEngineOk)
        AddWarning(Text(u"Failed to update folder [%lu]: %lu", folder.Oid(), static_cast<UINT>(stored)));
      // A file that is not on disk cannot be read by the core work AddFile queued it for.
      if (!found) m_engine->ResetFilePending(file.Oid(), false);
    }();
    if (i % kFoldersFileStep == 0) Report(eReportPosition, i);
    if (m_abort.load()) break;
  }
  Report(eReportPosition, m_counts.files);
  if (withoutFolder != 0)
    AddWarning(Text(u"%lu file(s) skipped because their folder was not converted.", withoutFolder));
}

// Needs both maps complete, since old folder and thumbnail ids are translated here. A folder whose
// thumbnail file was not converted keeps what it has.
void CDBConverter::MapFolderThumbnails(const std::map<UINT, SOrvida4Folder>& folders) {
  WriteLine(u"- Mapping folder thumbnails.");
  if (Stopped()) return;
  Report(eReportUnits, static_cast<LPARAM>(folders.size()));
  Report(eReportPosition, 0);
  UINT n = 0;
  for (auto it = folders.begin(); it != folders.end(); ++it, ++n) {
    const SOrvida4Folder& old = it->second;
    const auto folderId = m_folderMap.find(old.id);
    const auto fileId = m_fileMap.find(old.thumbFileId);
    CRKFolder5 folder;
    // The order of these tests matters: the map entries are used after they are known to exist,
    // and the thumbnail is compared after the folder was loaded. An unchanged thumbnail saves a
    // write.
    if (old.thumbFileId != 0 && folderId != m_folderMap.end() && fileId != m_fileMap.end() &&
        m_engine->GetFolder(folderId->second, &folder) == kFoldersEngineOk && folder.Thumbnail() != fileId->second) {
      folder.Thumbnail() = fileId->second;
      m_engine->SetFolder(&folder, kFoldersHintThumbnail);
    }
    if (n % kFoldersThumbStep == 0) Report(eReportPosition, n);
    if (m_abort.load()) break;
  }
  Report(eReportPosition, static_cast<LPARAM>(folders.size()));
}

// The bookmarks are kept under old file ids, and the target collection takes new ones.
void CDBConverter::ImportBookmarks() {
  WriteLine(u"- Importing bookmarks.");
  if (Stopped() || m_bookmarks.IsEmpty()) return;
  CRKCollection* collection = m_engine->CollectionManager().GetCollection(kFoldersBookmarkCollection, false);
  if (collection == nullptr) return;
  std::vector<UINT> ids;
  // Going through the file map rather than the bookmarks drops files that were not converted. With
  // old file 12 mapped to 3, a mark on 12 puts 3 in the list.
  for (const auto& [oldId, newId] : m_fileMap)
    if (m_bookmarks.Test(oldId)) ids.push_back(newId);
  if (!ids.empty()) collection->AddFiles(ids, true);
}

// Writes back the times AddFolder collected, so it must run after the folders were added. A folder
// that cannot be updated gives a warning, and the loop goes on with the next.
void CDBConverter::RestoreFolderTimes() {
  for (const auto& [folderId, lastUpdate] : m_folderTimes) {
    if (m_abort.load()) break;
    if (const DWORD r = m_engine->SetFolderLastUpdate(folderId, lastUpdate); r != kFoldersEngineOk)
      AddWarning(Text(u"Failed to update folder [%lu]: %lu", folderId, static_cast<UINT>(r)));
  }
}
