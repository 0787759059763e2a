// GPS positions of files as numbers, written as raw coordinates or from a
// named place of the user's list (chosen, or the nearest one whose radius
// holds the file's position), with the place's address in the location tags.
#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/MBNamedStatement.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabasePageValues.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "geo/VXGeoUtil.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

namespace {

using CTagValues = VXMetabase::CTagValues;
using SGPSCoords = VXMetabase::CTagValues::SGPSCoords;
using STagValue = VXMetabase::STagValue;

// Handed to the update queue's Pause by the list read of positions, by GetPageValues when
// positions are wanted, and by the single-file write. The one-file read and the place writers do
// not pause the queue themselves.
constexpr DWORD kLocationPauseMs = 2000;
// An option that is missing or 0 keeps LocationTargets to the listed files.
constexpr int kLocationOptChains = 71;
constexpr UINT kLocationBitGrowth = 1024;
// Update, and the raw value is the one to write.
constexpr UINT kLocationRawUpdate = VXMetabase::eValueUpdate | VXMetabase::eValueUseRaw;

// Slots are turned into tag ids with GetTagOid at the time of writing; a slot whose id comes back
// as 0 is skipped there.
constexpr mbslot::Slot kLocationSlotIPTCLocation = mbslot::Of(133);
constexpr mbslot::Slot kLocationSlotCity = mbslot::Of(208);
constexpr mbslot::Slot kLocationSlotCountry = mbslot::Of(209);
constexpr mbslot::Slot kLocationSlotLocation = mbslot::Of(210);
constexpr mbslot::Slot kLocationSlotState = mbslot::Of(211);

// The record a tag is written through: a copy of the set's first value of
// the tag, else an empty value of it.
STagValue LocationRecord(const CTagValues& values, UINT tagOid) {
  // Starting from the stored record keeps whatever else it carries, so the writers below change
  // only the value parts and the flags.
  std::vector<STagValue> held;
  if (values.GetValue(tagOid, held) && !held.empty()) return held.front();
  return STagValue(tagOid);
}

// Sets both forms of a number: the raw one as a decimal with six places, so 47.12345678 becomes
// "47.123457", and the text shown for it. The update flags are added to those the record already
// has.
void LocationWriteNumber(CTagValues& values, UINT tagOid, double number, const CString& text) {
  STagValue record = LocationRecord(values, tagOid);
  record.raw.Value() = VXLI::Format(u"%f", number);
  // An empty text is stored as well, so a record copied from the file does not keep the wording of
  // its former number beside the new one.
  record.value.Value() = text;
  record.flags |= kLocationRawUpdate;
  values.SetValue(record, false);
}

// The GPS rows of one file: a position once both a latitude and a longitude came.
struct SLocationRows {
  SGPSCoords coords;
  bool latitude = false;
  bool longitude = false;

  // Files one row under its tag. Whatever is neither latitude nor longitude counts as altitude, so
  // callers must pass rows of the three GPS tags only. If a tag comes twice, the later row wins.
  void Take(VXMetabase& store, UINT tagOid, double number) {
    if (tagOid == store.GetTagOid(mbslot::kGPSLatitude)) {
      coords.latitude = number;
      latitude = true;
    } else if (tagOid == store.GetTagOid(mbslot::kGPSLongitude)) {
      coords.longitude = number;
      longitude = true;
    } else {
      coords.altitude = number;
      // The flag tells a stored altitude of 0 from no altitude at all.
      coords.flags |= SGPSCoords::eAltitude;
    }
  }
  // Tested by flags and not by value, since 0 is a valid latitude and longitude. Altitude is
  // optional: a file with only an altitude has no position.
  bool Complete() const { return latitude && longitude; }
};

// The listed files, and with option 71 the files of their version chains
// through the definitions that carry EXIF and GPS data, each once.
std::vector<UINT> LocationTargets(CRKEngine5& engine, const std::vector<UINT>& fileIds) {
  // The listed files keep their order at the front and chain files follow. For files 5 and 8 with
  // the chain 5, 9, 9 the result is 5, 8, 9.
  std::vector<UINT> targets = fileIds;
  const VXProperty* option = engine.VXPGetProperty(kLocationOptChains);
  if (!option || option->GetInt() == 0) return targets;
  CRKRelationManager& relations = engine.RelationManager();
  std::vector<UINT> defs;
  // With no definitions to follow there is no chain to walk, so the listed files stand alone; this
  // is not treated as an error.
  if (!relations.GetPropagateDefsEXIFGPS(defs) || defs.empty()) return targets;
  std::vector<UINT> chain;
  relations.GetVersionsChain(fileIds, chain, 0, false, &defs);
  CBitVector listed(fileIds);
  for (UINT file : chain)
    if (!listed.Test(file)) {
      // Set at once, so a file that the chain names again is not added a second time.
      listed.Set(file, kLocationBitGrowth);
      targets.push_back(file);
    }
  return targets;
}

}  // namespace

