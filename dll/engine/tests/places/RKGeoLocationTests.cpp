// The user's list of places: a place's stored form byte for byte, the list
// under "geo.locations" in a real database's settings, its order and event.
#include "engine/places/RKGeoLocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/places/RKGeoLocationManager.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

// Gives each test a real database file with its settings attached. Manager() goes through the code
// under test, while Stored() and StoreBytes() reach the same "geo.locations" value directly, so a
// test can check the exact bytes or plant damaged ones.
class GeoLocationDatabase {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed attach
  // is only recorded and the test goes on. The table name is the one the refusing triggers below
  // are made on.
  GeoLocationDatabase() {
    CRKEngine5& engine = db_.CreateFile();
    EXPECT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  CRKGeoLocationManager& Manager() { return db_.Engine().GeoLocationManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  // The stored value's bytes; "none" without one.
  std::string Stored() {
    // The length comes from the file size and not from a terminator, because the stored bytes
    // contain zeros. "none" is four bytes and even an empty list takes six, so the two cannot be
    // confused.
    CRKMemFile file(false, 4096, 4096);
    if (!Engine().Settings()->GetFileU(u"geo.locations", &file)) return "none";
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
  }
  bool StoreBytes(const std::string& bytes) {
    CRKMemFile file(false, 4096, 4096);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end of the data, so the file is rewound before it is
    // handed to the settings.
    file.Rewind();
    return Engine().Settings()->SetFileU(u"geo.locations", &file);
  }

 private:
  catalogtest::CatalogDatabase db_;
};

// The fields not given here keep their defaults. Places made this way therefore share one sort key
// and are ordered by name alone.
CRKGeoLocation GeoPlace(const char16_t* name, double latitude = 0, double longitude = 0) {
  CRKGeoLocation place;
  place.Data.name = name;
  place.Data.latitude = latitude;
  place.Data.longitude = longitude;
  return place;
}

// Appends the value's own memory, so T decides the width. Callers name T where a literal has
// another type: GeoAppend<WORD> of 1 adds two bytes, where a deduced int would add four.
template <typename T>
void GeoAppend(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A text is a DWORD with all bits set, a DWORD count of UTF-16 units, then the units without a
// terminator. "Home" takes 4 + 4 + 8 = 16 bytes.
void GeoAppendText(std::string& bytes, const std::u16string& text) {
  GeoAppend<DWORD>(bytes, 0xFFFFFFFF);
  GeoAppend<DWORD>(bytes, static_cast<DWORD>(text.size()));
  bytes.append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

// Keeps the list's order, so comparing the names checks the sorting as well as the content.
std::vector<std::string> GeoNames(const std::vector<CRKGeoLocation>& places) {
  std::vector<std::string> names;
  for (const CRKGeoLocation& place : places) names.push_back(plat::ToUtf8(std::u16string(place.Data.name.GetString())));
  return names;
}

TEST(RKGeoLocation, DefaultsAndStoredFormByteForByte) {
  CRKGeoLocation place;
  EXPECT_EQ(place.Data.flags, 8u);
  EXPECT_EQ(place.Data.radius, 25.0);
  EXPECT_EQ(place.Data.latitude, 0.0);

  // The 7 is the sort key, and it is the one value here with no counterpart in the expected bytes
  // below.
  place.Data = {u"id-1", u"Home", u"T", u"G", 7, 0xB, 50.5, -8.25, 120.0, 3, 1, 30.0,
                u"DEU", u"Germany", u"Hessen", u"Frankfurt", u"60311", u"Roemer"};
  std::string expected;
  // The bytes are built by hand and not by Store, so a change of the format shows up here even if
  // Load changes along with it. This record comes to 2 + 52 + 44 + 120 = 218 bytes: the leading
  // WORD, four texts, the numbers, six texts.
  GeoAppend<WORD>(expected, 1);
  for (const char16_t* text : {u"id-1", u"Home", u"T", u"G"}) GeoAppendText(expected, text);
  GeoAppend<UINT>(expected, 0xB);
  GeoAppend<double>(expected, 50.5);
  GeoAppend<double>(expected, -8.25);
  GeoAppend<double>(expected, 120.0);
  GeoAppend<int>(expected, 3);
  GeoAppend<int>(expected, 1);
  GeoAppend<double>(expected, 30.0);
  for (const char16_t* text : {u"DEU", u"Germany", u"Hessen", u"Frankfurt", u"60311", u"Roemer"})
    GeoAppendText(expected, text);
  CRKMemFile file(false, 4096, 4096);
  place.Store(&file);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize())),
            expected);

  // Every field comes back but the sort key, which is not stored.
  file.Rewind();
  // Loading into a fresh place means that any field Load leaves alone shows its default, which is
  // how the sort key comes out as 0.
  CRKGeoLocation read;
  read.Load(&file);
  CRKGeoLocation::SData want = place.Data;
  want.sortKey = 0;
  EXPECT_EQ(read.Data, want);
}

TEST(RKGeoLocation, CoordinateTextAndOrder) {
  EXPECT_EQ(GeoPlace(u"London", 51.5, -0.125).GoogleCoordString(), CString(u"51.500000,-0.125000"));
  CRKGeoLocation early = GeoPlace(u"Zurich");
  // A key of -1 puts Zurich before Athens, although the name alone would put it after.
  early.Data.sortKey = -1;
  EXPECT_TRUE(early < GeoPlace(u"Athens"));
  EXPECT_TRUE(GeoPlace(u"Athens") < GeoPlace(u"Berlin"));
  // A place is not less than itself, which sorting with this operator requires.
  EXPECT_FALSE(GeoPlace(u"Berlin") < GeoPlace(u"Berlin"));
}

TEST(RKGeoLocationManager, ListIsStoredReadSortedAndAnnounced) {
  GeoLocationDatabase db;
  std::vector<CRKGeoLocation> places;
  // Without a stored value the call returns false. A stored empty list, further down, returns true
  // with the same empty result, so the return value is what tells them apart.
  EXPECT_FALSE(db.Manager().GetLocations(places));
  EXPECT_TRUE(places.empty());

  // An empty list: version and count alone.
  ASSERT_TRUE(db.Manager().SetLocations({}, 0));
  // The explicit length is needed because the literal contains zero bytes. It is the WORD 1
  // followed by the DWORD 0, low byte first.
  EXPECT_EQ(db.Stored(), std::string("\x01\x00\x00\x00\x00\x00", 6));
  EXPECT_TRUE(db.Manager().GetLocations(places));
  EXPECT_TRUE(places.empty());

  // Drops what storing the empty list raised, so the next check sees the events of one call.
  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().SetLocations({GeoPlace(u"Paris", 48.85, 2.35), GeoPlace(u"London"), GeoPlace(u"Frankfurt")}, 0));
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 1000, 0, 0}}));
  // Stored in the given order, read back by name.
  EXPECT_EQ(db.Stored().substr(0, 6), std::string("\x01\x00\x03\x00\x00\x00", 6));
  ASSERT_TRUE(db.Manager().GetLocations(places));
  EXPECT_EQ(GeoNames(places), (std::vector<std::string>{"Frankfurt", "London", "Paris"}));
  // Paris was stored first and is now last. Its latitude shows that whole places were moved, not
  // just names.
  EXPECT_EQ(places[2].Data.latitude, 48.85);
}

