// The update queue's workers on real databases: metadata read by the real
// exiftool, checksums, thumbnails through the default image plug-in,
// relations, write-back timing on the engine's clock, and the delay starter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/UpdateQueueTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/updatequeue/RKEngineUpdateQueueWorkers.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKThumb.h"
#include "sq/RKSQLite.h"
#include "testsupport/DriveTable.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

using UQWTQueue = CRKEngineUpdateQueue;

TEST(RKEngineUpdateQueueWorkers, CharacterSetsBatchLimitsAndRelationRunsFollowTheirTables) {
  const std::pair<__int64, const char16_t*> sets[] = {{0, u""},          {1, u""},           {10, u"utf8"},
                                                      {100, u"Latin"},   {190, u"Thai"},     {500, u"MacRoman"},
                                                      {570, u"MacCroatian"}, {171, u""}};
  for (const auto& [option, name] : sets)
    EXPECT_EQ(CRKEngineUpdateQueueDelegateMeta::CharSetName(option), CString(name)) << option;

  // One processor and one import worker: 10 at most, down to 1.
  // Both begin with batches of 5, which the first thumbnails wait for.
  auto limits = CRKEngineUpdateQueueDelegateMeta::BatchLimits(1, 1);
  EXPECT_EQ(limits.start, 5u);
  EXPECT_EQ(limits.maximum, 10u);
  EXPECT_EQ(limits.minimum, 1u);
  limits = CRKEngineUpdateQueueDelegateMeta::BatchLimits(8, 4);
  EXPECT_EQ(limits.start, 5u);
  EXPECT_EQ(limits.maximum, 20u);
  EXPECT_EQ(limits.minimum, 2u);

  std::vector<UQWTQueue::SEntry> batch;
  for (int i = 0; i < 5; ++i) batch.emplace_back(7, UQWTQueue::eRelMan, 0, 0);
  EXPECT_EQ(CRKEngineUpdateQueueDelegateRelMan::Reduce(batch).size(), 1u);
  batch = {UQWTQueue::SEntry(7, UQWTQueue::eRelMan, 0, 0), UQWTQueue::SEntry(7, UQWTQueue::eRelMan, 0x1000, 0),
           UQWTQueue::SEntry(8, UQWTQueue::eRelMan, 0, 0), UQWTQueue::SEntry(7, UQWTQueue::eRelMan, 0, 0)};
  EXPECT_EQ(CRKEngineUpdateQueueDelegateRelMan::Reduce(batch).size(), 4u) << "only runs of one folder and flags";
}

// A worker that counts its wake-ups.
class UQWTRecordingWorker : public CRKEngineUpdateQueue::PUQDelegate {
 public:
  UQWTRecordingWorker(CRKEngineUpdateQueue* owner, CRKEngineUpdateQueue::EType kind) : PUQDelegate(owner, kind, u"UQWTRecordingWorker") {}
  DWORD Invoke() override {
    const HANDLE handles[2] = {KillEvent(), WakeEvent()};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      ResetEvent(WakeEvent());
      ++woken;
    }
    return 0;
  }
  std::atomic<int> woken{0};
};

TEST(RKEngineUpdateQueueWorkersThreads, TheDelayStarterWakesTheWorkersOnceUnlessStoppedFirst) {
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst);
    updqtest::QueueDatabase db;
    UQWTQueue& queue = db.UpdateQueue();
    // Stopped first: the real 15 s delay, which Stop cuts short.
    queue.SetWaitDivisorForTesting(stopFirst ? 1 : 1000);
    auto worker = std::make_unique<UQWTRecordingWorker>(&queue, UQWTQueue::eCore);
    UQWTRecordingWorker* recording = worker.get();
    queue.AddWorkerForTesting(std::move(worker));
    recording->BeginInvoke(-1, false);
    ASSERT_EQ(queue.Start(), 10001u);
    if (stopFirst) {
      EXPECT_FALSE(queue.DelayStarterEndedForTesting());
      ASSERT_EQ(queue.Stop(), 10001u);
      EXPECT_TRUE(queue.DelayStarterEndedForTesting());
      continue;
    }
    ASSERT_TRUE(testsupport::Eventually([&] { return recording->woken.load() == 1; }));
    EXPECT_TRUE(testsupport::Eventually([&] { return queue.DelayStarterEndedForTesting(); }));
    ASSERT_EQ(queue.Stop(), 10001u);
  }
}

