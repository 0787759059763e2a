// The colour label definitions in the database's settings: the stored bytes,
// the defaults, damaged and empty values, and a read-only database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"

namespace {

using SLabelDef = CRKEngine5::SLabelDef;

// Keeps a catalogue file and attaches the settings store to its engine by hand. The store belongs
// to a connection, so it has to be attached anew after each reopening.
class LabelDefsDatabase {
 public:
  LabelDefsDatabase() { Attach(db_.CreateFile()); }
  CRKEngine5& Reopen(bool readOnly) {
    CRKEngine5& engine = db_.Reconnect(readOnly);
    Attach(engine);
    return engine;
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  std::string Stored() {
    VXBlob blob;
    // A missing value gives "none", which keeps it apart from one that is stored but empty.
    if (!Engine().Settings()->Get(u"xmp.labeldefs", blob)) return "none";
    return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
  }
  // Writes the bytes past the engine, which is how the tests bring in damaged values. They take
  // effect only with the next load.
  void Store(const std::string& bytes) {
    VXBlob blob;
    blob.Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_TRUE(Engine().Settings()->Set(u"xmp.labeldefs", blob));
  }

 private:
  // A separate void function, because an ASSERT cannot be used in a constructor or in a function
  // that returns a reference.
  static void Attach(CRKEngine5& engine) { ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset")); }
  catalogtest::CatalogDatabase db_;
};

// Two labels: "Ok" green with its colour used, "Ä" without.
const std::string kLabelDefsTwo(
    "\x01\x00" "\x02\x00\x00\x00"
    "\xFF\xFF\xFF\xFF\x02\x00\x00\x00" "O\x00k\x00" "\x00\xFF\x00\x00" "\x01\x00\x00\x00"
    "\xFF\xFF\xFF\xFF\x01\x00\x00\x00" "\xC4\x00" "\x01\x02\x03\x00" "\x00\x00\x00\x00",
    44);

TEST(RKEngineLabelDefs, WithoutAStoredValueTheDefaultsComeInOrderAndNothingIsWritten) {
  LabelDefsDatabase db;
  db.Engine().LoadLabelDefsForTesting();
  const std::vector<SLabelDef>& labels = db.Engine().XMPGetLabelDefs();
  ASSERT_EQ(labels.size(), 17u);
  const struct {
    size_t index;
    const char16_t* name;
    // A COLORREF holds red in its lowest byte: 0x003232F7 is red F7, green 32 and blue 32.
    uint32_t color;
  } expected[] = {{0, u"Red", 0x003232F7},
                  {3, u"Blue", 0x00DACF50},
                  {9, u"To Do", 0x00E61EA5},
                  {13, u"Color Correction Needed", 0x0028D6D3},
                  {16, u"To Print", 0x00DB4477}};
  for (const auto& e : expected) {
    EXPECT_EQ(labels[e.index], (SLabelDef{e.name, static_cast<COLORREF>(e.color), 1})) << e.index;
  }
  // Falling back to the defaults must not store them, or later loads could not tell them from the
  // user's own labels.
  EXPECT_EQ(db.Stored(), "none");
}

TEST(RKEngineLabelDefs, StoredValuesAreTheirBytesAndLoadBack) {
  LabelDefsDatabase db;
  db.Queue().Forget();
  db.Engine().XMPSetLabelDefs({{u"Ok", static_cast<COLORREF>(0x0000FF00), 1}, {u"\u00C4", static_cast<COLORREF>(0x00030201), 0}});
  EXPECT_EQ(db.Stored(), kLabelDefsTwo);
  // Setting the list raises one event, however many labels it holds.
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 110, 0, 0}}));
  CRKEngine5& reopened = db.Reopen(false);
  reopened.LoadLabelDefsForTesting();
  ASSERT_EQ(reopened.XMPGetLabelDefs().size(), 2u);
  EXPECT_EQ(reopened.XMPGetLabelDefs()[1], (SLabelDef{u"\u00C4", static_cast<COLORREF>(0x00030201), 0}));

  // An empty list is stored with a count of 0 and stays empty.
  reopened.XMPSetLabelDefs({});
  // The length is given because the bytes contain zeros, at which a plain literal would end. A
  // stored count of 0 is a choice the load respects, unlike a missing value, which brings the
  // defaults.
  EXPECT_EQ(db.Stored(), std::string("\x01\x00\x00\x00\x00\x00", 6));
  db.Reopen(false).LoadLabelDefsForTesting();
  EXPECT_TRUE(db.Engine().XMPGetLabelDefs().empty());
}

TEST(RKEngineLabelDefs, AValueCutInsideARecordGivesTheDefaults) {
  LabelDefsDatabase db;
  // 3 ends inside the count, 20 inside the first label, and 43 is one byte short of the whole 44.
  // In the last case the first label is complete, yet it is not kept on its own.
  for (size_t cut : {size_t(3), size_t(20), size_t(43)}) {
    db.Store(kLabelDefsTwo.substr(0, cut));
    db.Engine().LoadLabelDefsForTesting();
    ASSERT_EQ(db.Engine().XMPGetLabelDefs().size(), 17u) << cut;
    EXPECT_EQ(db.Engine().XMPGetLabelDefs().front().Name, CString(u"Red"));
  }
  db.Store(kLabelDefsTwo);
  db.Engine().LoadLabelDefsForTesting();
  EXPECT_EQ(db.Engine().XMPGetLabelDefs().size(), 2u);
}

TEST(RKEngineLabelDefs, AReadOnlyDatabaseKeepsNewLabelsInMemoryOnly) {
  LabelDefsDatabase db;
  // Loading alone would not write the defaults, so they are set up and stored here to give the
  // read-only database something to preserve.
  db.Engine().SetupDefaultLabelDefsForTesting();
  db.Engine().StoreLabelDefsForTesting();
  const std::string defaults = db.Stored();
  CRKEngine5& readOnly = db.Reopen(true);
  db.Queue().Forget();
  // The new list counts in memory and is announced, but the stored bytes stay those of the
  // defaults.
  readOnly.XMPSetLabelDefs({{u"Only here", static_cast<COLORREF>(0), 0}});
  EXPECT_EQ(readOnly.XMPGetLabelDefs().size(), 1u);
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 110, 0, 0}}));
  EXPECT_EQ(db.Stored(), defaults);
  // 6 bytes at the start, 16 fixed bytes for each label and 2 for each character of its name: 6 +
  // 272 + 272 = 550. The two labels above follow the same sum, 6 + 32 + 6 = 44.
  EXPECT_EQ(defaults.size(), 6u + 17u * 16u + 2u * (3 + 6 + 5 + 4 + 6 + 6 + 6 + 8 + 6 + 5 + 5 + 8 + 9 + 23 + 11 + 17 + 8));
}

}  // namespace
