// Relation queries and manual relations on a real database file: a fixture
// of automatic and manual links under enabled and disabled definitions, with
// a cycle of version links, and the writing and deleting of links with the
// version stacks of masters and their events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/catalog/RelationTestSupport.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

// The protected stack members of masters, reached from the tests.
class RelationQueriesManager : public CRKRelationManager {
 public:
  using CRKRelationManager::CRKRelationManager;
  using CRKRelationManager::GetStackedMasters;
  using CRKRelationManager::StackMasters;
};

std::vector<UINT> RelationQueriesMembers(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

CBitVector RelationQueriesSet(const std::vector<UINT>& ids) { return CBitVector(ids); }

template <typename... Args>
CString RelationQueriesFormat(const char16_t* format, Args... args) {
  CString text;
  text.Format(format, args...);
  return text;
}

// Definitions (the defaults removed):
//   v1 versions, enabled, shows its colour, Seq 1, attributes 0x4000, verbs 1
//   v2 versions, enabled, no colour shown, Seq 5, attributes 0x200, verbs 1, rule "EXIF"
//   buddy buddies, enabled, shows its colour, Seq 2, verbs 2
//   off versions, disabled, Seq 9, verbs 1
// Links: 1 -> 2 -> 3 -> 1 a cycle of versions (3 -> 1 through v2); 5 -> 6
// (v1) and 6 -> 7 by hand (v1); 10 -> 11 buddy, 10 -> 12 through off.
class RelationQueriesFixture : public relationtest::RelationDatabase {
 public:
  RelationQueriesFixture() {
    Exec(u"DELETE FROM rel_def");
    v1 = Add(eRelationVersion, SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor, 1, 0x4000, eVerbThumbnail,
             0x0000FF, {});
    v2 = Add(eRelationVersion, SRelationDef::eFlagEnabled, 5, 0x200, eVerbThumbnail, 0x00FF00, {u"EXIF"});
    buddy =
        Add(eRelationBuddy, SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor, 2, 0, eVerbPrint, 0xFF0000, {});
    off = Add(eRelationVersion, 0, 9, 0x4000, eVerbThumbnail, 0x123456, {u"EXIF"});
    Link(1, 2, v1, eRelationVersion, 0);
    Link(2, 3, v1, eRelationVersion, 0);
    Link(3, 1, v2, eRelationVersion, 0);
    Link(5, 6, v1, eRelationVersion, 0);
    Link(6, 7, v1, eRelationVersion, 1);
    Link(10, 11, buddy, eRelationBuddy, 0);
    Link(10, 12, off, eRelationVersion, 0);
    Manager().Open();
    Queue().Forget();
  }
  UINT Add(ERelationType type, UINT flags, int seq, UINT attributes, UINT verbs, UINT color,
           std::vector<CString> rules) {
    SRelationDef def;
    def.Name = u"Test";
    def.Type = type;
    def.Flags = flags;
    def.Seq = seq;
    def.Attributes = attributes;
    def.Verbs = verbs;
    def.Color = color;
    def.Rules = std::move(rules);
    EXPECT_TRUE(Manager().AddDef(def));
    return def.Oid;
  }
  void Link(UINT master, UINT linked, UINT def, ERelationType type, int manual) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,?4,?5)"), 0);
    statement.BindInt(1, master);
    statement.BindInt(2, linked);
    statement.BindInt(3, def);
    statement.BindInt(4, type);
    statement.BindInt(5, manual);
    ASSERT_EQ(statement.Execute(), 0);
  }
  // A stack with 20 on top and 21 in it.
  void StackOf20And21() {
    CString stack;
    stack.Format(u"INSERT INTO rel_stack(oid, rtype, toid, state) VALUES (40, %d, 20, 0)", static_cast<int>(eRelationStack));
    Exec(stack.GetString());
    Exec(u"INSERT INTO rel_stack_elem(soid, oid) VALUES (40, 21)");
  }
  std::vector<std::string> Links() { return Column(u"SELECT moid||'>'||loid||':'||man FROM rel_rel ORDER BY 1"); }
  std::vector<std::string> VersionStacks() {
    return Column(u"SELECT toid||':'||state FROM rel_stack WHERE rtype = 20 ORDER BY toid");
  }

  UINT v1 = 0, v2 = 0, buddy = 0, off = 0;
};