TEST(RKEngineUpdateQueueWorkersThreads, WriteBackWaitsForAQuietPeriodAndIsPutOffAtMostFiveTimes) {
  updqtest::QueueDatabase db;
  CRKEngine5& engine = db.Engine();
  UQWTQueue& queue = db.UpdateQueue();
  queue.SetWaitDivisorForTesting(1000);
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  engine.SetTickCountForTesting(1000000);
  // The delay starter wakes the write-back worker too: it is done first.
  ASSERT_TRUE(testsupport::Eventually([&] { return queue.DelayStarterEndedForTesting(); }));
  auto worker = std::make_unique<CRKEngineUpdateQueueDelegateMetaWrite>(&queue);
  CRKEngineUpdateQueueDelegateMetaWrite* writer = worker.get();
  queue.AddWorkerForTesting(std::move(worker));
  writer->BeginInvoke(-1, false);

  // The user keeps working: five put-offs of 5 s, then the pass runs.
  engine.SetApplicationUIIdleTime(0);
  queue.SignalQueue(UQWTQueue::eMetaWrite);
  ASSERT_TRUE(testsupport::Eventually([&] { return writer->PassesForTesting() == 1; }));
  EXPECT_EQ(writer->PostponedForTesting(), 5u);
  // Nothing to write: the worker waits without time-out.
  ASSERT_TRUE(testsupport::Eventually([&] { return writer->TimeoutsForTesting().back() == INFINITE; }));
  std::vector<DWORD> expected = {INFINITE, 2000, 5000, 5000, 5000, 5000, 5000, INFINITE};
  EXPECT_EQ(writer->TimeoutsForTesting(), expected);

  // A signal within 5 s of the last pass: the next pass after 1 s; later: after 2 s.
  engine.SetApplicationUIIdleTime(10000);
  engine.SetTickCountForTesting(1002000);
  queue.SignalQueue(UQWTQueue::eMetaWrite);
  ASSERT_TRUE(testsupport::Eventually([&] { return writer->PassesForTesting() == 2; }));
  engine.SetTickCountForTesting(1020000);
  queue.SignalQueue(UQWTQueue::eMetaWrite);
  ASSERT_TRUE(testsupport::Eventually([&] { return writer->PassesForTesting() == 3; }));
  ASSERT_TRUE(testsupport::Eventually([&] { return writer->TimeoutsForTesting().size() == 12; }));
  expected.insert(expected.end(), {1000, INFINITE, 2000, INFINITE});
  EXPECT_EQ(writer->TimeoutsForTesting(), expected);
  ASSERT_EQ(queue.Stop(), 10001u);
  engine.SetTickCountForTesting(0);
}

// A database made by Create, with the default image plug-in, the real
// metadata tool, and the workers' long waits run in milliseconds. Not a
// concurrency suite: the image library's own thread pool allocates through
// an allocator the thread checker cannot follow.
class RKEngineUpdateQueueWorkerRuns : public scantest::ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    if (HasFatalFailure()) return;
    RestartQueueWithTheRealTool();
  }

  // The stored text of the file's tag of that name (in any group).
  std::string StoredTag(UINT file, const std::u16string& name) {
    return testsupport::StoredTagText(DBPath().GetString(), file, name);
  }
  bool QueueIdle() { return QueueRows().empty(); }
  // A category that the scan options name for files whose checksum another file has.
  void MakeDuplicatesCategory(CRKGroup5& duplicates) {
    duplicates.Name() = u"Duplicates";
    ASSERT_EQ(Engine().AddGroup(&duplicates, false), 10001u);
    CRKEngine5::SScanFolderOptions options = Engine().GetScanFolderOptions();
    options.flags |= CRKEngine5::SScanFolderOptions::eCheckDuplicates;
    options.duplicateCategories = {duplicates.Oid()};
    Engine().SetScanFolderOptions(options);
  }
  // Two files scanned, only their imports left queued.
  void ScanTwoFilesForImport() {
    WriteJpeg("a.jpg");
    WriteJpeg("b.jpg");
    ASSERT_EQ(Scan({u""}), 10001u);
    ASSERT_EQ(Engine().UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eCore), 10001u);
  }
};

std::string UQWTTool(const std::vector<std::string>& arguments) {
  std::string out = testsupport::ToolOutput(arguments);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A scan holds the queue off while it runs: the tags its new files get do
// not pause the queue past the scan's end (its imports would wait two
// seconds for nothing); the same tags written outside a scan still pause it
// (the pause comes before the writes, which need the tool's tag list).
TEST_F(RKEngineUpdateQueueWorkerRuns, AScanLeavesTheQueueUnpausedAndOtherWritesStillPauseIt) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteJpeg(name);
  UQWTQueue& queue = Engine().UpdateQueue();
  queue.Pause(0);
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_FALSE(queue.Paused());
  const UINT id = FileId(u"a.jpg");
  ASSERT_NE(id, 0u);
  Engine().Metabase().SetQuelltarTags(id, VXMetabase::eOwnTagsName);
  EXPECT_TRUE(queue.Paused());
  queue.Pause(0);
}

