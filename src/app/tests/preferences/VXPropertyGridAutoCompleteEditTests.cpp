// The grid's auto-complete edit on the offscreen platform, opened over a
// keyword row: the list's entries for the word under the caret as one table
// (the first pass ending at another first letter, the exact word selected,
// a single entry equal to the word, empty text, the caret in the middle word
// of three, the caret after two separators); accepting an entry by every key
// and click as one table (only the word under the caret replaced, the
// spaces kept, no second handling of the change); the list opening 250 ms
// after the last key, below the edit or above it at the bottom of the work
// area, without taking the focus; and spell checking with dictionaries the
// test writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/controls/RKSpellEdit.h"
#include "src/app/preferences/VXPropertyGridAutoCompleteEdit.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/preferences/PropertyGridTestSupport.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

using CompleteSchema = VXPropertySchema;
using AcEdit = VXPropertyGridAutoCompleteEdit;

// A grid with a keyword row (1) and a name row (2) that complete from the
// words given, spelling pointed at the test's dictionary folder.
struct CompleteRig : gridtest::GridRig {
  explicit CompleteRig(const std::vector<const char16_t*>& words) {
    // The folder is made even if the rig fails to start, but the settings below need the running
    // program.
    std::filesystem::create_directories(folder.Posix("dictionaries"));
    if (!ready) return;
    // Both paths have to be set before the first Open, which starts the spell checker.
    program.Setting(CAppSettings::ePrefSpellingDicFolder)->SetString(CString(folder.Win(u"dictionaries")));
    program.Setting(CAppSettings::ePrefSpellingUserDic)->SetString(CString(folder.Win(u"user.dic")));
    CRKSpellEdit::StoreDictionaryLanguage(u"en_US");
    for (int id : {1, 2}) {
      // Both rows get the same words as choices; the option is what makes the grid edit them with
      // the auto-complete edit.
      auto row = handler.AddTemplate(CompleteSchema::TypeString, id, 0, id == 1 ? u"Keywords" : u"Name", 0,
                                     VXPropertyXTPGrid::kOptionAutoComplete, u"", u"");
      for (const char16_t* word : words) {
        CompleteSchema::SStringChoiceItem item;
        item.Text = word;
        row->Properties().Choices.push_back(item);
      }
    }
  }
  // The handler is a member of this class and goes before the base class's grid, so the edit is
  // dropped and the rows that stand for its properties are removed while it still lives.
  ~CompleteRig() {
    if (grid.m_hWnd) grid.EndEditItem(FALSE);
    grid.ResetContent();
  }
  // A word list starts with its number of entries, which is why the count is given along with the
  // words. Call this before the first Open, which loads the dictionaries.
  void WriteDictionary(const std::string& code, const std::string& words, int count) {
    folder.Write("dictionaries/" + code + ".aff", "SET UTF-8\nTRY estaihnrou\n");
    folder.Write("dictionaries/" + code + ".dic", std::to_string(count) + "\n" + words);
  }
  // The row's edit opened, holding the text with the caret at that index.
  AcEdit* Open(int id, const char16_t* text, int caret) {
    // Done at the first Open and not in the constructor, so that a test can write its dictionaries
    // and change settings in between.
    if (!loaded) {
      program.App().InitHunspell();
      grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
      loaded = true;
    }
    // An edit left open by an earlier case is dropped without committing its text.
    grid.EndEditItem(FALSE);
    CXTPPropertyGridItem* row = grid.FindItemByID(id);
    if (!row) return nullptr;
    row->Select();
    // Fails unless the editor that opened is the auto-complete one, so callers can rely on the
    // type.
    if (!grid.EditSelectedItem() || grid.GetInplaceEdit() != grid.GetAutoCompleteEdit()) return nullptr;
    AcEdit* edit = grid.GetAutoCompleteEdit();
    Place(text, caret);
    return edit;
  }
  // The text and caret set, then the change told as typing tells it.
  void Place(const char16_t* text, int caret) {
    AcEdit* edit = grid.GetAutoCompleteEdit();
    edit->SetWindowText(text);
    // The caret must be in place before the change is told, because the list is filled for the
    // word under it.
    edit->SetSel(caret, caret);
    ::SendMessageW(::GetParent(edit->m_hWnd), WM_COMMAND, MAKEWPARAM(0, EN_CHANGE),
                  reinterpret_cast<LPARAM>(edit->m_hWnd));
  }
  std::u16string Text() {
    CString text;
    grid.GetAutoCompleteEdit()->GetWindowText(text);
    return text.str();
  }
  // The list's entries as "text:data".
  std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    AcEdit::CList* list = grid.GetAutoCompleteEdit()->GetList();
    // Without a list or a list window the result is simply empty, which is what the cases without
    // entries expect.
    for (int i = 0; list && list->GetSafeHwnd() && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      // The data is 1 for an entry found by the first pass and 0 for one found only afterwards,
      // such as "grape:0" for "ap".
      entries.push_back(gridtest::GridUtf8(text) + ":" + std::to_string(list->GetItemData(i)));
    }
    return entries;
  }
  bool TimerArmed(UINT_PTR id) {
    plat::ui::WindowTimerStateForTesting state;
    // Only whether the timer exists is passed on; the details in the state are dropped.
    return plat::ui::WindowTimerForTesting(grid.GetAutoCompleteEdit()->m_hWnd, id, &state);
  }
  // The list is opened by a timer, so messages have to be pumped until it has fired.
  bool WaitForListShown() {
    return testsupport::PumpUntil([&] { return grid.GetAutoCompleteEdit()->IsListShown(); });
  }

  VXPropertyHandler handler;
  bool loaded = false;
};

}  // namespace

