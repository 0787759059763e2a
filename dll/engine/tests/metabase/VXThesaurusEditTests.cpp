// Editing a live thesaurus: each edit's results and edge cases as tables,
// every successful edit found stored in the database and announced by the
// events of group 5000 in their order, failed ones leaving both untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/ThesaurusEditTestSupport.h"
#include "engine/metabase/VXMetabase.h"

namespace {

using namespace thesaurustest;
using R = Thesaurus::EResult;

constexpr const char16_t* kEditVKW = Thesaurus::VIRTUAL_KEYWORDS;

// Keywords: Animals > Birds (synonym Fowl) > Robin; the group Places > Paris;
// Sports. Other (md key 7): Orange with key "k1".
std::vector<STEntry> EditSample() {
  SElement birds = Elem(u"B", u"Birds", {Elem(u"R", u"Robin")}, 0, {VXLangString(u"en", u"Fowl")});
  return {Entry(kEditVKW, u"Keywords",
                {Elem(u"A", u"Animals", {birds}), Elem(u"G", u"Places", {Elem(u"P", u"Paris")}, SElement::eFlagGroup),
                 Elem(u"S", u"Sports")}),
          Entry(u"E2", u"Other", {Elem(u"O", u"Orange", {}, 0, {}, u"k1")}, {7})};
}

SElement EditNamed(std::vector<Thesaurus::SValue> names, const char16_t* id = u"") {
  SElement e;
  e.ID = id;
  e.Names = std::move(names);
  return e;
}

std::vector<std::string> EditChildNames(const std::vector<SElement>& list) {
  std::vector<std::string> names;
  for (const SElement& e : list) names.push_back(e.Names.empty() ? "" : U8(e.Names[0].Value()));
  return names;
}

class ThesaurusEdit : public LiveThesaurus {
 public:
  void Reset() {
    T().Clear();
    for (const STEntry& entry : EditSample()) T().AddEntry(entry);
    events_.Take();
  }
  SElement& E(const char16_t* id) {
    SElement* e = nullptr;
    EXPECT_TRUE(T().GetElem(CString(id), e)) << U8(CString(id));
    static SElement none;
    return e ? *e : none;
  }

  struct Row {
    const char* what;
    std::function<int(Thesaurus&)> edit;
    int result;
    // "*" stands for an id the edit generated.
    std::vector<SEditEvent> events;
    std::function<void(ThesaurusEdit&)> check;
  };

  void Run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      Reset();
      const std::string before = StoredBytes();
      EXPECT_EQ(row.edit(T()), row.result);
      std::vector<SEditEvent> seen = events_.Take();
      ASSERT_EQ(seen.size(), row.events.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        if (row.events[i].text1 == "*") seen[i].text1 = "*";
        EXPECT_EQ(seen[i], row.events[i]) << i;
      }
      // What was announced is stored; an edit that failed changed nothing.
      if (!row.events.empty()) {
        EXPECT_TRUE(StoredMatchesMemory());
      } else {
        EXPECT_EQ(StoredBytes(), before);
      }
      if (row.check) row.check(*this);
    }
  }
};

