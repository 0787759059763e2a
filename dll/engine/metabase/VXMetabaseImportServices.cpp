// The small services around the import: the tool's error text kept per
// file, the XMP document ids filled in before a write, and a text dump of
// the changes in a value set.
#include <memory>
#include <string>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/MBNamedStatement.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "win32/FileApi.h"

namespace {

// InjectStandardValues turns the three slots into tag oids through GetTagOid and fills them in
// this order, because the document id is the last resort for the other two.
constexpr mbslot::Slot kImportServicesDocumentSlot = mbslot::Of(78);
constexpr mbslot::Slot kImportServicesOriginalSlot = mbslot::Of(79);
constexpr mbslot::Slot kImportServicesInstanceSlot = mbslot::Of(80);
// Update, and write-back pending.
constexpr UINT kImportServicesIdFlags = VXMetabase::eValueUpdate | 0x2;

constexpr const char16_t* kImportServicesGetErrorSql = u"SELECT tdata FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2";
constexpr const char16_t* kImportServicesDeleteErrorSql = u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2";
// A plain insert that replaces nothing. SetExtraError runs the delete above first, which keeps a
// file at one error row.
constexpr const char16_t* kImportServicesInsertErrorSql =
    u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (?1,?2,?3)";

// SQLite's result codes: 0 is OK, 100 a row and 101 done. A DELETE or INSERT that ran to its end
// gives 101, so testing for 0 alone would take success for failure.
bool ImportServicesRan(int result) { return result == 0 || result == 101 || result == 100; }

// The first value's text of the set, empty when it has none.
CString ImportServicesText(const VXMetabase::CTagValues* values, UINT tagOid) {
  CString text;
  // A null set counts as one without values, which lets InjectStandardValues pass null when there
  // is nothing earlier to look at.
  if (!values) return text;
  std::vector<VXMetabase::STagValue> list;
  if (values->GetValue(tagOid, list) && !list.empty()) text = list.front().value.Value();
  return text;
}

CString ImportServicesWriteFlagName(UINT writeFlag) {
  // The flag is compared as a whole, not bit by bit: 4 gives Replace, but a combination such as 5
  // (4 with 1) reaches the default and gives an empty text.
  switch (writeFlag) {
    case 0: return u"(writeflag: None)";
    case 1: return u"(writeflag: Delete)";
    case 2: return u"(writeflag: Delete Lang)";
    case 4: return u"(writeflag: Replace)";
    case 8: return u"(writeflag: ReplaceLang)";
    default: return CString();
  }
}

CString ImportServicesFlagNames(UINT flags) {
  static const struct {
    UINT bit;
    const char16_t* name;
  } kNames[] = {{VXMetabase::eValuePartial, u"Partial"},
                {VXMetabase::eValueUpdate, u"Update"},
                {VXMetabase::eValueDelete, u"Delete"},
                {VXMetabase::eValueDontChange, u"DontChange"},
                {VXMetabase::eValueUseRaw, u"UseRaw"}};
  CString names;
  // The names come out in table order, whatever the bit values are: Update together with Partial
  // reads "Partial,Update". A bit that has no entry adds nothing, so flags made only of such bits
  // give an empty text.
  for (const auto& entry : kNames) {
    if (!(flags & entry.bit)) continue;
    if (!names.IsEmpty()) names += u",";
    names += entry.name;
  }
  return names;
}

}  // namespace

// False means that no row came back or that the statement could not be had. The caller's text is
// assigned only after a row was found, so it then still holds what was passed in.
bool VXMetabase::GetExtraError(UINT fileId, CString& text) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  return rk::GuardedStep(log, __LINE__, [&] {
    const std::shared_ptr<CRKSQLite::CStatement> statement =
        mbstatement::Named(m_db, u"mb_getextraerror", kImportServicesGetErrorSql);
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, fileId);
    holder->BindInt(2, GetTagOid(mbslot::kError));
    if (holder->Execute(true) != 100) return false;
    text = holder->GetString(0);
    return true;
  });
}

