// ORVIDA5 started on an X screen 3840 pixels wide asks once whether to use
// the larger sizes: the first answer applies and stores them, the second
// only stops the asking, any other answer leaves the question for the next
// start. What the program stored is read back from its settings database:
// the tool-bar size and the program's version among the preferences, and
// the answer's flag. A screen of ordinary width and density never asks
// (every other start-up test).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "sq/VXSettingsStore.h"
#include "src/app/AppSettings.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

constexpr const char* kHighResolutionQuestion = "Orvida runs on a high-resolution screen. -> ";

// What the program's settings database holds for this machine's user: the
// answer's flag, the tool-bar size chosen and the version preference.
struct HighResolutionStored {
  bool asked = false;
  DWORD toolBarSize = 0;
  std::string version;
};

HighResolutionStored HighResolutionRead(OrvidaInstall& install) {
  HighResolutionStored out;
  VXSettingsStore store;
  EXPECT_TRUE(store.Open(plat::FromUtf8(install.SharedWin(u"config\\orvida5.vxs")).c_str(), false, u"settings", false));
  store.SetUserName(VXSettingsStore::GetWindowsUserName());
  out.asked = store.GetBoolUM(u"app.prompts.screenres", false);
  VXPropertyHandler handler;
  handler.AddInternalTemplate(VXPropertySchema::TypeStringChoice, CAppSettings::ePrefToolBarSize,
                              CAppSettings::kContainer, 0);
  handler.AddInternalTemplate(VXPropertySchema::TypeString, CAppSettings::ePrefVersion, CAppSettings::kContainer, 0);
  EXPECT_TRUE(store.GetUM(CAppSettings::kStoreKey, *handler.VXPGetPropertyContainer(0), handler.VXPGetSchemaContainer()));
  VXPropertySchema::SStringChoiceItem item;
  if (handler.VXPGetProperty(CAppSettings::ePrefToolBarSize)->GetSelectedStringChoice(item)) out.toolBarSize = item.Data;
  out.version = plat::ToUtf8(handler.VXPGetProperty(CAppSettings::ePrefVersion)->GetString().GetString());
  store.Close();
  return out;
}

}  // namespace

TEST_F(OrvidaStartup, AWideScreenAsksForLargerSizesUntilAnswered) {
  testsupport::XvfbServer server("3840x2160x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const struct {
    const char* answer;
    bool asksAgain;
    DWORD toolBarSize;  // the program's resource file: 24 unless the larger sizes were taken
  } cases[] = {{"1001", false, 32}, {"1002", false, 24}, {"7", true, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    OrvidaInstall install;
    install.display_ = server.Display();
    install.platform_ = "xcb";
    std::string err;
    ASSERT_EQ(install.RunUntilShownAndClose(c.answer, &err), 0) << err;
    EXPECT_NE(err.find(kHighResolutionQuestion + std::string(c.answer)), std::string::npos) << err;
    const HighResolutionStored first = HighResolutionRead(install);
    EXPECT_EQ(first.asked, !c.asksAgain);
    EXPECT_EQ(first.toolBarSize, c.toolBarSize);
    EXPECT_EQ(first.version, "5,8,0,3");

    // The next start asks only when the question was not answered; it is
    // then answered to keep the sizes. The first start's log goes, so that
    // the wait is for this start's frame.
    std::filesystem::remove(install.LogPath());
    ASSERT_EQ(install.RunUntilShownAndClose(c.asksAgain ? "1002" : "", &err), 0) << err;
    EXPECT_EQ(err.find(kHighResolutionQuestion) != std::string::npos, c.asksAgain) << err;
    if (!c.asksAgain) EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
    EXPECT_TRUE(HighResolutionRead(install).asked);
    EXPECT_EQ(HighResolutionRead(install).toolBarSize, c.toolBarSize);
  }
}
