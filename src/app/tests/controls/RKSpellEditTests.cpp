// The spell-checking edit on the offscreen platform, typed into with
// keystrokes, over the application's spell checker with dictionaries the
// tests write: no check until the text has rested 501 ms after the last key;
// no timer and no underline with checking as you type off; the spelling
// menu only over a misspelled word (suggestions, the add command, the
// dictionary section only with more than one dictionary), at most 20
// suggestions with "&" shown as itself and inserted unchanged, and adding a
// word or switching the dictionary from it; the context menu the user opens
// is the edit's standard one over a correct word and the spelling menu over
// a misspelled one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/controls/RKSpellEdit.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// Drives a real edit control inside a running program's frame, with dictionaries written into a
// temporary folder. A test writes its dictionaries first, then MakeEdit sets up the checker and
// creates the edit, and from there the test sends keys, menu commands or a context menu message.
// The speller owned by the edit links the steps: its check count tells when a check has run, and
// the word found by the last query is the one the menu commands act on. Tests that wait for a
// check pump messages until that count passes a value they already know. Every test body runs only
// in its own fresh process, since the program exists only there.
constexpr int kSpellEditEscape = 0x01000000;  // Qt::Key_Escape

class SpellEdit : public ::testing::Test {
 protected:
  // Outside the fresh process this returns early and leaves program_ empty, so App() and Setting()
  // have nothing to refer to; that is why each test first asks InFreshProcess(). A failed ASSERT
  // here makes gtest skip the test body.
  void SetUp() override {
    // Each test runs in a process of its own, which starts the GUI once.
    if (!testsupport::IsFreshProcess()) return;
    // Set before the program starts, so that a lookup of XDG_CONFIG_HOME during its start already
    // finds the test's folder and not the user's configuration.
    config_.emplace("XDG_CONFIG_HOME", folder_.Posix("config").c_str());
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(App().CreateAppSettingsForTesting());
    std::filesystem::create_directories(folder_.Posix("dictionaries"));
    // The settings take Windows paths, while the directory call above takes the POSIX form of the
    // same folder.
    Setting(CAppSettings::ePrefSpellingDicFolder)->SetString(CString(folder_.Win(u"dictionaries")));
    Setting(CAppSettings::ePrefSpellingUserDic)->SetString(CString(folder_.Win(u"user.dic")));
    VXPropertySchema::SStringChoiceItem item;
    item.Text = u"en_US";
    Setting(CAppSettings::ePrefSpellingLanguage)->SetStringChoice(item);
  }
  // gtest also calls this when SetUp returned early or failed, so the edit may never have been
  // made. Destroying the window here takes place while the program and its frame, the edit's
  // parent, still exist.
  void TearDown() override {
    if (edit_ && edit_->GetSafeHwnd()) edit_->DestroyWindow();
  }
  COrvidaApp& App() { return program_->App(); }
  VXProperty* Setting(int id) { return App().GetAppSettings()->VXPGetProperty(id); }
  // A Hunspell dictionary is a pair of files: the .aff gives the encoding and the letters to try
  // for suggestions, and the .dic starts with the number of words, then has one word a line. The
  // count passed in has to fit the words.
  void WriteDictionary(const std::string& code, const std::string& words, int count) {
    folder_.Write("dictionaries/" + code + ".aff", "SET UTF-8\nTRY estaihnrou\n");
    folder_.Write("dictionaries/" + code + ".dic", std::to_string(count) + "\n" + words);
  }
  // The checker set up, then the edit made with the text and given the focus.
  void MakeEdit(const char16_t* text) {
    App().InitHunspell();
    ASSERT_TRUE(App().GetHunspell() && App().GetHunspell()->IsReady());
    edit_.emplace();
    ASSERT_TRUE(edit_->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 410, 40), &program_->Frame(), 1001));
    edit_->SetWindowText(text);
    // Counted in UTF-16 units, the unit in which SetSel takes its positions.
    const int length = int(std::u16string(text).size());
    edit_->SetSel(length, length);  // the caret after the text, where typing goes on
    edit_->SetFocus();
  }
  VXSpeller& Speller() { return *edit_->GetSpeller(); }
  bool TimerArmed() {
    plat::ui::WindowTimerStateForTesting state;
    return plat::ui::WindowTimerForTesting(edit_->GetSafeHwnd(), CRKSpellEdit::kCheckTimer, &state);
  }
  // Waits for a check after the given number of checks.
  bool WaitForCheck(unsigned after) {
    // Comparing a count rather than a flag tells old checks from new ones: 0 accepts the first
    // check ever, while a count read earlier accepts only a check that ran after that reading.
    return testsupport::PumpUntil([&] { return Speller().GetCheckCount() > after; });
  }
  // The menu the control builds over the character: the speller asked at
  // the character's point, then the spelling items (false: the point is on
  // no misspelled word, and the control leaves the menu to the edit).
  bool SpellingMenuAt(int index, std::vector<plat::ui::MenuEntryForTesting>* entries) {
    CPoint at = edit_->PosFromChar(UINT(index));
    // PosFromChar gives the character's top left corner; two pixels right and down put the point
    // inside the character and off the border with the one before.
    at.Offset(2, 2);
    // The speller keeps the word it finds, with its position and suggestions, for the menu and for
    // later commands. When it finds none, the caller's entries stay as they were.
    if (!Speller().GetWordSuggestions(at, CRKSpellEdit::kMaxMenuItems)) return false;
    CMenu menu;
    if (!menu.CreatePopupMenu()) return false;
    CRKSpellEdit::AddSpellingMenuItems(&Speller(), &menu);
    *entries = plat::ui::ToolkitMenuEntriesForTesting(menu.GetSafeHmenu());
    return true;
  }
  static std::vector<std::string> Texts(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
    std::vector<std::string> texts;
    // The text keeps its ampersands, so expected lists have to spell out mnemonics such as "Cu&t"
    // and doubled ones such as "R&&B".
    for (const auto& e : entries) texts.push_back(e.separator ? "-" : plat::ToUtf8(e.text));
    return texts;
  }
  std::u16string Text() {
    CString text;
    edit_->GetWindowText(text);
    return text.str();
  }

  // Members are destroyed in reverse order: the edit before the program that holds its parent
  // frame, and the folder last, because the others use paths in it. The optionals let the fixture
  // exist without starting anything.
  testsupport::TestFolder folder_;
  std::optional<testsupport::ScopedEnv> config_;
  std::optional<busytest::Program> program_;
  std::optional<CRKSpellEdit> edit_;
};