TEST(RelationQueries, FileStatusAndDominantColor) {
  RelationQueriesFixture db;
  struct Case {
    UINT file;
    bool found;
    UINT status;
  } statuses[] = {
      {1, true, 3},                  // master of 2, version of 3
      {2, true, 3},   {6, true, 7},  // version of 5, master of 7 by hand
      {7, true, 10},                 // a version by hand
      {11, false, 0},                // buddy links are no version relation
      {99, false, 0},
  };
  for (const Case& c : statuses) {
    UINT status = 0xFFFF;
    EXPECT_EQ(db.Manager().GetFileStatus(c.file, status), c.found) << c.file;
    EXPECT_EQ(status, c.status) << c.file;
  }
  struct ColorCase {
    UINT file;
    bool found;
    UINT color;
  } colors[] = {
      {3, true, 0x0000FF},   // linked through v1 and v2: v2 has the higher Seq but shows no colour
      {10, true, 0xFF0000},  // the buddy definition
      {12, false, 0},        // only the disabled definition, which shows none
      {99, false, 0},
  };
  for (const ColorCase& c : colors) {
    UINT color = 0;
    EXPECT_EQ(db.Manager().GetDominantColor(c.file, color), c.found) << c.file;
    if (c.found) {
      EXPECT_EQ(color, c.color) << c.file;
    }
  }
}

// The files of a page that take part in any link or stack, from one
// statement: masters, versions, buddies, links of a disabled definition,
// a stack's top and its element; a failed statement is a failure.
TEST(RelationQueries, RelatedFilesAreThoseInAnyLinkOrStack) {
  RelationQueriesFixture db;
  db.StackOf20And21();
  CBitVector related;
  ASSERT_TRUE(db.Manager().GetRelatedFiles({1, 3, 4, 7, 11, 12, 20, 21, 22, 99}, related));
  EXPECT_EQ(RelationQueriesMembers(related), (std::vector<UINT>{1, 3, 7, 11, 12, 20, 21}));
  related = RelationQueriesSet({5});
  ASSERT_TRUE(db.Manager().GetRelatedFiles({}, related));
  EXPECT_TRUE(RelationQueriesMembers(related).empty());
  db.Exec(u"DROP TABLE rel_stack_elem");
  EXPECT_FALSE(db.Manager().GetRelatedFiles({4}, related));
}

// A page of files close together by id is read as one span of ids, a
// spread page file by file: both give the files of the list in a link or a
// stack, never a related file of the span that the list does not name.
TEST(RelationQueries, RelatedFilesOfCloseAndOfSpreadPagesAreTheSame) {
  RelationQueriesFixture db;
  db.StackOf20And21();
  const struct {
    std::vector<UINT> files;
    std::vector<UINT> related;
  } cases[] = {
      {{2, 4, 5, 6}, {2, 5, 6}},  // close: 3 lies in the span, unasked
      {{20, 21, 22, 23}, {20, 21}},  // a stack's top and its element
      {{4, 8, 9}, {}},  // close, and 5 to 7 in the span are unasked
      {{7}, {7}},  // a single file
      {{1, 3, 4, 7, 11, 12, 20, 21, 22, 99}, {1, 3, 7, 11, 12, 20, 21}},
      {{1, 5000, 100000}, {1}},  // spread far apart
  };
  for (const auto& c : cases) {
    CBitVector related;
    ASSERT_TRUE(db.Manager().GetRelatedFiles(c.files, related)) << c.files.front();
    EXPECT_EQ(RelationQueriesMembers(related), c.related) << c.files.front();
  }
}

