// The spell checker on dictionaries these tests write and on Debian's own:
// the folder's list, exact words and suggestions in a dictionary's own
// encoding (UTF-16 at our side, Latin-1 and UTF-8 at Hunspell's), words the
// encoding cannot hold, and the user dictionary across objects and processes,
// written aside and renamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "spell/VXHunspell.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// A dictionary of these words (each a line of the .dic file, in the
// encoding's bytes) with a "SET" line naming the encoding.
void HunspellTestWriteDic(const testsupport::TestFolder& folder, const std::string& code, const std::string& set,
                          const std::vector<std::string>& words) {
  folder.Write(code + ".aff", "SET " + set + "\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n");
  std::string dic = std::to_string(words.size()) + "\n";
  for (const auto& w : words) dic += w + "\n";
  folder.Write(code + ".dic", dic);
}

std::vector<std::u16string> HunspellTestTexts(const std::vector<CString>& list) {
  std::vector<std::u16string> out;
  for (const auto& s : list) out.push_back(s.str());
  return out;
}

const VXHunspellDic* HunspellTestFind(const VXHunspell& speller, const char16_t* code) {
  for (const auto& d : speller.GetDictionaries())
    if (d.m_language.str() == code) return &d;
  return nullptr;
}

}  // namespace

TEST(VXHunspell, TheFolderListsEachAffixFileWithItsDictionaryOrderedByCode) {
  testsupport::TestFolder folder;
  HunspellTestWriteDic(folder, "de_DE", "UTF-8", {"Haus"});
  HunspellTestWriteDic(folder, "de_CH", "UTF-8", {"Haus"});
  folder.Write("fr_FR.aff", "SET UTF-8\n");  // no dictionary beside it
  folder.Write("README.dic", "1\nx\n");      // no affix file beside it
  VXHunspell speller(nullptr);
  ASSERT_EQ(speller.ParseDicFolder(CString(folder.Win())), 2);
  const auto& list = speller.GetDictionaries();
  EXPECT_EQ(list[0].m_language.str(), u"de_CH");
  EXPECT_EQ(list[1].m_language.str(), u"de_DE");
  EXPECT_EQ(list[1].m_dicFile.str(), folder.Win(u"de_DE.dic"));
  EXPECT_EQ(list[1].m_affFile.str(), folder.Win(u"de_DE.aff"));

  EXPECT_EQ(speller.ParseDicFolder(CString(folder.Win(u"missing"))), 0);
  EXPECT_TRUE(speller.GetDictionaries().empty()) << "a second parse replaces the list";
}

TEST(VXHunspell, NothingIsKnownBeforeADictionaryIsLoaded) {
  VXHunspell speller(nullptr);
  EXPECT_FALSE(speller.IsReady());
  EXPECT_FALSE(speller.Spell(u"house"));
  EXPECT_TRUE(speller.Suggest(u"huose").empty());
  EXPECT_FALSE(speller.Open(u"C:\\no\\such.aff", u"C:\\no\\such.dic"));
  EXPECT_FALSE(speller.IsReady());
  EXPECT_TRUE(speller.GetLoadedDicPath().IsEmpty());
}

TEST(VXHunspell, WordsReachEachDictionaryInItsOwnEncoding) {
  testsupport::TestFolder folder;
  // The same words in Latin-1 bytes and in UTF-8 bytes.
  HunspellTestWriteDic(folder, "xx_LATIN", "ISO8859-1", {"caf\xE9", "Stra\xDF" "e", "house"});
  HunspellTestWriteDic(folder, "xx_UTF", "UTF-8", {"caf\xC3\xA9", "Stra\xC3\x9F" "e", "house"});
  struct Case {
    const char16_t* code;
  } cases[] = {{u"xx_LATIN"}, {u"xx_UTF"}};
  VXHunspell speller(nullptr);
  ASSERT_EQ(speller.ParseDicFolder(CString(folder.Win())), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.code));
    const VXHunspellDic* dic = HunspellTestFind(speller, c.code);
    ASSERT_NE(dic, nullptr);
    ASSERT_TRUE(speller.SwitchDic(*dic));
    EXPECT_TRUE(speller.IsReady());
    EXPECT_EQ(speller.GetCurrentDicLanguage().str(), c.code);
    EXPECT_EQ(speller.GetLoadedDicPath().str(), dic->m_dicFile.str());
    EXPECT_TRUE(speller.Spell(u"caf\u00e9"));
    EXPECT_TRUE(speller.Spell(u"Stra\u00dfe"));
    EXPECT_FALSE(speller.Spell(u"cafe"));
    const auto suggestions = HunspellTestTexts(speller.Suggest(u"cafe"));
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), u"caf\u00e9"), suggestions.end());
  }
}

TEST(VXHunspell, AWordTheEncodingCannotHoldIsNotKnown) {
  testsupport::TestFolder folder;
  HunspellTestWriteDic(folder, "xx_LATIN", "ISO8859-1", {"house", "?"});
  VXHunspell speller(nullptr);
  ASSERT_TRUE(speller.Open(CString(folder.Win(u"xx_LATIN.aff")), CString(folder.Win(u"xx_LATIN.dic"))));
  // Greek letters have no Latin-1 form; a replaced form ("?????") would be a word of its own.
  EXPECT_FALSE(speller.Spell(u"\u03bb\u03cc\u03b3\u03bf\u03c2"));
  EXPECT_TRUE(speller.Suggest(u"\u03bb\u03cc\u03b3\u03bf\u03c2").empty());
  EXPECT_TRUE(speller.Spell(u"house"));
}

