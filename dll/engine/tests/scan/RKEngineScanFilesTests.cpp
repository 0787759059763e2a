// Scanning single files: what a rescan finds changed (times, names, sizes,
// sidecars), what it queues and assigns, files scanned by path, attributes
// read again from disk, and the answer when nothing can be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/RKSQLite.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using namespace std::chrono_literals;
using ScanFilesOptions = CRKEngine5::SScanFolderOptions;

class ScanFilesTest : public scantest::ScanFixture {
 protected:
  // The record goes in with id 0 and AddGroup fills in the id it assigned, so the id is read from
  // the local record after the call. Names are passed straight through, and a failed add is
  // reported without ending the test.
  UINT NewGroup(const char16_t* name) {
    CRKGroup5 group(0);
    group.Name() = name;
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u);
    return group.Oid();
  }
  // Reads the groups back from the engine rather than from a file record. The result code is not
  // looked at: a file in no group gives an empty list, which the comparisons below rely on.
  std::vector<UINT> GroupsOf(UINT file) {
    std::vector<UINT> groups;
    Engine().GetFileGroups(file, groups, false, false);
    return groups;
  }
};

// Works in three stages: a first scan catalogues the files, the disk is then changed in one way
// per file, and AddOrUpdateFile is asked about each file in turn. Each file stands for one reason
// to be found changed or current, so a name in the table must keep the disk state prepared for it
// here.
TEST_F(ScanFilesTest, RescanFindsChangesByTimeNameSizeAndSidecars) {
  const UINT newGroup = NewGroup(u"New");
  const UINT updatedGroup = NewGroup(u"Updated");
  constexpr int kUpdatedCollection = 2, kReadOnlyCollection = 11;
  ScanFilesOptions options;
  // The flags are added to the defaults, not put in their place. The groups and collections set
  // below are told apart by who receives them: new files join newGroup, updated ones join
  // updatedGroup and collection 2, and updated files that are read-only join collection 11 as
  // well.
  options.flags |= ScanFilesOptions::eNewCategories | ScanFilesOptions::eUpdatedCategories |
                   ScanFilesOptions::eUpdatedCollections | ScanFilesOptions::eCheckDuplicates;
  options.newCategories = {newGroup};
  options.updatedCategories = {updatedGroup};
  options.collections = {kUpdatedCollection};
  options.readOnlyFlags = ScanFilesOptions::eReadOnlyUpdated;
  options.readOnlyCollections = {kReadOnlyCollection};

  for (const char* name : {"same.jpg", "hour.jpg", "twohours.jpg", "over.jpg", "hoursize.jpg", "Case.jpg", "forced.jpg",
                           "ro.jpg", ".hidden.jpg", "cam.crw"})
    WriteJpeg(name);
  Write("side.png", "png");
  Write("still.png", "png");
  Write("cached.png", "png");
  Write("side.xmp", "<x/>");
  Write("cam.thm", "thm");
  Write("notes.txt", "text");
  // Gives these files one common base time, so that the offsets set after the first scan are exact
  // differences from the time in the record.
  for (const char* name : {"same.jpg", "hour.jpg", "twohours.jpg", "over.jpg", "hoursize.jpg", "Case.jpg", "forced.jpg",
                           "ro.jpg", "side.png", "cam.crw"})
    SetTime(name, 0s);
  // Read-only already at the first scan. The read-only option covers updates, so ro.jpg is
  // expected in collection 11 after its later change.
  std::filesystem::permissions(Posix("ro.jpg"), std::filesystem::perms::owner_read);

  // Twelve files are catalogued: eight visible JPEGs, three PNGs and the CRW. The hidden file, the
  // text file and the two sidecars get no record of their own.
  ASSERT_EQ(Scan({u""}, &options), 10001u);
  EXPECT_EQ(FileId(u".hidden.jpg"), 0u);
  EXPECT_EQ(FileId(u"notes.txt"), 0u);
  const UINT same = FileId(u"same.jpg");
  ASSERT_NE(same, 0u);
  {
    const CRKCatFile5 record = Record(same);
    EXPECT_TRUE(record.GetPending());
    EXPECT_EQ(record.Properties().Format, 1u);
    EXPECT_EQ(record.Properties().Size, scantest::JpegBytes().size());
    EXPECT_EQ(GroupsOf(same), std::vector<UINT>{newGroup});
    // Being added is not being updated: the collection for updated files stays without the new
    // file, although the same options name it.
    EXPECT_FALSE(Engine().CollectionManager().CollectionContainsFile(kUpdatedCollection, same));
    EXPECT_EQ(QueueRows()[same], "4:32 3:271");
    EXPECT_EQ(Record(FileId(u"side.png")).Properties().Format, 2u);
  }

  // Every file's last import is now; then the disk changes.
  std::vector<UINT> all;
  Engine().GetFiles(all);
  ASSERT_EQ(all.size(), 12u);
  ASSERT_EQ(Engine().UpdateFileAttributes(all, CRKEngine5::eAttrLastMDImport), 10001u);
  // The first scan left work queued for the files. Without emptying the queue, same.jpg would
  // still show its old rows below and could not be told from a file queued again.
  Engine().UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
  // The records hold the time of offset 0. Differences of 3600 and -7200 seconds are whole hours
  // and leave a file current, while 3601 is one second past the hour and makes it changed.
  SetTime("hour.jpg", 3600s);
  SetTime("twohours.jpg", -7200s);
  SetTime("over.jpg", 3601s);
  // The size differs by the four added bytes, so the whole-hour shift does not excuse this file.
  // The time is set after the write, because writing would replace it with the present.
  Write("hoursize.jpg", scantest::JpegBytes() + "more");
  SetTime("hoursize.jpg", 3600s);
  // Only the case of the name changes. The file must be matched to its existing record and still
  // be reported as changed.
  std::filesystem::rename(Posix("Case.jpg"), Posix("case.jpg"));
  std::filesystem::permissions(Posix("ro.jpg"), std::filesystem::perms::owner_all);
  SetTime("ro.jpg", 10s);
  std::filesystem::permissions(Posix("ro.jpg"), std::filesystem::perms::owner_read);
  // A minute ahead of the clock, so the sidecars are surely newer than the import times stored a
  // moment ago, even when both fall within the same second.
  const auto later = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) + 60s;
  std::filesystem::last_write_time(Posix("side.xmp"), later);
  std::filesystem::last_write_time(Posix("cam.thm"), later);
  WriteJpeg("new.jpg");
  WriteJpeg(".new-hidden.jpg");
  // A preview newer than its file is current; JPEG files need none.
  {
    // Gives cached.png a preview where the cache manager expects it, with its folder created first
    // since it may not exist yet. still.png gets none, and that is the difference between their
    // rows: change 0 with nothing queued against change 8 with 3:16.
    const CString preview = Engine().CacheManager()->GetFileName(FileId(u"cached.png"), false);
    const std::string posix = plat::ToPosixPath(std::u16string(preview.GetString())).value_or("");
    ASSERT_FALSE(posix.empty());
    std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
    std::ofstream(posix) << "preview";
  }

  // One row per file, with the answer expected from AddOrUpdateFile and the state it leaves.
  // Change 0 goes with an empty queue, 1 is the new file, 2 a change of the JPEG itself or a
  // forced update, 14 a newer sidecar and 8 a PNG without a preview. forced.jpg is untouched on
  // disk: flag 3 instead of 2 alone makes it differ from same.jpg.
  const struct {
    const char16_t* name;
    DWORD flags;  // of AddOrUpdateFile: 2 no relations, 1 force
    DWORD change;
    const char* queued;
    bool pending;
    bool updatedGroup, inCollection, readOnlyCollection;
  } cases[] = {
      {u"same.jpg", 2, 0, "", false, false, false, false},
      {u"hour.jpg", 2, 0, "", false, false, false, false},
      {u"twohours.jpg", 2, 0, "", false, false, false, false},
      {u"over.jpg", 2, 2, "4:64 3:271", true, true, true, false},
      {u"hoursize.jpg", 2, 2, "4:64 3:271", true, true, true, false},
      {u"case.jpg", 2, 2, "4:64 3:271", true, true, true, false},
      {u"forced.jpg", 3, 2, "4:64 3:271", true, true, true, false},
      {u"ro.jpg", 2, 2, "4:64 3:271", true, true, true, true},
      {u"side.png", 2, 14, "4:64", true, true, true, false},
      {u"cam.crw", 2, 14, "4:64", true, true, true, false},
      {u"still.png", 2, 8, "3:16", true, false, false, false},
      {u"cached.png", 2, 0, "", false, false, false, false},
      {u"new.jpg", 2, 1, "4:32 3:271", true, false, false, false},
      {u".new-hidden.jpg", 2, 0, "", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    UINT id = 0;
    // Starts at a value no row expects, so a call that leaves the output unwritten cannot pass for
    // change 0.
    DWORD change = 99;
    ASSERT_EQ(engine_->AddOrUpdateFile(Win(c.name), c.flags, &options, id, change), 10001u);
    EXPECT_EQ(change, c.change);
    // A hidden file is passed over, not refused: the call succeeds with change 0, yet there is no
    // record, so the checks by id below cannot apply.
    if (std::u16string(c.name) == u".new-hidden.jpg") {
      EXPECT_EQ(FileId(c.name), 0u);
      continue;
    }
    ASSERT_NE(id, 0u);
    // Indexing the map with an id that has no queue rows yields an empty string, which is what the
    // rows of unchanged files expect.
    EXPECT_EQ(QueueRows()[id], c.queued);
    const CRKCatFile5 record = Record(id);
    EXPECT_EQ(record.GetPending(), c.pending);
    const std::vector<UINT> groups = GroupsOf(id);
    // Counting to exactly one also catches a file put into the group twice.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), updatedGroup) == 1, c.updatedGroup);
    EXPECT_EQ(Engine().CollectionManager().CollectionContainsFile(kUpdatedCollection, id), c.inCollection);
    EXPECT_EQ(Engine().CollectionManager().CollectionContainsFile(kReadOnlyCollection, id), c.readOnlyCollection);
  }
  // The record took the new case of the name: the next scan finds the file current.
  {
    UINT id = 0;
    DWORD change = 99;
    ASSERT_EQ(engine_->AddOrUpdateFile(Win(u"case.jpg"), 2, &options, id, change), 10001u);
    EXPECT_EQ(change, 0u);
    EXPECT_EQ(Record(id).Properties().Name, u"case.jpg");
  }
  // An hour's shift only corrects the stored time.
  VXFSFile disk;
  // hour.jpg was reported as current, yet its record must now hold the time on disk. Comparing
  // with the file system's own UTC value shows that the record was written.
  ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(Win(u"hour.jpg"), disk));
  EXPECT_EQ(Record(FileId(u"hour.jpg")).Properties().LastUpdated, disk.UTCLastModified().m_dt);
  EXPECT_EQ(GroupsOf(FileId(u"new.jpg")), std::vector<UINT>{newGroup});
  const std::string log = LogText();
  for (const char* line :
       {"File is current (1)", "File is current (2)", "File needs update (timestamp)",
        "File needs update (XMP file updated)", "File needs update (THM file updated)", "Skipping hidden/system file"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  std::filesystem::permissions(Posix("ro.jpg"), std::filesystem::perms::owner_all);
}

TEST_F(ScanFilesTest, AFolderScanSeesSidecarsComeGoAndTakeAnyCaseBetweenScans) {
  // PNG files take their XMP beside them, CRW files have THM companions.
  for (const char* name : {"a.png", "b.png", "c.png", "e.png", "f.png", "d.crw"}) Write(name, "data");
  // This sidecar exists before the first scan and is older than the import, so its mere presence
  // must not count as a change.
  Write("c.xmp", "<x/>");
  SetTime("c.xmp", 0s);  // well before the import
  ASSERT_EQ(Scan({u""}), 10001u);
  std::vector<UINT> all;
  Engine().GetFiles(all);
  ASSERT_EQ(all.size(), 6u);
  // Fixes the import times all sidecars are compared with. The scans below do not renew them,
  // which the last expectation depends on.
  ASSERT_EQ(Engine().UpdateFileAttributes(all, CRKEngine5::eAttrLastMDImport), 10001u);
  // Whether the next folder scan finds each file's metadata changed: its
  // import queued without the core work.
  auto sidecarChanged = [&] {
    // Empties the queue first, so that each call sees the rows of its own scan and not those left
    // by the one before.
    Engine().UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
    EXPECT_EQ(Scan({u""}), 10001u);
    std::map<std::string, bool> changed;
    const std::map<UINT, std::string> rows = QueueRows();
    for (const char16_t* name : {u"a.png", u"b.png", u"c.png", u"e.png", u"f.png", u"d.crw"}) {
      const auto row = rows.find(FileId(name));
      // A file without a row counts as unchanged. The text is searched for 4:64 rather than
      // compared, so other work queued for the same file does not matter.
      changed[plat::ToUtf8(name)] = row != rows.end() && row->second.find("4:64") != std::string::npos;
    }
    return changed;
  };
  EXPECT_EQ(sidecarChanged(), (std::map<std::string, bool>{{"a.png", false}, {"b.png", false}, {"c.png", false},
                                                          {"d.crw", false}, {"e.png", false}, {"f.png", false}}));
  // Sidecars come, one in another case, one a folder, one of a name that
  // only begins like the file's; the old one is written again.
  const auto later = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) + 60s;
  // B.XMP and D.Thm must be found for b.png and d.crw in spite of their case. f.png.xmp keeps the
  // picture's extension inside its name and so is no sidecar of f.png.
  for (const char* name : {"a.xmp", "B.XMP", "c.xmp", "D.Thm", "f.png.xmp"}) {
    Write(name, "<x/>");
    std::filesystem::last_write_time(Posix(name), later);
  }
  // A folder named like a sidecar counts as one: e.png is expected to be changed by the folder's
  // time.
  std::filesystem::create_directories(Posix("e.xmp"));
  std::filesystem::last_write_time(Posix("e.xmp"), later);
  EXPECT_EQ(sidecarChanged(), (std::map<std::string, bool>{{"a.png", true}, {"b.png", true}, {"c.png", true},
                                                          {"d.crw", true}, {"e.png", true}, {"f.png", false}}));
  // They go again, but for one: the import times are still the old ones.
  for (const char* name : {"a.xmp", "c.xmp", "D.Thm"}) std::filesystem::remove(Posix(name));
  std::filesystem::remove_all(Posix("e.xmp"));
  // b.png still has its sidecar, newer than the unchanged import time, so it is found changed
  // again. For the others the disappearance of the sidecar is not itself a change.
  EXPECT_EQ(sidecarChanged(), (std::map<std::string, bool>{{"a.png", false}, {"b.png", true}, {"c.png", false},
                                                          {"d.crw", false}, {"e.png", false}, {"f.png", false}}));
}