TEST(VXPropertyGridAutoCompleteEdit, TheListHoldsTheWordsForTheWordUnderTheCaret) {
  if (!testsupport::InFreshProcess()) return;
  // For "ap", apricot has data 0 although it begins with the typed letters: the first pass stopped
  // at Banana, and the later one picked up apricot and grape. In "red gr blue" index 6 lies just
  // behind "gr", so only that word counts. Behind two spaces there is no word and so no entries.
  const struct Case {
    const char* what;
    std::vector<const char16_t*> words;
    const char16_t* text;
    int caret;
    std::vector<std::string> entries;
    // A value of -1 means there is no selection to check.
    int selection;
    // Whether the timer that opens the list is armed. A single entry equal to the typed word
    // offers nothing new, but "apple" against Apple does, since accepting it changes the case.
    bool offered;
  } cases[] = {
      {"the first pass ends at another first letter",
       {u"Apple", u"apricot", u"Banana", u"grape"}, u"ap", 2, {"Apple:1", "apricot:0", "grape:0"}, 0, true},
      {"the exact word is selected", {u"application", u"app", u"Apple"}, u"APP", 3,
       {"Apple:1", "app:1", "application:1"}, 1, true},
      {"a single entry equal to the word", {u"Apple", u"Banana"}, u"Apple", 5, {"Apple:1"}, 0, false},
      {"a single entry in another case", {u"Apple", u"Banana"}, u"apple", 5, {"Apple:1"}, 0, true},
      {"empty text", {u"Apple"}, u"", 0, {}, -1, false},
      {"the caret in the middle word", {u"blue", u"green", u"grey", u"red"}, u"red gr blue", 6,
       {"green:1", "grey:1"}, 0, true},
      {"the caret after two separators", {u"red", u"green"}, u"red  ", 5, {}, -1, false},
  };
  // The rows get no words of their own; each case gives its words straight to the open edit.
  CompleteRig rig({});
  ASSERT_TRUE(rig.ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened empty, so that the case's text is placed only after its words are in the edit.
    AcEdit* edit = rig.Open(1, u"", 0);
    ASSERT_TRUE(edit);
    edit->SetWords(std::vector<CString>(c.words.begin(), c.words.end()));
    rig.Place(c.text, c.caret);
    EXPECT_EQ(rig.Entries(), c.entries);
    if (c.selection >= 0) {
      EXPECT_EQ(edit->GetList()->GetCurSel(), c.selection);
    }
    // Asked right after the text was placed, with no messages pumped, so the timer cannot have
    // fired yet.
    EXPECT_EQ(rig.TimerArmed(AcEdit::kTimerList), c.offered);
    EXPECT_FALSE(edit->IsListShown()) << "not before its delay";
  }
}