// A page's stack and version states read in one statement are what each
// file's own look-ups give it: tops and elements of plain, collapsed and
// coloured stacks, a file listed by two stacks and a top listed by another,
// masters and versions with links made by hand or not, a cycle, a buddy
// and a disabled definition's link, version stacks expanded, collapsed,
// doubled or missing, files in no relation, an id given twice; the states
// come in the order of the ids. A failed statement gives nothing.
TEST(RelationQueries, APagesStatesReadAtOnceAreEachFilesOwn) {
  RelationQueriesFixture db;
  db.StackOf20And21();
  const int stack = eRelationStack, version = eRelationVersion;
  const std::vector<CString> rows = {
      RelationQueriesFormat(u"INSERT INTO rel_stack(oid, rtype, toid, state, color) VALUES (41, %d, 30, 1, 1193046)",
                            stack),
      u"INSERT INTO rel_stack_elem(soid, oid) VALUES (41, 30), (41, 31), (41, 32), (41, 33)",
      RelationQueriesFormat(u"INSERT INTO rel_stack(oid, rtype, toid, state) VALUES (42, %d, 34, 0)", stack),
      u"INSERT INTO rel_stack_elem(soid, oid) VALUES (42, 33), (42, 34), (42, 30)",
      RelationQueriesFormat(
          u"INSERT INTO rel_stack(oid, rtype, toid, state) VALUES (50, %d, 5, 0), (51, %d, 1, 1), (53, %d, 2, 0), "
          u"(52, %d, 2, 1), (54, %d, 12, 0)",
          version, version, version, version, version),
  };
  for (const CString& row : rows) db.Exec(row.GetString());
  const std::vector<UINT> files = {1, 2, 3, 5, 6, 7, 10, 11, 12, 20, 21, 30, 31, 32, 33, 34, 35, 99, 5};
  std::vector<CRKRelationManager::SFileStates> page;
  ASSERT_TRUE(db.Manager().GetPageStates(files, page));
  ASSERT_EQ(page.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const UINT file = files[i];
    CRKRelationManager::SFileStates own;
    db.Manager().StackGetFileStatus(file, own.StackFlags, own.Stack, own.StackColor);
    db.Manager().GetFileStatus(file, own.VersionStatus);
    const UINT masters = CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster;
    if ((own.VersionStatus & masters) != 0 && db.Manager().StackGetStack(file, eRelationVersion, own.VersionStack))
      own.VersionStackExpanded = db.Manager().StackIsExpanded(own.VersionStack, eRelationVersion);
    EXPECT_EQ(page[i], own) << "file " << file << ": stack " << page[i].StackFlags << "/" << own.StackFlags << " "
                            << page[i].Stack << "/" << own.Stack << ", versions " << page[i].VersionStatus << "/"
                            << own.VersionStatus << " " << page[i].VersionStack << "/" << own.VersionStack;
  }
  // Spot checks of the shapes the comparison covers.
  const auto at = [&](UINT file) {
    return page[static_cast<size_t>(std::find(files.begin(), files.end(), file) - files.begin())];
  };
  EXPECT_EQ(at(30).StackFlags, CRKRelationManager::eStackStatusTop | CRKRelationManager::eStackStatusCollapsed |
                                   CRKRelationManager::eStackStatusColored);
  EXPECT_EQ(at(30).StackColor, 1193046u);
  EXPECT_EQ(at(33).Stack, 41u) << "the first stack that lists it";
  EXPECT_EQ(at(21).StackFlags, CRKRelationManager::eStackStatusElement);
  EXPECT_EQ(at(7).VersionStatus, CRKRelationManager::eStatusVersion | CRKRelationManager::eStatusManualVersion);
  EXPECT_EQ(at(5).VersionStack, 50u);
  EXPECT_TRUE(at(5).VersionStackExpanded);
  EXPECT_EQ(at(2).VersionStack, 52u) << "the first version stack of the master";
  EXPECT_FALSE(at(1).VersionStackExpanded);
  EXPECT_EQ(at(99), CRKRelationManager::SFileStates());
  ASSERT_TRUE(db.Manager().GetPageStates({}, page));
  EXPECT_TRUE(page.empty());
  db.Exec(u"DROP TABLE rel_stack_elem");
  page.resize(3);
  EXPECT_FALSE(db.Manager().GetPageStates({1, 2}, page));
  EXPECT_TRUE(page.empty());
}