TEST_F(ThesaurusEdit, AddingElements) {
  const std::vector<Row> rows = {
      {"a name a sibling has, ignoring case", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"birds");
         return int(t.AddElem(CString(kEditVKW), u"A", true, e, 3));
       }, R::DuplicateName, {}, [](ThesaurusEdit& f) { EXPECT_EQ(f.E(u"A").Elements.size(), 1u); }},
      {"the same name under another parent", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"Birds");
         return int(t.AddElem(CString(kEditVKW), u"S", true, e, 3));
       }, R::Ok, {{100, "*", "S"}}, [](ThesaurusEdit& f) {
         ASSERT_EQ(f.E(u"S").Elements.size(), 1u);
         EXPECT_EQ(U8(f.E(u"S").Elements[0].ParentID), "S");
         EXPECT_EQ(U8(f.E(u"S").Elements[0].EntryID), "VKW");
       }},
      {"beside a top-level element, a name the top level has", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"sports");
         return int(t.AddElem(CString(kEditVKW), u"A", false, e, 0));
       }, R::DuplicateName, {}, nullptr},
      {"an id in use", [](Thesaurus& t) {
         SElement e = Elem(u"R", u"New");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::DuplicateID, {}, nullptr},
      {"an id deleted since the opening", [](Thesaurus& t) {
         t.DeleteElem(CString(u"S"), 0);
         SElement e = Elem(u"S", u"Sports");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::DuplicateID, {{120, "S", ""}}, nullptr},
      {"no name", [](Thesaurus& t) {
         SElement e;
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::NoName, {}, nullptr},
      {"a name with |", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"a|b");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::InvalidName, {}, nullptr},
      {"a name with a backslash", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"a\\b");
         return int(t.AddElem(CString(kEditVKW), u"A", true, e, 0));
       }, R::InvalidName, {}, nullptr},
      {"two equal names", [](Thesaurus& t) {
         SElement e = EditNamed({Name(u"en", u"X"), Name(u"en", u"X")});
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::DuplicateName, {}, nullptr},
      {"an unknown entry", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"X");
         return int(t.AddElem(CString(u"NONE"), nullptr, true, e, 0));
       }, R::NotFound, {}, nullptr},
      {"an unknown parent", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"X");
         return int(t.AddElem(CString(kEditVKW), u"NONE", true, e, 0));
       }, R::NotFound, {}, nullptr},
      {"a sibling of a child goes to its parent", [](Thesaurus& t) {
         SElement e = Elem(u"W", u"Worms");
         const int r = t.AddElem(CString(kEditVKW), u"B", false, e, 0);
         EXPECT_EQ(U8(e.ParentID), "A");  // the caller's element learns where it went
         return r;
       }, R::Ok, {{100, "W", "A"}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.E(u"A").Elements), (std::vector<std::string>{"Birds", "Worms"}));
       }},
      {"a sibling of a top-level element is top-level", [](Thesaurus& t) {
         SElement e = Elem(u"C", u"Cities");
         return int(t.AddElem(CString(kEditVKW), u"G", false, e, 0));
       }, R::Ok, {{100, "C", "VKW"}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.T().Entries()[0].Elements),
                   (std::vector<std::string>{"Animals", "Cities", "Places", "Sports"}));
       }},
      {"top-level with a name in use", [](Thesaurus& t) {
         SElement e = Elem(nullptr, u"SPORTS");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0));
       }, R::DuplicateName, {}, nullptr},
      {"top-level with the name check off", [](Thesaurus& t) {
         SElement e = Elem(u"S2", u"SPORTS");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 5, false, true));
       }, R::Ok, {{100, "S2", ""}}, nullptr},
      {"deferred: neither stored nor announced", [](Thesaurus& t) {
         SElement e = Elem(u"Z", u"Zoo");
         return int(t.AddElem(CString(kEditVKW), nullptr, true, e, 0, true));
       }, R::Ok, {}, [](ThesaurusEdit& f) { EXPECT_FALSE(f.StoredMatchesMemory()); }},
      {"by tag, into the entry serving it", [](Thesaurus& t) {
         SElement e = Elem(u"L", u"Lemon");
         return int(t.AddElem(7u, nullptr, true, e, 0));
       }, R::Ok, {{100, "L", ""}}, [](ThesaurusEdit& f) { EXPECT_EQ(U8(f.E(u"L").EntryID), "E2"); }},
      {"by a tag no entry serves", [](Thesaurus& t) {
         SElement e = Elem(u"L", u"Lemon");
         return int(t.AddElem(8u, nullptr, true, e, 0));
       }, R::NotFound, {}, nullptr},
  };
  Run(rows);
}

