// Detection of related files on a shoot written by the test: the name rules
// with their scopes and placeholders, capture times, GPS times and document
// ids from stored values, files only on disk, and the storing of what was
// found with its progress events; the folders that changed files call for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

using relationfindtest::LinksText;
using relationfindtest::Shoot;

const char16_t kRelationFindNef[] = u"\\.nef$";
const char16_t kRelationFindAround[] = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|tif|dng|psd)$";

struct NameCase {
  const char* label;
  ERelationType type;
  const char16_t* version;
  UINT scope;
  int depth;
  std::vector<SRelationFolder> folders;
  const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class RelationFindNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RelationFindNames, LinksOfTheMasters) {
  const NameCase& c = GetParam();
  Shoot shoot;
  SRelationDef def = Shoot::Def(c.type, 10, kRelationFindNef, c.version, c.scope, c.depth);
  std::vector<SRelationFolder> folders = c.folders;
  for (SRelationFolder& f : folders)
    if (!f.Path.IsEmpty() && f.Path[0] == u'*') f.Path = CString(shoot.Disk().Win().c_str()) + f.Path.Mid(1);
  def.Folders = folders;
  shoot.AddDef(def);
  SRelationLinkMap links;
  ASSERT_TRUE(shoot.Manager().FindRelated(Shoot::AllFiles(), *shoot.Manager().Defs(), links, eRelationAll, nullptr, 0));
  EXPECT_EQ(LinksText(links), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelationFindNames,
    ::testing::Values(
        // Own folder: "_" prefixes and suffixes; DSC_0003 matches and has nothing; on-disk files are no versions.
        NameCase{"OwnFolder", eRelationVersion, kRelationFindAround, 4, 1, {}, "1:3,4,2;5:6;8:;"},
        // Own folder and sub-folders: the sub-folder's TIF joins DSC_0002.
        NameCase{"SubFolders", eRelationVersion, kRelationFindAround, 5, 1, {}, "1:3,4,2;5:9,6;8:;"},
        // Own folder and parents: the parent's PSD joins DSC_0001 (sub-folders come with any depth).
        NameCase{"Parents", eRelationVersion, kRelationFindAround, 6, 1, {}, "1:3,4,2,10;5:9,6;8:;"},
        // Listed folder by a path with variables: R\jpg\<own folder's name>\.
        NameCase{"PathVariables", eRelationVersion, kRelationFindAround, 8, 1, {{0, u"*\\jpg\\{d0}\\"}}, "1:11;5:;8:;"},
        // Listed folder by id.
        NameCase{"FolderId", eRelationVersion, kRelationFindAround, 8, 1, {{5, u""}}, "1:11;5:;8:;"},
        // The first three characters of the name: every DSC JPG, and each ends under the last master.
        NameCase{"NamePrefix", eRelationVersion, u"^{name}:3.*\\.jpg$", 4, 1, {}, "1:;5:;8:2,6;"},
        // Buddies: the catalogue's files and the DNG that only the disk holds.
        NameCase{"BuddiesOnDisk",
                 eRelationBuddy,
                 u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|dng)$",
                 4,
                 1,
                 {},
                 "1:4,2,DSC_0001-2.DNG;5:6;8:;"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(RelationFindPatterns, PlaceholdersAreReplacedEscaped) {
  struct Case {
    const char16_t* pattern;
    const char16_t* value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"^{name}:3x{name}:3$", u"DSC.0001", u"^DSCxDSC$"},
      {u"^{name}:3$", u"a.b", u"^a\\.b$"},
      {u"^{name}:12$", u"ab", u"^ab$"},
      {u"^{name}$", u"a+b", u"^a\\+b$"},
      {u"^{name}\\.jpg$", u"", u"^\\.jpg$"},
      {u"{name}", u"x", u"{name}"},
  };
  for (const Case& c : cases) {
    CString pattern = c.pattern;
    CRKRelationManager::RegExpReplace(pattern, u"{name}", c.value);
    EXPECT_EQ(std::u16string(pattern.GetString()), std::u16string(c.expected)) << catalogtest::Utf8(c.pattern);
  }
}

TEST(RelationFindPatterns, VersionPatternTakesTheMasksAndTheNameParts) {
  SRelationDef def = Shoot::Def(eRelationVersion, 10, kRelationFindNef, u"^{filename}|{name}|{ext}$", 4);
  EXPECT_EQ(std::u16string(relationfindtest::ShootManager::FillVersionPattern(u"__A.B.NEF", def).GetString()),
            u"^A\\.B\\.NEF|A\\.B|\\.NEF$");
  // The name part of a plain name is the one its path's split gives.
  def.VersionPattern = u"^{name}$";
  for (const char16_t* name : {u"IMG_1.CR2", u"noext", u".hidden", u"a b.c.d", u"x.", u"y "})
    EXPECT_EQ(relationfindtest::ShootManager::FillVersionPattern(name, def),
              u"^" + VXRegExp::Escape(VXFileSystem::GetNameFromFileName(name).GetString()) + u"$")
        << catalogtest::Utf8(name);
  Shoot shoot;
  def.VersionPattern = kRelationFindAround;
  EXPECT_TRUE(shoot.Manager().IsLinkFileName(u"DSC_0001.NEF", def, u"C:\\any\\_DSC_0001-2.jpg"));
  EXPECT_FALSE(shoot.Manager().IsLinkFileName(u"DSC_0001.NEF", def, u"DSC_0002.jpg"));
}

TEST(RelationFindTimes, TimeSpanRoundsTheDifferenceToTheSecond) {
  for (int span : {0, 1}) {
    Shoot shoot;
    const COleDateTime base = Shoot::BaseTime();
    const double second = 1.0 / 86400.0;
    const std::pair<UINT, double> times[] = {{1, 0.0}, {2, 0.4}, {3, 0.6}, {4, 1.0}, {6, -0.3}};
    for (const auto& [file, offset] : times) shoot.SetCaptureTime(file, COleDateTime(DATE(base) + offset * second));
    // The other masters lie days away; the other files keep their modification times (minutes away).
    shoot.SetCaptureTime(5, COleDateTime(DATE(base) + 10));
    shoot.SetCaptureTime(8, COleDateTime(DATE(base) + 20));
    SRelationDef def = Shoot::Def(eRelationVersion, 100, kRelationFindNef, u"", 4);
    def.TimeSpan = span;
    shoot.AddDef(def);
    SRelationLinkMap links;
    ASSERT_TRUE(
        shoot.Manager().FindRelated(Shoot::AllFiles(), *shoot.Manager().Defs(), links, eRelationAll, nullptr, 0));
    // By capture time; DSC_0002.JPG (6) lies before the master.
    EXPECT_EQ(LinksText(links), span == 0 ? "1:6,2;5:;8:;" : "1:6,2,3,4;5:;8:;") << span;
  }
}

TEST(RelationFindTimes, GPSTimeAndDocumentIdComeFromStoredValues) {
  Shoot shoot;
  shoot.Engine().Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(67), 901);
  shoot.Engine().Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(78), 902);
  shoot.Engine().Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(79), 903);
  // GPS times: 1, 2 and 11 share one (11 lies outside the scope), 5 and 6 another.
  // Document ids: 3 and 9 name 1's document as their original, 4 names another.
  shoot.Exec(
      u"INSERT INTO md_tag (oid,id,tag) VALUES (901,'XMP-exif','GPSDateTime'),(902,'XMP-xmpMM','DocumentID'),"
      u"(903,'XMP-xmpMM','OriginalDocumentID')");
  shoot.Exec(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (1,901,'2024:05:01 10:00:00Z'),(2,901,'2024:05:01 "
      u"10:00:00Z'),(11,901,'2024:05:01 10:00:00Z'),(5,901,'2024:05:02 10:00:00Z'),(6,901,'2024:05:02 10:00:00Z'),"
      u"(1,902,'xmp.did:A'),(3,903,'xmp.did:A'),(9,903,'xmp.did:A'),(4,903,'xmp.did:B'),(1,903,'xmp.did:Z')");
  for (int mapType : {200, 300}) {
    shoot.Exec(u"DELETE FROM rel_def");
    shoot.Manager().Open();
    shoot.AddDef(Shoot::Def(eRelationVersion, mapType, kRelationFindNef, u"", 5));
    SRelationLinkMap links;
    ASSERT_TRUE(
        shoot.Manager().FindRelated(Shoot::AllFiles(), *shoot.Manager().Defs(), links, eRelationAll, nullptr, 0));
    EXPECT_EQ(LinksText(links), mapType == 200 ? "1:2;5:6;8:;" : "1:3,9;5:;8:;") << mapType;
  }
}

