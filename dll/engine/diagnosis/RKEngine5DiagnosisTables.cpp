// The diagnosis checks of the tables and stores: rows of files the catalogue
// no longer has are removed, relation stacks and write-back marks repaired,
// duplicate tag definitions folded, the preview cache folder cleaned, the
// favourite history sets restored and the program's own tags filled in.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kDiagTablesSuccess = 10001;
constexpr const char16_t* kDiagTablesWriteBackCacheKey = u"mb.cache.wbf";
// The program's own tags that every catalogued file carries: unique id and name.
constexpr VXMetabase::ETagCacheID kDiagTablesLtidSlot = mbslot::Of(232);
constexpr VXMetabase::ETagCacheID kDiagTablesNameSlot = mbslot::Of(233);

template <typename... Args>
CString DiagTablesText(const char16_t* format, const Args&... args) {
  CString text;
  text.Format(format, args...);
  return text;
}

// The first column of the first row; -1 when the statement does not run.
__int64 DiagTablesCount(CRKSQLite& db, LPCWSTR sql) {
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return -1;
  if (statement.Execute(true) != 100) return -1;
  return statement.GetInt(0);
}

// The rows a DELETE removed; 0 when it failed.
int DiagTablesDelete(CRKSQLite& db, LPCWSTR sql) {
  if (db.Execute(sql, true) != 0) return 0;
  return db.GetNumberOfRowsModified();
}

// A cache file's name read as a file id: its leading decimal digits, 0 without any.
UINT DiagTablesLeadingId(const CString& name) {
  ULONGLONG id = 0;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    if (c < u'0' || c > u'9') break;
    id = id * 10 + static_cast<ULONGLONG>(c - u'0');
    if (id > 0xFFFFFFFFull) return 0;
  }
  return static_cast<UINT>(id);
}

// The walk of the cache folder: stops once the run is aborted and notes the
// folders reached through a link, whose files belong to another folder.
struct DiagTablesCacheWalk {
  CRKEngine5Diagnosis* diagnosis = nullptr;
  CString root;
  std::vector<CString> linkedFolders;
};

bool DiagTablesCacheCallback(VXFSFolder::ECallbackMsg message, const CObject* /*object*/, LPCWSTR text,
                             void* userData) {
  DiagTablesCacheWalk* walk = static_cast<DiagTablesCacheWalk*>(userData);
  if (walk->diagnosis->UserAbort()) return false;
  if (message != VXFSFolder::FolderLoaded || !text) return true;
  CString folder(text);
  if (folder.CompareNoCase(walk->root.GetString()) == 0) return true;
  CString entry = folder;
  while (!entry.IsEmpty() && (entry[entry.GetLength() - 1] == u'\\' || entry[entry.GetLength() - 1] == u'/'))
    entry.Truncate(entry.GetLength() - 1);
  const DWORD attributes = ::GetFileAttributesW(entry.GetString());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    walk->linkedFolders.push_back(folder);
  return true;
}

bool DiagTablesBelowLink(const DiagTablesCacheWalk& walk, const CString& path) {
  for (const CString& folder : walk.linkedFolders)
    if (path.GetLength() >= folder.GetLength() && path.Left(folder.GetLength()).CompareNoCase(folder.GetString()) == 0)
      return true;
  return false;
}

}  // namespace

// ---- file history

void CRKEngine5Diagnosis::CheckFileHist() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckFileHist", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventFileHistBegin);
  WriteString(u"\r\nChecking file history:\r\n");
  CRKSQLite& db = m_engine->DB();
  {
    CSQLiteTransaction transaction(&db, false, kTransactionLabel, __LINE__);
    if (transaction.BeginTrans()) {
      const __int64 entries = DiagTablesCount(db, u"SELECT COUNT(*) FROM filehist");
      if (entries >= 0) WriteString(DiagTablesText(u"      Entries:  %s\r\n", FormatCount(entries).GetString()));
      const __int64 orphans = DiagTablesCount(
          db, u"SELECT COUNT(*) FROM filehist h LEFT JOIN b4trkc3 c ON c.oid = h.oid WHERE c.oid IS NULL");
      if (orphans > 0) {
        WriteString(DiagTablesText(u"      Warning: %s orphaned entries found. Correcting.\r\n",
                                   FormatCount(orphans).GetString()));
        AddWarning();
        db.Execute(
            u"DELETE FROM filehist WHERE oid IN (SELECT h.oid FROM filehist h LEFT JOIN b4trkc3 c ON c.oid = h.oid "
            u"WHERE c.oid IS NULL)",
            true);
      }
      transaction.Commit();
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventFileHistEnd, 1);
}

