// Purging old packages on a package folder of the test's, with the files'
// times set by the test and "now" fixed on the engine:
// - the modes as one table: keeping the N newest, ages in days and in
//   calendar months going back across the year, a day the month reached
//   does not have (31 March, 29 February), oldest deleted first, each named
//   in the protocol; other files and subfolders, also one named like a
//   package, stay;
// - an empty or missing folder writes the cutoff line and posts notices 10
//   and 11 only;
// - a package that cannot be deleted is reported and counted, and the walk
//   goes on;
// - a mode the table does not hold deletes nothing and answers false after
//   notice 10.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/VXNLSLocale.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/DatabaseTestSupport.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

struct Package {
  const char* name;
  COleDateTime modified;  // local time
};

// Sets the file's last-write time to the local date and time.
void PurgeTestTouch(const std::string& posixPath, const COleDateTime& local) {
  std::tm fields{};
  fields.tm_year = local.GetYear() - 1900;
  fields.tm_mon = local.GetMonth() - 1;
  fields.tm_mday = local.GetDay();
  fields.tm_hour = local.GetHour();
  fields.tm_min = local.GetMinute();
  fields.tm_sec = local.GetSecond();
  fields.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&fields), 0}, {std::mktime(&fields), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, posixPath.c_str(), times, 0), 0) << posixPath;
}

std::string PurgeTestStamp(const COleDateTime& value) {
  return plat::ToUtf8(VXNLSLocale::Date(value, 1, nullptr, 1024).GetString()) + " " +
         plat::ToUtf8(VXNLSLocale::Time(value, 0, nullptr, 1024).GetString());
}

class PackagePurge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_window.IsMade());
    fs::create_directories(m_dir.Posix("packages"));
  }
  void TearDown() override { m_engine.reset(); }

  // A fresh engine on a fresh protocol, purging the folder in that mode at that time.
  TestEngine& Engine(int mode, const COleDateTime& now, const std::string& folder = "packages") {
    ClearNotices();
    m_engine.reset();
    m_protocol.Close();
    EXPECT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    m_engine = std::make_unique<TestEngine>(&m_protocol, nullptr, m_window.Window());
    m_engine->GetRunSettings().m_strPackageFolder = m_dir.Win(plat::FromUtf8(folder + "\\")).c_str();
    m_engine->GetRunSettings().m_nPurgeMode = mode;
    m_engine->SetNowForTesting(now);
    return *m_engine;
  }
  void Put(const std::string& relative, const COleDateTime& modified) {
    m_dir.Write(relative, "package");
    PurgeTestTouch(m_dir.Posix(relative), modified);
  }
  databasetest::Lines Protocol() {
    m_protocol.Close();
    return databasetest::ProtocolLines(m_dir.Posix("protocol.txt"));
  }
  std::vector<Notice> Notices() {
    return PumpNoticesUntil([](const std::vector<Notice>&) { return true; });
  }
  std::vector<std::string> Purged() {
    std::vector<std::string> names;
    for (const CString& name : m_engine->GetRunSummary().m_PurgedFiles) names.push_back(plat::ToUtf8(name.GetString()));
    return names;
  }
  // A file as the protocol names it: by its POSIX path.
  std::string Shown(const std::string& relative) const { return m_dir.Posix(relative); }
  std::string CutoffLine(const COleDateTime& cutoff) const {
    return "Purging files last modified before " + PurgeTestStamp(cutoff);
  }

  testsupport::TestFolder m_dir;
  NoticeWindow m_window;
  CRKFile m_protocol;
  std::unique_ptr<TestEngine> m_engine;
};

const std::vector<Notice> kPurgeNotices{{CRKPaG::eNoticePurging, 0}, {CRKPaG::eNoticePurged, 0}};

