// Storing a file's value set: the rows of md_tag_data, the write-back marks
// (pending bits and md_tag_data_wb rows), and the side effects the engine
// relies on (the catalogue record's date, GPS, error and write-back-error
// marks, the crop transform, keyword categories, data-driven categories and
// the events), all in one transaction that any failed statement rolls back.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKSQLite.h"

namespace {

// LookupFile and GetFileURI report success with this number, so their results are compared with it
// for equality. A plain truth test would take other nonzero results for success.
constexpr DWORD kSFVSuccess = 10001;
constexpr DWORD kSFVPauseMs = 2000;
constexpr UINT kSFVEventGroup = 10000;
constexpr UINT kSFVEventStored = 600;
constexpr UINT kSFVEventBusyGroup = 110;
constexpr UINT kSFVMultilang = 0x8000;
// These bits describe a change in flight and are masked off before a value's flags reach the
// table. They include 0x8000, the merged mark, so that mark must be tested on the value itself and
// never on a stored row.
constexpr UINT kSFVChangeBits = 0xBC00;
// This has the same number as kSFVMultilang but belongs to another flag word. The multilingual bit
// is read from a tag's definition, this one from a single value.
constexpr UINT kSFVMerged = 0x8000;
// Set in the flags column of an inserted row to mark a value the database holds and the file does
// not yet. kSFVCropFlagMetadata has the same number but goes into a crop step's flags.
constexpr UINT kSFVChangedInDatabase = 0x2;
constexpr UINT kSFVCropFlagMetadata = 0x2;
constexpr UINT kSFVHintDate = 8;
constexpr UINT kSFVHintFlags = 0x40;
constexpr UINT kSFVHintAfterStore = 64;
constexpr UINT kSFVHintWriteBackError = 128;

// The write flags of a tag in a value set.
enum : UINT { eSFVDelete = 1, eSFVDeleteLang = 2, eSFVReplace = 4, eSFVReplaceLang = 8 };

// The option ids are read once per store through the two helpers below, and each call supplies its
// own fallback: pending values are kept, rating and label are not, missing dates are filled in.
constexpr int kOptKeepPending = 180;
constexpr int kOptKeepRatingLabel = 181;
constexpr int kOptDateWins = 182;
constexpr int kOptFillDates = 230;
constexpr int kOptHierarchyMode = 160;

// A missing engine, an unknown property and a null property all lead to the fallback, so a
// metabase without an engine can still store values.
bool SetFileValuesBoolOption(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

__int64 SetFileValuesIntOption(CRKEngine5* engine, int id, __int64 fallback) {
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetInt() : fallback;
}

// The named statements of one call, prepared on first use of the connection.
struct SetFileValuesStatements {
  // Rows without a language hold NULL, so the statements compare IFNULL(lang,'') with the bound
  // text; a plain comparison would never match them. The last parameter of delRep and delTagLang
  // switches the language test off when it is 1. delAllLang has no such switch and is used for
  // multilingual tags alone.
  explicit SetFileValuesStatements(CRKSQLite& db)
      : delAll(rkrelation::RelationQueriesNamed(db, u"mb_sfvdelall",
                                                u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2")),
        delAllWB(rkrelation::RelationQueriesNamed(db, u"mb_sfvdelallwb",
                                                  u"DELETE FROM md_tag_data_wb WHERE oid = ?1 AND tag_oid = ?2")),
        delRep(rkrelation::RelationQueriesNamed(db, u"mb_sfvdelrep",
                                                u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2 AND "
                                                u"(IFNULL(lang,'') = ?3 OR ?5) AND tdata = ?4")),
        delTagLang(rkrelation::RelationQueriesNamed(
            db, u"mb_sfvdeltaglang",
            u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2 AND ((IFNULL(lang,'') = ?3) OR ?4)")),
        delAllLang(rkrelation::RelationQueriesNamed(
            db, u"mb_sfvdelalllang", u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2 AND IFNULL(lang,'') = ?3")) {}

  bool Ready() const { return delAll && delAllWB && delRep && delTagLang && delAllLang; }

  CRKSQLite::CPreparedStatementHolder delAll;
  CRKSQLite::CPreparedStatementHolder delAllWB;
  CRKSQLite::CPreparedStatementHolder delRep;
  CRKSQLite::CPreparedStatementHolder delTagLang;
  CRKSQLite::CPreparedStatementHolder delAllLang;
};

// Runs a statement that returns no rows; true when it ran to its end.
bool SetFileValuesRun(CRKSQLite::CStatement* statement) {
  // In SQLite 0 is OK and 101 is DONE. Everything else counts as a failure, including 100, which
  // reports a row.
  const int result = statement->Execute();
  return result == 0 || result == 101;
}

// Serves statements whose single parameter is the file id. A statement that cannot be prepared
// counts as failed, so the caller rolls back just as it does for one that fails to run.
bool SetFileValuesRunFile(CRKSQLite& db, LPCWSTR name, LPCWSTR sql, UINT fileId) {
  CRKSQLite::CPreparedStatementHolder statement(rkrelation::RelationQueriesNamed(db, name, sql));
  if (!statement) return false;
  statement->BindInt(1, fileId);
  return SetFileValuesRun(statement.Get());
}

}  // namespace

// Returns true only when the transaction was committed. The value set is working storage as well
// as input: composite values, filled-in dates and kept pending values are added to it, so a caller
// that reuses it sees a changed set. The flags are a local copy, which the walk extends with
// eSFVPending when a merged value turns up.
bool VXMetabase::SetFileValues(UINT fileId, CTagValues& values, UINT flags, ULONG originator) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::SetFileValues", __LINE__, RK_SOURCE_FILE);
  const bool import = (flags & eSFVImport) != 0;
  // Declared outside the lambda and captured by reference. An import normally leaves the
  // write-back worker asleep, but one that stored a merged value has something to write back and
  // must wake it.
  bool mergedPending = false;
  const bool done = rk::GuardedStep(log, __LINE__, [&] {
    bool result = false;
    // 1. The engine is told that a store is under way.
    ValueCacheRemove(fileId);
    if (m_engine) {
      m_engine->EQAdd(kSFVEventBusyGroup, 0, 0, 0, nullptr, nullptr, 0);
      m_engine->UpdateQueue().Pause(kSFVPauseMs);
    }
    const bool keepPending = SetFileValuesBoolOption(m_engine, kOptKeepPending, true);
    const bool keepRatingLabel = SetFileValuesBoolOption(m_engine, kOptKeepRatingLabel, false);
    const EKWHierarchyMode mode =
        static_cast<EKWHierarchyMode>(SetFileValuesIntOption(m_engine, kOptHierarchyMode, eKWHAllLevels));
    // An id of 0 stands for a tag that is not known, which is why later uses of looked-up ids test
    // for 0 first.
    const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);

    // 2. Flat keywords follow edited hierarchical ones. An edit of the
    // composite Keywords, which is read from the file and never written to
    // it, is an edit of the keywords it shows: the hierarchy's, which the
    // flat lists then follow.
    const bool spread = !import && SpreadCompositeKeywords(fileId, values, mode);
    // The mask comparison holds only when promotion is asked for and the import bit is clear. As
    // spread is also false for an import, values read from a file are never promoted here.
    if (((flags & (eSFVPromoteKeywords | eSFVImport)) == eSFVPromoteKeywords || spread) && keywordsTag != 0 &&
        values.TagHasUpdates(keywordsTag))
      PromoteKeywords(fileId, values, 0, mode, false);

    // 3. The statements, kept on the connection for the next calls.
    if (!m_db) return false;
    // Prepared before the transaction starts, so the early return below has nothing to roll back.
    SetFileValuesStatements statements(*m_db);
    if (!statements.Ready()) return false;

    // 4. The program's composite tags take the values of their first source that has any.
    for (const std::shared_ptr<STag>& own : m_ownTagList) {
      if (!own || own->tclass != eClassComposite) continue;
      // The order of the sources is their priority: the first one with a value wins and the rest
      // are not looked at. With sources A, B and C where A is empty, B supplies the composite even
      // if C has values too.
      for (UINT source : own->compositeSources) {
        std::vector<STagValue> sourceValues;
        if (values.GetValue(source, sourceValues) && !sourceValues.empty()) {
          // The values are marked eValueDontChange rather than eValueUpdate, which is the mark the
          // walk in step 11 looks for before it inserts.
          values.SetValue(own->oid, sourceValues, eValueDontChange, false, false);
          break;
        }
      }
    }

    // 5. One transaction for everything below.
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::SetFileValues", __LINE__);
    if (transaction.BeginTrans()) {
      // From here on result means that no statement has failed so far. It starts out true, any
      // failing statement clears it, and the end of the block commits or rolls back by it.
      result = true;
      CRKCatalog* catalog = m_engine ? &m_engine->Catalog() : nullptr;
      const UINT dateCreatedTag = GetTagOid(mbslot::kDateCreated);
      const UINT createDateTag = GetTagOid(mbslot::kCreateDate);
      const UINT errorTag = GetTagOid(mbslot::kError);

      // 6. The catalogue record before the walk: dates filled in, the metadata date, the read error.
      CRKCatFile5 record;
      if (catalog && catalog->LookupFile(fileId, record) == kSFVSuccess) {
        UINT hint = 0;
        auto& properties = record.Properties();
        COleDateTime dateTime;
        // One missing creation date is enough to ask for a date. The text is then handed over for
        // both tags with eValueUpdate, so the walk stores it like an edited value.
        if (SetFileValuesBoolOption(m_engine, kOptFillDates, true) && dateCreatedTag != 0 && createDateTag != 0 &&
            (!values.HasTag(dateCreatedTag) || !values.HasTag(createDateTag)) &&
            values.GetFileDateTime(fileId, dateTime, nullptr, nullptr, true)) {
          const CString text = VXNLS::FormatEXIFDateTime(dateTime, 0, 0, 0, false);
          for (UINT tag : {dateCreatedTag, createDateTag}) {
            STagValue value(tag);
            value.value = VXLangString(CString(), text.GetString());
            value.flags = eValueUpdate;
            values.SetValue(value, false);
          }
        }
        bool dateUpdated = false;
        if ((values.HasTag(dateCreatedTag) || values.HasTag(createDateTag)) &&
            values.GetFileDateTime(fileId, dateTime, nullptr, &dateUpdated, false)) {
          const bool dated = (properties.StateFlags & CRKCatFile5::eStateDateTime) != 0;
          const DATE date = dateTime.m_dt;
          // An undated record always takes the date. A dated one takes it only if the date was
          // updated and really differs, so storing the same date again adds no hint and causes no
          // write of the record.
          if ((dateUpdated || !dated) && (properties.DateTime != date || !dated)) {
            properties.DateTime = date;
            properties.StateFlags |= CRKCatFile5::eStateDateTime;
            hint |= kSFVHintDate;
          }
        }
        // The record's failed-read mark follows the presence of the Error tag in the incoming set.
        // Only a change of the mark adds a hint.
        const bool hasError = errorTag != 0 && values.HasTag(errorTag);
        if (hasError != record.GetFailedMDRead()) {
          record.SetFailedMDRead(hasError);
          hint |= kSFVHintFlags;
        }
        // Both kinds of change go out in one call with their hints combined: a new date and a new
        // error mark give 8 | 0x40 = 0x48. A nonzero hint implies a catalogue and therefore an
        // engine, so the pointer needs no test here.
        if (hint != 0) m_engine->SetFile(&record, false, hint);
      }

      // 7. Cached category sets may depend on any value.
      if (m_engine) m_engine->InvalidateGroupCache(0, false);

      // 8. A store from the file keeps what the database still has to write back.
      if (import && (keepPending || keepRatingLabel)) {
        CTagValues stored(this);
        const bool loaded = GetFileValues(fileId, stored, nullptr, nullptr, false);
        // Dropped right after the read, so that a value set cached before the rows change cannot
        // be served after the store.
        ValueCacheRemove(fileId);
        if (loaded) {
          if (keepRatingLabel) {
            for (UINT tag : {GetTagOid(mbslot::kRating), GetTagOid(mbslot::kLabel)}) {
              std::vector<STagValue> kept;
              // Only a rating or label that the file does not supply is taken over. This matters
              // most with eSFVReplaceAll, where the stored row is deleted in step 10 and would be
              // lost if the value were not in the set to be inserted again.
              if (tag != 0 && !values.HasTag(tag) && stored.GetValue(tag, kept)) values.SetValue(kept, false, false);
            }
          }
          if (keepPending) {
            for (const auto& [tag, data] : stored.Data()) {
              if (m_ownTags.Test(tag)) continue;
              std::vector<STagValue> kept;
              bool pending = false;
              for (const STagValue& value : data.values) {
                if ((value.flags & eValueWriteBack) == 0) continue;
                pending = true;
                STagValue copy = value;
                // Without the update mark the walk would pass over the copy and not insert it.
                copy.flags |= eValueUpdate;
                kept.push_back(copy);
              }
              if (!pending) continue;
              // The file's values for this tag go first, otherwise they would be stored beside the
              // edit that is still waiting to be written back.
              values.RemoveValues(tag, false, nullptr);
              values.SetValue(kept, false, false);
            }
          }
        }
      }

      // 9. Import-only runs may keep the stored creation dates.
      if ((flags & eSFVNoWriteBack) && SetFileValuesIntOption(m_engine, kOptDateWins, 1) == 0) {
        CTagValues stored(this);
        if (GetFileValues(fileId, stored, nullptr, nullptr, false)) {
          for (UINT tag : {dateCreatedTag, createDateTag}) {
            std::vector<STagValue> kept;
            // A stored date replaces an incoming one but is never added: a tag the incoming set
            // lacks, or one with no stored value, is left alone.
            if (tag == 0 || !values.HasTag(tag) || !stored.GetValue(tag, kept)) continue;
            values.RemoveValues(tag, false, nullptr);
            values.SetValue(tag, kept, eValueUpdate, false, false);
          }
        }
        ValueCacheRemove(fileId);
      }

      // One bit for each tag this call touched. Step 12 uses it to choose the data-driven
      // categories to refresh and to decide whether there is anything to record in the history.
      CBitVector changed;
      std::set<CString> writeBackKeys;
      std::vector<CString> insertedKeywords, deletedKeywords;
      // While this is true, the two lists describe the keyword change completely and the
      // categories can be updated from them. Removing rows for the whole tag or file breaks that,
      // because the removed texts are not known, so those paths clear it.
      bool collectKeywords = keywordsTag != 0;
      // Asks for a write-back row at most once per tag and language. Tag 12 with language "de"
      // gives the key "12de"; a second value with that key returns true without another statement.
      // With eSFVNoWriteBack it also returns true, since a skipped mark must not end the walk as a
      // failure.
      auto writeBack = [&](UINT tag, const CString& lang) {
        if (flags & eSFVNoWriteBack) return true;
        CString key;
        key.Format(u"%lu%s", static_cast<DWORD>(tag), lang.GetString());
        if (!writeBackKeys.insert(key).second) return true;
        return UpdateWriteBackTable(fileId, tag, lang.GetString(), 0);
      };

      // 10. Replace all: both tables lose every row of the file, both deletes checked.
      if (flags & eSFVReplaceAll) {
        result = SetFileValuesRunFile(*m_db, u"mb_deltd", u"DELETE FROM md_tag_data WHERE oid = ?1", fileId) &&
                 SetFileValuesRunFile(*m_db, u"mb_delwb", u"DELETE FROM md_tag_data_wb WHERE oid = ?1", fileId);
        ValueCacheRemove(fileId);
        // The rows just removed held the program's own tags too.
        SetQuelltarTags(fileId, eOwnTagsName | eOwnTagsFolder | eOwnTagsLtid);
        // No row of the file is left, so values that were unchanged must be inserted again as
        // well. The walk does that only for values marked as updated.
        values.MarkAllAsUpdated();
        for (const auto& entry : values.Data()) changed.Set(entry.first, 32);
        collectKeywords = false;
      }

      // 11. The walk, in ascending tag id; the first failed statement ends it.
      std::shared_ptr<CRKSQLite::CStatement> insertShared = rkrelation::RelationQueriesNamed(
          *m_db, u"mb_instd", u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,?5,?6)");
      // With result false the walk below does not start and the transaction is rolled back,
      // including the deletes of step 10.
      if (!insertShared) result = false;
      CRKSQLite::CPreparedStatementHolder insert(insertShared);
      for (auto entry = values.Data().begin(); result && entry != values.Data().end(); ++entry) {
        const UINT tag = entry->first;
        const CTagValues::STagData& data = entry->second;
        std::shared_ptr<STag> def;
        // A tag without a definition is skipped and does not count as a failure, so the rest of
        // the set is still stored.
        if (!GetTag(tag, def, false) || !def) continue;
        const bool multilang = (def->flags & kSFVMultilang) != 0;
        const bool list = def->IsRepeatable();
        const bool isKeywords = tag == keywordsTag;
        // Bound as the language switch of delRep and delTagLang. For a tag that is not
        // multilingual, 1 makes the delete match whatever language the old row has, so a row with
        // "de" still gives way to a value without a language.
        const __int64 anyLanguage = multilang ? 0 : 1;
        auto bindTag = [&](CRKSQLite::CStatement* statement) {
          statement->BindInt(1, fileId);
          statement->BindInt(2, tag);
        };
        auto deleteAll = [&] {
          bindTag(statements.delAll.Get());
          return SetFileValuesRun(statements.delAll.Get());
        };

        bool process = true;
        // The tag's own write flag is handled before its values. The two delete flags end there,
        // while the two replace flags clear the old rows and go on to insert the new values.
        switch (data.writeFlag) {
          case eSFVDelete:
          case eSFVReplace:
            changed.Set(tag, 32);
            result = deleteAll() && writeBack(tag, data.lang);
            process = data.writeFlag == eSFVReplace;
            break;
          case eSFVDeleteLang:
          case eSFVReplaceLang:
            // With eSFVReplaceAll the rows are already gone, so neither a delete nor a write-back
            // row is needed.
            if (!(flags & eSFVReplaceAll)) {
              changed.Set(tag, 32);
              // Only rows in the given language go, and translations in other languages stay. A
              // tag without languages has nothing to tell its rows apart by, so it loses them all.
              if (multilang) {
                bindTag(statements.delAllLang.Get());
                statements.delAllLang->BindString(3, data.lang.GetString());
                result = SetFileValuesRun(statements.delAllLang.Get());
              } else {
                result = deleteAll();
              }
              result = result && writeBack(tag, data.lang);
            }
            process = data.writeFlag == eSFVReplaceLang;
            break;
          default:
            break;
        }
        if (isKeywords && data.writeFlag != 0) collectKeywords = false;
        if (!result || !process) continue;

        // An emptied tag goes with its write-back rows, one added above included.
        if (data.values.empty() && !(flags & eSFVReplaceAll)) {
          changed.Set(tag, 32);
          if (isKeywords) collectKeywords = false;
          result = deleteAll();
          if (result) {
            // Emptying through eSFVDelete or eSFVDeleteLang does not come this far, because
            // process is false for those. The write-back row they asked for above therefore
            // survives this step.
            bindTag(statements.delAllWB.Get());
            result = SetFileValuesRun(statements.delAllWB.Get());
          }
          continue;
        }

        for (auto value = data.values.begin(); result && value != data.values.end(); ++value) {
          const CString& lang = value->value.LangID();
          const CString& text = value->value.Value();
          // Removes the rows that hold exactly this text, in this language where the tag has
          // languages. With "a" and "b" stored, an update of "b" replaces that one row and leaves
          // "a" untouched, so storing a list entry twice does not double it.
          auto deleteRepeated = [&] {
            bindTag(statements.delRep.Get());
            statements.delRep->BindString(3, lang.GetString());
            statements.delRep->BindString(4, text.GetString());
            statements.delRep->BindInt(5, anyLanguage);
            return SetFileValuesRun(statements.delRep.Get());
          };
          bool doInsert = false;
          // Tested before the update mark, so a value that carries both is deleted and not
          // inserted.
          if (value->flags & eValueDelete) {
            changed.Set(tag, 32);
            if (flags & eSFVReplaceAll) continue;
            result = deleteRepeated();
            if (isKeywords && collectKeywords) deletedKeywords.push_back(text);
            result = result && writeBack(tag, lang);
          } else if ((value->flags & eValueUpdate) && list) {
            // eSFVListInsert adds the entry without first removing an equal row, and without
            // asking for a write-back row.
            if (!(flags & (eSFVReplaceAll | eSFVListInsert))) {
              changed.Set(tag, 32);
              result = deleteRepeated() && writeBack(tag, lang);
            }
            doInsert = true;
          } else if (value->flags & eValueUpdate) {
            // A single-valued tag gives up its old row for this language, whatever its text. No
            // write-back row is requested here: in an ordinary edit the inserted row carries the
            // pending bit itself, whereas a deleted value leaves no row that could.
            if (!(flags & eSFVReplaceAll)) {
              changed.Set(tag, 32);
              bindTag(statements.delTagLang.Get());
              statements.delTagLang->BindString(3, lang.GetString());
              statements.delTagLang->BindInt(4, anyLanguage);
              result = SetFileValuesRun(statements.delTagLang.Get());
            }
            doInsert = true;
          }
          // A value with neither mark ends here, and its stored row stays as it is.
          if (!result || !doInsert) continue;

          changed.Set(tag, 32);
          // An edit whose value has flags 0x8001 is stored as 0x0003: the mask drops 0x8000 and
          // the changed-in-database bit 0x2 is added.
          UINT stored = value->flags & ~kSFVChangeBits;
          if (import) {
            // A value that came from the file needs no writing back. One that is both merged and
            // updated differs from the file, so its row is marked, the file is flagged as pending
            // in step 12 and the worker is woken.
            if ((value->flags & (kSFVMerged | eValueUpdate)) == (kSFVMerged | eValueUpdate)) {
              stored |= kSFVChangedInDatabase;
              flags |= eSFVPending;
              mergedPending = true;
            }
          } else if (!(flags & eSFVReplaceAll)) {
            stored |= kSFVChangedInDatabase;
          }
          bindTag(insert.Get());
          insert->BindString(3, text.GetString());
          if (value->raw.Value().IsEmpty())
            insert->BindNull(4);
          else
            insert->BindString(4, value->raw.Value().GetString());
          // The language is stored as NULL when it is empty or the tag has none, which is the form
          // the IFNULL tests of the delete statements expect.
          if (multilang && !lang.IsEmpty())
            insert->BindString(5, lang.GetString());
          else
            insert->BindNull(5);
          insert->BindInt(6, stored);
          result = SetFileValuesRun(insert.Get());
          if (result && isKeywords && collectKeywords) insertedKeywords.push_back(text);
        }
      }

      // 12. The side effects of a complete store, then the commit.
      if (result) {
        ValueCacheRemove(fileId);
        if ((flags & eSFVPending) && m_engine) {
          m_engine->SetFilePending(fileId, true);
          UpdateWriteBackFile(fileId, true);
        }
        // Looked up afresh, since step 6 may have stored a changed record and the comparison below
        // needs the current state.
        if (catalog && catalog->LookupFile(fileId, record) == kSFVSuccess) {
          auto& properties = record.Properties();
          const DWORD before = properties.StateFlags;
          const DATE dateBefore = properties.DateTime;
          // An edit may hand over only what changed: a date, position or
          // crop it does not hold comes from all the file's values as they
          // now stand, or a keyword would date the file by its last write
          // and drop its position.
          CTagValues stored(this);
          // Imports and replace-all stores are taken as the whole set, so a missing date, position
          // or crop there means the file has none. Only an edit falls back on the stored values,
          // and only if they could be read.
          const bool partial = !import && !(flags & eSFVReplaceAll) &&
                               GetFileValues(fileId, stored, nullptr, nullptr, false);
          ValueCacheRemove(fileId);
          COleDateTime dateTime;
          bool dateUpdated = false;
          bool dated = values.GetFileDateTime(fileId, dateTime, nullptr, &dateUpdated, false);
          if (!dated && partial) {
            dated = stored.GetFileDateTime(fileId, dateTime, nullptr, nullptr, false);
            // Stored values carry no update marks: a date that differs is one the edit changed.
            dateUpdated = dated && dateTime.m_dt != properties.DateTime;
          }
          if (dated) {
            // An undated record takes any date and gains the mark. A dated one changes only when
            // the date itself was updated, so an edit of other tags leaves it alone.
            if (!(properties.StateFlags & CRKCatFile5::eStateDateTime)) {
              properties.DateTime = dateTime.m_dt;
              properties.StateFlags |= CRKCatFile5::eStateDateTime;
            } else if (dateUpdated) {
              properties.DateTime = dateTime.m_dt;
            }
          } else {
            // Without a date in the metadata the file's last modification time stands in, and the
            // state bit is cleared so that a real date can take its place later. If the file
            // information cannot be read, the old date value remains.
            CRKURI location;
            VXFSFile info;
            if (catalog->GetFileURI(fileId, location) == kSFVSuccess &&
                VXFileSystem::GetFileInformationStatic(CString(location.WindowsPath().c_str()), info))
              properties.DateTime = info.LastModified().m_dt;
            properties.StateFlags &= ~CRKCatFile5::eStateDateTime;
          }
          CTagValues::SGPSCoords coords;
          record.SetGPSData(values.GetGPSCoordinates(coords) || (partial && stored.GetGPSCoordinates(coords)));
          if (properties.StateFlags != before || properties.DateTime != dateBefore)
            m_engine->SetFile(&record, false, kSFVHintAfterStore);

          // The crop of the raw settings becomes the file's crop transform.
          SVXPIMetadataInfo::SOptions options;
          m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(properties.Name), options);
          if (options.UserApplyXMPCrop()) {
            CRKFileTransform5 transforms;
            // The file's existing transforms are loaded first because the list is stored back as a
            // whole; only its crop is changed here.
            m_engine->GetFileTransforms(fileId, &transforms);
            CTagValues::SCropData crop;
            const bool cropped = values.GetCropData(crop) || (partial && stored.GetCropData(crop));
            // A crop that is already part of the image must not be applied a second time, so it is
            // treated like no crop at all. The transforms are stored only if there was a crop to
            // remove.
            if (!cropped || crop.alreadyApplied) {
              if (transforms.RemoveCrop()) m_engine->SetFileTransforms(fileId, &transforms, false);
            } else {
              CRKFileTransform5::STransform step;
              step.m_eType = CRKFileTransform5::STransform::eCrop;
              // Crop data whose hasCrop is false is still kept, as a disabled step, so its
              // rectangle and angle are not lost.
              step.m_nFlags = kSFVCropFlagMetadata | (crop.hasCrop ? 0u : static_cast<UINT>(CRKFileTransform5::STransform::eFlagDisabled));
              step.m_fAngle = static_cast<float>(crop.angle);
              step.m_fX1 = static_cast<float>(crop.left);
              step.m_fY1 = static_cast<float>(crop.top);
              step.m_fX2 = static_cast<float>(crop.right);
              step.m_fY2 = static_cast<float>(crop.bottom);
              step.m_fExtra1 = static_cast<float>(crop.width);
              step.m_fExtra2 = static_cast<float>(crop.height);
              // Units 0 to 3 pass through and anything else becomes -1: a unit of 2 stays 2, a
              // unit of 7 is stored as -1.
              step.m_nUnit = crop.unit >= 0 && crop.unit <= 3 ? crop.unit : -1;
              transforms.Crop(step);
              m_engine->SetFileTransforms(fileId, &transforms, false);
            }
          }
        }

        // Keyword categories and the data-driven categories that read the changed tags.
        const bool tagsChanged = !changed.IsEmpty();
        // Decided before the keyword bit can be cleared below, so an edit of keywords alone still
        // reaches the category manager and the history.
        if (tagsChanged) {
          // When the lists are complete and UpdateKeywords succeeds, the keyword categories are up
          // to date and the bit is cleared, which spares the groups that depend on it. In every
          // other case the bit stays and those groups are set pending.
          if (keywordsTag != 0 && changed.Test(keywordsTag) && collectKeywords &&
              UpdateKeywords(fileId, insertedKeywords, deletedKeywords))
            changed.Clear(keywordsTag);
          if (VXDataGrouperManager* manager = m_engine ? m_engine->DataGrouperManager() : nullptr) {
            manager->SetDependingGroupsPending(changed);
            manager->SetVariableGroupsPending();
          }
        }
        Touch();
        if (catalog && catalog->LookupFile(fileId, record) == kSFVSuccess && record.GetWriteBackError()) {
          record.SetWriteBackError(false);
          m_engine->SetFile(&record, false, kSFVHintWriteBackError);
        }
        // ---- file history: an edit (not an import) is remembered; the history's writer stores it later
        if (tagsChanged && !import && m_engine)
          if (CRKFileHistory* history = m_engine->FileHistory()) {
            const CRKFileHistoryEvent event(fileId, CRKFileHistoryEvent::eMetadataChanged);
            history->AppendHistory(&event, false);
          }
        // With eSFVRegions (and option 252) the image regions become annotations here.
        if (flags & eSFVRegions) {
          // The cache is emptied again because the steps above have read the file's values since
          // it was last cleared.
          ValueCacheRemove(fileId);
          ImportRegionsToAnnotations(fileId);
        }
        // A failed commit turns the result false, which leads to the rollback below. The event is
        // queued only after a successful commit, so whoever receives it finds the new rows in
        // place.
        result = transaction.Commit();
        if (result && m_engine) m_engine->EQAdd(kSFVEventGroup, kSFVEventStored, fileId, originator, nullptr, nullptr, 0);
      }
      if (!result) transaction.Rollback();
    }

    // 13. The write-back worker is woken for edits.
    if ((!import || mergedPending) && m_engine) m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
    return result;
  });
  // Done outside the guarded step, so the file's cached values are dropped however that step
  // ended, early returns included.
  ValueCacheRemove(fileId);
  return done;
}

bool VXMetabase::Equal(const std::map<UINT, CTagValues>& a, const std::map<UINT, CTagValues>& b, bool compareFlags) {
  if (a.size() != b.size()) return false;
  for (const auto& [fileId, values] : a) {
    const auto other = b.find(fileId);
    if (other != b.end() && !values.Equals(other->second, compareFlags)) return false;
  }
  return true;
}

namespace {

// Shared by the three queries below. It reads the file's full value set, and a failed read gives
// the same answer as a file without values. One stored tag of the category is enough for true.
bool SetFileValuesStoredIn(VXMetabase& store, UINT fileId, VXMetabase::ECategorySet set, bool needsIPTCVersion) {
  VXMetabase::CTagValues stored(&store);
  if (!store.GetFileValues(fileId, stored, nullptr, nullptr, false) || stored.Data().empty()) return false;
  // IPTC also requires the version tag: a file with a stored caption from that category but no
  // version counts as having no IPTC. The check comes first and saves the scan.
  if (needsIPTCVersion) {
    const UINT version = store.GetTagOid(mbslot::kIPTCVersion);
    if (version == 0 || !stored.HasTag(version)) return false;
  }
  const CBitVector& tags = store.CategorySet(set);
  for (const auto& entry : stored.Data())
    if (tags.Test(entry.first)) return true;
  return false;
}

}  // namespace

bool VXMetabase::HasIPTC(UINT fileId) { return SetFileValuesStoredIn(*this, fileId, eCatIPTC, true); }
bool VXMetabase::HasEXIF(UINT fileId) { return SetFileValuesStoredIn(*this, fileId, eCatEXIF, false); }
bool VXMetabase::HasGPS(UINT fileId) { return SetFileValuesStoredIn(*this, fileId, eCatGPS, false); }