// ---- timeline

void CRKEngine5Diagnosis::CheckTimeline() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckTimeline", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventTimelineBegin);
  WriteString(u"\r\nChecking time line:\r\n");
  CRKSQLite& db = m_engine->DB();
  {
    CSQLiteTransaction transaction(&db, true, kTransactionLabel, __LINE__);
    if (transaction.BeginTrans()) {
      const __int64 entries = DiagTablesCount(db, u"SELECT COUNT(*) FROM timeline");
      if (entries >= 0) WriteString(DiagTablesText(u"      Entries:  %s\r\n", FormatCount(entries).GetString()));
    }
    if (CRKTimeline* timeline = m_engine->Timeline()) {
      const int repaired = timeline->RunDiagnosis();
      if (repaired > 0) {
        AddError(repaired);
        WriteString(DiagTablesText(u"      %lu errors found and corrected.\r\n", static_cast<ULONG>(repaired)));
      }
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventTimelineEnd, 1);
}

// ---- metadata store and relations

void CRKEngine5Diagnosis::CheckMetabase() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckMetabase", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventMetabaseBegin);
  WriteString(u"\r\nChecking Metabase:\r\n");
  CRKSQLite& db = m_engine->DB();
  VXMetabase& metabase = m_engine->Metabase();
  VXSettingsStore* settings = m_engine->Settings();
  bool problems = false;
  {
    // The repairs below delete and move tag rows behind the store's back:
    // its cached values go before (no read under way keeps what it read)
    // and again once the transaction has ended, whichever way it ends.
    metabase.ValueCacheRemove(0u);
    const auto forget = plat::MakeScopeExit([&] { metabase.ValueCacheRemove(0u); });
    CSQLiteTransaction transaction(&db, true, kTransactionLabel, __LINE__);
    if (transaction.BeginTrans()) {
      metabase.InvalidateWriteBackFileCache();
      if (settings) settings->Delete(kDiagTablesWriteBackCacheKey);

      // Removes the rows and reports them; false once the run is aborted.
      auto removeRows = [&](LPCWSTR sql, const char16_t* format) {
        if (m_aborted) return false;
        const int removed = DiagTablesDelete(db, sql);
        if (removed > 0) {
          WriteString(DiagTablesText(format, FormatCount(removed).GetString()));
          AddWarning();
          problems = true;
        }
        return true;
      };

      if (!removeRows(u"DELETE FROM md_tag_data WHERE rowid IN (SELECT d.rowid FROM md_tag_data d LEFT JOIN b4trkc3 c "
                      u"ON d.oid = c.oid WHERE c.oid IS NULL)",
                      u"      Warning: Found %s rows in md_tag_data for non-existing files. Removed.\r\n"))
        return;
      if (!removeRows(u"DELETE FROM md_tag_data_wb WHERE rowid IN (SELECT d.rowid FROM md_tag_data_wb d LEFT JOIN "
                      u"b4trkc3 c ON d.oid = c.oid WHERE c.oid IS NULL)",
                      u"      Warning: Found %s rows in md_tag_data_wb for non-existing files. Removed.\r\n"))
        return;

      // Duplicate tag definitions: one tag of one group defined more than
      // once (letter case aside). The values go to the newest definition,
      // never to one of another group; the others go only when every value
      // was moved.
      if (m_aborted) return;
      {
        CRKSQLite::CStatement statement(&db);
        std::vector<std::vector<UINT>> groups;
        if (statement.Prepare(
                u"SELECT t.oid, upper(t.tag || '\\' || t.id || '\\' || t.idx) AS tagkey, t.group_oid FROM md_tag t "
                u"INNER JOIN ( SELECT tag,id,idx,group_oid FROM md_tag GROUP by group_oid,upper(tag),upper(id),idx "
                u"HAVING COUNT(*) > 1 ) odupe ON odupe.group_oid = t.group_oid AND upper(odupe.tag) = upper(t.tag) "
                u"AND upper(odupe.id) = upper(t.id) AND odupe.idx = t.idx ORDER BY t.group_oid, tagkey, t.oid DESC") ==
            0) {
          CString lastKey;
          __int64 lastGroup = -1;
          for (int step = statement.Execute(true); step == 100; step = statement.Step(true)) {
            const UINT id = static_cast<UINT>(statement.GetInt(0));
            const CString key = statement.GetString(1);
            const __int64 group = statement.GetInt(2);
            if (groups.empty() || group != lastGroup || key.Compare(lastKey.GetString()) != 0) groups.emplace_back();
            groups.back().push_back(id);
            lastKey = key;
            lastGroup = group;
          }
        }
        statement.Finalize();
        if (!groups.empty()) {
          WriteString(DiagTablesText(
              u"Warning: Found %lu duplicate entries in md_tag. Folding the entries into the newest one.",
              static_cast<ULONG>(groups.size())));
          AddWarning();
          bool folded = true;
          std::vector<UINT> dropped;
          for (const std::vector<UINT>& ids : groups) {
            if (ids.size() < 2) continue;
            const std::vector<UINT> others(ids.begin() + 1, ids.end());
            const CString list = CRKSQLite::OidListToCSVString(others);
            const CString data = DiagTablesText(u"UPDATE md_tag_data SET tag_oid = %lu WHERE tag_oid IN (%s)",
                                                static_cast<ULONG>(ids.front()), list.GetString());
            const CString writeBack = DiagTablesText(u"UPDATE md_tag_data_wb SET tag_oid = %lu WHERE tag_oid IN (%s)",
                                                     static_cast<ULONG>(ids.front()), list.GetString());
            if (db.Execute(data.GetString(), true) != 0 || db.Execute(writeBack.GetString(), true) != 0) {
              AddError();
              WriteString(u"Error: Failed to fold tags.");
              folded = false;
              break;
            }
            dropped.insert(dropped.end(), others.begin(), others.end());
          }
          if (folded && !dropped.empty()) {
            const CString list = CRKSQLite::OidListToCSVString(dropped);
            if (db.Execute(DiagTablesText(u"DELETE FROM md_tag_name WHERE tag_oid IN (%s)", list.GetString()).GetString(),
                           true) == 0 &&
                db.Execute(
                    DiagTablesText(u"DELETE FROM md_tag_value WHERE tag_oid IN (%s)", list.GetString()).GetString(),
                    true) == 0)
              db.Execute(DiagTablesText(u"DELETE FROM md_tag WHERE oid IN (%s)", list.GetString()).GetString(), true);
          }
        }
      }

      if (!removeRows(u"DELETE FROM rel_rel WHERE rowid IN (SELECT r.rowid FROM rel_rel r LEFT JOIN b4trkc3 c ON "
                      u"r.moid = c.oid WHERE c.oid IS NULL)",
                      u"      Warning: Found %s rows in rel_rel for non-existing master files. Removed.\r\n"))
        return;
      if (!removeRows(u"DELETE FROM rel_rel WHERE rowid IN (SELECT r.rowid FROM rel_rel r LEFT JOIN b4trkc3 c ON "
                      u"r.loid = c.oid WHERE r.loid <> 0 AND c.oid IS NULL)",
                      u"      Warning: Found %s rows in rel_rel for non-existing versions. Removed.\r\n"))
        return;
      if (!removeRows(u"DELETE FROM rel_stack WHERE rowid IN (SELECT s.rowid FROM rel_stack s LEFT JOIN b4trkc3 c ON "
                      u"s.toid = c.oid WHERE IFNULL(s.toid,0) <> 0 AND c.oid IS NULL)",
                      u"      Warning: Found %s rows in rel_stack for non-existing files. Removed.\r\n"))
        return;
      if (!removeRows(u"DELETE FROM rel_stack_elem WHERE rowid IN (SELECT e.rowid FROM rel_stack_elem e LEFT JOIN "
                      u"b4trkc3 c ON e.oid = c.oid WHERE c.oid IS NULL)",
                      u"      Warning: Found %s rows in rel_stack_elem for non-existing files. Removed.\r\n"))
        return;
      if (!removeRows(u"DELETE FROM rel_stack_elem WHERE rowid IN (SELECT e.rowid FROM rel_stack_elem e WHERE NOT "
                      u"EXISTS(SELECT * FROM rel_stack s WHERE s.oid = e.soid))",
                      u"      Warning: Found %s rows in rel_stack_elem for non-existing stacks. Removed.\r\n"))
        return;

      // Version masters without their stack.
      if (m_aborted) return;
      {
        std::vector<UINT> masters;
        CRKSQLite::CStatement statement(&db);
        if (statement.Prepare(u"SELECT DISTINCT moid FROM rel_rel r LEFT JOIN rel_stack s ON s.toid = r.moid WHERE "
                              u"r.rtype = ?1 AND s.oid IS NULL") == 0) {
          statement.BindInt(1, eRelationVersion);
          statement.ExecuteAndFetch(masters, 0, true);
        }
        statement.Finalize();
        LONG created = 0;
        for (UINT master : masters) {
          UINT stack = master;
          if (m_engine->RelationManager().StackCreate(stack, eRelationVersion, 0)) ++created;
        }
        if (created > 0) {
          WriteString(
              DiagTablesText(u"      Warning: Missing %ld entries for version masters in rel_stack. Added.\r\n", created));
          AddWarning();
          problems = true;
        }
      }

      // Version stacks whose top is no master.
      if (m_aborted) return;
      {
        std::vector<UINT> tops;
        CRKSQLite::CStatement statement(&db);
        if (statement.Prepare(u"SELECT toid FROM rel_stack s LEFT JOIN rel_rel r ON s.toid = r.moid AND s.rtype = "
                              u"r.rtype WHERE r.moid IS NULL AND s.rtype = ?1") == 0) {
          statement.BindInt(1, eRelationVersion);
          statement.ExecuteAndFetch(tops, 0, true);
        }
        statement.Finalize();
        if (!tops.empty()) {
          WriteString(DiagTablesText(u"      Warning: %lu superfluous entries in rel_stack for non-masters. Removed.\r\n",
                                     static_cast<ULONG>(tops.size())));
          AddWarning();
          problems = true;
          CRKSQLite::CStatement remove(&db);
          if (remove.Prepare(u"DELETE FROM rel_stack WHERE toid IN (SELECT toid FROM rel_stack s LEFT JOIN rel_rel r "
                             u"ON s.toid = r.moid AND s.rtype = r.rtype WHERE r.moid IS NULL AND s.rtype = ?1) AND "
                             u"rtype = ?1 ") == 0) {
            remove.BindInt(1, eRelationVersion);
            remove.Execute(true);
          }
        }
      }

      // Write-back marks that disagree with the rows waiting for write-back.
      if (m_aborted) return;
      {
        std::vector<UINT> pending;
        metabase.GetWriteBackFiles(pending, metabase.LangID().GetString());
        const CBitVector waiting(pending);
        std::vector<UINT> files;
        m_engine->GetFiles(files);
        ULONG changed = 0;
        for (const UINT id : files) {
          if (m_aborted) break;
          CRKCatFile5 file;
          if (m_engine->Catalog().LookupFile(id, file) != kDiagTablesSuccess) continue;
          const bool marked = file.GetPendingMetadata();
          if (marked == waiting.Test(id)) continue;
          file.SetPendingMetadata(!marked);
          if (m_engine->SetFile(&file, false, 0) == kDiagTablesSuccess) ++changed;
        }
        if (changed > 0) {
          WriteString(DiagTablesText(
              u"      Warning: %lu files marked as pending for write-back which have no data to write-back. Fixed.\r\n",
              changed));
          AddWarning();
          problems = true;
        }
      }

      if (settings) settings->Delete(kDiagTablesWriteBackCacheKey);
      metabase.InvalidateWriteBackFileCache();
      std::vector<UINT> rebuilt;
      metabase.GetWriteBackFiles(rebuilt, metabase.LangID().GetString());
      if (m_aborted) return;
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventMetabaseEnd, problems ? 0 : 1);
}

