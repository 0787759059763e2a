// The files of categories on a real catalogue: computed sets with
// sub-categories, flag 0x10 and aliases; the categories of files in both
// modes; the unassigned and uncategorized files; hand assignment with its
// exclusive flags, copying and removal, checked after a fresh start; and
// the category searches by regular expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/catalog/GroupFilesTestSupport.h"
#include "engine/catalog/RKGroupCache.h"

namespace {

// Checks which files a catalogue gives for a category and which categories it gives for a file,
// using fixed ids in a prepared tree. The tests change the tree through the catalogue or through a
// category record and then ask again, often after tree_.Open(), so that the answer comes from what
// was stored. The wrappers expect the code 10001 and return plain id lists, so a test that expects
// a refusal calls the catalogue directly. A looked-up record is a copy, and edits to its fields
// are handed back with UpdateGroup.
class CatalogGroupFiles : public ::testing::Test {
 protected:
  CRKCatalog& Catalog() { return tree_.Catalog(); }
  std::vector<UINT> GroupFiles(UINT id) {
    std::vector<UINT> files;
    EXPECT_EQ(Catalog().GetGroupFiles(id, files), 10001u) << id;
    return files;
  }
  std::vector<UINT> FileGroups(UINT file, bool evaluate, bool dataDriven = false) {
    std::vector<UINT> groups;
    EXPECT_EQ(Catalog().GetFileGroups(file, groups, evaluate, dataDriven), 10001u);
    return groups;
  }
  std::vector<UINT> Uncategorized() {
    CBitVector files;
    EXPECT_EQ(Catalog().GetUncategorizedFiles(files), 10001u);
    return groupfilestest::Ids(files);
  }
  std::vector<UINT> Unassigned() {
    CBitVector files;
    EXPECT_EQ(Catalog().GetUnassignedFiles(files), 10001u);
    return groupfilestest::Ids(files);
  }
  groupfilestest::GroupTree tree_;
};

// Category 4 (Events) holds files 1, 2 and 3 itself. Its children 5 and 6 hold 3 and 4, and 7,
// below 6, holds 5, which together gives {1, 2, 3, 4, 5}. Category 8 holds 6, while file 7 belongs
// to its child 9. The expected sets of the later tests build on these numbers.
TEST_F(CatalogGroupFiles, GroupFilesTakeInSubCategoriesUnlessFlagged) {
  EXPECT_EQ(GroupFiles(4), (std::vector<UINT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(GroupFiles(6), (std::vector<UINT>{4, 5}));
  EXPECT_EQ(GroupFiles(8), (std::vector<UINT>{6})) << "flag 0x10 leaves Inner's files out";
  EXPECT_EQ(GroupFiles(10), (std::vector<UINT>{4, 5})) << "an alias gives its target's set";
  EXPECT_EQ(GroupFiles(1), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(GroupFiles(3), (std::vector<UINT>{8, 9}));
  // Starts with an entry so that the check below shows that a refused call empties the list.
  std::vector<UINT> files{1};
  EXPECT_EQ(Catalog().GetGroupFiles(99, files), 10020u);
  EXPECT_TRUE(files.empty());
}

TEST_F(CatalogGroupFiles, FileGroupsByEvaluationAndByAssignment) {
  struct Case {
    UINT file;
    bool dataDriven;
    std::vector<UINT> evaluated;
    std::vector<UINT> assigned;
  };
  // File 5 is listed under 7 only, although the sets of 6 and 4 take it in from below. File 9 has
  // a category only when data-driven ones are asked for.
  const Case cases[] = {
      // Each category by itself: a parent holds a file of its child only when evaluated with its children.
      {5, false, {7}, {7}},
      {4, false, {6, 10}, {6, 10}},
      {3, false, {4, 5}, {4, 5}},
      {7, false, {9}, {9}},
      {9, false, {}, {}},
      {9, true, {12}, {12}},
      {10, true, {14}, {14}},
      {11, true, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileGroups(c.file, true, c.dataDriven), c.evaluated) << c.file;
    EXPECT_EQ(FileGroups(c.file, false, c.dataDriven), c.assigned) << c.file;
  }
  std::vector<UINT> groups;
  EXPECT_EQ(Catalog().GetFileGroups(std::vector<UINT>{3, 5, 9}, groups, true, true), 10001u);
  // File 3 brings 4 and 5, file 5 brings 7 and file 9 brings 12. The next call reuses the vector
  // and 12 is gone, so a result replaces the old content instead of adding to it.
  EXPECT_EQ(groups, (std::vector<UINT>{4, 5, 7, 12}));
  EXPECT_EQ(Catalog().GetFileGroups(std::vector<UINT>{3, 5, 9}, groups, false, false), 10001u);
  EXPECT_EQ(groups, (std::vector<UINT>{4, 5, 7}));
  // An alias answers by its target's assignment among several files too.
  EXPECT_EQ(Catalog().GetFileGroups(std::vector<UINT>{4, 6}, groups, false, false), 10001u);
  EXPECT_EQ(groups, (std::vector<UINT>{6, 8, 10}));
}

// Files 8 and 9 are missing from the second list because the set of category 3 holds them, and 10
// because category 14 does. That leaves 11 and 12.
TEST_F(CatalogGroupFiles, UnassignedAndUncategorizedFiles) {
  // Keyword and data-driven assignments do not count as assigned.
  EXPECT_EQ(Unassigned(), (std::vector<UINT>{8, 9, 10, 11, 12}));
  // Every top-level category counts with its sub-categories (the keywords root too).
  EXPECT_EQ(Uncategorized(), (std::vector<UINT>{11, 12}));
}

TEST_F(CatalogGroupFiles, CachedSetsOfOneKindOfComputationDoNotAnswerTheOther) {
  // The categories of a file are computed without sub-categories, the
  // uncategorized files with them; both use the cache under the same ids.
  for (int round = 0; round < 2; ++round) {
    // The first round fills the cache, and the second can be answered from it.
    EXPECT_EQ(FileGroups(7, true), (std::vector<UINT>{9}));
    EXPECT_EQ(Uncategorized(), (std::vector<UINT>{11, 12}));
    // A set of 6 or 4 computed with its sub-categories holds file 5, so taking it from the cache
    // here would wrongly add those ids to the answer.
    EXPECT_EQ(FileGroups(5, true), (std::vector<UINT>{7}));
  }
  // The sets above would also be right if everything were computed anew, so this shows that the
  // cache did answer.
  EXPECT_GT(Catalog().GroupCacheForTesting()->OidHits(), 0u);
}

TEST_F(CatalogGroupFiles, ChangesAreSeenByTheNextComputationThroughTheCache) {
  EXPECT_EQ(FileGroups(11, true), (std::vector<UINT>{}));
  EXPECT_EQ(Uncategorized(), (std::vector<UINT>{11, 12}));
  // The two queries before this may have left sets without file 11 in the cache. Those of category
  // 5 and of the parent that takes it in must not be used after this change.
  ASSERT_EQ(Catalog().SetFileGroups(11, {5}, false), 10001u);
  EXPECT_EQ(FileGroups(11, true), (std::vector<UINT>{5}));
  EXPECT_EQ(Uncategorized(), (std::vector<UINT>{12}));
  ASSERT_EQ(Catalog().MoveGroup(7, 8), 10001u);
  CRKGroup5 events;
  ASSERT_EQ(Catalog().LookupGroup(4, events), 10001u);
  CBitVector files;
  ASSERT_EQ(events.Calculate(Catalog(), files), 10001u);
  // File 5 has left Events because its category 7 moved from 6 to 8, and file 11 has come in
  // through category 5.
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{1, 2, 3, 4, 11}));
}

TEST_F(CatalogGroupFiles, SetFileGroupsReplacesOrAddsAndIsStored) {
  // 99 names no category and is passed over without failing the call. With false as the last
  // argument the list replaces the file's categories, so {7} below drops 5 and 9; with true it
  // adds to them, which gives {7, 8}.
  ASSERT_EQ(Catalog().SetFileGroups(11, {5, 9, 99}, false), 10001u);
  EXPECT_EQ(FileGroups(11, false), (std::vector<UINT>{5, 9}));
  ASSERT_EQ(Catalog().SetFileGroups(11, {7}, false), 10001u);
  EXPECT_EQ(FileGroups(11, false), (std::vector<UINT>{7}));
  ASSERT_EQ(Catalog().SetFileGroups(11, {8}, true), 10001u);
  tree_.Open();
  EXPECT_EQ(FileGroups(11, false), (std::vector<UINT>{7, 8}));
  // Leaving every category: the file is unassigned again.
  ASSERT_EQ(Catalog().SetFileGroups(11, {}, false), 10001u);
  EXPECT_EQ(Unassigned(), (std::vector<UINT>{8, 9, 10, 11, 12}));
}

// Inserts and updates are both blocked, so the refusal does not depend on which of the two a store
// uses.
TEST_F(CatalogGroupFiles, AFailedStoreIsReportedAndTheOthersAreStillMade) {
  // The database refuses every write of category 5.
  for (const char16_t* sql :
       {u"CREATE TRIGGER refuse_insert BEFORE INSERT ON b4trkc4 WHEN new.oid = 5 BEGIN SELECT RAISE(ABORT, 'no'); END",
        u"CREATE TRIGGER refuse_update BEFORE UPDATE ON b4trkc4 WHEN new.oid = 5 BEGIN SELECT RAISE(ABORT, 'no'); END"})
    ASSERT_EQ(tree_.Engine().DB().Execute(sql), 0);
  // File 3 starts in 4 and 5. Leaving 4 and entering 7 and 9 succeed, but leaving 5 is refused, so
  // the call reports a failure after doing the rest.
  EXPECT_NE(Catalog().SetFileGroups(3, {7, 9}, false), 10001u);
  EXPECT_EQ(FileGroups(3, false), (std::vector<UINT>{5, 7, 9})) << "memory keeps what the refused store left";
  EXPECT_NE(Catalog().RemoveImageFromGroups(3, 0), 10001u);
  EXPECT_NE(Catalog().SetFileGroups(11, {8, 5}, true), 10001u);
  // File 3 is in category 5 alone by now, so the only write this copy needs is one that the
  // trigger refuses.
  EXPECT_NE(Catalog().CopyFileGroups(3, 12, true, false, false), 10001u);
  tree_.Open();
  EXPECT_EQ(FileGroups(3, false), (std::vector<UINT>{5})) << "only the refused stores are missing";
  EXPECT_EQ(FileGroups(11, false), (std::vector<UINT>{8}));
}

TEST_F(CatalogGroupFiles, CopyFileGroupsReplacesOrKeepsTheTargetsAssignments) {
  // File 4 is in 2020 (and through the alias); file 1 in Events, file 2 in Events.
  ASSERT_EQ(Catalog().CopyFileGroups(4, 1, false, false, false), 10001u);
  EXPECT_EQ(FileGroups(1, false), (std::vector<UINT>{6, 10}));
  // With true as the third argument the target keeps what it has: file 2 stays in 4 and gains 6,
  // and 10 appears as the alias of 6.
  ASSERT_EQ(Catalog().CopyFileGroups(4, 2, true, false, false), 10001u);
  EXPECT_EQ(FileGroups(2, false), (std::vector<UINT>{4, 6, 10}));
  // Keyword and data-driven categories only when asked.
  ASSERT_EQ(Catalog().CopyFileGroups(9, 12, true, true, false), 10001u);
  // File 9 is in category 12, which the fourth argument does not let through. That argument admits
  // category 14 in the next call, and the fifth admits 12 in the last one. The 12 passed to the
  // calls is a file, the 12 in the results a category.
  EXPECT_EQ(FileGroups(12, false, true), (std::vector<UINT>{}));
  ASSERT_EQ(Catalog().CopyFileGroups(10, 12, true, true, false), 10001u);
  EXPECT_EQ(FileGroups(12, false, true), (std::vector<UINT>{14}));
  ASSERT_EQ(Catalog().CopyFileGroups(9, 12, true, false, true), 10001u);
  tree_.Open();
  EXPECT_EQ(FileGroups(1, false), (std::vector<UINT>{6, 10}));
  EXPECT_EQ(FileGroups(12, false, true), (std::vector<UINT>{12, 14}));
}

TEST_F(CatalogGroupFiles, RemoveImageFromGroupsForAllOrASubtree) {
  ASSERT_EQ(Catalog().SetFileGroups(4, {8}, true), 10001u);
  // The second argument is the top of the subtree to leave. File 4 is assigned to 6, below 4, so
  // it goes from there and from the alias 10 too, while 8 lies outside the subtree and keeps it.
  ASSERT_EQ(Catalog().RemoveImageFromGroups(4, 4), 10001u);
  EXPECT_EQ(FileGroups(4, false), (std::vector<UINT>{8}));
  // 0 stands for every category, so file 3 leaves both 4 and 5.
  ASSERT_EQ(Catalog().RemoveImageFromGroups(3, 0), 10001u);
  EXPECT_EQ(FileGroups(3, false), (std::vector<UINT>{}));
  EXPECT_EQ(Catalog().RemoveImageFromGroups(3, 99), 10020u);
  tree_.Open();
  EXPECT_EQ(FileGroups(4, false), (std::vector<UINT>{8}));
  EXPECT_EQ(FileGroups(3, false), (std::vector<UINT>{}));

  // Several files in memory only (the cached sets dropped): the next start has them back.
  EXPECT_EQ(GroupFiles(4), (std::vector<UINT>{1, 2, 5}));
  // Has the sets computed once before the removal, so that the same question after it would show a
  // stale answer from the cache.
  EXPECT_EQ(FileGroups(5, true), (std::vector<UINT>{7}));
  ASSERT_EQ(Catalog().RemoveImageFromGroups(std::vector<UINT>{1, 5}, 4), 10001u);
  EXPECT_EQ(GroupFiles(4), (std::vector<UINT>{2}));
  EXPECT_EQ(FileGroups(5, true), (std::vector<UINT>{}));
  tree_.Open();
  EXPECT_EQ(GroupFiles(4), (std::vector<UINT>{1, 2, 5}));
}

TEST_F(CatalogGroupFiles, AddImageToExclusiveCategories) {
  // Flag 4: the file leaves every other category first.
  CRKGroup5 exclusive;
  ASSERT_EQ(Catalog().LookupGroup(15, exclusive), 10001u);
  // AddImage enters the file in this copy and takes it out of the other categories in the
  // catalogue; the copy is stored by the UpdateGroup below. The second call finds the file already
  // in the copy and answers 10120.
  EXPECT_EQ(exclusive.AddImage(Catalog(), 4), 10001u);
  EXPECT_EQ(exclusive.AddImage(Catalog(), 4), 10120u);
  ASSERT_EQ(Catalog().UpdateGroup(exclusive), 10001u);
  EXPECT_EQ(FileGroups(4, false), (std::vector<UINT>{15}));

  // Flag 8: the file leaves the categories below the parent (Events) only.
  ASSERT_EQ(Catalog().SetFileGroups(3, {8}, true), 10001u);
  CRKGroup5 siblings;
  ASSERT_EQ(Catalog().LookupGroup(16, siblings), 10001u);
  // Category 16 lies below Events, so file 3 leaves both Events itself and its child 5. Category 8
  // lies elsewhere and keeps the file, which gives {8, 16}.
  EXPECT_EQ(siblings.AddImage(Catalog(), 3), 10001u);
  ASSERT_EQ(Catalog().UpdateGroup(siblings), 10001u);
  tree_.Open();
  EXPECT_EQ(FileGroups(3, false), (std::vector<UINT>{8, 16}));
  EXPECT_EQ(FileGroups(4, false), (std::vector<UINT>{15}));

  // A category already holding the file keeps it: it only leaves the others.
  ASSERT_EQ(Catalog().SetFileGroups(4, {9}, true), 10001u);
  ASSERT_EQ(Catalog().LookupGroup(15, exclusive), 10001u);
  // 10120 does not mean that nothing happened: the file has left category 9 when the call returns.
  // No UpdateGroup follows, since category 15 already held the file.
  EXPECT_EQ(exclusive.AddImage(Catalog(), 4), 10120u);
  EXPECT_EQ(FileGroups(4, false), (std::vector<UINT>{15}));
  // The root takes nothing by hand.
  CRKGroup5 root;
  ASSERT_EQ(Catalog().LookupGroup(1, root), 10001u);
  // The code is the one for success although no file is added, so only Files() tells the
  // difference.
  EXPECT_EQ(root.AddImage(Catalog(), 4), 10001u);
  EXPECT_TRUE(root.Files().IsEmpty());
}

TEST_F(CatalogGroupFiles, AliasesReadAndReplaceTheirTargetsFiles) {
  CRKGroup5 alias;
  ASSERT_EQ(Catalog().LookupGroup(10, alias), 10001u);
  // An alias answers for its target's own files: 4 is in category 6 itself, while 5 is only in 7
  // below it.
  EXPECT_TRUE(alias.HasFile(Catalog(), 4));
  EXPECT_FALSE(alias.HasFile(Catalog(), 5));
  // Goes through to category 6 and is stored without an UpdateGroup, as the check after reopening
  // shows.
  ASSERT_EQ(alias.SetFiles(Catalog(), groupfilestest::Files({11, 12})), 10001u);
  tree_.Open();
  CRKGroup5 target;
  ASSERT_EQ(Catalog().LookupGroup(6, target), 10001u);
  EXPECT_EQ(groupfilestest::Ids(target.Files()), (std::vector<UINT>{11, 12}));
  CBitVector files;
  ASSERT_EQ(Catalog().LookupGroup(10, alias), 10001u);
  ASSERT_EQ(alias.GetFiles(Catalog(), files), 10001u);
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{11, 12}));
}