TEST_F(ThesaurusEdit, AddingPaths) {
  Reset();
  std::vector<CString> created{u"stale"};
  // The whole path exists.
  EXPECT_EQ(T().AddElemFromPath(CString(kEditVKW), u"animals|BIRDS|Robin", u"|", nullptr, 0, &created), R::Ok);
  EXPECT_TRUE(created.empty());
  // The last level is found through a synonym; earlier levels are not.
  EXPECT_EQ(T().AddElemFromPath(CString(kEditVKW), u"Animals|fowl", u"|", nullptr, 0, &created), R::Ok);
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(events_.Take().empty());
  EXPECT_EQ(T().AddElemFromPath(CString(kEditVKW), u"Animals|Fowl|Chick", u"|", nullptr, 0, &created), R::Ok);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(EditChildNames(E(u"A").Elements), (std::vector<std::string>{"Birds", "Fowl"}));
  SElement& fowl = E(created[0]);
  EXPECT_EQ(U8(fowl.Names[0].Value()), "Fowl");
  ASSERT_EQ(fowl.Elements.size(), 1u);
  EXPECT_EQ(fowl.Elements[0].ID, created[1]);
  EXPECT_EQ(events_.Take(), (std::vector<SEditEvent>{{100, U8(created[0]), "A"}, {100, U8(created[1]), U8(created[0])}}));
  EXPECT_TRUE(StoredMatchesMemory());

  // A first level found inside a group goes on under the group's child ...
  EXPECT_EQ(T().AddElemFromPath(CString(kEditVKW), u"Paris|Louvre", u"|", nullptr, 0, &created), R::Ok);
  EXPECT_EQ(EditChildNames(E(u"P").Elements), std::vector<std::string>{"Louvre"});
  // ... and one found nowhere is made where the search began, not in the group.
  EXPECT_EQ(T().AddElemFromPath(CString(kEditVKW), u"Rome", u"|", nullptr, 0, &created), R::Ok);
  EXPECT_EQ(EditChildNames(T().Entries()[0].Elements), (std::vector<std::string>{"Animals", "Places", "Rome", "Sports"}));
  EXPECT_EQ(EditChildNames(E(u"G").Elements), std::vector<std::string>{"Paris"});

  const std::string before = StoredBytes();
  events_.Take();
  const struct {
    const char16_t* path;
    const char16_t* entry;
    R result;
  } refused[] = {{u"", kEditVKW, R::InvalidName},      {u" | |", kEditVKW, R::InvalidName},
                 {u"a|b\\c", kEditVKW, R::InvalidName}, {u"New", u"NONE", R::NotFound}};
  for (const auto& c : refused) {
    SCOPED_TRACE(U8(CString(c.path)));
    EXPECT_EQ(T().AddElemFromPath(CString(c.entry), c.path, u"|", nullptr, 0, &created), c.result);
    EXPECT_TRUE(created.empty());
  }
  EXPECT_TRUE(events_.Take().empty());
  EXPECT_EQ(StoredBytes(), before);
}

