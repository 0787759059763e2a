// The application object's spell checker over dictionaries the tests write
// into a folder of their own: the language chosen exactly, else by its first
// two letters; an unchanged language at a settings change keeps the loaded
// dictionary; the user dictionary's setting filled and its file created; a
// missing dictionary logged, and told to the user only past a new version's
// first three days, until the user turns the message off.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "spell/VXHunspell.h"
#include "src/app/application/AppEvent.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/LogFile.h"
#include "testsupport/Watchdog.h"
#include "ui/XTPTaskDialog.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr char kSpellingTestMessages[] =
    "<message_group><msg resid=\"VXR_MSG_NO_SPELL_DICT\"><m xml:lang=\"x-default\"><cap>No dictionary</cap>"
    "<ver checked=\"false\">Do not show again</ver></m></msg></message_group>";

class AppSpelling : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, which starts the GUI once.
    if (!testsupport::IsFreshProcess()) return;
    config_.emplace("XDG_CONFIG_HOME", folder_.Posix("config").c_str());
    program_.emplace(folder_, std::string(), std::string(), kSpellingTestMessages);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(App().CreateAppSettingsForTesting());
    std::filesystem::create_directories(folder_.Posix("dictionaries"));
    Setting(CAppSettings::ePrefSpellingDicFolder)->SetString(CString(folder_.Win(u"dictionaries")));
    Setting(CAppSettings::ePrefSpellingUserDic)->SetString(CString(folder_.Win(u"user.dic")));
  }
  COrvidaApp& App() { return program_->App(); }
  VXProperty* Setting(int id) { return App().GetAppSettings()->VXPGetProperty(id); }
  void Want(const char16_t* language) {
    VXPropertySchema::SStringChoiceItem item;
    item.Text = language;
    Setting(CAppSettings::ePrefSpellingLanguage)->SetStringChoice(item);
  }
  // A small dictionary of the language that knows its own code as a word.
  void WriteDictionary(const std::string& code) {
    folder_.Write("dictionaries/" + code + ".aff", "SET UTF-8\n");
    folder_.Write("dictionaries/" + code + ".dic", "1\n" + code + "word\n");
  }
  std::string Log() {
    App().GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void FirstRunDaysAgo(double days) {
    VXSettingsStore::Instance()->SetDateTimeUM(u"app.firstrunver",
                                               COleDateTime::GetCurrentTime() - COleDateTimeSpan(days));
  }

  testsupport::TestFolder folder_;
  std::optional<testsupport::ScopedEnv> config_;
  std::optional<busytest::Program> program_;
};

}  // namespace

TEST_F(AppSpelling, TheLanguageIsMatchedExactlyElseByItsFirstTwoLetters) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("de_DE");
  WriteDictionary("de_CH");
  WriteDictionary("en_US");
  struct Case {
    const char16_t* wanted;
    const char16_t* loaded;
  } cases[] = {
      {u"de_CH", u"de_CH"},
      {u"de_DE", u"de_DE"},
      {u"DE_de", u"de_DE"},
      {u"de", u"de_CH"},      // the first of the folder's list (ordered by code)
      {u"en-GB", u"en_US"},
      {u"de_AT", u"de_CH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.wanted));
    Want(c.wanted);
    App().InitHunspell();
    ASSERT_NE(App().GetHunspell(), nullptr);
    EXPECT_TRUE(App().GetHunspell()->IsReady());
    EXPECT_EQ(App().GetHunspell()->GetCurrentDicLanguage().str(), c.loaded);
    EXPECT_EQ(App().GetHunspell()->GetLoadedDicPath().str(),
              folder_.Win(u"dictionaries\\" + std::u16string(c.loaded) + u".dic"));
  }
}

TEST_F(AppSpelling, WithoutAChosenLanguageTheInterfaceLanguageIsWanted) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US");
  WriteDictionary("de_DE");
  App().SetLanguageForTesting(u"de");
  Setting(CAppSettings::ePrefSpellingLanguage)->SetStringChoices({});
  App().InitHunspell();
  EXPECT_EQ(App().GetHunspell()->GetCurrentDicLanguage().str(), u"de_DE");
  EXPECT_TRUE(App().GetHunspell()->Spell(u"de_DEword"));
}

TEST_F(AppSpelling, ASettingsChangeKeepsTheDictionaryOfAnUnchangedLanguage) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("de_DE");
  WriteDictionary("en_US");
  Want(u"de_DE");
  App().InitHunspell();
  const VXHunspell* checker = App().GetHunspell();
  ASSERT_TRUE(checker && checker->IsReady());
  App().DispatchAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0), false);
  EXPECT_EQ(App().GetHunspell(), checker) << "one checker for the whole run";
  EXPECT_EQ(Count(Log(), "Spelling: Loaded dictionary from"), 1u) << Log();

  Want(u"en_US");
  App().DispatchAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0), false);
  EXPECT_EQ(App().GetHunspell(), checker);
  EXPECT_EQ(checker->GetCurrentDicLanguage().str(), u"en_US");
  EXPECT_EQ(Count(Log(), "Spelling: Loaded dictionary from"), 2u);
}

TEST_F(AppSpelling, AnEmptyUserDictionarySettingIsFilledAndTheFileCreated) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US");
  Want(u"en_US");
  Setting(CAppSettings::ePrefSpellingUserDic)->SetString(CString());
  App().InitHunspell();
  const CString expected = App().GetUserAppDataFolder() + u"dictionaries\\user.dic";
  EXPECT_EQ(Setting(CAppSettings::ePrefSpellingUserDic)->GetString(), expected);
  EXPECT_TRUE(VXFileSystem::FileExistsStatic(expected));
  // The log shows the path in its POSIX form.
  EXPECT_NE(Log().find("Spelling: Creating user dictionary as '" + plat::ToPosixPath(expected.str()).value_or("") + "'"),
            std::string::npos);

}

TEST_F(AppSpelling, AMissingDictionaryIsToldOnlyPastANewVersionsFirstDays) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US");
  Want(u"fr");
  FirstRunDaysAgo(1);
  {
    // A message would wait for a button no one presses.
    testsupport::Watchdog watchdog("the spelling set-up", 120);
    App().InitHunspell();
  }
  EXPECT_NE(Log().find("Spelling: Cannot find a dictionary for language 'fr' or failed to load."), std::string::npos);
  EXPECT_FALSE(App().GetHunspell()->IsReady());
  EXPECT_TRUE(program_->Frame().IsInfoPopupEnabled(u"mainfrm.app.spelldict"));

  // Ten days on, the message shows; its box, ticked, turns it off for good.
  FirstRunDaysAgo(10);
  Want(u"fr_FR");  // another language, so the set-up runs again
  bool shown = false;
  testsupport::ModalScript script;
  script.step = [&] {
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    shown = true;
    ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  {
    testsupport::Watchdog watchdog("the missing-dictionary message", 120);
    App().InitHunspell();
  }
  EXPECT_TRUE(shown);
  EXPECT_FALSE(program_->Frame().IsInfoPopupEnabled(u"mainfrm.app.spelldict"));
  Want(u"fr_CA");
  {
    testsupport::Watchdog watchdog("the spelling set-up", 120);
    App().InitHunspell();
  }
  EXPECT_EQ(Count(Log(), "Spelling: Cannot find a dictionary"), 3u);
}
