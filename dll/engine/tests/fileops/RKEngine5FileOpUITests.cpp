// The file-operation interface's answer word and batch state, the batch
// scope over the update queue, the protocol's ids, and the two helpers on
// buddy names and sidecars, on folders of small files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

using CRKEngine5FileOpUI = CRKEngine5::CRKEngine5FileOpUI;
using Batch = CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch;
using FileOpUIProtocolList = CRKEngine5::CRKEngine5FileOpProtocol;

TEST(FileOpInterface, AnswerWordAbortFlagAndBatchType) {
  CRKEngine5 engine;
  fileoptest::RecordingUI ui(&engine);
  EXPECT_EQ(ui.Engine(), &engine);
  EXPECT_EQ(ui.OpType(), CRKEngine5::eFileOpBatchNone);
  EXPECT_EQ(ui.Flags(), 0u);
  const struct {
    UINT word, mask;
    // A mask counts as set when all its bits are in the word: 0x2000 lacks the 0x1 of mask 0x2001
    // and gives false, while 0x2003 holds 0x2 and gives true. An empty mask asks for nothing and
    // is true even for word 0.
    bool set;
  } cases[] = {{0x2000, 0x2001, false}, {0x2001, 0x2001, true}, {0x2003, 0x2, true}, {0x0, 0x0, true}, {0x1, 0x2, false}};
  for (const auto& c : cases) {
    // Flags() hands out a reference, so this writes the interface's own word. The last row leaves
    // 0x1 there, which the final check of this test relies on; a new last row changes that
    // expectation.
    ui.Flags() = c.word;
    EXPECT_EQ(ui.IsFlagSet(c.mask), c.set) << std::hex << c.word << " " << c.mask;
  }
  // Cancelled before the batch starts, to show that BatchBegin clears an abort left from earlier.
  ui.Cancel();
  ui.BatchBegin(CRKEngine5::eFileOpBatchMoveFiles);
  EXPECT_FALSE(ui.Aborted());
  EXPECT_EQ(ui.OpType(), CRKEngine5::eFileOpBatchMoveFiles);
  // Changes the type of the running batch without ending it.
  ui.BatchSetType(CRKEngine5::eFileOpBatchCopyFiles);
  EXPECT_EQ(ui.OpType(), CRKEngine5::eFileOpBatchCopyFiles);
  ui.Cancel();
  ui.BatchEnd();
  EXPECT_EQ(ui.OpType(), CRKEngine5::eFileOpBatchNone);
  EXPECT_TRUE(ui.Aborted()) << "the abort flag stays until the next batch";
  EXPECT_EQ(ui.Flags(), 0x1u) << "the engine never clears the answer word";
}

// Builds a protocol from pairs of an entry's own id and its related ids. The kind is the same for
// each entry, so the results below depend on ids alone.
FileOpUIProtocolList FileOpUIProtocol(const std::vector<std::pair<UINT, std::vector<UINT>>>& entries) {
  FileOpUIProtocolList protocol;
  for (const auto& [id, ids] : entries) {
    CRKEngine5::SFileOpProtocolEntry entry;
    entry.kind = CRKEngine5::eFileOpEntryFileCopied;
    entry.id = id;
    entry.ids = ids;
    protocol.Add(entry);
  }
  return protocol;
}

