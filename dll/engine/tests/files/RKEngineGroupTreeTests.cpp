// The category tree through the engine on a real catalogue file: name
// checks, root and level names (a damaged tree with a parent loop
// included), searches, reordering, moving to the top, aliases,
// dependencies, and the colours categories and folders give their files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/DDManagerTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKFolder5.h"

namespace {

// Passed to db.Events to pick out the events of this category; the recorder repeats it as the
// first field of each event it returns, followed by the event's code, the id concerned and a hint.
constexpr UINT kTreeCat = 10000;

TEST(EngineGroupTree, NamesAreCheckedAgainstTheirSiblings) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT animals = db.AddGroup(u"Animals");
  db.AddGroup(u"cats", animals);
  db.AddGroup(u"Top");
  struct Case {
    const char* what;
    std::u16string name;
    UINT parent;
    DWORD result;
  };
  // Siblings are compared with case, so "Cats" may stand beside "cats", while an exact repeat
  // gives 10124. Parents 0 and 1 both mean the top level. A name that is malformed in itself gives
  // 10123, and a parent that does not exist gives 10020.
  const Case cases[] = {
      {"a sibling differing in case", u"Cats", animals, 10001},
      {"a sibling of exactly that name", u"cats", animals, 10124},
      {"a top-level sibling (parent 0)", u"Top", 0, 10124},
      {"a top-level sibling (parent 1)", u"Top", 1, 10124},
      {"free at the top", u"Other", 1, 10001},
      {"empty", u"", animals, 10123},
      {"a vertical bar", u"a|b", animals, 10123},
      {"an at sign", u"a@b", animals, 10123},
      {"a double quote", u"a\"b", animals, 10123},
      {"an unknown parent", u"Free", 4242, 10020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine.IsValidGroupName(c.name, c.parent), c.result);
  }
  // The parent is left to its default here. Apostrophes, percent signs and spaces are allowed,
  // unlike the bar, the at sign and the double quote.
  EXPECT_EQ(engine.IsValidGroupName(u"It's 100% mine"), 10001u);
  // Ids 1 to 3 belong to built-in categories, so tests can use 1 as the top and 3 as the parent of
  // keywords without creating them.
  EXPECT_EQ(engine.GetAllGroupOid(), 1u);
  EXPECT_EQ(engine.GetBuilderGroupOid(), 2u);
  EXPECT_EQ(engine.GetKeywordsGroupOid(), 3u);
}

TEST(EngineGroupTree, RootAndLevelNamesAndSearches) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT events = db.AddGroup(u"Events");
  const UINT y2020 = db.AddGroup(u"2020", events);
  const UINT summer = db.AddGroup(u"Summer", y2020);
  // A marker value: it shows below whether a call wrote the name or left it alone.
  std::u16string name = u"untouched";
  EXPECT_EQ(engine.GetRootGroupName(summer, name), events);
  EXPECT_EQ(name, u"Events");
  name = u"untouched";
  // An unknown id comes back as its own root and the name is not written, so a result other than 0
  // does not prove that the category exists.
  EXPECT_EQ(engine.GetRootGroupName(4242, name), 4242u);
  EXPECT_EQ(name, u"untouched");
  std::vector<std::u16string> levels{u"stale"};
  ASSERT_EQ(engine.GetLevelGroupNames(summer, levels), 10001u);
  EXPECT_EQ(levels, (std::vector<std::u16string>{u"Events", u"2020", u"Summer"}));

  // The 99 must vanish, as the result replaces what the list held. The pattern is matched without
  // case against the full name, whose levels are joined by a bar: "Events|2020" and
  // "Events|2020|Summer" match, "Events" alone does not.
  std::vector<UINT> found{99};
  ASSERT_EQ(engine.FindGroupsRegEx(u"^events\\|2020", found, 0, false), 10001u);
  EXPECT_EQ(found, (std::vector<UINT>{y2020, summer}));
  // With a parent given, the last argument decides the depth. Summer is a grandchild of Events, so
  // false misses it and true finds it. With parent 0 the search above reached Summer even with
  // false.
  ASSERT_EQ(engine.FindGroupsRegEx(u"Summer", found, events, false), 10001u);
  EXPECT_TRUE(found.empty());
  ASSERT_EQ(engine.FindGroupsRegEx(u"Summer", found, events, true), 10001u);
  EXPECT_EQ(found, std::vector<UINT>{summer});
  // An unclosed bracket is no valid expression. The list still held Summer from the search before,
  // so its being empty shows that a failed search clears it too.
  EXPECT_EQ(engine.FindGroupsRegEx(u"(", found, 0, false), 10125u);
  EXPECT_TRUE(found.empty());

  // A parent loop in a damaged tree: no root, and the walk ends.
  CRKGroup5 top = db.Group(events);
  // Closes the circle Events, Summer, 2020, Events. It is written straight to the catalog because
  // the engine's own MoveGroup refuses to put a category below its descendant.
  top.Parent() = summer;
  ASSERT_EQ(db.Catalog().UpdateGroup(top), 10001u);
  EXPECT_EQ(engine.GetRootGroupName(summer, name), 0u);
}