TEST_F(ScanFilesTest, FilesByPathJoinCataloguedFoldersOnly) {
  WriteJpeg("a.jpg");
  Write("elsewhere/b.jpg", scantest::JpegBytes());
  ScanFilesOptions options;
  // Without subfolders the scan leaves "elsewhere" out of the catalogue, which gives the calls
  // below a file that exists in a folder the engine does not know.
  options.flags &= ~ScanFilesOptions::eSubFolders;
  ASSERT_EQ(Scan({u""}, &options), 10001u);
  ASSERT_NE(FileId(u"a.jpg"), 0u);
  EXPECT_EQ(FolderId(u"elsewhere"), 0u);
  WriteJpeg("new.jpg");
  // One call mixes a new file, one in an uncatalogued folder and one already known. The second is
  // skipped with a log line, and the call as a whole still succeeds.
  EXPECT_EQ(Engine().ScanFiles(std::vector<CString>{Win(u"new.jpg"), Win(u"elsewhere\\b.jpg"), Win(u"a.jpg")}, false),
            10001u);
  EXPECT_NE(FileId(u"new.jpg"), 0u);
  EXPECT_EQ(FileId(u"elsewhere\\b.jpg"), 0u);
  EXPECT_NE(LogText().find(" Folder not indexed for"), std::string::npos);

  // The path form of a single file: no folder, no information.
  UINT id = 0;
  DWORD change = 0;
  // Asked for singly, the same file is an error: 10510 when its folder is not catalogued, 16005
  // when the folder is known but the file is not on disk.
  EXPECT_EQ(engine_->AddOrUpdateFile(Win(u"elsewhere\\b.jpg"), 0, nullptr, id, change), 10510u);
  EXPECT_EQ(engine_->AddOrUpdateFile(Win(u"missing.jpg"), 0, nullptr, id, change), 16005u);
}