TEST_F(RKEngineUpdateQueueWorkerRuns, AfterAScanFilesGetTheirMetadataChecksumThumbnailAndDuplicateCategory) {
  // Two files with the same bytes, one apart; and a 300 x 200 picture.
  for (const char* name : {"a.jpg", "b.jpg"}) ettest::MakeJpeg(dir_, "tree/" + std::string(name), "first comment");
  ettest::MakeJpeg(dir_, "tree/sub/c.jpg", "other comment");
  std::filesystem::copy_file(Posix("a.jpg"), Posix("d.jpg"));
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture, 300, 200));
  VXBlob blob;
  ASSERT_TRUE(picture.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 90, 0.1, true));
  Write("big.jpg", std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()));

  CRKGroup5 duplicates;
  ASSERT_NO_FATAL_FAILURE(MakeDuplicatesCategory(duplicates));
  ASSERT_EQ(Scan({u""}), 10001u);
  ASSERT_FALSE(QueueRows().empty());
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();

  for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg", "d.jpg", "big.jpg"}) {
    SCOPED_TRACE(name);
    const UINT id = FileId(CString(plat::FromUtf8(name).c_str()).GetString());
    ASSERT_NE(id, 0u);
    const std::string file = Posix(name);
    const std::string comment = UQWTTool({ettest::ToolPosix(), "-s3", "-Comment", file});
    EXPECT_EQ(StoredTag(id, u"Comment"), comment.empty() ? "<none>" : comment);
    const CRKCatFile5 record = Record(id);
    const std::string crc = UQWTTool(
        {"python3", "-c", "import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))", file});
    EXPECT_EQ(std::to_string(record.Properties().CRC), crc);
    EXPECT_EQ(record.Properties().StateFlags & (CRKCatFile5::eStateFailed | CRKCatFile5::eStateSkipSize), 0u);
    CRKThumb thumb(id);
    ASSERT_EQ(Engine().GetThumb(id, thumb), 10001u);
    const CRKEngine5::SRKThumbInfoNew& layout = Engine().ThumbSpec();
    EXPECT_LE(thumb.Width(), layout.width);
    EXPECT_LE(thumb.Height(), layout.height);
    EXPECT_EQ(thumb.Format(), CRKThumb::eFormatJPEG);
  }
  const CRKCatFile5 big = Record(FileId(u"big.jpg"));
  EXPECT_EQ(big.Properties().Width, 300u);
  EXPECT_EQ(big.Properties().Height, 200u);
  CRKThumb bigThumb(FileId(u"big.jpg"));
  ASSERT_EQ(Engine().GetThumb(FileId(u"big.jpg"), bigThumb), 10001u);
  EXPECT_EQ(bigThumb.Width(), Engine().ThumbSpec().width) << "fitted into the thumbnail size";
  EXPECT_LT(bigThumb.Height(), bigThumb.Width());

  // Of the three files with the same bytes, the two after the first are duplicates.
  CRKGroup5 group(duplicates.Oid());
  ASSERT_EQ(Engine().GetGroup(duplicates.Oid(), &group), 10001u);
  EXPECT_FALSE(group.Files().Test(FileId(u"sub\\c.jpg")));
  EXPECT_FALSE(group.Files().Test(FileId(u"big.jpg")));
  const UINT copies = group.Files().Test(FileId(u"a.jpg")) + group.Files().Test(FileId(u"b.jpg")) +
                      group.Files().Test(FileId(u"d.jpg"));
  EXPECT_EQ(copies, 2u);
}

TEST_F(RKEngineUpdateQueueWorkerRuns, OfCopiesInTheBatchesOfSeveralCoreWorkersAllButOneAreDuplicates) {
  // Four sets of three copies among three core workers, whose shares of the
  // end of the queue put copies of one set into batches of different workers.
  Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(3);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  ASSERT_EQ(queue.CoreWorkerCount(), 3u);
  constexpr int kSets = 4, kCopies = 3;
  for (int copy = 0; copy < kCopies; ++copy)
    for (int set = 0; set < kSets; ++set)
      ettest::MakeJpeg(dir_, "tree/c" + std::to_string(copy) + "s" + std::to_string(set) + ".jpg",
                       "set " + std::to_string(set));
  CRKGroup5 duplicates;
  ASSERT_NO_FATAL_FAILURE(MakeDuplicatesCategory(duplicates));
  ASSERT_EQ(Scan({u""}), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();

  CRKGroup5 group(duplicates.Oid());
  ASSERT_EQ(Engine().GetGroup(duplicates.Oid(), &group), 10001u);
  for (int set = 0; set < kSets; ++set) {
    int flagged = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
      const UINT id = FileId(u"c" + plat::FromUtf8(std::to_string(copy)) + u"s" + plat::FromUtf8(std::to_string(set)) +
                             u".jpg");
      ASSERT_NE(id, 0u);
      flagged += group.Files().Test(id) ? 1 : 0;
    }
    EXPECT_EQ(flagged, kCopies - 1) << "set " << set;
  }
}

