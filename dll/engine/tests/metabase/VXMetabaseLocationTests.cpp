// GPS coordinates and named places on a real catalogue and store, checked
// through a second connection: reading one file and many (through the id
// list and the temporary table), writing coordinates, applying a place by
// hand and by nearness, along version chains, and failed stores.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXLI.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "sq/VXSettingsStore.h"

namespace {

using LocRows = std::vector<std::string>;
using SGPSCoords = VXMetabase::CTagValues::SGPSCoords;

// The values run on from 40 without a gap, so kLocState is 44. Texts and the loop that builds the
// expected tags go from the first to the last of them, so a tag added here must keep the row
// unbroken and be given its definition in LocationTags.
enum : UINT { kLocCountryCode = 40, kLocCity, kLocCountry, kLocLocation, kLocState };
constexpr UINT kLocLatitude = sfvtest::kLatitude;
constexpr UINT kLocLongitude = sfvtest::kLongitude;
constexpr UINT kLocAltitude = sfvtest::kAltitude;

// Starts from the shared tag list and appends the five place tags. The country code sits in the
// XMP::iptcCore group and the other four in Composite, each under the id its enum value gives.
std::vector<sfvtest::TagSpec> LocationTags() {
  std::vector<sfvtest::TagSpec> tags = sfvtest::Tags();
  tags.push_back({kLocCountryCode, u"XMP::iptcCore", u"CountryCode", u"CountryCode", 0});
  tags.push_back({kLocCity, u"Composite", u"City", u"City", 0});
  tags.push_back({kLocCountry, u"Composite", u"Country", u"Country", 0});
  tags.push_back({kLocLocation, u"Composite", u"Location", u"Location", 0});
  tags.push_back({kLocState, u"Composite", u"State", u"State", 0});
  return tags;
}

// Metres north of a latitude as degrees, on the sphere the distances use.
double LocationNorth(double metres) { return metres / 6367000.0 * 180.0 / 3.14159265358979323846; }

class LocationDatabase : public sfvtest::SFVDatabase {
 public:
  // The checks here are EXPECT ones because gtest's ASSERT macros return from the function, which
  // a constructor cannot do. Emptying rel_def after Create means the table holds no definitions
  // until a test adds some through Versions.
  LocationDatabase()
      : sfvtest::SFVDatabase({u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg", u"e.jpg", u"f.jpg"}, LocationTags()) {
    EXPECT_TRUE(Engine().Settings()->Attach(&DB(), u"dbset"));
    EXPECT_TRUE(Engine().RelationManager().Create());
    EXPECT_EQ(DB().Execute(u"DELETE FROM rel_def"), 0);
    Engine().RelationManager().Open();
  }
  // A stored GPS number (raw) with a printed text.
  void PutNumber(UINT file, UINT tag, double number, const char16_t* text = u"printed") {
    // The row goes in by SQL, past the store, and with flags 0. Rows the store writes show 16386
    // in that column, which is how the tests tell an untouched row from a written one. A second
    // call for the same tag adds a row and does not replace the first.
    CRKSQLite::CStatement row(&DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,NULL,0)"), 0);
    row.BindInt(1, file);
    row.BindInt(2, tag);
    row.BindString(3, text);
    // Six decimals are kept, so 48.5 is stored as 48.500000. A test number with more decimals
    // would be rounded here and would then fail an exact comparison.
    row.BindString(4, VXLI::Format(u"%f", number).GetString());
    ASSERT_EQ(row.Execute(), 0);
  }
  void PutPosition(UINT file, double latitude, double longitude) {
    PutNumber(file, kLocLatitude, latitude);
    PutNumber(file, kLocLongitude, longitude);
  }
  void Places(const std::vector<CRKGeoLocation>& places) {
    ASSERT_TRUE(Engine().GeoLocationManager().SetLocations(places, 0));
  }
  // A version definition that carries EXIF and GPS data, and links to it.
  void Versions(const std::vector<std::pair<UINT, UINT>>& links) {
    // AddDef runs before the links are inserted because each link row stores def.Oid. The pairs
    // are master first, version second, so {1, 2} and {2, 3} make a chain from file 1 over file 2
    // to file 3.
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Rules = {u"EXIF"};
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    for (const auto& [master, version] : links) {
      CRKSQLite::CStatement row(&DB());
      ASSERT_EQ(row.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)"), 0);
      row.BindInt(1, master);
      row.BindInt(2, version);
      row.BindInt(3, def.Oid);
      ASSERT_EQ(row.Execute(), 0);
    }
    // The links were inserted by SQL and not through the manager, so it is opened again once they
    // are in the table.
    Engine().RelationManager().Open();
  }
  // The place-text rows of a file: "tag=text".
  LocRows Texts(UINT file) {
    // A row reads tag, printed text, raw value, language and flags, parted by bars. stoul stops at
    // the first bar and so yields the tag, and the cut at the second bar turns "41|Munich|..."
    // into "41|Munich".
    LocRows out;
    for (const std::string& row : Rows(file)) {
      const UINT tag = static_cast<UINT>(std::stoul(row));
      if (tag >= kLocCountryCode && tag <= kLocState) out.push_back(row.substr(0, row.find('|', row.find('|') + 1)));
    }
    return out;
  }
  // The rows of one tag of a file.
  LocRows TagRows(UINT file, UINT tag) {
    // Gives whole rows, so comparing with a list of one row also proves that no second row of the
    // tag is left.
    LocRows out;
    for (const std::string& row : Rows(file))
      if (std::stoul(row) == tag) out.push_back(row);
    return out;
  }
};

// The flags are those of the place itself, such as whether its altitude is valid. They are
// separate from the flags handed to SetLocation, which choose what is applied. The altitude is not
// set here; a test that needs one sets it afterwards.
CRKGeoLocation LocationPlace(const char16_t* name, double latitude, double longitude, UINT flags,
                             const char16_t* city = u"City") {
  CRKGeoLocation place;
  place.Data.name = name;
  place.Data.latitude = latitude;
  place.Data.longitude = longitude;
  place.Data.flags = flags;
  place.Data.countryCode = u"DEU";
  place.Data.country = u"Germany";
  place.Data.state = u"Bayern";
  place.Data.city = city;
  place.Data.location = u"Marienplatz";
  return place;
}

// The ids are compared as vectors against an ascending list, so the order in which Convert returns
// them matters.
std::vector<UINT> LocationTagIds(const CBitVector& tags) {
  std::vector<UINT> ids;
  tags.Convert(ids);
  return ids;
}

// A position needs exactly one latitude and one longitude; an altitude is optional and shows only
// in the flags. File 4 has no rows at all, file 2 lacks the longitude and file 5 has two
// latitudes, so none of these is found.
TEST(MetabaseLocation, ReadsCoordinatesOfOneAndOfManyFiles) {
  LocationDatabase db;
  db.PutPosition(1, 48.5, 11.25);           // no altitude
  db.PutNumber(2, kLocLatitude, 10.0);      // a latitude only
  db.PutPosition(3, -33.875, 151.25);
  db.PutNumber(3, kLocAltitude, 58.5);
  db.PutNumber(5, kLocLatitude, 1.0);  // two latitudes are no position
  db.PutNumber(5, kLocLatitude, 2.0);
  struct Case {
    UINT file;
    bool found;
    UINT flags;
    double latitude, longitude, altitude;
  } cases[] = {
      {1, true, 0, 48.5, 11.25, 0},
      {2, false, 0, 0, 0, 0},
      {3, true, SGPSCoords::eAltitude, -33.875, 151.25, 58.5},
      {4, false, 0, 0, 0, 0},
      {5, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SGPSCoords coords;
    // The odd start value shows that a found position really overwrites the latitude. The numbers
    // in the table are exact binary fractions with at most six decimals, so they come back from
    // their stored text unchanged and can be compared with EXPECT_EQ.
    coords.latitude = 99;
    EXPECT_EQ(db.Store().GetGPSCoordinates(c.file, coords), c.found) << c.file;
    if (!c.found) continue;
    EXPECT_EQ(coords.flags, c.flags) << c.file;
    EXPECT_EQ(coords.latitude, c.latitude) << c.file;
    EXPECT_EQ(coords.longitude, c.longitude) << c.file;
    EXPECT_EQ(coords.altitude, c.altitude) << c.file;
  }
  // The cached value set answers the same.
  VXMetabase::CTagValues values(&db.Store());
  ASSERT_TRUE(db.Store().GetFileValues(3, values, nullptr, nullptr, false));
  db.Store().ValueCacheSet(3, values);
  SGPSCoords cached;
  EXPECT_TRUE(db.Store().GetGPSCoordinates(3, cached));
  EXPECT_EQ(cached.altitude, 58.5);

  // 100 ids go as a list, 101 through a temporary table: the same answer.
  for (UINT count : {5u, 100u, 101u}) {
    std::vector<UINT> ids;
    for (UINT id = 1; id <= count; ++id) ids.push_back(id);
    // The entry for 77 is stale and has to be gone afterwards, since no rows exist for that file.
    // The size is asserted before the lookups because operator[] would quietly add a missing file.
    // Only files 1 and 3 have a position, whatever the count of ids.
    std::map<UINT, SGPSCoords> many{{77, SGPSCoords()}};
    ASSERT_TRUE(db.Store().GetGPSCoordinates(ids, many)) << count;
    ASSERT_EQ(many.size(), 2u) << count;
    EXPECT_EQ(many[1].latitude, 48.5);
    EXPECT_EQ(many[1].flags, 0u);
    EXPECT_EQ(many[3].longitude, 151.25);
    EXPECT_EQ(many[3].flags, SGPSCoords::eAltitude);
  }
  EXPECT_TRUE(db.Engine().UpdateQueue().Paused());
}

// A page's positions, ratings and labels in one read answer as the reads
// of each for many files, for every choice of the three; the tags between
// theirs (a title, keywords) and a cached value set are in the way.
TEST(MetabaseLocation, APageOfPositionsRatingsAndLabelsReadsAsTheirOwnReads) {
  LocationDatabase db;
  VXMetabase& store = db.Store();
  db.PutPosition(1, 48.5, 11.25);
  db.PutNumber(1, kLocAltitude, 58.5);
  db.PutRow(1, sfvtest::kRating, u"3");
  db.PutRow(1, sfvtest::kLabel, u"Red");
  db.PutRow(1, sfvtest::kTitle, u"a title");
  db.PutNumber(2, kLocLatitude, 10.0);  // a latitude alone is no position
  db.PutRow(2, sfvtest::kRating, u"5");
  db.PutRow(2, sfvtest::kLabel, u"Blue");  // the first of two labels
  db.PutRow(2, sfvtest::kLabel, u"Red");
  db.PutRow(3, sfvtest::kRating, u"1");
  db.PutRow(3, sfvtest::kLabel, u"Red");
  // The cached set differs from the rows of file 3 on purpose: the rows say 1 and Red, the cache 2
  // and Green. The expected answers below are the cached ones, so a read that went past the cache
  // would be noticed.
  store.ValueCacheSet(3, db.Set({sfvtest::V(sfvtest::kRating, u"2"), sfvtest::V(sfvtest::kLabel, u"Green")}));
  db.PutRow(4, sfvtest::kKeywords, u"sea");
  db.PutPosition(5, -33.875, 151.25);
  // The rating is expected to be the leading number, 2.5, with the letters after it ignored.
  db.PutRow(5, sfvtest::kRating, u"2.5abc");
  // The ids are not ascending, and 99 has no values, so the answer must not depend on the order or
  // on every id being known.
  const std::vector<UINT> page = {5, 4, 3, 2, 1, 99};

  std::map<UINT, SGPSCoords> gps;
  std::map<UINT, double> ratings;
  std::map<UINT, CString> labels;
  ASSERT_TRUE(store.GetGPSCoordinates(page, gps));
  ASSERT_TRUE(store.GetFileRatings(page, ratings));
  ASSERT_TRUE(store.GetFileLabels(page, labels));
  // Only files 1 and 5 have a full position. File 4 has just a keyword and so appears in none of
  // the three maps.
  ASSERT_EQ(gps.size(), 2u);
  EXPECT_EQ(ratings, (std::map<UINT, double>{{1, 3}, {2, 5}, {3, 2}, {5, 2.5}}));
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(metabasetest::Utf8(labels[2].GetString()), "Blue");
  EXPECT_EQ(metabasetest::Utf8(labels[3].GetString()), "Green");

  // Each bit of the choice asks for one map: 1 for positions, 2 for ratings, 4 for labels. Choice
  // 5 reads positions and labels and passes null for the ratings; choice 0 passes null for all
  // three and must still succeed.
  for (int choice = 0; choice < 8; ++choice) {
    SCOPED_TRACE(choice);
    const bool withGps = choice & 1, withRatings = choice & 2, withLabels = choice & 4;
    // Every map starts with an entry for 77, which is not on the page. A map that is asked for
    // must lose it, and one that is not must keep it, so the same entry checks both cases.
    std::map<UINT, SGPSCoords> pageGps{{77, SGPSCoords()}};
    std::map<UINT, double> pageRatings{{77, 1}};
    std::map<UINT, CString> pageLabels{{77, u"x"}};
    ASSERT_TRUE(store.GetPageValues(page, withGps ? &pageGps : nullptr, withRatings ? &pageRatings : nullptr,
                                    withLabels ? &pageLabels : nullptr));
    // A map not asked for is left as it was.
    EXPECT_EQ(pageGps.size(), withGps ? gps.size() : 1u);
    for (const auto& [file, coords] : gps) {
      if (!withGps) break;
      SCOPED_TRACE(file);
      ASSERT_EQ(pageGps.count(file), 1u);
      EXPECT_EQ(pageGps[file].latitude, coords.latitude);
      EXPECT_EQ(pageGps[file].longitude, coords.longitude);
      EXPECT_EQ(pageGps[file].altitude, coords.altitude);
      EXPECT_EQ(pageGps[file].flags, coords.flags);
    }
    EXPECT_EQ(pageRatings, withRatings ? ratings : (std::map<UINT, double>{{77, 1}}));
    std::map<UINT, std::string> wanted, read;
    // Without labels the wanted map is the untouched start entry, so one comparison covers both
    // cases.
    for (const auto& [file, label] : withLabels ? labels : std::map<UINT, CString>{{77, u"x"}})
      wanted[file] = metabasetest::Utf8(label.GetString());
    for (const auto& [file, label] : pageLabels) read[file] = metabasetest::Utf8(label.GetString());
    EXPECT_EQ(read, wanted);
  }
  // An empty page still succeeds and still clears the map that was asked for.
  std::map<UINT, double> none{{77, 1}};
  EXPECT_TRUE(store.GetPageValues({}, nullptr, &none, nullptr));
  EXPECT_TRUE(none.empty());
}

TEST(MetabaseLocation, WritesCoordinatesAndLeavesTheAltitudeWithoutItsBit) {
  LocationDatabase db;
  db.PutPosition(1, 1.0, 2.0);
  db.PutNumber(1, kLocAltitude, 300.0, u"300 m");
  SGPSCoords coords;
  // The altitude bit stays unset at first, so the existing altitude row must survive with its text
  // and its flags of 0.
  coords.latitude = 48.1374;
  coords.longitude = -11.5755;
  ASSERT_TRUE(db.Store().SetGPSCoordinates(1, coords));
  // The expected row has an empty printed text, the raw number with six decimals and the store's
  // flags. It is the only latitude row, so the one put in before was replaced and not joined by
  // another.
  EXPECT_EQ(db.TagRows(1, kLocLatitude), LocRows{"11||48.137400|~|16386"});
  EXPECT_EQ(db.TagRows(1, kLocLongitude), LocRows{"12||-11.575500|~|16386"});
  EXPECT_EQ(db.TagRows(1, kLocAltitude), LocRows{"13|300 m|300.000000|~|0"});
  EXPECT_TRUE(db.Record(1).GetPendingMetadata());
  // With the bit set, the same call now replaces the altitude as well, and the old text "300 m"
  // goes with it.
  coords.flags = SGPSCoords::eAltitude;
  coords.altitude = 12.5;
  ASSERT_TRUE(db.Store().SetGPSCoordinates(1, coords));
  EXPECT_EQ(db.TagRows(1, kLocAltitude), LocRows{"13||12.500000|~|16386"});
  SGPSCoords read;
  ASSERT_TRUE(db.Store().GetGPSCoordinates(1, read));
  EXPECT_EQ(read.latitude, 48.1374);
  EXPECT_EQ(read.altitude, 12.5);
}

TEST(MetabaseLocation, OneFailingFileOfAMapLeavesTheOthersWritten) {
  LocationDatabase db;
  // The trigger aborts each insert for file 2 and lets the other files through, which makes the
  // store fail partway at a known file.
  ASSERT_EQ(db.DB().Execute(u"CREATE TRIGGER refuse_two BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  SGPSCoords coords;
  coords.latitude = 1.5;
  coords.longitude = 2.5;
  // The result is false although files 1 and 3 are written: in the map form each file stands
  // alone, and file 3 is still handled after the failure. SetLocation and SetLocationAuto behave
  // differently and undo every file.
  EXPECT_FALSE(db.Store().SetGPSCoordinates({{1, coords}, {2, coords}, {3, coords}}));
  for (UINT file : {1u, 3u}) EXPECT_EQ(db.TagRows(file, kLocLatitude), LocRows{"11||1.500000|~|16386"}) << file;
  EXPECT_TRUE(db.Rows(2).empty());
  // Without a failing file the map form succeeds.
  EXPECT_TRUE(db.Store().SetGPSCoordinates({{1, coords}, {3, coords}}));
}

TEST(MetabaseLocation, PlacesGiveCoordinatesAndTextsAsTheFlagsSay) {
  using M = VXMetabase;
  // placeFlags go into the place and flags into the call. The printed latitude follows from the
  // number: 48.5 is 48 degrees and 0.5 * 60 = 30 minutes.
  struct Case {
    const char* what;
    UINT placeFlags;
    UINT flags;
    LocRows latitude;
    LocRows altitude;
    LocRows texts;
  } cases[] = {
      {"coordinates and texts, altitude valid", CRKGeoLocation::eFlagAltitude,
       M::eLocationCoordinates | M::eLocationPlaceTexts, LocRows{"11|48 deg 30'0.00\" N|48.500000|~|16386"},
       LocRows{"13|520.000000 m|520.000000|~|16386"},
       LocRows{"40|DEU", "41|Munich", "42|Germany", "43|Marienplatz", "44|Bayern"}},
      {"no valid altitude", 0, M::eLocationCoordinates, LocRows{"11|48 deg 30'0.00\" N|48.500000|~|16386"},
       LocRows{"13|old|300.000000|~|0"}, LocRows{"41|Old town"}},
      // The file's City is kept; the empty place tags are filled.
      {"keeping place texts", CRKGeoLocation::eFlagKeepPlaceTexts, M::eLocationPlaceTexts,
       LocRows{"11|printed|1.000000|~|0"}, LocRows{"13|old|300.000000|~|0"},
       LocRows{"40|DEU", "41|Old town", "42|Germany", "43|Marienplatz", "44|Bayern"}},
  };
  for (const Case& c : cases) {
    LocationDatabase db;
    db.PutPosition(1, 1.0, 2.0);
    db.PutNumber(1, kLocAltitude, 300.0, u"old");
    db.PutRow(1, kLocCity, u"Old town");
    CRKGeoLocation place = LocationPlace(u"Munich", 48.5, -11.25, c.placeFlags, u"Munich");
    // The altitude is set in every case, but it is written only where the place marks it as valid.
    // In the second case the file therefore keeps its 300 although the coordinates are applied.
    place.Data.altitude = 520.0;
    std::map<UINT, VXMetabase::CTagValues> before;
    CBitVector changed;
    ASSERT_TRUE(db.Store().SetLocation({1}, place, c.flags, before, changed, 0)) << c.what;
    EXPECT_EQ(db.TagRows(1, kLocLatitude), c.latitude) << c.what;
    EXPECT_EQ(db.TagRows(1, kLocAltitude), c.altitude) << c.what;
    EXPECT_EQ(db.Texts(1), c.texts) << c.what;
    // The map keeps the values as read before.
    ASSERT_EQ(before.count(1), 1u);
    VXLangString city;
    EXPECT_TRUE(before.at(1).GetStr(kLocCity, city, false));
    EXPECT_EQ(city.Value(), CString(u"Old town"));
    // Builds the tags that should be reported as changed. The first case gives 11, 12, 13 and 40
    // to 44; the third gives 40, 42, 43 and 44, because the kept City counts as unchanged. The
    // altitude depends on the place flag alone here, which holds because the only case with that
    // flag also asks for coordinates.
    std::vector<UINT> expected;
    if (c.flags & M::eLocationCoordinates) expected = {kLocLatitude, kLocLongitude};
    if (c.placeFlags & CRKGeoLocation::eFlagAltitude) expected.push_back(kLocAltitude);
    if (c.flags & M::eLocationPlaceTexts)
      for (UINT tag = kLocCountryCode; tag <= kLocState; ++tag)
        if (tag != kLocCity || !(c.placeFlags & CRKGeoLocation::eFlagKeepPlaceTexts)) expected.push_back(tag);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LocationTagIds(changed), expected) << c.what;
  }
}

TEST(MetabaseLocation, ThePlaceReachesTheVersionChainsWithOption71) {
  for (int option : {1, 0}) {
    LocationDatabase db;
    // Only file 1 is named in the call, so file 3 can be reached only by following the chain
    // through file 2.
    db.Versions({{1, 2}, {2, 3}});
    db.Engine().VXPGetProperty(71)->SetInt(option);
    std::map<UINT, VXMetabase::CTagValues> before;
    CBitVector changed;
    ASSERT_TRUE(db.Store().SetLocation({1}, LocationPlace(u"P", 1, 2, 0, u"Paris"), VXMetabase::eLocationPlaceTexts,
                                       before, changed, 0));
    for (UINT file : {2u, 3u})
      EXPECT_EQ(db.TagRows(file, kLocCity).size(), option ? 1u : 0u) << option << " " << file;
    // The map of earlier values must also cover the versions that were changed along the way, so
    // it holds three files with the option on and one with it off.
    EXPECT_EQ(before.size(), option ? 3u : 1u);
  }
}

TEST(MetabaseLocation, NearestPlaceWithinItsRadius) {
  LocationDatabase db;
  const double lat = 48.0, lon = 11.0;
  db.PutPosition(1, lat, lon);
  db.PutPosition(2, 10.0, 10.0);  // beyond every radius
  // One place lies 5 m north of file 1 and the other 3 m south, about 0.000045 and 0.000027
  // degrees. The nearer one is listed second, so taking the first place in reach would give the
  // wrong city.
  db.Places({LocationPlace(u"Five", lat + LocationNorth(5), lon, 0, u"Five"),
             LocationPlace(u"Three", lat - LocationNorth(3), lon, 0, u"Three")});
  const LocRows before2 = db.Rows(2);
  std::map<UINT, VXMetabase::CTagValues> values;
  CBitVector changed;
  // File 2 has a position but no place near it, and file 3 has no position. Neither makes the call
  // fail, and both are left as they were.
  ASSERT_TRUE(db.Store().SetLocationAuto({1, 2, 3}, VXMetabase::eLocationPlaceTexts, values, changed, 0));
  EXPECT_EQ(db.TagRows(1, kLocCity).size(), 1u);
  EXPECT_NE(db.TagRows(1, kLocCity).front().find("|Three|"), std::string::npos);
  // The places ask for no coordinates: the file keeps its own.
  EXPECT_EQ(db.TagRows(1, kLocLatitude), LocRows{"11|printed|48.000000|~|0"});
  EXPECT_EQ(db.Rows(2), before2);
  EXPECT_TRUE(db.Rows(3).empty());
}

TEST(MetabaseLocation, OnlyFilesOfAPlaceAskingForCoordinatesGetThem) {
  LocationDatabase db;
  // File 1 lies at the place that applies its coordinates, file 2 at one
  // that does not; file 1 comes first.
  db.PutPosition(1, 48.0, 11.0);
  db.PutPosition(2, 50.0, 8.0);
  db.PutPosition(3, 48.0, 11.0);
  // Each place lies 10 m north of its files, so an applied latitude differs from the file's own.
  // Only the first place carries the flag that applies coordinates.
  db.Places({LocationPlace(u"Applies", 48.0 + LocationNorth(10), 11.0, CRKGeoLocation::eFlagApplyCoordinates, u"A"),
             LocationPlace(u"Keeps", 50.0 + LocationNorth(10), 8.0, 0, u"K")});
  std::map<UINT, VXMetabase::CTagValues> values;
  CBitVector changed;
  // The call itself asks for place texts only, so any coordinates written come from the flag of
  // the matching place. File 2 stands between the two files that get them, so that choice must not
  // carry over from one file to the next.
  ASSERT_TRUE(db.Store().SetLocationAuto({3, 2, 1}, VXMetabase::eLocationPlaceTexts, values, changed, 0));
  for (UINT file : {1u, 3u}) {
    // The prefix is six characters long and ends in the degrees of the store's printed text. An
    // untouched row would begin with "11|pri" instead.
    EXPECT_EQ(db.TagRows(file, kLocLatitude).front().substr(0, 6), "11|48 ") << file;
    EXPECT_NE(db.TagRows(file, kLocCity).front().find("|A|"), std::string::npos) << file;
  }
  EXPECT_EQ(db.TagRows(2, kLocLatitude), LocRows{"11|printed|50.000000|~|0"});
  EXPECT_NE(db.TagRows(2, kLocCity).front().find("|K|"), std::string::npos);
}

TEST(MetabaseLocation, AFailedStoreLeavesEveryFileUnchangedAndSaysSo) {
  LocationDatabase db;
  db.PutPosition(1, 48.0, 11.0);
  db.PutPosition(2, 48.0, 11.0);
  db.Places({LocationPlace(u"Here", 48.0, 11.0, CRKGeoLocation::eFlagApplyCoordinates)});
  // The trigger is created after the positions are in, since it would refuse those rows of file 2
  // too.
  ASSERT_EQ(db.DB().Execute(u"CREATE TRIGGER refuse_two BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  const LocRows one = db.Rows(1), two = db.Rows(2);
  std::map<UINT, VXMetabase::CTagValues> values;
  CBitVector changed;
  const UINT flags = VXMetabase::eLocationCoordinates | VXMetabase::eLocationPlaceTexts;
  // File 1 could be stored on its own, but the failure of file 2 must undo it, so both files are
  // compared with all the rows they had before.
  EXPECT_FALSE(db.Store().SetLocation({1, 2}, LocationPlace(u"P", 1, 2, 0), flags, values, changed, 0));
  EXPECT_EQ(db.Rows(1), one);
  EXPECT_EQ(db.Rows(2), two);
  values.clear();
  // No flags are passed here; the place's own flag for applying coordinates is what makes the
  // store write and so meet the trigger.
  EXPECT_FALSE(db.Store().SetLocationAuto({1, 2}, 0, values, changed, 0));
  EXPECT_EQ(db.Rows(1), one);
  EXPECT_EQ(db.Rows(2), two);
}

TEST(MetabaseLocation, NoTransactionNoChange) {
  LocationDatabase db;
  db.PutPosition(1, 48.0, 11.0);
  db.Places({LocationPlace(u"Here", 48.0, 11.0, 0)});
  // This transaction is held open on the store's own connection, so the calls below cannot begin
  // theirs and must return false. It is declared after the database and is therefore destroyed
  // before it.
  CSQLiteTransaction reading(&db.DB(), false, u"reading", __LINE__);
  ASSERT_TRUE(reading.BeginTrans(false, true));
  std::map<UINT, VXMetabase::CTagValues> values;
  CBitVector changed;
  EXPECT_FALSE(db.Store().SetLocation({1}, LocationPlace(u"P", 1, 2, 0), 3, values, changed, 0));
  EXPECT_FALSE(db.Store().SetLocationAuto({1}, 2, values, changed, 0));
  // Checked after both calls: a call that could not start must not report any tag as changed.
  EXPECT_TRUE(changed.IsEmpty());
}

}  // namespace
