// Category formulas on a real catalogue: names resolved or refused with
// their positions and error marks, the three operators, every operand kind
// the catalogue computes, the distinct form, flag 0x10, aliases, the
// rendered formula read back, the error events, lists damaged on disk,
// deep nesting, and an exception inside the distinct walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/catalog/GroupFilesTestSupport.h"

namespace {

// googletest builds a new fixture for each test, so categories and formulas set in one test never
// reach another. The tests rely on fixed ids in the tree: 4 is Events, 5 and 6 its years 2019 and
// 2020, 7 Summer under 2020, 8 Plain with 9 below it, and 10 an alias of 6.
class GroupFormula : public ::testing::Test {
 protected:
  CRKCatalog& Catalog() { return tree_.Catalog(); }

  UINT AddGroup(const char16_t* name, std::initializer_list<UINT> files, UINT parent = 0) {
    CRKGroup5 group = testsupport::CatalogFixtureGroup(Catalog().GenerateGroupOID(), name, 0, 0, parent);
    group.Files() = groupfilestest::Files(files);
    // The helpers that return a value use EXPECT, because the ASSERT macros can only be used in
    // functions returning void.
    EXPECT_EQ(Catalog().AddGroup(group), 10001u);
    return group.Oid();
  }
  // Sets the formula on the stored category as an editor does: on a copy,
  // stored when it was accepted.
  CRKGroupParser::SError SetFormula(UINT id, const CString& text) {
    CRKGroup5 group;
    EXPECT_EQ(Catalog().LookupGroup(id, group), 10001u);
    const CRKGroupParser::SError error = group.SetExpression(Catalog(), text);
    // A refused formula is not stored, yet the stored category may still change: SetExpression
    // itself puts the error mark on it.
    if (error.Code == 10001) {
      EXPECT_EQ(Catalog().UpdateGroup(group), 10001u);
    }
    return error;
  }
  // Gives a copy; a change to it reaches the catalogue only through UpdateGroup.
  CRKGroup5 Stored(UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(Catalog().LookupGroup(id, group), 10001u);
    return group;
  }
  // The expected code is checked here and the files are returned either way, so a test of a
  // failure can also require that the set is empty.
  std::vector<UINT> Computed(UINT id, DWORD expected = 10001) {
    CBitVector files;
    EXPECT_EQ(Catalog().GetGroupFiles(id, files), expected) << id;
    return groupfilestest::Ids(files);
  }
  // The folder operands name a folder that is no longer there, as a
  // database whose folder was removed elsewhere holds them. (Removing a
  // folder here takes the formulas naming it away.)
  void LoseFolders(UINT id) {
    // The loop goes over pointers to the lists, so the elements themselves change and not copies.
    // Both lists are altered because calculating and rendering must both meet the lost folder.
    CRKGroup5 group = Stored(id);
    for (CRKGroup5::SExprList* list : {&group.StackExpr(), &group.InfixExpr()})
      for (CRKGroup5::SExpr& e : *list)
        if (e.Type == CRKGroup5::eExprFolder || e.Type == CRKGroup5::eExprFolderRecursive) e.Id = 99;
    ASSERT_EQ(Catalog().UpdateGroup(group), 10001u);
  }
  std::vector<catalogtest::SeenEvent> ErrorEvents() {
    // Works on a copy of the queue's events and keeps those of group 10000 with code 502, in the
    // order they came. Their last value is 1 when a category is marked and 0 when the mark is
    // cleared.
    std::vector<catalogtest::SeenEvent> seen = tree_.Queue().Seen();
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [](const catalogtest::SeenEvent& e) { return e.group != 10000 || e.code != 502; }),
               seen.end());
    return seen;
  }

  groupfilestest::GroupTree tree_;
};