TEST_F(RKEngineUpdateQueueWorkerRuns, CoreEntriesFollowTheirFlagsTheSizeLimitTheCacheImageModeAndAMissingFile) {
  WriteJpeg("crc.jpg");
  WriteJpeg("large.jpg");
  WriteJpeg("gone.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eAll), 10001u);
  CRKEngine5::SScanFolderOptions options = Engine().GetScanFolderOptions();
  options.maxChecksumSize = scantest::JpegBytes().size() - 1;
  const UINT crcOnly = FileId(u"crc.jpg");
  const UINT large = FileId(u"large.jpg");
  const UINT gone = FileId(u"gone.jpg");
  // Only the large file is over the limit: the others are made smaller.
  Write("crc.jpg", scantest::JpegBytes().substr(0, 100));
  Engine().SetScanFolderOptions(options);
  std::filesystem::remove(Posix("gone.jpg"));
  ASSERT_EQ(queue.AddEntries({crcOnly, large}, UQWTQueue::eCore, 0x1, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({gone}, UQWTQueue::eCore, 0x5, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({gone}, UQWTQueue::eMeta, 0, 0), 10001u);
  ASSERT_EQ(queue.RemoveEntry(gone, UQWTQueue::eMeta), 10001u);
  // Option 600 at 0: cache images of processed files are removed.
  Engine().VXPGetProperty(600)->SetInt(0);
  ASSERT_NE(Engine().CacheManager(), nullptr);
  const CString preview = Engine().CacheManager()->GetFileName(crcOnly, false);
  const std::string previewPosix = plat::ToPosixPath(preview.view()).value_or("");
  std::filesystem::create_directories(std::filesystem::path(previewPosix).parent_path());
  std::ofstream(previewPosix) << "preview";
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  EXPECT_FALSE(std::filesystem::exists(previewPosix));

  const CRKCatFile5 crc = Record(crcOnly);
  EXPECT_EQ(std::to_string(crc.Properties().CRC),
            UQWTTool({"python3", "-c", "import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))",
                      Posix("crc.jpg")}));
  EXPECT_EQ(crc.Properties().Size, 100u) << "the record takes the file's size";
  CRKThumb none(crcOnly);
  EXPECT_NE(Engine().GetThumb(crcOnly, none), 10001u) << "flag 0x1 alone loads no image";
  const CRKCatFile5 big = Record(large);
  EXPECT_TRUE(big.Properties().StateFlags & CRKCatFile5::eStateSkipSize);
  EXPECT_EQ(big.Properties().CRC, 0u) << "no checksum over the size limit";
}

TEST_F(RKEngineUpdateQueueWorkerRuns, AFailedReadIsRemovedAndFiveRelationEntriesUpdateTheFolderOnce) {
  WriteJpeg("f/a.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eAll), 10001u);
  // No tool: the read fails and the batch is given up.
  Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool\\exiftool").c_str()));
  ASSERT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  const UINT folder = FolderId(u"f");
  ASSERT_EQ(queue.AddEntries({FileId(u"f\\a.jpg")}, UQWTQueue::eMeta, 0, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({folder, folder, folder, folder, folder}, UQWTQueue::eRelMan, 0, 0), 10001u);
  ASSERT_EQ(queue.Count(UQWTQueue::eRelMan), 5u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  auto* relations = dynamic_cast<CRKEngineUpdateQueueDelegateRelMan*>(queue.GetDelegateForTesting(UQWTQueue::eRelMan));
  ASSERT_NE(relations, nullptr);
  EXPECT_EQ(relations->FolderUpdatesForTesting(), 1u);
}

TEST_F(RKEngineUpdateQueueWorkerRuns, AnImportHeldOffByAnotherProcesssWriteLockIsStoredOnceItIsFree) {
  ScanTwoFilesForImport();
  UQWTQueue& queue = Engine().UpdateQueue();
  const UINT a = FileId(u"a.jpg");
  const UINT b = FileId(u"b.jpg");
  {
    // Another process holds the write lock while the batch would be stored.
    testsupport::SQLiteWriteLock lock(dir_.Posix("db.rkd5"), "INSERT INTO updqueue (oid) VALUES (0)");
    ASSERT_TRUE(lock.Held());
    Engine().StartBackgroundQueues();
    ASSERT_TRUE(testsupport::Eventually([&] { return LogText().find("ET-Extract") != std::string::npos; }));
    // The worker has read the files and waits for the lock to store them.
    const LONG blocked = CRKSQLite::m_BlockCounter.load();
    ASSERT_TRUE(testsupport::Eventually([&] { return CRKSQLite::m_BlockCounter.load() > blocked; }));
    EXPECT_EQ(QueueRows().size(), 2u) << "nothing released while the data could not be stored\n" << LogText();
  }
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueRows().empty(); })) << LogText();
  EXPECT_NE(StoredTag(a, u"FileType"), "<none>");
  EXPECT_NE(StoredTag(b, u"FileType"), "<none>");
}

TEST_F(RKEngineUpdateQueueWorkerRuns, AnImportCutShortByClosingIsDoneAfterReopening) {
  ScanTwoFilesForImport();
  UQWTQueue& queue = Engine().UpdateQueue();
  const UINT a = FileId(u"a.jpg");
  const UINT b = FileId(u"b.jpg");
  // The database starts closing while the batch's data is being stored.
  std::atomic<bool> closing{false};
  Engine().Metabase().SetImportFileHookForTesting([&](UINT) {
    Engine().SetShuttingDownForTesting(true);
    closing = true;
  });
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return closing.load(); }));
  ASSERT_TRUE(testsupport::Eventually([&] { return !queue.Busy(UQWTQueue::eMeta) && !queue.GetDelegateForTesting(UQWTQueue::eMeta)->IsBusy(); }));
  Engine().Metabase().SetImportFileHookForTesting(nullptr);
  Engine().Close(nullptr, 0);
  EXPECT_EQ(QueueRows().size(), 2u) << "the batch stays queued";
  EXPECT_EQ(StoredTag(a, u"FileType"), "<none>") << "nothing of the cut batch was kept";

  Engine().SetShuttingDownForTesting(false);
  // Opened without the tool, which would bring the tag list up to date first.
  Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool\\exiftool").c_str()));
  ASSERT_EQ(Open(false), 10001u);
  Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
  Engine().UpdateQueue().SetWaitDivisorForTesting(1000);
  ASSERT_EQ(Engine().UpdateQueue().Stop(), 10001u);
  ASSERT_EQ(Engine().UpdateQueue().Start(), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  EXPECT_NE(StoredTag(a, u"FileType"), "<none>");
  EXPECT_NE(StoredTag(b, u"FileType"), "<none>");
}

}  // namespace

