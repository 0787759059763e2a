// A move of many files has the renames of a file made on a worker thread
// while the catalogue records the file before: the two threads' work on
// real folders and a real database, there and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

TEST(FileOpThreads, ManyFilesWithBuddiesMoveThereAndBackWithTheCatalogueInStep) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  db.AddRawBuddyRule();
  const UINT shoot = db.AddFolder("shoot");
  db.AddFolder("target");
  std::vector<UINT> raws;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string base = "IMG_" + std::to_string(1000 + i);
    raws.push_back(db.AddFile(shoot, "shoot/" + base + ".CR2"));
    db.AddFile(shoot, "shoot/" + base + ".JPG");
    names.push_back(base + ".CR2");
    names.push_back(base + ".JPG");
  }
  for (const char* to : {"target", "shoot"}) {
    SCOPED_TRACE(to);
    // Each engine its own interface: the check below opens the database anew.
    fileoptest::RecordingUI ui(&db.Engine());
    ASSERT_EQ(db.Engine().FileOpMoveFiles(raws, db.Win(to), &ui, 0, 0, nullptr, nullptr), 10001u);
    EXPECT_EQ(db.Disk(to), names);
    for (const std::string& line : db.CatalogueAsStored())
      EXPECT_NE(line.find(std::string("=") + to + "\\"), std::string::npos) << line;
  }
  EXPECT_TRUE(db.Disk("target").empty());
}

}  // namespace