TEST(FileOpProtocol, GetOidsGivesIdsAscendingWithoutRepeats) {
  const struct {
    const char* what;
    std::vector<std::pair<UINT, std::vector<UINT>>> entries;
    // Bit 0x1 collects the entries' own ids, bit 0x2 their related ids. In the copy row, 0x3 takes
    // both: own ids 5 and 2, related ids 12, 11 and 13. The third entry's id 0 is dropped but its
    // related 13 stays, and sorting gives 2, 5, 11, 12, 13.
    UINT bits;
    std::vector<UINT> ids;
  } cases[] = {
      {"entries' ids", {{7, {}}, {3, {}}, {7, {}}}, 0x1, {3, 7}},
      {"a copy: sources and copies", {{5, {12}}, {2, {11}}, {0, {13}}}, 0x3, {2, 5, 11, 12, 13}},
      {"related ids only", {{5, {12}}, {2, {12, 4}}}, 0x2, {4, 12}},
      {"nothing asked", {{5, {12}}}, 0x0, {}},
      {"id 0 is no file", {{0, {}}}, 0x1, {}},
  };
  for (const auto& c : cases) {
    const FileOpUIProtocolList protocol = FileOpUIProtocol(c.entries);
    // The 99 is in no expected list, so a GetOids that appended instead of replacing would fail,
    // also in the rows that expect nothing.
    std::vector<UINT> out{99};
    protocol.GetOids(out, c.bits);
    EXPECT_EQ(out, c.ids) << c.what;
  }
  // Copies are deep; a move takes the entries and leaves the source empty.
  FileOpUIProtocolList a = FileOpUIProtocol({{1, {2}}});
  FileOpUIProtocolList copy = a;
  // Must come before the move below, as the deep-copy check needs the source's entry still in
  // place.
  copy.Entries()[0].ids.push_back(3);
  EXPECT_EQ(a.Entries()[0].ids, std::vector<UINT>{2});
  FileOpUIProtocolList moved = std::move(a);
  EXPECT_TRUE(a.Entries().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_EQ(moved.Entries().size(), 1u);
  FileOpUIProtocolList assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(moved.Entries().empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.Entries().size(), 1u);
}

// The queue's own report that it starts on waiting work (500/1) counts each time it is enabled.
UINT FileOpUIQueueStarts(catalogtest::RecordingQueue& events) {
  UINT starts = 0;
  for (const catalogtest::SeenEvent& e : events.Seen())
    if (e.group == 500 && e.code == 1) ++starts;
  return starts;
}

TEST(FileOpBatch, TheScopeLeavesTheQueueAsItFoundItAndEndsOnce) {
  const struct {
    const char* what;
    bool enabledBefore;
    bool withUI;
    bool begin;
    bool endFirst;
    // Counted from the Forget() below. A queue that was off before the batch has to stay off,
    // hence 0 there.
    UINT starts;  // re-enablings seen
    std::vector<std::string> calls;
  } cases[] = {
      {"begun, ended by the destructor", true, true, true, false, 1, {"BatchBegin 7", "BatchEnd"}},
      {"ended by BatchEnd, then destroyed", true, true, true, true, 1, {"BatchBegin 7", "BatchEnd"}},
      {"never begun", true, true, false, true, 0, {}},
      {"without an interface", true, false, true, true, 1, {}},
      {"over a disabled queue", false, true, true, true, 0, {"BatchBegin 7", "BatchEnd"}},
      {"over a disabled queue, no interface", false, false, true, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRKEngine5 engine;
    catalogtest::RecordingQueue events;
    engine.SetEventQueue(&events);
    // The queue reports a start only when work is waiting; if it counted as empty, the rows
    // expecting 1 would see 0.
    engine.UpdateQueue().SetEmptyForTesting(false);
    engine.UpdateQueue().Enable(c.enabledBefore);
    // Enabling the queue just above may itself report a start. Dropping it leaves only what the
    // batch causes.
    events.Forget();
    // Outlives the batch in the inner block, so that the BatchEnd made by the destructor is
    // recorded and can be read afterwards.
    fileoptest::RecordingUI ui(&engine);
    {
      Batch batch(&engine, c.withUI ? &ui : nullptr, CRKEngine5::eFileOpBatchDeleteFiles);
      if (c.begin) {
        batch.BatchBegin();
        // The second begin must do nothing. If it took the queue's state again it would find it
        // disabled, and the end would then leave an enabled queue off.
        batch.BatchBegin();
        EXPECT_FALSE(engine.UpdateQueue().IsEnableSet());
        if (c.withUI) {
          EXPECT_EQ(ui.OpType(), CRKEngine5::eFileOpBatchDeleteFiles);
        }
      }
      if (c.endFirst) {
        batch.BatchEnd();
        // With the destructor this makes three chances to end, yet one BatchEnd and at most one
        // re-enabling may be seen.
        batch.BatchEnd();
      }
    }
    EXPECT_EQ(engine.UpdateQueue().IsEnableSet(), c.enabledBefore);
    EXPECT_EQ(FileOpUIQueueStarts(events), c.starts);
    EXPECT_EQ(ui.calls, c.calls);
    engine.UpdateQueue().Enable(false);
  }
}

TEST(FileOpBatch, AQueueHeldOffByAnEnablerStaysOffThroughTheBatch) {
  CRKEngine5 engine;
  engine.UpdateQueue().Enable(true);
  {
    // The enabler holds the queue off for the outer block and restores it at its end. The batch
    // must be nested within it: it finds the queue off and so leaves it off.
    CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(&engine.UpdateQueue(), true, false);
    fileoptest::RecordingUI ui(&engine);
    {
      Batch batch(&engine, &ui, CRKEngine5::eFileOpBatchCopyFiles);
      batch.BatchBegin();
    }
    EXPECT_FALSE(engine.UpdateQueue().IsEnableSet()) << "the batch must not run the queue inside the enabler";
  }
  EXPECT_TRUE(engine.UpdateQueue().IsEnableSet());
  engine.UpdateQueue().Enable(false);
}

TEST(FileOpHelpers, ReplaceBaseNameInBuddyPath) {
  const struct {
    const char16_t* path;
    const char16_t* oldBase;
    const char16_t* newBase;
    bool found;
    const char16_t* out;
  } cases[] = {
      {uR"(C:\Photos\IMG_1.JPG)", u"IMG_1", u"Trip_1", true, uR"(C:\Photos\Trip_1.JPG)"},
      {uR"(C:\Photos\img_1-edit.tif)", u"IMG_1", u"Trip_1", true, uR"(C:\Photos\Trip_1-edit.tif)"},
      {uR"(C:\Photos\_IMG_1.xmp)", u"IMG_1", u"T", true, uR"(C:\Photos\_T.xmp)"},
      {uR"(C:\Photos\IMG_1_IMG_1.jpg)", u"IMG_1", u"X", true, uR"(C:\Photos\X_IMG_1.jpg)"},
      {uR"(C:\Photos\Other.jpg)", u"IMG_1", u"Trip_1", false, uR"(C:\Photos\Other.jpg)"},
      {uR"(C:\Photos\IMG_1.jpg)", u"", u"Trip_1", false, uR"(C:\Photos\IMG_1.jpg)"},
      {uR"(C:\IMG_1.jpg)", u"IMG_1", u"A", true, uR"(C:\A.jpg)"},
  };
  for (const auto& c : cases) {
    // The old content must be overwritten even when nothing is found, in which case the path comes
    // back unchanged. Matching ignores case and replaces the first hit only: IMG_1_IMG_1 becomes
    // X_IMG_1.
    CString out(u"stale");
    EXPECT_EQ(rk::ReplaceBaseNameInBuddyPath(c.path, c.oldBase, c.newBase, out), c.found) << fileoptest::U8(c.path);
    EXPECT_EQ(fileoptest::U8(out), fileoptest::U8(c.out));
  }
}

TEST(FileOpHelpers, IsSidecarStillUsedByAnotherFileOfItsBaseName) {
  testsupport::TestFolder dir;
  // JPEGs write their XMP into themselves; TIFFs too, unless their user
  // word asks for a sidecar; RAW files keep theirs in the sidecar.
  SVXPIMetadataInfo::SOptions inside;
  inside.XMP = SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite | SVXPIMetadataInfo::MDDefaultWrite;
  SVXPIMetadataInfo::SOptions insideButSidecar = inside;
  // The XMP bits stay equal to those of the JPEG options, so the user word alone makes the
  // difference between the two.
  insideButSidecar.User = 0x20;
  const struct {
    const char* what;
    std::vector<std::string> files;  // beside the sidecar "IMG_1.xmp"
    bool option220;
    bool used;
  } cases[] = {
      {"alone", {}, true, false},
      {"a RAW file of its name", {"IMG_1.CR2"}, true, true},
      {"a JPEG writes into itself", {"IMG_1.JPG"}, true, false},
      {"a JPEG counts without option 220", {"IMG_1.JPG"}, false, true},
      {"a TIFF whose options favour the sidecar", {"IMG_1.tif"}, true, true},
      {"names differing in case", {"img_1.cr2"}, true, true},
      {"another base name", {"IMG_12.CR2", "IMG_1a.CR2"}, true, false},
      {"the sidecar itself in another case", {"IMG_1.XMP"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a folder without the earlier rows' files: a leftover IMG_1.CR2 would turn
    // later expected false results into true.
    testsupport::TestFolder folder(dir.Posix());
    folder.Write("IMG_1.xmp", "<x/>");
    // IMG_1.XMP is not written but serves as a mark: the sidecar is then asked for in upper case
    // while the disk holds IMG_1.xmp, which must not count as another user.
    for (const std::string& name : c.files)
      if (name != "IMG_1.XMP") folder.Write(name, "x");
    CRKEngine5 engine;
    engine.VXPGetProperty(220)->SetBool(c.option220);
    // RAW files get no entry here and still count as users of the sidecar.
    engine.SetMDOptionsForTesting({{u".JPG", inside}, {u".TIF", insideButSidecar}});
    // On a file system that keeps names apart by case only.
    CString sidecar(folder.Win(c.files == std::vector<std::string>{"IMG_1.XMP"} ? u"IMG_1.XMP" : u"IMG_1.xmp").c_str());
    EXPECT_EQ(rk::IsSidecarStillUsed(engine, sidecar), c.used);
  }
}

}  // namespace
