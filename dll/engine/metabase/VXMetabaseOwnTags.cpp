// The program's own tags of a file: catalogue data (unique id, name,
// extension, format class, folder) mirrored into md_tag_data so that
// queries and panels treat them as any other tag. Their rows never carry a
// raw value, a language or write-back bits, so they never cause a write-back.
#include <memory>
#include <optional>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/MBNamedStatement.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"

namespace {

constexpr DWORD kOwnTagsCatalogSuccess = 10001;
// Readers of the file's values wait this long while its tags change.
constexpr DWORD kOwnTagsQueuePauseMs = 2000;

constexpr mbslot::Slot kOwnTagsLtidSlot = mbslot::Of(232);
constexpr mbslot::Slot kOwnTagsNameSlot = mbslot::kFileName;
constexpr mbslot::Slot kOwnTagsExtSlot = mbslot::Of(234);
constexpr mbslot::Slot kOwnTagsFormatSlot = mbslot::Of(235);
constexpr mbslot::Slot kOwnTagsFolderSlot = mbslot::kFileFolderName;

constexpr const char16_t* kOwnTagsInsertSql =
    u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES(?1,?2,?3,NULL,NULL,0)";
constexpr const char16_t* kOwnTagsDeleteSql = u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2";
constexpr const char16_t* kOwnTagsFolderSql = u"UPDATE md_tag_data SET tdata = ?1 WHERE tag_oid = ?2 AND oid = ?3";

// The unique id as VXGUID::GUIDToString gives it in lower case without
// braces ("1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d"), written digit by digit:
// every new file has one, and the general text conversions cost more than
// the rest of its tags.
CString OwnTagsLtidText(const GUID& guid) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  char16_t text[36];
  size_t at = 0;
  auto put = [&](unsigned long long value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text[at++] = kDigits[(value >> shift) & 0xF];
  };
  put(guid.Data1, 8);
  text[at++] = u'-';
  put(guid.Data2, 4);
  text[at++] = u'-';
  put(guid.Data3, 4);
  text[at++] = u'-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  text[at++] = u'-';
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  return CString(text, static_cast<int>(at));
}

// The folder part of the file's Windows path.
CString OwnTagsFolderName(const CRKURI& location) {
  return VXFileSystem::GetPathFromFileName(CString(location.WindowsPath().c_str()));
}

}  // namespace