TEST(VXPropertyGridAutoCompleteEdit, AcceptingAnEntryReplacesOnlyTheWordUnderTheCaret) {
  if (!testsupport::InFreshProcess()) return;
  enum How { kKey, kClickEntry, kClickOutside };
  const struct Case {
    const char* what;
    How how;
    // Used by the key cases only. These key codes equal the characters the keys produce, so they
    // can be sent as WM_CHAR.
    WPARAM key;
    const char16_t* text;
  } cases[] = {
      {"Enter", kKey, VK_RETURN, u"red green blue"},  {"Space", kKey, VK_SPACE, u"red green blue"},
      {"s", kKey, u's', u"red green blue"},           {"Tab cancels", kKey, VK_TAB, u"red gr blue"},
      {"Escape cancels", kKey, VK_ESCAPE, u"red gr blue"},
      {"a click on an entry", kClickEntry, 0, u"red green blue"},
      {"a click outside the entries", kClickOutside, 0, u"red gr blue"},
  };
  CompleteRig rig({u"blue", u"green", u"grey", u"red"});
  ASSERT_TRUE(rig.ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the caret behind "gr" the list holds green and grey, and green is the entry that gets
    // accepted.
    AcEdit* edit = rig.Open(1, u"red gr blue", 6);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(rig.WaitForListShown());
    AcEdit::CList* list = edit->GetList();
    edit->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(::GetFocus(), list->m_hWnd) << "the down arrow moves into the list";
    // Losing the focus to any other window commits and closes the edit, so the list has to be an
    // exception.
    ASSERT_EQ(rig.grid.GetInplaceEdit(), edit) << "the focus in the list does not end the edit";
    // Taken before the choice, so that a refill caused by the edit's own replacement would show.
    const unsigned fills = edit->GetFillCount();
    if (c.how == kKey) {
      list->SendMessage(WM_CHAR, c.key, 1);
    } else {
      CRect entry;
      list->GetItemRect(c.how == kClickEntry ? 0 : list->GetCount() - 1, &entry);
      // The inside case hits the middle of the first entry. The outside case is 20 pixels below
      // the last entry; the message goes directly to the list, so the point need not lie within
      // its window.
      const CPoint at = c.how == kClickEntry ? entry.CenterPoint() : CPoint(entry.left + 4, entry.bottom + 20);
      list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    // The choice is posted and not carried out at once, so the text is checked only after the list
    // has gone.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !edit->IsListShown(); }));
    EXPECT_EQ(rig.Text(), c.text);
    EXPECT_EQ(::GetFocus(), edit->m_hWnd);
    EXPECT_EQ(rig.grid.GetInplaceEdit(), edit) << "still editing";
    // Only the accepting cases move the caret: "red " takes four characters and "green" five,
    // which makes 9.
    if (std::u16string(c.text) == u"red green blue") {
      int start = 0, end = 0;
      edit->GetSel(start, end);
      EXPECT_EQ(end, 9) << "the caret after the entry";
    }
    EXPECT_EQ(edit->GetFillCount(), fills) << "the edit's own change is not typing";
    // An armed timer would open the list again right after the choice.
    EXPECT_FALSE(rig.TimerArmed(AcEdit::kTimerList));
  }
}

TEST(VXPropertyGridAutoCompleteEdit, AChoicePostedBeforeARefillIsNotTaken) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"blue", u"green", u"grey", u"red"});
  ASSERT_TRUE(rig.ready);
  AcEdit* edit = rig.Open(1, u"gr", 2);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(rig.WaitForListShown());
  // This only posts the choice of entry 0, which is green at this moment; nothing has been pumped
  // when the text changes below.
  edit->GetList()->SendMessage(WM_CHAR, VK_RETURN, 1);
  // The user typed on before the choice arrived: entry 0 is another word now.
  rig.Place(u"b", 1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Text() != u"gr" || !edit->IsListShown(); }));
  // Taking entry 0 from the new list would have turned "b" into "blue".
  EXPECT_EQ(rig.Text(), u"b");
}