// Five words, matching the count of 5 the tests pass; "tset" and "housee" are deliberately not
// among them.
const std::string kSpellEditWords = "this\nis\na\ntest\nhouse\n";

}  // namespace

TEST_F(SpellEdit, TypingIsCheckedOnlyOnceTheTextRestsFor501Milliseconds) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  MakeEdit(u"this is a ");
  ASSERT_TRUE(WaitForCheck(0)) << "the first check after the focus came";
  const unsigned checks = Speller().GetCheckCount();
  EXPECT_FALSE(Speller().HasMisspelledWords());
  ULONGLONG lastKey = 0;
  for (char16_t c : std::u16string(u"tset housee")) {
    // Keys 150 ms apart: a pace of typing, not a wait for anything.
    const ULONGLONG typed = GetTickCount64();
    // Pumping lets a due timer fire during the pause. The eleven keys span far more than the quiet
    // time, so a timer that was not restarted by each key would run a check in the middle and fail
    // the next expectation.
    testsupport::PumpUntil([&] { return GetTickCount64() - typed >= 150; });
    EXPECT_EQ(Speller().GetCheckCount(), checks) << "no check while the keys come";
    // Taken before the key is sent, so the time measured from it can't be shorter than the time
    // since the edit handled the key.
    lastKey = GetTickCount64();
    edit_->SendMessage(WM_CHAR, c, 1);
  }
  EXPECT_EQ(Text(), u"this is a tset housee");
  ASSERT_TRUE(WaitForCheck(checks));
  EXPECT_GE(GetTickCount64() - lastKey, CRKSpellEdit::kQuietTime);
  ASSERT_EQ(Speller().GetMisspelledWords().size(), 2u);
  // "this is a " has ten characters, positions 0 to 9, so "tset" starts at 10.
  EXPECT_EQ(Speller().GetMisspelledWords()[0].pos, 10);
  EXPECT_FALSE(TimerArmed()) << "the timer ends with the check";
}

TEST_F(SpellEdit, WithCheckingAsYouTypeOffNothingIsCheckedOrUnderlined) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  // Switched off before MakeEdit, so that neither setting the text nor getting the focus happens
  // with checking on.
  Setting(CAppSettings::ePrefSpellingAuto)->SetBool(false);
  MakeEdit(u"tset");
  for (char16_t c : std::u16string(u" housee")) edit_->SendMessage(WM_CHAR, c, 1);
  // Nothing is armed, so nothing will ever check.
  EXPECT_FALSE(TimerArmed());
  // Paints at once, so the two expectations below also cover what drawing might set off.
  edit_->UpdateWindow();
  EXPECT_EQ(Speller().GetCheckCount(), 0u);
  EXPECT_FALSE(Speller().HasMisspelledWords()) << "so no underline is drawn";
}