bool VXMetabase::SetQuelltarTags(UINT fileId, UINT flags) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::SetQuelltarTags", __LINE__, RK_SOURCE_FILE);
  if (!m_engine || !m_db) return false;
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(fileId);
    m_engine->UpdateQueue().Pause(kOwnTagsQueuePauseMs);

    // The stored values, the scope and the statements are taken at the first
    // tag there is to write: a file whose tags are not defined (or a new one
    // for which no tag is known) costs no read and no statement.
    std::optional<CSQLiteTransaction> transaction;
    CTagValues stored(this);
    std::shared_ptr<CRKSQLite::CStatement> insert, remove;
    std::optional<CRKSQLite::CPreparedStatementHolder> insertHolder, removeHolder;
    std::optional<bool> readied;
    auto ready = [&] {
      if (readied) return *readied;
      readied = false;
      GetFileValues(fileId, stored, nullptr, nullptr, false);
      // The read may have cached the values the writes below change.
      ValueCacheRemove(fileId);
      transaction.emplace(m_db, false, u"VXMetabase::SetQuelltarTags", __LINE__);
      if (!transaction->BeginTrans(false, false)) return false;
      insert = mbstatement::Named(m_db, u"mb_pttins", kOwnTagsInsertSql);
      remove = mbstatement::Named(m_db, u"mb_pttdel", kOwnTagsDeleteSql);
      if (!insert || !remove) return false;
      insertHolder.emplace(insert);
      removeHolder.emplace(remove);
      readied = true;
      return true;
    };

    // A tag is rewritten only when its text changed (case counts); a tag
    // without a stored value counts as empty.
    auto write = [&](mbslot::Slot slot, const CString& text) {
      const UINT tagOid = GetTagOid(slot);
      if (tagOid == 0 || !ready()) return false;
      CString current;
      stored.FirstText(tagOid, false, current);
      if (current.Compare(text.GetString()) == 0) return true;
      remove->BindInt(1, fileId);
      remove->BindInt(2, tagOid);
      const int removed = remove->Execute(true);
      remove->Reset();
      if (removed != 0 && removed != 101) return false;
      insert->BindInt(1, fileId);
      insert->BindInt(2, tagOid);
      insert->BindString(3, text.GetString());
      const int inserted = insert->Execute(true);
      insert->Reset();
      return inserted == 0 || inserted == 101;
    };

    // Failures stop the remaining tags; what was written so far stays.
    auto finish = [&](bool result) {
      const bool committed = !transaction || !transaction->IsOpen() || transaction->Commit();
      return result && committed;
    };

    CRKCatalog& catalog = m_engine->Catalog();
    CRKCatFile5 record;
    bool haveRecord = false;
    bool known = false;
    auto readRecord = [&] {
      if (!haveRecord) {
        known = catalog.LookupFile(fileId, record) == kOwnTagsCatalogSuccess;
        haveRecord = true;
      }
      return known;
    };

    if ((flags & eOwnTagsLtid) && readRecord()) {
      if (!write(kOwnTagsLtidSlot, OwnTagsLtidText(record.Properties().Ltid))) return finish(false);
    }
    bool result = true;
    if (flags & eOwnTagsName) {
      // Without the name's tag the first write below fails: the record is not read for it.
      if (GetTagOid(kOwnTagsNameSlot) == 0 || !readRecord()) return finish(false);
      const CString& name = record.Properties().Name;
      const CString extension = VXFileSystem::GetExtFromFileName(name);
      CString formatClass;
      if (const VXPlugInManager* plugIns = m_engine->PlugInManager()) {
        UINT formatId = 0;
        CString formatTag;
        if (!plugIns->GetFormatTagFromExtension(extension, formatId, formatTag, formatClass)) formatClass.Empty();
      }
      if (!write(kOwnTagsNameSlot, name)) return finish(false);
      if (!write(kOwnTagsExtSlot, extension.IsEmpty() ? CString() : extension.Mid(1))) return finish(false);
      if (!write(kOwnTagsFormatSlot, formatClass)) return finish(false);
    }
    if ((flags & eOwnTagsFolder) && result) {
      CRKURI location;
      if (catalog.GetFileURI(fileId, location) == kOwnTagsCatalogSuccess)
        result = write(kOwnTagsFolderSlot, OwnTagsFolderName(location));
      else
        result = false;
    }
    return finish(result);
  });
}

bool VXMetabase::SetQuelltarTagsUpdateFolder(UINT folderId) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::SetQuelltarTagsUpdateFolder", __LINE__, RK_SOURCE_FILE);
  if (!m_engine || !m_db) return false;
  return rk::GuardedStep(log, __LINE__, [&] {
    m_engine->UpdateQueue().Pause(kOwnTagsQueuePauseMs);
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::SetQuelltarTagsUpdateFolder", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    std::vector<UINT> files;
    m_engine->GetFolderFiles(folderId, files, true);
    ValueCacheRemove(files);
    CRKSQLite::CStatement update(m_db);
    if (update.Prepare(kOwnTagsFolderSql) == 0) {
      const UINT tagOid = GetTagOid(kOwnTagsFolderSlot);
      CRKCatalog& catalog = m_engine->Catalog();
      for (UINT fileId : files) {
        CRKURI location;
        if (catalog.GetFileURI(fileId, location) != kOwnTagsCatalogSuccess) continue;
        update.BindString(1, OwnTagsFolderName(location).GetString());
        update.BindInt(2, tagOid);
        update.BindInt(3, fileId);
        // Only rows that exist are changed; a file without one gets it from SetQuelltarTags.
        update.Execute(true);
        update.Reset();
      }
    }
    return transaction.Commit();
  });
}