TEST(VXPropertyGridAutoCompleteEdit, TheListOpensAfterTheLastKeyBelowOrAboveTheEditAndLeavesItTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  const struct Case {
    // The second top, 940, puts the edit so low that the list has to open above it.
    int hostTop;
    bool above;
  } cases[] = {{0, false}, {1080 - 140, true}};
  CompleteRig rig({u"Apple", u"apricot", u"Banana"});
  ASSERT_TRUE(rig.ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostTop);
    ::SetWindowPos(rig.program.HostWindow().m_hWnd, nullptr, 0, c.hostTop, 1200, 800, SWP_NOZORDER | SWP_NOACTIVATE);
    AcEdit* edit = rig.Open(1, u"", 0);
    ASSERT_TRUE(edit);
    // Read before the keys are sent, so the measured time cannot fall short of the delay just
    // because sending them took a while.
    const ULONGLONG lastKey = GetTickCount64();
    // Real characters are sent here instead of setting the text, so the edit handles them as
    // typing.
    edit->SendMessage(WM_CHAR, u'a', 1);
    edit->SendMessage(WM_CHAR, u'p', 1);
    EXPECT_FALSE(edit->IsListShown());
    ASSERT_TRUE(rig.WaitForListShown());
    EXPECT_GE(GetTickCount64() - lastKey, AcEdit::kListDelay);
    EXPECT_EQ(::GetFocus(), edit->m_hWnd) << "the list leaves the focus in the edit";
    CRect editRect, listRect;
    edit->GetWindowRect(&editRect);
    edit->GetList()->GetWindowRect(&listRect);
    EXPECT_EQ(listRect.Height(), AcEdit::kListHeight);
    EXPECT_EQ(listRect.left, editRect.left);
    EXPECT_EQ(listRect.Width(), editRect.Width());
    // Below, the top of the list touches the bottom of the edit; above, its bottom touches the
    // edit's top.
    EXPECT_EQ(c.above ? listRect.bottom : listRect.top, c.above ? editRect.top : editRect.bottom);
    // Typing on with the list shown refills it and keeps it there.
    edit->SendMessage(WM_CHAR, u'r', 1);
    // "apr" rules out Apple, and apricot is found after the first pass, hence its 0.
    EXPECT_EQ(rig.Entries(), std::vector<std::string>{"apricot:0"}) << "the first pass ends at Banana";
    EXPECT_TRUE(edit->IsListShown());
  }
}

namespace {
// Seven words, matching the count the tests pass along. It has "test" but not "tset", and "go" and
// "now" are correct.
const std::string kCompleteWords = "this\nis\na\ntest\nhouse\ngo\nnow\n";

// Waits for a check later than the given count, so a caller must read the count before making the
// change it wants checked.
bool CompleteWaitForCheck(VXSpeller& speller, unsigned after) {
  return testsupport::PumpUntil([&] { return speller.GetCheckCount() > after; });
}
bool CompleteAskAt(AcEdit* edit, int index) {
  CPoint at = edit->PosFromChar(UINT(index));
  // The position is the character's upper left corner; two pixels on, the point lies inside the
  // character.
  at.Offset(2, 2);
  return edit->GetSpeller()->GetWordSuggestions(at, AcEdit::kMaxSuggestions);
}
}  // namespace

