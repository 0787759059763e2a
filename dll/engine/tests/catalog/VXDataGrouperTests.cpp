/*
 * Computes category trees from the tag values of a small catalogue and compares each with an
 * expected line of text. A test sets the levels in the grouper's data, calls Execute, which reads
 * the values and builds the tree, and renders what Result returns. In that text a node is its
 * name, its own files in brackets and its children in braces; "~" marks an Other node and "^" an
 * auto-group. "(none)" stands for no tree, an empty text for a tree without nodes. The catalogue
 * may serve several runs, but each run gets its own grouper.
 */
#include "engine/catalog/VXDataGrouper.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tests/support/DataGrouperTestSupport.h"
#include "testsupport/ScopedEnv.h"

namespace {

using namespace groupertest;
using GLevel = VXDataGrouper::SLevel;

// The two sets differ in the Other node alone, which collects the files that have no value for the
// level.
constexpr DWORD kNoOther = GLevel::eTrimBlanks;
constexpr DWORD kWithOther = GLevel::eTrimBlanks | GLevel::eOther;

class VXDataGrouperExecute : public ::testing::Test {
 protected:
  VXDataGrouperExecute() : db_(GrouperFileNames(), GrouperRows()) {}

  // The tree of the levels, or "(none)"; the run must end as expected and
  // tell the callback so last.
  std::string Run(const std::vector<GLevel>& levels, bool expected = true, const std::vector<UINT>* scope = nullptr) {
    VXDataGrouper grouper(&db_.Engine());
    grouper.Data().levels = levels;
    GrouperHeard heard;
    // The address of the listener's record travels through Execute as the user value, so the
    // record has to outlive the call.
    EXPECT_EQ(grouper.Execute(&GrouperListen, reinterpret_cast<ULONG_PTR>(&heard), scope), expected);
    EXPECT_FALSE(heard.messages.empty());
    // EXPECT_FALSE does not leave the function, so this guard keeps back() from being called on an
    // empty list.
    if (!heard.messages.empty()) {
      EXPECT_EQ(heard.messages.back(), std::make_pair(0, expected ? 1u : 0u));
    }
    // A failed run has no result, and neither has a successful one whose levels are all disabled,
    // so the ids are checked only where there is a tree.
    if (grouper.Result()) {
      std::set<int> ids;
      EXPECT_TRUE(GrouperIdsUnique(*grouper.Result(), ids));
    }
    return GrouperRender(grouper.Result());
  }

