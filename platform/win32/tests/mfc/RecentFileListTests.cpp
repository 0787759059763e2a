// The recent-file list of the application object over a real profile file
// of the test's (XDG_CONFIG_HOME): the standard profile settings read it
// from "Recent File List" (File1 ...), adding moves a path that is listed
// in any case to the top and pushes the oldest off a full list, removing
// moves the later ones up, and the exit of the application writes the
// used places back, the unused ones left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "win32/RecentFileList.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

class RecentFileList : public pathtest::TempFolderTest {
 protected:
  void SetUp() override {
    pathtest::TempFolderTest::SetUp();
    xdg_.emplace("XDG_CONFIG_HOME", P().c_str());
  }
  void TearDown() override {
    xdg_.reset();
    pathtest::TempFolderTest::TearDown();
  }
  static std::vector<std::u16string> Names(CRecentFileList& list) {
    std::vector<std::u16string> names;
    for (int i = 0; i < list.GetSize(); ++i) names.emplace_back(list[i].GetString());
    return names;
  }

  std::optional<testsupport::ScopedEnv> xdg_;
};

}  // namespace

TEST_F(RecentFileList, TheStandardSettingsReadTheListWithItsGapsAndTheExitWritesItBack) {
  {
    CWinApp writer;
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File1", u"C:\\db\\one.rkd5"));
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File3", u"C:\\db\\three.rkd5"));
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File9", u"C:\\db\\beyond.rkd5"));
  }
  CWinApp app;
  EXPECT_EQ(app.m_pRecentFileList, nullptr);
  app.LoadStdProfileSettings(8);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  CRecentFileList& list = *app.m_pRecentFileList;
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"C:\\db\\one.rkd5", u"", u"C:\\db\\three.rkd5", u"", u"", u"",
                                                      u"", u""}));
  list.Remove(1);
  list.Add(u"C:\\db\\new.rkd5");
  app.ExitInstance();

  CWinApp reader;
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File1"), CString(u"C:\\db\\new.rkd5"));
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File2"), CString(u"C:\\db\\one.rkd5"));
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File3"), CString(u"C:\\db\\three.rkd5"));
  for (const char16_t* entry : {u"File4", u"File8", u"File9"})
    EXPECT_EQ(reader.GetProfileString(u"Recent File List", entry, u"none"), CString(u"none")) << plat::ToUtf8(entry);
}

TEST_F(RecentFileList, AddingAndRemovingKeepTheNewestFirst) {
  CWinApp app;
  struct Step {
    const char* what;
    const char16_t* add;  // null: remove the index
    int remove;
    std::vector<std::u16string> expected;
  };
  const std::vector<Step> steps = {
      {"first", u"C:\\a.rkd5", 0, {u"C:\\a.rkd5", u"", u""}},
      {"second on top", u"C:\\b.rkd5", 0, {u"C:\\b.rkd5", u"C:\\a.rkd5", u""}},
      {"listed in another case moves up", u"c:\\A.RKD5", 0, {u"c:\\A.RKD5", u"C:\\b.rkd5", u""}},
      {"empty is not added", u"", 0, {u"c:\\A.RKD5", u"C:\\b.rkd5", u""}},
      {"third fills", u"C:\\c.rkd5", 0, {u"C:\\c.rkd5", u"c:\\A.RKD5", u"C:\\b.rkd5"}},
      {"the oldest falls off", u"C:\\d.rkd5", 0, {u"C:\\d.rkd5", u"C:\\c.rkd5", u"c:\\A.RKD5"}},
      {"the last listed moves up", u"C:\\a.rkd5", 0, {u"C:\\a.rkd5", u"C:\\d.rkd5", u"C:\\c.rkd5"}},
      {"remove the middle", nullptr, 1, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
      {"remove outside", nullptr, 3, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
      {"remove before the start", nullptr, -1, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
  };
  CRecentFileList list(0, u"Recent File List", u"File%d", 3);
  for (const Step& step : steps) {
    if (step.add)
      list.Add(step.add);
    else
      list.Remove(step.remove);
    EXPECT_EQ(Names(list), step.expected) << step.what;
  }
}
