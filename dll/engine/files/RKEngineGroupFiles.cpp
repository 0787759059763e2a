// Assigning files to a category by hand and taking them out again, through
// the engine: an alias stands for its target, and every change is stored
// with its event. Writing a keyword category's keyword into the files'
// metadata joins here with the metadata store's category operations.
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

// Changes the set of files of one category. The overloads taking one id or a vector turn it into a
// CBitVector and pass it on to the bit vector versions, which do the work. Those open a
// transaction, load the category or its alias target into a local record, copy its old file set,
// change the record and store it through SetGroup, which also queues the event. Only after that
// succeeds, and only for a keyword category when withMetadata is set, does the metadata store get
// the new request together with the old set.
constexpr DWORD kGroupFilesSuccess = 10001;
constexpr DWORD kGroupFilesNoTransaction = 10000;
constexpr DWORD kGroupFilesAlreadyAssigned = 10120;
constexpr DWORD kGroupFilesNotAssigned = 10020;
constexpr UINT kGroupFilesHintFiles = 2;

// The category, or the target of an alias.
DWORD GroupFilesLookupTarget(CRKCatalog& catalog, UINT group, CRKGroup5& record) {
  DWORD result = catalog.LookupGroup(group, record);
  // One step is enough, because SetGroupAlias refuses a target that is itself an alias. The target
  // overwrites the record, so callers must go on with record.Oid() and not with the id they were
  // given.
  if (result == kGroupFilesSuccess && record.IsAlias()) result = catalog.LookupGroup(record.Alias(), record);
  return result;
}

}  // namespace

DWORD CRKEngine5::AddGroupFiles(UINT group, UINT fileId, bool withMetadata, DWORD flags) {
  CBitVector files;
  files.Set(fileId, 32);
  return AddGroupFiles(group, files, withMetadata, flags);
}

DWORD CRKEngine5::AddGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags) {
  return AddGroupFiles(group, CBitVector(fileIds), withMetadata, flags);
}

DWORD CRKEngine5::RemoveGroupFiles(UINT group, UINT fileId, bool withMetadata, DWORD flags) {
  CBitVector files;
  files.Set(fileId, 32);
  return RemoveGroupFiles(group, files, withMetadata, flags);
}

DWORD CRKEngine5::RemoveGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags) {
  return RemoveGroupFiles(group, CBitVector(fileIds), withMetadata, flags);
}

DWORD CRKEngine5::SetGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags) {
  return SetGroupFiles(group, CBitVector(fileIds), withMetadata, flags);
}

DWORD CRKEngine5::AddGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::AddGroupFiles", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, true, u"CRKEngine5::AddGroupFiles", __LINE__);
    if (!transaction.BeginTrans()) return kGroupFilesNoTransaction;
    CRKGroup5 record;
    DWORD result = GroupFilesLookupTarget(*m_catalog, group, record);
    if (result != kGroupFilesSuccess) return result;
    // This has to be a copy taken before AddImage changes the record, since the metadata operation
    // below is handed the files as they were before.
    const CBitVector kept = record.Files();
    UINT count = 0;
    bool added = false;
    // NextSet gives 0xFFFFFFFF when no further bit is set. With files 2 and 3 and a category that
    // holds 1 and 2, file 2 gives 10120 and is tolerated, while 3 gives 10001 and sets added.
    // Another code returns before SetGroup, so the half-changed local record is simply dropped.
    for (UINT fileId = files.NextSet(0); fileId != 0xFFFFFFFF; fileId = files.NextSet(fileId + 1)) {
      ++count;
      result = record.AddImage(*m_catalog, fileId);
      if (result == kGroupFilesSuccess) {
        added = true;
      } else if (result != kGroupFilesAlreadyAssigned) {
        return result;
      }
    }
    // One file that was there already: nothing to store.
    if (count == 1 && !added) return kGroupFilesSuccess;
    // Two or more files that were all there already still come this way, so the category is stored
    // and its event queued; only the single file case is cut short above. The hint 2 travels with
    // the event.
    result = SetGroup(&record, kGroupFilesHintFiles, flags);
    if (result == kGroupFilesSuccess && withMetadata && record.IsKeywordChild())
      Metabase().GroupOperation(record.Oid(), files, VXMetabase::eGroupAssign, &kept);
    return result;
  });
}

DWORD CRKEngine5::RemoveGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveGroupFiles", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, true, u"CRKEngine5::RemoveGroupFiles", __LINE__);
    if (!transaction.BeginTrans()) return kGroupFilesNoTransaction;
    CRKGroup5 record;
    DWORD result = GroupFilesLookupTarget(*m_catalog, group, record);
    if (result != kGroupFilesSuccess) return result;
    const CBitVector kept = record.Files();
    result = record.RemoveImage(files);
    // 10020 is no failure here: the category is still stored, and the metadata operation still
    // runs for the requested files.
    if (result != kGroupFilesSuccess && result != kGroupFilesNotAssigned) return result;
    result = SetGroup(&record, kGroupFilesHintFiles, flags);
    if (result == kGroupFilesSuccess && withMetadata && record.IsKeywordChild())
      Metabase().GroupOperation(record.Oid(), files, VXMetabase::eGroupUnassign, &kept);
    return result;
  });
}

DWORD CRKEngine5::SetGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetGroupFiles", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, true, u"CRKEngine5::SetGroupFiles", __LINE__);
    if (!transaction.BeginTrans()) return kGroupFilesNoTransaction;
    CRKGroup5 record;
    DWORD result = GroupFilesLookupTarget(*m_catalog, group, record);
    if (result != kGroupFilesSuccess) return result;
    // An equal set changes nothing.
    if (rk::SameFiles(record.Files(), files)) return kGroupFilesSuccess;
    // The old set must be saved before the next line replaces it. The comparison above comes
    // first, so an unchanged set costs no store, event or metadata work.
    const CBitVector kept = record.Files();
    record.Files() = files;
    result = SetGroup(&record, kGroupFilesHintFiles, flags);
    if (result == kGroupFilesSuccess && withMetadata && record.IsKeywordChild())
      Metabase().GroupOperation(record.Oid(), files, VXMetabase::eGroupSynchronize, &kept);
    return result;
  });
}