// Reads one position, from the value cache if the file is held there and otherwise from the
// database. False means no full position was found or the read failed; coords is reset first, so
// nothing of an earlier call remains in it.
bool VXMetabase::GetGPSCoordinates(UINT fileId, CTagValues::SGPSCoords& coords) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"VXMetabase::GetGPSCoordinates", __LINE__, RK_SOURCE_FILE);
  coords = SGPSCoords();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CTagValues cached(this);
    // A cached set settles the answer, also when it has no position: the database is not asked
    // after it. Writers therefore have to drop the file from the cache.
    if (ValueCacheGet(fileId, cached)) return cached.GetGPSCoordinates(coords);
    if (!m_db) return false;
    CString sql;
    sql.Format(u"SELECT tag_oid,rdata FROM md_tag_data WHERE oid = ?1 AND tag_oid IN (%ld,%ld,%ld) ORDER BY tag_oid",
               static_cast<LONG>(GetTagOid(mbslot::kGPSLatitude)), static_cast<LONG>(GetTagOid(mbslot::kGPSLongitude)),
               static_cast<LONG>(GetTagOid(mbslot::kGPSAltitude)));
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(sql.GetString()) != 0) return false;
    statement.BindInt(1, fileId);
    SLocationRows rows;
    // 100 is SQLite's code for a row being ready; the loop ends at any other code.
    for (int step = statement.Execute(); step == 100; step = statement.Step())
      rows.Take(*this, static_cast<UINT>(statement.GetInt(0)), statement.GetDouble(1));
    if (!rows.Complete()) return false;
    coords = rows.coords;
    return true;
  });
}

// Reads the positions of many files straight from the database, without the value cache. True
// means that the read ran, not that positions were found: a file lacking latitude or longitude
// simply has no entry in the map.
bool VXMetabase::GetGPSCoordinates(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues::SGPSCoords>& coords) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"VXMetabase::GetGPSCoordinates", __LINE__, RK_SOURCE_FILE);
  coords.clear();
  m_engine->UpdateQueue().Pause(kLocationPauseMs);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (!m_db) return false;
    if (fileIds.empty()) return true;
    // The ids bound as one JSON array: one kept statement serves lists of
    // every length, on a read-only catalogue too, with no table to make.
    // Each file's rows are one walk of the index over the three tags' range
    // (the tags themselves tested in the index, "+" keeping the planner on
    // the range): a search for each tag of each file cost three times that.
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(
        m_db, u"mb_gps_range",
        u"SELECT oid,tag_oid,rdata FROM md_tag_data WHERE tag_oid BETWEEN ?5 AND ?6 AND +tag_oid IN (?1,?2,?3) AND "
        u"oid IN (SELECT value FROM json_each(?4)) ORDER BY oid,tag_oid"));
    if (!statement) return false;
    const UINT tags[] = {GetTagOid(mbslot::kGPSLatitude), GetTagOid(mbslot::kGPSLongitude),
                         GetTagOid(mbslot::kGPSAltitude)};
    statement->BindInt(1, tags[0]);
    statement->BindInt(2, tags[1]);
    statement->BindInt(3, tags[2]);
    statement->BindString(4, rkrelation::RelationQueriesJsonIds(fileIds).GetString());
    // The bounds come from the ids themselves, as the tags may be numbered in any order. With ids
    // 12, 15 and 13 the walk covers 12 to 15, and the IN test drops 14.
    statement->BindInt(5, *std::min_element(std::begin(tags), std::end(tags)));
    statement->BindInt(6, *std::max_element(std::begin(tags), std::end(tags)));
    // 0 stands for no file yet, so the first change of file stores nothing.
    UINT current = 0;
    SLocationRows rows;
    auto enter = [&] {
      if (current != 0 && rows.Complete()) coords[current] = rows.coords;
    };
    for (int step = statement->Execute(); step == 100; step = statement->Step()) {
      const UINT fileId = static_cast<UINT>(statement->GetInt(0));
      // Grouping by change of id relies on the ORDER BY oid of the statement. For rows 7 latitude,
      // 7 longitude, 9 latitude, file 7 is stored when 9 appears, and 9 is dropped at the end as
      // incomplete.
      if (fileId != current) {
        enter();
        current = fileId;
        rows = SLocationRows();
      }
      rows.Take(*this, static_cast<UINT>(statement->GetInt(1)), statement->GetDouble(2));
    }
    // The last file has no following row to trigger its storing, so it is entered here.
    enter();
    return true;
  });
}