// ---- preview cache

void CRKEngine5Diagnosis::CheckCache() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckCache", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventCacheBegin);
  WriteString(u"\r\nChecking Cache:\r\n");
  CRKCacheManager* cache = m_engine->CacheManager();
  VXFileSystem* fileSystem = m_engine->FileSystem();
  if (m_engine->DB().IsOpen() && cache && cache->IsOpen() && fileSystem) {
    DiagTablesCacheWalk walk;
    walk.diagnosis = this;
    walk.root = cache->RootFolder();
    VXFileSystem::AppendBackslash(walk.root);
    VXFSFolder folder;
    if (fileSystem->ScanFolder(walk.root, VXFSFolder::LoadRecursive, {CString(u"*.jpg")}, false, folder, 0,
                               &DiagTablesCacheCallback, &walk)) {
      // The scan follows folder links; what lies behind one is another
      // folder's and is neither counted nor touched.
      std::vector<VXFSFile> scanned, files;
      folder.Files(scanned, true, false);
      for (VXFSFile& file : scanned)
        if (!DiagTablesBelowLink(walk, file.FullName())) files.push_back(std::move(file));
      WriteString(DiagTablesText(u"    %s files in cache folder.\r\n",
                                 FormatCount(static_cast<__int64>(files.size())).GetString()));
      for (size_t i = 0; i < files.size(); ++i) {
        if (i % 50 == 0 && !Tick()) break;
        const CString path = files[i].FullName();
        const UINT id = DiagTablesLeadingId(VXFileSystem::GetNameFromFileName(path));
        CRKCatFile5 file;
        if (id != 0 && m_engine->Catalog().LookupFile(id, file) == kDiagTablesSuccess) continue;
        WriteString(
            DiagTablesText(u"    Error: Orphaned cache file for OID [%lu] found. Deleted.\r\n", static_cast<ULONG>(id)));
        VXFileSystem::DeleteFileW(path, false);
      }
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventCacheEnd, 1);
}