TEST_F(PackagePurge, EachModeDeletesTheOldestPackagesItLetsGo) {
  using T = COleDateTime;
  const struct Case {
    const char* name;
    int mode;
    T now;
    std::vector<Package> packages;
    T cutoff;
    std::vector<std::string> purged;  // oldest first
  } kCases[] = {
      {"keep the three newest of five",
       1020,
       T(2017, 1, 15, 10, 0, 0),
       {{"c.rkpag", T(2017, 1, 12, 0, 0, 0)},
        {"a.rkpag", T(2017, 1, 14, 0, 0, 0)},
        {"e.rkpag", T(2017, 1, 10, 0, 0, 0)},
        {"b.rkpag", T(2017, 1, 13, 0, 0, 0)},
        {"d.rkpag", T(2017, 1, 11, 0, 0, 0)}},
       T(2017, 1, 15, 10, 0, 0),
       {"e.rkpag", "d.rkpag"}},
      {"keep the three newest of three",
       1020,
       T(2017, 1, 15, 10, 0, 0),
       {{"a.rkpag", T(2016, 1, 1, 0, 0, 0)}, {"b.rkpag", T(2015, 1, 1, 0, 0, 0)}, {"c.rkpag", T(2014, 1, 1, 0, 0, 0)}},
       T(2017, 1, 15, 10, 0, 0),
       {}},
      {"keep the newest one",
       1000,
       T(2017, 1, 15, 10, 0, 0),
       {{"a.rkpag", T(2017, 1, 14, 0, 0, 0)}, {"b.rkpag", T(2017, 1, 13, 0, 0, 0)}},
       T(2017, 1, 15, 10, 0, 0),
       {"b.rkpag"}},
      {"keep none",
       0,
       T(2017, 1, 15, 10, 0, 0),
       {{"a.rkpag", T(2017, 1, 14, 0, 0, 0)}, {"b.rkpag", T(2017, 1, 13, 0, 0, 0)}},
       T(2017, 1, 15, 10, 0, 0),
       {"b.rkpag", "a.rkpag"}},
      {"older than seven days",
       5,
       T(2017, 1, 15, 10, 0, 0),
       {{"a.rkpag", T(2017, 1, 8, 9, 59, 59)}, {"b.rkpag", T(2017, 1, 8, 10, 0, 0)}},
       T(2017, 1, 8, 10, 0, 0),
       {"a.rkpag"}},
      {"older than a month, back across the year",
       20,
       T(2017, 1, 15, 10, 0, 0),
       {{"a.rkpag", T(2016, 12, 15, 9, 59, 59)},
        {"b.rkpag", T(2016, 12, 15, 10, 0, 0)},
        {"c.rkpag", T(2016, 12, 1, 0, 0, 0)},
        {"d.rkpag", T(2017, 1, 1, 0, 0, 0)}},
       T(2016, 12, 15, 10, 0, 0),
       {"c.rkpag", "a.rkpag"}},
      {"older than three months, from February",
       40,
       T(2017, 2, 15, 10, 0, 0),
       {{"a.rkpag", T(2016, 11, 15, 9, 0, 0)}, {"b.rkpag", T(2016, 11, 16, 0, 0, 0)}},
       T(2016, 11, 15, 10, 0, 0),
       {"a.rkpag"}},
      {"31 March back a month in a common year",
       20,
       T(2017, 3, 31, 12, 0, 0),
       {{"a.rkpag", T(2017, 2, 28, 11, 59, 0)}, {"b.rkpag", T(2017, 2, 28, 12, 0, 0)}},
       T(2017, 2, 28, 12, 0, 0),
       {"a.rkpag"}},
      {"31 March back a month in a leap year",
       20,
       T(2016, 3, 31, 12, 0, 0),
       {{"a.rkpag", T(2016, 2, 29, 11, 0, 0)}, {"b.rkpag", T(2016, 3, 1, 0, 0, 0)}},
       T(2016, 2, 29, 12, 0, 0),
       {"a.rkpag"}},
      {"29 February back a year",
       60,
       T(2016, 2, 29, 8, 0, 0),
       {{"a.rkpag", T(2015, 2, 28, 7, 0, 0)}, {"b.rkpag", T(2015, 3, 1, 0, 0, 0)}},
       T(2015, 2, 28, 8, 0, 0),
       {"a.rkpag"}},
  };
  // What never goes: other files, and subfolders with what they hold, one of them named like a package.
  const char* kOthers[] = {"packages/notes.txt", "packages/old.rkpag.bak", "packages/folder.rkpag/inner.rkpag",
                           "packages/sub/deep.rkpag"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_dir.Posix("packages"));
    for (const char* other : {"packages/folder.rkpag", "packages/sub"}) fs::create_directories(m_dir.Posix(other));
    for (const char* other : kOthers) Put(other, T(2000, 1, 1, 0, 0, 0));
    for (const Package& p : c.packages) Put(std::string("packages/") + p.name, p.modified);

    EXPECT_TRUE(Engine(c.mode, c.now).PurgePackages());

    databasetest::Lines expected{CutoffLine(c.cutoff)};
    for (const std::string& name : c.purged) {
      const auto p =
          std::find_if(c.packages.begin(), c.packages.end(), [&](const Package& x) { return name == x.name; });
      expected.push_back("  Purging " + Shown("packages/" + name) + " (" + PurgeTestStamp(p->modified) + ")");
    }
    EXPECT_EQ(Protocol(), expected);
    EXPECT_EQ(Purged(), c.purged);
    for (const Package& p : c.packages) {
      const bool purged = std::find(c.purged.begin(), c.purged.end(), p.name) != c.purged.end();
      EXPECT_EQ(m_dir.Exists(std::string("packages/") + p.name), !purged) << p.name;
    }
    for (const char* other : kOthers) EXPECT_TRUE(m_dir.Exists(other)) << other;
    EXPECT_EQ(Notices(), kPurgeNotices);
  }
}

