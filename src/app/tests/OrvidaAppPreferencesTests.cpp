// ORVIDA5's preferences at start-up, read back from the settings database
// the program leaves:
// - started on an X screen 3840 pixels wide it asks once whether to use the
//   larger sizes: the first answer applies and stores them, the second only
//   stops the asking, any other answer leaves the question for the next
//   start (a screen of ordinary width and density never asks: every other
//   start-up test);
// - the settings database's name and the user's alias are preferences 1
//   and 3, and the program's version is preference 10.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "sq/VXSettingsStore.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

constexpr const char* kPreferencesHighResolutionQuestion = "Orvida runs on a high-resolution screen. -> ";

// What the program's settings database holds for this machine's user: the
// answer's flag, the tool-bar size chosen and the version preference.
struct PreferencesStored {
  bool asked = false;
  DWORD toolBarSize = 0;
  std::string version, settingsFile, alias;
};

PreferencesStored PreferencesRead(OrvidaInstall& install,
                                        const std::u16string& user = VXSettingsStore::GetWindowsUserName().GetString()) {
  PreferencesStored out;
  VXSettingsStore store;
  EXPECT_TRUE(store.Open(plat::FromUtf8(install.SettingsDatabaseWin()).c_str(), false, u"settings", false));
  store.SetUserName(user.c_str());
  out.asked = store.GetBoolUM(u"app.prompts.screenres", false);
  VXPropertyHandler handler;
  handler.AddInternalTemplate(VXPropertySchema::TypeStringChoice, CAppSettings::ePrefToolBarSize,
                              CAppSettings::kContainer, 0);
  for (int id : {CAppSettings::ePrefVersion, CAppSettings::ePrefSettingsFileName, CAppSettings::ePrefUserAlias})
    handler.AddInternalTemplate(VXPropertySchema::TypeString, id, CAppSettings::kContainer, 0);
  EXPECT_TRUE(store.GetUM(CAppSettings::kStoreKey, *handler.VXPGetPropertyContainer(0), handler.VXPGetSchemaContainer()));
  VXPropertySchema::SStringChoiceItem item;
  if (handler.VXPGetProperty(CAppSettings::ePrefToolBarSize)->GetSelectedStringChoice(item)) out.toolBarSize = item.Data;
  const auto text = [&](int id) { return plat::ToUtf8(handler.VXPGetProperty(id)->GetString().GetString()); };
  out.version = text(CAppSettings::ePrefVersion);
  out.settingsFile = text(CAppSettings::ePrefSettingsFileName);
  out.alias = handler.VXPGetProperty(CAppSettings::ePrefUserAlias)->IsNull() ? "(null)" : text(CAppSettings::ePrefUserAlias);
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
    EXPECT_NE(err.find(kPreferencesHighResolutionQuestion + std::string(c.answer)), std::string::npos) << err;
    const PreferencesStored first = PreferencesRead(install);
    EXPECT_EQ(first.asked, !c.asksAgain);
    EXPECT_EQ(first.toolBarSize, c.toolBarSize);

    // The next start asks only when the question was not answered; it is
    // then answered to keep the sizes. The first start's log goes, so that
    // the wait is for this start's frame.
    std::filesystem::remove(install.LogPath());
    ASSERT_EQ(install.RunUntilShownAndClose(c.asksAgain ? "1002" : "", &err), 0) << err;
    EXPECT_EQ(err.find(kPreferencesHighResolutionQuestion) != std::string::npos, c.asksAgain) << err;
    if (!c.asksAgain) EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
    EXPECT_TRUE(PreferencesRead(install).asked);
    EXPECT_EQ(PreferencesRead(install).toolBarSize, c.toolBarSize);
  }
}

// The store's user is the alias this machine's user has; without one the
// alias preference is null.
TEST_F(OrvidaStartup, TheSettingsDatabaseAndTheAliasAreStartUpsPreferences) {
  std::string err;
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err;
  PreferencesStored stored = PreferencesRead(*this);
  EXPECT_EQ(stored.settingsFile, SettingsDatabaseWin());
  EXPECT_EQ(stored.alias, "(null)");
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    ASSERT_TRUE(store.Set(u"app.settings.user.alias", u"Ann Alias", VXSettingsStore::GetMachineName(),
                          VXSettingsStore::GetWindowsUserName()));
    store.Close();
  }
  std::filesystem::remove(LogPath());
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err;
  stored = PreferencesRead(*this, u"Ann Alias");
  EXPECT_EQ(stored.alias, "Ann Alias");
  EXPECT_EQ(stored.version, "5,8,0,3");
}