TEST(VXPropertyGridAutoCompleteEdit, AMisspeltWordIsMarkedAfterTheTextRestsAndASuggestionReplacesIt) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"go", u"now"});
  ASSERT_TRUE(rig.ready);
  rig.WriteDictionary("en_US", kCompleteWords, 7);
  AcEdit* edit = rig.Open(1, u"", 0);
  ASSERT_TRUE(edit);
  VXSpeller& speller = *edit->GetSpeller();
  // The check that follows the opening has to be over first, or it could be taken for the one
  // caused by the new text.
  ASSERT_TRUE(CompleteWaitForCheck(speller, 0)) << "the check after the edit opened";
  const unsigned checks = speller.GetCheckCount();
  const ULONGLONG lastChange = GetTickCount64();
  rig.Place(u"go tset now", 11);
  EXPECT_TRUE(rig.TimerArmed(AcEdit::kTimerSpell));
  ASSERT_TRUE(CompleteWaitForCheck(speller, checks));
  EXPECT_GT(GetTickCount64() - lastChange, AcEdit::kSpellQuietTime);
  ASSERT_EQ(speller.GetMisspelledWords().size(), 1u);
  // "go" and the space take indices 0 and 1 and 2, so the misspelt word starts at 3.
  EXPECT_EQ(speller.GetMisspelledWords()[0].pos, 3);

  // Index 4 is the second letter of "tset". The request fills the suggestions that the command
  // below picks from.
  ASSERT_TRUE(CompleteAskAt(edit, 4));
  ASSERT_FALSE(speller.GetSuggestions().empty());
  ASSERT_EQ(speller.GetSuggestions()[0].str(), u"test");
  EXPECT_EQ(apptest::UpdateCommand(*edit, CRKSpellEdit::kCmdSuggestionFirst).enabled, 1);
  edit->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdSuggestionFirst, 0);
  EXPECT_EQ(rig.Text(), u"go test now");
  EXPECT_TRUE(edit->CanUndo()) << "an undoable replace";
  // Nothing is pumped after the command, so the new check has to be part of carrying it out.
  EXPECT_FALSE(speller.HasMisspelledWords()) << "checked again";
}

TEST(VXPropertyGridAutoCompleteEdit, ASuggestionNeverReplacesTextOfAnotherRow) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"go"});
  ASSERT_TRUE(rig.ready);
  rig.WriteDictionary("en_US", kCompleteWords, 7);
  AcEdit* edit = rig.Open(1, u"go tset now", 11);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(CompleteWaitForCheck(*edit->GetSpeller(), 0));
  ASSERT_TRUE(CompleteAskAt(edit, 4));
  // The edit ends while the suggestions for its text are still there; the same edit object is then
  // opened over the other row.
  rig.grid.EndEditItem(FALSE);
  CXTPPropertyGridItem* other = rig.grid.FindItemByID(2);
  other->Select();
  ASSERT_TRUE(rig.grid.EditSelectedItem());
  rig.Place(u"this is a house", 15);
  // The old word covered indices 3 to 6. Put there in the new text, "test" would replace "s is"
  // and leave "thitest a house".
  edit->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdSuggestionFirst, 0);
  EXPECT_EQ(rig.Text(), u"this is a house");
}

TEST(VXPropertyGridAutoCompleteEdit, TheUserDictionaryAndTheLanguagesOfTheSpellingMenu) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"go"});
  ASSERT_TRUE(rig.ready);
  rig.WriteDictionary("en_US", kCompleteWords, 7);
  rig.WriteDictionary("de_DE", "das\nist\nein\n", 3);
  AcEdit* edit = rig.Open(1, u"go tset now", 11);
  ASSERT_TRUE(edit);
  VXSpeller& speller = *edit->GetSpeller();
  ASSERT_TRUE(CompleteWaitForCheck(speller, 0));
  ASSERT_TRUE(speller.HasMisspelledWords());
  ASSERT_TRUE(CompleteAskAt(edit, 4));
  EXPECT_EQ(apptest::UpdateCommand(*edit, CRKSpellEdit::kCmdAddWord).enabled, 1);
  edit->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdAddWord, 0);
  // Checked without waiting, so adding the word must clear the mark at once.
  EXPECT_FALSE(speller.HasMisspelledWords()) << "the mark cleared";
  EXPECT_EQ(rig.Text(), u"go tset now");

  const VXHunspell& checker = *rig.program.App().GetHunspell();
  ASSERT_EQ(checker.GetDictionaries().size(), 2u);
  // The menu's commands count along this list, so its order is made sure of first: the first
  // command stands for German and the next for English.
  ASSERT_EQ(checker.GetDictionaries()[0].m_language.str(), u"de_DE");
  EXPECT_EQ(apptest::UpdateCommand(*edit, CRKSpellEdit::kCmdDictionaryFirst + 1).checked, 1);
  EXPECT_EQ(apptest::UpdateCommand(*edit, CRKSpellEdit::kCmdDictionaryFirst).checked, 0);
  const unsigned checks = speller.GetCheckCount();
  // Chooses German. The current dictionary, the stored language and the menu's check mark all have
  // to follow.
  edit->SendMessage(WM_COMMAND, CRKSpellEdit::kCmdDictionaryFirst, 0);
  EXPECT_EQ(checker.GetCurrentDicLanguage().str(), u"de_DE");
  EXPECT_EQ(rig.program.App().GetWantedSpellingLanguage().str(), u"de_DE") << "stored";
  EXPECT_EQ(apptest::UpdateCommand(*edit, CRKSpellEdit::kCmdDictionaryFirst).checked, 1);
  ASSERT_TRUE(CompleteWaitForCheck(speller, checks)) << "and checks again";
  EXPECT_EQ(speller.GetMisspelledWords().size(), 2u) << "go and now, with the other dictionary (tset is the user's)";
}