namespace {

TEST_F(RKEngineUpdateQueueWorkerRuns, AFileOnAMediumThatIsNotOnLineKeepsItsWork) {
  std::filesystem::create_directories(dir_.Posix("drive"));
  testsupport::ScopedDriveTable drives(u"D:=" + plat::FromUtf8(dir_.Posix("drive")));
  ASSERT_TRUE(drives.ok());
  dir_.Write("drive/a.jpg", scantest::JpegBytes());
  ASSERT_EQ(Engine().ScanFolders(std::vector<CString>{CString(u"D:\\")}, false, nullptr, nullptr, nullptr, 0), 10001u);
  const UINT id = Engine().GetFile(CString(u"D:\\a.jpg"), 0);
  ASSERT_NE(id, 0u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eMeta), 10001u);
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eRelMan), 10001u);
  ASSERT_EQ(QueueRows().size(), 1u);
  // The drive is unplugged.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u""));
  fs_.InvalidateCaches();
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return LogText().find("EUQH: Processed 1 files") != std::string::npos; }));
  EXPECT_EQ(QueueRows().size(), 1u) << "the file's work waits for its medium";
}

TEST_F(RKEngineUpdateQueueWorkerRuns, TheCoreWorkerStoresTheVisualQueryDataOfANewFile) {
  WriteJpeg("v/a.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eAll), 10001u);
  const UINT file = FileId(u"v\\a.jpg");
  ASSERT_NE(file, 0u);
  ASSERT_EQ(queue.AddEntries({file}, UQWTQueue::eCore, 0x5, 0), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  CRKSQLite::CStatement rows(&Engine().DB());
  ASSERT_EQ(rows.Prepare(u"SELECT group_concat(type || ':' || length(data), ',') FROM "
                         u"(SELECT type, data FROM vxv_core WHERE oid = ?1 ORDER BY type)"),
            0);
  rows.BindInt(1, file);
  ASSERT_EQ(rows.Execute(), 100);
  EXPECT_EQ(plat::ToUtf8(rows.GetString(0).GetString()), "10:12,20:22,30:80,40:256");
}

}  // namespace

namespace {

// A driver of the real tool that keeps the files each of its reads named,
// in a list it shares with the drivers of the other workers.
struct UQWTReads {
  std::mutex lock;
  std::vector<std::u16string> files;
  // The files of each read, in the order the reads began.
  std::vector<size_t> batches;
  int drivers = 0;
};

class UQWTRecordingDriver : public VXETWrapper {
 public:
  explicit UQWTRecordingDriver(UQWTReads& reads) : VXETWrapper(nullptr, ettest::ToolPath().c_str()), reads_(reads) {
    std::lock_guard<std::mutex> lock(reads_.lock);
    ++reads_.drivers;
  }
  // Every file is read through "-tagsfromfile" and its name on the next line.
  void OnExtractBegin(const std::u16string& args) override {
    VXETWrapper::OnExtractBegin(args);
    std::vector<std::u16string> lines;
    for (size_t pos = 0; pos < args.size();) {
      size_t end = args.find(u"\r\n", pos);
      if (end == std::u16string::npos) end = args.size();
      lines.push_back(args.substr(pos, end - pos));
      pos = end + 2;
    }
    std::lock_guard<std::mutex> lock(reads_.lock);
    const size_t before = reads_.files.size();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == u"-tagsfromfile") reads_.files.push_back(lines[i + 1]);
    reads_.batches.push_back(reads_.files.size() - before);
  }

 private:
  UQWTReads& reads_;
};

TEST_F(RKEngineUpdateQueueWorkerRuns, EveryFileIsReadAndStoredOnceWhateverTheWorkersAndTheirBatches) {
  constexpr int kFiles = 47;
  for (int i = 0; i < kFiles; ++i) WriteJpeg("many/f" + std::to_string(i) + ".jpg");
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-Comment<FileName", Posix("many")});
  ASSERT_EQ(Scan({u"many"}), 10001u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eCore), 10001u);
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eRelMan), 10001u);
  std::vector<UINT> ids;
  for (int i = 0; i < kFiles; ++i) {
    ids.push_back(FileId(u"many\\f" + plat::FromUtf8(std::to_string(i)) + u".jpg"));
    ASSERT_NE(ids.back(), 0u) << i;
  }
  // The worker limit, the import workers' own option: the workers that
  // read, sharing the tools of five processors (three; one for one worker,
  // two for two).
  queue.SetProcessorCountForTesting(5);
  struct Case {
    int limit;
    int option;
    int workers;
    int tools;
  };
  for (const Case c : {Case{1, 0, 1, 1}, Case{3, 0, 3, 3}, Case{5, 2, 2, 2}, Case{8, 0, 8, 3}}) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", option " << c.option);
    UQWTReads reads;
    queue.SetImportDriverFactoryForTesting(
        [&reads](CRKEngine5*) { return std::make_unique<UQWTRecordingDriver>(reads); });
    Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(c.limit);
    Engine().VXPGetProperty(91)->SetInt(c.option);
    ASSERT_EQ(queue.Stop(), 10001u);
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_EQ(queue.MetaWorkerCount(), static_cast<DWORD>(c.workers));
    EXPECT_EQ(queue.ImportToolCount(), static_cast<DWORD>(c.tools));
    // A first run imported the files: they are queued again for this one.
    ASSERT_EQ(queue.AddEntries(ids, UQWTQueue::eMeta, 0, 0), 10001u);
    ASSERT_EQ(queue.Count(UQWTQueue::eMeta), static_cast<DWORD>(kFiles));
    Engine().StartBackgroundQueues();
    ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
    // The workers end, and with them the tools they share, before the list goes.
    ASSERT_EQ(queue.Stop(), 10001u);
    queue.SetImportDriverFactoryForTesting(nullptr);
    EXPECT_GE(reads.drivers, 1);
    EXPECT_LE(reads.drivers, c.tools);
    std::vector<std::u16string> names;
    for (const std::u16string& file : reads.files) names.push_back(plat::FromUtf8(std::filesystem::path(
        plat::ToPosixPath(file).value_or("")).filename().string()));
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> expected;
    for (int i = 0; i < kFiles; ++i) expected.push_back(u"f" + plat::FromUtf8(std::to_string(i)) + u".jpg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "each file read once";
    // A run's first reads are small, the thumbnails waiting for them; later ones grow.
    ASSERT_FALSE(reads.batches.empty());
    EXPECT_LE(reads.batches.front(), 5u);
    EXPECT_LE(*std::max_element(reads.batches.begin(), reads.batches.end()), 20u);
    for (int i = 0; i < kFiles; ++i)
      EXPECT_EQ(StoredTag(ids[i], u"Comment"), "f" + std::to_string(i) + ".jpg");
  }
}

