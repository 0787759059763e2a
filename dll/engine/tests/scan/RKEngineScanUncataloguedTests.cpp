// Names Windows refuses: a scan catalogues every file its patterns keep,
// whatever its POSIX name, and a rescan of a catalogue, plain names as an
// earlier build stored them and the others alike, changes no record; what a
// scan cannot reach is counted in its done event and logged by the form a
// person finds it by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "testsupport/DriveTable.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

class ScanUncataloguedTest : public scantest::ScanFixture {
 protected:
  // Every stored file record, one line each in row order, every column quoted.
  std::vector<std::string> StoredRecords() const {
    CRKSQLite other;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    CString columns;
    {
      CRKSQLite::CStatement names(&other);
      EXPECT_EQ(names.Prepare(u"SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') "
                              u"FROM pragma_table_info('b4trkc3')"),
                0);
      if (names.Step() == 100) columns = names.GetString(0);
      names.Finalize();
    }
    std::vector<std::string> rows;
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare((u"SELECT " + columns.str() + u" FROM b4trkc3 ORDER BY rowid").c_str()), 0);
    while (statement.Step() == 100) rows.push_back(plat::ToUtf8(statement.GetString(0).GetString()));
    statement.Finalize();
    other.Close();
    return rows;
  }
};

struct SScanUncataloguedDone {
  UINT uncatalogued = 0;
  bool done = false;
};

int ScanUncataloguedProgress(VXEvent* event, DWORD_PTR value) {
  auto* seen = reinterpret_cast<SScanUncataloguedDone*>(value);
  if (event->Major() == CRKEngine5::eEventScanDone) {
    seen->done = true;
    seen->uncatalogued = event->Data1();
  }
  return 1;
}

TEST_F(ScanUncataloguedTest, NamesWindowsRefusesAreCataloguedAndARescanChangesNoRecord) {
  const std::vector<std::string> names = {"plain.jpg",  "sub/also plain.jpg", "colon 12:30.jpg", "what?.jpg",
                                          "star*.jpg",  "quote\"s.jpg",       "back\\slash.jpg", "pipe|.jpg",
                                          "lt<gt>.jpg", "trail.jpg.",         "caf\xE9.jpg",     "sub/tab\t.jpg"};
  for (const std::string& name : names) WriteJpeg(name);
  SScanUncataloguedDone seen;
  ASSERT_EQ(Scan({u""}, nullptr, &ScanUncataloguedProgress, reinterpret_cast<DWORD_PTR>(&seen)), 10001u);
  EXPECT_TRUE(seen.done);
  EXPECT_EQ(seen.uncatalogued, 0u);
  for (const std::string& name : names) {
    const std::optional<std::u16string> path = plat::ToWindowsPath(Posix(name));
    ASSERT_TRUE(path) << name;
    EXPECT_NE(Engine().GetFile(CString(path->c_str()), 0), 0u) << name;
  }
  EXPECT_EQ(StoredFiles(), static_cast<int>(names.size()));
  // The first rescan takes the new files' pending marks off (no worker runs
  // here); from then on a rescan finds every record current.
  ASSERT_EQ(Scan({u""}), 10001u);
  const std::vector<std::string> before = StoredRecords();
  ASSERT_EQ(before.size(), names.size());
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_EQ(StoredRecords(), before);
}

TEST_F(ScanUncataloguedTest, AFolderOnADriveTheTableDoesNotMapIsCountedAndLogged) {
  testsupport::ScopedDriveTable drives;
  WriteJpeg("a.jpg");
  SScanUncataloguedDone seen;
  const std::vector<CString> paths = {CString(u"Q:\\pictures\\"), Win(u"")};
  ASSERT_EQ(Engine().ScanFolders(paths, false, nullptr, nullptr, &ScanUncataloguedProgress,
                                 reinterpret_cast<DWORD_PTR>(&seen)),
            10001u);
  EXPECT_EQ(seen.uncatalogued, 1u);
  EXPECT_NE(FileId(u"a.jpg"), 0u);
  EXPECT_NE(LogText().find("Not catalogued: Q:\\pictures\\ (no drive of the drive table covers it)"),
            std::string::npos)
      << LogText();
}

}  // namespace