TEST_F(ThesaurusEdit, ChangingEntriesElementsAndSynonyms) {
  const std::vector<Row> rows = {
      {"renaming an entry", [](Thesaurus& t) { return int(t.RenameEntry(CString(u"E2"), VXLangString(u"en", u"Fruit"), 4)); },
       R::Ok, {{110, "E2", ""}}, nullptr},
      {"renaming an entry in a new language appends", [](Thesaurus& t) {
         return int(t.RenameEntry(CString(u"E2"), VXLangString(u"de", u"Obst"), 4));
       }, R::Ok, {{110, "E2", ""}}, [](ThesaurusEdit& f) { EXPECT_EQ(f.T().Entries()[1].Names.size(), 2u); }},
      {"renaming an entry to its name", [](Thesaurus& t) { return int(t.RenameEntry(CString(u"E2"), VXLangString(u"en", u"Other"), 4)); },
       R::Unchanged, {}, nullptr},
      {"renaming an unknown entry", [](Thesaurus& t) { return int(t.RenameEntry(CString(u"NO"), VXLangString(u"en", u"X"), 4)); },
       R::InvalidName, {}, nullptr},
      {"renaming an element re-sorts its entry", [](Thesaurus& t) {
         return int(t.RenameElem(CString(u"S"), VXLangString(u"en", u"Aardvarks"), 4));
       }, R::Ok, {{110, "S", ""}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.T().Entries()[0].Elements), (std::vector<std::string>{"Aardvarks", "Animals", "Places"}));
       }},
      {"renaming a child names its parent", [](Thesaurus& t) { return int(t.RenameElem(CString(u"R"), VXLangString(u"en", u"Wren"), 4)); },
       R::Ok, {{110, "R", "B"}}, nullptr},
      {"renaming an element to its name", [](Thesaurus& t) { return int(t.RenameElem(CString(u"S"), VXLangString(u"en", u"Sports"), 4)); },
       R::Unchanged, {}, nullptr},
      {"renaming in a language the element has no name in", [](Thesaurus& t) {
         return int(t.RenameElem(CString(u"S"), VXLangString(u"de", u"Sport"), 4));
       }, R::Ok, {}, [](ThesaurusEdit& f) { EXPECT_EQ(f.E(u"S").Names.size(), 1u); }},
      {"renaming to a name with the separator", [](Thesaurus& t) { return int(t.RenameElem(CString(u"S"), VXLangString(u"en", u"a|b"), 4)); },
       R::InvalidName, {}, nullptr},
      {"a key", [](Thesaurus& t) { return int(t.UpdateKey(CString(u"S"), CString(u"k1"), 4)); },
       R::Ok, {{110, "S", ""}}, [](ThesaurusEdit& f) { EXPECT_EQ(U8(f.E(u"S").Key), "k1"); }},
      {"a key another element of the entry has", [](Thesaurus& t) {
         t.UpdateKey(CString(u"R"), CString(u"k2"), 0);
         return int(t.UpdateKey(CString(u"S"), CString(u"k2"), 4));
       }, R::DuplicateName, {{110, "R", "B"}}, nullptr},
      {"a key taken away", [](Thesaurus& t) { return int(t.UpdateKey(CString(u"O"), CString(), 4)); },
       R::Ok, {{110, "O", ""}}, [](ThesaurusEdit& f) { EXPECT_TRUE(f.E(u"O").Key.IsEmpty()); }},
      {"a key of an unknown element", [](Thesaurus& t) { return int(t.UpdateKey(CString(u"NO"), CString(u"k"), 4)); },
       R::Ok, {}, nullptr},
      {"a description", [](Thesaurus& t) {
         return int(t.UpdateElemDescription(CString(u"R"), VXLangString(u"en", u"A small bird"), 4));
       }, R::Ok, {{110, "R", "B"}}, [](ThesaurusEdit& f) { EXPECT_EQ(U8(f.E(u"R").Names[0].Desc), "A small bird"); }},
      {"an unchanged description", [](Thesaurus& t) { return int(t.UpdateElemDescription(CString(u"R"), VXLangString(u"en", u""), 4)); },
       R::Unchanged, {}, nullptr},
      {"a synonym", [](Thesaurus& t) { return int(t.AddSynonym(CString(u"B"), VXLangString(u"en", u"Aves"), 4)); },
       R::Ok, {{100, "B", "Aves"}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(U8(f.E(u"B").Synonyms[0].Value()), "Aves");  // sorted
       }},
      {"a synonym held, ignoring case", [](Thesaurus& t) { return int(t.AddSynonym(CString(u"B"), VXLangString(u"EN", u"fowl"), 4)); },
       R::DuplicateName, {}, nullptr},
      {"a synonym of an unknown element", [](Thesaurus& t) { return int(t.AddSynonym(CString(u"NO"), VXLangString(u"en", u"x"), 4)); },
       R::NotFound, {}, nullptr},
      {"renaming a synonym", [](Thesaurus& t) {
         return int(t.RenameSynonym(CString(u"B"), VXLangString(u"en", u"Fowl"), CString(u"Poultry"), 4));
       }, R::Ok, {{110, "B", "Fowl"}}, [](ThesaurusEdit& f) { EXPECT_EQ(U8(f.E(u"B").Synonyms[0].Value()), "Poultry"); }},
      {"renaming a synonym to another one's text", [](Thesaurus& t) {
         t.AddSynonym(CString(u"B"), VXLangString(u"en", u"Aves"), 0);
         return int(t.RenameSynonym(CString(u"B"), VXLangString(u"en", u"Fowl"), CString(u"Aves"), 4));
       }, R::DuplicateName, {{100, "B", "Aves"}}, nullptr},
      {"renaming a synonym to its text", [](Thesaurus& t) {
         return int(t.RenameSynonym(CString(u"B"), VXLangString(u"en", u"Fowl"), CString(u"Fowl"), 4));
       }, R::Unchanged, {}, nullptr},
      {"the sort type of an entry", [](Thesaurus& t) { return int(t.SetEntrySortType(CString(kEditVKW), Thesaurus::eSortAlphabeticalDesc, 4)); },
       R::Ok, {{110, "VKW", ""}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.T().Entries()[0].Elements), (std::vector<std::string>{"Sports", "Places", "Animals"}));
       }},
      {"the sort type of an element", [](Thesaurus& t) {
         SElement w = Elem(u"W", u"Worms");
         t.AddElem(CString(kEditVKW), u"A", true, w, 0);
         return int(t.SetElemSortType(CString(u"A"), Thesaurus::eSortAlphabeticalDesc, 4));
       }, R::Ok, {{100, "W", "A"}, {110, "A", ""}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.E(u"A").Elements), (std::vector<std::string>{"Worms", "Birds"}));
       }},
      {"flags: a group no longer excluded", [](Thesaurus& t) {
         t.SetElemFlags(CString(u"S"), SElement::eFlagExcluded | 0x100, 0, 0);
         return int(t.SetElemFlags(CString(u"S"), SElement::eFlagGroup, SElement::eFlagExcluded, 4));
       }, R::Ok, {{110, "S", ""}, {110, "S", ""}}, [](ThesaurusEdit& f) { EXPECT_EQ(f.E(u"S").Flags, 0x102u); }},
  };
  Run(rows);
}