// A tool of the real program that counts its closes.
struct UQWTToolEnds {
  std::mutex lock;
  int made = 0;
  int closed = 0;
};

class UQWTClosingDriver : public VXETWrapper {
 public:
  explicit UQWTClosingDriver(UQWTToolEnds& ends) : VXETWrapper(nullptr, ettest::ToolPath().c_str()), ends_(ends) {
    std::lock_guard<std::mutex> lock(ends_.lock);
    ++ends_.made;
  }
  void ProcessClose(bool kill) override {
    VXETWrapper::ProcessClose(kill);
    std::lock_guard<std::mutex> lock(ends_.lock);
    ++ends_.closed;
  }

 private:
  UQWTToolEnds& ends_;
};

// The import workers' tools: no more are lent at once than the count; a
// borrower that finds all lent waits for one to come back and gets that one;
// one lent is set up with the engine's language; Stop ends the idle ones, a
// tool lent before it ends when it comes back, and the next start makes new
// ones; a borrower that is stopping gets none.
TEST_F(RKEngineUpdateQueueWorkerRuns, TheImportWorkersShareAtMostTheirCountOfToolsAndStopEndsThem) {
  UQWTQueue& queue = Engine().UpdateQueue();
  UQWTToolEnds ends;
  queue.SetImportDriverFactoryForTesting([&ends](CRKEngine5*) { return std::make_unique<UQWTClosingDriver>(ends); });
  queue.SetProcessorCountForTesting(3);
  Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(4);
  Engine().VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"de");
  const auto restore = plat::MakeScopeExit([&] {
    queue.Stop();
    queue.SetImportDriverFactoryForTesting(nullptr);
  });
  ASSERT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  ASSERT_EQ(queue.MetaWorkerCount(), 4u);
  ASSERT_EQ(queue.ImportToolCount(), 2u);
  EXPECT_EQ(UQWTQueue::ImportToolCount(15, 15), 6u);
  EXPECT_EQ(UQWTQueue::ImportToolCount(2, 2), 2u);
  EXPECT_EQ(UQWTQueue::ImportToolCount(16, 3), 3u);
  EXPECT_EQ(UQWTQueue::ImportToolCount(6, 6), 4u);
  EXPECT_EQ(UQWTQueue::ImportToolCount(64, 64), 6u) << "the tools' share of memory bounds them";

  std::unique_ptr<VXETWrapper> first = queue.LendImportDriver(nullptr);
  std::unique_ptr<VXETWrapper> second = queue.LendImportDriver(nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->LangID(), u"de");
  std::u16string version;
  ASSERT_TRUE(first->Version(version)) << "a lent tool runs the real program";
  EXPECT_EQ(queue.ImportToolsMadeForTesting(), 2u);

  std::atomic<bool> givenBack{false};
  std::atomic<bool> gotBeforeReturn{false};
  VXETWrapper* const firstTool = first.get();
  VXETWrapper* third = nullptr;
  std::thread waiter([&] {
    std::unique_ptr<VXETWrapper> lent = queue.LendImportDriver(nullptr);
    if (!givenBack) gotBeforeReturn = true;
    third = lent.get();
    queue.ReturnImportDriver(std::move(lent));
  });
  givenBack = true;
  queue.ReturnImportDriver(std::move(first));
  waiter.join();
  EXPECT_FALSE(gotBeforeReturn) << "a third tool was lent while two were";
  EXPECT_EQ(third, firstTool) << "the tool given back is lent again";
  EXPECT_EQ(queue.ImportToolsMadeForTesting(), 2u);
  EXPECT_EQ(queue.LendImportDriver([] { return true; }), nullptr);

  ASSERT_EQ(queue.Stop(), 10001u);
  {
    std::lock_guard<std::mutex> lock(ends.lock);
    EXPECT_EQ(ends.closed, 1) << "the idle tool ends with the stop";
  }
  EXPECT_EQ(queue.ImportToolsMadeForTesting(), 0u);
  queue.ReturnImportDriver(std::move(second));
  {
    std::lock_guard<std::mutex> lock(ends.lock);
    EXPECT_EQ(ends.closed, 2) << "a tool lent before the stop ends when it comes back";
  }
  ASSERT_EQ(queue.Start(), 10001u);
  std::unique_ptr<VXETWrapper> fresh = queue.LendImportDriver(nullptr);
  ASSERT_TRUE(fresh);
  queue.ReturnImportDriver(std::move(fresh));
  std::lock_guard<std::mutex> lock(ends.lock);
  EXPECT_EQ(ends.made, 3) << "the next start makes its own";
}