// Fills the wanted maps for a page of files; a null map means that value is not wanted. Ratings
// and labels come first from the value cache, then PageValuesTake serves what it can, and a single
// database read covers the files it returns. On failure the maps are left empty.
bool VXMetabase::GetPageValues(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues::SGPSCoords>* coords,
                               std::map<UINT, double>* ratings, std::map<UINT, CString>* labels) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"VXMetabase::GetPageValues", __LINE__, RK_SOURCE_FILE);
  if (coords) coords->clear();
  if (ratings) ratings->clear();
  if (labels) labels->clear();
  if (coords) m_engine->UpdateQueue().Pause(kLocationPauseMs);
  // Some maps may already be partly filled from the caches when the read fails; clearing them
  // keeps a caller from taking a part for the whole.
  const auto fail = [&] {
    if (coords) coords->clear();
    if (ratings) ratings->clear();
    if (labels) labels->clear();
    return false;
  };
  if (!m_db) return fail();
  if (fileIds.empty() || (!coords && !ratings && !labels)) return true;
  // The order is a contract with PageValuesRead, which binds these as parameters 1 to 5 and picks
  // them by index: 0 to 2 position, 3 rating, 4 label.
  const PageValueTags tags = {GetTagOid(mbslot::kGPSLatitude), GetTagOid(mbslot::kGPSLongitude),
                              GetTagOid(mbslot::kGPSAltitude), GetTagOid(mbslot::kRating),
                              GetTagOid(mbslot::kLabel)};
  // The rating and the label from the value cache where it holds them, as
  // their own reads take them; those files' kept or read values of the tag
  // are passed over.
  std::map<UINT, std::vector<STagValue>> cachedRatings, cachedLabels;
  if (ratings) {
    // A cached file without a rating still gets an entry, with 0.0; a file the cache does not hold
    // gets none here and is left to the steps below.
    ValueCacheGetValues(fileIds, tags[3], cachedRatings);
    for (const auto& [fileId, values] : cachedRatings)
      (*ratings)[fileId] = values.empty() ? 0.0 : VXLI::StringToDouble(values.front().value.Value());
  }
  if (labels) {
    ValueCacheGetValues(fileIds, tags[4], cachedLabels);
    for (const auto& [fileId, values] : cachedLabels)
      (*labels)[fileId] = values.empty() ? CString() : values.front().value.Value();
  }
  const SPageValueMaps maps{coords, ratings, labels, &cachedRatings, &cachedLabels};
  // The files returned are those that still need the database; if there are none, no statement is
  // run.
  const std::vector<UINT> misses = PageValuesTake(fileIds, tags, maps);
  if (misses.empty()) return true;
  // Taken before the database is read and passed on to PageValuesKeep along with the result, so it
  // marks the state from before the read. The scope guard ends the read on every way out, the
  // failed one included.
  const ULONGLONG noted = ValueCacheBeginRead();
  const auto endRead = plat::MakeScopeExit([&] { ValueCacheEndRead(noted); });
  std::map<UINT, SPageValueRead> read;
  if (!PageValuesRead(misses, tags, read)) return fail();
  // All five tags are kept even if the caller asked for one, so a later call for another of them
  // has the file's values at hand.
  PageValuesKeep(read, tags, noted);
  for (const auto& [fileId, values] : read) maps.Give(fileId, values);
  return true;
}