// ---- storing

struct RelationFindRecord {
  std::vector<std::string> seen;
  int answerAt = -1;  // the event (counted from 0) that answers 0
};

int RelationFindCallback(VXEvent* event, DWORD_PTR user) {
  auto* record = reinterpret_cast<RelationFindRecord*>(user);
  record->seen.push_back(std::to_string(event->Major()) + "/" + std::to_string(event->Minor()) + "(" +
                         std::to_string(event->Data1()) + "," + std::to_string(event->Data2()) + ")");
  return static_cast<int>(record->seen.size()) - 1 == record->answerAt ? 0 : 1;
}

class RelationFindStore : public ::testing::Test {
 protected:
  RelationFindStore() {
    versions = shoot.AddDef(Shoot::Def(eRelationVersion, 10, kRelationFindNef, kRelationFindAround, 4));
    SRelationDef off = Shoot::Def(eRelationVersion, 10, kRelationFindNef, kRelationFindAround, 4);
    off.Flags = 0;
    disabled = shoot.AddDef(off);
    // Old links: automatic ones of both definitions and one made by hand.
    shoot.Link(1, 7, versions, eRelationVersion, 0);
    shoot.Link(8, 7, disabled, eRelationVersion, 0);
    shoot.Link(5, 9, versions, eRelationVersion, 1);
  }
  Shoot shoot;
  UINT versions = 0;
  UINT disabled = 0;
};