TEST(EngineGroupTree, ReorderingMovingAndAliases) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT parent = db.AddGroup(u"Parent");
  const UINT a = db.AddGroup(u"A", parent);
  const UINT b = db.AddGroup(u"B", parent);
  // Adding categories raises events of its own; they are dropped here so that the checks below see
  // only what reordering raises.
  db.Queue().Forget();
  // Placing a category before itself succeeds, but as nothing moves, no event may be raised.
  EXPECT_EQ(engine.ReorderGroup(a, a, true), 10001u);
  EXPECT_TRUE(db.Events(kTreeCat).empty());
  // With true, B goes in front of A. The event names the parent whose children changed order, not
  // the category that was moved.
  ASSERT_EQ(engine.ReorderGroup(b, a, true), 10001u);
  EXPECT_EQ(db.Tree(parent), "B,A");
  EXPECT_EQ(db.Events(kTreeCat), (std::vector<ddtest::SeenEvent>{{kTreeCat, 501, parent, 4}}));

  db.Queue().Forget();
  // Moves and renames in one call. Parent 1 is stored as 0, the one form in which the top level is
  // kept in a record, and this time the event carries the moved category itself.
  ASSERT_EQ(engine.MoveGroup(b, 1, u"Moved"), 10001u);
  EXPECT_EQ(db.Group(b).Parent(), 0u);
  EXPECT_EQ(db.Group(b).Name(), CString(u"Moved"));
  EXPECT_EQ(db.Tree(parent), "A");
  EXPECT_EQ(db.Events(kTreeCat), (std::vector<ddtest::SeenEvent>{{kTreeCat, 504, b, 0}}));
  // The name is checked among the siblings at the destination: B is already called "Moved" at the
  // top, so A stays where it is.
  EXPECT_EQ(engine.MoveGroup(a, 0, u"Moved"), 10124u);
  // A lies below Parent, so this move would cut both off from the root in a loop; it has a result
  // code of its own.
  EXPECT_EQ(engine.MoveGroup(parent, a, nullptr), 15014u);
  EXPECT_EQ(engine.RenameGroup(a, u"bad|name"), 10123u);
  ASSERT_EQ(engine.RenameGroup(a, u"Renamed"), 10001u);
  EXPECT_EQ(db.Group(a).Name(), CString(u"Renamed"));

  // Aliases: never of an alias, never for a category that has aliases.
  const UINT files = db.AddGroup(u"Files", 0, {5, 6});
  const UINT alias = db.AddGroup(u"Alias");
  const UINT other = db.AddGroup(u"Other", 0, {7});
  db.Queue().Forget();
  // The event is raised for the alias, whose record changed, and not for the category it now
  // points to.
  ASSERT_EQ(engine.SetGroupAlias(alias, files), 10001u);
  EXPECT_EQ(db.Group(alias).Alias(), files);
  EXPECT_EQ(db.Events(kTreeCat), (std::vector<ddtest::SeenEvent>{{kTreeCat, 501, alias, 256}}));
  // Refused from both sides: the first target is itself an alias, and in the second call the
  // category to be changed already has one. Together the two rules keep this call from building a
  // chain of aliases.
  EXPECT_EQ(engine.SetGroupAlias(other, alias), 10160u);
  EXPECT_EQ(engine.SetGroupAlias(files, other), 10160u);
  EXPECT_EQ(engine.SetGroupAlias(other, 4242), 10020u);
  // Target 0 turns the alias back into an ordinary category. Files 5 and 6 belonged to its target,
  // so it is left with none.
  ASSERT_EQ(engine.SetGroupAlias(alias, 0), 10001u);
  EXPECT_EQ(db.Group(alias).Alias(), 0u);
  CBitVector computed;
  ASSERT_EQ(engine.GetGroupFiles(alias, computed), 10001u);
  EXPECT_TRUE(computed.IsEmpty());
}