TEST(VXPropertyGridAutoCompleteEdit, WithCheckingAsYouTypeOffNoCheckRuns) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"go"});
  ASSERT_TRUE(rig.ready);
  rig.WriteDictionary("en_US", kCompleteWords, 7);
  // Switched off before the edit opens, because opening it would otherwise start a check.
  rig.program.Setting(CAppSettings::ePrefSpellingAuto)->SetBool(false);
  AcEdit* edit = rig.Open(1, u"go tset now", 11);
  ASSERT_TRUE(edit);
  EXPECT_FALSE(rig.TimerArmed(AcEdit::kTimerSpell)) << "nothing armed, so nothing will ever check";
  edit->SendMessage(WM_CHAR, u'x', 1);
  EXPECT_FALSE(rig.TimerArmed(AcEdit::kTimerSpell));
  // Not even the check that usually follows the opening has run.
  EXPECT_EQ(edit->GetSpeller()->GetCheckCount(), 0u);
}

TEST(VXPropertyGridAutoCompleteEdit, LeavingTheEditOrItsWindowHidesTheListAndResizingMovesIt) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"blue", u"green", u"grey"});
  ASSERT_TRUE(rig.ready);
  AcEdit* edit = rig.Open(1, u"gr", 2);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(rig.WaitForListShown());

  CRect place;
  edit->GetWindowRect(&place);
  // The move below takes coordinates of the edit's parent, the grid's view, so the screen
  // rectangle is converted first.
  rig.grid.GetGridView().ScreenToClient(&place);
  place.OffsetRect(30, 10);
  // The edit also grows by 6 pixels, so the list must follow its bottom edge and not just its
  // shift.
  place.bottom += 6;
  edit->MoveWindow(&place);
  CRect editRect, listRect;
  edit->GetWindowRect(&editRect);
  edit->GetList()->GetWindowRect(&listRect);
  // The list is found in its new place without pumping, so it moved along with the edit.
  EXPECT_EQ(listRect.TopLeft(), CPoint(editRect.left, editRect.bottom)) << "the list follows the edit";

  edit->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(edit->IsListShown());
  EXPECT_FALSE(edit->GetList()->IsWindowVisible());
  EXPECT_EQ(rig.grid.GetInplaceEdit(), edit) << "the edit stays open";

  // Typing on brings the list back after it was hidden, which the focus check below needs.
  rig.Place(u"gre", 3);
  ASSERT_TRUE(rig.WaitForListShown());
  // The focus going anywhere but into the list ends the edit as ever.
  rig.program.HostWindow().SetFocus();
  EXPECT_EQ(rig.grid.GetInplaceEdit(), nullptr);
  EXPECT_FALSE(edit->IsListShown());
  // What was typed is committed and not completed to one of the offered words.
  EXPECT_EQ(gridtest::GridUtf8(rig.grid.FindItemByID(1)->GetValue()), "gre") << "committed";
}

