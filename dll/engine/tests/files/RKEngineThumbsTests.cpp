// Thumbnails and transforms of files through the engine, the crop marker a
// stored crop keeps in the metadata, and the pending-folder list the folder
// scanner takes from.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "testsupport/DriveTable.h"

namespace {

using ThumbsSeen = filestest::Seen;

TEST(EngineThumbs, StoredThumbnailsAreReadOneByOneOrInOneRequest) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  const UINT c = db.Id(u"c.jpg", db.Files());
  db.GiveThumb(a, 0xA);
  db.GiveThumb(c, 0xC);
  EXPECT_TRUE(engine.HasThumb(a));
  EXPECT_FALSE(engine.HasThumb(b));
  CRKThumb read;
  ASSERT_EQ(engine.GetThumb(c, read), 10001u);
  EXPECT_EQ(read.Oid(), c);
  EXPECT_EQ(read.Data()[0], 0xC);
  EXPECT_NE(engine.GetThumb(b, read), 10001u);

  // The two entries already present must be replaced, not added to: three ids are asked for, b has
  // no thumbnail, and two results are left.
  std::vector<CRKThumb> thumbs(2);
  ASSERT_EQ(engine.GetThumbs({c, b, a}, thumbs), 10001u);
  ASSERT_EQ(thumbs.size(), 2u);
  std::set<UINT> ids{thumbs[0].Oid(), thumbs[1].Oid()};
  EXPECT_EQ(ids, (std::set<UINT>{a, c}));
  for (const CRKThumb& thumb : thumbs) EXPECT_EQ(thumb.Data()[0], thumb.Oid() == a ? 0xA : 0xC);
  // With no thumbnail for either id the call answers 10000 instead of 10001 and clears the two
  // results of the request before.
  EXPECT_EQ(engine.GetThumbs({b, 999}, thumbs), 10000u);
  EXPECT_TRUE(thumbs.empty());
}

TEST(EngineThumbs, CopyingAThumbnailCarriesTheVisualDataAndANoneRemovesTheTargets) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  const UINT c = db.Id(u"c.jpg", db.Files());
  db.GiveThumb(a, 0xA);
  db.GiveVisualQuery(a);
  db.GiveThumb(c, 0xC);
  db.Queue().Forget();
  ASSERT_EQ(engine.CopyThumb(a, b), 10001u);
  // SetThumb's and the copy's own.
  EXPECT_EQ(db.Events({301, 302}), (ThumbsSeen{{10000, 301, b, 0}, {10000, 301, b, 0}}));
  db.Queue().Forget();
  // File 999 has no thumbnail to copy. That still counts as success and takes c's own away: first
  // 302 for the removal, then 301 from the copy.
  ASSERT_EQ(engine.CopyThumb(999, c), 10001u);
  EXPECT_EQ(db.Events({301, 302}), (ThumbsSeen{{10000, 302, c, 0}, {10000, 301, c, 0}}));
  db.Queue().Forget();
  ASSERT_EQ(engine.RemoveThumb(a), 10001u);
  EXPECT_EQ(db.Events({302}), (ThumbsSeen{{10000, 302, a, 0}}));
  db.Reopen();
  EXPECT_EQ(db.Stored(b), (std::vector<std::string>{"file", "thumb", "history", "visual"}));
  EXPECT_EQ(db.Stored(c), (std::vector<std::string>{"file", "history"}));
  // RemoveThumb takes the thumbnail alone: a keeps its visual data.
  EXPECT_EQ(db.Stored(a), (std::vector<std::string>{"file", "history", "visual"}));
}

// ---- transforms, on a store that knows the crop marker tag

class EngineTransforms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine().AttachBlobStoresForTesting(true), 0);
    SVXPIMetadataInfo::SOptions options;
    options.User |= SVXPIMetadataInfo::UFApplyXMPCrop;
    engine().SetMDOptionsForTesting({{CString(u".JPG"), options}});
  }
  CRKEngine5& engine() { return db_.Engine(); }
  // Gives two transforms, a crop with the given flags and a quarter turn without any. As the tests
  // below show, 0x1 switches a transform off and 0x2 ties the crop to the marker, so with 0x1 the
  // rotation is still enabled.
  static CRKFileTransform5 Crop(DWORD flags) {
    CRKFileTransform5 transforms;
    CRKFileTransform5::STransform crop;
    crop.m_eType = CRKFileTransform5::STransform::eCrop;
    crop.m_nFlags = flags;
    transforms.Crop(crop);
    transforms.Rotate(90.0f, false);
    return transforms;
  }
  sfvtest::SFVDatabase db_;
};