// German writes a decimal comma, which would give "51,500000,-0,125000" and make the separator
// between the two numbers ambiguous.
TEST(RKGeoLocation, CoordinateTextIgnoresTheUserLocale) {
  testsupport::ScopedUserLocale german("de_DE.UTF-8");
  EXPECT_EQ(GeoPlace(u"London", 51.5, -0.125).GoogleCoordString(), CString(u"51.500000,-0.125000"));
}

TEST(RKGeoLocation, OrderByPositionThenNameAndCopies) {
  const auto at = [](int position, const char16_t* name) {
    CRKGeoLocation place = GeoPlace(name);
    place.Data.sortKey = position;
    return place;
  };
  struct Case {
    CRKGeoLocation left, right;
    bool less;
  };
  const std::vector<Case> cases = {
      {at(1, u"Z"), at(2, u"A"), true},    // the position decides first
      {at(2, u"A"), at(1, u"Z"), false},
      {at(-1, u"Z"), at(0, u"A"), true},   // signed
      {at(0, u"A"), at(-5, u"A"), false},
      {at(3, u"Athens"), at(3, u"Berlin"), true},
      {at(3, u"Berlin"), at(3, u"Athens"), false},
      {at(3, u"Berlin"), at(3, u"Berlin"), false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Adds the index of the case to a failure message, since the comparison itself would only show
    // two booleans.
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].left < cases[i].right, cases[i].less);
  }
  // Case counts: exactly one of two names differing in case sorts first.
  EXPECT_NE(GeoPlace(u"a") < GeoPlace(u"A"), GeoPlace(u"A") < GeoPlace(u"a"));

  CRKGeoLocation place = at(7, u"Home");
  place.Data.city = u"Frankfurt";
  place.Data.radius = 40.0;
  const CRKGeoLocation copy(place);
  EXPECT_EQ(copy.Data, place.Data);
  CRKGeoLocation assigned;
  assigned = place;
  EXPECT_EQ(assigned.Data, place.Data);
  // Changing the original after copying shows that the copy holds its own text and does not follow
  // the source.
  place.Data.city = u"Mainz";
  EXPECT_EQ(copy.Data.city, CString(u"Frankfurt"));
}