// ---- annotations and visual-query data: one pattern over two tables

struct CRKEngine5Diagnosis::SOrphanTable {
  UINT beginEvent;
  UINT endEvent;
  const char16_t* heading;
  const char16_t* countSql;
  const char16_t* countLine;
  const char16_t* orphanSql;
  const char16_t* warning;
  const char16_t* deleteSql;
};

namespace {

constexpr CRKEngine5Diagnosis::SOrphanTable kDiagTablesAnno = {
    CRKEngine5Diagnosis::eEventAnnoBegin,
    CRKEngine5Diagnosis::eEventAnnoEnd,
    u"\r\nChecking Annotation Objects:\r\n",
    u"SELECT COUNT(*) FROM annoc",
    u"      Containers:  %s\r\n",
    u"SELECT COUNT(*) FROM annoc a LEFT JOIN b4trkc3 c ON c.oid = a.oid WHERE c.oid IS NULL",
    u"      Warning: Found %s containers for non-existing files. Removing containers.\r\n",
    u"DELETE FROM annoc WHERE oid IN (SELECT a.oid FROM annoc a LEFT JOIN b4trkc3 c ON c.oid = a.oid WHERE c.oid IS "
    u"NULL)",
};

constexpr CRKEngine5Diagnosis::SOrphanTable kDiagTablesVisual = {
    CRKEngine5Diagnosis::eEventVisualQueryBegin,
    CRKEngine5Diagnosis::eEventVisualQueryEnd,
    u"\r\nChecking Visual Query Data:\r\n",
    u"SELECT COUNT(*) FROM vxv_core",
    u"      Data items:  %s\r\n",
    u"SELECT COUNT(*) FROM vxv_core v LEFT JOIN b4trkc3 c ON c.oid = v.oid WHERE c.oid IS NULL",
    u"      Warning: Found %s data items for non-existing files. Removing data items.\r\n",
    u"DELETE FROM vxv_core WHERE oid IN (SELECT v.oid FROM vxv_core v LEFT JOIN b4trkc3 c ON c.oid = v.oid WHERE "
    u"c.oid IS NULL)",
};

}  // namespace