TEST_F(ThesaurusEdit, MovingAndDeleting) {
  const std::vector<Row> rows = {
      {"up from the first place", [](Thesaurus& t) { return int(t.MoveElemUp(CString(u"A"), 4)); }, 0, {}, nullptr},
      {"down from the last place", [](Thesaurus& t) { return int(t.MoveElemDown(CString(u"S"), 4)); }, 0, {}, nullptr},
      {"an only child", [](Thesaurus& t) { return int(t.MoveElemDown(CString(u"B"), 4)); }, 0, {}, nullptr},
      {"down, unsorted afterwards", [](Thesaurus& t) { return int(t.MoveElemDown(CString(u"A"), 4)); }, 1,
       {{110, "A", ""}}, [](ThesaurusEdit& f) {
         EXPECT_EQ(EditChildNames(f.T().Entries()[0].Elements), (std::vector<std::string>{"Places", "Animals", "Sports"}));
       }},
      {"an element with its subtree", [](Thesaurus& t) { return int(t.DeleteElem(CString(u"B"), 4)); }, 1,
       {{120, "B", ""}}, [](ThesaurusEdit& f) {
         SElement* gone = nullptr;
         EXPECT_FALSE(f.T().GetElem(CString(u"R"), gone));
       }},
      {"an unknown element", [](Thesaurus& t) { return int(t.DeleteElem(CString(u"NO"), 4)); }, 0, {}, nullptr},
      // The id given is the element's own (long enough to live on the heap),
      // which the delete frees before its event names it.
      {"an element named by its own id", [](Thesaurus& t) {
         t.AddEntry(Entry(u"E3", u"More", {Elem(u"0123456789abcdef0123456789abcdef", u"Long")}));
         SElement* element = nullptr;
         return t.GetElem(CString(u"0123456789abcdef0123456789abcdef"), element) ? int(t.DeleteElem(element->ID, 4))
                                                                                 : -1;
       }, 1, {{10, "E3", ""}, {120, "0123456789abcdef0123456789abcdef", ""}}, nullptr},
      {"a name", [](Thesaurus& t) { return int(t.DeleteElemValue(CString(u"S"), CString(u"en"), 4)); }, 1,
       {{120, "S", ""}}, [](ThesaurusEdit& f) { EXPECT_TRUE(f.E(u"S").Names.empty()); }},
      {"a name in a language it lacks", [](Thesaurus& t) { return int(t.DeleteElemValue(CString(u"S"), CString(u"de"), 4)); },
       0, {}, nullptr},
      {"a synonym by its text", [](Thesaurus& t) { return int(t.DeleteSynonym(CString(u"B"), CString(u"en"), CString(u"Fowl"), 4)); },
       1, {{120, "B", "Fowl"}}, [](ThesaurusEdit& f) { EXPECT_TRUE(f.E(u"B").Synonyms.empty()); }},
      {"a synonym whose text differs in case", [](Thesaurus& t) {
         return int(t.DeleteSynonym(CString(u"B"), CString(u"en"), CString(u"fowl"), 4));
       }, 0, {}, nullptr},
      {"every synonym of a language", [](Thesaurus& t) {
         t.AddSynonym(CString(u"B"), VXLangString(u"en", u"Aves"), 0);
         t.AddSynonym(CString(u"B"), VXLangString(u"de", u"Vogel"), 0);
         return int(t.DeleteSynonym(CString(u"B"), CString(u"en"), CString(), 4));
       }, 1, {{100, "B", "Aves"}, {100, "B", "Vogel"}, {120, "B", ""}},
       [](ThesaurusEdit& f) { EXPECT_EQ(f.E(u"B").Synonyms.size(), 1u); }},
      {"all synonyms", [](Thesaurus& t) { return int(t.DeleteSynonym(CString(u"B"), 4)); }, 1, {{120, "B", ""}},
       [](ThesaurusEdit& f) { EXPECT_TRUE(f.E(u"B").Synonyms.empty()); }},
      {"the elements of an entry", [](Thesaurus& t) { return int(t.DeleteEntryElements(CString(kEditVKW))); }, 1,
       {{110, "VKW", ""}}, [](ThesaurusEdit& f) { EXPECT_TRUE(f.T().Entries()[0].Elements.empty()); }},
      {"an entry", [](Thesaurus& t) { return int(t.DeleteEntry(CString(u"E2"))); }, 1, {{110, "E2", ""}},
       [](ThesaurusEdit& f) { EXPECT_EQ(f.T().Entries().size(), 1u); }},
      {"an unknown entry", [](Thesaurus& t) { return int(t.DeleteEntry(CString(u"NO"))); }, 0, {}, nullptr},
      {"an entry added again replaces the old one", [](Thesaurus& t) {
         return int(t.AddEntry(Entry(u"E2", u"Again", {})));
       }, R::Ok, {{110, "E2", ""}, {10, "E2", ""}}, [](ThesaurusEdit& f) {
         ASSERT_EQ(f.T().Entries().size(), 2u);
         EXPECT_EQ(U8(f.T().Entries()[0].Names[0].Value()), "Again");
       }},
  };
  Run(rows);
}