TEST(VXPropertyGridAutoCompleteEdit, EntriesAreDrawnByTheirKindAndSelection) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"grey", u"ogre"});
  ASSERT_TRUE(rig.ready);
  AcEdit* edit = rig.Open(1, u"gr", 2);
  ASSERT_TRUE(edit);
  // One entry of each kind; the cases below pick them by index, so the order is made sure of
  // first.
  ASSERT_EQ(rig.Entries(), (std::vector<std::string>{"grey:1", "ogre:0"}));
  const struct Case {
    const char* what;
    int entry;
    UINT state;
    int back, text;
  } cases[] = {
      {"a word that begins with the typed one", 0, 0, COLOR_WINDOW, COLOR_WINDOWTEXT},
      {"a word that only contains it", 1, 0, COLOR_WINDOW, COLOR_GRAYTEXT},
      {"a selected entry", 1, ODS_SELECTED, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::DibCanvas canvas(120, 20);
    // A colour that no case looks for, so a pixel that matches must have been drawn by the list.
    canvas.Fill(RGB(1, 2, 3));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = static_cast<UINT>(c.entry);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = canvas.Dc();
    item.rcItem = CRect(0, 0, 120, 20);
    // Called directly with a hand-made item, so the drawing is tested without the list painting
    // itself.
    edit->GetList()->DrawItem(&item);
    // The upper right corner lies clear of the short word and shows the background.
    EXPECT_EQ(canvas.At(119, 0), ::GetSysColor(c.back));
    int text = 0, textNearEdge = 0;
    // Counts pixels of exactly the text colour, those left of the indent apart from the rest.
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        if (canvas.At(x, y) == ::GetSysColor(c.text)) ++(x < AcEdit::kEntryIndent ? textNearEdge : text);
    EXPECT_GT(text, 5) << "the word in its colour";
    EXPECT_EQ(textNearEdge, 0) << "clear of the left edge";
  }
}

TEST(VXPropertyGridAutoCompleteEdit, TheContextMenuOverAMisspeltWordIsTheSpellingMenuAndEditsThisText) {
  if (!testsupport::InFreshProcess()) return;
  CompleteRig rig({u"go"});
  ASSERT_TRUE(rig.ready);
  rig.WriteDictionary("en_US", kCompleteWords, 7);
  AcEdit* edit = rig.Open(1, u"go tset now", 11);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(CompleteWaitForCheck(*edit->GetSpeller(), 0));
  const auto openAt = [&](int index) {
    CPoint at = edit->PosFromChar(UINT(index));
    at.Offset(2, 2);
    // The menu message carries screen coordinates, while the character's position is in the edit's
    // own.
    edit->ClientToScreen(&at);
    edit->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit->m_hWnd), MAKELPARAM(at.x, at.y));
  };
  {
    // The answer 0 closes the menu without choosing. The block ends this answer before the next
    // one is set up.
    plat::ui::PopupMenuAnswerForTesting dismissed(0);
    openAt(0);
    ASSERT_EQ(dismissed.Shown().size(), 1u);
    ASSERT_FALSE(dismissed.Shown()[0].empty());
    EXPECT_EQ(plat::ToUtf8(dismissed.Shown()[0].front().text), "&Undo") << "the edit's own menu over a correct word";
  }
  // Answers the next menu with the first suggestion, as if the user had picked it.
  plat::ui::PopupMenuAnswerForTesting chosen(CRKSpellEdit::kCmdSuggestionFirst);
  openAt(4);
  ASSERT_EQ(chosen.Shown().size(), 1u);
  ASSERT_FALSE(chosen.Shown()[0].empty());
  EXPECT_EQ(plat::ToUtf8(chosen.Shown()[0].front().text), "test") << "the spelling menu over \"tset\"";
  // The wait pumps messages, so it does not matter whether the chosen command arrives at once or
  // is posted.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Text() == u"go test now"; })) << "the suggestion in this edit";
  EXPECT_EQ(rig.grid.GetInplaceEdit(), edit) << "still editing";
}
