// The in-place edit of the tag rows on the offscreen platform, typed into
// with keystrokes: the token under the caret as a table (caret at the end
// and in the middle, separators of one and of several characters, empty
// text, a token of blanks); completion asked for the token 250 ms after the
// last key at the end of the text and not for typing in the middle; spell
// checking with dictionaries the test writes (no check before the text
// rested 501 ms, nothing with checking as you type off, squiggles in
// RGB(255, 64, 64) under a misspelled word, a suggestion replacing exactly
// that word, the user dictionary clearing the mark, the current dictionary
// chosen again stored again); and the edit of a tag row in its row's
// colours.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/controls/RKSpellEdit.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEdit.h"
#include "src/app/mdpanel/RKControlEditBase.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// An edit that keeps the tokens it was asked to complete.
class EditBaseProbe : public CRKControlEditBase {
 public:
  bool FillDropDown(const CString& strToken) override {
    CRKControlEditBase::FillDropDown(strToken);
    asked.push_back(strToken.str());
    askedAt.push_back(GetTickCount64());
    return false;
  }
  std::vector<std::u16string> asked;
  std::vector<ULONGLONG> askedAt;
};

class EditBase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    std::filesystem::create_directories(folder_.Posix("dictionaries"));
    Setting(CAppSettings::ePrefSpellingDicFolder)->SetString(CString(folder_.Win(u"dictionaries")));
    Setting(CAppSettings::ePrefSpellingUserDic)->SetString(CString(folder_.Win(u"user.dic")));
    CRKSpellEdit::StoreDictionaryLanguage(u"en_US");
  }
  void TearDown() override {
    if (edit_ && edit_->GetSafeHwnd()) edit_->DestroyWindow();
  }
  VXProperty* Setting(int id) { return program_->App().GetAppSettings()->VXPGetProperty(id); }
  void WriteDictionary(const std::string& code, const std::string& words, int count) {
    folder_.Write("dictionaries/" + code + ".aff", "SET UTF-8\nTRY estaihnrou\n");
    folder_.Write("dictionaries/" + code + ".dic", std::to_string(count) + "\n" + words);
  }
  // The checker set up, then the edit made with the text and the caret after it.
  void MakeEdit(const char16_t* text) {
    program_->App().InitHunspell();
    edit_.emplace();
    ASSERT_TRUE(edit_->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 410, 40), &program_->Host(), 1001));
    edit_->SetWindowText(text);
    const int length = static_cast<int>(std::u16string(text).size());
    edit_->SetSel(length, length);
    edit_->SetFocus();
  }
  void Type(const std::u16string& keys) {
    for (char16_t c : keys) edit_->SendMessage(WM_CHAR, c, 1);
  }
  bool TimerArmed(UINT_PTR id) {
    plat::ui::WindowTimerStateForTesting state;
    return plat::ui::WindowTimerForTesting(edit_->GetSafeHwnd(), id, &state);
  }
  std::u16string Text() {
    CString text;
    edit_->GetWindowText(text);
    return text.str();
  }
  VXSpeller& Speller() { return *edit_->GetSpeller(); }
  bool WaitForCheck(unsigned after) {
    return testsupport::PumpUntil([&] { return Speller().GetCheckCount() > after; });
  }
  // The speller asked at the word's first character, as the context menu asks.
  bool AskAt(int index) {
    CPoint at = edit_->PosFromChar(UINT(index));
    at.Offset(2, 2);
    return Speller().GetWordSuggestions(at, CRKControlEditBase::kMaxSuggestions);
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<EditBaseProbe> edit_;
};

const std::string kEditBaseWords = "this\nis\na\ntest\nhouse\ngo\nnow\n";

}  // namespace