TEST_F(SpellEdit, TheSpellingMenuOnlyOverAMisspelledWord) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  MakeEdit(u"this tset");
  ASSERT_TRUE(WaitForCheck(0));
  ASSERT_TRUE(Speller().HasMisspelledWords());

  std::vector<plat::ui::MenuEntryForTesting> entries;
  // In "this tset" the word starts at 5, so index 6 is its "s"; the position reported below is the
  // word's start, not the character asked for.
  ASSERT_TRUE(SpellingMenuAt(6, &entries));
  const auto misspelled = Texts(entries);
  ASSERT_GE(misspelled.size(), 3u);
  EXPECT_EQ(misspelled.front(), "test");
  // A separator second to last leaves exactly one entry after it, the add command.
  EXPECT_EQ(misspelled[misspelled.size() - 2], "-");
  EXPECT_EQ(std::count(misspelled.begin(), misspelled.end(), "-"), 1) << "one dictionary: no dictionary section";
  EXPECT_EQ(Speller().GetWord().str(), u"tset");
  EXPECT_EQ(Speller().GetWordPos(), 5);

  EXPECT_FALSE(SpellingMenuAt(1, &entries)) << "a correct word leaves the menu to the edit";
  // The failed query also drops the word remembered from the menu before; otherwise the two
  // commands below would still act on "tset".
  EXPECT_EQ(Speller().GetWordPos(), -1);
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdSuggestionFirst, 0);
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdAddWord, 0);
  EXPECT_EQ(Text(), u"this tset") << "without a word the commands do nothing";
  EXPECT_FALSE(App().GetHunspell()->Spell(u"tset"));
}

TEST_F(SpellEdit, TwentySuggestionsAtMostAndAnAmpersandShowsAndIsInsertedAsItself) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  MakeEdit(u"go tset now");
  std::vector<CString> suggestions;
  // Gives "wordb" to "wordz", five more than the menu may show. The twentieth, at index 19, is
  // made with i = 20 and so ends in "u".
  for (int i = 1; i <= 25; ++i) suggestions.emplace_back(std::u16string(u"word") + char16_t(u'a' + i));
  suggestions[1] = u"R&B";
  // Hands the speller its word directly, since no small dictionary would yield 25 suggestions; 3
  // is where "tset" starts after "go ".
  Speller().SetWordForTesting(3, u"tset", suggestions);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  CRKSpellEdit::AddSpellingMenuItems(&Speller(), &menu);
  const auto shown = Texts(plat::ui::ToolkitMenuEntriesForTesting(menu.GetSafeHmenu()));
  ASSERT_EQ(shown.size(), 22u) << "20 suggestions, a separator and the add command";
  EXPECT_EQ(shown[0], "wordb");
  EXPECT_EQ(shown[1], "R&&B") << "the toolkit shows a doubled & as one, without a mnemonic";
  EXPECT_EQ(shown[19], "wordu");
  EXPECT_EQ(shown[20], "-");
  EXPECT_EQ(::GetMenuItemID(menu.GetSafeHmenu(), 21), CRKSpellEdit::kCmdAddWord);

  // The offset from the first command is the suggestion's index, here 1. The text inserted is the
  // suggestion itself, with one ampersand, not the menu's label with two, and it replaces the word
  // at its position although the caret is at the end.
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdSuggestionFirst + 1, 0);
  EXPECT_EQ(Text(), u"go R&B now");
  EXPECT_TRUE(edit_->CanUndo()) << "an undoable edit";
}