TEST(EngineGroupTree, DependenciesByKindOfCategory) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT plain = db.AddGroup(u"Plain", 0, {1});
  const UINT formula = db.AddGroup(u"Formula");
  CRKGroup5 record = db.Group(formula);
  // The formula refers to the other category by its quoted name. It is set on a copy of the
  // record, so SetGroup has to store it before the engine can find the dependency.
  ASSERT_EQ(record.SetExpression(db.Catalog(), u"\"Plain\"").Code, 10001);
  ASSERT_EQ(engine.SetGroup(&record, 0x80, 0), 10001u);
  CRKGroup5 keyword;
  keyword.Name() = u"Keyword";
  // 3 is the id of the keywords root. AddGroup fills in the new id of the keyword, which the cases
  // below use.
  keyword.Parent() = 3;
  keyword.Flags() = 0x20000;
  ASSERT_EQ(engine.AddGroup(&keyword, false), 10001u);
  const UINT root = db.AddGroup(u"Cameras");
  ASSERT_TRUE(db.Manager().SetGroupData(root, ddtest::Definition({ddtest::TagLevel(10)})));
  const UINT child = db.AddGroup(u"X100", root);
  struct Case {
    const char* what;
    UINT id;
    std::vector<UINT> listed;
    bool depends;
  };
  // A formula depends on the categories it names, the keywords root on keyword categories, and a
  // data-driven root on its children. One match in the list is enough: in the first case the
  // unknown id 4242 ahead of Plain does no harm.
  const Case cases[] = {
      {"a formula on a listed category", formula, {4242, plain}, true},
      {"a formula on others", formula, {root}, false},
      {"the keywords root and a keyword category", 3, {plain, keyword.Oid()}, true},
      {"the keywords root and others", 3, {plain}, false},
      {"a data-driven root and its child", root, {child}, true},
      {"a data-driven root and others", root, {plain}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the opposite of the expected answer, so a call that forgets to write its result
    // fails the test.
    bool depends = !c.depends;
    EXPECT_EQ(engine.GroupDependsOn(c.id, c.listed, depends), 10001u);
    EXPECT_EQ(depends, c.depends);
  }
  // Starts as true to show that the failing call resets it to false instead of leaving the old
  // answer.
  bool depends = true;
  EXPECT_EQ(engine.GroupDependsOn(4242, {plain}, depends), 10020u);
  EXPECT_FALSE(depends);
  EXPECT_EQ(engine.GroupDependsOnCollection(plain, 7, depends), 10001u);
  EXPECT_FALSE(depends);
}

