#pragma once
// A catalogue of a few files with a metadata store that knows the standard
// GPS tags, for the query manager's caches and the record filters: the test
// sets each record's dimensions, dates, checksum and size, and writes GPS
// rows straight into md_tag_data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXLI.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "win32/TextConv.h"

// The protected upkeep of the manager, as the monitor and the engine call it.
class CRKQueryManagerTestAccess {
 public:
  static void OnFileAdd(CRKQueryManager& m, UINT file) { m.OnFileAdd(file); }
  static void OnFileUpdate(CRKQueryManager& m, UINT file) { m.OnFileUpdate(file); }
  static void LoadChecksums(CRKQueryManager& m) { m.LoadChecksums(); }
  static void RemoveCheckSum(CRKQueryManager& m, UINT file) { m.RemoveCheckSum(file); }
  static CString Key(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language) {
    return CRKQueryManager::GetGroupCacheKey(tag, flags, value, language);
  }
};

namespace querycachetest {

inline std::vector<std::u16string> Names(UINT count) {
  std::vector<std::u16string> names;
  for (UINT i = 1; i <= count; ++i) names.push_back(u"f" + plat::FromUtf8(std::to_string(i)) + u".jpg");
  return names;
}

class CacheDatabase : public sfvtest::SFVDatabase {
 public:
  explicit CacheDatabase(UINT files) : CacheDatabase(Names(files)) {}
  // Files 1, 2, ... with these names.
  explicit CacheDatabase(std::vector<std::u16string> names) : sfvtest::SFVDatabase(std::move(names)) {
    Manager().SetEngineForTesting(&Engine());
  }
  CRKQueryManager& Manager() { return *Engine().QueryManager(); }

  void Change(UINT id, const std::function<void(CRKCatFile5::SData&)>& change) {
    CRKCatFile5 record = Record(id);
    change(record.Properties());
    PutRecord(record);
  }
  void Dimensions(UINT id, UINT width, UINT height) {
    Change(id, [&](CRKCatFile5::SData& p) {
      p.Width = width;
      p.Height = height;
    });
  }
  void Date(UINT id, const COleDateTime& date) {
    CRKCatFile5 record = Record(id);
    record.Properties().DateTime = date;
    record.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    PutRecord(record);
  }
  void CheckSum(UINT id, DWORD crc, ULONGLONG size) {
    Change(id, [&](CRKCatFile5::SData& p) {
      p.CRC = crc;
      p.Size = size;
    });
  }
  // A raw GPS number as the metadata store keeps it.
  void PutNumber(UINT file, UINT tag, double number) {
    CRKSQLite::CStatement row(&DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,'x',?3,NULL,0)"),
              0);
    row.BindInt(1, file);
    row.BindInt(2, tag);
    row.BindString(3, VXLI::Format(u"%f", number).GetString());
    ASSERT_EQ(row.Execute(), 0);
  }
  void PutPosition(UINT file, double latitude, double longitude) {
    PutNumber(file, sfvtest::kLatitude, latitude);
    PutNumber(file, sfvtest::kLongitude, longitude);
  }
  CBitVector All() {
    CBitVector all;
    Engine().GetFiles(all);
    return all;
  }
  // Events of group 5300 as (code, first number).
  std::vector<std::pair<UINT, UINT>> QueryEvents() {
    std::vector<std::pair<UINT, UINT>> out;
    for (const catalogtest::SeenEvent& e : Events(5300)) out.emplace_back(e.code, e.data1);
    return out;
  }
};

inline std::vector<UINT> Ids(const CBitVector& files) {
  std::vector<unsigned int> ids;
  files.Convert(ids);
  return std::vector<UINT>(ids.begin(), ids.end());
}

inline CBitVector Set(const std::vector<UINT>& ids) {
  CBitVector set;
  for (UINT id : ids) set.Set(id, 32);
  return set;
}

inline std::vector<UINT> Matches(const CRKQueryBase::CResultSet& set) {
  CBitVector matches;
  set.GetMatches(matches);
  return Ids(matches);
}

}  // namespace querycachetest
