// Custom sort orders in their blob stores and the database's sort
// definitions in its settings, each checked again after reopening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKBlobStore.h"
#include "sq/VXSettingsStore.h"

namespace {


// The engine hands out definitions that the caller has to free. The destructor does it even when
// an ASSERT leaves the test early.
struct SortOrdersOwned {
  std::vector<CRKSortDefinition*> items;
  ~SortOrdersOwned() { CRKSortDefinition::FreeTVRKPSortDefinition(items); }
};

// Keeps the order in which the engine returns the definitions, as the tests check that order too.
std::vector<std::u16string> SortOrdersNames(CRKEngine5& engine) {
  SortOrdersOwned list;
  engine.GetSortDefinitions(list.items);
  std::vector<std::u16string> names;
  for (const CRKSortDefinition* d : list.items) names.emplace_back(d->Data().name.GetString());
  return names;
}

// Reads the stored ids directly, without the filtering that GetSortArray does, so a test can tell
// what is in the file from what the engine reports. A missing entry gives an empty list, just as
// an empty entry would; HasOid is used where the difference matters.
std::vector<UINT> SortOrdersStored(CRKEngine5& engine, CRKEngine5::EBlobStoreID store, UINT owner) {
  CRKMemFile file(false, 256, 256);
  if (engine.BlobStore(store).Get(owner, file) != 0) return {};
  // The file was just filled, so reading has to go back to its start.
  file.Rewind();
  std::vector<UINT> ids;
  file >> ids;
  return ids;
}

TEST(RKEngineSortOrders, ANewDatabaseHasTheFourteenDefaultsByNameAndKeepsThemAfterReopening) {
  filestest::FilesDatabase db;
  const std::vector<std::u16string> expected{u"Added", u"Capture Time", u"Capture Time (Newest First)", u"Checksum",
                                             u"Custom", u"Default", u"File Format", u"Flag", u"Label",
                                             u"Orientation", u"Rating", u"Similarity", u"Stack", u"Version"};
  // The first round checks the new database, the second the same file after the reopening at the
  // end of the loop.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(SortOrdersNames(db.Engine()), expected);
    CRKSortDefinition found;
    ASSERT_TRUE(db.Engine().GetDefaultSortDefinition(found));
    EXPECT_EQ(found.Data().name, CString(u"Default"));
    ASSERT_EQ(found.Data().keys.size(), 2u);
    EXPECT_EQ(found.Data().keys[0].Key, 1);
    ASSERT_TRUE(db.Engine().GetSortDefinition(u"Custom", found));
    EXPECT_EQ(found.Data().flags, CRKSortDefinition::eFlagCustomOrder);
    EXPECT_TRUE(found.Data().keys.empty());
    ASSERT_TRUE(db.Engine().GetSortDefinition(u"Checksum", found));
    std::vector<int> keys;
    for (const auto& key : found.Data().keys) keys.push_back(key.Key);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 60, 22}));
    ASSERT_TRUE(db.Engine().GetSortDefinition(u"Capture Time (Newest First)", found));
    EXPECT_EQ(found.Data().keys[0].Order, CRKSortDefinition::eDescending);
    // Names are looked up with case. The failed lookup also empties the record, which still held
    // the definition found just before.
    EXPECT_FALSE(db.Engine().GetSortDefinition(u"capture time", found));
    EXPECT_TRUE(found.Data().name.IsEmpty());
    VXBlob stored;
    ASSERT_TRUE(db.Engine().Settings()->Get(u"sort.defs", stored));
    // The count after the first two bytes is 0x0E, or 14: unlike the label defaults, these are
    // written to the settings of a new database.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.Buffer()), 6), std::string("\x01\x00\x0E\x00\x00\x00", 6));
    db.Reopen();
  }
}

