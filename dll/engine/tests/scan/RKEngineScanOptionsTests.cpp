// The scan options: their defaults, their stream in both versions, and how
// Create, Open and SetScanFolderOptions keep them in the database.
#include <gtest/gtest.h>

#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"

namespace {

using ScanOptionsRecord = CRKEngine5::SScanFolderOptions;

// A record unlike the defaults, for the round trips below. The checksum size needs more than 32
// bits, so a narrowed field would come back as 1; -5 needs a signed collection id; and the four
// templates differ, so swapped ones fail the comparison.
ScanOptionsRecord ScanOptionsFilled() {
  ScanOptionsRecord o;
  o.flags = 0x10282;
  o.formats = {1, 7};
  o.newCategories = {11};
  o.updatedCategories = {12, 13};
  o.collections = {2, -5};
  o.maxChecksumSize = 0x1'0000'0001ull;
  o.readOnlyFlags = 3;
  o.readOnlyCollections = {11};
  o.newTemplate = u"{new}";
  o.updatedTemplate = u"{upd}";
  o.newReadOnlyTemplate = u"{nro}";
  o.updatedReadOnlyTemplate = u"{uro}";
  o.duplicateCategories = {21};
  return o;
}

TEST(RKEngineScanOptions, ResetGivesTheDefaultsAndTheStreamKeepsEveryField) {
  ScanOptionsRecord options = ScanOptionsFilled();
  options.Reset();
  EXPECT_EQ(options, ScanOptionsRecord());
  // Pins the value itself, since comparing with a fresh record would not notice the defaults
  // changing in both places.
  EXPECT_EQ(options.flags, 0x8083u);
  EXPECT_TRUE(options.formats.empty() && options.collections.empty() && options.newTemplate.IsEmpty());

  const ScanOptionsRecord filled = ScanOptionsFilled();
  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(filled.Store(&file));
  file.Rewind();
  WORD version = 0;
  file >> version;
  EXPECT_EQ(version, 2);
  file.Rewind();
  // Loading into a record that already holds lists shows that they are replaced: appending would
  // give doubled lists and fail the comparison.
  ScanOptionsRecord read = ScanOptionsFilled();
  read.flags = 0;
  ASSERT_TRUE(read.Load(&file));
  EXPECT_EQ(read, filled);
}

TEST(RKEngineScanOptions, VersionOneHasNoDuplicateCategoriesAndACutStreamThrows) {
  CRKMemFile file(false, 4096, 4096);
  const std::vector<unsigned> none, formats{4};
  // Written field by field in stream order. Collections go as a count and then the values, here
  // one entry, 2; the later UINT(0) is the empty list of read-only collections.
  file << WORD(1) << UINT(0x8003) << formats << none << none << UINT(1) << int(2) << 5ull << UINT(1) << UINT(0)
       << CString(u"t1") << CString() << CString() << CString(u"t4");
  // Whatever follows a version-1 record is not read as its duplicate categories.
  file << std::vector<unsigned>{99};
  file.Rewind();
  // Starts with duplicate category 21, so the empty list expected at the end shows that Load
  // cleared it as well as ignoring the 99.
  ScanOptionsRecord read = ScanOptionsFilled();
  ASSERT_TRUE(read.Load(&file));
  EXPECT_EQ(read.flags, 0x8003u);
  EXPECT_EQ(read.formats, formats);
  EXPECT_EQ(read.collections, std::vector<int>{2});
  EXPECT_EQ(read.maxChecksumSize, 5u);
  EXPECT_EQ(read.readOnlyFlags, 1u);
  EXPECT_EQ(read.newTemplate, u"t1");
  EXPECT_EQ(read.updatedReadOnlyTemplate, u"t4");
  EXPECT_TRUE(read.duplicateCategories.empty());

  CRKMemFile cut(false, 4096, 4096);
  // The stream ends after the version and the flags, so reading the next field must throw rather
  // than return false.
  cut << WORD(2) << UINT(1);
  cut.Rewind();
  EXPECT_THROW(read.Load(&cut), CRKException);
}

class ScanOptionsStorage : public scantest::ScanFixture {
 protected:
  // Reads the options from the database file through a settings store of its own, not from the
  // engine's memory. The flags start at 0 because a fresh record equals the defaults, and a Load
  // that did nothing would otherwise pass for stored defaults.
  ScanOptionsRecord Stored() {
    ScanOptionsRecord read;
    read.flags = 0;
    VXSettingsStore store;
    EXPECT_TRUE(store.Open(DBPath().GetString(), false, u"dbset", false));
    CRKMemFile file(false, 4096, 4096);
    EXPECT_TRUE(store.GetFile(u"folderscanner.config", &file));
    store.Close();
    file.Rewind();
    read.Load(&file);
    return read;
  }
};

TEST_F(ScanOptionsStorage, CreateStoresTheDefaultsAndOpenLoadsWhatWasSet) {
  EXPECT_EQ(Stored(), ScanOptionsRecord());
  EXPECT_EQ(Engine().GetScanFolderOptions(), ScanOptionsRecord());

  const ScanOptionsRecord filled = ScanOptionsFilled();
  Engine().SetScanFolderOptions(filled);
  EXPECT_EQ(Engine().GetScanFolderOptions(), filled);
  // Already stored while the engine is open: setting the options does not wait for Close.
  EXPECT_EQ(Stored(), filled);

  // Open takes the stored record; read-only, nothing changes or is stored.
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  EXPECT_EQ(Engine().GetScanFolderOptions(), filled);
  Engine().SetScanFolderOptions(ScanOptionsRecord());
  EXPECT_EQ(Engine().GetScanFolderOptions(), filled);
  // Operations that would write answer 10501 on a read-only database. The same
  // RemoveImageProperties call gives 10001 in the next test, where the database is writable.
  EXPECT_EQ(Engine().ScanFolders(std::vector<CString>{Win(u"")}, false, nullptr, nullptr, nullptr, 0), 10501u);
  EXPECT_EQ(Engine().RemoveImageProperties(1), 10501u);
  Engine().Close(nullptr, 0);
  EXPECT_EQ(Stored(), filled);
}

TEST_F(ScanOptionsStorage, OpenStoresTheDefaultsWhenTheKeyIsMissing) {
  // Values other than the defaults come first, so that defaults seen at the end can only come from
  // the reopening.
  Engine().SetScanFolderOptions(ScanOptionsFilled());
  Engine().Close(nullptr, 0);
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(DBPath().GetString(), false, u"dbset", false));
    // Removed while the engine is closed, so the next Open is the first to meet the missing key.
    ASSERT_TRUE(store.Delete(u"folderscanner.config"));
    store.Close();
  }
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(Engine().GetScanFolderOptions(), ScanOptionsRecord());
  EXPECT_EQ(Stored(), ScanOptionsRecord());
  EXPECT_EQ(Engine().RemoveImageProperties(1), 10001u);
}

}  // namespace
