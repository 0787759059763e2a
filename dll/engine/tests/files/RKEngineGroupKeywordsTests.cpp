// Keyword categories through the engine keep the keywords in the files'
// metadata in step: renaming and moving a category with two levels below it
// (with and without the case rule, with a normalisation), a failed keyword
// update that rolls everything back in the file and in memory, removing
// categories with their keywords, and assigning files with their metadata.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/support/GroupOpsTestSupport.h"

namespace {

using namespace groupopstest;
using KeywordsTexts = std::vector<std::string>;
using KeywordsEvents = std::vector<catalogtest::SeenEvent>;
constexpr UINT kKeywordsCat = 10000;

// Places {1} > France {2} > Paris {3}, Lyon {4}; each file carries its category's path.
struct KeywordsTree {
  explicit KeywordsTree(int normalize) : db(normalize) {
    places = db.Add(u"Places", kKeywordsRoot, {1});
    france = db.Add(u"France", places, {2});
    paris = db.Add(u"Paris", france, {3});
    lyon = db.Add(u"Lyon", france, {4});
    db.PutKeyword(1, u"Places");
    db.PutKeyword(2, u"Places|France");
    db.PutKeyword(3, u"Places|France|Paris");
    db.PutKeyword(4, u"Places|France|Lyon");
    db.Forget();
  }
  // The keyword of each file, files 1 to 4.
  KeywordsTexts Keywords() {
    KeywordsTexts out;
    for (UINT file = 1; file <= 4; ++file) {
      const KeywordsTexts texts = db.Texts(file, kKeywords);
      out.push_back(texts.size() == 1 ? texts.front() : "?" + std::to_string(texts.size()));
    }
    return out;
  }
  GroupOpsDatabase db;
  UINT places = 0, france = 0, paris = 0, lyon = 0;
};

// The record as a fresh start of the program reads it from the file.
CRKGroup5 KeywordsReopened(CRKEngine5& engine, UINT id) {
  CRKEngine5 other;
  EXPECT_EQ(other.DB().Open(engine.DB().GetFileName().GetString(), 1, true, true, true, 1), 0);
  EXPECT_EQ(other.AttachBlobStoresForTesting(false), 0);
  other.Catalog().Open();
  CRKGroup5 group;
  EXPECT_EQ(other.GetGroup(id, &group), 10001u) << id;
  return group;
}

void KeywordsExpectSame(const CRKGroup5& a, const CRKGroup5& b) {
  EXPECT_EQ(a.Name(), b.Name()) << a.Oid();
  EXPECT_EQ(a.Parent(), b.Parent()) << a.Oid();
  EXPECT_EQ(a.Children(), b.Children()) << a.Oid();
  EXPECT_EQ(a.SortSequence(), b.SortSequence()) << a.Oid();
}

TEST(EngineGroupKeywords, RenamingAndMovingCarryEveryFilesKeywords) {
  struct Case {
    const char* what;
    int normalize;
    const char* name;
  };
  const Case cases[] = {
      {"case kept", eKeepCase, "gaul"},
      {"case ignored, upper case", eUpperCase, "GAUL"},
      {"case ignored, capitalised", eCapitalize, "Gaul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeywordsTree tree(c.normalize);
    CRKEngine5& engine = tree.db.Engine();
    const std::string name = c.name;
    ASSERT_EQ(engine.RenameGroup(tree.france, u"gaul"), 10001u);
    EXPECT_EQ(sfvtest::Utf8(tree.db.Group(tree.france).Name().GetString()), name);
    EXPECT_EQ(tree.Keywords(),
              (KeywordsTexts{"Places", "Places|" + name, "Places|" + name + "|Paris", "Places|" + name + "|Lyon"}));
    KeywordsTexts flat{name, "Paris", "Places"};
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(tree.db.Texts(3, kSubject), flat);
    EXPECT_TRUE(engine.IsFilePending(4, true));
    std::vector<UINT> found;
    const std::u16string lyonPath = u"Places|" + plat::FromUtf8(name) + u"|Lyon";
    ASSERT_EQ(engine.GetKeywordGroups(CString(lyonPath.c_str()), found), 10001u);
    EXPECT_EQ(found, std::vector<UINT>{tree.lyon});

    // To the top of the keywords, under a new name.
    tree.db.Forget();
    ASSERT_EQ(engine.MoveGroup(tree.france, kKeywordsRoot, u"land"), 10001u);
    const std::string moved = c.normalize == eUpperCase ? "LAND" : c.normalize == eCapitalize ? "Land" : "land";
    EXPECT_EQ(tree.Keywords(), (KeywordsTexts{"Places", moved, moved + "|Paris", moved + "|Lyon"}));
    EXPECT_EQ(tree.db.Events(), (KeywordsEvents{{kKeywordsCat, 504, tree.france, kKeywordsRoot}}));
    KeywordsExpectSame(tree.db.Group(tree.france), KeywordsReopened(engine, tree.france));
  }
}

TEST(EngineGroupKeywords, AFailedKeywordUpdateLeavesFileAndMemoryAsTheyWere) {
  KeywordsTree tree(eKeepCase);
  CRKEngine5& engine = tree.db.Engine();
  // Lyon's new keyword is refused after Paris's went through.
  ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER refuse_lyon BEFORE INSERT ON md_tag_data "
                                u"WHEN NEW.tdata LIKE '%Lyon' AND NEW.tdata <> 'Places|France|Lyon' "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  const KeywordsTexts before = tree.Keywords();
  std::vector<CRKGroup5> records;
  for (UINT id : {tree.places, tree.france, tree.paris, tree.lyon, kKeywordsRoot}) records.push_back(tree.db.Group(id));

  EXPECT_EQ(engine.RenameGroup(tree.france, u"Gaul"), 10002u);
  EXPECT_EQ(tree.Keywords(), before);
  EXPECT_EQ(engine.MoveGroup(tree.france, kKeywordsRoot, nullptr), 10002u);
  EXPECT_EQ(engine.MoveGroup(tree.france, kKeywordsRoot, u"Gaul"), 10002u);
  EXPECT_EQ(tree.Keywords(), before);
  for (const CRKGroup5& record : records) {
    const CRKGroup5 now = tree.db.Group(record.Oid());
    KeywordsExpectSame(now, record);
    KeywordsExpectSame(now, KeywordsReopened(engine, record.Oid()));
  }
  std::vector<UINT> found;
  EXPECT_EQ(engine.GetKeywordGroups(u"Places|France|Lyon", found), 10001u);
  EXPECT_EQ(found, std::vector<UINT>{tree.lyon});
  EXPECT_EQ(engine.GetKeywordGroups(u"Gaul|Lyon", found), 10020u);
  for (const catalogtest::SeenEvent& e : tree.db.Events()) EXPECT_NE(e.code, 504u);

  // Without the transaction nothing is tried: the engine's one answer for that.
  CSQLiteTransaction reading(&engine.DB(), false, u"reading", __LINE__);
  ASSERT_TRUE(reading.BeginTrans(false, true));
  EXPECT_EQ(engine.RenameGroup(tree.paris, u"Nice"), 10000u);
  EXPECT_EQ(engine.MoveGroup(tree.paris, kKeywordsRoot, nullptr), 10000u);
  reading.Rollback();
  KeywordsExpectSame(tree.db.Group(tree.paris), records[2]);
}

TEST(EngineGroupKeywords, RemovingKeywordCategoriesRemovesTheirKeywords) {
  KeywordsTree tree(eKeepCase);
  CRKEngine5& engine = tree.db.Engine();
  ASSERT_EQ(engine.RemoveGroup(tree.france), 10001u);
  EXPECT_EQ(tree.Keywords(), (KeywordsTexts{"Places", "?0", "?0", "?0"}));
  EXPECT_EQ(tree.db.Events(), (KeywordsEvents{{kKeywordsCat, 665, tree.france, 0}, {kKeywordsCat, 503, tree.france, 0}}));

  // When the keywords cannot be removed the category stays.
  const UINT other = tree.db.Add(u"Other", kKeywordsRoot, {2});
  tree.db.PutKeyword(2, u"Other");
  ASSERT_TRUE(engine.DataGrouperManager()->DeleteGroupData(kKeywordsRoot, true));
  EXPECT_EQ(engine.RemoveGroup(other), 10000u);
  EXPECT_EQ(engine.RemoveGroups({tree.places, other}), 10020u);
  EXPECT_TRUE(engine.Catalog().GroupExists(other));
  EXPECT_TRUE(engine.Catalog().GroupExists(tree.places));
  EXPECT_EQ(tree.Keywords(), (KeywordsTexts{"Places", "Other", "?0", "?0"}));

  tree.db.SetNormalize(eKeepCase);
  const UINT again = tree.db.Add(u"Again", kKeywordsRoot, {3});
  tree.db.PutKeyword(3, u"Again");
  ASSERT_EQ(engine.RemoveGroups({again, 4242}), 10001u);
  EXPECT_TRUE(tree.db.Texts(3, kKeywords).empty());
}

TEST(EngineGroupKeywords, AssigningFilesCarriesTheKeywordWhenAsked) {
  GroupOpsDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT dogs = db.Add(u"Dogs");
  ASSERT_EQ(engine.AddGroupFiles(dogs, std::vector<UINT>{1, 2}, true, 0), 10001u);
  EXPECT_EQ(db.Texts(1, kKeywords), KeywordsTexts{"Dogs"});
  EXPECT_EQ(db.Texts(2, kKeywords), KeywordsTexts{"Dogs"});
  ASSERT_EQ(engine.AddGroupFiles(dogs, 3u, false, 0), 10001u);
  EXPECT_TRUE(db.Texts(3, kKeywords).empty());
  ASSERT_EQ(engine.RemoveGroupFiles(dogs, 1u, true, 0), 10001u);
  EXPECT_TRUE(db.Texts(1, kKeywords).empty());

  // The set: 2 stays, 3 is kept without change to its rows, 4 comes, 1 stays out.
  db.Forget();
  ASSERT_EQ(engine.SetGroupFiles(dogs, std::vector<UINT>{2, 4}, true, 7), 10001u);
  EXPECT_EQ(db.Texts(2, kKeywords), KeywordsTexts{"Dogs"});
  EXPECT_EQ(db.Texts(4, kKeywords), KeywordsTexts{"Dogs"});
  std::vector<UINT> assigned;
  db.Group(dogs).Files().Convert(assigned);
  EXPECT_EQ(assigned, (std::vector<UINT>{2, 4}));
  KeywordsEvents events = db.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (catalogtest::SeenEvent{kKeywordsCat, 501, dogs, 2}));
  EXPECT_EQ(events.back(), (catalogtest::SeenEvent{kKeywordsCat, 662, dogs, 0}));
  db.Forget();
  ASSERT_EQ(engine.SetGroupFiles(dogs, CBitVector(std::vector<UINT>{2, 4}), true, 0), 10001u);
  EXPECT_TRUE(db.Events().empty());

  // A new keyword category with files gives them its keyword.
  CRKGroup5 cats;
  cats.Name() = u"Cats";
  cats.Parent() = kKeywordsRoot;
  cats.Flags() = kKeywordCategory;
  cats.Files().Set(3, 32);
  ASSERT_EQ(engine.AddGroup(&cats, false), 10001u);
  EXPECT_EQ(db.Texts(3, kKeywords), KeywordsTexts{"Cats"});
}

}  // namespace