// Like the helper for label definitions, it attaches the settings by hand for each connection. A
// raw value can so be stored first and loaded by an explicit call afterwards.
class SortDefsDatabase {
 public:
  SortDefsDatabase() { Attach(db_.CreateFile()); }
  CRKEngine5& Reopen(bool readOnly) {
    CRKEngine5& engine = db_.Reconnect(readOnly);
    Attach(engine);
    return engine;
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  void Store(const std::string& bytes) {
    VXBlob blob;
    blob.Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_TRUE(Engine().Settings()->Set(u"sort.defs", blob));
  }

 private:
  static void Attach(CRKEngine5& engine) { ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset")); }
  catalogtest::CatalogDatabase db_;
};

// One definition "Zz" without keys, flags 4.
const std::string kSortDefsOne(
    "\x01\x00" "\x01\x00\x00\x00"
    "\x01\x00" "\xFF\xFF\xFF\xFF\x02\x00\x00\x00" "Z\x00z\x00" "\xFF\xFF\xFF\xFF\x00\x00\x00\x00"
    "\x04\x00\x00\x00" "\x00\x00\x00\x00",
    36);

// A stored count of 0 brings the defaults here, whereas an empty list of labels stays empty. For
// the cut in the second definition, the count is raised from 1 to 2 and three bytes are appended:
// the first definition is whole, but it must not be returned alone.
TEST(RKEngineSortOrders, StoredValuesGiveTheirDefinitionsOrTheDefaults) {
  const struct {
    const char* what;
    std::string bytes;
    size_t count;
    bool damaged = false;
  } cases[] = {
      {"one definition", kSortDefsOne, 1},
      {"count 0", std::string("\x01\x00\x00\x00\x00\x00", 6), 14},
      // Damaged values give the defaults, never half a list, and stay stored.
      {"cut in the second definition", std::string(kSortDefsOne).replace(2, 1, "\x02") + "\x01\x00\xFF", 14, true},
      {"cut in the first definition", kSortDefsOne.substr(0, 20), 14, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SortDefsDatabase db;
    db.Store(c.bytes);
    db.Engine().LoadSortDefsForTesting();
    EXPECT_EQ(SortOrdersNames(db.Engine()).size(), c.count);
    // Loading a second time after reopening must give the same result, so the first load did not
    // leave anything different behind.
    db.Reopen(false).LoadSortDefsForTesting();
    EXPECT_EQ(SortOrdersNames(db.Engine()).size(), c.count);
    if (c.damaged) {
      VXBlob stored;
      ASSERT_TRUE(db.Engine().Settings()->Get(u"sort.defs", stored));
      // The defaults stand in for a damaged value only in memory; the bytes in the settings are
      // not overwritten.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.Buffer()), stored.Size()), c.bytes);
    }
  }
}

TEST(RKEngineSortOrders, SetSortDefinitionsStoresAndRaisesButNotOnAReadOnlyDatabase) {
  SortDefsDatabase db;
  db.Store(kSortDefsOne);
  SortOrdersOwned list;
  for (const char16_t* name : {u"b", u"a"}) {
    list.items.push_back(new CRKSortDefinition);
    list.items.back()->Data().name = name;
  }
  // The engine does not take over the pointers: the list still frees them at the end, and its
  // first item is used again below. The order given, b before a, holds in memory, while loading
  // after a reopening sorts by name.
  db.Engine().SetSortDefinitions(list.items, 77);
  EXPECT_EQ(SortOrdersNames(db.Engine()), (std::vector<std::u16string>{u"b", u"a"}));
  const std::vector<catalogtest::SeenEvent> raised = db.Queue().Seen();
  EXPECT_EQ(raised, (std::vector<catalogtest::SeenEvent>{{5200, 1, 0, 0}}));

  CRKEngine5& readOnly = db.Reopen(true);
  readOnly.LoadSortDefsForTesting();
  EXPECT_EQ(SortOrdersNames(readOnly), (std::vector<std::u16string>{u"a", u"b"}));
  db.Queue().Forget();
  // Would leave only "b" if it were taken. A read-only database ignores the call altogether, list
  // and event alike, while new labels are accepted in memory there.
  readOnly.SetSortDefinitions({list.items[0]}, 0);
  EXPECT_EQ(SortOrdersNames(readOnly), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_TRUE(db.Queue().Seen().empty());
}

TEST(RKEngineSortOrders, SortArraysDropRemovedFilesOnReadingAndForGoodOnPurging) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files()), b = db.Id(u"b.jpg", db.Files()), c = db.Id(u"c.jpg", db.Files());
  const UINT d = db.Id(u"d.jpg", db.Other());
  const std::vector<UINT> order{c, a, b, d};
  // Owners that do not exist, one for each store to be tested, so that purging can show which
  // stores check their owner.
  const UINT noFolder = 9999, noGroup = 8888, anyOwner = 7777, noNode = 6666;
  // A node the timeline knows: the day of a catalogued file.
  const CRKTimelineNode* day = engine.Timeline()->GetFileNode(a);
  ASSERT_NE(day, nullptr);
  const UINT node = static_cast<UINT>(day->ID());
  ASSERT_EQ(engine.UpdateSortArray(CRKEngine5::eBlobSortArray1, db.Files(), order, 5), 10001u);
  // The event names the owner of the order, and its hint goes with the store: 6 for the first one
  // here, 8 for the third one in the removal below.
  EXPECT_EQ(db.Events({700}), (filestest::Seen{{10000, 700, db.Files(), 6}}));
  for (const auto& [store, owner] : {std::pair{CRKEngine5::eBlobSortArray1, noFolder},
                                     std::pair{CRKEngine5::eBlobSortArray2, noGroup},
                                     std::pair{CRKEngine5::eBlobSortArray3, anyOwner},
                                     std::pair{CRKEngine5::eBlobSortArray5, noNode},
                                     std::pair{CRKEngine5::eBlobSortArray5, node}})
    ASSERT_EQ(engine.UpdateSortArray(store, owner, order, 0), 10001u);
  // Comes after all orders are stored, so that each of them holds an id that is no longer valid.
  ASSERT_EQ(engine.RemoveFile(b, true, true), 10001u);

  std::vector<UINT> out{1};
  EXPECT_EQ(engine.GetSortArray(CRKEngine5::eBlobSortArray1, db.Files(), out), 10001u);
  // File b is left out when the order is read, but the stored list still contains it, as the next
  // check shows.
  EXPECT_EQ(out, (std::vector<UINT>{c, a, d}));
  EXPECT_EQ(SortOrdersStored(engine, CRKEngine5::eBlobSortArray1, db.Files()), order);
  // Nothing was stored for this owner, so the call fails and clears the list of the earlier
  // result.
  EXPECT_EQ(engine.GetSortArray(CRKEngine5::eBlobSortArray4, 1, out), 10020u);
  EXPECT_TRUE(out.empty());

  // Purging rewrites the orders without b and drops those whose folder, category or timeline node
  // is unknown. The third store is an exception: its owner 7777 is not checked, and its order
  // stays, without b.
  EXPECT_EQ(engine.PurgeSortArrays(), 10001u);
  db.Reopen();
  CRKEngine5& reopened = db.Engine();
  const std::vector<UINT> kept{c, a, d};
  EXPECT_EQ(SortOrdersStored(reopened, CRKEngine5::eBlobSortArray1, db.Files()), kept);
  EXPECT_FALSE(reopened.BlobStore(CRKEngine5::eBlobSortArray1).HasOid(noFolder));
  EXPECT_FALSE(reopened.BlobStore(CRKEngine5::eBlobSortArray2).HasOid(noGroup));
  EXPECT_EQ(SortOrdersStored(reopened, CRKEngine5::eBlobSortArray3, anyOwner), kept);
  // A node the timeline does not know loses its order; a known one keeps it without the gone file.
  EXPECT_FALSE(reopened.BlobStore(CRKEngine5::eBlobSortArray5).HasOid(noNode));
  EXPECT_EQ(SortOrdersStored(reopened, CRKEngine5::eBlobSortArray5, node), kept);

  db.Queue().Forget();
  EXPECT_EQ(reopened.RemoveSortArray(CRKEngine5::eBlobSortArray1, db.Files()), 10001u);
  // Without an owner the whole store is emptied, and the event carries 0 in place of an id.
  EXPECT_EQ(reopened.RemoveSortArray(CRKEngine5::eBlobSortArray3), 10001u);
  EXPECT_EQ(db.Events({701}), (filestest::Seen{{10000, 701, db.Files(), 6}, {10000, 701, 0, 8}}));
  EXPECT_FALSE(reopened.BlobStore(CRKEngine5::eBlobSortArray3).HasOid(anyOwner));
}

}  // namespace