TEST_F(EditBase, TheTokenUnderTheCaret) {
  if (!testsupport::InFreshProcess()) return;
  MakeEdit(u"");
  struct Case {
    const char16_t* text;
    int caret;
    const char16_t* separator;
    int start, end;
    const char16_t* token;
    bool result;
  } cases[] = {
      {u"red, gre", 8, u",", 4, 7, u"gre", true},            // caret at the end
      {u"red, gre", 2, u",", 0, 2, u"red", true},            // in the middle: the whole token
      {u"red;green;blue", 6, u";", 4, 8, u"green", true},    // between two separators
      {u"red;green", 3, u";", 3, 3, u"", true},              // on a separator
      {u"red", 0, u";", 0, 0, u"", true},                    // at the start
      {u"red; green", 10, u"; ", 0, 9, u"red; green", true},  // a separator of several characters never parts
      {u"", 0, u";", 0, 0, u"", true},                       // empty text
      {u"red,  ", 6, u",", 4, 5, u"", false},                // a token of blanks is none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text) + " at " + std::to_string(c.caret));
    edit_->SetSeparator(c.separator);
    edit_->SetWindowText(c.text);
    edit_->SetSel(c.caret, c.caret);
    int start = -1, end = -1;
    CString token;
    EXPECT_EQ(edit_->GetCurrentToken(start, end, token), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(token.str(), std::u16string(c.token));
  }
}

TEST_F(EditBase, TypingAtTheEndAsksForTheTokenAfter250MillisecondsAndTypingInTheMiddleDoesNot) {
  if (!testsupport::InFreshProcess()) return;
  MakeEdit(u"");
  edit_->SetSeparator(u",");
  // Read before the keys: the timer is armed by the last of them, so it
  // cannot fire before this time plus its delay, however slow the typing.
  const ULONGLONG lastKey = GetTickCount64();
  Type(u"red, gre");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !edit_->asked.empty(); }));
  ASSERT_EQ(edit_->asked, std::vector<std::u16string>{u"gre"});
  EXPECT_GE(edit_->askedAt[0] - lastKey, CRKControlEditBase::kCompleteDelay);
  EXPECT_FALSE(TimerArmed(CRKControlEditBase::kTimerComplete));

  edit_->SetSel(2, 2);
  Type(u"d");
  EXPECT_EQ(Text(), u"redd, gre");
  EXPECT_FALSE(TimerArmed(CRKControlEditBase::kTimerComplete)) << "typing in the middle asks for nothing";
  edit_->SetSel(9, 9);
  Type(u"e");
  EXPECT_TRUE(TimerArmed(CRKControlEditBase::kTimerComplete)) << "at the end again";
}

TEST_F(EditBase, SpellingIsCheckedOnlyOnceTheTextRests501Milliseconds) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kEditBaseWords, 7);
  MakeEdit(u"");
  ASSERT_TRUE(WaitForCheck(0)) << "the check after creation";
  const unsigned checks = Speller().GetCheckCount();
  const ULONGLONG lastKey = GetTickCount64();
  Type(u"go tset now");
  EXPECT_TRUE(TimerArmed(CRKControlEditBase::kTimerSpell));
  ASSERT_TRUE(WaitForCheck(checks));
  EXPECT_GE(GetTickCount64() - lastKey, CRKControlEditBase::kSpellQuietTime);
  ASSERT_EQ(Speller().GetMisspelledWords().size(), 1u);
  EXPECT_EQ(Speller().GetMisspelledWords()[0].pos, 3);
  EXPECT_FALSE(TimerArmed(CRKControlEditBase::kTimerSpell)) << "the timer ends with the check";
}

TEST_F(EditBase, WithCheckingAsYouTypeOffNothingIsCheckedOrDrawn) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kEditBaseWords, 7);
  Setting(CAppSettings::ePrefSpellingAuto)->SetBool(false);
  MakeEdit(u"");
  Type(u"go tset now");
  EXPECT_FALSE(edit_->IsSpellCheckActive());
  EXPECT_FALSE(TimerArmed(CRKControlEditBase::kTimerSpell)) << "nothing armed, so nothing will ever check";
  edit_->UpdateWindow();
  EXPECT_EQ(Speller().GetCheckCount(), 0u);
  const mdpaneltest::Grab grab(edit_->GetSafeHwnd(), folder_.Posix("edit.png"));
  ASSERT_TRUE(grab.Valid());
  for (int y = 0; y < grab.Height(); ++y)
    for (int x = 0; x < grab.Width(); ++x)
      ASSERT_NE(grab.At(x, y), CRKControlEditBase::kSquiggleColor) << x << ", " << y;
}