namespace {

TEST(EngineGroupKeywords, CopyingCategoriesCarriesTheirKeywords) {
  GroupOpsDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT dogs = db.Add(u"Dogs", kKeywordsRoot, {1});
  const UINT cats = db.Add(u"Cats", kKeywordsRoot, {2});
  db.PutKeyword(1, u"Dogs");
  db.PutKeyword(2, u"Cats");
  auto filesOf = [&](UINT id) {
    std::vector<UINT> files;
    db.Group(id).Files().Convert(files);
    return files;
  };

  // Without keywords the keyword categories stay where they are.
  ASSERT_EQ(engine.CopyFileGroups(1, {4}, false, false), 10001u);
  EXPECT_EQ(filesOf(dogs), std::vector<UINT>{1});
  EXPECT_TRUE(db.Texts(4, kKeywords).empty());

  // A target whose keywords cannot be stored: nothing of the copy stays, in the file or in memory.
  ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER refuse_three BEFORE INSERT ON md_tag_data WHEN NEW.oid = 3 "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  EXPECT_EQ(engine.CopyFileGroups(1, {2, 3}, false, true), 10000u);
  EXPECT_EQ(db.Texts(2, kKeywords), KeywordsTexts{"Cats"});
  EXPECT_EQ(filesOf(dogs), std::vector<UINT>{1});
  EXPECT_EQ(filesOf(cats), std::vector<UINT>{2});
  for (UINT id : {dogs, cats}) {
    std::vector<UINT> reopened;
    KeywordsReopened(engine, id).Files().Convert(reopened);
    EXPECT_EQ(reopened, filesOf(id)) << id;
  }
  ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER refuse_three"), 0);

  // The target takes the source's categories and keywords in place of its own.
  ASSERT_EQ(engine.CopyFileGroups(1, {1, 2, 3}, false, true), 10001u);
  EXPECT_EQ(filesOf(dogs), (std::vector<UINT>{1, 2, 3}));
  EXPECT_TRUE(filesOf(cats).empty());
  EXPECT_EQ(db.Texts(2, kKeywords), KeywordsTexts{"Dogs"});
  EXPECT_EQ(db.Texts(3, kKeywords), KeywordsTexts{"Dogs"});
}

}  // namespace
