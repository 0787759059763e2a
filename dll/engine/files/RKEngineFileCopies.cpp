// Copying files in the catalogue and their data: thumbnail, history,
// transforms, cache image, collections, categories, metadata, attributes
// and annotations travel from the source to the copy.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/history/RKFileHistory.h"
#include "engine/history/RKTimeline.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

// CopyFileW answers with this code when folder and name lead back to the source file. Nothing has
// been removed or copied by then.
constexpr DWORD kFileCopiesOntoItself = 10123;
// Travels with eEventFolderChanged for the folders of a copy, with the same value that
// RaiseFileUpdated sends for a changed file.
constexpr UINT kFileCopiesFolderContent = 8;
// SetQuelltarTags after a copy: name and folder.
constexpr UINT kFileCopiesOwnTags = 3;

}  // namespace

// Works in a fixed order inside one transaction: settle folder and name, remove a file that holds
// the name, create the catalogue record, then let CopyFileData fill it. Commit is reached only
// when the record and its data both succeeded, so each early return leaves the transaction
// uncommitted.
DWORD CRKEngine5::CopyFileW(UINT fileId, UINT targetFolder, UINT& outFile, LPCWSTR newName, ULONG flags) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::CopyFileW", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false,
                                   u"DWORD CRKEngine5::CopyFileW(UINT, UINT, UINT&, LPCWSTR, ULONG)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    CRKCatFile5 source;
    // A missing name and an uncatalogued source end alike in kEngineFailed. CString would turn a
    // null pointer into an empty name, so the check has to stand before the conversion.
    if (m_catalog->LookupFile(fileId, source) != rk::kEngineSuccess || !newName) return rk::kEngineFailed;
    // Folder 0 means the source's own folder. A file "a.jpg" in folder 7, copied to folder 0 as
    // "b.jpg", lands in folder 7; with the name "a.jpg" it is a copy onto itself.
    if (targetFolder == 0) targetFolder = source.Properties().FolderId;
    const CString name(newName);
    if (targetFolder == source.Properties().FolderId && name == source.Properties().Name)
      return kFileCopiesOntoItself;
    bool replaced = false;
    if (const UINT existing = m_catalog->LookupFile(name, targetFolder)) {
      // Names match without regard to case: the source itself under another
      // case is a copy onto itself too, never a file to replace.
      if (existing == fileId) return kFileCopiesOntoItself;
      // The old file goes before the catalogue copies the record, so that the name is free in the
      // target folder. Afterwards nothing in the catalogue tells that a file was replaced, hence
      // the flag for CopyFileData.
      RemoveFile(existing, true, true);
      replaced = true;
    }
    // The copy's last cache update is in its first store, not a second one.
    DWORD result = m_catalog->CopyFileW(fileId, targetFolder, outFile, name, UpdateTimeNow());
    if (result != rk::kEngineSuccess) return result;
    // CopyFileData fills the stamp on the way, through CopyFileTransforms, and reads it again
    // before it tells the timeline about the copy.
    SCopyStamp stamp;
    result = CopyFileData(fileId, outFile, replaced, flags, &stamp);
    if (result != rk::kEngineSuccess) return result;
    // This entry belongs to the source's history and names the copy. The copy's own history is
    // written in CopyFileData.
    if (flags & eCopyHistory) AppendFileHistory(fileId, CRKFileHistoryEvent::eCopied, outFile, nullptr);
    // The copy joins the stack of its source only when the source is in one; stack 0 stands for
    // none.
    if (flags & eCopyStack) {
      ULONG stackFlags = 0, color = 0;
      UINT stack = 0;
      if (m_relationManager->StackGetFileStatus(fileId, stackFlags, stack, color) && stack != 0)
        m_relationManager->StackCreateElement(stack, outFile);
    }
    transaction.Commit();
    return result;
  });
}

// Without a stamp the transforms step uses UpdateFileLastCacheUpdate, and the timeline, if there
// is one, is told of the target by OnFileAdd in any case.
DWORD CRKEngine5::CopyFileData(UINT source, UINT target, bool targetReplaced, ULONG flags) {
  return CopyFileData(source, target, targetReplaced, flags, nullptr);
}

