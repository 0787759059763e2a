// The diagnosis checks of the catalogue: files, folders, categories and
// collections made to agree with each other. Ids to remove are collected
// during a walk and removed after it, so that no walk loses what it iterates.
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"

namespace {

// Engine calls answer 10001 for success, not 0, so results have to be compared with this value and
// cannot be tested as true or false.
constexpr DWORD kDiagCatalogSuccess = 10001;
// The recursive walk over a category's children answers this for a circular reference, which
// CheckGroups reports as a warning, not an error.
constexpr DWORD kDiagCatalogCycle = 15014;
constexpr DWORD kDiagCatalogDDChild = 0x8000;
constexpr DWORD kDiagCatalogKeywordChild = 0x20000;

// The arguments end up in a C-style variable argument list that checks no types. Callers cast ids
// and codes to ULONG to match %lu and pass strings as GetString pointers; a CString object must
// not be passed.
template <typename... Args>
CString DiagCatalogText(const char16_t* format, const Args&... args) {
  CString text;
  text.Format(format, args...);
  return text;
}

// A linear search, so the list need not be sorted. The cost grows with the list: CheckFiles
// searches the whole file list of a folder for each file in it.
bool DiagCatalogHas(const std::vector<UINT>& ids, UINT id) {
  for (const UINT each : ids)
    if (each == id) return true;
  return false;
}

// Changes the list in place and keeps the order of the rest. With 7 marked, 4, 7, 9 becomes 4, 9;
// an id that stands in the list twice loses both entries.
void DiagCatalogDrop(std::vector<UINT>& ids, const CBitVector& marked) {
  std::vector<UINT> kept;
  kept.reserve(ids.size());
  for (const UINT id : ids)
    if (!marked.Test(id)) kept.push_back(id);
  ids.swap(kept);
}

// The records that did not load when the database opened are not in the
// catalogue, but their rows are: they join the walk in id order, fail to
// load there and are removed with the other problem records.
void DiagCatalogWithUnreadable(std::vector<UINT>& ids, const std::vector<UINT>& unreadable) {
  std::vector<UINT> all;
  all.reserve(ids.size() + unreadable.size());
  // set_union needs both lists in ascending order and yields an id found in both once: 1, 3, 5 and
  // 3, 4 give 1, 3, 4, 5.
  std::set_union(ids.begin(), ids.end(), unreadable.begin(), unreadable.end(), std::back_inserter(all));
  ids.swap(all);
}

}  // namespace

// ---- files