// A folder of small JPEGs, each with its own comment, scanned and left to the
// import workers with their waits as the program has them: the queue
// drains, the comments of a sample of the files are stored, and the end of
// the background work is announced once, after the last batch began.
// ORVIDA_INGEST_FILES sets the count for a manual run (2,000, 10,000).
TEST_F(RKEngineUpdateQueueWorkerRuns, AScannedFolderIsImportedWholeAndTheEndOfTheWorkIsAnnouncedOnce) {
  const char* asked = std::getenv("ORVIDA_INGEST_FILES");
  const int count = asked ? std::max(1, std::atoi(asked)) : 200;
  for (int i = 0; i < count; ++i) WriteJpeg("many/f" + std::to_string(i) + ".jpg");
  // One tool run gives every file its own name as its comment.
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-Comment<FileName", Posix("many")});
  UQWTQueue& queue = Engine().UpdateQueue();
  queue.SetWaitDivisorForTesting(1);
  catalogtest::RecordingQueue events;
  VXEventQueue* const engineEvents = Engine().EventQueue();
  Engine().SetEventQueue(&events);
  // The workers end before the recording queue does.
  const auto restoreEvents = plat::MakeScopeExit([&] {
    queue.Stop();
    Engine().SetEventQueue(engineEvents);
  });
  ASSERT_EQ(Scan({u"many"}), 10001u);
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eCore), 10001u);
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eRelMan), 10001u);
  ASSERT_EQ(queue.Count(UQWTQueue::eMeta), static_cast<DWORD>(count));
  // Opened with the background work deferred, as the desktop program opens:
  // nothing is handed out until the program starts the background queues.
  EXPECT_FALSE(queue.Enabled());
  events.Forget();
  const auto began = std::chrono::steady_clock::now();
  Engine().StartBackgroundQueues();

  // A run of 10,000 files takes minutes on a busy machine of two processors.
  const auto limit = std::max<std::chrono::milliseconds>(testsupport::kHangLimit, std::chrono::seconds(count / 5));
  const auto ended = [&] {
    for (const catalogtest::SeenEvent& e : events.Seen())
      if (e.group == 500 && e.code == 3) return true;
    return false;
  };
  ASSERT_TRUE(testsupport::Eventually(ended, limit)) << queue.Count(UQWTQueue::eMeta) << " left\n" << LogText();
  // The rows go with the transaction that released the last batch.
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  if (asked)
    std::printf("%d files imported in %.1f s\n", count,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  std::vector<std::string> seen;
  for (const catalogtest::SeenEvent& e : events.Seen())
    if (e.group == 500 && e.code != 2) seen.push_back(std::to_string(e.group) + "/" + std::to_string(e.code));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "500/3") << "nothing starts after the end";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "500/3"), 1);

  std::vector<int> sample;
  for (int i = 0; i < count; i += std::max(1, count / 40)) sample.push_back(i);
  sample.push_back(count - 1);
  for (const int i : sample) {
    const std::string name = "f" + std::to_string(i) + ".jpg";
    const UINT id = FileId(u"many\\" + plat::FromUtf8(name));
    ASSERT_NE(id, 0u) << name;
    EXPECT_EQ(StoredTag(id, u"Comment"), name);
  }
}

// Names that would add arguments to the tool if their line breaks reached
// it, scanned beside plain files and a victim: every file is catalogued, the
// import leaves the crafted ones out alone, each named once in the log by
// its POSIX path; the plain files are read, no file changes, nothing runs.
// (The write-back's side: MetabaseWriteBack, over a catalogue with the
// standard tags this one lacks.)
TEST_F(RKEngineUpdateQueueWorkerRuns, CraftedNamesAreCataloguedButNotReadAndChangeNoOtherFile) {
  const std::string marker = dir_.Posix("marker");
  std::string perl = "open(F, \">";
  for (const char c : marker) perl += c == '/' ? std::string("\\x2f") : std::string(1, c);
  perl += "\")";
  const std::vector<std::string> crafted = {"a\n-Comment=INJECTED.jpg", "b\n-if\n" + perl + "\n-Comment=y.jpg",
                                            "c\r\n-Artist=X.jpg"};
  const std::vector<std::string> plain = {"a", "b", "c", "victim"};
  for (const std::string& name : plain) ettest::MakeJpeg(dir_, "tree/crafted/" + name + ".jpg", "plain " + name);
  for (const std::string& name : crafted) std::filesystem::copy_file(Posix("crafted/a.jpg"), Posix("crafted/" + name));
  std::map<std::string, std::string> bytes;
  for (const std::string& name : plain) bytes[name] = testsupport::FileBytes(Posix("crafted/" + name + ".jpg"));

  ASSERT_EQ(Scan({u"crafted"}), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();

  EXPECT_FALSE(std::filesystem::exists(marker));
  for (const std::string& name : plain) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::FileBytes(Posix("crafted/" + name + ".jpg")), bytes[name]);
    EXPECT_EQ(StoredTag(FileId(plat::FromUtf8("crafted\\" + name + ".jpg")), u"Comment"), "plain " + name);
  }
  const std::string log = LogText();
  for (const std::string& name : crafted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::FileBytes(Posix("crafted/" + name)), bytes["a"]);
    const UINT id = FileId(u"crafted\\" + plat::WindowsNameOf(name));
    ASSERT_NE(id, 0u) << "catalogued";
    EXPECT_EQ(StoredTag(id, u"Comment"), "<none>");
    std::string shown = Posix("crafted/" + name);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n", "\\n"}, {"\r", "\\r"}})
      for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size()))
        shown.replace(at, from.size(), to);
    size_t times = 0;
    std::istringstream lines(log);
    const std::string refusal =
        "Metadata not read: ExifTool cannot be given the file's name (it holds a control character): " + shown;
    for (std::string line; std::getline(lines, line);) times += line.find(refusal) != std::string::npos;
    EXPECT_EQ(times, 1u) << log;
  }
}

}  // namespace