// Expects the target to have its catalogue record already. Called from CopyFileW, it opens its
// transaction inside the caller's. Only the thumbnail step can end the copy early with its own
// code; the codes of the later steps don't change the result.
DWORD CRKEngine5::CopyFileData(UINT source, UINT target, bool targetReplaced, ULONG flags, SCopyStamp* stamp) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::CopyFileData(UINT, UINT, bool, ULONG)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    const DWORD thumb = CopyThumb(source, target);
    if (thumb != rk::kEngineSuccess) return thumb;
    // A new file starts its history with an added event that names the source. A replacing file
    // takes over the source's history instead, provided a history store exists.
    if (!targetReplaced)
      AppendFileHistory(target, CRKFileHistoryEvent::eAdded, source, nullptr);
    else if (m_fileHistory)
      m_fileHistory->CopyHistory(source, target);
    CopyFileTransforms(source, target, stamp);
    if (m_cacheManager) m_cacheManager->CopyCacheImage(source, target);
    // A new target always gets collections and categories. A replaced one gets collections only
    // with eCopyCollections, and categories only if eCopyKeepGroups is absent as well. With both
    // flags set, the collections are copied and the categories are not; with neither, both are
    // left out.
    if (!targetReplaced || (flags & eCopyCollections)) {
      m_collectionManager->OnFileAdd(target);
      m_collectionManager->CopyToCopiedFile(source, target);
      if (!targetReplaced || !(flags & eCopyKeepGroups)) m_catalog->CopyFileGroups(source, target, false, false, false);
    }
    // Announcing the last cache update put the copy into the timeline.
    if (CRKTimeline* timeline = Timeline(); timeline && !(stamp && stamp->timelineHolds)) timeline->OnFileAdd(target);
    // Metabase values and simple database data share one condition, so the two stores are copied
    // or kept together. eCopyKeepMetadata counts only for a replaced target.
    if (!targetReplaced || !(flags & eCopyKeepMetadata)) {
      Metabase().CopyFileValues(source, target, 0, 0);
      m_simpleDB->DataCopy(source, target, 0, 0);
    }
    Metabase().SetQuelltarTags(source, kFileCopiesOwnTags);
    m_relationManager->OnFileAdd(target, 0);
    m_annoManager->CopyContainer(source, target, 0);
    const UINT sourceFolder = GetFileFolder(source);
    const UINT targetFolder = GetFileFolder(target);
    // Views that show the replaced file get a change, others an addition, always under the
    // target's id.
    EQAdd(kEventGroup, targetReplaced ? UINT(eEventFileChanged) : UINT(eEventFileAdded), target, 0, nullptr, nullptr, 0);
    // A copy from folder 7 to folder 9 queues an event for each of them. A copy within folder 7
    // queues just the one for the target folder below.
    if (sourceFolder != targetFolder)
      EQAdd(kEventGroup, eEventFolderChanged, sourceFolder, kFileCopiesFolderContent, nullptr, nullptr, 0);
    EQAdd(kEventGroup, eEventFolderChanged, targetFolder, kFileCopiesFolderContent, nullptr, nullptr, 0);
    transaction.Commit();
    return rk::kEngineSuccess;
  });
}

// All targets succeed or none does: the first failure undoes the targets already handled. An empty
// target list still commits and announces the source's categories.
DWORD CRKEngine5::CopyFileGroups(UINT source, const std::vector<UINT>& targets, bool option, bool withKeywords) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::CopyFileGroups", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(
        &m_db, false, u"DWORD CRKEngine5::CopyFileGroups(UINT, const std::vector<UINT>&, bool, bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    // The categories a copy can change, as they are: a failure puts them back
    // in memory as the rollback puts them back in the file.
    std::vector<UINT> files{source};
    files.insert(files.end(), targets.begin(), targets.end());
    std::vector<UINT> touched;
    // The target files are asked too, since a copy may change categories that only they are in.
    // This has to happen before the first copy, while the records are still the old ones.
    m_catalog->GetFileGroups(files, touched, false, true);
    std::vector<CRKGroup5> saved;
    // A category whose record can't be read is left out of the saved set, so undo doesn't write
    // it.
    for (UINT id : touched) {
      CRKGroup5 record;
      if (m_catalog->LookupGroup(id, record) == rk::kEngineSuccess) saved.push_back(record);
    }
    // The rollback comes first and the saved records are written after it; in the other order the
    // rollback would also take back what UpdateGroup wrote to the database. The code is handed
    // through so that callers can return it directly.
    auto undo = [&](DWORD code) {
      transaction.Rollback();
      for (const CRKGroup5& record : saved) m_catalog->UpdateGroup(record);
      return code;
    };
    for (UINT target : targets) {
      // The source may be listed among its own targets; there is nothing to copy onto itself.
      if (target == source) continue;
      const DWORD result = m_catalog->CopyFileGroups(source, target, option, false, withKeywords);
      if (result != rk::kEngineSuccess) return undo(result);
    }
    // The source's keywords follow its categories into the targets' metadata;
    // without them the copied categories would not match the files' keywords.
    if (withKeywords && !Metabase().GroupCopyKeywords(source, targets, option)) return undo(rk::kEngineFailed);
    transaction.Commit();
    // Read after the commit, so the events name the categories the source has now. If the lookup
    // yields none, no event is queued.
    std::vector<UINT> groups;
    GetFileGroups(source, groups, false, withKeywords);
    for (UINT group : groups) EQAdd(kEventGroup, eEventGroupChanged, group, 0, nullptr, nullptr, 0);
    return rk::kEngineSuccess;
  });
}