TEST(RelationQueries, LinksOfMastersAndOfLinkedFiles) {
  RelationQueriesFixture db;
  std::vector<SRelationLink> links;
  ASSERT_TRUE(db.Manager().GetRelationInfo(10, links, false, eRelationAll));
  ASSERT_EQ(links.size(), 1u);  // the link through the disabled definition is left out
  EXPECT_EQ(links[0].Oid, 11u);
  EXPECT_EQ(links[0].Def, db.buddy);
  EXPECT_EQ(links[0].Type, eRelationBuddy);
  EXPECT_FALSE(links[0].Manual);
  ASSERT_TRUE(db.Manager().GetRelationInfo(6, links, true, eRelationVersion));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Oid, 7u);
  EXPECT_TRUE(links[0].Manual);
  ASSERT_TRUE(db.Manager().GetRelationInfo(6, links, false, eRelationBuddy));
  EXPECT_TRUE(links.empty());

  ASSERT_TRUE(db.Manager().GetLinkMasters(1, links, 0, eRelationAll));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Oid, 3u);
  EXPECT_EQ(links[0].Def, db.v2);
  ASSERT_TRUE(db.Manager().GetLinkMasters(1, links, db.v1, eRelationAll));
  EXPECT_TRUE(links.empty());
  ASSERT_TRUE(db.Manager().GetLinkMasters(12, links, 0, eRelationAll));
  EXPECT_TRUE(links.empty());

  std::vector<UINT> defs;
  EXPECT_TRUE(db.Manager().GetMasterDefs(3, defs, eRelationVersion));
  EXPECT_EQ(defs, std::vector<UINT>{db.v2});
  const std::vector<UINT> only7{7};
  EXPECT_TRUE(db.Manager().GetMasterDefs(5, defs, eRelationVersion, &only7));
  EXPECT_TRUE(defs.empty());
  EXPECT_TRUE(db.Manager().GetMasterDefs(10, defs, eRelationVersion));
  EXPECT_TRUE(defs.empty());  // only the disabled definition links it as versions
}