namespace {

// A driver of the real tool whose reads of the files below "zzheld" wait
// until the test lets them go.
class UQWTHeldDriver : public VXETWrapper {
 public:
  explicit UQWTHeldDriver(std::shared_future<void> letGo)
      : VXETWrapper(nullptr, ettest::ToolPath().c_str()), letGo_(std::move(letGo)) {}
  void OnExtractBegin(const std::u16string& args) override {
    VXETWrapper::OnExtractBegin(args);
    if (args.find(u"zzheld") != std::u16string::npos) letGo_.wait();
  }

 private:
  std::shared_future<void> letGo_;
};

// The core work of a file waits for its own import only: with the imports of
// later files held back in the tool, the first files get their thumbnails
// and leave the queue; the held files follow once their reads go on.
TEST_F(RKEngineUpdateQueueWorkerRuns, AFilesThumbnailIsMadeWhileTheImportsOfLaterFilesAreStillPending) {
  std::vector<std::string> early, held;
  for (int i = 0; i < 4; ++i) {
    early.push_back("early/e" + std::to_string(i) + ".jpg");
    held.push_back("zzheld/h" + std::to_string(i) + ".jpg");
  }
  for (const auto* names : {&early, &held})
    for (const std::string& name : *names) WriteJpeg(name);
  // Queued in that order: an import batch takes the early files alone, as
  // two workers share the eight.
  ASSERT_EQ(Scan({u"early"}), 10001u);
  ASSERT_EQ(Scan({u"zzheld"}), 10001u);
  UQWTQueue& queue = Engine().UpdateQueue();
  ASSERT_EQ(queue.RemoveEntry(0, UQWTQueue::eRelMan), 10001u);
  std::promise<void> letGo;
  bool letGone = false;
  auto release = [&] {
    if (!std::exchange(letGone, true)) letGo.set_value();
  };
  // The workers end only once the held reads may go on.
  const auto releaseAtEnd = plat::MakeScopeExit([&] {
    release();
    queue.Stop();
    queue.SetImportDriverFactoryForTesting(nullptr);
  });
  queue.SetImportDriverFactoryForTesting([future = letGo.get_future().share()](CRKEngine5*) {
    return std::make_unique<UQWTHeldDriver>(future);
  });
  Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(2);
  ASSERT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  ASSERT_EQ(queue.MetaWorkerCount(), 2u);
  ASSERT_EQ(queue.CoreWorkerCount(), 2u);
  auto ids = [&](const std::vector<std::string>& names) {
    std::vector<UINT> found;
    for (const std::string& name : names) {
      std::u16string windows = plat::FromUtf8(name);
      std::replace(windows.begin(), windows.end(), u'/', u'\\');
      found.push_back(FileId(windows));
    }
    return found;
  };
  const std::vector<UINT> earlyIds = ids(early), heldIds = ids(held);
  for (const UINT id : earlyIds) ASSERT_NE(id, 0u);
  for (const UINT id : heldIds) ASSERT_NE(id, 0u);
  auto allDone = [&](const std::vector<UINT>& files) {
    const std::map<UINT, std::string> rows = QueueRows();
    return std::none_of(files.begin(), files.end(), [&](UINT id) { return rows.count(id) != 0; });
  };
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return allDone(earlyIds); })) << LogText();
  const std::map<UINT, std::string> rows = QueueRows();
  for (const UINT id : heldIds) {
    ASSERT_TRUE(rows.count(id)) << id;
    EXPECT_NE(rows.at(id).find("4:"), std::string::npos) << "its import still waits: " << rows.at(id);
    EXPECT_NE(rows.at(id).find("3:"), std::string::npos) << "its core work waits for it: " << rows.at(id);
  }
  for (const UINT id : earlyIds) {
    CRKThumb thumb(id);
    EXPECT_EQ(Engine().GetThumb(id, thumb), 10001u) << id;
  }
  release();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  for (const UINT id : heldIds) {
    CRKThumb thumb(id);
    EXPECT_EQ(Engine().GetThumb(id, thumb), 10001u) << id;
  }
}

}  // namespace
