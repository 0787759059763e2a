// The thumbnail layout of a database: its reset, its byte form in "b4trkd5"
// object 1 when that is missing, odd or cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

using ThumbSpecLayout = CRKEngine5::SRKThumbInfoNew;

// The copy covers the whole object, so comparing two results also checks the reserved bytes, which
// a comparison of named fields could pass over.
std::vector<BYTE> ThumbSpecBytes(const ThumbSpecLayout& layout) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&layout);
  return std::vector<BYTE>(bytes, bytes + sizeof(layout));
}

// A layout no program writes: every field away from its default.
ThumbSpecLayout ThumbSpecOdd() {
  ThumbSpecLayout layout;
  layout.code = 7;
  layout.width = -3;
  layout.height = 65537;
  layout.depth = 0xFFFFFFFF;
  layout.quality = 0;
  layout.mode = 42;
  // The bytes run 1, 8, 15 and so on, and the cast wraps them at 256: i = 36 gives 253, i = 37
  // gives 260 and so 4. Neighbours differ, so shifted or cleared bytes show.
  for (size_t i = 0; i < sizeof(layout.reserved); ++i) layout.reserved[i] = static_cast<BYTE>(i * 7 + 1);
  return layout;
}

class ThumbSpecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(35)->SetString(u"creator");
    // No tool: the opening has no tool version to compare and rebuilds no tag table.
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    CRKEngine5::SCreateInfo info;
    // A failure here skips the test's body, but TearDown still runs, so it has to ask IsOpen
    // before it closes.
    ASSERT_EQ(engine_->Create(Path(), nullptr, 0, info), 10001u);
  }
  void TearDown() override {
    if (engine_->IsOpen()) engine_->Close(nullptr, 0);
  }
  CString Path() const { return CString(dir_.Win(u"db.rkd5").c_str()); }
  DWORD Open(bool readOnly) { return engine_->Open(Path(), nullptr, 0, readOnly, true, false); }

  // Object 1 as another connection sees it; empty when it is missing.
  std::vector<BYTE> Stored() {
    CRKSQLite db;
    EXPECT_EQ(db.Open(Path().GetString(), 1, true, true, true, 5), 0);
    std::vector<BYTE> bytes;
    {
      // The statement has a block of its own so that it is destroyed before the connection is
      // closed.
      CRKSQLite::CStatement statement(&db);
      EXPECT_EQ(statement.Prepare(u"SELECT bdata FROM b4trkd5 WHERE oid = 1"), 0);
      // 100 is SQLite's code for a row. Without one the vector stays empty, so a missing object
      // and one of zero bytes look alike to the caller.
      if (statement.Execute(true) == 100) {
        bytes.resize(static_cast<size_t>(statement.GetDataSize(0)));
        statement.GetData(0, bytes.data(), static_cast<int>(bytes.size()));
      }
    }
    db.Close();
    return bytes;
  }
  // Replaces object 1 (or removes it, with null) through another connection.
  void Store(const ThumbSpecLayout* layout) {
    CRKSQLite db;
    ASSERT_EQ(db.Open(Path().GetString(), 1, false, true, true, 5), 0);
    if (layout) {
      CRKBlobStore store;
      ASSERT_EQ(store.Attach(u"b4trkd5", false, &db), 0);
      ASSERT_EQ(store.Set(1, reinterpret_cast<const BYTE*>(layout), sizeof(*layout)), 0);
      store.Close();
    } else {
      ASSERT_EQ(db.Execute(u"DELETE FROM b4trkd5 WHERE oid = 1"), 0);
    }
    db.Close();
  }

  // Members are destroyed from last to first: the engine goes before the log and the file system
  // it was given pointers to, and the folder goes last.
  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace

TEST(ThumbSpecRecord, ClearGivesTheDefaultBytes) {
  // Six 32-bit values, lowest byte first: 100, 200, 200, 24, 85 and 1. These 24 bytes and 256
  // zeros make up the 280 of the layout.
  std::vector<BYTE> expected = {100, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 24, 0, 0, 0, 85, 0, 0, 0, 1, 0, 0, 0};
  expected.resize(280, 0);
  // Starting from the odd layout forces Clear to overwrite all of it; on a fresh layout a Clear
  // that did nothing would pass as well.
  ThumbSpecLayout layout = ThumbSpecOdd();
  layout.Clear();
  EXPECT_EQ(ThumbSpecBytes(layout), expected);
  EXPECT_EQ(ThumbSpecBytes(ThumbSpecLayout()), expected);
  EXPECT_EQ(ThumbSpecBytes(CRKEngine5::SCreateInfo().ThumbInfo), expected);
}

TEST_F(ThumbSpecTest, AMissingRecordOpensWithTheDefaultsAndStaysMissing) {
  Store(nullptr);
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(ThumbSpecBytes(engine_->ThumbSpec()), ThumbSpecBytes(ThumbSpecLayout()));
  engine_->Close(nullptr, 0);
  // Read after the close, so neither the opening nor the closing may have written the defaults to
  // the file.
  EXPECT_TRUE(Stored().empty());
}

TEST_F(ThumbSpecTest, OddStoredValuesComeBackUnchanged) {
  const ThumbSpecLayout odd = ThumbSpecOdd();
  Store(&odd);
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(ThumbSpecBytes(engine_->ThumbSpec()), ThumbSpecBytes(odd));

  ThumbSpecLayout changed = odd;
  changed.width = changed.height = 512;
  ASSERT_TRUE(engine_->SetThumbSpec(changed));
  EXPECT_EQ(ThumbSpecBytes(engine_->ThumbSpec()), ThumbSpecBytes(changed));
  // The engine is still open here: the record has to be readable elsewhere as soon as SetThumbSpec
  // returns, not only after Close.
  EXPECT_EQ(Stored(), ThumbSpecBytes(changed));
  engine_->Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  EXPECT_EQ(ThumbSpecBytes(engine_->ThumbSpec()), ThumbSpecBytes(changed));
}

TEST_F(ThumbSpecTest, AFailedWriteOnAReadOnlyDatabaseKeepsTheFormerRecord) {
  const ThumbSpecLayout odd = ThumbSpecOdd();
  Store(&odd);
  ASSERT_EQ(Open(true), 10001u);
  ASSERT_TRUE(engine_->IsReadOnly());
  // Built from the defaults, so the refused layout differs from the stored one in more than its
  // size, and a partial takeover in memory would show.
  ThumbSpecLayout changed;
  changed.width = changed.height = 640;
  EXPECT_FALSE(engine_->SetThumbSpec(changed));
  EXPECT_EQ(ThumbSpecBytes(engine_->ThumbSpec()), ThumbSpecBytes(odd));
  engine_->Close(nullptr, 0);
  EXPECT_EQ(Stored(), ThumbSpecBytes(odd));
}