TEST(RelationQueries, VersionsByAttributeAndDefinition) {
  RelationQueriesFixture db;
  const std::vector<UINT> onlyV2{db.v2};
  struct Case {
    std::vector<UINT> masters;
    UINT mask;
    const std::vector<UINT>* defs;
    std::vector<UINT> versions;
  } cases[] = {
      {{1, 3, 10}, 0, nullptr, {1, 2}},  // the disabled definition's link from 10 is left out
      {{1, 3}, 0x4000, nullptr, {2}},
      {{1, 3}, 0x200, nullptr, {1}},
      {{1, 3}, 0, &onlyV2, {1}},
      {{1, 3}, 0x40001, nullptr, {1}},  // the enabled definitions with rules: v2
      {{}, 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    CBitVector set;
    ASSERT_TRUE(db.Manager().GetVersions(c.masters, set, c.mask, c.defs)) << c.mask;
    EXPECT_EQ(RelationQueriesMembers(set), c.versions) << c.mask;
    std::vector<UINT> list{42};
    ASSERT_TRUE(db.Manager().GetVersions(c.masters, list, c.mask, c.defs));
    EXPECT_EQ(list, c.versions) << c.mask;
    // One master at a time, each asked twice, gives the same together (the
    // rule mask alone reads as any of its bits for one master).
    if (c.mask == 0x40001) continue;
    CBitVector each;
    for (int round = 0; round < 2; ++round)
      for (UINT master : c.masters) {
        CBitVector one;
        ASSERT_TRUE(db.Manager().GetVersions(master, one, c.mask, c.defs)) << c.mask << " " << master;
        each |= one;
      }
    EXPECT_EQ(RelationQueriesMembers(each), c.versions) << c.mask;
  }
  std::vector<UINT> list;
  ASSERT_TRUE(db.Manager().GetVersions(3, list, 0x200));
  EXPECT_EQ(list, std::vector<UINT>{1});
  ASSERT_TRUE(db.Manager().GetVersions(3, list, 0x4000));
  EXPECT_TRUE(list.empty());
}

TEST(RelationQueries, TheChainOverACycleNamesEachFileOnce) {
  RelationQueriesFixture db;
  const std::vector<UINT> onlyV1{db.v1};
  struct Case {
    std::vector<UINT> files;
    bool include;
    UINT mask;
    const std::vector<UINT>* defs;
    std::vector<UINT> chain;
  } cases[] = {
      {{1}, false, 0, nullptr, {2, 3}},
      {{1}, true, 0, nullptr, {1, 2, 3}},
      {{3}, false, 0, nullptr, {1, 2}},
      {{1, 2}, false, 0, nullptr, {2, 3}},  // 2 is a version of 1
      {{1, 5}, false, 0, nullptr, {2, 3, 6, 7}},
      {{3}, false, 0x4000, nullptr, {}},  // 3 -> 1 is a v2 link
      {{3}, true, 0, &onlyV1, {3}},
      {{10}, false, 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> chain{42};
    ASSERT_TRUE(db.Manager().GetVersionsChain(c.files, chain, c.mask, c.include, c.defs));
    EXPECT_EQ(chain, c.chain) << c.files.front() << " include " << c.include;
    CBitVector set;
    ASSERT_TRUE(db.Manager().GetVersionsChain(c.files, set, c.mask, c.include, c.defs));
    std::vector<UINT> sorted = c.chain;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(RelationQueriesMembers(set), sorted);
  }
  std::vector<UINT> chain;
  ASSERT_TRUE(db.Manager().GetVersionsChain(2u, chain, 0, false));
  EXPECT_EQ(chain, (std::vector<UINT>{3, 1}));
}

TEST(RelationQueries, SetsOfMastersVersionsBuddiesAndLinks) {
  RelationQueriesFixture db;
  const CBitVector all = RelationQueriesSet({1, 2, 3, 5, 6, 7, 10, 11, 12, 13});
  CBitVector out;
  ASSERT_TRUE(db.Manager().GetVersionFiles(all, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{7, 12}));
  ASSERT_TRUE(db.Manager().GetMasterFiles(all, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 2, 3, 5, 6, 10}));
  ASSERT_TRUE(db.Manager().GetBuddyFiles(RelationQueriesSet({10, 11, 12}), out));
  EXPECT_EQ(RelationQueriesMembers(out), std::vector<UINT>{11});
  ASSERT_TRUE(db.Manager().GetMasters(out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 2, 3, 5, 6, 10}));
  ASSERT_TRUE(db.Manager().GetLinks(out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{7, 11, 12}));
  ASSERT_TRUE(db.Manager().GetMastersForDef(db.v1, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 2, 5, 6}));
  ASSERT_TRUE(db.Manager().GetLinksForDef(db.v1, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{2, 3, 6, 7}));
  ASSERT_TRUE(db.Manager().GetLinksForDef(db.off, out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(RelationQueries, VerbsFollowEnabledDefinitionsFromMastersOnly) {
  RelationQueriesFixture db;
  struct Case {
    UINT file;
    EVerb verb;
    UINT expected;
  } cases[] = {
      {5, eVerbThumbnail, 6},  {2, eVerbThumbnail, 3}, {7, eVerbThumbnail, 0},  // a version is no master
      {10, eVerbThumbnail, 0},  // its verb-1 link comes from the disabled definition
      {10, eVerbPrint, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(db.Manager().GetVerbFile(c.file, c.verb), c.expected) << c.file;
  std::vector<UINT> masters{42};
  ASSERT_TRUE(db.Manager().GetVerbMasters(2, masters, eVerbThumbnail));
  EXPECT_EQ(masters, std::vector<UINT>{1});
  ASSERT_TRUE(db.Manager().GetVerbMasters(12, masters, eVerbThumbnail));
  EXPECT_TRUE(masters.empty());
  ASSERT_TRUE(db.Manager().GetVerbMasters(11, masters, eVerbThumbnail));
  EXPECT_TRUE(masters.empty());
  ASSERT_TRUE(db.Manager().GetVerbMasters(11, masters, eVerbPrint));
  EXPECT_EQ(masters, std::vector<UINT>{10});
}

TEST(RelationQueries, ManualRelationsKeepOneVersionStackUntilTheLastLinkGoes) {
  RelationQueriesFixture db;
  const auto before = db.Links();
  // A file is never its own master; an unknown definition writes nothing.
  EXPECT_FALSE(db.Manager().CreateManualRelation(20, 20, db.v1));
  EXPECT_FALSE(db.Manager().CreateManualRelation(20, std::vector<UINT>{20}, db.v1));
  EXPECT_FALSE(db.Manager().CreateManualRelation(20, 21, 999));
  EXPECT_FALSE(db.Manager().CreateManualRelation(20, std::vector<UINT>{21}, 999));
  EXPECT_EQ(db.Links(), before);
  EXPECT_TRUE(db.Queue().Seen().empty());

  // The disabled definition may be used; written twice, one link and one stack.
  ASSERT_TRUE(db.Manager().CreateManualRelation(20, 21, db.off));
  ASSERT_TRUE(db.Manager().CreateManualRelation(20, 21, db.off));
  ASSERT_TRUE(db.Manager().CreateManualRelation(20, std::vector<UINT>{20, 22, 23}, db.v1));
  EXPECT_EQ(db.Column(u"SELECT loid||':'||def||':'||rtype||':'||man FROM rel_rel WHERE moid = 20 ORDER BY loid"),
            (std::vector<std::string>{"21:" + std::to_string(db.off) + ":20:1", "22:" + std::to_string(db.v1) + ":20:1",
                                      "23:" + std::to_string(db.v1) + ":20:1"}));
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"20:0"});
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 820, 20, 0},
                                                                    {10000, 830, 20, 20},
                                                                    {10000, 820, 20, 0},
                                                                    {10000, 830, 20, 20},
                                                                    {10000, 820, 20, 0},
                                                                    {10000, 830, 20, 20},
                                                                    {10000, 820, 20, 0},
                                                                    {10000, 830, 20, 20}}));
  EXPECT_EQ(db.Manager().GetVerbFile(20, eVerbThumbnail), 22u);  // the cache saw the new links
  std::vector<SRelationLink> manual;
  ASSERT_TRUE(db.Manager().GetManualLinks(20, manual));
  std::vector<std::string> named;
  for (const SRelationLink& link : manual)
    named.push_back(std::to_string(link.Oid) + ":" + std::to_string(link.Def) + (link.Manual ? ":man" : ""));
  EXPECT_EQ(named, (std::vector<std::string>{"22:" + std::to_string(db.v1) + ":man", "23:" + std::to_string(db.v1) + ":man",
                                             "21:" + std::to_string(db.off) + ":man"}))
      << "under the disabled definition too";
  ASSERT_TRUE(db.Manager().GetManualLinks(5, manual));
  EXPECT_TRUE(manual.empty()) << "an automatic link is no manual one";

  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().DeleteManualRelation(20, 21, 0));
  ASSERT_TRUE(db.Manager().DeleteManualRelation(20, 22, db.off));  // not through that definition: kept
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"20:0"});
  ASSERT_TRUE(db.Manager().DeleteManualRelation(20, std::vector<UINT>{22, 23}, db.v1));
  EXPECT_TRUE(db.VersionStacks().empty());
  EXPECT_TRUE(db.Column(u"SELECT loid FROM rel_rel WHERE moid = 20").empty());
  EXPECT_EQ(db.Queue().Seen(),
            (std::vector<catalogtest::SeenEvent>{
                {10000, 820, 20, 0}, {10000, 820, 20, 0}, {10000, 820, 20, 0}, {10000, 820, 20, 0}}));
  EXPECT_EQ(db.Manager().GetVerbFile(20, eVerbThumbnail), 0u);
  EXPECT_FALSE(db.Manager().DeleteManualRelation(20, std::vector<UINT>{}, 0));
  // Automatic links are not removed by hand.
  ASSERT_TRUE(db.Manager().DeleteManualRelation(1, 2, 0));
  EXPECT_EQ(db.Links(), before);
}