void CRKEngine5Diagnosis::CheckAnno() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckAnno", __LINE__, RK_SOURCE_FILE);
  CheckOrphanTable(kDiagTablesAnno);
}

void CRKEngine5Diagnosis::CheckVisualQuery() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckVisualQuery", __LINE__,
                                  RK_SOURCE_FILE);
  CheckOrphanTable(kDiagTablesVisual);
}

void CRKEngine5Diagnosis::CheckOrphanTable(const SOrphanTable& table) {
  SendStepEvent(table.beginEvent);
  WriteString(table.heading);
  CRKSQLite& db = m_engine->DB();
  if (db.IsOpen()) {
    CSQLiteTransaction transaction(&db, true, kTransactionLabel, __LINE__);
    if (transaction.BeginTrans()) {
      const __int64 entries = DiagTablesCount(db, table.countSql);
      if (entries >= 0) WriteString(DiagTablesText(table.countLine, FormatCount(entries).GetString()));
      const __int64 orphans = DiagTablesCount(db, table.orphanSql);
      if (orphans > 0) {
        WriteString(DiagTablesText(table.warning, FormatCount(orphans).GetString()));
        AddWarning();
        db.Execute(table.deleteSql, true);
      }
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(table.endEvent, 1);
}

// ---- favourite sets

void CRKEngine5Diagnosis::CheckFavorites() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckFavorites", __LINE__,
                                  RK_SOURCE_FILE);
  WriteString(u"\r\nChecking Favorites:\r\n");
  CRKSQLite& db = m_engine->DB();
  if (db.IsOpen()) {
    CSQLiteTransaction transaction(&db, false, kTransactionLabel, __LINE__);
    if (!transaction.BeginTrans()) {
      WriteString(u"    Error:  Failed to get a transaction. Re-run the diagnosis.\r\n");
      AddError();
    } else {
      std::vector<UINT> ids;
      bool listed = m_engine->GetFavoriteSets(ids) == kDiagTablesSuccess;
      if (!listed) {
        WriteString(u"    Error: Failed to load favorites, creating new sets.\r\n");
        AddError();
        m_engine->CreateFavorites();
        ids.clear();
        listed = m_engine->GetFavoriteSets(ids) == kDiagTablesSuccess;
      }
      if (listed) {
        int folderSets = 0;
        int groupSets = 0;
        for (const UINT id : ids) {
          CRKFavoriteSet set;
          if (m_engine->GetFavoriteSet(id, &set) != kDiagTablesSuccess) {
            WriteString(DiagTablesText(u"    Failed to load set for OID %lu. Deleting set\r\n", static_cast<ULONG>(id)));
            m_engine->DeleteFavoriteSet(id, 0);
            continue;
          }
          if (set.Flags() & CRKFavoriteSet::eFlagFolderLRU) ++folderSets;
          if (set.Flags() & CRKFavoriteSet::eFlagGroupLRU) ++groupSets;
        }
        // One history set of each kind: a missing one is made, further ones go.
        auto restore = [&](int count, UINT flag, int textOption, const char16_t* missing, const char16_t* tooMany) {
          if (count == 0) {
            WriteString(missing);
            CRKFavoriteSet set;
            set.Name() = m_engine->GetTextOption(textOption);
            set.Flags() = flag | CRKFavoriteSet::eFlagSystem;
            const DWORD added = m_engine->AddFavoriteSet(&set, CRKEngine5::kFavoriteEngineSender);
            if (added != kDiagTablesSuccess)
              WriteString(DiagTablesText(u"    Failed to create set: [%lu]\r\n", static_cast<ULONG>(added)));
            return;
          }
          if (count == 1) return;
          WriteString(tooMany);
          std::vector<UINT> again;
          m_engine->GetFavoriteSets(again);
          bool kept = false;
          for (const UINT id : again) {
            CRKFavoriteSet set;
            if (m_engine->GetFavoriteSet(id, &set) != kDiagTablesSuccess || !(set.Flags() & flag)) continue;
            if (!kept) {
              kept = true;
              continue;
            }
            WriteString(DiagTablesText(u"    Deleting set [%lu]\r\n", static_cast<ULONG>(id)));
            if (m_engine->DeleteFavoriteSet(id, CRKEngine5::kFavoriteEngineSender) != kDiagTablesSuccess)
              WriteString(DiagTablesText(u"    Failed to delete set [%lu]\r\n", static_cast<ULONG>(id)));
          }
        };
        restore(folderSets, CRKFavoriteSet::eFlagFolderLRU, 7210, u"    Folder LRU missing. Creating\r\n",
                u"    Too many folder LRU sets. Cleaning up\r\n");
        restore(groupSets, CRKFavoriteSet::eFlagGroupLRU, 7220, u"    Category LRU missing. Creating\r\n",
                u"    Too many category LRU sets. Cleaning up\r\n");
      }
      m_engine->ValidateFavoriteSets(nullptr, 0);
      transaction.Commit();
    }
  }
  WriteString(u"Completed.\r\n");
}