TEST(RKGeoLocationManager, AFailedStoreKeepsTheOldListAndRaisesNothing) {
  GeoLocationDatabase db;
  ASSERT_TRUE(db.Manager().SetLocations({GeoPlace(u"Paris")}, 0));
  // All three kinds of write are refused, so the store fails whichever statement it uses, while
  // reading the old list still works.
  ASSERT_EQ(db.Engine().DB().Execute(u"CREATE TRIGGER geo_refuse_insert BEFORE INSERT ON dbset BEGIN SELECT "
                                     u"RAISE(ABORT, 'refused'); END; CREATE TRIGGER geo_refuse_update BEFORE UPDATE "
                                     u"ON dbset BEGIN SELECT RAISE(ABORT, 'refused'); END; CREATE TRIGGER "
                                     u"geo_refuse_delete BEFORE DELETE ON dbset BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  // The first list was stored successfully, so its events must go before the check that the failed
  // call raises none.
  db.Queue().Forget();
  EXPECT_FALSE(db.Manager().SetLocations({GeoPlace(u"London"), GeoPlace(u"Rome")}, 0));
  EXPECT_TRUE(db.Queue().Seen().empty());
  std::vector<CRKGeoLocation> places;
  ASSERT_TRUE(db.Manager().GetLocations(places));
  EXPECT_EQ(GeoNames(places), std::vector<std::string>{"Paris"});
  // A copy of the manager serves the same engine.
  CRKGeoLocationManager other(&db.Engine());
  // The manager is first built on the engine and then assigned over, so the read below goes
  // through an assigned object.
  other = db.Manager();
  ASSERT_TRUE(other.GetLocations(places));
  EXPECT_EQ(GeoNames(places), std::vector<std::string>{"Paris"});
}

TEST(RKGeoLocationManager, DamagedListGivesWhatCouldBeRead) {
  GeoLocationDatabase db;
  ASSERT_TRUE(db.Manager().SetLocations({GeoPlace(u"B"), GeoPlace(u"A")}, 0));
  // Bytes 0 and 1 are the version and 2 to 5 the count, low byte first, so changing byte 2 turns a
  // count of 2 into 3.
  std::string bytes = db.Stored();
  // The count says three; the third place is missing.
  bytes[2] = 3;
  ASSERT_TRUE(db.StoreBytes(bytes));
  std::vector<CRKGeoLocation> places;
  // The call reports failure but still hands over the two complete places. They come in stored
  // order, B before A, so a partial list is not sorted.
  EXPECT_FALSE(db.Manager().GetLocations(places));
  EXPECT_EQ(GeoNames(places), (std::vector<std::string>{"B", "A"}));
}

}  // namespace