TEST_F(ScanFilesTest, UpdateFileAttributesReadsSizeTimeChecksumAndImportTime) {
  WriteJpeg("a.jpg");
  WriteJpeg("b.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT a = FileId(u"a.jpg"), b = FileId(u"b.jpg");
  Write("a.jpg", scantest::JpegBytes() + "grown");
  DWORD crc = 0;
  ASSERT_TRUE(VXFileSystem::GetFileCRC(Win(u"a.jpg"), crc));
  // The five extra bytes are those of "grown".
  const ULONGLONG size = scantest::JpegBytes().size() + 5;

  ScanFilesOptions limited;
  // One byte below the file's size: the checksum is left at 0 while the size is still read again.
  // The import time stays 0 because its flag was not passed.
  limited.maxChecksumSize = size - 1;
  Engine().SetScanFolderOptions(limited);
  ASSERT_EQ(Engine().UpdateFileAttributes({a}, CRKEngine5::eAttrChecksum), 10001u);
  EXPECT_EQ(Record(a).Properties().Size, size);
  EXPECT_EQ(Record(a).Properties().CRC, 0u);
  EXPECT_EQ(Record(a).Properties().LastMDImport, 0.0);

  // The limit is inclusive: a file of exactly this size gets its checksum.
  limited.maxChecksumSize = size;
  Engine().SetScanFolderOptions(limited);
  // One day earlier, as the value counts in days. That margin covers the offset between local time
  // and UTC, whichever the import time is stored in.
  const double before = COleDateTime::GetCurrentTime().m_dt - 1.0;
  ASSERT_EQ(Engine().UpdateFileAttributes({a, b}, CRKEngine5::eAttrChecksum | CRKEngine5::eAttrLastMDImport), 10001u);
  EXPECT_EQ(Record(a).Properties().CRC, crc);
  EXPECT_GT(Record(b).Properties().LastMDImport, before);
  EXPECT_NE(Record(b).Properties().CRC, 0u);

  // No files: nothing at all, not even the scan's event.
  engineobjecttest::PriorityQueue queue;
  Engine().SetEventQueue(&queue);
  EXPECT_EQ(Engine().UpdateFileAttributes({}, CRKEngine5::eAttrChecksum), 10001u);
  EXPECT_TRUE(queue.Seen().empty());
  // With a file but no attribute flags the scan still runs and posts its event, unlike the empty
  // list above.
  EXPECT_EQ(Engine().UpdateFileAttributes({a}, 0), 10001u);
  ASSERT_FALSE(queue.Seen().empty());
  EXPECT_EQ(queue.Seen().front().group, 110u);
  // The queue is a local object and is destroyed before the fixture is torn down, so the engine
  // must let go of it here.
  Engine().SetEventQueue(nullptr);
}

// A write inside a read transaction cannot begin: the operations report
// the failure instead of passing for done.
TEST_F(ScanFilesTest, ATransactionThatCannotBeginIsAFailure) {
  WriteJpeg("a.jpg");
  WriteJpeg("b.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT a = FileId(u"a.jpg"), b = FileId(u"b.jpg");
  // Written after the scan, so that adding it would need a new row; the calls below then cover
  // both new and known files.
  WriteJpeg("c.jpg");
  const int stored = StoredFiles();
  // Opened on the engine's own database handle, so every operation below meets it when it tries to
  // begin its write.
  CSQLiteTransaction reading(&Engine().DB(), false, u"reading", __LINE__);
  ASSERT_TRUE(reading.BeginTrans(false, true));
  UINT id = 0;
  DWORD change = 0;
  EXPECT_EQ(engine_->AddOrUpdateFile(Win(u"c.jpg"), 0, nullptr, id, change), 10000u);
  EXPECT_EQ(Engine().ScanFiles(std::vector<UINT>{a, b}, false), 10000u);
  EXPECT_EQ(Engine().ScanFiles(std::vector<CString>{Win(u"c.jpg")}, false), 10000u);
  EXPECT_EQ(Engine().UpdateFileAttributes({a, b}, CRKEngine5::eAttrChecksum), 10000u);
  EXPECT_EQ(Scan({u""}), 10000u);
  reading.Rollback();
  // Checked after the rollback: the file count is as before and c.jpg has no id, so the failed
  // calls left nothing behind.
  EXPECT_EQ(StoredFiles(), stored);
  EXPECT_EQ(FileId(u"c.jpg"), 0u);
}

}  // namespace