TEST(EngineGroupTree, AssigningFilesByHandRaisesOnlyRealChanges) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT group = db.AddGroup(u"Group", 0, {1});
  CRKGroup5 alias;
  alias.Name() = u"Alias";
  // The alias is made by filling in the record before it is added, without a call to
  // SetGroupAlias.
  alias.Alias() = group;
  ASSERT_EQ(engine.AddGroup(&alias, false), 10001u);
  using Events = std::vector<ddtest::SeenEvent>;
  struct Case {
    const char* what;
    std::function<DWORD()> change;
    DWORD result;
    std::vector<UINT> files;
    Events events;
  };
  // The cases build on each other and must keep their order: the files go from {1} to {1, 2}, {1,
  // 2, 3} and finally {3, 4}. Adding or setting what is there already raises nothing, while taking
  // out file 7, which is not assigned, still raises 501. Files added through the alias land in its
  // target, and the event names the target.
  const Case cases[] = {
      {"one file assigned already", [&] { return engine.AddGroupFiles(group, 1u, false, 0); }, 10001, {1}, {}},
      {"two files, one new", [&] { return engine.AddGroupFiles(group, std::vector<UINT>{1, 2}, false, 9); }, 10001,
       {1, 2}, {{kTreeCat, 501, group, 2}}},
      {"through the alias", [&] { return engine.AddGroupFiles(alias.Oid(), 3u, false, 0); }, 10001, {1, 2, 3},
       {{kTreeCat, 501, group, 2}}},
      {"taking out one not assigned", [&] { return engine.RemoveGroupFiles(group, 7u, false, 0); }, 10001,
       {1, 2, 3}, {{kTreeCat, 501, group, 2}}},
      {"the set", [&] { return engine.SetGroupFiles(group, std::vector<UINT>{3, 4}, false, 0); }, 10001, {3, 4},
       {{kTreeCat, 501, group, 2}}},
      {"the same set", [&] { return engine.SetGroupFiles(group, std::vector<UINT>{3, 4}, false, 0); }, 10001, {3, 4},
       {}},
      {"an unknown category", [&] { return engine.SetGroupFiles(4242, std::vector<UINT>{1}, false, 0); }, 10020,
       {3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the events of the case before, since each case lists only its own.
    db.Queue().Forget();
    EXPECT_EQ(c.change(), c.result);
    // The files of the real category are compared even when the call went to the alias or to an
    // unknown id, so a change in the wrong place would show.
    EXPECT_EQ(db.FilesOf(group), c.files);
    EXPECT_EQ(db.Events(kTreeCat), c.events);
  }
}

// Colours: text 0x11, back 0x22 with both switches; mode 2 takes the parent's.
CRKGroup5 TreeColored(const char16_t* name, UINT parent, UINT mode, DWORD switches, COLORREF text, COLORREF back) {
  CRKGroup5 group;
  group.Name() = name;
  group.Parent() = parent;
  group.ColorCodeSettings() = mode;
  // These switches decide which colours count as set: 0x3000 reads back as true, true and 0x1000
  // as true, false. A colour that is switched off is still reported with its value.
  group.Flags() = switches;
  group.TextColor() = text;
  group.BackColor() = back;
  return group;
}

TEST(EngineGroupTree, ColoursComeFromTheRecordOrUpTheChain) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  auto add = [&](CRKGroup5 group, std::vector<UINT> files = {}) {
    for (UINT file : files) group.Files().Set(file, 32);
    // An EXPECT rather than an ASSERT, because an ASSERT returns without a value and cannot stand
    // in a lambda that returns the id.
    EXPECT_EQ(engine.AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  const UINT owner = add(TreeColored(u"Owner", 0, 1, 0x3000, COLORREF(0x11), COLORREF(0x22)));
  const UINT middle = add(TreeColored(u"Middle", owner, 2, 0, COLORREF(0x33), COLORREF(0x44)), {1});
  const UINT leaf = add(TreeColored(u"Leaf", middle, 2, 0, COLORREF(0x55), COLORREF(0x66)), {1});
  // This chain of mode 2 ends at the top without meeting a category that has colours of its own.
  // Chained therefore reports mode 0 with its own unused colours, 0x99 and 0xAA, and both switches
  // off.
  const UINT chain = add(TreeColored(u"Chain", 0, 2, 0, COLORREF(0x77), COLORREF(0x88)));
  const UINT chained = add(TreeColored(u"Chained", chain, 2, 0, COLORREF(0x99), COLORREF(0xAA)));
  const UINT files = add(TreeColored(u"NotForFiles", 0, 3, 0x1000, COLORREF(0xBB), COLORREF(0xCC)), {1});
  const UINT twin = add(TreeColored(u"Twin", 0, 1, 0x3000, COLORREF(0x11), COLORREF(0x22)), {1});
  struct Case {
    const char* what;
    UINT id;
    bool forFiles;
    UINT mode;
    CRKEngineColors::SColorData colors;
  };
  // The id in the result is that of the category the colours come from: for Leaf the walk goes
  // over Middle to Owner and reports Owner's id and mode. Mode 3 gives its colours to the category
  // itself but, asked for files, yields mode 0 and an empty record.
  const Case cases[] = {
      {"own colours", owner, false, 1, {owner, COLORREF(0x11), COLORREF(0x22), true, true}},
      {"mode 2 up two levels", leaf, false, 1, {owner, COLORREF(0x11), COLORREF(0x22), true, true}},
      {"a mode-2 chain to the top", chained, false, 0, {chained, COLORREF(0x99), COLORREF(0xAA), false, false}},
      {"mode 3", files, false, 3, {files, COLORREF(0xBB), COLORREF(0xCC), true, false}},
      {"mode 3 for files", files, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects 99, so a mode that was never written is noticed.
    UINT mode = 99;
    CRKEngineColors::SColorData colors;
    ASSERT_EQ(engine.GetGroupColorCodeSettings(c.id, mode, colors, c.forFiles), 10001u);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(colors, c.colors);
  }
  UINT mode = 0;
  CRKEngineColors::SColorData colors;
  EXPECT_EQ(engine.GetGroupColorCodeSettings(4242, mode, colors, false), 10020u);
  (void)middle;

  // File 1: Leaf and Middle give Owner's colours, NotForFiles its own, Twin the same as Owner.
  std::vector<CRKEngineColors::SColorData> list;
  // With both switches off, each category of the file gives an entry, repeats and mode 3 included.
  // NotForFiles comes first because its full name sorts before those that start with Owner.
  ASSERT_EQ(engine.GetGroupColors(1, list, false, false), 10001u);
  const CRKEngineColors::SColorData ownerColors{owner, COLORREF(0x11), COLORREF(0x22), true, true};
  const CRKEngineColors::SColorData twinColors{twin, COLORREF(0x11), COLORREF(0x22), true, true};
  const CRKEngineColors::SColorData filesColors{files, COLORREF(0xBB), COLORREF(0xCC), true, false};
  // In the order of the full names: Owner|Middle, Owner|Middle|Leaf, NotForFiles, Twin.
  EXPECT_EQ(list, (std::vector<CRKEngineColors::SColorData>{filesColors, ownerColors, ownerColors, twinColors}));
  // The cache emptied, the colours are collected anew.
  CRKGroup5 record = db.Group(twin);
  // Makes Twin differ from Owner in one digit of the text colour, so both must stay in the
  // distinct list; NotForFiles drops out of it.
  record.TextColor() = COLORREF(0x12);
  ASSERT_EQ(db.Catalog().UpdateGroup(record), 10001u);
  db.Catalog().GroupCacheInvalidateFileColorCache();
  ASSERT_EQ(engine.GetGroupColors(1, list, true, true), 10001u);
  EXPECT_EQ(list, (std::vector<CRKEngineColors::SColorData>{ownerColors,
                                                             {twin, COLORREF(0x12), COLORREF(0x22), true, true}}));
  record.TextColor() = COLORREF(0x11);
  ASSERT_EQ(db.Catalog().UpdateGroup(record), 10001u);
  // The call above left its list for file 1 in the cache. Without emptying it, the next call could
  // answer with 0x12 again.
  db.Catalog().GroupCacheInvalidateFileColorCache();
  // Distinct: equal colours and switches give one entry.
  ASSERT_EQ(engine.GetGroupColors(1, list, true, true), 10001u);
  // Owner and Twin have different ids, yet they merge: the id is not part of the comparison. The
  // entry that remains is the one that came first by name.
  EXPECT_EQ(list, std::vector<CRKEngineColors::SColorData>{ownerColors});
  std::vector<CRKEngineColors::SColorData> cached;
  // Reads the cache directly, to show that the list from the last call was kept for file 1.
  ASSERT_TRUE(db.Catalog().GroupCacheGetFileColors(1, cached));
  EXPECT_EQ(cached, list);
  (void)leaf;
}

TEST(EngineGroupTree, FolderColoursWalkUpTheFolders) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKFolder5 top(CRKURI(u"file://C:/Colours/", true), 1, 0);
  top.ColorCodeSettings() = 1;
  top.Flags() = 0x4;
  // Only the text colour is set; the back colour must read as the default 0xFFFFFF with its switch
  // off.
  top.TextColor() = COLORREF(0x10);
  CRKFolder5 below(CRKURI(u"file://C:/Colours/Below/", true), 2, 1);
  below.ColorCodeSettings() = 2;
  ASSERT_EQ(db.Catalog().AddFolder(top), 10001u);
  ASSERT_EQ(db.Catalog().AddFolder(below), 10001u);
  UINT mode = 0;
  CRKEngineColors::SColorData colors;
  // Folder 2 has mode 2 and takes the colours of folder 1, its parent. As with categories, the id
  // and the mode reported are those of the folder the colours come from.
  ASSERT_EQ(engine.GetFolderColorCodeSettings(2, mode, colors), 10001u);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(colors, (CRKEngineColors::SColorData{1, COLORREF(0x10), COLORREF(0xFFFFFF), true, false}));
  EXPECT_EQ(engine.GetFolderColorCodeSettings(9, mode, colors), 10020u);
}

}  // namespace

TEST(EngineGroupTree, DistinctColoursKeepColoursWhoseDigitsRunTogether) {
  ddtest::DDDatabase db;
  CRKEngine5& engine = db.Engine();
  auto add = [&](CRKGroup5 group) {
    group.Files().Set(1, 32);
    EXPECT_EQ(engine.AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  // Written one after the other, the two colours read "123" for both categories: 1 and 23 here, 12
  // and 3 below. A comparison by joined digits without a separator would merge them and lose
  // Second.
  const UINT first = add(TreeColored(u"First", 0, 1, 0x3000, COLORREF(1), COLORREF(23)));
  const UINT second = add(TreeColored(u"Second", 0, 1, 0x3000, COLORREF(12), COLORREF(3)));
  std::vector<CRKEngineColors::SColorData> list;
  ASSERT_EQ(engine.GetGroupColors(1, list, true, true), 10001u);
  EXPECT_EQ(list, (std::vector<CRKEngineColors::SColorData>{{first, COLORREF(1), COLORREF(23), true, true},
                                                             {second, COLORREF(12), COLORREF(3), true, true}}));
}
