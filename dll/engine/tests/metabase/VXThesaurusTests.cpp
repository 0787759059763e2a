/*
 * Checks the thesaurus records as plain values: defaults, copying, moving, comparison and
 * ordering, with no stream or database involved. Two builders supply a filled element and an entry
 * that contains it, and the tests copy or move these and then look at both sides. Objects that
 * were moved from are read deliberately, because what they keep is part of the behaviour tested:
 * ids and numbers stay, lists are emptied. The last test covers a thesaurus made without an engine
 * and its keyword lock.
 */
#include "engine/metabase/VXThesaurus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>

#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

using Thesaurus = VXThesaurus;

// Gives each field of the outer element a value other than its default, so a field lost in a copy
// or move can be seen. The child, one level down, has only an id and a name and serves the checks
// for deep copies.
Thesaurus::SElement ThesaurusElementSample() {
  Thesaurus::SElement e;
  e.EntryID = u"E1";
  e.ParentID = u"P1";
  e.ID = u"X1";
  e.Key = u"k";
  Thesaurus::SValue name;
  name.LangID() = u"en";
  name.Value() = u"Dog";
  name.Desc = u"An animal";
  e.Names = {name};
  e.Synonyms = {VXLangString(u"en", u"Hound")};
  Thesaurus::SElement child;
  child.ID = u"C1";
  child.Names = {name};
  e.Elements = {child};
  e.SortType = Thesaurus::eSortSmart;
  e.Flags = Thesaurus::SElement::eFlagExcluded;
  return e;
}

// Wraps the sample element in an entry, so names can be reached at two depths: Elements[0] and
// Elements[0].Elements[0]. The sort type differs from the default alphabetical one.
Thesaurus::STEntry ThesaurusEntrySample() {
  Thesaurus::STEntry t;
  t.ID = u"VKW";
  t.MDKeys = {4, 9};
  t.Names = {VXLangString(u"en", u"Keywords")};
  t.Flags = Thesaurus::STEntry::eFlagShowKey;
  t.SortType = Thesaurus::eSortAlphabeticalNoCase;
  t.Elements = {ThesaurusElementSample()};
  return t;
}

TEST(VXThesaurusRecords, DefaultsAreEmptyWithAlphabeticalOrder) {
  const Thesaurus::SElement e;
  EXPECT_EQ(e.SortType, Thesaurus::eSortAlphabetical);
  EXPECT_EQ(int(e.SortType), 10);
  EXPECT_EQ(e.Flags, 0u);
  EXPECT_FALSE(e.Excluded());
  EXPECT_FALSE(e.Group());
  EXPECT_TRUE(e.ID.IsEmpty() && e.Names.empty() && e.Synonyms.empty() && e.Elements.empty());
  const Thesaurus::STEntry t;
  EXPECT_EQ(int(t.SortType), 10);
  EXPECT_EQ(t.Flags, 0u);
  EXPECT_TRUE(t.ID.IsEmpty() && t.MDKeys.empty() && t.Names.empty() && t.Elements.empty());

  Thesaurus::SElement flagged;
  // Two flags are set together to show that each query looks at its own bit: Group is true, and
  // Excluded stays false although the flags are not zero.
  flagged.Flags = Thesaurus::SElement::eFlagGroup | Thesaurus::SElement::eFlagSubElements;
  EXPECT_TRUE(flagged.Group());
  EXPECT_FALSE(flagged.Excluded());

  const Thesaurus::SHistoryItem item;
  EXPECT_TRUE(item.ID.IsEmpty());
  EXPECT_EQ(item.Number, 1);
  EXPECT_EQ(item.Order, 0);
  const Thesaurus::SHistory history;
  EXPECT_TRUE(history.Name.IsEmpty());
  EXPECT_EQ(Thesaurus::SHistory(u"VKW").Name, CString(u"VKW"));
}

TEST(VXThesaurusRecords, CopiesAreDeep) {
  const Thesaurus::STEntry original = ThesaurusEntrySample();
  Thesaurus::STEntry copy(original);
  Thesaurus::STEntry assigned;
  assigned = original;
  // Changes a description two levels down, a name one level down and the md key list of the entry
  // itself. If a copy shared any of these with the original, the checks below would see the
  // change.
  for (Thesaurus::STEntry* t : {&copy, &assigned}) {
    t->Elements[0].Elements[0].Names[0].Desc = u"changed";
    t->Elements[0].Names[0].Value() = u"Cat";
    t->MDKeys.push_back(1);
  }
  EXPECT_EQ(original.Elements[0].Elements[0].Names[0].Desc, CString(u"An animal"));
  EXPECT_EQ(original.Elements[0].Names[0].Value(), CString(u"Dog"));
  EXPECT_EQ(original.MDKeys.size(), 2u);
  EXPECT_EQ(copy.ID, CString(u"VKW"));
  EXPECT_EQ(copy.Elements[0].SortType, Thesaurus::eSortSmart);
  EXPECT_TRUE(copy.Elements[0].Excluded());
}