TEST_F(CatalogGroupFiles, CyclesOfAliasesAndChildrenEndWithRecursion) {
  // Two aliases of each other, and a child list that leads back up.
  CRKGroup5 a = testsupport::CatalogFixtureGroup(Catalog().GenerateGroupOID(), u"A", 0, 0);
  // Both ids are generated before either category is added, because each record needs the other's
  // id as its alias. AddGroup accepts the first while the category it points to is not there yet.
  CRKGroup5 b = testsupport::CatalogFixtureGroup(Catalog().GenerateGroupOID(), u"B", 0, 0);
  a.Alias() = b.Oid();
  b.Alias() = a.Oid();
  ASSERT_EQ(Catalog().AddGroup(a), 10001u);
  ASSERT_EQ(Catalog().AddGroup(b), 10001u);
  CBitVector files;
  EXPECT_EQ(Catalog().GetGroupFiles(a.Oid(), files), 15014u);
  EXPECT_TRUE(files.IsEmpty());

  CRKGroup5 summer;
  ASSERT_EQ(Catalog().LookupGroup(7, summer), 10001u);
  // 7 is already a child of 6, so this closes the ring 6, 7, 6. UpdateGroup accepts it, and the
  // ring is reported only when the set is computed.
  summer.Children().push_back(6);
  ASSERT_EQ(Catalog().UpdateGroup(summer), 10001u);
  EXPECT_EQ(Catalog().GetGroupFiles(6, files), 15014u);
  CRKGroup5 record;
  // A fresh copy is needed, because the computation marks the catalogue's record and not the
  // copies taken earlier.
  ASSERT_EQ(Catalog().LookupGroup(6, record), 10001u);
  EXPECT_TRUE(record.InError());
  EXPECT_EQ(Catalog().GetGroupFiles(6, files), 15014u) << "a category in error is not computed";
}