TEST(RelationQueries, AManualLinkThatCannotBeDeletedIsAFailure) {
  RelationQueriesFixture db;
  ASSERT_TRUE(db.Manager().CreateManualRelation(20, 21, db.v1));
  db.Exec(u"CREATE TRIGGER rel_rel_kept BEFORE DELETE ON rel_rel BEGIN SELECT RAISE(ABORT, 'kept'); END");
  db.Queue().Forget();
  EXPECT_FALSE(db.Manager().DeleteManualRelation(20, 21, 0));
  EXPECT_FALSE(db.Manager().DeleteManualRelation(20, std::vector<UINT>{21}, 0));
  EXPECT_EQ(db.Column(u"SELECT loid FROM rel_rel WHERE moid = 20"), std::vector<std::string>{"21"});
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"20:0"});
  EXPECT_TRUE(db.Queue().Seen().empty());
}

TEST(RelationQueries, WritingAMastersLinksReplacesThemAndItsVersionStack) {
  RelationQueriesFixture db;
  ASSERT_TRUE(db.Manager().CreateManualRelation(30, 33, db.v1));
  // 31 is a version of 40 before it becomes one of 30.
  db.Link(40, 31, db.v1, eRelationVersion, 0);
  db.Queue().Forget();
  std::vector<SRelationLink> links(2);
  links[0].Oid = 31;
  links[0].Def = db.v1;
  links[0].Type = eRelationVersion;
  links[1].Oid = 32;
  links[1].Def = db.buddy;
  links[1].Type = eRelationBuddy;
  links[1].Flags = 4;
  for (int pass = 0; pass < 2; ++pass)
    ASSERT_TRUE(db.Manager().SetRelationInfo(30, links, true, true, CRKRelationManager::eStackCollapsed));
  EXPECT_EQ(db.Column(u"SELECT moid||'>'||loid||':'||man||':'||flags FROM rel_rel WHERE moid IN (30,40) "
                      u"ORDER BY 1"),
            (std::vector<std::string>{"30>31:0:0", "30>32:0:4", "30>33:1:0"}));
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"30:1"});
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 820, 30, 0}, {10000, 820, 30, 0}}));
  EXPECT_EQ(db.Manager().GetVerbFile(30, eVerbPrint), 32u);

  // Without keeping them, the manual link goes too.
  ASSERT_TRUE(db.Manager().SetRelationInfo(30, links, true, false, CRKRelationManager::eStackExpanded));
  EXPECT_EQ(db.Column(u"SELECT loid FROM rel_rel WHERE moid = 30 ORDER BY loid"),
            (std::vector<std::string>{"31", "32"}));
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"30:0"});

  // A link through a disabled definition makes no version stack.
  std::vector<SRelationLink> disabled(1);
  disabled[0].Oid = 51;
  disabled[0].Def = db.off;
  disabled[0].Type = eRelationVersion;
  ASSERT_TRUE(db.Manager().SetRelationInfo(50, disabled, true, false, CRKRelationManager::eStackExpanded));
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"30:0"});
}