TEST_F(PackagePurge, AnEmptyOrMissingFolderWritesOnlyTheCutoff) {
  const COleDateTime now(2017, 1, 15, 10, 0, 0);
  for (const char* folder : {"packages", "missing"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(Engine(10, now, folder).PurgePackages());
    EXPECT_EQ(Protocol(), databasetest::Lines{CutoffLine(COleDateTime(2017, 1, 1, 10, 0, 0))});
    EXPECT_TRUE(Purged().empty());
    EXPECT_EQ(Notices(), kPurgeNotices);
  }
}

TEST_F(PackagePurge, APackageThatCannotBeDeletedIsReportedAndCountedAndTheWalkGoesOn) {
  const COleDateTime now(2017, 1, 15, 10, 0, 0);
  Put("packages/a.rkpag", COleDateTime(2016, 1, 1, 0, 0, 0));
  Put("packages/b.rkpag", COleDateTime(2016, 1, 2, 0, 0, 0));
  // Read-only, as Windows refuses to delete it.
  ASSERT_EQ(::chmod(m_dir.Posix("packages/a.rkpag").c_str(), 0444), 0);
  EXPECT_TRUE(Engine(0, now).PurgePackages());
  const std::string a = Shown("packages/a.rkpag"), b = Shown("packages/b.rkpag");
  EXPECT_EQ(Protocol(),
            (databasetest::Lines{CutoffLine(now),
                                 "  Purging " + a + " (" + PurgeTestStamp(COleDateTime(2016, 1, 1, 0, 0, 0)) + ")",
                                 "Failed to delete " + a + ": Access is denied.",
                                 "  Purging " + b + " (" + PurgeTestStamp(COleDateTime(2016, 1, 2, 0, 0, 0)) + ")"}));
  EXPECT_EQ(Purged(), (std::vector<std::string>{"a.rkpag", "b.rkpag"}));
  EXPECT_TRUE(m_dir.Exists("packages/a.rkpag"));
  EXPECT_FALSE(m_dir.Exists("packages/b.rkpag"));
  EXPECT_FALSE(m_engine->HasError());
  EXPECT_EQ(Notices(), kPurgeNotices);
}

TEST_F(PackagePurge, AFolderThatCannotBeWrittenKeepsItsPackagesAndEachIsReported) {
  if (!testsupport::InFreshProcess()) return;
  const COleDateTime now(2017, 1, 15, 10, 0, 0);
  Put("packages/a.rkpag", COleDateTime(2016, 1, 1, 0, 0, 0));
  Put("packages/b.rkpag", COleDateTime(2016, 1, 2, 0, 0, 0));
  TestEngine& engine = Engine(0, now);
  const std::string folder = m_dir.Posix("packages");
  bool mounted = testsupport::MountReadOnlyInPlace(folder);
  // Its files stay for the folder's own clean-up, outside this process's mounts.
  auto unmount = plat::MakeScopeExit([&] {
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
  });
  if (!mounted) {
    // No mounts here: a folder its user cannot write stands in.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(m_dir.Posix().c_str(), 0755), 0);
    if (::geteuid() == 0) ASSERT_EQ(::setresuid(65534, 65534, 65534), 0);
  }
  EXPECT_TRUE(engine.PurgePackages());
  const databasetest::Lines lines = Protocol();
  ASSERT_EQ(lines.size(), 5u);
  // A read-only volume, or a folder its user cannot write.
  const std::string reason = mounted ? "The media is write protected." : "Access is denied.";
  EXPECT_EQ(lines[2], "Failed to delete " + Shown("packages/a.rkpag") + ": " + reason);
  EXPECT_EQ(lines[4], "Failed to delete " + Shown("packages/b.rkpag") + ": " + reason);
  EXPECT_EQ(Purged(), (std::vector<std::string>{"a.rkpag", "b.rkpag"}));
  EXPECT_TRUE(fs::exists(folder + "/a.rkpag"));
  EXPECT_TRUE(fs::exists(folder + "/b.rkpag"));
}

TEST_F(PackagePurge, AnUnknownModeDeletesNothingAndAnswersFalseAfterTheFirstNotice) {
  Put("packages/a.rkpag", COleDateTime(2000, 1, 1, 0, 0, 0));
  for (const int mode : {-1, 15, 1050}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(Engine(mode, COleDateTime(2017, 1, 15, 10, 0, 0)).PurgePackages());
    EXPECT_EQ(Protocol(), databasetest::Lines{});
    EXPECT_TRUE(Purged().empty());
    EXPECT_TRUE(m_dir.Exists("packages/a.rkpag"));
    EXPECT_EQ(Notices(), (std::vector<Notice>{{CRKPaG::eNoticePurging, 0}}));
  }
}

}  // namespace