TEST_F(CatalogGroupFiles, AFormulaAddsItsFilesToTheCategoryAndItsParent) {
  CRKGroup5 formula = testsupport::CatalogFixtureGroup(Catalog().GenerateGroupOID(), u"Formula", 0, 0, 4);
  // A file of its own beside the formula, so that the result shows both sources: 11 from here and
  // 6 from category 8.
  formula.Files().Set(11, 32);
  CRKGroup5::SExpr operand;
  operand.Type = CRKGroup5::eExprGroup;
  operand.Id = 8;
  // With one operand and no operator, both lists have the same content.
  formula.StackExpr().push_back(operand);
  formula.InfixExpr().push_back(operand);
  ASSERT_EQ(Catalog().AddGroup(formula), 10001u);
  CBitVector files;
  EXPECT_EQ(Catalog().GetGroupFiles(formula.Oid(), files), 10001u);
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{6, 11}));
  EXPECT_EQ(Catalog().GetGroupFiles(4, files), 10001u);
  // Events has its five files plus 6 and 11. File 7 is not among them, because category 8 leaves
  // out the files of its child.
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 11}));
  EXPECT_EQ(Uncategorized(), (std::vector<UINT>{12}));
  CRKGroup5 record;
  ASSERT_EQ(Catalog().LookupGroup(formula.Oid(), record), 10001u);
  EXPECT_FALSE(record.InError());
  // Evaluated alone (flag 0x10 on a copy), a category with a formula keeps the formula's files.
  EXPECT_EQ(FileGroups(6, true), (std::vector<UINT>{8, formula.Oid()}));
  // File 11 was held by this category alone, so it has to turn up as uncategorized again, whatever
  // the cache still has.
  ASSERT_EQ(Catalog().RemoveGroup(formula.Oid()), 10001u);
  EXPECT_EQ(Uncategorized(), (std::vector<UINT>{11, 12}));
}