TEST_F(EngineTransforms, AStoredListIsReadBackAndAnEmptyOneRemoved) {
  CRKFileTransform5 read;
  // The rotation put in beforehand shows that a read without a stored list empties its target and
  // leaves no former content in it.
  read.Rotate(180.0f, false);
  EXPECT_EQ(engine().GetFileTransforms(1, &read), 10020u);
  EXPECT_TRUE(read.Transforms().empty());
  EXPECT_FALSE(engine().HasEnabledFileTransforms(1));

  const CRKFileTransform5 list = Crop(0x1);
  ASSERT_EQ(engine().SetFileTransforms(1, &list, false), 10001u);
  ASSERT_EQ(engine().GetFileTransforms(1, &read), 10001u);
  EXPECT_EQ(read.Transforms().size(), 2u);
  EXPECT_EQ(engine().GetFileTransforms(1, nullptr), 10001u);
  EXPECT_TRUE(engine().HasEnabledFileTransforms(1));
  // The only transform of this list carries 0x1: the list is stored, yet nothing in it is enabled.
  CRKFileTransform5 off;
  off.Rotate(90.0f, false);
  off.Transforms().front().m_nFlags = 0x1;
  ASSERT_EQ(engine().SetFileTransforms(2, &off, false), 10001u);
  EXPECT_FALSE(engine().HasEnabledFileTransforms(2));

  // Copies: a list onto file 3, then file 3's absence onto file 1.
  db_.Queue().Forget();
  ASSERT_EQ(engine().CopyFileTransforms(1, 3), 10001u);
  EXPECT_EQ(engine().GetFileTransforms(3, &read), 10001u);
  EXPECT_EQ(engine().CopyFileTransforms(999, 1), 10001u);
  EXPECT_EQ(engine().GetFileTransforms(1, &read), 10020u);
  const std::vector<catalogtest::SeenEvent> events = db_.Events(10000);
  // Counted rather than compared as a whole, since the order of the events and the number for file
  // 3 are left open; file 1's must come exactly once.
  EXPECT_EQ(std::count(events.begin(), events.end(), catalogtest::SeenEvent{10000, 240, 1, 0}), 1);
  EXPECT_GE(std::count(events.begin(), events.end(), catalogtest::SeenEvent{10000, 240, 3, 0}), 1);
  const DATE stamped = db_.Record(1).Properties().LastCacheUpdate;  // misaligned: by value
  EXPECT_NE(stamped, 0.0);

  db_.Queue().Forget();
  ASSERT_EQ(engine().SetFileTransforms(3, nullptr, true), 10001u);
  EXPECT_EQ(engine().GetFileTransforms(3, nullptr), 10020u);
  EXPECT_EQ(db_.Events(10000), (std::vector<catalogtest::SeenEvent>{{10000, 240, 3, 0}}));
}

TEST_F(EngineTransforms, AMirroredCropKeepsASingleMarkerValueInStep) {
  // The marker changes only with sync, a crop carrying 0x2 and exactly one stored value: 0x2 turns
  // "0" into "1", while 0x3 is a crop switched off and turns "1" into "0". A missing marker is not
  // created, and two are left as they are.
  const struct {
    const char* what;
    std::vector<const char16_t*> markers;
    DWORD cropFlags;
    bool sync;
    std::vector<std::string> rows;
    // Whether LastCacheUpdate must be set afterwards. In these cases it follows sync alone, even
    // where no marker row changes.
    bool outdated;
  } cases[] = {
      {"on", {u"0"}, 0x2, true, {"22|1|~|~|0"}, true},
      {"off", {u"1"}, 0x3, true, {"22|0|~|~|0"}, true},
      {"no marker", {}, 0x2, true, {}, true},
      {"two markers", {u"0", u"1"}, 0x2, true, {"22|0|~|~|0", "22|1|~|de|0"}, true},
      {"crop not mirrored", {u"0"}, 0x0, true, {"22|0|~|~|0"}, true},
      {"without sync", {u"0"}, 0x2, false, {"22|0|~|~|0"}, false},
  };
  UINT file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The six cases use files 1, 2, 3 and then 1, 2, 3 again, so the last three replace a list
    // stored earlier.
    file = file % 3 + 1;
    ASSERT_EQ(db_.DB().Execute(u"DELETE FROM md_tag_data"), 0);
    for (size_t i = 0; i < c.markers.size(); ++i)
      db_.PutRow(file, sfvtest::kHasCrop, c.markers[i], i == 0 ? nullptr : u"de");
    // The old rows were deleted by SQL, past the store, so values it cached for an earlier case
    // must not stand in for the new ones.
    db_.Store().ValueCacheRemove(0);
    CRKCatFile5 record = db_.Record(file);
    // Set to zero first, so that a time found afterwards comes from the call under test.
    record.Properties().LastCacheUpdate = 0;
    db_.PutRecord(record);
    const CRKFileTransform5 list = Crop(c.cropFlags);
    ASSERT_EQ(engine().SetFileTransforms(file, &list, c.sync), 10001u);
    std::vector<std::string> rows;
    // Keeps the rows of tag 22 and puts 0 in their last field, which takes that field out of the
    // comparison: "22|1|~|~|5" becomes "22|1|~|~|0".
    for (const std::string& row : db_.Rows(file))
      if (row.rfind("22|", 0) == 0) rows.push_back(row.substr(0, row.rfind('|')) + "|0");
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(db_.Record(file).Properties().LastCacheUpdate != 0.0, c.outdated);
  }
}

