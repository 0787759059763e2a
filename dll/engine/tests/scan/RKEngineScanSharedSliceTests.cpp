// The folders of one scan share their transaction in slices, each folder's
// steps in scopes of their own: a folder whose files fail undoes its own
// files alone, in the tables and beside them (the catalogue, the timeline,
// the update queue's entries), while the folders before it are kept as if
// each had committed on its own, and the scan stops there as it always has.
// The store of one file is refused by a trigger of the real database.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/history/RKTimeline.h"
#include "win32/TextConv.h"

namespace {

class ScanSharedSlice : public scantest::ScanFixture {
 protected:
  // Stores of a file record naming "boom.jpg" are refused from now on.
  void RefuseTheBoomFile() {
    CRKSQLite other;
    ASSERT_EQ(other.Open(DBPath().GetString(), 1, false, true, true, 10), 0);
    // The name as the record holds it, in UTF-16.
    std::string hex;
    for (const char c : std::string("boom.jpg")) {
      static const char kHex[] = "0123456789ABCDEF";
      hex += kHex[(c >> 4) & 15];
      hex += kHex[c & 15];
      hex += "00";
    }
    for (const char* when : {"INSERT", "UPDATE"}) {
      const std::string sql = std::string("CREATE TRIGGER scan_refuse_") + when + " BEFORE " + when +
                              " ON b4trkc3 WHEN instr(NEW.bdata, X'" + hex +
                              "') > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END";
      ASSERT_EQ(other.Execute(plat::FromUtf8(sql).c_str()), 0) << sql;
    }
    other.Close();
  }

  template <typename Record>
  static std::string ScanSharedBytes(const Record& record) {
    CRKMemFile file(false, 4096, 4096);
    file << record;
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
  }

  // Every folder and file row against the record memory holds under its id;
  // the rows' ids.
  std::set<UINT> RowsMatchMemory(const char16_t* table) {
    CRKSQLite other;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(CString(u"SELECT oid, bdata FROM ") + table + u" ORDER BY oid"), 0);
    std::set<UINT> ids;
    while (statement.Step() == 100) {
      const UINT oid = static_cast<UINT>(statement.GetInt(0));
      ids.insert(oid);
      VXBlob blob;
      statement.GetBlob(1, blob);
      const std::string row(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
      std::string memory;
      if (std::u16string(table) == u"b4trkc2") {
        CRKFolder5 folder;
        EXPECT_EQ(Engine().Catalog().LookupFolder(oid, folder), 10001u) << oid;
        memory = ScanSharedBytes(folder);
      } else {
        CRKCatFile5 file;
        EXPECT_EQ(Engine().Catalog().LookupFile(oid, file), 10001u) << oid;
        memory = ScanSharedBytes(file);
      }
      EXPECT_EQ(memory, row) << plat::ToUtf8(table) << " " << oid;
    }
    statement.Finalize();
    other.Close();
    return ids;
  }