TEST_F(GroupFormula, AnUnknownCategoryIsRefusedAtItsPositionAndMarksTheCategory) {
  AddGroup(u"Set A", {1, 2, 3});
  const UINT f = AddGroup(u"Formula", {});
  CRKGroup5 group = Stored(f);
  const CRKGroupParser::SError error = group.SetExpression(Catalog(), u"\"Set A\" AND \"Nowhere\"");
  EXPECT_EQ(error.Code, 15010);
  // The position is the one just past the offending name: 7 characters for the first name, 5 for
  // the operator with its blanks and 9 for the second name make 21.
  EXPECT_EQ(error.Position, 21);
  EXPECT_TRUE(group.InError());
  // The stored category carries the mark although UpdateGroup has not been called.
  EXPECT_TRUE(Stored(f).InError());
  CBitVector files;
  EXPECT_EQ(group.Calculate(Catalog(), files, true), 15014u);
  EXPECT_TRUE(group.StackExpr().empty()) << "nothing of the refused formula is kept";
  // A formula that resolves clears the mark; each change was announced.
  EXPECT_EQ(group.SetExpression(Catalog(), u"\"Set A\"").Code, 10001);
  // Clearing the mark also reaches the stored category at once, before the formula itself is
  // stored.
  EXPECT_FALSE(Stored(f).InError());
  ASSERT_EQ(Catalog().UpdateGroup(group), 10001u);
  EXPECT_EQ(Computed(f), (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(ErrorEvents(), (std::vector<catalogtest::SeenEvent>{{10000, 502, f, 1}, {10000, 502, f, 0}}));
}

TEST_F(GroupFormula, FormulasThatWouldHoldThemselvesAreRefused) {
  const UINT a = AddGroup(u"Set A", {1});
  const UINT b = AddGroup(u"Set B", {2});
  struct Case {
    UINT group;
    const char16_t* formula;
    int code;
    int position;
  };
  // The cases build on each other. Summer may not name itself, nor Events, whose set takes in
  // Summer through 2020. Once Set A holds Set B, Set B can no longer name Set A, and the position
  // 19 shows that Events before it was accepted.
  const Case cases[] = {
      {7, u"\"Events|2020|Summer\"", 15014, 20},
      {7, u"\"Events|2019\" OR \"Events\"", 15014, 25},
      {7, u"\"Events|2019\"", 10001, 13},
      {a, u"\"Set B\"", 10001, 7},
      {b, u"\"Set A\"", 15014, 7},
      {b, u"\"Events\" OR \"Set A\"", 15014, 19},
  };
  for (const Case& c : cases) {
    const CRKGroupParser::SError error = SetFormula(c.group, c.formula);
    EXPECT_EQ(error.Code, c.code) << catalogtest::Utf8(c.formula);
    EXPECT_EQ(error.Position, c.position) << catalogtest::Utf8(c.formula);
    // The mark reflects the latest attempt: the accepted third case clears what the first two left
    // on category 7.
    EXPECT_EQ(Stored(c.group).InError(), c.code != 10001) << catalogtest::Utf8(c.formula);
  }
  // Its own file 1 together with file 2 from Set B.
  EXPECT_EQ(Computed(a), (std::vector<UINT>{1, 2}));
}

TEST_F(GroupFormula, OperatorsCombineTheSetsFromTheLeft) {
  AddGroup(u"Set A", {1, 2, 3});
  AddGroup(u"Set B", {2, 3, 4});
  const UINT f = AddGroup(u"Formula", {});
  struct Case {
    const char16_t* formula;
    std::vector<UINT> files;
  };
  // The operators have equal rank and apply from the left. In the fifth case the union {1, 2, 3,
  // 4} is cut to the file of 2019, {3}; applying AND first would give {1, 2, 3}. Brackets change
  // the order: Set B without 2019 is {2, 4}, and Set A without that is {1, 3}.
  const Case cases[] = {
      {u"\"Set A\" AND \"Set B\"", {2, 3}},
      {u"\"Set A\" OR \"Set B\"", {1, 2, 3, 4}},
      {u"\"Set A\" NOT \"Set B\"", {1}},
      {u"\"Set B\" NOT \"Set A\"", {4}},
      {u"\"Set A\" OR \"Set B\" AND \"Events|2019\"", {3}},
      {u"\"Set A\" NOT (\"Set B\" NOT \"Events|2019\")", {1, 3}},
      {u"\"Set A\" AND \"Events|2020\"", {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFormula(f, c.formula).Code, 10001) << catalogtest::Utf8(c.formula);
    EXPECT_EQ(Computed(f), c.files) << catalogtest::Utf8(c.formula);
    CRKGroup5 group = Stored(f);
    CBitVector files;
    // The category has no files or children of its own, so evaluating the formula alone must equal
    // its whole set.
    EXPECT_EQ(group.Evaluate(Catalog(), files), 10001u);
    EXPECT_EQ(groupfilestest::Ids(files), c.files) << catalogtest::Utf8(c.formula);
    // Asking for a single file must agree with the computed set. Ids occur once in the expected
    // list, so the count is 1 for a member and 0 otherwise.
    for (UINT file : {1u, 2u, 4u})
      EXPECT_EQ(group.HasImage(Catalog(), file), std::count(c.files.begin(), c.files.end(), file) == 1)
          << catalogtest::Utf8(c.formula) << " " << file;
  }
}

TEST_F(GroupFormula, EachOperandKindGivesItsFiles) {
  const UINT f = AddGroup(u"Formula", {});
  const std::vector<UINT> odd{1, 3, 5, 7, 9, 11};
  const std::vector<UINT> even{2, 4, 6, 8, 10, 12};
  const std::vector<UINT> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char16_t* formula;
    int code;
    std::vector<UINT> files;
  };
  // Patterns for categories match the whole path, and the dot stands for the separator. That is
  // why the form without recursion still gives file 5 for "^Events.2020": Summer's path matches by
  // itself. With "$" at the end only 2020 matches, leaving file 4. A folder's medium is compared
  // ignoring case, and another medium refuses the formula.
  const Case cases[] = {
      {u"\"Events\"", 10001, {1, 2, 3, 4, 5}},
      {u"\"Category@Events\"", 10001, {1, 2, 3, 4, 5}},
      {u"\"CatNoRecurse@Events\"", 10001, {1, 2, 3}},
      {u"\"@X[Events|2020]\"", 10001, {4, 5}},
      {u"\"@All\"", 10001, all},
      {u"\"@Keywords|Places\"", 10001, {8, 9}},
      {u"\"@Folder[file://C:/Fixture/]\"", 10001, odd},
      {u"\"Folder@file://C:/Fixture/F2/\"", 10001, even},
      {u"\"@RFolder[file://C:/Fixture/]\"", 10001, all},
      {u"\"@Folder[file://C:/Fixture/F2/<fixture|1234>]\"", 10001, even},
      {u"\"@Folder[file://C:/Fixture/F2/<OTHER|1234>]\"", 15011, {}},
      {u"\"@Folder[file://C:/Nowhere/]\"", 15011, {}},
      {u"\"@FolderRegExp[\\\\F2$]\"", 10001, even},
      {u"\"@RFolderRegExp[fixture$]\"", 10001, all},
      {u"\"@FileRegExp[^IMG_1[0-2]?\\.jpg$]\"", 10001, {1, 10, 11, 12}},
      {u"\"@FileRegExp[(]\"", 10001, {}},
      {u"\"@Category[^Events.2020]\"", 10001, {4, 5}},
      {u"\"@CatNoRecurse[^Events.2020]\"", 10001, {4, 5}},
      {u"\"@CatNoRecurse[^Events.2020$]\"", 10001, {4}},
      {u"\"@UnCategorized\"", 10001, {11, 12}},
      {u"\"@Unassigned\"", 10001, {8, 9, 10, 11, 12}},
      {u"\"@Unassigned\" NOT \"@UnCategorized\"", 10001, {8, 9, 10}},
  };
  for (const Case& c : cases) {
    if (c.code != 10001) {
      // The refusal is tried on a copy, and the formula it held before must remain. It also marks
      // the stored category, but the next accepted formula in the table clears that mark.
      CRKGroup5 group = Stored(f);
      const CRKGroup5::SExprList before = group.StackExpr();
      EXPECT_EQ(group.SetExpression(Catalog(), c.formula).Code, c.code) << catalogtest::Utf8(c.formula);
      // Guards the comparison after it: two empty lists would be equal without proving that
      // anything was kept.
      EXPECT_FALSE(before.empty());
      EXPECT_EQ(group.StackExpr(), before) << catalogtest::Utf8(c.formula) << ": the formula before stays";
      continue;
    }
    ASSERT_EQ(SetFormula(f, c.formula).Code, c.code) << catalogtest::Utf8(c.formula);
    // A pattern that does not compile is an operand that fails.
    const bool failing = std::u16string(c.formula).find(u"[(]") != std::u16string::npos;
    // The broken pattern is accepted as part of a formula and fails only when the files are
    // computed, hence 10001 from SetFormula and 15013 here.
    EXPECT_EQ(Computed(f, failing ? 15013 : 10001), c.files) << catalogtest::Utf8(c.formula);
  }
}

TEST_F(GroupFormula, TheDistinctFormKeepsFilesOfNoOtherCategory) {
  const UINT f = AddGroup(u"Formula", {});
  struct Case {
    const char16_t* formula;
    std::vector<UINT> files;
  };
  // File 3 belongs to Events and also to 2019, so Events keeps only 1 and 2: a subcategory counts
  // as another category. In the same way 2020 loses file 5 to Summer and keeps 4.
  const Case cases[] = {
      {u"\"CatDistinct@Events\"", {1, 2}},
      {u"\"@CatDistinct[^Events$]\"", {1, 2}},
      {u"\"@CatDistinct[^Events$;^Plain]\"", {1, 2, 3}},
      {u"\"CatDistinct@Events|2020\" OR \"CatDistinct@Plain\"", {4, 6}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFormula(f, c.formula).Code, 10001) << catalogtest::Utf8(c.formula);
    EXPECT_EQ(Computed(f), c.files) << catalogtest::Utf8(c.formula);
  }
}

TEST_F(GroupFormula, FlagNoChildFilesCountsOnlyWithoutAFormula) {
  // File 7 belongs to the child, category 9, and flag 0x10 keeps it out of this set.
  EXPECT_EQ(Computed(8), (std::vector<UINT>{6}));
  ASSERT_EQ(SetFormula(8, u"\"Events|2019\"").Code, 10001);
  // With a formula the flag no longer holds the child back: 3 comes from the formula, 6 is the
  // category's own and 7 the child's.
  EXPECT_EQ(Computed(8), (std::vector<UINT>{3, 6, 7}));
  // The formula's files reach the parent's set too.
  ASSERT_EQ(SetFormula(9, u"\"Events|2020\"").Code, 10001);
  EXPECT_EQ(Computed(8), (std::vector<UINT>{3, 4, 5, 6, 7}));
  // An empty text is accepted and takes the formula away, so the flag counts again and hides the
  // child, although the child still has its own formula.
  ASSERT_EQ(SetFormula(8, u"").Code, 10001);
  EXPECT_EQ(Computed(8), (std::vector<UINT>{6}));
}

// Where a category's own files alone are its set, they are read in place
// and equal what the calculation gives; wherever it would add, follow or
// refuse something, nothing is offered.
TEST_F(GroupFormula, OwnFilesAloneAreOfferedOnlyWhereTheyAreTheWholeSet) {
  // Gives category 9 the formula that one of the cases below needs; it must be stored before the
  // table copies that category.
  ASSERT_EQ(SetFormula(9, u"\"Events|2019\"").Code, 10001);
  struct Case {
    const char* what;
    CRKGroup5 group;
    bool ownOnly;  // flag 0x10 set on the copy, as a view of own files does
    bool inError;
    bool offered;
  } cases[] = {
      {"own files with the flag", Stored(7), true, false, true},
      {"a stored flag 0x10", Stored(8), false, false, true},
      {"without the flag the children count", Stored(6), false, false, false},
      {"a formula adds its files", Stored(9), true, false, false},
      {"an alias follows its target", Stored(10), true, false, false},
      {"the root is every file", Stored(CRKGroup5::kRootId), true, false, false},
      {"in error", Stored(5), true, true, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every case, so that a mark does not depend on what was stored.
    c.group.SetInError(c.inError);
    // Without the flag, the files offered are those the flag would offer.
    CRKGroup5 flagged;
    flagged = c.group;  // assigned: a copy would start without the error
    flagged.Flags() |= CRKGroup5::eFlagNoChildFiles;
    // Asked before flag 0x10 is put on the copy. For category 6, which has a child, this offers
    // the files while OwnFilesAlone, asked without the flag, does not.
    const CBitVector* without = c.group.OwnFilesWithoutChildren();
    EXPECT_EQ(without != nullptr, flagged.OwnFilesAlone() != nullptr);
    if (without) {
      EXPECT_EQ(without, &c.group.Files()) << "in place, not a copy";
      CBitVector computed;
      EXPECT_EQ(flagged.Calculate(Catalog(), computed, true), 10001u);
      EXPECT_EQ(groupfilestest::Ids(*without), groupfilestest::Ids(computed));
    }
    if (c.ownOnly) c.group.Flags() |= CRKGroup5::eFlagNoChildFiles;
    // The pointer leads into the copy's own file set, so it is valid only as long as that copy
    // lives.
    const CBitVector* own = c.group.OwnFilesAlone();
    EXPECT_EQ(own != nullptr, c.offered);
    if (!own) continue;
    EXPECT_EQ(own, &c.group.Files()) << "in place, not a copy";
    CBitVector computed;
    EXPECT_EQ(c.group.Calculate(Catalog(), computed, true), 10001u);
    EXPECT_EQ(groupfilestest::Ids(*own), groupfilestest::Ids(computed));
  }
}

// A category's record is shown in place as looking it up copies it; an
// unknown id shows nothing.
TEST_F(GroupFormula, ACategorysRecordIsVisitedAsLookingItUpCopiesIt) {
  // Counts the calls and keeps a copy of the record, so the checks can run after the visit has
  // ended.
  class Recorder : public CRKCatalog::CGroupVisitor {
   public:
    void Visit(const CRKGroup5& group) override {
      ++seen;
      copy = group;
      files = &group.Files();
    }
    int seen = 0;
    CRKGroup5 copy;
    const CBitVector* files = nullptr;
  };
  ASSERT_EQ(SetFormula(9, u"\"Events|2019\"").Code, 10001);
  struct Case {
    const char* what;
    UINT id;
    DWORD expected;
  } const cases[] = {
      {"a category with files", 7, 10001}, {"one with a formula", 9, 10001}, {"an alias", 10, 10001},
      {"the root", CRKGroup5::kRootId, 10001}, {"unknown", 999, 10020},     {"none", 0, 10020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    EXPECT_EQ(Catalog().VisitGroup(c.id, recorder), c.expected);
    // An unknown id and 0 return 10020 without the visitor being called.
    if (c.expected != 10001) {
      EXPECT_EQ(recorder.seen, 0);
      continue;
    }
    const CRKGroup5 stored = Stored(c.id);
    EXPECT_EQ(recorder.seen, 1);
    EXPECT_EQ(recorder.copy.Oid(), stored.Oid());
    EXPECT_EQ(recorder.copy.Name(), stored.Name());
    EXPECT_EQ(recorder.copy.Description(), stored.Description());
    EXPECT_EQ(recorder.copy.Parent(), stored.Parent());
    EXPECT_EQ(recorder.copy.Alias(), stored.Alias());
    EXPECT_EQ(recorder.copy.Flags(), stored.Flags());
    EXPECT_EQ(recorder.copy.Children(), stored.Children());
    EXPECT_EQ(recorder.copy.StackExpr().size(), stored.StackExpr().size());
    EXPECT_EQ(groupfilestest::Ids(recorder.copy.Files()), groupfilestest::Ids(stored.Files()));
  }
  // The lookup's failure for testing fails the visit the same way.
  Catalog().FailGroupLookupForTesting(7);
  Recorder failed;
  // The exception passes through to the caller, and it comes before Visit, as the count of 0
  // confirms.
  EXPECT_ANY_THROW(Catalog().VisitGroup(7, failed));
  EXPECT_EQ(failed.seen, 0);
  Catalog().FailGroupLookupForTesting(0);
}

TEST_F(GroupFormula, AnAliasStandsForItsTarget) {
  const UINT f = AddGroup(u"Formula", {});
  // The alias gives the files of 2020, {4, 5}; taking away Summer's file 5 leaves 4.
  ASSERT_EQ(SetFormula(f, u"\"Alias of 2020\" NOT \"Events|2020|Summer\"").Code, 10001);
  EXPECT_EQ(Computed(f), (std::vector<UINT>{4}));
  // Through the cache: the alias's set is kept under its target's id.
  CRKGroup5 alias = Stored(10);
  CBitVector files;
  EXPECT_EQ(alias.Calculate(Catalog(), files, false), 10001u);
  CBitVector cached;
  // Asks for id 6, the target, and not for the alias's id 10.
  EXPECT_TRUE(Catalog().GroupCacheGetOids(6, cached));
  EXPECT_EQ(groupfilestest::Ids(cached), (std::vector<UINT>{4, 5}));
}

TEST_F(GroupFormula, TheRenderedFormulaReadsBackToTheSameRecords) {
  const UINT f = AddGroup(u"Formula", {});
  ASSERT_EQ(SetFormula(f, u"\"Events|2019\" or (\"@rfolder[file://C:/Fixture/F2/<fixture|1234>]\" NOT "
                          u"\"@UnCategorized\")\tAND \"@FileRegExp[jpg]\"")
                .Code,
            10001);
  // The text is rendered from the records: operators and keywords get their standard case, the
  // medium is shown in capitals with a dot before the serial, while brackets and the tab stay as
  // written.
  const CString rendered = Stored(f).Expression(Catalog());
  EXPECT_EQ(rendered, CString(u"\"Events|2019\" OR (\"@RFolder[file://C:/Fixture/F2/<FIXTURE.1234>]\" NOT "
                              u"\"@UnCategorized\")\tAND \"@FileRegExp[jpg]\""));
  // The same records, folder medium included (the argument keeps the text as written).
  auto records = [](const CRKGroup5::SExprList& list) {
    std::vector<std::string> out;
    for (const CRKGroup5::SExpr& e : list)
      out.push_back(std::to_string(e.Type) + "/" + std::to_string(e.Flags) + "/" + std::to_string(e.Id) + "/" +
                    catalogtest::Utf8(e.MediaId.str()) + "/" + catalogtest::Utf8(e.MediaSerial.str()) + "/" + catalogtest::Utf8(e.Text.str()));
    return out;
  };
  const CRKGroup5 first = Stored(f);
  ASSERT_EQ(SetFormula(f, rendered).Code, 10001);
  const CRKGroup5 again = Stored(f);
  EXPECT_EQ(records(again.StackExpr()), records(first.StackExpr()));
  EXPECT_EQ(records(again.InfixExpr()), records(first.InfixExpr()));
  EXPECT_EQ(again.Expression(Catalog()), rendered);
  const CRKGroup5::SExpr& folder = again.StackExpr()[3];
  EXPECT_EQ(folder.Id, 2u);
  EXPECT_EQ(folder.MediaId, CString(u"FIXTURE"));
  EXPECT_EQ(folder.MediaSerial, CString(u"1234"));
  // The rendering follows renamed records and ends at one that is gone.
  CRKGroup5 year = Stored(5);
  year.Name() = u"Year 2019";
  ASSERT_EQ(Catalog().UpdateGroup(year), 10001u);
  LoseFolders(f);
  // The category is held by its id, so its new name appears without the formula being set again.
  // The text stops just before the lost folder, after the opening bracket.
  EXPECT_EQ(Stored(f).Expression(Catalog()), CString(u"\"Events|Year 2019\" OR ("));
}

TEST_F(GroupFormula, AnOperandThatFailsMarksTheCategory) {
  const UINT parent = 4;
  // File 12 is the category's own. It shows below that a failing formula withholds these files
  // too, and not just its own result.
  const UINT f = AddGroup(u"Formula", {12}, parent);
  ASSERT_EQ(SetFormula(f, u"\"@Folder[file://C:/Fixture/F2/]\"").Code, 10001);
  EXPECT_EQ(Computed(f), (std::vector<UINT>{2, 4, 6, 8, 10, 12}));
  LoseFolders(f);
  // Drops the events so far, so the list at the end holds only what the failures announced.
  tree_.Queue().Forget();
  // Alone or with others, an operand that cannot be computed fails the formula.
  EXPECT_EQ(Computed(f, 15013), (std::vector<UINT>{}));
  EXPECT_TRUE(Stored(f).InError());
  // The first calculation fails with 15013 and sets the mark; from then on the mark itself stops
  // the calculation with 15014.
  EXPECT_EQ(Computed(f, 15014), (std::vector<UINT>{})) << "in error, it is not computed again";
  // The parent's set would miss the formula's files: none either.
  EXPECT_EQ(Computed(parent, 15013), (std::vector<UINT>{}));
  // The order follows the calculations: first the category with the formula, then its parent.
  EXPECT_EQ(ErrorEvents(), (std::vector<catalogtest::SeenEvent>{{10000, 502, f, 1}, {10000, 502, parent, 1}}));
}

TEST_F(GroupFormula, DamagedStoredListsAreMalformedFormulas) {
  const UINT f = AddGroup(u"Formula", {});
  // Builds a list element by hand, which allows lists that the formula parser would not produce.
  auto element = [](int type, UINT id) {
    CRKGroup5::SExpr e;
    e.Type = type;
    e.Id = id;
    return e;
  };
  const CRKGroup5::SExpr events = element(2, 4);
  const CRKGroup5::SExpr plain = element(2, 8);
  const CRKGroup5::SExpr orOp = element(1024, 0);
  struct Case {
    CRKGroup5::SExprList stack;
    DWORD code;
    std::vector<UINT> files;
  };
  // An operator must follow both its operands and one set must remain at the end. Two operands
  // without an operator leave two sets, and an operator after only one operand lacks its second.
  // An operator alone is accepted and gives no files.
  const Case cases[] = {
      {{events, plain, orOp}, 10001, {1, 2, 3, 4, 5, 6}},
      {{events, plain}, 15000, {}},
      {{events, orOp}, 15000, {}},
      {{events, orOp, plain}, 15000, {}},
      {{events, plain, orOp, plain}, 15000, {}},
      {{orOp}, 10001, {}},
  };
  for (const Case& c : cases) {
    CRKGroup5 group = Stored(f);
    // Clears the mark the previous case may have left; with it the calculation would stop at 15014
    // before looking at the list.
    group.SetInError(false);
    group.StackExpr() = c.stack;
    ASSERT_EQ(Catalog().UpdateGroup(group), 10001u);
    CBitVector files;
    EXPECT_EQ(group.Calculate(Catalog(), files, true), c.code) << c.stack.size();
    EXPECT_EQ(groupfilestest::Ids(files), c.files) << c.stack.size();
    // The mark appears on the very copy that was calculated, without another lookup.
    EXPECT_EQ(group.InError(), c.code != 10001) << c.stack.size();
  }
}

TEST_F(GroupFormula, DeepNestingSetsRendersAndEvaluates) {
  const UINT f = AddGroup(u"Formula", {});
  // A hundred thousand bracket levels: setting, storing, computing or rendering with one nested
  // call per level could run out of stack.
  const std::u16string formula =
      std::u16string(100000, u'(') + u"\"Events|2019\" OR \"Plain\"" + std::u16string(100000, u')');
  ASSERT_EQ(SetFormula(f, CString(formula)).Code, 10001);
  EXPECT_EQ(Computed(f), (std::vector<UINT>{3, 6}));
  // Every bracket must come back, although none of them changes the result {3, 6}.
  EXPECT_EQ(Stored(f).Expression(Catalog()), CString(formula));
}

TEST_F(GroupFormula, AnExceptionInTheDistinctWalkLeavesErrorsReported) {
  const UINT f = AddGroup(u"Formula", {});
  const UINT other = AddGroup(u"Other", {});
  ASSERT_EQ(SetFormula(f, u"\"CatDistinct@Events\"").Code, 10001);
  tree_.Queue().Forget();
  // The walk looks at every other category; one of them cannot be read.
  Catalog().FailGroupLookupForTesting(8);
  // The exception does not reach the caller: it becomes the code 10000 with an empty set, and the
  // category is marked as for other failures.
  EXPECT_EQ(Computed(f, 10000), (std::vector<UINT>{}));
  Catalog().FailGroupLookupForTesting(0);
  EXPECT_TRUE(Stored(f).InError());
  // Errors after it are reported as before.
  EXPECT_EQ(SetFormula(other, u"\"Nowhere\"").Code, 15010);
  EXPECT_TRUE(Stored(other).InError());
  // Both events must arrive. Reporting that stayed switched off after the exception would lose the
  // second.
  EXPECT_EQ(ErrorEvents(),
            (std::vector<catalogtest::SeenEvent>{{10000, 502, f, 1}, {10000, 502, other, 1}}));
}

}  // namespace

namespace {

TEST(GroupFormulaText, BracketedArgumentsAndMediumGroups) {
  struct IndexCase {
    const char16_t* text;
    bool found;
    const char16_t* index;  // text form: up to the last ']'
    LONG number;            // number form: up to the first ']'
  };
  // "Rating[12]3]" shows the difference between the two forms: the text runs to the last bracket
  // and is "12]3", the number ends at the first and is 12. Blanks and tabs inside the brackets are
  // trimmed, and text that is not a number gives 0.
  const IndexCase indexCases[] = {
      {u"Rating[ 3 ]", true, u"3", 3},
      {u"FileRegExp[^a[0-9]]$]", true, u"^a[0-9]]$", 0},
      {u"Label[\tRed ]x", true, u"Red", 0},
      {u"Rating[12]3]", true, u"12]3", 12},
      {u"Rating[4", false, u"", 0},
      {u"Rating]4[", false, u"", 0},
      {u"Rating", false, u"", 0},
  };
  for (const IndexCase& c : indexCases) {
    // Marker values: where no complete pair of brackets is found, both outputs must be left as
    // they were.
    CString index = u"unset";
    LONG number = -1;
    EXPECT_EQ(CRKGroup5::ParseIndex(c.text, index), c.found) << catalogtest::Utf8(c.text);
    EXPECT_EQ(CRKGroup5::ParseIndex(c.text, number), c.found) << catalogtest::Utf8(c.text);
    EXPECT_EQ(index, CString(c.found ? c.index : u"unset")) << catalogtest::Utf8(c.text);
    EXPECT_EQ(number, c.found ? c.number : -1) << catalogtest::Utf8(c.text);
  }
  struct FolderCase {
    const char16_t* text;
    const char16_t* location;
    const char16_t* mediaId;
    const char16_t* serial;
  };
  // The medium is split at its last separator, so "my.vol.12ab" gives MY.VOL and 12AB, both in
  // capitals. Without a separator all of it is the medium and the serial stays empty. If the
  // closing bracket is missing, the medium is dropped but the location still ends before "<".
  const FolderCase folderCases[] = {
      {u"file://C:/Photos/", u"file://C:/Photos/", u"", u""},
      {u"file://C:/Photos/<vol|12ab>", u"file://C:/Photos/", u"VOL", u"12AB"},
      {u"file://C:/Photos/<my.vol.12ab>", u"file://C:/Photos/", u"MY.VOL", u"12AB"},
      {u"file://C:/Photos/<vol>", u"file://C:/Photos/", u"VOL", u""},
      {u"file://C:/Photos/<vol|12ab", u"file://C:/Photos/", u"", u""},
  };
  for (const FolderCase& c : folderCases) {
    CRKURI location;
    // Filled beforehand, to show that a token without a medium empties both values and does not
    // leave them alone.
    CString mediaId = u"x";
    CString serial = u"y";
    CRKGroup5::ParseFolderToken(c.text, location, mediaId, serial);
    // The expected location is built with the folder flag, so both sides go through the same
    // normalisation before their texts are compared.
    CRKURI expected;
    expected.Set(c.location, true);
    EXPECT_EQ(location.AsString(), expected.AsString()) << catalogtest::Utf8(c.text);
    EXPECT_EQ(mediaId, CString(c.mediaId)) << catalogtest::Utf8(c.text);
    EXPECT_EQ(serial, CString(c.serial)) << catalogtest::Utf8(c.text);
  }
}

}  // namespace
