#pragma once
// A generated catalogue for the query tests and benchmarks: N files in M
// folders with seeded names, formats, sizes, dimensions, dates and duplicate
// checksums, and metadata rows in md_tag_data (a text tag, a multi-valued
// keyword tag, a numeric tag, GPS positions and a caption in two languages).
// The same seed gives the same catalogue; the records come back to the
// caller, so a test can compute what a query must find with a plain loop.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace testsupport {

// What a generated catalogue holds.
struct QueryFixtureShape {
  UINT files = 1000;
  UINT folders = 10;
  uint64_t seed = 1;
  // Every n-th file repeats the checksum and size of the file before it (0: none).
  UINT duplicateEvery = 7;
  // Every n-th file gets metadata rows (0: none).
  UINT metadataEvery = 1;
};

// One generated file as the catalogue stores it.
struct QueryFixtureFile {
  UINT id = 0;
  UINT folder = 0;
  std::u16string name;  // with its extension
  UINT format = 0;
  ULONGLONG size = 0;
  UINT width = 0, height = 0;
  DWORD crc = 0;
  DATE date = 0;  // the capture date, local
};

// The tags the metadata rows use (md_tag oids).
enum : UINT {
  kQueryFixtureTagCity = 5001,     // text
  kQueryFixtureTagKeyword = 5002,  // multi-valued: several rows per file
  kQueryFixtureTagIso = 5003,      // numeric
  kQueryFixtureTagLatitude = 5004,
  kQueryFixtureTagLongitude = 5005,
  kQueryFixtureTagCaption = 5006,  // in "en" and "de"
};

// The folders' locations: file://C:/Gen/Fnnn/ (folder ids 1..M).
inline std::u16string QueryFixtureFolderLocation(UINT folder) {
  return u"file://C:/Gen/F" + plat::FromUtf8(std::to_string(folder)) + u"/";
}

// splitmix64: small, fast and the same everywhere.
class QueryFixtureRandom {
 public:
  explicit QueryFixtureRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  UINT Below(UINT n) { return static_cast<UINT>(Next() % n); }

 private:
  uint64_t state_;
};

// The generated records, without writing anything.
inline std::vector<QueryFixtureFile> GenerateQueryFixture(const QueryFixtureShape& shape) {
  static const char16_t* const kWords[] = {u"Beach", u"beach", u"Berlin", u"IMG", u"Photo", u"photo",
                                           u"Sunset", u"Party", u"dsc", u"Holiday", u"Cat", u"Ski"};
  static const char16_t* const kExtensions[] = {u".jpg", u".JPG", u".tif", u".png", u".cr2", u".mp4"};
  static const UINT kFormats[] = {1, 1, 2, 3, 4, 5};
  QueryFixtureRandom random(shape.seed);
  const UINT folders = shape.folders ? shape.folders : 1;
  std::vector<QueryFixtureFile> files;
  files.reserve(shape.files);
  for (UINT id = 1; id <= shape.files; ++id) {
    QueryFixtureFile f;
    f.id = id;
    f.folder = 1 + random.Below(folders);
    const UINT word = random.Below(sizeof(kWords) / sizeof(kWords[0]));
    const UINT ext = random.Below(sizeof(kExtensions) / sizeof(kExtensions[0]));
    f.name = std::u16string(kWords[word]) + u"_" + plat::FromUtf8(std::to_string(id)) + kExtensions[ext];
    f.format = kFormats[ext];
    f.size = 500 + random.Below(4000000);
    const bool portrait = random.Below(3) == 0;
    f.width = portrait ? 3000 : 4000 + 8 * random.Below(100);
    f.height = portrait ? 4000 : 3000;
    f.crc = static_cast<DWORD>(random.Next());
    // 2015-01-01 plus up to about ten years, at a whole second.
    f.date = 42005.0 + random.Below(3650) + random.Below(86400) / 86400.0;
    if (shape.duplicateEvery && id > 1 && id % shape.duplicateEvery == 0) {
      f.crc = files.back().crc;
      f.size = files.back().size;
    }
    files.push_back(std::move(f));
  }
  return files;
}