  // The log pages after which a commit on the calling thread's handle copies the log into the file.
  static int CheckpointPages(CRKSQLite& db) {
    CRKSQLite::CStatement statement(&db);
    int pages = -1;
    if (statement.Prepare(u"PRAGMA wal_autocheckpoint") == 0 && statement.Step() == 100) pages = statement.GetInt(0);
    statement.Finalize();
    return pages;
  }
};

TEST_F(ScanSharedSlice, AFolderWhoseFilesFailUndoesThemAloneAndTheFoldersBeforeItStay) {
  WriteJpeg("top.jpg");
  for (const std::string folder : {"a1", "a2", "a3", "a4", "a5"}) {
    WriteJpeg(folder + "/x.jpg");
    WriteJpeg(folder + "/y.jpg");
  }
  // The third folder's last file fails, after the others were added.
  WriteJpeg("a3/zboom.jpg");
  RefuseTheBoomFile();
  EXPECT_NE(Scan({u""}), 10001u);

  // Folders 1 and 2 stay with their files, the third without any: its own
  // record was added before its files, as a step of its own; the scan stops
  // at the folder that failed, so 4 and 5 are not there.
  const std::vector<std::u16string> kept{u"top.jpg", u"a1\\x.jpg", u"a1\\y.jpg", u"a2\\x.jpg", u"a2\\y.jpg"};
  for (const std::u16string& file : kept) EXPECT_NE(FileId(file), 0u) << plat::ToUtf8(file);
  for (const std::u16string file : {u"a3\\x.jpg", u"a3\\zboom.jpg", u"a4\\x.jpg", u"a5\\x.jpg"})
    EXPECT_EQ(FileId(file), 0u) << plat::ToUtf8(file);
  for (const std::u16string folder : {u"", u"a1", u"a2", u"a3"}) EXPECT_NE(FolderId(folder), 0u);
  EXPECT_EQ(FolderId(u"a4"), 0u);
  EXPECT_EQ(FolderId(u"a5"), 0u);
  EXPECT_EQ(Engine().GetNumberOfFiles(), kept.size());
  CRKFolder5 third;
  ASSERT_EQ(Engine().Catalog().LookupFolder(FolderId(u"a3"), third), 10001u);
  EXPECT_TRUE(third.Files().empty());

  // Memory holds exactly the rows, record for record.
  EXPECT_EQ(RowsMatchMemory(u"b4trkc3").size(), kept.size());
  std::vector<UINT> folders;
  ASSERT_EQ(Engine().GetFolders(folders), 10001u);
  EXPECT_EQ(RowsMatchMemory(u"b4trkc2"), std::set<UINT>(folders.begin(), folders.end()));

  // The timeline holds the kept files, in memory as in its rows.
  CRKTimeline& timeline = *Engine().Timeline();
  CBitVector dated;
  ASSERT_TRUE(timeline.GetNodeFiles(0, dated));
  EXPECT_EQ(dated.Count(), static_cast<UINT>(kept.size()));
  EXPECT_EQ(timelinetest::MemoryText(timeline), timelinetest::TableText(Engine().DB()));

  // The queue holds the work of the kept files alone, and its cache the same.
  const std::map<UINT, std::string> queued = QueueRows();
  std::set<UINT> queuedFiles;
  for (const auto& [oid, kinds] : queued) queuedFiles.insert(oid);
  std::set<UINT> keptIds;
  for (const std::u16string& file : kept) keptIds.insert(FileId(file));
  EXPECT_EQ(queuedFiles, keptIds);
  EXPECT_EQ(Engine().UpdateQueue().CountEntriesForTesting(), static_cast<DWORD>(2 * kept.size()));

  // Once the refusal is gone, a rescan brings the rest as a first scan would.
  {
    CRKSQLite other;
    ASSERT_EQ(other.Open(DBPath().GetString(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(u"DROP TRIGGER scan_refuse_INSERT; DROP TRIGGER scan_refuse_UPDATE"), 0);
    other.Close();
  }
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_EQ(Engine().GetNumberOfFiles(), 12u);
  EXPECT_EQ(RowsMatchMemory(u"b4trkc3").size(), 12u);
  EXPECT_EQ(timelinetest::MemoryText(timeline), timelinetest::TableText(Engine().DB()));
}

// While the slices run the log is copied into the file only after many of
// them; once the scan ends, the handle copies it as often as before,
// whether the scan succeeded or a slice of it failed.
TEST_F(ScanSharedSlice, TheLogIsCopiedRarelyOnlyWhileTheSlicesRun) {
  for (const std::string folder : {"b1", "b2"}) {
    WriteJpeg(folder + "/x.jpg");
    WriteJpeg(folder + "/y.jpg");
  }
  struct SSeen {
    CRKSQLite* db;
    std::set<int> pages;
  } seen{&Engine().DB(), {}};
  // Asked as each file is done, inside the slices.
  auto callback = [](VXEvent* event, DWORD_PTR value) -> int {
    auto* during = reinterpret_cast<SSeen*>(value);
    if (event->Major() == CRKEngine5::eEventScanFile) during->pages.insert(CheckpointPages(*during->db));
    return 1;
  };
  ASSERT_EQ(Scan({u""}, nullptr, callback, reinterpret_cast<DWORD_PTR>(&seen)), 10001u);
  EXPECT_EQ(seen.pages, std::set<int>{8192});
  EXPECT_EQ(CheckpointPages(Engine().DB()), 1000);

  WriteJpeg("b3/zboom.jpg");
  RefuseTheBoomFile();
  EXPECT_NE(Scan({u""}), 10001u);
  EXPECT_EQ(CheckpointPages(Engine().DB()), 1000);
  EXPECT_EQ(FileId(u"b3\\zboom.jpg"), 0u);
  EXPECT_NE(FileId(u"b2\\y.jpg"), 0u);
}

}  // namespace