TEST(VXHunspell, DebiansDictionariesCheckAndSuggest) {
  VXHunspell speller(nullptr);
  ASSERT_GE(speller.ParseDicFolder(u"C:\\usr\\share\\hunspell"), 2);
  struct Case {
    const char16_t* code;
    const char16_t* known;
    const char16_t* typo;
    const char16_t* suggested;
  } cases[] = {
      {u"en_US", u"color", u"teh", u"the"},
      {u"de_DE", u"Stra\u00dfe", u"Strase", u"Stra\u00dfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.code));
    const VXHunspellDic* dic = HunspellTestFind(speller, c.code);
    ASSERT_NE(dic, nullptr);
    ASSERT_TRUE(speller.SwitchDic(*dic));
    EXPECT_TRUE(speller.Spell(c.known));
    EXPECT_FALSE(speller.Spell(c.typo));
    const auto suggestions = HunspellTestTexts(speller.Suggest(c.typo));
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), c.suggested), suggestions.end());
  }
}

TEST(VXHunspell, AWordAddedInOneProcessIsKnownInTheNextUnderEveryDictionary) {
  testsupport::TestFolder folder;
  HunspellTestWriteDic(folder, "xx_LATIN", "ISO8859-1", {"house"});
  HunspellTestWriteDic(folder, "xx_UTF", "UTF-8", {"house"});
  const CString userDic(folder.Win(u"user.dic"));
  const CString aff(folder.Win(u"xx_UTF.aff")), dic(folder.Win(u"xx_UTF.dic"));

  const testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    VXHunspell speller(nullptr);
    if (!speller.Open(aff, dic) || !speller.CreateCustomDictionary(userDic)) return 1;
    if (!speller.CustomDictionaryAddWord(u"Orvidaesque") || !speller.CustomDictionaryAddWord(u"na\u00efvet\u00e9x"))
      return 2;
    out = speller.Spell(u"Orvidaesque") ? "known" : "unknown";
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out, "known") << "an added word is known at once";

  VXHunspell speller(nullptr);
  ASSERT_EQ(speller.ParseDicFolder(CString(folder.Win())), 2);
  ASSERT_TRUE(speller.SwitchDic(*HunspellTestFind(speller, u"xx_UTF")));
  EXPECT_FALSE(speller.Spell(u"Orvidaesque"));
  ASSERT_TRUE(speller.LoadCustomDictionary(userDic));
  EXPECT_TRUE(speller.Spell(u"Orvidaesque"));
  EXPECT_TRUE(speller.Spell(u"na\u00efvet\u00e9x"));
  ASSERT_TRUE(speller.SwitchDic(*HunspellTestFind(speller, u"xx_LATIN")));
  EXPECT_TRUE(speller.Spell(u"Orvidaesque")) << "the user's words stay known under another dictionary";
  EXPECT_TRUE(speller.Spell(u"na\u00efvet\u00e9x")) << "and reach it in its encoding";

  // Written aside and renamed: only the dictionary files and the user dictionary remain.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.Posix())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"user.dic", "xx_LATIN.aff", "xx_LATIN.dic", "xx_UTF.aff", "xx_UTF.dic"}));
  EXPECT_EQ(folder.Read("user.dic"), "Orvidaesque\nna\xC3\xAFvet\xC3\xA9x\n");
}

TEST(VXHunspell, TheUserDictionaryRefusesWhatItCannotKeep) {
  testsupport::TestFolder folder;
  VXHunspell speller(nullptr);
  EXPECT_FALSE(speller.CustomDictionaryAddWord(u"word")) << "no user dictionary yet";
  EXPECT_FALSE(speller.LoadCustomDictionary(CString(folder.Win(u"missing.dic"))));
  EXPECT_FALSE(speller.CreateCustomDictionary(CString(folder.Win(u"no\\folder\\user.dic"))));
  ASSERT_TRUE(speller.CreateCustomDictionary(CString(folder.Win(u"user.dic"))));
  EXPECT_TRUE(folder.Exists("user.dic"));
  EXPECT_FALSE(speller.CustomDictionaryAddWord(u"two\nwords"));
  EXPECT_FALSE(speller.CustomDictionaryAddWord(u""));
  EXPECT_TRUE(speller.CustomDictionaryAddWord(u"one"));
  EXPECT_TRUE(speller.CustomDictionaryAddWord(u"one"));
  EXPECT_EQ(folder.Read("user.dic"), "one\n") << "a word is kept once";
}

TEST(VXHunspell, AnotherUserDictionaryTakesBackOnlyTheWordsTheFirstTaught) {
  testsupport::TestFolder folder;
  HunspellTestWriteDic(folder, "xx_UTF", "UTF-8", {"house"});
  folder.Write("first.dic", "house\nOrvidaesque\n");
  folder.Write("second.dic", "Quelltarish\n");
  VXHunspell speller(nullptr);
  ASSERT_TRUE(speller.Open(CString(folder.Win(u"xx_UTF.aff")), CString(folder.Win(u"xx_UTF.dic"))));
  ASSERT_TRUE(speller.LoadCustomDictionary(CString(folder.Win(u"first.dic"))));
  EXPECT_TRUE(speller.Spell(u"Orvidaesque"));
  ASSERT_TRUE(speller.LoadCustomDictionary(CString(folder.Win(u"second.dic"))));
  EXPECT_FALSE(speller.Spell(u"Orvidaesque"));
  EXPECT_TRUE(speller.Spell(u"Quelltarish"));
  EXPECT_TRUE(speller.Spell(u"house")) << "the dictionary's own word, also in the first user dictionary, stays";
}