TEST(RelationQueries, DeletingRelationsTakesStacksLeftWithoutLinks) {
  RelationQueriesFixture db;
  ASSERT_TRUE(db.Manager().CreateManualRelation(30, 33, db.v1));
  std::vector<SRelationLink> links(1);
  links[0].Oid = 31;
  links[0].Def = db.v1;
  links[0].Type = eRelationVersion;
  ASSERT_TRUE(db.Manager().SetRelationInfo(30, links, false, true, CRKRelationManager::eStackExpanded));
  ASSERT_EQ(db.Manager().GetVerbFile(5, eVerbThumbnail), 6u);
  db.Exec(u"INSERT INTO rel_stack (rtype,toid,state) VALUES (20,5,1),(20,1,0),(30,99,0)");
  db.Queue().Forget();

  // Keeping the manual link keeps the stack.
  ASSERT_TRUE(db.Manager().DeleteRelations(30, 0, true));
  EXPECT_EQ(db.Column(u"SELECT loid FROM rel_rel WHERE moid = 30"), std::vector<std::string>{"33"});
  EXPECT_EQ(db.VersionStacks(), (std::vector<std::string>{"1:0", "5:1", "30:0"}));
  ASSERT_TRUE(db.Manager().DeleteRelations(30, db.buddy, false));  // none through that definition
  EXPECT_EQ(db.VersionStacks(), (std::vector<std::string>{"1:0", "5:1", "30:0"}));
  ASSERT_TRUE(db.Manager().DeleteRelations(30, 0, false));
  EXPECT_EQ(db.VersionStacks(), (std::vector<std::string>{"1:0", "5:1"}));

  ASSERT_TRUE(db.Manager().DeleteRelations(std::vector<UINT>{5, 6, 2}, db.v1, false));
  EXPECT_EQ(db.Links(), (std::vector<std::string>{"10>11:0", "10>12:0", "1>2:0", "3>1:0"}));
  EXPECT_EQ(db.VersionStacks(), std::vector<std::string>{"1:0"});
  EXPECT_EQ(db.Column(u"SELECT toid FROM rel_stack WHERE rtype = 30"), std::vector<std::string>{"99"});
  EXPECT_EQ(db.Manager().GetVerbFile(5, eVerbThumbnail), 0u);
  EXPECT_TRUE(db.Manager().DeleteRelations(std::vector<UINT>{}, 0, false));
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{
                                   {10000, 820, 30, 0}, {10000, 820, 30, 0}, {10000, 820, 30, 0}, {10000, 820, 0, 0}}));
}