TEST_F(CatalogGroupFiles, DistinctOperandKeepsFilesOfNoOtherCategory) {
  CRKGroup5 summer;
  ASSERT_EQ(Catalog().LookupGroup(7, summer), 10001u);
  // One entry serves all the calls below, so a field set for one call keeps its value until it is
  // overwritten.
  CRKGroup5::SStackEntry entry;
  entry.Type = CRKGroup5::eExprGroup;
  entry.Id = 4;
  CBitVector files;
  struct Case {
    int flags;
    // Null lets every other category take files away; otherwise only those whose ids are in the
    // set do.
    const CBitVector* filter;
    std::vector<UINT> expected;
  };
  const CBitVector plainOnly = groupfilestest::Files({8});
  const CBitVector yearOnly = groupfilestest::Files({5});
  // The distinct operand starts from the own files of category 4, {1, 2, 3}: files 4 and 5 stay
  // out even where the filter names only category 8. File 3 is also in category 5, so it goes when
  // 5 counts and stays when only 8 does.
  const Case cases[] = {
      {0, nullptr, {1, 2, 3, 4, 5}},
      {CRKGroup5::eOperandNoRecurse, nullptr, {1, 2, 3}},
      {CRKGroup5::eOperandDistinct, nullptr, {1, 2}},
      {CRKGroup5::eOperandDistinct, &plainOnly, {1, 2, 3}},
      {CRKGroup5::eOperandDistinct, &yearOnly, {1, 2}},
  };
  for (const Case& c : cases) {
    entry.Flags = c.flags;
    EXPECT_EQ(summer.Fill(Catalog(), entry, files, c.filter), 10001u);
    EXPECT_EQ(groupfilestest::Ids(files), c.expected) << c.flags;
  }
  // A computed entry yields its FileSet as it is. Flags still holds eOperandDistinct from the last
  // row, yet file 7 is kept although it is in category 9.
  entry.Type = CRKGroup5::kStackComputed;
  entry.FileSet = groupfilestest::Files({7});
  EXPECT_EQ(summer.Fill(Catalog(), entry, files, nullptr), 10001u);
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{7}));
  // Id now names a folder instead of a category; folder 2 yields the files with even ids.
  entry.Type = CRKGroup5::eExprFolder;
  entry.Id = 2;
  EXPECT_EQ(summer.Fill(Catalog(), entry, files, nullptr), 10001u);
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{2, 4, 6, 8, 10, 12}));
  // A collection path that names none.
  entry.Type = CRKGroup5::eExprCollection;
  entry.Arg = u"Nowhere";
  // The set still holds the folder's files from the call before, so the check below shows that a
  // failure empties it.
  EXPECT_EQ(summer.Fill(Catalog(), entry, files, nullptr), 15016u);
  EXPECT_TRUE(files.IsEmpty());
}

