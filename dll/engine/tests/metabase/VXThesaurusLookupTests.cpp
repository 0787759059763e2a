// Finding entries and elements, keyword paths, the path maps in both look-up
// forms, flattening, group stripping, exploding, and a stream whose parent
// ids run in a circle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

using namespace thesaurustest;

// Puts a thesaurus's queries to one small tree that gathers the awkward cases: groups, an excluded
// level, a synonym, repeated names and a level without an English name. The fixture builds the
// tree anew for each test, and Find, List and Path turn results into strings, with "-" for a
// failure where a single answer is expected. Much of what is checked is whether a call shows,
// hides or steps through group and excluded levels. The cycle test at the end instead sends its
// own elements through a stream, since it needs parent ids that form no tree.
constexpr UINT kExcluded = SElement::eFlagExcluded;
constexpr UINT kGroup = SElement::eFlagGroup;

// Keywords: Animals > Fauna (group) > Birds (synonym Fowl) > Robin, and
// Animals > Cats (key "cat"); Names > Robin > Junior; Places (group) >
// Europe > Paris; Secret (excluded) > Code; two top-level Twins; a level
// named only in German with a child Kid.
class ThesaurusLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.SetLangID(u"en");
    // Built without a name and then given a German one only, so English paths have to cope with a
    // nameless parent above Kid.
    SElement german = Elem(u"DE", nullptr, {Elem(u"KID", u"Kid")});
    german.Names = {Name(u"de", u"Nurdeutsch")};
    // The entries overlap on purpose. Both serve tag 4 and both hold a Cats, with keys that differ
    // only in case, so the order of the entries decides some searches.
    t_.Entries() = {
        Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords",
              {Elem(u"A", u"Animals",
                    {Elem(u"G", u"Fauna",
                          {Elem(u"B", u"Birds", {Elem(u"R1", u"Robin")}, 0, {VXLangString(u"en", u"Fowl")})}, kGroup),
                     Elem(u"C", u"Cats", {}, 0, {}, u"cat")}),
               Elem(u"N", u"Names", {Elem(u"R2", u"Robin", {Elem(u"J", u"Junior")})}),
               Elem(u"P", u"Places", {Elem(u"EU", u"Europe", {Elem(u"PA", u"Paris")})}, kGroup),
               Elem(u"X", u"Secret", {Elem(u"CO", u"Code")}, kExcluded), Elem(u"T1", u"Twin"), Elem(u"T2", u"Twin"),
               german},
              {4}),
        Entry(u"OTHER", u"Other", {Elem(u"O1", u"Cats", {}, 0, {}, u"CAT")}, {5, 4})};
  }
  // The id of what the element form finds, or "-".
  std::string Find(const char16_t* keyword, bool caseSensitive, bool withSynonyms, bool includeGroups,
                   bool includeExcluded, bool alsoWithoutGroups, bool* synonym = nullptr) {
    SElement* element = nullptr;
    bool isSynonym = false;
    if (!t_.LookupKeyword(keyword, element, isSynonym, caseSensitive, withSynonyms, nullptr, u"|", includeGroups,
                          includeExcluded, alsoWithoutGroups))
      return "-";
    // Written only when something was found; after a miss the caller's variable keeps its old
    // value.
    if (synonym) *synonym = isSynonym;
    return U8(element->ID);
  }
  std::vector<std::string> List(const char16_t* keyword, bool addSynonyms, bool anyLevel, bool includeGroups) {
    std::vector<CString> results;
    // The list form returns true even when nothing matches, so the tests for unknown and empty
    // keywords look at the results instead.
    EXPECT_TRUE(
        t_.LookupKeyword(keyword, results, addSynonyms, anyLevel, true, false, nullptr, u"|", includeGroups, true));
    std::vector<std::string> out;
    for (const CString& r : results) out.push_back(U8(r));
    return out;
  }
  std::string Path(const char16_t* id, bool groups = false, bool excluded = true, const char16_t* lang = u"en") {
    CString path;
    return t_.GetElemPath(id, path, lang, u"|", groups, excluded) ? U8(path) : "-";
  }

  Thesaurus t_;
};