// ---- the pending-folder list

TEST(EnginePendingFolders, LocalOnlyLeavesRemoteFoldersAndFoldersWithoutRecord) {
  testsupport::TestFolder share;
  testsupport::ScopedDriveTable drives(u"\\\\nas\\photos=" + plat::FromUtf8(share.Posix("")));
  ASSERT_TRUE(drives.ok());
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFolder5 remote(CRKURI(u"\\\\nas\\photos\\", true), 0, 0);
  ASSERT_EQ(engine.AddFolder(&remote), 10001u);
  ASSERT_EQ(engine.SetFolderFlags(remote.Oid(), CRKEngine5::kFolderFlagPending, 0), 10001u);
  engine.PushPendingFolder(4242);
  // With true, the remote folder and 4242, which has no record, are both passed over. The answer 0
  // means nothing to take, and both ids stay listed for later requests.
  EXPECT_EQ(engine.GetNextPendingFolderForTesting(true), 0u);
  EXPECT_EQ(engine.PendingFolders(), (std::vector<UINT>{4242, remote.Oid()}));
  ASSERT_EQ(engine.SetFolderFlags(db.Files(), CRKEngine5::kFolderFlagPending, 0), 10001u);
  EXPECT_EQ(engine.GetNextPendingFolderForTesting(true), db.Files());
  EXPECT_EQ(engine.GetNextPendingFolderForTesting(false), remote.Oid());
  EXPECT_EQ(engine.GetNextPendingFolderForTesting(false), 0u);
  EXPECT_EQ(engine.PendingFolders(), std::vector<UINT>{4242});
}

TEST(EnginePendingFoldersThreads, EachFolderMarkedPendingIsTakenOnce) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const std::vector<UINT> folders{db.Files(), db.Other()};
  std::atomic<bool> marking{true};
  // Filled by the scanner alone and read here only after its join, so it needs no lock.
  std::vector<UINT> taken;
  std::thread scanner([&] {
    while (true) {
      // Read before the list is emptied: once it is false all marks have been made, and the round
      // that follows finds the last of them. Read after that round, it could end the loop with a
      // mark made in between still listed.
      const bool last = !marking.load();
      for (UINT id; (id = engine.GetNextPendingFolderForTesting(false)) != 0;) taken.push_back(id);
      if (last) break;
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> markers;
  for (UINT folder : folders)
    markers.emplace_back([&engine, folder] {
      for (int i = 0; i < 50; ++i) engine.PushPendingFolder(folder);
    });
  for (std::thread& t : markers) t.join();
  marking = false;
  scanner.join();
  EXPECT_TRUE(engine.PendingFolders().empty());
  // Taken as often as it was put back after being taken, never twice from one mark.
  std::set<UINT> distinct(taken.begin(), taken.end());
  EXPECT_EQ(distinct, std::set<UINT>(folders.begin(), folders.end()));
  // Two folders marked 50 times each allow at most 100 takings; there are fewer when a mark meets
  // a folder that is still listed.
  EXPECT_LE(taken.size(), 100u);
}

}  // namespace