TEST(VXThesaurusRecords, MovingTakesTheListsAndKeepsIdsAndNumbers) {
  Thesaurus::STEntry source = ThesaurusEntrySample();
  Thesaurus::STEntry moved(std::move(source));
  // The id, sort type and flags are still there after the move, while the lists are empty. Code
  // that reads the id of a moved entry relies on this.
  EXPECT_EQ(source.ID, CString(u"VKW"));
  EXPECT_EQ(source.SortType, Thesaurus::eSortAlphabeticalNoCase);
  EXPECT_EQ(source.Flags, Thesaurus::STEntry::eFlagShowKey);
  EXPECT_TRUE(source.MDKeys.empty() && source.Names.empty() && source.Elements.empty());
  EXPECT_EQ(moved.MDKeys, std::vector<UINT>({4, 9}));
  ASSERT_EQ(moved.Elements.size(), 1u);

  Thesaurus::STEntry assigned;
  assigned = std::move(moved);
  // Move assignment leaves its source in the same state as the move constructor does.
  EXPECT_EQ(moved.ID, CString(u"VKW"));
  EXPECT_TRUE(moved.MDKeys.empty() && moved.Names.empty() && moved.Elements.empty());
  EXPECT_EQ(assigned.Elements[0].Elements[0].ID, CString(u"C1"));

  Thesaurus::SElement e = ThesaurusElementSample();
  Thesaurus::SElement taken(std::move(e));
  EXPECT_EQ(e.ID, CString(u"X1"));
  EXPECT_EQ(e.Key, CString(u"k"));
  EXPECT_EQ(e.SortType, Thesaurus::eSortSmart);
  EXPECT_TRUE(e.Excluded());
  EXPECT_TRUE(e.Names.empty() && e.Synonyms.empty() && e.Elements.empty());
  EXPECT_EQ(taken.Synonyms.size(), 1u);

  // An element may take over one of its own children.
  taken = std::move(taken.Elements[0]);
  // The source was inside the list that the assignment replaces. Its contents have to be taken out
  // before the old list is released, or they would be destroyed halfway.
  EXPECT_EQ(taken.ID, CString(u"C1"));
  EXPECT_TRUE(taken.Elements.empty());
  EXPECT_EQ(taken.Names.size(), 1u);
}

TEST(VXThesaurusRecords, HistoryMovesTakeTheListsAndItemMovesCopy) {
  Thesaurus::SHistory h(u"VKW");
  // Slot 0 is filled like the recent and favourite lists, so the loops over all slots below also
  // show that it is moved and not left out.
  h.Items[0] = {Thesaurus::SHistoryItem(VXLangString(u"", u"zero"), 1, 0)};
  h.Items[Thesaurus::SHistory::eItemRecent] = {Thesaurus::SHistoryItem(VXLangString(u"en", u"a"), 1, 0, u"I1")};
  h.Items[Thesaurus::SHistory::eItemFavorite] = {Thesaurus::SHistoryItem(VXLangString(u"en", u"b"), 1, 0)};
  Thesaurus::SHistory copy(h);
  EXPECT_EQ(copy.Items[0].size(), 1u);
  EXPECT_EQ(copy.Items[1][0].ID, CString(u"I1"));

  Thesaurus::SHistory moved(std::move(h));
  EXPECT_EQ(h.Name, CString(u"VKW"));
  for (const auto& list : h.Items) EXPECT_TRUE(list.empty());
  for (const auto& list : moved.Items) EXPECT_EQ(list.size(), 1u);

  Thesaurus::SHistory assigned;
  assigned = std::move(moved);
  EXPECT_EQ(moved.Name, CString(u"VKW"));
  for (const auto& list : moved.Items) EXPECT_TRUE(list.empty());
  // Assigning a history to itself must keep its lists. An assignment that emptied its source
  // without checking for this would lose them.
  assigned = std::move(assigned);
  for (const auto& list : assigned.Items) EXPECT_EQ(list.size(), 1u);

  Thesaurus::SHistoryItem item(VXLangString(u"en", u"a"), 4, 2, u"I9");
  Thesaurus::SHistoryItem itemMoved(std::move(item));
  // Unlike the records with lists, an item that was moved from keeps its id and its keyword.
  EXPECT_EQ(item.ID, CString(u"I9"));
  EXPECT_EQ(item.Keyword.Value(), CString(u"a"));
  EXPECT_EQ(itemMoved.Number, 4);
  EXPECT_EQ(itemMoved.Order, 2);
  // Clear goes back to the defaults, Number 1 and Order 0. The id becomes empty; no new one is
  // made, unlike in the constructor that takes a keyword.
  itemMoved.Clear();
  EXPECT_TRUE(itemMoved.ID.IsEmpty() && itemMoved.Keyword.Value().IsEmpty());
  EXPECT_EQ(itemMoved.Number, 1);
  EXPECT_EQ(itemMoved.Order, 0);
}