// True lets the caller go on with the tool. On a refusal the reason becomes the file's stored
// error, the log gets a line the first time, and false tells the caller to leave the file alone.
bool VXMetabase::CheckToolPathName(UINT fileId, const CString& path, bool write) {
  const std::u16string reason = VXETWrapper::RefusedPathReason(path.GetString());
  if (reason.empty()) return true;
  const CString text(
      (u"ExifTool cannot be given this file's name (" + reason + u"): its metadata is neither read nor written").c_str());
  CString stored;
  // The stored text is compared first because SetExtraError drops the file's cached values and
  // runs a delete and an insert. A file refused again for the same reason costs one read.
  if (!GetExtraError(fileId, stored) || stored != text) SetExtraError(fileId, text.GetString());
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_refusedNamesLock);
    // second tells whether the entry is new, so repeating the same refusal for a file adds no
    // further log line. The lock covers only this insertion; the logging below runs without it.
    first = m_refusedNamesLogged.emplace(fileId, write).second;
  }
  if (CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr; log && first) {
    const std::u16string line = std::u16string(write ? u"Metadata not written" : u"Metadata not read") +
                                u": ExifTool cannot be given the file's name (" + reason + u"): " +
                                VXETWrapper::LoggedPathName(path.GetString());
    log->AddError(line.c_str(), __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// Replaces the file's error text by deleting the old row and inserting the new one. Null or empty
// text stops after the delete, which is how an error is cleared, and counts as success.
bool VXMetabase::SetExtraError(UINT fileId, LPCWSTR text) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  return rk::GuardedStep(log, __LINE__, [&] {
    // The cached values go before the table is touched, so they are dropped even when a statement
    // fails further down.
    ValueCacheRemove(fileId);
    const UINT tagOid = GetTagOid(mbslot::kError);
    const std::shared_ptr<CRKSQLite::CStatement> remove =
        mbstatement::Named(m_db, u"mb_setextraerror.del", kImportServicesDeleteErrorSql);
    if (!remove) return false;
    {
      // The inner scope lets go of the delete's holder before the insert is looked up and bound.
      CRKSQLite::CPreparedStatementHolder holder(remove);
      holder->BindInt(1, fileId);
      holder->BindInt(2, tagOid);
      if (!ImportServicesRan(holder->Execute(true))) return false;
    }
    if (!text || !*text) return true;
    const std::shared_ptr<CRKSQLite::CStatement> insert =
        mbstatement::Named(m_db, u"mb_setextraerror.ins", kImportServicesInsertErrorSql);
    if (!insert) return false;
    CRKSQLite::CPreparedStatementHolder holder(insert);
    holder->BindInt(1, fileId);
    holder->BindInt(2, tagOid);
    holder->BindString(3, text);
    return ImportServicesRan(holder->Execute(true));
  });
}

// Each id is looked for in the set, then in the previous values, then in a fallback: a GUID for
// the document id, the document id for the original and instance ids. A set with none of them and
// nothing previous ends up with the same text in all three. Ids already in the set are not
// overwritten.
void VXMetabase::InjectStandardValues(UINT fileId, CTagValues& values, bool newInstance, const CTagValues* previous,
                                      bool ignorePrevious) {
  const CTagValues* before = ignorePrevious ? nullptr : previous;
  // A store without the tag's definition has nowhere to keep it.
  auto setId = [&](UINT tagOid, const CString& text) {
    if (tagOid == 0) return;
    STagValue value(tagOid);
    value.value = VXLangString(u"", text.GetString());
    value.raw = VXLangString(u"", u"");
    value.flags = kImportServicesIdFlags;
    values.SetValue(value, true);
  };

  const UINT documentOid = GetTagOid(kImportServicesDocumentSlot);
  CString document = ImportServicesText(&values, documentOid);
  if (document.IsEmpty()) {
    document = ImportServicesText(before, documentOid);
    if (document.IsEmpty()) {
      CRKCatFile5 record;
      CString guid;
      // A catalogued file takes its GUID from the record's Ltid, so asking again gives the same id
      // while that stays the same. A file the catalogue cannot find gets a newly generated one.
      if (m_engine && m_engine->Catalog().LookupFile(fileId, record) == 10001)
        guid = VXGUID::GUIDToString(record.Properties().Ltid, true, false);
      else
        VXGUID::GenerateGUID(guid, true, false);
      document = u"xmp.did:" + guid;
    }
    setId(documentOid, document);
  }

  const UINT originalOid = GetTagOid(kImportServicesOriginalSlot);
  if (ImportServicesText(&values, originalOid).IsEmpty()) {
    CString original = ImportServicesText(before, originalOid);
    if (original.IsEmpty()) original = document;
    setId(originalOid, original);
  }

  const UINT instanceOid = GetTagOid(kImportServicesInstanceSlot);
  if (ImportServicesText(&values, instanceOid).IsEmpty()) {
    // With newInstance set, the earlier instance id is not carried over and the document id takes
    // its place.
    CString instance = newInstance ? CString() : ImportServicesText(before, instanceOid);
    if (instance.IsEmpty()) instance = document;
    setId(instanceOid, instance);
  }
  values.SetXMPCreatorTool();
}

// Writes one heading per changed tag and below it one line per changed value. A null or empty
// path, or a file that cannot be created, means no dump.
void VXMetabase::DumpFileValues(const CTagValues& values, LPCWSTR path, bool /*unused*/) {
  if (!path || !*path) return;
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  rk::GuardedStep(log, __LINE__, [&] {
    CRKFile file;
    if (!file.Create(std::u16string(path), FILE_SHARE_READ, 0)) return false;
    for (const auto& [tagOid, data] : values.Data()) {
      bool changed = false;
      // A value counts as changed when it has any flag at all; a tag whose values all have zero
      // flags is left out.
      for (const STagValue& value : data.values) changed = changed || value.flags != 0;
      if (!changed) continue;
      CString name;
      GetFormattedTagName(tagOid, eFormatLocalized, name);
      CString line;
      // The count covers all values of the tag, while the loop below lists only the flagged ones:
      // three values with one changed show num_values: 3 and a single line.
      line.Format(u"Tag: % 5lu (lang: %s), num_values: %lu ", static_cast<DWORD>(tagOid), data.lang.GetString(),
                  static_cast<DWORD>(data.values.size()));
      line += ImportServicesWriteFlagName(data.writeFlag) + u" " + name;
      file.WriteString(line);
      file.WriteCRLF();
      for (const STagValue& value : data.values) {
        if (value.flags == 0) continue;
        line.Format(u"    % 5lu (%s) (lang: %s) '%s'", static_cast<DWORD>(value.oid),
                    ImportServicesFlagNames(value.flags).GetString(), value.value.LangID().GetString(),
                    value.value.Value().GetString());
        file.WriteString(line);
        file.WriteCRLF();
      }
    }
    file.Close();
    return true;
  });
}
