// Keyword histories: the recent and favourite lists, the thesaurus's named
// histories, and their stream byte for byte, with extra and cut-short lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"

namespace {

using namespace thesaurustest;
using SHistory = VXThesaurus::SHistory;
using SHistoryItem = VXThesaurus::SHistoryItem;

// Tests keyword histories at three depths: SHistory alone, a Thesaurus that holds them by name,
// and the thesaurus.history setting they are stored in. The stream tests build the bytes by hand
// with HistoryStream, put them in the settings, open a thesaurus on them and compare its lists or
// the bytes stored after Close. Item and HistoryKeywords keep the first two groups short by making
// items and turning lists into plain strings.
SHistoryItem Item(const char16_t* lang, const char16_t* keyword, const char16_t* id = u"I") {
  return SHistoryItem(VXLangString(lang, keyword), 7, 9, id);
}

std::vector<std::string> HistoryKeywords(const std::vector<SHistoryItem>& items) {
  std::vector<std::string> out;
  for (const SHistoryItem& i : items) out.push_back(U8(i.Keyword.LangID()) + ":" + U8(i.Keyword.Value()));
  return out;
}

TEST(VXThesaurusHistories, RecentKeywordsComeNewestFirstWithoutRepeatsAndAtMostFifty) {
  SHistory history(u"VKW");
  history.AddRecent(Item(u"en", u"Dog"));
  history.AddRecent(Item(u"en", u"Cat"));
  history.AddRecent(Item(u"en", u"DOG"));  // the same keyword in other case replaces it
  // Bound by reference, so the checks after the sixty further adds see the changed list.
  const std::vector<SHistoryItem>& recent = history.Items[SHistory::eItemRecent];
  EXPECT_EQ(HistoryKeywords(recent), std::vector<std::string>({"en:DOG", "en:Cat"}));
  EXPECT_EQ(recent[0].Order, 0);
  EXPECT_EQ(recent[1].Order, 1);
  // Item passes 7 and 9 as its two numbers; the zeros show that AddRecent sets its own values
  // instead of keeping them.
  EXPECT_EQ(recent[0].Number, 0);
  for (int i = 0; i < 60; ++i) {
    CString keyword;
    keyword.Format(u"k%d", i);
    history.AddRecent(Item(u"en", keyword.GetString()));
  }
  // DOG, Cat and sixty more make 62; the twelve oldest drop out (DOG, Cat and k0 to k9), which
  // leaves k59 down to k10.
  ASSERT_EQ(recent.size(), 50u);
  EXPECT_EQ(U8(recent[0].Keyword.Value()), "k59");
  EXPECT_EQ(U8(recent[49].Keyword.Value()), "k10");
  EXPECT_EQ(recent[49].Order, 49);
  EXPECT_TRUE(history.Items[0].empty());
}

TEST(VXThesaurusHistories, FavouritesAreUnlimitedAndKeptInLanguageThenKeywordOrder) {
  SHistory history(u"VKW");
  for (const char16_t* keyword : {u"Zebra", u"apple", u"Mango"}) history.AddFavorite(Item(u"en", keyword));
  history.AddFavorite(Item(u"de", u"Zug"));
  for (int i = 0; i < 60; ++i) {
    CString keyword;
    keyword.Format(u"f%d", i);
    history.AddFavorite(Item(u"fr", keyword.GetString()));
  }
  const std::vector<SHistoryItem>& favorites = history.Items[SHistory::eItemFavorite];
  // 3 + 1 + 60 = 64, well past the fifty at which the recent list stops.
  EXPECT_EQ(favorites.size(), 64u);
  // Language decides first, so de:Zug leads. Within "en" capitals sort before small letters, which
  // puts Zebra ahead of apple.
  EXPECT_EQ(HistoryKeywords({favorites.begin(), favorites.begin() + 4}),
            std::vector<std::string>({"de:Zug", "en:Mango", "en:Zebra", "en:apple"}));  // the "C" locale's collation
  // Language and keyword pick the item, both without regard to case; the differing id doesn't
  // prevent the removal.
  history.RemoveFavorite(Item(u"EN", u"MANGO", u"other id"));
  EXPECT_EQ(favorites.size(), 63u);
  EXPECT_EQ(U8(favorites[1].Keyword.Value()), "Zebra");
  // The argument is a set of bits: the recent bit alone leaves the favourites, and both together
  // empty both lists.
  history.Clear(SHistory::eItemRecent);
  EXPECT_EQ(favorites.size(), 63u);
  history.Clear(SHistory::eItemRecent | SHistory::eItemFavorite);
  EXPECT_TRUE(favorites.empty());
}

TEST(VXThesaurusHistories, GetFiltersByLanguageCreatesOnAskingAndDeleteAlwaysMarks) {
  Thesaurus thesaurus;
  // The entry's id is also the history's name, which is how a request by tag 4 reaches the history
  // "VKW".
  thesaurus.Entries() = {Entry(u"VKW", u"Keywords", {}, {4})};
  SHistory history(u"VKW");
  history.AddRecent(Item(u"en", u"Dog"));
  history.AddRecent(Item(u"", u"Neutral"));
  history.AddRecent(Item(u"de", u"Hund"));
  thesaurus.SetHistory(history);

  SHistory got;
  ASSERT_TRUE(thesaurus.GetHistory(4u, got, CString(u"en"), false));
  // Newest first the list is Hund, Neutral, Dog. Asking for "en" drops the German item but keeps
  // the one without a language.
  EXPECT_EQ(HistoryKeywords(got.Items[SHistory::eItemRecent]), std::vector<std::string>({":Neutral", "en:Dog"}));
  ASSERT_TRUE(thesaurus.GetHistory(CString(u"VKW"), got, CString(), false));
  // An empty language filters nothing out.
  EXPECT_EQ(got.Items[SHistory::eItemRecent].size(), 3u);
  // Even with creation asked for this fails, because without an entry there is no name to create a
  // history under.
  EXPECT_FALSE(thesaurus.GetHistory(5u, got, CString(), true));  // no entry serves the tag

  EXPECT_FALSE(thesaurus.GetHistory(CString(u"NEW"), got, CString(), false));
  // Dirties the output on purpose, so the empty list below proves that GetHistory replaces what
  // the caller passed in.
  got.AddRecent(Item(u"en", u"stale"));
  ASSERT_TRUE(thesaurus.GetHistory(CString(u"NEW"), got, CString(), true));
  EXPECT_EQ(U8(got.Name), "NEW");
  EXPECT_TRUE(got.Items[SHistory::eItemRecent].empty());
  // Succeeds without the create flag, so the call before it had kept the new history in the
  // thesaurus.
  EXPECT_TRUE(thesaurus.GetHistory(CString(u"NEW"), got, CString(), false));

  EXPECT_TRUE(thesaurus.DeleteHistory(CString(u"NEW")));
  EXPECT_FALSE(thesaurus.GetHistory(CString(u"NEW"), got, CString(), false));
  // True for an unknown name as well, so the result doesn't tell whether a history was there.
  EXPECT_TRUE(thesaurus.DeleteHistory(CString(u"never there")));
}

// One history "H" with a recent item and a favourite, and the given number
// of extra (fourth and later) lists of one item each.
Bytes HistoryStream(int extraLists, bool secondRecord) {
  // A 16-bit 1 opens the stream and each record, list and item. A 32-bit count precedes the
  // records, the lists of a record and the items of a list.
  Bytes b;
  b.W16(1).U32(secondRecord ? 2 : 1);
  b.W16(1).Str(u"H").U32(3 + extraLists);
  b.W16(1).U32(0);
  b.W16(1).U32(1).W16(1).Str(u"R1").Lang(u"en", u"Dog").U32(0).U32(0);
  // The last number is signed: -2 is written as 0xFFFFFFFE and has to read back as -2.
  b.W16(1).U32(1).W16(1).Str(u"F1").Lang(u"de", u"Katze").U32(5).U32(uint32_t(-2));
  for (int i = 0; i < extraLists; ++i) b.W16(1).U32(1).W16(1).Str(u"X").Lang(u"en", u"Extra").U32(1).U32(1);
  if (secondRecord) b.W16(1).Str(u"Second").U32(3).W16(1).U32(0).W16(1).U32(0).W16(1).U32(0);
  return b;
}

class ThesaurusHistoryStream : public ::testing::Test {
 protected:
  // The helpers below go through the settings store, so it must be attached first. A failed
  // assertion here makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(Engine().Settings()->Attach(&Engine().DB(), u"dbset")); }
  CRKEngine5& Engine() { return db_.Engine(); }
  void PutHistories(const std::string& bytes) {
    CRKMemFile file = MemFile(bytes);
    ASSERT_TRUE(Engine().Settings()->SetFileU(u"thesaurus.history", &file));
  }
  std::string StoredHistories() {
    CRKMemFile file(false, 4096, 4096);
    return Engine().Settings()->GetFileU(u"thesaurus.history", &file) ? ReadAll(file) : std::string("<none>");
  }
  std::vector<std::string> Names(Thesaurus& thesaurus, const char16_t* name, int list) {
    SHistory history;
    if (!thesaurus.GetHistory(CString(name), history, CString(), false)) return {"<none>"};
    std::vector<std::string> out;
    for (const SHistoryItem& i : history.Items[list])
      out.push_back(U8(i.ID) + "/" + U8(i.Keyword.Value()) + "/" + std::to_string(i.Number) + "/" +
                    std::to_string(i.Order));
    return out;
  }
  sfvtest::SFVDatabase db_;
};

TEST_F(ThesaurusHistoryStream, TheStreamReadsAndWritesByteForByte) {
  PutHistories(HistoryStream(0, false).data);
  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  ASSERT_EQ(thesaurus.Open(), 10001u);
  EXPECT_EQ(Names(thesaurus, u"H", 1), std::vector<std::string>({"R1/Dog/0/0"}));
  EXPECT_EQ(Names(thesaurus, u"H", 2), std::vector<std::string>({"F1/Katze/5/-2"}));
  // A change makes Close write every history back in the same form.
  thesaurus.SetHistory(SHistory(u"Second"));
  ASSERT_EQ(thesaurus.Close(), 10001u);
  // H comes out as it was read, followed by the new history with its three empty lists.
  EXPECT_EQ(StoredHistories(), HistoryStream(0, true).data);
}

TEST_F(ThesaurusHistoryStream, ListsBeyondTheThirdAreReadPastSoTheNextRecordStaysInStep) {
  PutHistories(HistoryStream(2, true).data);
  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  ASSERT_EQ(thesaurus.Open(), 10001u);
  EXPECT_EQ(Names(thesaurus, u"H", 2), std::vector<std::string>({"F1/Katze/5/-2"}));
  EXPECT_TRUE(Names(thesaurus, u"Second", 1).empty());
}

TEST_F(ThesaurusHistoryStream, AHistoryStreamCutShortKeepsTheRecordsReadAndWritesNothing) {
  const std::string whole = HistoryStream(0, true).data;
  // The two streams differ before this point only in the record count, which has a fixed width, so
  // this is also where H ends in the longer one.
  const size_t firstEnd = HistoryStream(0, false).data.size();
  for (size_t cut = 1; cut < whole.size(); cut += 3) {
    PutHistories(whole.substr(0, cut));
    // A new thesaurus for each cut, so nothing read in an earlier round can satisfy the checks.
    Thesaurus thesaurus(&Engine(), true);
    EXPECT_NE(thesaurus.Open(), 10001u) << cut;
    const bool firstRead = cut >= firstEnd;
    EXPECT_EQ(Names(thesaurus, u"H", 2).size() == 1 && Names(thesaurus, u"H", 2)[0] != "<none>", firstRead) << cut;
    EXPECT_EQ(thesaurus.Close(), 10001u);
    // Close succeeds but must leave the bytes alone: writing back the records read would lose
    // whatever followed them.
    EXPECT_EQ(StoredHistories(), whole.substr(0, cut)) << cut;
  }
}

TEST_F(ThesaurusHistoryStream, CreatingAHistoryStoresItAtOnceAndRaisesTheEvent) {
  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  ASSERT_EQ(thesaurus.Create(), 10001u);
  db_.Queue().Forget();
  EXPECT_TRUE(thesaurus.CreateHistory(CString(u"VKW")));
  Bytes expected;
  expected.W16(1).U32(1).W16(1).Str(u"VKW").U32(3).W16(1).U32(0).W16(1).U32(0).W16(1).U32(0);
  // Close has not been called yet, so CreateHistory itself must have done the storing.
  EXPECT_EQ(StoredHistories(), expected.data);
  // Needed beside the loop below, which would pass with no events at all.
  EXPECT_FALSE(db_.Events(5000).empty());
  for (const auto& e : db_.Events(5000)) EXPECT_EQ(e.code, 4u);
}

}  // namespace