// Writes the catalogue (header, folders, files, the special categories) and,
// when asked, the metadata tables and rows, in one transaction.
inline bool WriteQueryFixture(CRKSQLite& db, const QueryFixtureShape& shape, std::vector<QueryFixtureFile>* out = nullptr) {
  const std::vector<QueryFixtureFile> files = GenerateQueryFixture(shape);
  const UINT folderCount = shape.folders ? shape.folders : 1;
  CSQLiteTransaction transaction(&db, true, u"WriteQueryFixture", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CatalogTables tables(db);
  std::vector<CRKFolder5> folders;
  folders.reserve(folderCount);
  for (UINT id = 1; id <= folderCount; ++id) {
    folders.emplace_back(CRKURI(QueryFixtureFolderLocation(id), true), id, 0);
    folders.back().MediaID() = u"GEN";
    folders.back().MediaSerial() = u"4321";
  }
  std::vector<std::vector<UINT>> folderFiles(folderCount);
  for (const QueryFixtureFile& f : files) {
    CRKCatFile5 record(f.id, f.name, f.folder);
    auto& p = record.Properties();
    p.Size = f.size;
    p.CRC = f.crc;
    p.Format = f.format;
    p.Width = f.width;
    p.Height = f.height;
    p.Bpp = 24;
    p.DateTime = f.date;
    p.StateFlags |= CRKCatFile5::eStateDateTime;
    folderFiles[f.folder - 1].push_back(f.id);
    if (tables.Put(record) != 0) return false;
  }
  for (CRKFolder5& folder : folders) {
    // Each folder's list set whole: a record's own insert looks for the id first.
    folder.SetFiles(std::move(folderFiles[folder.Oid() - 1]));
    folder.Thumbnail() = folder.Files().empty() ? 0 : folder.Files().front();
    if (tables.Put(folder) != 0) return false;
  }
  PutSpecialGroups(tables);
  if (tables.PutHeader(folderCount, shape.files, 3) != 0) return false;

  if (shape.metadataEvery) {
    if (db.Execute(u"CREATE TABLE IF NOT EXISTS md_tag (oid INTEGER PRIMARY KEY, class INTEGER, group_oid INTEGER, "
                   u"id TEXT, tag TEXT, idx INTEGER, dtype INTEGER, ntype TEXT, cnt INTEGER, repeat INTEGER, "
                   u"flags INTEGER);"
                   u"CREATE TABLE IF NOT EXISTS md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, "
                   u"lang TEXT, flags INTEGER);"
                   u"CREATE INDEX IF NOT EXISTS idx_md_tag_data_oid_tag_oid ON md_tag_data (oid, tag_oid);") != 0)
      return false;
    CRKSQLite::CStatement tag(&db);
    if (tag.Prepare(u"INSERT OR REPLACE INTO md_tag (oid, id, tag, dtype, repeat, flags) VALUES (?1, ?2, ?2, ?3, ?4, 0)") != 0)
      return false;
    const struct {
      UINT oid;
      const char16_t* name;
      int type, repeat;
    } tags[] = {{kQueryFixtureTagCity, u"City", 0, 0},         {kQueryFixtureTagKeyword, u"Keywords", 0, 1},
                {kQueryFixtureTagIso, u"ISO", 1, 0},           {kQueryFixtureTagLatitude, u"GPSLatitude", 2, 0},
                {kQueryFixtureTagLongitude, u"GPSLongitude", 2, 0}, {kQueryFixtureTagCaption, u"Caption", 0, 0}};
    for (const auto& t : tags) {
      tag.BindInt(1, t.oid);
      tag.BindString(2, t.name);
      tag.BindInt(3, t.type);
      tag.BindInt(4, t.repeat);
      if (tag.Execute() != 0) return false;
    }
    CRKSQLite::CStatement row(&db);
    if (row.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1, ?2, ?3, ?3, ?4, 0)") != 0)
      return false;
    auto put = [&](UINT file, UINT tagOid, const std::u16string& value, const char16_t* lang) {
      row.BindInt(1, file);
      row.BindInt(2, tagOid);
      row.BindString(3, value.c_str());
      if (lang)
        row.BindString(4, lang);
      else
        row.BindNull(4);
      return row.Execute() == 0;
    };
    static const char16_t* const kCities[] = {u"Berlin", u"Köln", u"Paris", u"New York", u"Zürich"};
    static const char16_t* const kKeywords[] = {u"sea", u"family", u"snow", u"dog", u"night", u"Straße"};
    QueryFixtureRandom random(shape.seed ^ 0xA5A5A5A5ull);
    for (const QueryFixtureFile& f : files) {
      if (f.id % shape.metadataEvery != 0) continue;
      bool ok = put(f.id, kQueryFixtureTagCity, kCities[random.Below(5)], nullptr);
      const UINT keywords = 1 + random.Below(3);
      for (UINT k = 0; k < keywords && ok; ++k) ok = put(f.id, kQueryFixtureTagKeyword, kKeywords[random.Below(6)], nullptr);
      ok = ok && put(f.id, kQueryFixtureTagIso, plat::FromUtf8(std::to_string(100 << random.Below(6))), nullptr);
      if (ok && f.id % 4 == 0) {
        ok = put(f.id, kQueryFixtureTagLatitude, plat::FromUtf8(std::to_string(40.0 + random.Below(20000) / 1000.0)), nullptr) &&
             put(f.id, kQueryFixtureTagLongitude, plat::FromUtf8(std::to_string(-5.0 + random.Below(20000) / 1000.0)), nullptr);
      }
      ok = ok && put(f.id, kQueryFixtureTagCaption, u"A day out", u"en") &&
           put(f.id, kQueryFixtureTagCaption, u"Ein Ausflug", u"de");
      if (!ok) return false;
    }
  }
  if (!transaction.Commit()) return false;
  if (out) *out = files;
  return true;
}

}  // namespace testsupport
