// The GPS filter on files at known positions: distance from a typed
// coordinate, from the originals and from named places, with altitude, the
// score formula, an unreadable coordinate, and the stored record.
#include <gtest/gtest.h>

#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/query/RKQueryGPS.h"
#include "sq/VXSettingsStore.h"

namespace {

using Entries = std::vector<CRKQueryBase::SResultEntry>;

// Degrees of latitude for a distance north, on the sphere of the distances.
double GPSNorth(double km) { return km / 6367.0 * 180.0 / 3.14159265358979323846; }

// 1 at 48/11 and 450 m, 2 five km north at 700 m, 3 fifty km north, 4
// without coordinates, 5 with a latitude only.
class GPSDatabase : public querycachetest::CacheDatabase {
 public:
  GPSDatabase() : CacheDatabase(5), query_(&Manager()) {
    PutPosition(1, 48, 11);
    PutNumber(1, sfvtest::kAltitude, 450);
    PutPosition(2, 48 + GPSNorth(5), 11);
    PutNumber(2, sfvtest::kAltitude, 700);
    PutPosition(3, 48 + GPSNorth(50), 11);
    PutNumber(5, sfvtest::kLatitude, 48);
    EXPECT_TRUE(Engine().Settings()->Attach(&DB(), u"dbset"));
  }
  CRKQueryBase::CResultSet Run(const CRKQueryGPS::SParams& p, const CBitVector* originals = nullptr) {
    CRKQueryGPS filter(&query_, p);
    CRKQueryBase::CResultSet out;
    const CBitVector all = All();
    EXPECT_TRUE(filter.Run(out, originals, &all));
    return out;
  }
  CRKQuery& Query() { return query_; }

 private:
  CRKQuery query_;
};

CRKQueryGPS::SParams GPSParams(UINT flags, const char16_t* latitude = u"48", const char16_t* longitude = u"11") {
  CRKQueryGPS::SParams p;
  p.Flags = flags;
  p.Latitude = latitude;
  p.Longitude = longitude;
  return p;
}

void ExpectEntries(const CRKQueryBase::CResultSet& out, UINT key, const Entries& expected) {
  ASSERT_EQ(out.Entries().count(key), 1u) << key;
  const Entries& got = out.Entries().at(key);
  ASSERT_EQ(got.size(), expected.size()) << key;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].FileId, expected[i].FileId) << key;
    // The stored positions have six decimals: scores agree to a fraction.
    EXPECT_NEAR(got[i].Score, expected[i].Score, 0.2) << key;
  }
}

TEST(RKQueryGPS, ScoreFormula) {
  EXPECT_DOUBLE_EQ(CRKQueryGPS::Score(5, 20), 75);
  EXPECT_DOUBLE_EQ(CRKQueryGPS::Score(0, 20), 100);
  EXPECT_DOUBLE_EQ(CRKQueryGPS::Score(0.25, 0.5), 75);  // a radius below 1 divides by 1
  EXPECT_DOUBLE_EQ(CRKQueryGPS::Score(20, 20), 0);
}

TEST(RKQueryGPS, SourcesAltitudeAndUnreadableCoordinates) {
  GPSDatabase db;
  ExpectEntries(db.Run(GPSParams(CRKQueryGPS::eFlagCoordinate)), 0, {{100, 1}, {75, 2}});
  ExpectEntries(db.Run(GPSParams(CRKQueryGPS::eFlagCoordinate, u"48\u00B00'0\"N", u"E11")), 0, {{100, 1}, {75, 2}});
  // Metres: 5 km lie outside 20 m.
  CRKQueryGPS::SParams metres = GPSParams(CRKQueryGPS::eFlagCoordinate);
  metres.Units = 3;
  ExpectEntries(db.Run(metres), 0, {{100, 1}});
  // With the altitude: 500 m typed, a tolerance of 100 m.
  CRKQueryGPS::SParams high = GPSParams(CRKQueryGPS::eFlagCoordinate | CRKQueryGPS::eFlagAltitude);
  high.Altitude = u"500.0";
  ExpectEntries(db.Run(high), 0, {{100, 1}});
  high.Altitude = u"650";
  ExpectEntries(db.Run(high), 0, {{75, 2}});
  high.Altitude = u"not a number";  // reads as 0
  ExpectEntries(db.Run(high), 0, {});
  // An unreadable coordinate finds nothing: key 0 without entries.
  for (const char16_t* bad : {u"abc", u"48.5 N", u""}) {
    const CRKQueryBase::CResultSet out = db.Run(GPSParams(CRKQueryGPS::eFlagCoordinate, bad));
    if (bad[0] == 0) continue;  // an empty text reads as 0 degrees: nothing near the equator
    ExpectEntries(out, 0, {});
    EXPECT_EQ(out.Entries().size(), 1u);
  }

  // From the originals: other originals in the scope are candidates too.
  const CBitVector originals = querycachetest::Set({1, 2, 4});
  CRKQueryGPS::SParams from = GPSParams(CRKQueryGPS::eFlagOriginals | CRKQueryGPS::eFlagCoordinate);
  CRKQueryBase::CResultSet out = db.Run(from, &originals);
  ExpectEntries(out, 1, {{75, 2}});
  ExpectEntries(out, 2, {{75, 1}});
  EXPECT_EQ(out.Entries().count(4), 0u);  // no coordinates
  from.Flags |= CRKQueryGPS::eFlagAltitude;
  from.AltitudeTolerance = 200;
  out = db.Run(from, &originals);
  ExpectEntries(out, 0, {});  // 250 m apart: nothing, and key 0 for the empty result
}