TEST(VXThesaurusRecords, AnItemWithoutIdGetsANewGuid) {
  const Thesaurus::SHistoryItem a(VXLangString(u"en", u"a"), 1, 0);
  // An empty id counts the same as a missing one, so both items get a generated id.
  const Thesaurus::SHistoryItem b(VXLangString(u"en", u"a"), 1, 0, u"");
  const std::string id = plat::ToUtf8(a.ID.view());
  // The form is 8-4-4-4-12 hexadecimal digits in upper case without braces; the middle group of
  // the pattern repeats three times.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << id;
  EXPECT_FALSE(b.ID.IsEmpty());
  // The keywords are equal, so the ids are not derived from the text.
  EXPECT_NE(a.ID, b.ID);
}

TEST(VXThesaurusRecords, HistoryItemsAreEqualByKeywordIgnoringCase) {
  using Item = Thesaurus::SHistoryItem;
  // Number, order and id all differ here and the items are still equal: only the language and text
  // of the keyword count, both without regard to case.
  EXPECT_EQ(Item(VXLangString(u"en", u"Dog"), 1, 0, u"A"), Item(VXLangString(u"en", u"Dog"), 5, 3, u"B"));
  EXPECT_EQ(Item(VXLangString(u"en", u"Dog"), 1, 0), Item(VXLangString(u"EN", u"dOG"), 1, 0));
  EXPECT_FALSE(Item(VXLangString(u"en", u"Dog"), 1, 0) == Item(VXLangString(u"de", u"Dog"), 1, 0));
  EXPECT_FALSE(Item(VXLangString(u"en", u"Dog"), 1, 0) == Item(VXLangString(u"en", u"Dogs"), 1, 0));
}

TEST(VXThesaurusRecords, HistoryItemsOrderByOrderNumberThenLanguageThenText) {
  using Item = Thesaurus::SHistoryItem;
  // The comparison of texts follows the locale of the C runtime, so the test sets it for its own
  // duration. By code units "Banana" would come before "apple", as B is 0x42 and a is 0x61.
  testsupport::CrtLocaleGuard en(u"en-US");
  ASSERT_TRUE(en.ok());
  struct Case {
    const char16_t *langA, *textA;
    int orderA;
    const char16_t *langB, *textB;
    int orderB;
    bool less;
  };
  const Case cases[] = {
      {u"en", u"zebra", 0, u"en", u"apple", 1, true},   // order number first
      {u"en", u"apple", 1, u"en", u"zebra", 0, false},
      {u"en", u"a", -1, u"en", u"a", 0, true},          // signed
      {u"de", u"zebra", 2, u"en", u"apple", 2, true},   // then language
      {u"EN", u"b", 2, u"en", u"a", 2, false},          // language ignoring case
      {u"en", u"apple", 2, u"en", u"Banana", 2, true},  // then collation, not code units
      {u"en", u"Banana", 2, u"en", u"cherry", 2, true},
      {u"en", u"same", 2, u"en", u"same", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(std::u16string(c.textA)) + " / " + plat::ToUtf8(std::u16string(c.textB)));
    EXPECT_EQ(Item(VXLangString(c.langA, c.textA), 1, c.orderA) < Item(VXLangString(c.langB, c.textB), 1, c.orderB),
              c.less);
  }
  std::vector<Item> items = {Item(VXLangString(u"en", u"b"), 1, 1), Item(VXLangString(u"en", u"c"), 1, 0),
                             Item(VXLangString(u"en", u"a"), 1, 1), Item(VXLangString(u"en", u"z"), 1, 0)};
  // The order number decides first, so c and z with 0 come before a and b with 1; within each pair
  // the text decides.
  std::stable_sort(items.begin(), items.end());
  std::vector<CString> texts;
  for (const Item& i : items) texts.push_back(i.Keyword.Value());
  EXPECT_EQ(texts, std::vector<CString>({u"c", u"z", u"a", u"b"}));
}

TEST(VXThesaurusRecords, TheThesaurusKeepsItsEngineAndKeywordLock) {
  Thesaurus thesaurus;
  EXPECT_EQ(thesaurus.Engine(), nullptr);
  EXPECT_TRUE(thesaurus.LangID().IsEmpty());
  CCriticalSection& lock = thesaurus.CSKeywords();
  // Each call has to return the same object, since a lock protects only if its users share it.
  EXPECT_EQ(&lock, &thesaurus.CSKeywords());
  // Re-entrant, as the keyword code nests it.
  lock.Lock();
  // Locking again on the same thread must not block, and each Lock needs its own Unlock.
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
}

}  // namespace
