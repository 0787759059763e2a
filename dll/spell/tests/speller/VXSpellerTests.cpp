// The speller of an edit control: which runs of a text are words to check,
// the misspelled words of a real (headless) edit with a dictionary the test
// writes, the word under a point with its suggestions, and the squiggles
// drawn only under the misspelled words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/WinGdi.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/WinCtrls.h"
#include "win32/TextConv.h"

namespace {

std::vector<std::u16string> SpellerTestWords(const std::u16string& text) {
  std::vector<std::u16string> out;
  for (const auto& w : VXSpeller::FindWords(CString(text))) out.push_back(text.substr(size_t(w.pos), size_t(w.length)));
  return out;
}

// A dictionary of a few words, loaded.
void SpellerTestLoad(const testsupport::TestFolder& folder, VXHunspell& checker) {
  folder.Write("xx.aff", "SET UTF-8\nTRY estaihn\n");
  folder.Write("xx.dic", "5\nthis\nis\na\ntest\nhouse\n");
  ASSERT_TRUE(checker.Open(CString(folder.Win(u"xx.aff")), CString(folder.Win(u"xx.dic"))));
}

class SpellerTestEdit {
 public:
  explicit SpellerTestEdit(const char16_t* text) {
    parent_.CreateEx(0, nullptr, u"speller test", WS_POPUP, CRect(0, 0, 400, 60), nullptr, 0);
    edit_.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 40), &parent_, 1);
    edit_.SetWindowText(text);
  }
  ~SpellerTestEdit() {
    edit_.DestroyWindow();
    parent_.DestroyWindow();
  }
  CEdit& Edit() { return edit_; }

 private:
  CWnd parent_;
  CEdit edit_;
};

}  // namespace

TEST(VXSpeller, WordsAreRunsOfLettersWithApostrophesInside) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"", {}},
      {u"one two,three", {u"one", u"two", u"three"}},
      {u"don't 'quoted' it\u2019s", {u"don't", u"quoted", u"it\u2019s"}},
      {u"rock'n'roll isn't'", {u"rock'n'roll", u"isn't"}},
      {u"R2D2 room 101 x1", {u"room"}},  // runs with digits are not checked
      {u"Stra\u00dfe na\u0308ive", {u"Stra\u00dfe", u"na\u0308ive"}},  // a combining mark stays in its word
      {u"\U0001D400bc d", {u"\U0001D400bc", u"d"}},                   // a letter beyond the BMP
      {u"semi-colon; e-mail", {u"semi", u"colon", u"e", u"mail"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpellerTestWords(c.text), c.words) << plat::ToUtf8(c.text);
}

TEST(VXSpeller, MarksTheMisspelledWordsOfTheEditAndSuggestsForTheOneUnderAPoint) {
  testsupport::TestFolder folder;
  VXHunspell checker(nullptr);
  SpellerTestLoad(folder, checker);
  SpellerTestEdit window(u"this is a tset housee");
  VXSpeller speller(&window.Edit(), &checker);
  EXPECT_FALSE(speller.HasMisspelledWords());
  speller.Spellcheck(0);
  ASSERT_EQ(speller.GetMisspelledWords().size(), 2u);
  EXPECT_EQ(speller.GetMisspelledWords()[0].pos, 10);
  EXPECT_EQ(speller.GetMisspelledWords()[1].pos, 15);

  const CPoint onTset = window.Edit().PosFromChar(11);
  ASSERT_TRUE(speller.GetWordSuggestions(onTset, 20));
  EXPECT_EQ(speller.GetWordPos(), 10);
  EXPECT_EQ(speller.GetWord().str(), u"tset");
  ASSERT_FALSE(speller.GetSuggestions().empty());
  EXPECT_EQ(speller.GetSuggestions().front().str(), u"test");
  EXPECT_TRUE(speller.GetWordSuggestions(onTset, 0));
  EXPECT_TRUE(speller.GetSuggestions().empty()) << "no more than asked for";

  EXPECT_FALSE(speller.GetWordSuggestions(window.Edit().PosFromChar(5), 20)) << "a correct word";
  EXPECT_EQ(speller.GetWordPos(), -1);
  EXPECT_TRUE(speller.GetWord().IsEmpty());

  window.Edit().SetWindowText(u"this is a test");
  speller.Spellcheck(0);
  EXPECT_FALSE(speller.HasMisspelledWords());
  EXPECT_EQ(speller.GetCheckCount(), 2u);
}

TEST(VXSpeller, WithoutALoadedDictionaryNothingIsMisspelled) {
  VXHunspell checker(nullptr);
  SpellerTestEdit window(u"qwrtz");
  VXSpeller speller(&window.Edit(), &checker);
  speller.Spellcheck(0);
  EXPECT_FALSE(speller.HasMisspelledWords());
  VXSpeller unbound(&window.Edit(), nullptr);
  unbound.Spellcheck(0);
  EXPECT_FALSE(unbound.HasMisspelledWords());
}

TEST(VXSpeller, SquigglesLieUnderTheMisspelledWordsOnly) {
  testsupport::TestFolder folder;
  VXHunspell checker(nullptr);
  SpellerTestLoad(folder, checker);
  SpellerTestEdit window(u"this tset is a house");
  VXSpeller speller(&window.Edit(), &checker);
  speller.Spellcheck(0);
  ASSERT_EQ(speller.GetMisspelledWords().size(), 1u);

  testsupport::DibCanvas canvas(400, 40);
  ASSERT_TRUE(canvas.Valid());
  speller.DrawDrawSquiglies(canvas.Dc());

  const int wordLeft = window.Edit().PosFromChar(5).x, wordEnd = window.Edit().PosFromChar(9).x;
  int inside = 0, outside = 0;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      if (canvas.At(x, y) == VXSpeller::kSquiggleColor) (x >= wordLeft && x < wordEnd ? inside : outside)++;
  EXPECT_GE(inside, wordEnd - wordLeft - 1) << "a squiggle all along the word";
  EXPECT_EQ(outside, 0);
}