// Every value of the five tags for each listed file, whichever of them the
// caller asked for, so the file can be kept whole; an entry for every file.
bool VXMetabase::PageValuesRead(const std::vector<UINT>& fileIds, const PageValueTags& tags,
                                std::map<UINT, SPageValueRead>& read) {
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (!m_db) return false;
    // Counted before the statement is fetched, so a run that fails at that point is included.
    ++m_pageValueStatements;
    // One walk of the index for each file over the tags' range (the tags
    // tested in the index, "+" keeping the planner on the range), the ids
    // bound as one JSON array.
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(
        m_db, u"mb_page_values",
        u"SELECT oid,tag_oid,tdata,rdata FROM md_tag_data WHERE tag_oid BETWEEN ?6 AND ?7 AND +tag_oid IN "
        u"(?1,?2,?3,?4,?5) AND oid IN (SELECT value FROM json_each(?8)) ORDER BY oid,tag_oid,rowid"));
    if (!statement) return false;
    for (int slot = 0; slot < 5; ++slot) statement->BindInt(slot + 1, tags[static_cast<size_t>(slot)]);
    statement->BindInt(6, *std::min_element(tags.begin(), tags.end()));
    statement->BindInt(7, *std::max_element(tags.begin(), tags.end()));
    statement->BindString(8, rkrelation::RelationQueriesJsonIds(fileIds).GetString());
    // Entries are made before any row arrives, so a file without rows still appears in the result,
    // with nothing marked as found. Without this it could not be told from a file that was never
    // read.
    for (UINT fileId : fileIds) read.try_emplace(fileId);
    UINT current = 0;
    SLocationRows rows;
    // Stores the position gathered for the current file, if complete. It runs at each change of
    // file among the GPS rows and once after the loop.
    auto enter = [&] {
      if (current == 0 || !rows.Complete()) return;
      SPageValueRead& values = read[current];
      values.coords = rows.coords;
      values.hasCoords = true;
    };
    int step = statement->Execute(true);
    for (; step == 100; step = statement->Step(true)) {
      const UINT fileId = static_cast<UINT>(statement->GetInt(0));
      const UINT tagOid = static_cast<UINT>(statement->GetInt(1));
      SPageValueRead& values = read[fileId];
      // Only GPS rows move the grouping on. A rating or label whose tag id lies between those of
      // latitude and longitude thus does not split the file's position.
      if (tagOid == tags[0] || tagOid == tags[1] || tagOid == tags[2]) {
        if (fileId != current) {
          enter();
          current = fileId;
          rows = SLocationRows();
        }
        rows.Take(*this, tagOid, statement->GetDouble(3));
      }
      // The first row of the tag is the file's value, as its own read gives it.
      if (tagOid == tags[3] && !values.hasRating) {
        // The rating is taken as a number from tdata, column 2, while the coordinates above come
        // from rdata, column 3.
        values.rating = statement->GetDouble(2);
        values.hasRating = true;
      }
      if (tagOid == tags[4] && !values.hasLabel) {
        values.label = statement->GetString(2);
        values.hasLabel = true;
      }
    }
    enter();
    // 101 is SQLite's code for a finished statement and 0 its plain success. Any other code means
    // the rows broke off, and reporting failure keeps the caller from storing a partial read as
    // the files' full values.
    return step == 0 || step == 101;
  });
}