// ---- the program's own tags

void CRKEngine5Diagnosis::CheckQuelltarData() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::CheckQuelltarData", __LINE__,
                                  RK_SOURCE_FILE);
  WriteString(u"\r\nChecking quelltar metadata:\r\n");
  CRKSQLite& db = m_engine->DB();
  if (db.IsOpen() && !m_engine->IsReadOnly()) {
    CSQLiteTransaction transaction(&db, false, kTransactionLabel, __LINE__);
    if (!transaction.BeginTrans()) {
      WriteString(u"    Warning: Cannot update when the database is read-only.\r\n");
      AddWarning();
    } else {
      VXMetabase& metabase = m_engine->Metabase();
      CBitVector lacking;
      {
        CRKSQLite::CStatement statement(&db);
        if (statement.Prepare(u"SELECT f.oid  FROM b4trkc3 f LEFT JOIN md_tag_data d ON d.oid = f.oid AND d.tag_oid = "
                              u"?1 WHERE d.oid IS NULL") == 0) {
          for (const VXMetabase::ETagCacheID slot : {kDiagTablesNameSlot, kDiagTablesLtidSlot}) {
            const UINT tagOid = metabase.GetTagOid(slot);
            if (tagOid == 0) continue;
            statement.BindInt(1, tagOid);
            statement.ExecuteAndFetch(lacking, 0, true);
            statement.Reset();
          }
        }
      }
      std::vector<UINT> files;
      lacking.Convert(files);
      for (const UINT id : files)
        metabase.SetQuelltarTags(id, VXMetabase::eOwnTagsName | VXMetabase::eOwnTagsFolder | VXMetabase::eOwnTagsLtid);
      WriteString(DiagTablesText(u"    Result: %lu files with missing data updated.\r\n",
                                 static_cast<ULONG>(files.size())));
      if (!files.empty()) AddWarning();
      transaction.Commit();
    }
  }
  WriteString(u"Completed.\r\n");
}