TEST_F(ThesaurusEdit, NameRulesFollowTheStoresSeparator) {
  Reset();
  for (const char16_t* bad : {u"a|b", u"a\\b"}) EXPECT_FALSE(T().IsValidName(bad));
  EXPECT_FALSE(T().IsValidName(nullptr));
  EXPECT_TRUE(T().IsValidName(u""));
  EXPECT_TRUE(T().IsValidName(u"a/b"));
  std::vector<CString> chars;
  T().GetInvalidNameChars(chars);
  EXPECT_EQ(chars, (std::vector<CString>{u"|", u"\\"}));  // the store's separator is "|" itself
}

TEST_F(ThesaurusEdit, AWorkingCopyNeitherStoresNorAnnounces) {
  Reset();
  const std::string before = StoredBytes();
  Thesaurus copy(T());
  copy.Live() = false;
  SElement e = Elem(u"N", u"New");
  EXPECT_EQ(copy.AddElem(CString(kEditVKW), nullptr, true, e, 0), R::Ok);
  EXPECT_TRUE(copy.DeleteElem(CString(u"A"), 0));
  EXPECT_TRUE(events_.Take().empty());
  EXPECT_EQ(StoredBytes(), before);
}

TEST_F(ThesaurusEdit, ReplacingIdsRenewsTheWholeSubtreeAndLinksIt) {
  SElement e = Elem(u"X", u"Top", {Elem(u"Y", u"Mid", {Elem(u"Z", u"Low")})});
  Thesaurus::ReplaceElemIDs(e);
  EXPECT_NE(U8(e.ID), "X");
  EXPECT_EQ(e.ID.GetLength(), 36);
  EXPECT_EQ(e.ID, CString(e.ID).MakeUpper());
  EXPECT_EQ(e.Elements[0].ParentID, e.ID);
  EXPECT_NE(U8(e.Elements[0].ID), "Y");
  EXPECT_EQ(e.Elements[0].Elements[0].ParentID, e.Elements[0].ID);
  EXPECT_NE(U8(e.Elements[0].Elements[0].ID), "Z");
}

}  // namespace