// Reads the file's whole value set, replaces the position numbers in it and writes the set back.
// An altitude is written only if coords is flagged as having one; otherwise the stored altitude
// stays as it was.
bool VXMetabase::SetGPSCoordinates(UINT fileId, const CTagValues::SGPSCoords& coords) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"VXMetabase::SetGPSCoordinates", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    m_engine->UpdateQueue().Pause(kLocationPauseMs);
    // The one-file read trusts a cached set, so one left here would go on answering with the old
    // position.
    ValueCacheRemove(fileId);
    CTagValues values(this);
    if (!GetFileValues(fileId, values, nullptr, nullptr, false)) return false;
    struct {
      mbslot::Slot slot;
      double number;
      bool wanted;
    } const numbers[] = {
        {mbslot::kGPSLatitude, coords.latitude, true},
        {mbslot::kGPSLongitude, coords.longitude, true},
        {mbslot::kGPSAltitude, coords.altitude, (coords.flags & SGPSCoords::eAltitude) != 0},
    };
    for (const auto& number : numbers) {
      const UINT tagOid = GetTagOid(number.slot);
      // No display text is given, unlike in InnerSetLocation; the raw number is the one flagged
      // for writing.
      if (number.wanted && tagOid != 0) LocationWriteNumber(values, tagOid, number.number, CString());
    }
    return SetFileValues(fileId, values, eSFVPending, 0);
  });
}

// Writes many positions within one outer transaction through the one-file method. False can mean
// that only some files failed, as the others are committed all the same. An empty map succeeds.
bool VXMetabase::SetGPSCoordinates(const std::map<UINT, CTagValues::SGPSCoords>& coords) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"VXMetabase::SetGPSCoordinates", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (!m_db) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::SetGPSCoordinates", __LINE__);
    if (!transaction.BeginTrans()) return false;
    // A file that fails is rolled back alone; the others are still written.
    bool all = true;
    for (const auto& [fileId, position] : coords)
      if (!SetGPSCoordinates(fileId, position)) all = false;
    // Commit stands first so that it runs even when a file has failed; with the operands swapped,
    // one failure would skip it and lose the files that were written.
    return transaction.Commit() && all;
  });
}

// Writes a place to files whose value sets the caller has already read into values. It opens no
// transaction: both callers hold one and leave it uncommitted on false. The flags choose
// coordinates, address texts or both, and changedTags gathers the ids of the tags set.
bool VXMetabase::InnerSetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, UINT flags,
                                  std::map<UINT, CTagValues>& values, CBitVector& changedTags, ULONG originator) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"VXMetabase::InnerSetLocation", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    const CRKGeoLocation::SData& place = location.Data;
    ValueCacheRemove(fileIds);
    // Starts as false, so a list that is empty, or has no file in values, counts as failure.
    bool result = false;
    for (UINT fileId : fileIds) {
      const auto read = values.find(fileId);
      if (read == values.end()) continue;
      // The changes go into a copy, so the caller's map still holds the values as they were read.
      CTagValues set = read->second;
      if (flags & eLocationCoordinates) {
        // Each number goes out twice, as the raw decimal and as a readable text: degrees, minutes
        // and seconds for the coordinates, metres for the altitude. The altitude is left alone
        // unless the place is flagged as having one.
        struct {
          mbslot::Slot slot;
          double number;
          CString text;
          bool wanted;
        } const numbers[] = {
            {mbslot::kGPSLatitude, place.latitude,
             VXGeoUtil::ConvertCoordinateToStr(place.latitude, true, VXGeoUtil::DegMinSecDeg), true},
            {mbslot::kGPSLongitude, place.longitude,
             VXGeoUtil::ConvertCoordinateToStr(place.longitude, false, VXGeoUtil::DegMinSecDeg), true},
            {mbslot::kGPSAltitude, place.altitude, VXLI::Format(u"%f m", place.altitude),
             (place.flags & CRKGeoLocation::eFlagAltitude) != 0},
        };
        for (const auto& number : numbers) {
          const UINT tagOid = GetTagOid(number.slot);
          if (!number.wanted || tagOid == 0) continue;
          LocationWriteNumber(set, tagOid, number.number, number.text);
          changedTags.Set(tagOid, kLocationBitGrowth);
        }
      }
      if (flags & eLocationPlaceTexts) {
        // The table refers to the place's own strings, which outlive it; a text is copied only
        // when it is put into a record.
        const struct {
          mbslot::Slot slot;
          const CString& text;
        } texts[] = {
            {kLocationSlotIPTCLocation, place.countryCode}, {kLocationSlotLocation, place.location},
            {kLocationSlotCity, place.city},                {kLocationSlotState, place.state},
            {kLocationSlotCountry, place.country},
        };
        for (const auto& text : texts) {
          const UINT tagOid = GetTagOid(text.slot);
          if (tagOid == 0) continue;
          STagValue record = LocationRecord(set, tagOid);
          // With the keep flag only empty tags are filled: a file with the city "Bern" keeps it
          // when the place says "Basel". Without the flag the place's text replaces what is there,
          // even when that text is empty.
          if ((place.flags & CRKGeoLocation::eFlagKeepPlaceTexts) && !record.value.Value().IsEmpty()) continue;
          record.value.Value() = text.text;
          // The record may be a copy flagged to use its raw value, for which the old raw value
          // would be written instead of the new text. The flag is therefore cleared.
          record.flags = (record.flags | eValueUpdate) & ~static_cast<UINT>(eValueUseRaw);
          set.SetValue(record, false);
          changedTags.Set(tagOid, kLocationBitGrowth);
        }
      }
      result = SetFileValues(fileId, set, eSFVPromoteKeywords | eSFVPending, originator);
      if (!result) break;
    }
    return result;
  });
}