TEST_F(RelationFindStore, ReplacesTheAutomaticLinksOfEveryDefinition) {
  ASSERT_TRUE(shoot.Manager().UpdateRelations(Shoot::AllFiles(), true, nullptr, 0));
  const std::string v = std::to_string(versions);
  // 8 matched with nothing: its old link of the disabled definition went, and nothing came.
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2/" + v + "/0", "1>3/" + v + "/0", "1>4/" + v + "/0",
                                                    "5>6/" + v + "/0", "5>9/" + v + "/1"}));
  EXPECT_EQ(shoot.Engine().Stats().Snapshot(u"relman.updaterel.avg").Value1, 1u);
}

TEST_F(RelationFindStore, KeepsACollapsedVersionStack) {
  shoot.Exec(u"INSERT INTO rel_stack (toid,rtype,state) VALUES (1,20,1)");
  ASSERT_TRUE(shoot.Manager().UpdateRelations(Shoot::AllFiles(), true, nullptr, 0));
  CRKSQLite::CStatement statement(&shoot.Engine().DB());
  ASSERT_EQ(statement.Prepare(u"SELECT toid,state FROM rel_stack WHERE rtype = 20 ORDER BY toid"), 0);
  std::vector<std::string> stacks;
  for (int step = statement.Step(); step == 100; step = statement.Step())
    stacks.push_back(std::to_string(statement.GetInt(0)) + ":" + std::to_string(statement.GetInt(1)));
  EXPECT_EQ(stacks, (std::vector<std::string>{"1:1", "5:0"}));
}