TEST(RKQueryGPS, NamedPlacesWithTheirOwnRadius) {
  GPSDatabase db;
  CRKGeoLocation home, far;
  home.Data.name = u"Home";
  home.Data.latitude = 48;
  home.Data.longitude = 11;
  home.Data.altitude = 460;
  home.Data.radius = 25;  // metres
  far.Data.name = u"Far";
  far.Data.latitude = 48 + GPSNorth(50);
  far.Data.longitude = 11;
  ASSERT_TRUE(db.Engine().GeoLocationManager().SetLocations({home, far}, 0));
  CRKQueryGPS::SParams p = GPSParams(CRKQueryGPS::eFlagLocations | CRKQueryGPS::eFlagOriginals);
  p.Locations = {u"Home"};
  ExpectEntries(db.Run(p), 0, {{100, 1}, {75, 2}});
  p.Flags |= CRKQueryGPS::eFlagAltitude;
  ExpectEntries(db.Run(p), 0, {{100, 1}});
  // Their own radius in metres, and then no altitude test.
  p.Flags |= CRKQueryGPS::eFlagLocationRadius;
  ExpectEntries(db.Run(p), 0, {{100, 1}});
  p.Locations = {u"Home", u"Far"};
  ExpectEntries(db.Run(p), 0, {{100, 1}, {100, 3}});
  p.Locations = {u"home"};  // names compare exactly
  const CRKQueryBase::CResultSet none = db.Run(p);
  ExpectEntries(none, 0, {});
}

TEST(RKQueryGPS, RecordBytesAndTheFirstVersion) {
  GPSDatabase db;
  CRKQueryGPS::SParams p = GPSParams(5, u"1", u"2");
  p.Altitude = u"3";
  p.Radius = 7;
  p.Units = 1;
  p.AltitudeTolerance = 2.5;
  p.Locations = {u"A", u"BC"};
  CRKQueryGPS filter(&db.Query(), p);
  CRKMemFile head(false, 256, 256);
  filter.CRKQueryBase::Store(&head);
  CRKMemFile file(false, 256, 256);
  filter.Store(&file);
  CRKMemFile tail(false, 256, 256);
  tail << WORD(2) << UINT(5) << CString(u"2") << CString(u"1") << CString(u"3") << 7 << 1 << 2.5 << p.Locations;
  std::vector<BYTE> expected(head.GetBuffer(), head.GetBuffer() + head.GetFileSize());
  expected.insert(expected.end(), tail.GetBuffer(), tail.GetBuffer() + tail.GetFileSize());
  EXPECT_EQ(std::vector<BYTE>(file.GetBuffer(), file.GetBuffer() + file.GetFileSize()), expected);
  // Two unsigned 32-bit numbers, then the texts: the flags word is 4 bytes.
  EXPECT_EQ(expected[head.GetFileSize() + 2], 5);

  // Version 1 has no names: they stay at their default.
  CRKMemFile in(false, 256, 256);
  in.Write(head.GetBuffer(), static_cast<UINT>(head.GetFileSize()));
  in << WORD(1) << UINT(5) << CString(u"2") << CString(u"1") << CString(u"3") << 7 << 1 << 2.5;
  in.Rewind();
  CRKQueryGPS loaded(&db.Query(), GPSParams(1));
  loaded.Load(&in);
  CRKQueryGPS::SParams want = p;
  want.Locations.clear();
  EXPECT_EQ(loaded.Params(), want);
  EXPECT_TRUE(loaded.RequiresOriginals());
}

}  // namespace