  GrouperDatabase db_;
};

TEST_F(VXDataGrouperExecute, CameraAndLensWithAndWithoutOther) {
  struct Case {
    const char* name;
    DWORD first, second;
    const char* tree;
  };
  // Cameras: files 1 and 2 Canon, 3 and 4 Nikon, 5 Sony, 6 to 8 none. Lenses: file 1 EF50, files 3
  // and 4 AF50, file 6 Lens6. So without Other, Canon keeps file 2, which has no lens, while Sony,
  // whose single file has none either, stays as a node without files.
  const Case cases[] = {
      // A camera node keeps its files that no lens has; one without any lens loses them.
      {"no Other", kNoOther, kNoOther, "Canon[2]{EF50[1]} Nikon{AF50[3,4]} Sony"},
      {"Other on the lens level", kNoOther, kWithOther,
       "Canon{EF50[1],No lens~[2]} Nikon{AF50[3,4]} Sony{No lens~[5]}"},
      {"Other on the camera level", kWithOther, kNoOther,
       "Canon[2]{EF50[1]} Nikon{AF50[3,4]} Sony No camera~[7,8]{Lens6[6]}"},
      {"Other on both", kWithOther, kWithOther,
       "Canon{EF50[1],No lens~[2]} Nikon{AF50[3,4]} Sony{No lens~[5]} No camera~{Lens6[6],No lens~[7,8]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({GrouperLevel(kCamera, c.first, u"No camera"), GrouperLevel(kLens, c.second, u"No lens")}), c.tree);
  }
}

TEST_F(VXDataGrouperExecute, OneLevelShapes) {
  struct Case {
    const char* name;
    std::function<void(GLevel&)> setup;
    const char* tree;
  };
  const Case cases[] = {
      {"values", [](GLevel&) {}, "Canon[1,2] Nikon[3,4] Sony[5]"},
      {"Other", [](GLevel& l) { l.flags |= GLevel::eOther; }, "Canon[1,2] Nikon[3,4] Sony[5] None~[6,7,8]"},
      {"auto-groups",
       [](GLevel& l) {
         // With a length of 1 the values are gathered under their first letter: Canon goes below
         // C, Nikon below N and Sony below S.
         l.flags |= GLevel::eAutoGroup;
         l.autogrouplen = 1;
       },
       "C^{Canon[1,2]} N^{Nikon[3,4]} S^{Sony[5]}"},
      {"extension limit", [](GLevel& l) { l.fileext = {CString(u".JPG")}; }, "Canon[1,2] Nikon[4]"},
      {"extension limit with Other",
       [](GLevel& l) {
         // The limit accepts an extension with or without its dot and in either case. File 3, a
         // nef, is left out altogether: it appears neither below Nikon nor among the files without
         // a camera.
         l.fileext = {CString(u"jpg"), CString(u".tif")};
         l.flags |= GLevel::eOther;
       },
       "Canon[1,2] Nikon[4] Sony[5] None~[6,7,8]"},
      {"keywords as a hierarchy", [](GLevel& l) {
         l.tag = kKeywords;
         l.flags |= GLevel::eProcessHierarchies;
       },
       "Places{Europe{Paris[1],Rome[2]},Asia{Tokyo[3]}}"},
      {"a disabled level only", [](GLevel& l) { l.flags &= ~GLevel::eEnabled; }, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh level, so what one setup changes does not reach the next. The
    // name "None" shows only where the setup adds eOther.
    GLevel level = GrouperLevel(kCamera, kNoOther, u"None");
    c.setup(level);
    EXPECT_EQ(Run({level}), c.tree);
  }
}

TEST_F(VXDataGrouperExecute, AHierarchicalLevelBelowTheFirstKeepsEachCamerasFiles) {
  GLevel keywords = GrouperLevel(kKeywords);
  keywords.flags |= GLevel::eProcessHierarchies;
  // Every node of a copied sub-tree keeps only the files of the camera it is
  // copied under: Paris (file 1, a Canon) never appears below Nikon.
  EXPECT_EQ(Run({GrouperLevel(kCamera), keywords}),
            "Canon{Places{Europe{Paris[1],Rome[2]}}} Nikon[4]{Places{Asia{Tokyo[3]}}} Sony");
  GLevel cameras = GrouperLevel(kCamera);
  // With the keywords on top, the cameras split the innermost nodes. Files 4 and 5 have a camera
  // but no keyword, so they never get as far as the second level.
  EXPECT_EQ(Run({keywords, cameras}),
            "Places{Europe{Paris{Canon[1]},Rome{Canon[2]}},Asia{Tokyo{Nikon[3]}}}");
}

TEST_F(VXDataGrouperExecute, ADisabledLevelBetweenTwoDoesNotPartThem) {
  GLevel lens = GrouperLevel(kLens);
  lens.flags &= ~GLevel::eEnabled;
  // The disabled level stays in the list and is passed over, so the keywords hang directly below
  // the cameras. Without eProcessHierarchies a value such as Places|Europe|Paris is one node with
  // the bars in its name.
  EXPECT_EQ(Run({GrouperLevel(kCamera), lens, GrouperLevel(kKeywords, kWithOther, u"-")}),
            "Canon{Places|Europe|Paris[1],Places|Europe|Rome[2]} Nikon{Places|Asia|Tokyo[3],-~[4]} Sony{-~[5]}");
}

TEST_F(VXDataGrouperExecute, AScopeComputesOnlyItsFiles) {
  const std::vector<UINT> scope = {1, 3, 6};
  // Files outside the scope are not files without a camera.
  EXPECT_EQ(Run({GrouperLevel(kCamera, kWithOther, u"None")}, true, &scope), "Canon[1] Nikon[3] None~[6]");
  const std::vector<UINT> withValues = {1, 3};
  // Both files of this scope have a camera, so the first level makes no Other node although its
  // flag is set: an Other node without files is not kept.
  EXPECT_EQ(Run({GrouperLevel(kCamera, kWithOther, u"None"), GrouperLevel(kLens)}, true, &withValues),
            "Canon{EF50[1]} Nikon{AF50[3]}");
}

// A variable level groups the files by their expanded templates, also below
// a tag level and within a scope.
TEST_F(VXDataGrouperExecute, AVariableLevelGroupsByTheExpandedTemplate) {
  // The level still carries the camera tag, but the template decides the grouping: files 6 to 8,
  // which have no camera, are grouped by extension like the rest.
  GLevel variable = GrouperLevel(kCamera, kNoOther | GLevel::eVariable);
  variable.variable = u"{File.Ext}";
  EXPECT_EQ(Run({variable}), "jpg[1,2,4,6,7,8] nef[3] tif[5]");
  // Below the cameras the template sees only files that reached a camera node, so files 6 to 8
  // drop out here.
  EXPECT_EQ(Run({GrouperLevel(kCamera), variable}), "Canon{jpg[1,2]} Nikon{jpg[4],nef[3]} Sony{tif[5]}");
  // Fewer files than workers: the last worker takes them all.
  const std::vector<UINT> scope = {3, 5};
  EXPECT_EQ(Run({variable}, true, &scope), "nef[3] tif[5]");
  // One processor: one worker takes every file, with the same tree.
  cpu_set_t before;
  // The present mask is saved first, because it is both the source of the one processor and what
  // has to be restored afterwards.
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // The processor is taken from the saved mask instead of assuming number 0, which the process may
  // not be allowed to use; setting a mask without a permitted processor fails.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(Run({GrouperLevel(kCamera), variable}), "Canon{jpg[1,2]} Nikon{jpg[4],nef[3]} Sony{tif[5]}");
  // The mask belongs to the running thread and is inherited by threads it starts, so left narrowed
  // it would hold the later tests to one processor too.
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  // Not when it is disabled.
  variable.flags &= ~GLevel::eEnabled;
  EXPECT_EQ(Run({GrouperLevel(kCamera), variable}), "Canon[1,2] Nikon[3,4] Sony[5]");
}

TEST(VXDataGrouperValues, CategoryPatternsLimitTheFiles) {
  CRKGroup5 trips = testsupport::CatalogFixtureGroup(4, u"Trips", 0, 0);
  trips.Files().Set(1);
  trips.Files().Set(3);
  trips.Files().Set(6);
  CRKGroup5 work = testsupport::CatalogFixtureGroup(5, u"Work", 0, 0);
  work.Files().Set(2);
  // The categories need their files before this line, since the list passes copies of them to the
  // database.
  GrouperDatabase db(GrouperFileNames(), GrouperRows(), {trips, work});
  struct Case {
    std::vector<CString> patterns;
    DWORD flags;
    bool computed;
    const char* tree;
  };
  // Trips holds files 1, 3 and 6, Work holds file 2. Several patterns add up and case does not
  // matter, so "^trips$" with "Work" admits files 1, 2, 3 and 6; file 6 has no camera and shows
  // only where Other is on. A pattern that matches no category admits no file, yet the run
  // succeeds with an empty tree.
  const Case cases[] = {
      {{CString(u"^Trips$")}, kNoOther, true, "Canon[1] Nikon[3]"},
      {{CString(u"^trips$"), CString(u"Work")}, kNoOther, true, "Canon[1,2] Nikon[3]"},
      // The first level's Other node holds only files of the categories.
      {{CString(u"^Trips$")}, kWithOther, true, "Canon[1] Nikon[3] None~[6]"},
      {{CString(u"^Nowhere$")}, kWithOther, true, ""},
      // A pattern that cannot be searched fails the run instead of limiting it to nothing.
      {{CString(u"Trips"), CString(u"([")}, kNoOther, false, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    GLevel level = GrouperLevel(kCamera, c.flags, u"None");
    level.catpattern = c.patterns;
    VXDataGrouper grouper(&db.Engine());
    grouper.Data().levels = {level};
    EXPECT_EQ(grouper.Execute(nullptr, 0, nullptr), c.computed);
    EXPECT_EQ(GrouperRender(grouper.Result()), c.tree);
  }
}

TEST(VXDataGrouperValues, AQueryThatFailsFailsTheRun) {
  GrouperDatabase db(GrouperFileNames(), GrouperRows());
  // The table goes after the rows were written, so the level itself is valid and it is the reading
  // of its values that fails.
  ASSERT_EQ(db.Engine().DB().Execute(u"DROP TABLE md_tag_data"), 0);
  VXDataGrouper grouper(&db.Engine());
  grouper.Data().levels = {GrouperLevel(kCamera, kWithOther)};
  // Not a tree of Other files alone, which would read as values that vanished.
  EXPECT_FALSE(grouper.Execute(nullptr, 0, nullptr));
  EXPECT_EQ(grouper.Result(), nullptr);
}

TEST(VXDataGrouperValues, TokenizedAndLanguageValues) {
  // The last two fields of a row are the optional raw value and the language. File 1 has its lens
  // in two languages and so stands under both names unless the level sets a language, and file 7
  // is split by the comma into a and b only when the level asks for tokens.
  GrouperDatabase db(GrouperFileNames(),
                     {{7, kKeywords, u"a,b", {}, u""},
                      {8, kKeywords, u"b", {}, u""},
                      {1, kLens, u"Objektiv", {}, u"de-de"},
                      {1, kLens, u"Lens", {}, u"en-us"},
                      {2, kLens, u"Lens", {}, u"en-us"},
                      {3, kIso, u"100", std::u16string(u"0100"), u""},
                      {4, kIso, u"200", {}, u""}});
  struct Case {
    GLevel level;
    const char* tree;
  };
  GLevel tokens = GrouperLevel(kKeywords, kNoOther | GLevel::eTokenize);
  GLevel german = GrouperLevel(kLens);
  german.langid = u"de-de";
  GLevel raw = GrouperLevel(kIso, kNoOther | GLevel::eUseRaw);
  const Case cases[] = {
      {tokens, "a[7] b[7,8]"},
      {GrouperLevel(kLens), "Objektiv[1] Lens[1,2]"},
      {german, "Objektiv[1]"},
      {GrouperLevel(kIso), "100[3] 200[4]"},
      // The raw value where there is one.
      {raw, "0100[3] 200[4]"},
  };
  for (const Case& c : cases) {
    VXDataGrouper grouper(&db.Engine());
    grouper.Data().levels = {c.level};
    ASSERT_TRUE(grouper.Execute(nullptr, 0, nullptr));
    EXPECT_EQ(GrouperRender(grouper.Result()), c.tree);
  }
}

TEST(VXDataGrouperValues, AGroupedRealValueNamesItsNodeOnce) {
  // Three spellings of one number, with a point, a trailing zero and a comma, must meet in one
  // node. The comma is read as a decimal sign under both locales.
  GrouperDatabase db(GrouperFileNames(), {{1, kFocal, u"1234.5", {}, u""},
                                          {2, kFocal, u"1234.50", {}, u""},
                                          {3, kFocal, u"1234,5", {}, u""},
                                          {4, kFocal, u"85", {}, u""}});
  struct Case {
    const char* locale;
    const char* tree;
  };
  for (const Case c : {Case{"en_US.UTF-8", "1,234.50[1,2,3] 85.00[4]"}, Case{"de_DE.UTF-8", "1.234,50[1,2,3] 85,00[4]"}}) {
    SCOPED_TRACE(c.locale);
    // The locale has to be in force before Execute, because the node is named then: 1234.5 becomes
    // 1,234.50 or 1.234,50. It ends with each pass of the loop.
    testsupport::ScopedUserLocale locale(c.locale);
    GLevel focal = GrouperLevel(kFocal);
    focal.datatype = GLevel::eReal;
    VXDataGrouper grouper(&db.Engine());
    grouper.Data().levels = {focal};
    ASSERT_TRUE(grouper.Execute(nullptr, 0, nullptr));
    EXPECT_EQ(GrouperRender(grouper.Result()), c.tree);
  }
}

TEST(VXDataGrouperValues, AHierarchyOfSixtyElementsStopsAtFifty) {
  std::u16string deep;
  for (int i = 1; i <= 60; ++i) deep += (i > 1 ? u"|e" : u"e") + plat::FromUtf8(std::to_string(i));
  // The second file has a short hierarchy, which shows that giving up on the deep value does not
  // cost the other values their nodes.
  GrouperDatabase db(GrouperFileNames(), {{1, kKeywords, deep, {}, u""}, {2, kKeywords, u"x|y", {}, u""}});
  testsupport::TestFolder logs;
  const std::u16string logPath = logs.Win(u"grouper.log");
  ASSERT_TRUE(db.Engine().Log()->Open(logPath, 100));
  GLevel keywords = GrouperLevel(kKeywords, kNoOther | GLevel::eProcessHierarchies);
  VXDataGrouper grouper(&db.Engine());
  grouper.Data().levels = {keywords};
  ASSERT_TRUE(grouper.Execute(nullptr, 0, nullptr));
  // The log is closed before its text is read below, so the check does not depend on lines still
  // being buffered.
  db.Engine().Log()->Close();

  // 50 nested nodes without files; the value's file is placed nowhere.
  const VXDataGrouperGroup* node = grouper.Result();
  ASSERT_EQ(node->Children().size(), 2u);
  node = static_cast<const VXDataGrouperGroup*>(node->Children()[0]);
  // The node is already e1, the first level, so counting starts at 1 and 49 steps down lead to
  // e50.
  int depth = 1;
  CBitVector files;
  while (!node->Children().empty()) {
    EXPECT_TRUE(node->Files().IsEmpty()) << depth;
    ASSERT_EQ(node->Children().size(), 1u);
    node = static_cast<const VXDataGrouperGroup*>(node->Children()[0]);
    ++depth;
  }
  EXPECT_EQ(depth, 50);
  EXPECT_EQ(node->Name(), CString(u"e50"));
  EXPECT_TRUE(node->Files().IsEmpty());
  // Collecting the files of the whole tree gives file 2 alone, which proves that file 1 was not
  // put on some other node instead.
  grouper.Result()->Calculate(files, false);
  EXPECT_EQ(files, CBitVector(std::vector<unsigned int>{2}));
  EXPECT_NE(GrouperLogText(logs, "grouper.log").find("More than 50 levels in one (!) element detected. Aborting."),
            std::string::npos);
}

}  // namespace