TEST_F(SpellEdit, AddingTheWordAndSwitchingTheDictionaryFromTheMenu) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  WriteDictionary("de_DE", "das\nist\nein\nHaus\n", 4);
  MakeEdit(u"this tset");
  ASSERT_TRUE(WaitForCheck(0));

  std::vector<plat::ui::MenuEntryForTesting> shown;
  ASSERT_TRUE(SpellingMenuAt(6, &shown));
  const auto texts = Texts(shown);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "-"), 2) << "two dictionaries: their section";
  // The dictionaries are listed by code, de_DE before en_US, so they are the last two entries.
  EXPECT_EQ(texts[texts.size() - 2], "de_DE") << "a code the table of language codes lacks shows as itself";
  EXPECT_EQ(texts.back(), "English (United States)") << "the name of the table's \"en-us\"";
  EXPECT_TRUE(shown.back().checked) << "the dictionary in use";
  EXPECT_FALSE(shown[shown.size() - 2].checked);

  const unsigned checks = Speller().GetCheckCount();
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdAddWord, 0);
  // The check runs before SendMessage returns, with no message pumped in between, so the count is
  // exactly one higher.
  EXPECT_EQ(Speller().GetCheckCount(), checks + 1);
  EXPECT_FALSE(Speller().HasMisspelledWords());
  EXPECT_TRUE(App().GetHunspell()->Spell(u"tset"));
  EXPECT_NE(folder_.Read("user.dic").find("tset"), std::string::npos);

  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdDictionaryFirst, 0);  // de_DE, the first by code
  EXPECT_EQ(App().GetHunspell()->GetCurrentDicLanguage().str(), u"de_DE");
  EXPECT_EQ(App().GetWantedSpellingLanguage().str(), u"de_DE") << "stored as the spelling language";
  // Unlike adding a word, switching leaves the check to the timer, so the test has to wait for it.
  EXPECT_TRUE(TimerArmed());
  // The added word already caused one check, so only a count above checks + 1 shows the one after
  // the switch.
  ASSERT_TRUE(WaitForCheck(checks + 1));
  EXPECT_EQ(Speller().GetMisspelledWords().size(), 1u) << "\"this\" is no German word; the user's word stays known";
}

TEST_F(SpellEdit, TheProgramsResourceFileNamesTheAddCommandAndTheDictionariesLanguages) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  WriteDictionary("de_DE", "das\nist\nein\nHaus\n", 4);
  MakeEdit(u"tset");
  CString error;
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  // Loaded only now; the texts expected below come from this file, such as "German (Germany)"
  // where the test before this one sees the bare code.
  ASSERT_TRUE(CRKResManager::Instance()->Load(CString(*plat::ToWindowsPath(resources)), error, false))
      << plat::ToUtf8(error.view());
  Speller().SetWordForTesting(0, u"tset", {u"test"});
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  CRKSpellEdit::AddSpellingMenuItems(&Speller(), &menu);
  EXPECT_EQ(Texts(plat::ui::ToolkitMenuEntriesForTesting(menu.GetSafeHmenu())),
            (std::vector<std::string>{"test", "-", "&Add to Dictionary", "-", "German (Germany)",
                                      "English (United States)"}));
}

TEST_F(SpellEdit, TheContextMenuIsTheEditsOwnOverACorrectWordAndTheSpellingMenuOverAMisspelledOne) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kSpellEditWords, 5);
  MakeEdit(u"this tset");
  ASSERT_TRUE(WaitForCheck(0));
  ASSERT_TRUE(Speller().HasMisspelledWords());
  const auto openAt = [&](int index) {
    CPoint at = edit_->PosFromChar(UINT(index));
    at.Offset(2, 2);
    // WM_CONTEXTMENU carries screen coordinates, while PosFromChar gives client ones.
    edit_->ClientToScreen(&at);
    edit_->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit_->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  // Answers each popup with 0, meaning nothing was chosen, and records its entries in Shown(), so
  // the menus don't wait for a user.
  plat::ui::PopupMenuAnswerForTesting dismissed(0);
  openAt(1);
  ASSERT_EQ(dismissed.Shown().size(), 1u) << "the edit's own menu over \"this\"";
  const auto& standard = dismissed.Shown()[0];
  EXPECT_EQ(Texts(standard), (std::vector<std::string>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                                       "Select &All"}));
  ASSERT_EQ(standard.size(), 8u);
  EXPECT_FALSE(standard[0].enabled) << "nothing to undo after the text was set";
  EXPECT_FALSE(standard[2].enabled) << "nothing selected to cut";
  EXPECT_TRUE(standard[7].enabled) << "the text is not all selected";
  openAt(6);
  // The record grows across calls, so the second menu is at index 1.
  ASSERT_EQ(dismissed.Shown().size(), 2u);
  ASSERT_FALSE(dismissed.Shown()[1].empty());
  EXPECT_EQ(plat::ToUtf8(dismissed.Shown()[1].front().text), "test") << "the spelling menu over \"tset\"";
  EXPECT_EQ(Text(), u"this tset") << "a dismissed menu changes nothing";
}