TEST_F(CatalogGroupFiles, FindGroupsRegExMatchesFullNamesIgnoringCase) {
  struct Case {
    const char16_t* pattern;
    bool recursive;
    // 0 searches the whole tree. Any other start is itself left out: from 4 the direct children 5,
    // 6 and 16 match, and recursion adds 7.
    UINT start;
    DWORD result;
    std::vector<UINT> expected;
  };
  // Full names are paths joined by "|". The pattern for "|2020" therefore finds 7
  // (Events|2020|Summer) as well as 6, and "^2020" finds nothing.
  const Case cases[] = {
      {u"^events", false, 0, 10001, {4, 5, 6, 7, 16}},
      {u"^Events", false, 4, 10001, {5, 6, 16}},
      {u"^Events", true, 4, 10001, {5, 6, 7, 16}},
      {u"\\|2020", true, 4, 10001, {6, 7}},
      {u"^2020", true, 0, 10001, {}},
      {u"(", false, 0, 10125, {}},
      {u"x", false, 99, 10020, {}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> groups{1};
    EXPECT_EQ(Catalog().FindGroupsRegEx(c.pattern, groups, c.recursive, c.start), c.result)
        << catalogtest::Utf8(c.pattern);
    EXPECT_EQ(groups, c.expected) << catalogtest::Utf8(c.pattern);
  }
}

TEST_F(CatalogGroupFiles, RegExGroupCombinesTheNamedCategoriesSets) {
  struct Case {
    const char16_t* text;
    // With 1 each category counts with its own files only. For "Events.2020", where the dot
    // matches the separator, category 6 then gives {4} instead of {4, 5}, so what it shares with
    // the {5} of category 7 shrinks from {5} to nothing.
    DWORD flags;
    bool intersect;
    // Leaves out this one category but not those below it: "^Events" without 4 still gives {3, 4,
    // 5} through 5 and 6.
    UINT leaveOut;
    DWORD result;
    std::vector<UINT> expected;
  };
  // In level mode "@ALL|Events|20.." reaches category 5 with {3} and category 6 with {4, 5}:
  // together {3, 4, 5}, in common nothing. A valid pattern that finds no category is a success
  // with an empty set, while one that does not compile gives 10125.
  const Case cases[] = {
      // Pattern mode against full names: Events, Events|2019, Events|2020, Events|2020|Summer, Events|Siblings.
      {u"^Events", 0, false, 0, 10001, {1, 2, 3, 4, 5}},
      {u"^Events", 0, false, 4, 10001, {3, 4, 5}},
      {u"Events.2020", 0, false, 0, 10001, {4, 5}},
      {u"Events.2020", 0, true, 0, 10001, {5}},
      {u"Events.2020", 1, false, 0, 10001, {4, 5}},
      {u"Events.2020", 1, true, 0, 10001, {}},
      // Flag 2: files of no other category, the other categories limited to those after ";".
      {u"Events$", 2, false, 0, 10001, {1, 2}},
      {u"Events$;^Plain", 2, false, 0, 10001, {1, 2, 3}},
      {u"Events$;2019", 2, false, 0, 10001, {1, 2}},
      {u"Events$;(", 2, false, 0, 10125, {}},
      // A filter part without flag 2 changes nothing.
      {u"Events$;(", 0, false, 0, 10001, {1, 2, 3, 4, 5}},
      // Level mode: own names level by level from the top.
      {u"@ALL|Events|20..", 0, false, 0, 10001, {3, 4, 5}},
      {u"@all|events|20..", 1, false, 0, 10001, {3, 4}},
      {u"@ALL|Events|20..", 0, true, 0, 10001, {}},
      {u"@ALL|Events|2020|Summer", 0, false, 0, 10001, {5}},
      {u"@ALL|Plain|20..", 0, false, 0, 10001, {}},
      {u"@ALL|Events|(", 0, false, 0, 10125, {}},
      {u"@ALL|Events|20..", 0, false, 5, 10001, {4, 5}},
      // No pattern, or one that does not compile.
      {u"", 0, false, 0, 10125, {}},
      {u";;", 0, false, 0, 10125, {}},
      {u"(", 0, false, 0, 10125, {}},
  };
  for (const Case& c : cases) {
    // No row expects file 12, so an answer that adds to the old content, or a failure that leaves
    // it in place, is caught.
    CBitVector files = groupfilestest::Files({12});
    EXPECT_EQ(Catalog().RegExGroup(c.text, files, c.leaveOut, c.flags, c.intersect), c.result)
        << catalogtest::Utf8(c.text) << " flags " << c.flags;
    EXPECT_EQ(groupfilestest::Ids(files), c.expected) << catalogtest::Utf8(c.text) << " flags " << c.flags;
  }
}

TEST_F(CatalogGroupFiles, RegExGroupLeavesOutCategoriesBeingComputed) {
  // Marks category 6 as being computed. The pattern finds 6 and 7, but 6 is skipped, so the result
  // is the {5} of category 7 alone.
  CBitVector computing = groupfilestest::Files({6});
  CBitVector files;
  EXPECT_EQ(Catalog().RegExGroup(u"Events.2020", files, 0, 0, false, computing), 10001u);
  EXPECT_EQ(groupfilestest::Ids(files), (std::vector<UINT>{5}));
  EXPECT_EQ(groupfilestest::Ids(computing), (std::vector<UINT>{6})) << "the marks are taken back";
  // A level below a category being computed is not reached.
  EXPECT_EQ(Catalog().RegExGroup(u"@ALL|Events|2020|Summer", files, 0, 0, false, computing), 10001u);
  // Level mode gets to category 7 only by way of 6, whereas the pattern above finds it by its full
  // name. Being cut off is still reported as success.
  EXPECT_TRUE(files.IsEmpty());
}

}  // namespace