// Gives one chosen place to the listed files and, if the option is on, to their version chains.
// Reading the values and writing them back happen in the same transaction.
bool VXMetabase::SetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, UINT flags,
                             std::map<UINT, CTagValues>& values, CBitVector& changedTags, ULONG originator) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"VXMetabase::SetLocation", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    const std::vector<UINT> targets = LocationTargets(*m_engine, fileIds);
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXMetabase::SetLocation", __LINE__);
    if (!transaction.BeginTrans()) return false;
    // Whatever fails rolls the whole change back and says so.
    if (!GetFileValues(targets, values, nullptr, nullptr)) return false;
    if (!InnerSetLocation(targets, location, flags, values, changedTags, originator)) return false;
    return transaction.Commit();
  });
}

// Looks up a place for each file by the file's own stored position, so files of one call can get
// different places. A file without a full position has no entry in positions and is left
// unchanged.
bool VXMetabase::SetLocationAuto(const std::vector<UINT>& fileIds, UINT flags, std::map<UINT, CTagValues>& values,
                                 CBitVector& changedTags, ULONG originator) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"VXMetabase::SetLocationAuto", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    const std::vector<UINT> targets = LocationTargets(*m_engine, fileIds);
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXMetabase::SetLocationAuto", __LINE__);
    if (!transaction.BeginTrans()) return false;
    if (!GetFileValues(targets, values, nullptr, nullptr)) return false;
    std::map<UINT, SGPSCoords> positions;
    if (!GetGPSCoordinates(fileIds, positions)) return false;
    // No stored list is an empty one: nothing lies within any radius.
    std::vector<CRKGeoLocation> places;
    m_engine->GeoLocationManager().GetLocations(places);
    for (const auto& [fileId, position] : positions) {
      const CRKGeoLocation* nearest = nullptr;
      double nearestMetres = std::numeric_limits<double>::max();
      for (const CRKGeoLocation& place : places) {
        // GetDistance is asked for kilometres, and the factor turns them into metres, the unit the
        // place's radius is compared in.
        const double metres = VXGeoUtil::GetDistance(position.latitude, position.longitude, place.Data.latitude,
                                                     place.Data.longitude, VXGeoUtil::Kilometers) *
                              1000.0;
        // A place must hold the file within its own radius and also be nearer than the best so
        // far. With A at 300 m (radius 500), B at 150 m (radius 100) and C at 400 m (radius 1000),
        // B is out of reach and A wins over C. On equal distances the earlier place in the list
        // stays.
        if (metres <= place.Data.radius && metres < nearestMetres) {
          nearest = &place;
          nearestMetres = metres;
        }
      }
      // Having no place nearby is not a failure; if this holds for every file, the call still
      // succeeds without a change.
      if (!nearest) continue;
      // Only a file whose own place asks for it gets that place's coordinates.
      const UINT fileFlags =
          flags | ((nearest->Data.flags & CRKGeoLocation::eFlagApplyCoordinates) ? UINT{eLocationCoordinates} : 0u);
      // One failed file ends the run, and as the transaction is then not committed, the files
      // written earlier in this loop are undone too.
      if (!InnerSetLocation({fileId}, *nearest, fileFlags, values, changedTags, originator)) return false;
    }
    return transaction.Commit();
  });
}