TEST_F(ThesaurusLookup, TheElementFormResolvesPathsThroughTheTwoMaps) {
  // With groups shown, the path to B is Animals|Fauna|Birds, so Animals|Birds fails until the last
  // flag also allows paths without groups. Twin names two elements and the first one wins. Once
  // excluded levels are hidden, Code is reached without Secret.
  const struct {
    const char16_t* keyword;
    bool caseSensitive, withSynonyms, groups, excluded, withoutGroups;
    const char* id;
  } cases[] = {
      {u"Animals|Birds", false, false, true, true, false, "-"},
      {u"Animals|Birds", false, false, true, true, true, "B"},
      {u"Animals|Birds", false, false, false, true, false, "B"},
      {u"animals|birds", false, false, false, true, false, "B"},
      {u"animals|birds", true, false, false, true, false, "-"},
      {u"Animals|Fauna|Birds", false, false, true, true, false, "B"},
      {u"Animals|Fowl", false, false, false, true, false, "-"},
      {u"Twin", false, false, true, true, false, "T1"},
      {u"Secret|Code", false, false, true, true, false, "CO"},
      {u"Code", false, false, true, false, false, "CO"},
      {u"Places|Europe|Paris", false, false, true, true, false, "PA"},
      {u"Europe|Paris", false, false, true, true, true, "PA"},
      {u"Nurdeutsch", false, false, true, true, false, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find(c.keyword, c.caseSensitive, c.withSynonyms, c.groups, c.excluded, c.withoutGroups), c.id)
        << U8(c.keyword) << " cs " << c.caseSensitive << " groups " << c.groups;
  bool synonym = false;
  EXPECT_EQ(Find(u"Animals|Fowl", false, true, false, true, false, &synonym), "B");
  EXPECT_TRUE(synonym);
  // Synonyms are allowed here too, but the element's own name matched, so the flag must come back
  // false and not keep the true from the call before.
  EXPECT_EQ(Find(u"Animals|Birds", false, true, false, true, false, &synonym), "B");
  EXPECT_FALSE(synonym);
}

TEST_F(ThesaurusLookup, TheListFormGivesTheWholePathElseEveryPathEndingInTheLastLevel) {
  // Robin is not a whole path, so each path that ends in Robin is given, in tree order.
  EXPECT_EQ(List(u"Robin", false, false, false), std::vector<std::string>({"Animals|Birds|Robin", "Names|Robin"}));
  // With any level allowed, Robin may also stand in the middle, which adds Names|Robin|Junior.
  EXPECT_EQ(List(u"Robin", false, true, false),
            std::vector<std::string>({"Animals|Birds|Robin", "Names|Robin", "Names|Robin|Junior"}));
  EXPECT_EQ(List(u"robin", false, false, true), std::vector<std::string>({"Animals|Fauna|Birds|Robin", "Names|Robin"}));
  // A synonym's form depends on how the keyword matched: a whole path gives the bare "Fowl", while
  // a match on the last level gives it appended to the element's path.
  EXPECT_EQ(List(u"Animals|Birds", true, false, false), std::vector<std::string>({"Animals|Birds", "Fowl"}));
  EXPECT_EQ(List(u"Birds", true, false, false), std::vector<std::string>({"Animals|Birds", "Animals|Birds|Fowl"}));
  EXPECT_TRUE(List(u"Unknown", true, true, true).empty());
  EXPECT_TRUE(List(u"", true, true, true).empty());
  // A lone separator holds only empty levels and counts as no keyword.
  EXPECT_TRUE(List(u"|", true, true, true).empty());
}

TEST_F(ThesaurusLookup, PathsNamesAndSynonymsOfElements) {
  // Path leaves groups out unless asked, so Fauna is missing here and present in the next check.
  EXPECT_EQ(Path(u"R1"), "Animals|Birds|Robin");
  EXPECT_EQ(Path(u"R1", true), "Animals|Fauna|Birds|Robin");
  EXPECT_EQ(Path(u"CO", false, false), "Code");
  // The nameless parent is left out of the path, whereas ToString further down fails for the same
  // element.
  EXPECT_EQ(Path(u"KID"), "Kid");
  // The element's own name is required: without one in the language asked for there is no path.
  EXPECT_EQ(Path(u"DE"), "-");
  EXPECT_EQ(Path(u"DE", false, true, u"de"), "Nurdeutsch");
  EXPECT_EQ(Path(u"missing"), "-");

  CString text;
  // The last two flags show group levels and put the entry's name in front. Here only the second
  // is set, so Fauna is missing and Keywords leads; the extra text becomes a level at the end.
  ASSERT_TRUE(t_.ToString(u"B", u"|", u"en", u"Extra", text, false, true));
  EXPECT_EQ(U8(text), "Keywords|Animals|Birds|Extra");
  ASSERT_TRUE(t_.ToString(u"B", u"/", u"en", u"", text, true, false));
  EXPECT_EQ(U8(text), "Animals/Fauna/Birds");
  EXPECT_FALSE(t_.ToString(u"KID", u"|", u"en", u"", text, false, false));  // its parent has no English name

  std::vector<CString> synonyms;
  ASSERT_TRUE(t_.GetElemSynonyms(u"B", synonyms, u"en", u"|"));
  EXPECT_EQ(synonyms, std::vector<CString>({u"Animals|Fowl"}));
  synonyms.clear();
  // Birds has a synonym in English only, so asking in German reports failure.
  EXPECT_FALSE(t_.GetElemSynonyms(u"B", synonyms, u"de", u"|"));

  SElement* found = nullptr;
  // Spaces around a level and differences in case don't matter. The groups flag is off, so Fauna
  // may be left out of the path.
  ASSERT_TRUE(t_.GetElemFromPath(Thesaurus::VIRTUAL_KEYWORDS, u" Animals | birds ", found, u"|", false, true));
  EXPECT_EQ(U8(found->ID), "B");
  // With groups on, each group must be named, and the same path without Fauna fails.
  EXPECT_FALSE(t_.GetElemFromPath(Thesaurus::VIRTUAL_KEYWORDS, u"Animals|Birds", found, u"|", true, true));
  // The empty level between the two separators is skipped.
  ASSERT_TRUE(t_.GetElemFromPath(Thesaurus::VIRTUAL_KEYWORDS, u"Animals||Fauna|Birds", found, u"|", true, true));
  EXPECT_EQ(U8(found->ID), "B");
  // Without excluded levels Code stands in Secret's place.
  EXPECT_FALSE(t_.GetElemFromPath(Thesaurus::VIRTUAL_KEYWORDS, u"Secret|Code", found, u"|", true, false));
  ASSERT_TRUE(t_.GetElemFromPath(Thesaurus::VIRTUAL_KEYWORDS, u"Code", found, u"|", true, false));
  EXPECT_EQ(U8(found->ID), "CO");
  EXPECT_FALSE(t_.GetElemFromPath(u"NOPE", u"Animals", found, u"|", true, true));
}

TEST_F(ThesaurusLookup, FlatteningWalksThroughGroupsDropsExcludedNamesAndKeepsWhatLiesBeyond) {
  // The walk goes through groups unasked, so Europe is found below Places. Levels after the last
  // known one are kept, and quotes around a level are removed. An unknown first level gives false
  // and the text unchanged.
  const struct {
    const char16_t* keyword;
    bool result;
    const char* flat;
  } cases[] = {
      {u"Animals|Birds|Robin", true, "Animals|Birds|Robin"},
      {u"Secret|Code", true, "Code"},
      {u"Animals|Fowl", true, "Animals|Fowl"},
      {u"Names|Robin|Junior|Extra|More", true, "Names|Robin|Junior|Extra|More"},
      {u"Europe|Paris", true, "Europe|Paris"},
      {u"Unknown|Birds", false, "Unknown|Birds"},
      {u"\"Animals\"|Cats", true, "Animals|Cats"},
      {u"", false, ""},
  };
  for (const auto& c : cases) {
    // The old value shows that the output is set in each case, even when the result is false or
    // the keyword is empty.
    CString flat = u"stale";
    EXPECT_EQ(t_.FlattenKeyword(c.keyword, flat, nullptr, u"|"), c.result) << U8(c.keyword);
    EXPECT_EQ(U8(flat), c.flat) << U8(c.keyword);
  }
  Thesaurus empty;
  CString flat;
  // No entries and a null separator: the result is false, yet the keyword is still handed back
  // whole.
  EXPECT_FALSE(empty.FlattenKeyword(u"A|B", flat, nullptr, nullptr));
  EXPECT_EQ(U8(flat), "A|B");
}

TEST_F(ThesaurusLookup, StrippingGroupLevelsKeepsTheUnknownTail) {
  // Places is a group and goes; Louvre is unknown but stays, because only levels recognised as
  // groups are removed.
  EXPECT_EQ(U8(t_.KeywordStripGroupLevels(u"Places|Europe|Paris|Louvre")), "Europe|Paris|Louvre");
  EXPECT_EQ(U8(t_.KeywordStripGroupLevels(u"Animals|Fauna|Birds")), "Animals|Birds");
  EXPECT_EQ(U8(t_.KeywordStripGroupLevels(u"Nowhere|Known")), "Nowhere|Known");
  EXPECT_EQ(U8(t_.KeywordStripGroupLevels(u"")), "");
}

TEST_F(ThesaurusLookup, ExplodingGivesPathsAndSynonymsAndFollowsSubElements) {
  SElement* birds = nullptr;
  ASSERT_TRUE(t_.GetElem(u"B", birds));
  std::vector<CString> paths, synonyms;
  // Birds has no sub-element flag yet, so its child Robin is left out.
  t_.ExplodeElem(*birds, paths, synonyms, true, u"en");
  EXPECT_EQ(paths, std::vector<CString>({u"Animals|Birds"}));
  EXPECT_EQ(synonyms, std::vector<CString>({u"Animals|Fowl"}));

  // The pointer leads to the thesaurus's own element, so the flag takes effect when Birds is
  // reached from Fauna. Both flags are needed: Fauna's to get to Birds, and that of Birds to go on
  // to Robin.
  birds->Flags |= SElement::eFlagSubElements;
  SElement* fauna = nullptr;
  ASSERT_TRUE(t_.GetElem(u"G", fauna));
  fauna->Flags |= SElement::eFlagSubElements;
  paths.clear();
  synonyms.clear();
  t_.ExplodeElem(*fauna, paths, synonyms, false, u"en");  // a group gives no path of its own
  EXPECT_EQ(paths, std::vector<CString>({u"Animals|Birds", u"Animals|Birds|Robin"}));
  EXPECT_TRUE(synonyms.empty());
}

TEST_F(ThesaurusLookup, FindingByIdKeyValueTagAndName) {
  STEntry* entry = nullptr;
  // Both entries serve tag 4, and the first in order is returned.
  ASSERT_TRUE(t_.GetEntry(4u, entry));
  EXPECT_EQ(U8(entry->ID), "VKW");
  ASSERT_TRUE(t_.GetEntry(5u, entry));
  EXPECT_EQ(U8(entry->ID), "OTHER");
  EXPECT_FALSE(t_.GetEntry(6u, entry));
  ASSERT_TRUE(t_.GetElemEntry(u"O1", entry));
  EXPECT_EQ(U8(entry->ID), "OTHER");

  SElement* found = nullptr;
  ASSERT_TRUE(t_.GetElemByKey(u"CAT", found));
  EXPECT_EQ(U8(found->ID), "C");  // the first in entry order
  ASSERT_TRUE(t_.GetElem(u"J", found));
  EXPECT_EQ(U8(found->Names[0].Value()), "Junior");
  // Asked of the second entry alone, so the Cats under Animals is not a candidate. Language and
  // value both match without regard to case.
  ASSERT_TRUE(t_.Entries()[1].GetElemByValue(VXLangString(u"EN", u"CATS"), found));
  EXPECT_EQ(U8(found->ID), "O1");
  EXPECT_FALSE(t_.Entries()[1].GetElemByValue(VXLangString(u"de", u"Cats"), found));

  // Animals, Fauna, Birds, Robin: the deepest branch counts, group level included.
  EXPECT_EQ(t_.Entries()[0].CountLevels(), 4);
  EXPECT_EQ(t_.Entries()[1].CountLevels(), 1);
  EXPECT_EQ(STEntry().CountLevels(), 0);

  const struct {
    const char16_t* text;
    Thesaurus::EMatchType match;
    bool synonyms;
    std::vector<std::string> ids;
  } finds[] = {
      {u"robin", Thesaurus::eMatchExact, false, {"R1", "R2"}},
      {u"ANIMAL", Thesaurus::eMatchContains, false, {"A"}},
      {u"fowl", Thesaurus::eMatchExact, false, {}},
      {u"fowl", Thesaurus::eMatchExact, true, {"B"}},
      {u"^T.in$", Thesaurus::eMatchRegExp, false, {"T1", "T2"}},
  };
  for (const auto& f : finds) {
    std::vector<SElement*> elements;
    // The return value says no more than whether the list of elements has something in it.
    EXPECT_EQ(t_.FindElems(Thesaurus::VIRTUAL_KEYWORDS, VXLangString(u"en", f.text), f.match, elements, f.synonyms),
              !f.ids.empty())
        << U8(f.text);
    std::vector<std::string> ids;
    for (const SElement* e : elements) ids.push_back(U8(e->ID));
    EXPECT_EQ(ids, f.ids) << U8(f.text);
  }

  std::vector<CString> languages;
  t_.GetUsedLanguages(languages);
  EXPECT_EQ(languages, std::vector<CString>({u"de", u"en"}));
  // The list still holds "de" and "en" from the call above, so this shows that it is replaced and
  // not added to.
  Thesaurus().GetUsedLanguages(languages);
  EXPECT_TRUE(languages.empty());
}

TEST_F(ThesaurusLookup, SortingOrdersByTypeWithUnnamedElementsFirst) {
  // Each sort below starts from the order the last one left. The element without a name stays
  // first, even in descending order.
  std::vector<SElement> list = {Elem(u"1", u"b"), Elem(u"2", u"A"), Elem(u"3", nullptr), Elem(u"4", u"a10"),
                                Elem(u"5", u"a9")};
  auto ids = [&] {
    std::string out;
    for (const SElement& e : list) out += U8(e.ID);
    return out;
  };
  t_.SortElems(list, Thesaurus::eSortAlphabetical, nullptr);
  // Compared character by character, a10 comes before a9, because '1' sorts before '9'.
  EXPECT_EQ(ids(), "32451");
  t_.SortElems(list, Thesaurus::eSortAlphabeticalDesc, nullptr);
  EXPECT_EQ(ids(), "31542");
  t_.SortElems(list, Thesaurus::eSortAlphabeticalNoCase, nullptr);
  EXPECT_EQ(ids(), "32451");
  t_.SortElems(list, Thesaurus::eSortSmart, nullptr);
  // The smart order compares the digits as numbers, so a9 now precedes a10.
  EXPECT_EQ(ids(), "32541");
  std::vector<SElement> numbers = {Elem(u"x", u"10"), Elem(u"y", u"9"), Elem(u"z", u"100")};
  t_.SortElems(numbers, Thesaurus::eSortNumericalDesc, nullptr);
  // By value 100, 10, 9; compared as text and descending, 9 would come first.
  EXPECT_EQ(U8(numbers[0].ID) + U8(numbers[1].ID) + U8(numbers[2].ID), "zxy");
}

TEST(ThesaurusCycle, ElementsWhoseParentIdsRunInACircleStillAnswer) {
  Thesaurus source;
  SElement a = Elem(u"A", u"Alpha", {}, SElement::eFlagSubElements, {VXLangString(u"en", u"First")});
  SElement b = Elem(u"B", u"Beta", {}, 0, {VXLangString(u"en", u"Second")});
  STEntry keywords = Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {a, b});
  // Alpha and Beta lie side by side in the entry, but each names the other as its parent; the
  // third element names itself.
  keywords.Elements[0].ParentID = u"B";
  keywords.Elements[1].ParentID = u"A";
  SElement self = Elem(u"S", u"Self");
  keywords.Elements.push_back(self);
  keywords.Elements[2].ParentID = u"S";
  // Added after Entry has built the rest, so its entry id is filled in here by hand.
  keywords.Elements[2].EntryID = Thesaurus::VIRTUAL_KEYWORDS;
  source.Entries() = {keywords};
  CRKMemFile file = MemFile(Stored(source));
  Thesaurus t;
  t.SetLangID(u"en");
  // Load has to accept the circle; the queries below then run on the loaded copy, not on source.
  ASSERT_TRUE(t.Load(file));

  CString path;
  EXPECT_TRUE(t.GetElemPath(u"A", path, u"en", u"|", true, true));
  // Going up from Alpha leads to Beta and then back to Alpha, where the walk stops, so each name
  // appears once.
  EXPECT_EQ(U8(path), "Beta|Alpha");
  EXPECT_TRUE(t.GetElemPath(u"S", path, u"en", u"|", true, true));
  // An element that is its own parent counts as a single level.
  EXPECT_EQ(U8(path), "Self");
  EXPECT_TRUE(t.ToString(u"A", u"|", u"en", u"", path, true, false));
  EXPECT_EQ(U8(path), "Beta|Alpha");
  std::vector<CString> synonyms;
  EXPECT_TRUE(t.GetElemSynonyms(u"A", synonyms, u"en", u"|"));
  std::vector<CString> results;
  // A call that followed the parents without a stop would never return; beyond that, the test asks
  // only for some result.
  EXPECT_TRUE(t.LookupKeyword(u"Alpha", results, true, true, true, false, nullptr, u"|", true, true));
  EXPECT_FALSE(results.empty());
  // Alpha is recognised and written with its parent in front, and the unknown Tail is kept.
  EXPECT_EQ(U8(t.KeywordStripGroupLevels(u"Alpha|Tail")), "Beta|Alpha|Tail");
  std::vector<CString> paths;
  // Alpha was given the sub-element flag, so exploding it also has to come to an end while
  // following children.
  t.ExplodeElem(t.Entries()[0].Elements[0], paths, synonyms, true, u"en");
  EXPECT_FALSE(paths.empty());
}

}  // namespace