TEST(RelationQueries, CollapsedVersionStacksOfMasters) {
  relationtest::RelationDatabase file;
  RelationQueriesManager manager(&file.Engine());
  file.Exec(u"INSERT INTO rel_stack (rtype,toid,state) VALUES (20,1,0),(20,2,0),(20,5,0),(30,6,1)");
  CBitVector out;
  EXPECT_TRUE(manager.GetStackedMasters({}, out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(manager.StackMasters(CBitVector()));
  ASSERT_TRUE(manager.StackMasters(RelationQueriesSet({1, 5, 6})));
  EXPECT_EQ(file.Column(u"SELECT rtype||':'||toid||':'||state FROM rel_stack ORDER BY oid"),
            (std::vector<std::string>{"20:1:1", "20:2:0", "20:5:1", "30:6:1"}));
  ASSERT_TRUE(manager.GetStackedMasters({1, 2, 5, 6, 9}, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 5}));
  // A read-only connection names the ids in the statement: the same answer.
  file.File().Reconnect(true);
  RelationQueriesManager reader(&file.File().Engine());
  ASSERT_TRUE(reader.GetStackedMasters({1, 2, 5, 6, 9}, out));
  EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 5}));
}

// A short id list is written into the statement, a long one goes through a
// temporary table: both forms name exactly the listed files.
TEST(RelationQueries, LongAndShortIdListsNameTheSameFiles) {
  std::vector<UINT> longList;
  for (UINT id = 1000; longList.size() < 150; ++id) longList.push_back(id);
  std::vector<UINT> shortList{1, 2, 5, 6, 9};
  longList.insert(longList.end(), shortList.begin(), shortList.end());
  for (const std::vector<UINT>* list : {&shortList, &longList}) {
    const std::string what = list == &shortList ? "short list" : "long list";
    relationtest::RelationDatabase file;
    RelationQueriesManager manager(&file.Engine());
    file.Exec(u"INSERT INTO rel_stack (rtype,toid,state) VALUES (20,1,0),(20,2,0),(20,5,0),(20,7,0),(30,6,1)");
    ASSERT_TRUE(manager.StackMasters(RelationQueriesSet({1, 5, 7}))) << what;
    CBitVector out;
    ASSERT_TRUE(manager.GetStackedMasters(*list, out)) << what;
    EXPECT_EQ(RelationQueriesMembers(out), (std::vector<UINT>{1, 5})) << what;
    file.Exec(u"INSERT INTO rel_rel (moid,loid,def,rtype,man,flags) VALUES (2,3,1,20,0,0),(7,8,1,20,0,0),"
              u"(9,4,1,20,1,0),(6,4,1,20,0,0)");
    ASSERT_TRUE(manager.DeleteRelations(*list, 0, true)) << what;
    // The manual link of 9 stays, so does the link of 7, which is not listed.
    EXPECT_EQ(file.Column(u"SELECT moid||'>'||loid FROM rel_rel ORDER BY moid"),
              (std::vector<std::string>{"7>8", "9>4"}))
        << what;
  }
}

}  // namespace
