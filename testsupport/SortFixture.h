#pragma once
// Metadata rows for sorting tests and benchmarks over a generated catalogue
// (QueryFixture): a city tag of a few thousand distinct names (accents, case
// variants, a few files with two values, some without any) and an ISO tag of
// a few dozen values, so that sorts meet as many distinct values and ties as
// a real collection gives them. The same seed gives the same rows.
#include <cstdint>
#include <string>
#include <vector>

#include "sq/RKSQLite.h"
#include "testsupport/QueryFixture.h"
#include "win32/TextConv.h"

namespace testsupport {

enum : UINT {
  kSortFixtureTagCity = 5101,  // text
  kSortFixtureTagIso = 5103,   // numeric texts
};

// The city names: syllables joined under a few prefixes, some in a second
// spelling that differs only by case or accent.
inline std::vector<std::u16string> SortFixtureCities(size_t count) {
  static const char16_t* const kPrefixes[] = {u"", u"", u"", u"San ", u"Saint-", u"Bad ", u"New ", u"Le ", u"el "};
  static const char16_t* const kSyllables[] = {u"ber", u"lin", u"k\u00F6", u"z\u00FC", u"rich", u"par", u"is",
                                               u"m\u00FCn", u"chen", u"\u00E9", u"ti", u"enne", u"aa", u"rhus",
                                               u"\u00F6", u"sund", u"gar", u"da", u"\u00DF", u"burg", u"Ro", u"ma",
                                               u"\u00C5", u"les", u"to", u"ky", u"o", u"Na", u"ples"};
  constexpr size_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);
  std::vector<std::u16string> cities;
  cities.reserve(count);
  QueryFixtureRandom random(0x5EED);
  for (size_t i = 0; i < count; ++i) {
    std::u16string name = kPrefixes[random.Below(sizeof(kPrefixes) / sizeof(kPrefixes[0]))];
    const UINT parts = 2 + random.Below(3);
    for (UINT p = 0; p < parts; ++p) name += kSyllables[random.Below(kSyllableCount)];
    if (name.size() > 0 && name[0] >= u'a' && name[0] <= u'z' && i % 3 != 0)
      name[0] = static_cast<char16_t>(name[0] - u'a' + u'A');
    cities.push_back(std::move(name));
  }
  return cities;
}

// Writes the tags and the rows for the files (ids from the fixture's
// records; the md_tag tables must exist): one city
// of `cities` names for most files, drawn so that some are common, two for
// one file in 50, none for one in 12; an ISO value for all but one in 20.
inline bool WriteSortFixtureTags(CRKSQLite& db, const std::vector<QueryFixtureFile>& files, size_t cities = 3000,
                                 uint64_t seed = 11) {
  static const char16_t* const kIso[] = {u"50",   u"64",   u"80",   u"100",  u"125",  u"160",   u"200",  u"250",
                                         u"320",  u"400",  u"500",  u"640",  u"800",  u"1000",  u"1250", u"1600",
                                         u"2000", u"2500", u"3200", u"4000", u"5000", u"6400",  u"8000", u"10000",
                                         u"12800", u"25600", u"100.0", u"", u"-1", u"0"};
  constexpr UINT kIsoCount = sizeof(kIso) / sizeof(kIso[0]);
  const std::vector<std::u16string> names = SortFixtureCities(cities);
  CSQLiteTransaction transaction(&db, true, u"WriteSortFixtureTags", __LINE__);
  if (!transaction.BeginTrans()) return false;
  // The tags first: the rows refer to them.
  if (db.Execute(u"INSERT OR REPLACE INTO md_tag (oid, id, tag, dtype, repeat, flags) VALUES "
                 u"(5101, 'SortCity', 'SortCity', 0, 1, 0), (5103, 'SortISO', 'SortISO', 1, 0, 0)") != 0)
    return false;
  CRKSQLite::CStatement row(&db);
  if (row.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1, ?2, ?3, ?3, NULL, 0)") != 0)
    return false;
  const auto put = [&](UINT file, UINT tag, const std::u16string& value) {
    row.BindInt(1, file);
    row.BindInt(2, tag);
    row.BindString(3, value.c_str());
    return row.Execute() == 0;
  };
  QueryFixtureRandom random(seed);
  const UINT count = static_cast<UINT>(names.size());
  for (const QueryFixtureFile& f : files) {
    // The smaller of two draws: low indexes are the common cities.
    const auto city = [&] { return names[std::min(random.Below(count), random.Below(count))]; };
    const UINT pick = random.Below(600);
    bool ok = true;
    if (pick % 12 != 0) ok = put(f.id, kSortFixtureTagCity, city());
    if (ok && pick % 50 == 1) ok = put(f.id, kSortFixtureTagCity, city());
    if (ok && pick % 20 != 3) ok = put(f.id, kSortFixtureTagIso, kIso[random.Below(kIsoCount)]);
    if (!ok) return false;
  }
  return transaction.Commit();
}

}  // namespace testsupport