TEST_F(EditBase, AMisspelledWordGetsSquigglesAndASuggestionReplacesExactlyIt) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kEditBaseWords, 7);
  MakeEdit(u"go tset now");
  ASSERT_TRUE(WaitForCheck(0));
  ASSERT_TRUE(Speller().HasMisspelledWords());
  // The edit's widget does not show what is drawn on its client DC, so the
  // squiggles its paint draws are drawn again where the test can see them.
  edit_->Invalidate();
  edit_->UpdateWindow();
  EXPECT_EQ(Speller().GetSquiggleColor(), CRKControlEditBase::kSquiggleColor) << "the paint set the colour";
  CRect client;
  edit_->GetClientRect(&client);
  testsupport::DibCanvas canvas(client.Width(), client.Height());
  canvas.Fill(RGB(255, 255, 255));
  Speller().DrawDrawSquiglies(canvas.Dc());
  const int wordLeft = edit_->PosFromChar(3).x, wordRight = edit_->PosFromChar(7).x;
  int inside = 0, outside = 0;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      if (canvas.At(x, y) == CRKControlEditBase::kSquiggleColor) ++(x >= wordLeft && x < wordRight ? inside : outside);
  EXPECT_GT(inside, 4) << "squiggles under the word";
  EXPECT_EQ(outside, 0) << "and nowhere else";

  ASSERT_TRUE(AskAt(4));
  ASSERT_FALSE(Speller().GetSuggestions().empty());
  ASSERT_EQ(Speller().GetSuggestions()[0].str(), u"test");
  EXPECT_EQ(apptest::UpdateCommand(*edit_, CRKSpellEdit::kCmdSuggestionFirst).enabled, 1);
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdSuggestionFirst, 0);
  EXPECT_EQ(Text(), u"go test now");
  EXPECT_TRUE(edit_->CanUndo()) << "an undoable replace";
  EXPECT_FALSE(Speller().HasMisspelledWords()) << "checked again";
}

TEST_F(EditBase, AddingTheWordToTheUserDictionaryClearsItsMark) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kEditBaseWords, 7);
  MakeEdit(u"go tset now");
  ASSERT_TRUE(WaitForCheck(0));
  ASSERT_TRUE(Speller().HasMisspelledWords());
  EXPECT_EQ(apptest::UpdateCommand(*edit_, CRKSpellEdit::kCmdAddWord).enabled, 0) << "no word asked for yet";
  ASSERT_TRUE(AskAt(4));
  EXPECT_EQ(apptest::UpdateCommand(*edit_, CRKSpellEdit::kCmdAddWord).enabled, 1);
  edit_->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdAddWord, 0);
  EXPECT_FALSE(Speller().HasMisspelledWords());
  EXPECT_TRUE(program_->App().GetHunspell()->Spell(u"tset"));
  EXPECT_EQ(Text(), u"go tset now");
}

TEST_F(EditBase, ChoosingTheCheckedDictionaryStoresTheSettingAgain) {
  if (!testsupport::InFreshProcess()) return;
  WriteDictionary("en_US", kEditBaseWords, 7);
  WriteDictionary("de_DE", "das\nist\nein\n", 3);
  MakeEdit(u"go tset now");
  ASSERT_TRUE(WaitForCheck(0));
  const VXHunspell& checker = *program_->App().GetHunspell();
  ASSERT_EQ(checker.GetDictionaries().size(), 2u);
  ASSERT_EQ(checker.GetDictionaries()[1].m_language.str(), u"en_US");
  ASSERT_EQ(checker.GetCurrentDicLanguage().str(), u"en_US");
  const UINT current = CRKSpellEdit::kCmdDictionaryFirst + 1;
  EXPECT_EQ(apptest::UpdateCommand(*edit_, current).checked, 1);
  EXPECT_EQ(apptest::UpdateCommand(*edit_, CRKSpellEdit::kCmdDictionaryFirst).checked, 0);
  // The setting says another language than the one loaded.
  CRKSpellEdit::StoreDictionaryLanguage(u"de_DE");
  const unsigned checks = Speller().GetCheckCount();
  edit_->SendMessage(WM_COMMAND, current, 0);
  EXPECT_EQ(program_->App().GetWantedSpellingLanguage().str(), u"en_US");
  EXPECT_EQ(checker.GetCurrentDicLanguage().str(), u"en_US");
  EXPECT_TRUE(WaitForCheck(checks)) << "and checks again";
}

TEST_F(EditBase, TheEditOfATagRowPaintsInItsRowsColours) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  CRKControlPanel panel(&container);
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"rows", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 60), &program_->Host(), 1));
  CRKControlBase row(&panel);
  CRKControlEdit edit(&row);
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(120, 2, 290, 26), &panel, 1000));
  edit.SetWindowText(u"value");
  edit.Invalidate();
  edit.UpdateWindow();
  const CEdit::PaintColors colors = edit.LastPaintForTesting();
  ASSERT_TRUE(colors.painted);
  EXPECT_EQ(colors.background, container.GetPalette().crControlBackground);
  EXPECT_EQ(colors.text, container.GetPalette().crControlText);
  EXPECT_EQ(colors.brush, container.GetPalette().crControlBackground) << "the row's brush";
  EXPECT_NE(container.GetPalette().crControlBackground, GetSysColor(COLOR_WINDOW));
  edit.DestroyWindow();
  panel.DestroyWindow();
}