void CRKEngine5Diagnosis::CheckFiles() {
  // Works from the file's side: each file must load, its folder must load, and that folder must
  // list the file. A missing link is added; a file that cannot be given one is removed after the
  // walk. CheckFolders later tests the same link from the folder's side.
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckFiles", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventFilesBegin);
  // Becomes the first number of the end event: 0 when problems were noted, 1 otherwise.
  bool problems = false;
  WriteString(u"\r\nChecking files:\r\n");
  {
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKEngine5Diagnosis::CheckFiles", __LINE__);
    if (transaction.BeginTrans()) {
      std::vector<UINT> files;
      m_engine->GetFiles(files);
      DiagCatalogWithUnreadable(files, m_engine->Catalog().UnreadableFiles());
      std::vector<UINT> problemFiles;
      for (size_t i = 0; i < files.size(); ++i) {
        // Asks the callback at every fiftieth file, starting with the first: 120 files give ticks
        // at 0, 50 and 100. The break leaves only this loop, and the removal below still takes
        // place.
        if (i % 50 == 0 && !Tick()) break;
        const UINT id = files[i];
        CRKCatFile5 file;
        DWORD result = m_engine->Catalog().LookupFile(id, file);
        // Ids added from the unreadable list are expected to end up here, which is how their rows
        // come to be removed.
        if (result != kDiagCatalogSuccess) {
          WriteString(DiagCatalogText(u"    Warning: Failed to load file [%lu] with error %lu\r\n", static_cast<ULONG>(id),
                                      static_cast<ULONG>(result)));
          AddWarning();
          problems = true;
          problemFiles.push_back(id);
          continue;
        }
        const UINT folderId = file.Properties().FolderId;
        CRKFolder5 folder;
        result = m_engine->GetFolder(folderId, &folder);
        // Without a loadable folder there is nothing to link the file to, so the file itself goes
        // on the removal list.
        if (result != kDiagCatalogSuccess) {
          WriteString(DiagCatalogText(u"    Warning: Failed to load folder [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(folderId), static_cast<ULONG>(result)));
          AddWarning();
          problems = true;
          problemFiles.push_back(id);
          continue;
        }
        if (DiagCatalogHas(folder.Files(), id)) continue;
        WriteString(DiagCatalogText(u"    Warning: Folder [%lu] has no link for file %lu. Correcting.\r\n",
                                    static_cast<ULONG>(folderId), static_cast<ULONG>(id)));
        AddWarning();
        problems = true;
        // The folder is a local copy, so the added link counts only once SetFolder has stored it.
        folder.AddFile(id);
        result = m_engine->SetFolder(&folder, CRKEngine5::eFolderUpdateFiles);
        if (result != kDiagCatalogSuccess) {
          WriteString(DiagCatalogText(u"    Error: Failed to store folder [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(folderId), static_cast<ULONG>(result)));
          AddError();
          // The link could not be stored, so the file would stay unreachable from its folder; it
          // is removed instead. Each branch of the loop adds an id at most once, so no file is
          // removed twice.
          problemFiles.push_back(id);
        }
      }
      // Also after an abort: what was found is removed and the sort arrays purged.
      if (!problemFiles.empty()) {
        WriteString(u"\r\n    Warning: Removing problem files from database\r\n");
        for (const UINT id : problemFiles) {
          const DWORD result = m_engine->RemoveFile(id, true, true);
          if (result == kDiagCatalogSuccess) continue;
          WriteString(DiagCatalogText(u"    Error: Failed to remove file [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(id), static_cast<ULONG>(result)));
          AddError();
          problems = true;
        }
      }
      WriteString(u"    Performing sort array maintenance:\r\n");
      // Runs after the removals, so that the sort arrays are purged against the files that remain.
      m_engine->PurgeSortArrays();
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventFilesEnd, problems ? 0 : 1);
}

// ---- folders

void CRKEngine5Diagnosis::CheckFolders() {
  // Takes each folder through four steps: load it, check the link to its parent, check its files,
  // check its child folders. Unloadable folders and duplicate files are only noted on the way and
  // removed after the walk.
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckFolders", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventFoldersBegin);
  bool problems = false;
  WriteString(u"\r\nChecking folders:\r\n");
  {
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKEngine5Diagnosis::CheckFolders", __LINE__);
    if (transaction.BeginTrans()) {
      std::vector<UINT> folders;
      m_engine->GetFolders(folders);
      DiagCatalogWithUnreadable(folders, m_engine->Catalog().UnreadableFolders());
      std::vector<UINT> problemFolders;
      std::vector<UINT> duplicateFiles;
      // Shared by the failure branches below. The format must take two %lu values, first the id
      // and then the result code.
      auto storeFailed = [&](const char16_t* format, UINT id, DWORD result) {
        WriteString(DiagCatalogText(format, static_cast<ULONG>(id), static_cast<ULONG>(result)));
        AddError();
        problems = true;
      };
      for (const UINT folderId : folders) {
        // The flag is tested first because the inner loops can abort too; the callback is then not
        // asked again.
        if (m_aborted || !Tick()) break;
        CRKFolder5 folder;
        DWORD result = m_engine->GetFolder(folderId, &folder);
        if (result != kDiagCatalogSuccess) {
          WriteString(DiagCatalogText(u"    Warning: Failed to load folder [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(folderId), static_cast<ULONG>(result)));
          AddWarning();
          problems = true;
          problemFolders.push_back(folderId);
          continue;
        }
        const CString path(folder.URI().WindowsPath().c_str());
        WriteString(DiagCatalogText(u"    [%06lu] %s (%s '%s')\r\n", static_cast<ULONG>(folderId), path.GetString(),
                                    VXFileSystem::FormatVolumeSerialNumber(folder.MediaSerialDW()).GetString(),
                                    folder.MediaID().GetString()));
        WriteString(DiagCatalogText(u"      Files:          %s\r\n",
                                    FormatCount(static_cast<__int64>(folder.Files().size())).GetString()));
        WriteString(DiagCatalogText(u"      Child Folders:  %s\r\n",
                                    FormatCount(static_cast<__int64>(folder.Children().size())).GetString()));

        // The parent link.
        if (folder.ParentFolder() != 0) {
          // Parent id 0 stands for a root folder, which has no parent link to check.
          const UINT parentId = folder.ParentFolder();
          CRKFolder5 parent;
          result = m_engine->GetFolder(parentId, &parent);
          if (result == kDiagCatalogSuccess) {
            // Here the folder's own record names a parent that exists, so only the parent's child
            // list needs the missing entry.
            if (!DiagCatalogHas(parent.Children(), folderId)) {
              WriteString(DiagCatalogText(u"    Warning: Parent folder [%lu] contains no link for folder [%lu]. "
                                          u"Correcting.\r\n",
                                          static_cast<ULONG>(parentId), static_cast<ULONG>(folderId)));
              AddWarning();
              parent.AddChild(folderId);
              result = m_engine->SetFolder(&parent, CRKEngine5::eFolderUpdateChildren);
              if (result != kDiagCatalogSuccess)
                storeFailed(u"    Error: Failed to update parent folder [%lu] with error %lu\r\n", parentId, result);
            }
          } else {
            WriteString(DiagCatalogText(u"    Warning: Failed to load parent folder [%lu] with error %lu. Looking up "
                                        u"parent or promoting folder to root.\r\n",
                                        static_cast<ULONG>(parentId), static_cast<ULONG>(result)));
            AddWarning();
            problems = true;
            CString own = path;
            VXFileSystem::RemoveBackslash(own);
            const int slash = own.ReverseFind(u'\\');
            // No backslash gives -1 and a leading one gives 0. Either way no parent path is left,
            // so the folder becomes a root.
            if (slash <= 0) {
              folder.ParentFolder() = 0;
              result = m_engine->SetFolder(&folder, CRKEngine5::eFolderUpdateGeneral);
              if (result != kDiagCatalogSuccess)
                storeFailed(u"    Error: Failed to update folder [%lu] with error %lu\r\n", folderId, result);
            } else {
              // The medium's id and serial number go into the lookup along with the path, because
              // the same path can exist on several volumes.
              const UINT found = m_engine->GetFolderOid(own.Left(slash), folder.MediaID().GetString(),
                                                        static_cast<ULONG>(folder.MediaSerialDW()));
              CRKFolder5 newParent;
              if (found != 0 && m_engine->GetFolder(found, &newParent) == kDiagCatalogSuccess) {
                newParent.AddChild(folderId);
                result = m_engine->SetFolder(&newParent, CRKEngine5::eFolderUpdateChildren);
                if (result != kDiagCatalogSuccess) {
                  // The repair of this folder ends with its new parent.
                  storeFailed(u"    Error: Failed to update parent folder [%lu] with error %lu\r\n", found, result);
                } else {
                  // Set only after the new parent's child list has been stored, so that a failure
                  // there does not leave this folder pointing to a parent that does not list it.
                  folder.ParentFolder() = found;
                  result = m_engine->SetFolder(&folder, CRKEngine5::eFolderUpdateGeneral);
                  if (result != kDiagCatalogSuccess)
                    storeFailed(u"    Error: Failed to update folder [%lu] with error %lu\r\n", folderId, result);
                }
              }
            }
          }
        }

        // The files: loadable, unique by exact name, linked to this folder.
        {
          CBitVector marked;
          bool anyMarked = false;
          std::set<std::u16string> names;
          // A copy, so the loop does not depend on the folder's own list staying unchanged.
          const std::vector<UINT> files = folder.Files();
          for (size_t i = 0; i < files.size(); ++i) {
            if (i % 50 == 0 && !Tick()) break;
            const UINT fileId = files[i];
            CRKCatFile5 file;
            result = m_engine->Catalog().LookupFile(fileId, file);
            if (result != kDiagCatalogSuccess) {
              WriteString(DiagCatalogText(u"    Warning: Failed to load file [%lu] with error %lu\r\n",
                                          static_cast<ULONG>(fileId), static_cast<ULONG>(result)));
              AddWarning();
              problems = true;
              // Only the link is dropped from this folder; no file record is removed in this
              // branch.
              marked.Set(fileId);
              anyMarked = true;
              continue;
            }
            const std::u16string name(file.Properties().Name.GetString());
            // The insert fails when the name is already in the set, so the first file with a name
            // stays and later ones count as duplicates. The comparison is exact: IMG.jpg and
            // img.jpg are two names.
            if (!names.insert(name).second) {
              WriteString(DiagCatalogText(u"    Error: File [%lu] is a duplicate. There is more than one file link for "
                                          u"the physical file %s. Removing duplicates.\r\n",
                                          static_cast<ULONG>(fileId), file.Properties().Name.GetString()));
              AddError();
              problems = true;
              // Noted for removal of the whole record after the walk, unlike marked files, which
              // only lose their entry in this folder.
              duplicateFiles.push_back(fileId);
              continue;
            }
            // The folder that lists the file wins over the folder id in the file's record.
            // CheckFiles has already added missing entries from the other side.
            if (file.Properties().FolderId != folderId) {
              WriteString(DiagCatalogText(u"    Warning: File [%lu] has a wrong folder link. Correcting.\r\n",
                                          static_cast<ULONG>(fileId)));
              file.Properties().FolderId = folderId;
              result = m_engine->SetFile(&file, true, 0);
              if (result != kDiagCatalogSuccess) {
                storeFailed(u"    Error: Failed to store file [%lu] with error %lu\r\n", fileId, result);
                // The file's record could not be changed to name this folder, so the folder gives
                // up its entry and the two no longer contradict each other.
                marked.Set(fileId);
                anyMarked = true;
              }
            }
          }
          // Folders without marked files are not written again.
          if (anyMarked) {
            std::vector<UINT> kept = folder.Files();
            DiagCatalogDrop(kept, marked);
            folder.SetFiles(std::move(kept));
            result = m_engine->SetFolder(&folder, CRKEngine5::eFolderUpdateFiles);
            if (result != kDiagCatalogSuccess)
              storeFailed(u"    Error: Failed to store folder [%lu] with error %lu\r\n", folderId, result);
          }
        }
        // An abort in the file loop ends the walk here, after the links marked so far have been
        // dropped. The removals below still run.
        if (m_aborted) break;

        // The child folders: loadable and linked back to this folder.
        {
          CBitVector marked;
          bool anyMarked = false;
          const std::vector<UINT> children = folder.Children();
          for (size_t i = 0; i < children.size(); ++i) {
            // Asks the callback more often than the file loop, at every tenth child.
            if (i % 10 == 0 && !Tick()) break;
            const UINT childId = children[i];
            CRKFolder5 child;
            result = m_engine->GetFolder(childId, &child);
            if (result != kDiagCatalogSuccess) {
              WriteString(DiagCatalogText(u"    Warning: Failed to load child folder [%lu] with error %lu\r\n",
                                          static_cast<ULONG>(childId), static_cast<ULONG>(result)));
              AddWarning();
              problems = true;
              marked.Set(childId);
              anyMarked = true;
              continue;
            }
            // Follows the rule used for files: the folder listing the child wins, and the child's
            // own parent link is rewritten. If that cannot be stored, the entry is dropped from
            // this folder.
            if (child.ParentFolder() != folderId) {
              WriteString(DiagCatalogText(u"    Warning: Folder [%lu] has a wrong parent folder link. Correcting.\r\n",
                                          static_cast<ULONG>(childId)));
              child.ParentFolder() = folderId;
              result = m_engine->SetFolder(&child, CRKEngine5::eFolderUpdateGeneral);
              if (result != kDiagCatalogSuccess) {
                storeFailed(u"    Error: Failed to update child folder [%lu] with error %lu\r\n", childId, result);
                marked.Set(childId);
                anyMarked = true;
              }
            }
          }
          if (anyMarked) {
            WriteString(u"\r\n    Warning: Removing problem child folders from folder\r\n");
            // The folder as stored now: the file repair above may have changed it.
            CRKFolder5 current;
            // If the folder cannot be loaded again, the copy in hand is used.
            if (m_engine->GetFolder(folderId, &current) == kDiagCatalogSuccess) folder = current;
            // Children gives access to the folder's own list, so the drop changes the record
            // directly; the file list above goes through a copy and SetFiles.
            DiagCatalogDrop(folder.Children(), marked);
            result = m_engine->SetFolder(&folder, CRKEngine5::eFolderUpdateChildren);
            if (result != kDiagCatalogSuccess)
              storeFailed(u"    Error: Failed to update folder [%lu] with error %lu\r\n", folderId, result);
          }
        }
      }
      if (!problemFolders.empty()) {
        WriteString(u"\r\n    Warning: Removing problem folders from database\r\n");
        // Safe to change the folder tree now, since the loop over the folder ids has ended.
        for (const UINT id : problemFolders) {
          const DWORD result = m_engine->RemoveFolder(id, false);
          if (result != kDiagCatalogSuccess)
            storeFailed(u"   Error:  Failed to remove folder [%lu] with error %lu\r\n", id, result);
        }
      }
      if (!duplicateFiles.empty()) {
        WriteString(u"\r\n    Warning: Removing problem files from database\r\n");
        for (const UINT id : duplicateFiles) {
          const DWORD result = m_engine->RemoveFile(id, true, true);
          if (result != kDiagCatalogSuccess)
            storeFailed(u"    Error: Failed to remove file [%lu] with error %lu\r\n", id, result);
        }
      }
      // Comes last, when the links are repaired and the removals are done, and also after an
      // abort, which only leaves the walk.
      m_engine->Catalog().ReconnectFolders();
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventFoldersEnd, problems ? 0 : 1);
}

// ---- categories

void CRKEngine5Diagnosis::CheckGroups() {
  // Each category goes through its sort sequence, parent link, flags, alias, descendants, assigned
  // files and children. Repairs are stored as they are found, and later steps work on the same
  // corrected record. Categories that do not load are removed after the walk.
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckGroups", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventGroupsBegin);
  bool problems = false;
  WriteString(u"\r\nChecking categories:\r\n");
  {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, true, u"CRKEngine5Diagnosis::CheckGroups", __LINE__);
    if (transaction.BeginTrans()) {
      CRKCatalog& catalog = m_engine->Catalog();
      CBitVector allFiles;
      // Taken once, after the file and folder checks have removed their problem files, so
      // references to those files are found below as well.
      m_engine->GetFiles(allFiles);
      CBitVector groupSet;
      catalog.GetGroups(groupSet);
      std::vector<UINT> groups;
      // The walk runs over a list of ids fixed at the start, so storing categories on the way does
      // not disturb it.
      groupSet.Convert(groups);
      const UINT builder = m_engine->GetBuilderGroupOid();
      const UINT keywords = m_engine->GetKeywordsGroupOid();
      std::vector<UINT> problemGroups;
      // The id serves only the message; the record to store is the one passed in, which is either
      // the category in hand or its parent.
      auto store = [&](const CRKGroup5& group, UINT id) {
        const DWORD result = m_engine->SetGroup(&group, 0, 0);
        if (result == kDiagCatalogSuccess) return true;
        WriteString(DiagCatalogText(u"    Error: Failed to update group [%lu] with error %lu\r\n",
                                    static_cast<ULONG>(id), static_cast<ULONG>(result)));
        AddError();
        problems = true;
        return false;
      };
      for (const UINT id : groups) {
        if (m_aborted || !Tick()) break;
        CRKGroup5 group;
        DWORD result = m_engine->GetGroup(id, &group);
        if (result != kDiagCatalogSuccess) {
          WriteString(DiagCatalogText(u"    Warning: Failed to load category [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(id), static_cast<ULONG>(result)));
          AddWarning();
          problems = true;
          problemGroups.push_back(id);
          continue;
        }

        // The sort sequence of the special categories is fixed.
        int expected = 0;
        bool fixed = true;
        if (id == CRKGroup5::kRootId)
          expected = -1;
        else if (id == builder)
          expected = -2;
        else if (id == keywords)
          expected = -3;
        else
          fixed = false;
        // The root, builder and keywords categories must carry exactly -1, -2 and -3; all others
        // need 0 or more. The builder with 0 is set back to -2, an ordinary category with -2
        // becomes 0, and one with 7 stays as it is.
        if (fixed ? group.SortSequence() != expected : group.SortSequence() < 0) {
          WriteString(DiagCatalogText(u"    Warning: Invalid sort sequence for group [%lu]\r\n", static_cast<ULONG>(id)));
          group.SortSequence() = expected;
          store(group, id);
        }

        // The parent link.
        if (group.Parent() != 0) {
          const UINT parentId = group.Parent();
          CRKGroup5 parent;
          result = m_engine->GetGroup(parentId, &parent);
          if (result == kDiagCatalogSuccess) {
            if (!DiagCatalogHas(parent.Children(), id)) {
              WriteString(DiagCatalogText(u"    Warning: Parent category [%lu] has no child entry for category [%lu]. "
                                          u"Adding entry.\r\n",
                                          static_cast<ULONG>(parentId), static_cast<ULONG>(id)));
              AddWarning();
              problems = true;
              // The category's own link is right, so the correction goes into the parent's record,
              // and it is the parent that is stored.
              parent.AddChild(id);
              store(parent, parentId);
            }
          } else {
            CString name;
            // The tick count in hexadecimal helps to keep the name apart from others on the top
            // level: Birds at tick 1715004 becomes ERR_Birds_1A2B3C.
            name.Format(u"ERR_%s_%I64X", group.Name().GetString(),
                        static_cast<unsigned __int64>(::GetTickCount64()));
            WriteString(DiagCatalogText(u"    Warning: Parent category [%lu] for category [%lu] not found with error "
                                        u"%lu. Moving category to top-level as %s.\r\n",
                                        static_cast<ULONG>(parentId), static_cast<ULONG>(id),
                                        static_cast<ULONG>(result), name.GetString()));
            AddWarning();
            problems = true;
            group.Name() = name;
            group.Parent() = 0;
            // Clears the child flags together with the parent, so the test for child categories on
            // the top level below finds nothing more to correct here.
            group.Flags() = 0;
            store(group, id);
          }
        }

        // Children of data-driven and keyword categories never stand on the top level.
        if (group.Parent() == 0 && (group.Flags() & (kDiagCatalogDDChild | kDiagCatalogKeywordChild))) {
          // A category with both flags gets the data-driven message.
          if (group.Flags() & kDiagCatalogDDChild)
            WriteString(DiagCatalogText(u"    Error: Data-driven child category on top-level [%lu]. Converting to "
                                        u"normal category\r\n",
                                        static_cast<ULONG>(id)));
          else
            WriteString(DiagCatalogText(u"    Error: @Keyword child category on top-level [%lu]. Converting to normal "
                                        u"category\r\n",
                                        static_cast<ULONG>(id)));
          // Clears all the flags, not just the two tested, which makes it an ordinary category.
          group.Flags() = 0;
          store(group, id);
        }

        // The report.
        CString fullName;
        // Read after the repairs above, so the report shows the category under a name it may just
        // have been given.
        m_engine->GetFullGroupName(id, fullName);
        WriteString(DiagCatalogText(u"    [%06lu] %s\r\n", static_cast<ULONG>(id), fullName.GetString()));
        WriteString(DiagCatalogText(u"      Children:          %s\r\n",
                                    FormatCount(static_cast<__int64>(group.Children().size())).GetString()));
        CBitVector assigned;
        group.GetFiles(catalog, assigned);
        WriteString(DiagCatalogText(u"      Assigned files:    %s\r\n",
                                    FormatCount(static_cast<__int64>(assigned.Count())).GetString()));
        CBitVector calculated;
        // A failed calculation is only written to the report: it counts neither as an error nor as
        // a warning, because the cause is usually the category's own expression.
        result = group.Calculate(catalog, calculated, false);
        if (result == kDiagCatalogSuccess)
          WriteString(DiagCatalogText(u"      Calculated files:  %s\r\n",
                                      FormatCount(static_cast<__int64>(calculated.Count())).GetString()));
        else
          WriteString(DiagCatalogText(u"      Calculated files:  Failed to calculate with error %lu. Most likely this "
                                      u"is caused by an invalid category expression or setup.\r\n",
                                      static_cast<ULONG>(result)));

        // The alias.
        if (group.Alias() != 0 && m_engine->GetGroup(group.Alias(), nullptr) != kDiagCatalogSuccess) {
          WriteString(u"      Error: Alias does not exist. Resetting alias to 0\r\n");
          // Alias 0 means none. The test passes no record to GetGroup, since only the answer about
          // its existence matters.
          group.Alias() = 0;
          store(group, id);
        }

        // The descendants.
        {
          std::vector<UINT> descendants;
          // The list itself is not used; the call is made for its result code. A circular
          // reference is reported but left in place.
          result = m_engine->GetGroupChildrenRecursive(id, descendants);
          if (result == kDiagCatalogCycle) {
            WriteString(u"      Warning: Category has a circular reference.\r\n");
            AddWarning();
          } else if (result != kDiagCatalogSuccess) {
            WriteString(DiagCatalogText(u"      Error: Retrieving category children recursively: %lu.\r\n",
                                        static_cast<ULONG>(result)));
            AddError();
            problems = true;
          }
        }

        // Assigned files the catalogue no longer has.
        {
          CBitVector current;
          group.GetFiles(catalog, current);
          // Keeps the ids found in both sets: 2, 5, 9 assigned and 5 gone from the catalogue
          // leaves 2, 9. The two sets then differ, and only in that case is the category written.
          CBitVector kept(current);
          kept &= allFiles;
          if (!(kept == current)) {
            WriteString(u"      Warning: Category references non existing files. Correcting.\r\n");
            AddWarning();
            problems = true;
            group.SetFiles(catalog, kept);
            result = m_engine->SetGroup(&group, 0, 0);
            if (result != kDiagCatalogSuccess) {
              WriteString(DiagCatalogText(u"    Error: Failed to update category with error %lu\r\n",
                                          static_cast<ULONG>(result)));
              AddError();
            }
          }
        }

        // The children: loadable and linked back to this category.
        {
          CBitVector marked;
          bool anyMarked = false;
          const std::vector<UINT> children = group.Children();
          for (const UINT childId : children) {
            // One tick per child here, as each turn may load and store a category. Children marked
            // before an abort are still dropped below.
            if (!Tick()) break;
            CRKGroup5 child;
            result = m_engine->GetGroup(childId, &child);
            if (result != kDiagCatalogSuccess) {
              WriteString(DiagCatalogText(u"    Error: Failed to load child category [%lu] with error %lu\r\n",
                                          static_cast<ULONG>(childId), static_cast<ULONG>(result)));
              AddWarning();
              problems = true;
              marked.Set(childId);
              anyMarked = true;
              continue;
            }
            if (child.Parent() != id) {
              WriteString(DiagCatalogText(u"    Warning: Category [%lu] has a wrong parent category link. "
                                          u"Correcting.\r\n",
                                          static_cast<ULONG>(childId)));
              AddWarning();
              // The category that lists the child wins over the child's own link. If the store
              // fails, the error is counted and the entry stays.
              child.Parent() = id;
              result = m_engine->SetGroup(&child, 0, 0);
              if (result != kDiagCatalogSuccess) {
                WriteString(DiagCatalogText(u"    Error: Failed to update child group [%lu] with error %lu\r\n",
                                            static_cast<ULONG>(childId), static_cast<ULONG>(result)));
                AddError();
                problems = true;
              }
            }
          }
          if (anyMarked) {
            WriteString(u"\r\n    Error: Removing problem child categories from category\r\n");
            CRKGroup5 current;
            // Takes the record as the engine has it now, so that storing the shortened list does
            // not write back an older state. If the load fails, the copy in hand is used.
            if (m_engine->GetGroup(id, &current) == kDiagCatalogSuccess) group = current;
            DiagCatalogDrop(group.Children(), marked);
            result = m_engine->SetGroup(&group, 0, 0);
            if (result != kDiagCatalogSuccess) {
              WriteString(DiagCatalogText(u"    Error: Failed to update category [%lu] with error %lu\r\n",
                                          static_cast<ULONG>(id), static_cast<ULONG>(result)));
              AddError();
              problems = true;
            }
          }
        }
      }
      if (!problemGroups.empty()) {
        WriteString(u"\r\n   Error: Removing problem categories from database\r\n");
        // Removed only after the walk, which by then has also dropped the entries of unloadable
        // children from the categories that list them.
        for (const UINT id : problemGroups) {
          const DWORD result = m_engine->RemoveGroup(id);
          if (result == kDiagCatalogSuccess) continue;
          WriteString(DiagCatalogText(u"    Error: Failed to remove category [%lu] with error %lu\r\n",
                                      static_cast<ULONG>(id), static_cast<ULONG>(result)));
          AddError();
          problems = true;
        }
      }
      // Definitions of data-driven categories whose record is gone.
      db.Execute(
          u"DELETE FROM groupdd WHERE oid IN (SELECT dd.oid FROM groupdd dd LEFT JOIN b4trkc4 c ON c.oid = dd.oid "
          u"WHERE c.oid IS NULL)");
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventGroupsEnd, problems ? 0 : 1);
}

// ---- collections

bool CRKEngine5Diagnosis::CFunctrCheck::operator()(VXGroupBase* group) {
  // The walk starts at the root the collection manager returns, so the groups it passes here are
  // collections and the cast needs no check.
  CRKCollection* collection = static_cast<CRKCollection*>(group);
  CRKCollectionManager* manager = collection->Manager();
  CRKEngine5Diagnosis& diagnosis = *m_diagnosis;
  const int id = collection->ID();
  // Comes before GetOids, so that the ids compared below are current.
  collection->Invalidate(false, false);
  CString name;
  manager->GetQualifiedCollectionName(id, name, u'|', false, false);
  diagnosis.WriteString(DiagCatalogText(u"    [%06d] %s\r\n", id, name.GetString()));
  diagnosis.WriteString(DiagCatalogText(u"      Children: %s\r\n",
                                        FormatCount(static_cast<__int64>(collection->Children().size())).GetString()));
  CBitVector files;
  collection->GetOids(files);
  diagnosis.WriteString(
      DiagCatalogText(u"      Files:    %s\r\n", FormatCount(static_cast<__int64>(files.Count())).GetString()));
  CBitVector kept(files);
  // Leaves the ids the catalogue still has. If nothing was lost the two sets are equal and the
  // collection is not stored.
  kept &= m_files;
  if (!(kept == files)) {
    // A mutable collection holds its ids as data of its own, so stale ones are an error. For the
    // others the set is corrected without a message and invalidated again below.
    const bool mutableSet = (collection->Data().Flags & CRKCollection::eFlagMutable) != 0;
    if (mutableSet) {
      diagnosis.WriteString(u"      Error: Collection contains references non existing files. Correcting.\r\n");
      diagnosis.AddError();
      m_problems = true;
    }
    {
      // Guards the id set against other threads that use the manager. The lock covers just the
      // assignment, so the store and the report are not done while it is held.
      VXCriticalSectionLock lock(&manager->CriticalSection());
      collection->Data().Oids = kept;
    }
    if (!mutableSet) collection->Invalidate(false, false);
    // A failed store shows up in the report but is not counted as an error.
    if (!manager->StoreCollection(id))
      diagnosis.WriteString(u"   Error: Failed to update collection. Check application log file for details\r\n");
  }
  return diagnosis.Tick();
}

void CRKEngine5Diagnosis::CheckCollections() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckCollections", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventCollectionsBegin);
  WriteString(u"\r\nChecking collections:\r\n");
  // Declared outside the block because its m_problems is read for the end event, after the
  // transaction object is gone.
  CFunctrCheck check(this);
  {
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKEngine5Diagnosis::CheckCollections", __LINE__);
    CRKCollection* root = m_engine->CollectionManager().GetRoot();
    // Without a root there is nothing to walk, and the check goes straight to its closing lines.
    if (transaction.BeginTrans() && root) {
      // Must be filled before the walk: compared with an empty set, every collection would lose
      // all of its files.
      m_engine->GetFiles(check.m_files);
      // Every collection is visited, also once the run is aborted.
      root->ForEachGroup(&check);
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventCollectionsEnd, check.m_problems ? 0 : 1);
}