TEST_F(RelationFindStore, WithoutEnabledDefinitionsOnlyDeletes) {
  std::shared_ptr<const SRelationDef> found;
  ASSERT_TRUE(shoot.Manager().GetDef(versions, found));
  SRelationDef off = *found;
  off.Flags = 0;
  ASSERT_TRUE(shoot.Manager().UpdateDef(off));
  RelationFindRecord record;
  EXPECT_TRUE(shoot.Manager().UpdateFolders(std::vector<UINT>{2}, false, true, &RelationFindCallback,
                                            reinterpret_cast<DWORD_PTR>(&record)));
  EXPECT_TRUE(record.seen.empty());
  EXPECT_EQ(shoot.Rows().size(), 3u);
  ASSERT_TRUE(shoot.Manager().UpdateRelations(Shoot::AllFiles(), true, nullptr, 0));
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"5>9/" + std::to_string(versions) + "/1"}));
}

TEST_F(RelationFindStore, ACancelAtTheFirstEventTouchesNothing) {
  const std::vector<std::string> before = shoot.Rows();
  RelationFindRecord record;
  record.answerAt = 0;
  EXPECT_FALSE(shoot.Manager().UpdateRelations(Shoot::AllFiles(), false, &RelationFindCallback,
                                               reinterpret_cast<DWORD_PTR>(&record)));
  EXPECT_EQ(record.seen, (std::vector<std::string>{"5400/100(11,0)"}));
  EXPECT_EQ(shoot.Rows(), before);
}

TEST_F(RelationFindStore, ProgressFindsThenStores) {
  RelationFindRecord record;
  ASSERT_TRUE(shoot.Manager().UpdateFolder(2, true, true, &RelationFindCallback, reinterpret_cast<DWORD_PTR>(&record)));
  // The files of folder 2 and its sub-folder.
  EXPECT_EQ(record.seen, (std::vector<std::string>{"5400/100(9,0)", "5400/101(0,0)", "5400/101(0,100)",
                                                   "5400/101(1,100)", "5400/102(1,0)"}));
  std::vector<catalogtest::SeenEvent> busy;
  for (const catalogtest::SeenEvent& e : shoot.Queue().Seen())
    if (e.group == 110) busy.push_back(e);
  EXPECT_EQ(busy, (std::vector<catalogtest::SeenEvent>{{110, 0, 0, 0}}));
}

TEST_F(RelationFindStore, ExternalLinksAreNotStored) {
  shoot.Exec(u"DELETE FROM rel_rel");
  const UINT buddies = shoot.AddDef(Shoot::Def(eRelationBuddy, 10, kRelationFindNef, u"^{name}-2\\.dng$", 4));
  ASSERT_TRUE(shoot.Manager().UpdateRelations(std::vector<UINT>{1}, false, nullptr, 0));
  // The version links of 1; the buddy on disk has no row.
  for (const std::string& row : shoot.Rows())
    EXPECT_EQ(row.find("/" + std::to_string(buddies) + "/"), std::string::npos);
  EXPECT_EQ(shoot.Rows().size(), 3u);
}

// ---- folders to update

TEST(RelationFindFolders, FoldersThatChangedFilesCallFor) {
  struct Case {
    const char* label;
    UINT scope;
    std::vector<SRelationFolder> folders;
    std::vector<UINT> files;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {"Master", 8, {}, {5}, {2}},
      {"OwnFolderWithParents", 5, {}, {9}, {2, 3}},
      {"ListedById", 8, {{5, u""}}, {11, 2}, {5}},
      {"ListedById", 8, {{4, u""}}, {11}, {5}},
      {"ListedByPath", 8, {{0, u"*\\jpg\\{d0}\\"}}, {11, 9}, {5}},
  };
  for (const Case& c : cases) {
    Shoot shoot;
    SRelationDef def = Shoot::Def(eRelationVersion, 10, kRelationFindNef, kRelationFindAround, c.scope);
    def.Folders = c.folders;
    for (SRelationFolder& f : def.Folders)
      if (!f.Path.IsEmpty()) f.Path = CString(shoot.Disk().Win().c_str()) + f.Path.Mid(1);
    shoot.AddDef(def);
    std::vector<UINT> folders;
    ASSERT_TRUE(shoot.Manager().FindFoldersToUpdate(c.files, folders)) << c.label;
    EXPECT_EQ(folders, c.expected) << c.label;
  }
}

}  // namespace
