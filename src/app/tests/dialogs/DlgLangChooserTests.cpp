// The start-up language chooser from its template on the offscreen
// platform, over resource files the test writes (nothing but their language
// lists, no text of the program loaded), driven inside its modal loop:
// - one table of files and what the user does: the languages listed as
//   "name (code)" in the file's order; with none marked the first chosen,
//   with two marked the last of them in the list; OK takes the chosen code,
//   a language picked first and then OK takes that one, Escape (there is no
//   Cancel) gives start-up "en" even when another language was chosen;
// - a file that does not exist opens a chooser that still ends, with "en".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgLangChooser.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// A resource file with the languages alone: code, name, marked to be preselected.
struct LangChooserLanguage {
  const char* code;
  const char* name;
  bool marked;
};

std::string LangChooserFile(const std::vector<LangChooserLanguage>& languages) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ressource_file>\n<supported_languages>";
  for (const LangChooserLanguage& l : languages)
    xml += std::string("<language") + (l.marked ? " default=\"true\"" : "") + "><code>" + l.code + "</code><name>" +
           l.name + "</name></language>";
  return xml + "</supported_languages>\n</ressource_file>\n";
}

// What the user does once the chooser is up.
enum class LangChooserAct { kOK, kPickThenOK, kEscape };

struct LangChooserSeen {
  std::vector<std::string> entries;
  int chosen = -2;
};

LangChooserSeen LangChooserLook(CDlgLangChooser& dialog) {
  LangChooserSeen seen;
  HWND list = ::GetDlgItem(dialog.m_hWnd, CDlgLangChooser::kIDLanguages);
  const auto count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[256] = {};
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    seen.entries.push_back(plat::ToUtf8(text));
  }
  seen.chosen = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
  return seen;
}

class LangChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests"));
  }

  // Start-up's question over the file, the steps run inside its loop; the
  // language start-up would store.
  std::string Ask(const std::string& file, LangChooserAct act, int pick, LangChooserSeen& seen) {
    testsupport::ModalScript script;
    script.step = [&] {
      CDlgLangChooser* open = CDlgLangChooser::OpenForTesting();
      if (!open || !open->IsWindowVisible()) return false;
      seen = LangChooserLook(*open);
      HWND list = ::GetDlgItem(open->m_hWnd, CDlgLangChooser::kIDLanguages);
      if (act == LangChooserAct::kPickThenOK) {
        ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(pick), 0);
        open->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgLangChooser::kIDLanguages, LBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(list));
      }
      if (act == LangChooserAct::kEscape) {
        // The key as the user presses it, on the focused list.
        ::SetFocus(list);
        ::PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
      } else {
        open->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(open->m_hWnd, IDOK)));
      }
      return true;
    };
    script.Start();
    testsupport::Watchdog watchdog("the language chooser", 300);
    return plat::ToUtf8(COrvidaApp::AskLanguage(CString(folder_.Win(plat::FromUtf8(file)).c_str())).view());
  }

  testsupport::TestFolder folder_;
};

}  // namespace

TEST_F(LangChooser, ListsTheFilesLanguagesChoosesTheMarkedOneAndAnswersWhatTheUserDid) {
  const std::vector<LangChooserLanguage> noneMarked = {
      {"fr", "Français", false}, {"en", "English", false}, {"de", "Deutsch", false}};
  const std::vector<LangChooserLanguage> twoMarked = {
      {"fr", "Français", true}, {"en", "English", false}, {"de", "Deutsch", true}};
  const std::vector<std::string> listed = {"Français (fr)", "English (en)", "Deutsch (de)"};
  const struct Case {
    const char* what;
    std::vector<LangChooserLanguage> languages;
    LangChooserAct act;
    int pick;
    int chosen;
    const char* stored;
  } cases[] = {
      {"none marked: the first, taken by OK", noneMarked, LangChooserAct::kOK, 0, 0, "fr"},
      {"two marked: the last of them, taken by OK", twoMarked, LangChooserAct::kOK, 0, 2, "de"},
      {"another picked, then OK", twoMarked, LangChooserAct::kPickThenOK, 0, 2, "fr"},
      {"Escape: English, whatever is chosen", noneMarked, LangChooserAct::kEscape, 0, 0, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("res.xml", LangChooserFile(c.languages));
    LangChooserSeen seen;
    EXPECT_EQ(Ask("res.xml", c.act, c.pick, seen), c.stored);
    EXPECT_EQ(seen.entries, listed);
    EXPECT_EQ(seen.chosen, c.chosen);
    EXPECT_EQ(CDlgLangChooser::OpenForTesting(), nullptr);
  }
}

TEST_F(LangChooser, WithoutItsResourceFileTheChooserStillEndsInEnglish) {
  LangChooserSeen seen;
  EXPECT_EQ(Ask("missing.xml", LangChooserAct::kOK, 0, seen), "en");
  EXPECT_EQ(seen.entries, std::vector<std::string>{"U.S. English (en)"}) << "the reader's fallback";
}
