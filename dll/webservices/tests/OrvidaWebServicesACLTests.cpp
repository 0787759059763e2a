// Access lists over a real catalogue (testsupport/WebServiceFixture.h):
// - ProcessACL as one table: no entries, every folder, every folder without
//   the private ones, an exclusion undone by a later include with and without
//   the ancestors, repeated entries, category ".*" after a folder entry,
//   exclude-only categories, collections and timeline nodes, a collection
//   pattern that matches nothing, bad patterns of every type;
// - ProcessUserACL gathers the groups' entries in the user's order;
// - entries without an open database allow nothing;
// - ApplyACL keeps the allowed ids in order, repeats included;
// - the "ACL-DIAG " lines are written from log level 50, not below.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/webservices/tests/WebServicesTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/history/RKTimeline.h"
#include "testsupport/WebServiceFixture.h"

namespace {

using ACL = CRKWSACL::SACL;
using Set = CRKWSACL::SACLSet;
using Ids = std::vector<UINT>;

constexpr LONG kInclude = ACL::OpInclude;
constexpr LONG kExclude = ACL::OpExclude;

Ids AclTestIds(const CBitVector& set) {
  Ids ids;
  set.Convert(ids);
  return ids;
}

Ids AclTestSorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

Ids AclTestWithout(const Ids& all, const Ids& gone) {
  Ids kept;
  for (UINT id : all)
    if (std::find(gone.begin(), gone.end(), id) == gone.end()) kept.push_back(id);
  return kept;
}

// The ids of every object of each kind, as the phases start from them
// (collections as a first run's recalculation leaves them).
struct AclTestAll {
  AclTestAll(testsupport::WebServiceFixture& db, COrvidaWebServices& service) {
    Set first;
    service.ProcessACL({}, first, 0);
    CBitVector set;
    db.Engine().GetGroups(set);
    categories = AclTestIds(set);
    std::vector<int> ids;
    db.Engine().CollectionManager().GetCollections(ids);
    for (int id : ids) collections.push_back(static_cast<UINT>(id));
    collections = AclTestSorted(collections);
    nodes = AclTestSorted(db.NodesBelow(0));
  }
  Ids categories, collections, nodes;
};

// A service over the fixture's engine with its log in the fixture's folder.
struct AclTestService {
  explicit AclTestService(testsupport::WebServiceFixture& db)
      : log(db.dir, u"acl.log"), service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{}) {}
  wstest::ServiceLog log;
  wstest::ProbeService service;
};

}  // namespace

TEST(WebServicesACL, ProcessACLBuildsEachPartOfTheSetInTurn) {
  testsupport::WebServiceFixture db;
  AclTestService probe(db);
  const AclTestAll all(db, probe.service);
  const Ids folders{db.photos, db.privateFolder, db.private2016};
  const Ids files{db.beach, db.harbour, db.family, db.birthday, db.party};
  const CString kPrivate = u"\\\\Private";        // Private and Private\2016
  const CString kPrivateOnly = u"\\\\Private$";   // Private alone
  const CString k2016 = u"\\\\Private\\\\2016$";  // Private\2016 alone
  const UINT secondHalf2016 = db.Node({CRKTimelineNode::eHalfYear, 2016, 2, 0, 0});
  Ids secondHalf = db.NodesBelow(secondHalf2016);
  secondHalf.push_back(secondHalf2016);
  const Ids pinsButRed{db.kGreenPin, CRKCollectionManager::eTypePinBlue, CRKCollectionManager::eTypePinNone};
  const Ids placesTree{db.places, db.paris, db.rome};

  struct Case {
    const char* name;
    std::vector<ACL> acl;
    ULONG options;
    DWORD flags;
    Ids folders, categories, collections, nodes, files;
  };
  const std::vector<Case> cases = {
      {"no entries restrict nothing", {}, 0, 0, {}, {}, {}, {}, {}},
      {"every folder gives every file of every folder",
       {{kInclude, ACL::ACLFolder, u".*"}},
       0,
       Set::eFolders | Set::eFiles,
       folders,
       {},
       {},
       {},
       files},
      {"every folder but the private ones",
       {{kInclude, ACL::ACLFolder, u".*"}, {kExclude, ACL::ACLFolder, kPrivate}},
       0,
       Set::eFolders | Set::eFiles,
       {db.photos},
       {},
       {},
       {},
       {db.beach, db.harbour}},
      {"an include after the exclusion brings 2016 back with its ancestors and their own files",
       {{kExclude, ACL::ACLFolder, kPrivate}, {kInclude, ACL::ACLFolder, k2016}},
       0,
       Set::eFolders | Set::eFiles,
       folders,
       {},
       {},
       {},
       files},
      {"without the navigation parents 2016 comes back alone",
       {{kExclude, ACL::ACLFolder, kPrivate}, {kInclude, ACL::ACLFolder, k2016}},
       COrvidaWebServices::eACLNoParents,
       Set::eFolders | Set::eFiles,
       {db.photos, db.private2016},
       {},
       {},
       {},
       {db.beach, db.harbour, db.birthday, db.party}},
      {"a repeated entry counts once, so the include after the first stays",
       {{kExclude, ACL::ACLFolder, kPrivate}, {kInclude, ACL::ACLFolder, k2016}, {kExclude, ACL::ACLFolder, kPrivate}},
       0,
       Set::eFolders | Set::eFiles,
       folders,
       {},
       {},
       {},
       files},
      {"category .* after a folder entry allows every file",
       {{kExclude, ACL::ACLFolder, kPrivate}, {kInclude, ACL::ACLCategory, u".*"}},
       0,
       Set::eFolders | Set::eCategories | Set::eFiles,
       {db.photos},
       all.categories,
       {},
       {},
       files},
      {"exclude-only categories allow no file",
       {{kExclude, ACL::ACLCategory, u"Places"}},
       0,
       Set::eCategories | Set::eFiles,
       {},
       AclTestWithout(all.categories, placesTree),
       {},
       {},
       {}},
      {"an included category brings back its parent",
       {{kExclude, ACL::ACLCategory, u"Places"}, {kInclude, ACL::ACLCategory, u"Paris$"}},
       0,
       Set::eCategories | Set::eFiles,
       {},
       AclTestWithout(all.categories, {db.rome}),
       {},
       {},
       {db.beach, db.family}},
      {"without the navigation parents the category comes back alone",
       {{kExclude, ACL::ACLCategory, u"Places"}, {kInclude, ACL::ACLCategory, u"Paris$"}},
       COrvidaWebServices::eACLNoParents,
       Set::eCategories | Set::eFiles,
       {},
       AclTestWithout(all.categories, {db.places, db.rome}),
       {},
       {},
       {db.beach, db.family}},
      {"an included pin brings back its container and gives its files",
       {{kExclude, ACL::ACLCollection, u"Pins"}, {kInclude, ACL::ACLCollection, u"Pins\\|Red$"}},
       0,
       Set::eCollections | Set::eFiles,
       {},
       {},
       AclTestWithout(all.collections, pinsButRed),
       {},
       {db.beach, db.birthday}},
      {"without the navigation parents the pin comes back alone",
       {{kExclude, ACL::ACLCollection, u"Pins"}, {kInclude, ACL::ACLCollection, u"Pins\\|Red$"}},
       COrvidaWebServices::eACLNoParents,
       Set::eCollections | Set::eFiles,
       {},
       {},
       AclTestWithout(all.collections,
                      {db.kPins, db.kGreenPin, CRKCollectionManager::eTypePinBlue, CRKCollectionManager::eTypePinNone}),
       {},
       {db.beach, db.birthday}},
      {"a collection pattern that matches nothing leaves the files as they were",
       {{kExclude, ACL::ACLFolder, kPrivate}, {kInclude, ACL::ACLCollection, u"No such collection"}},
       0,
       Set::eFolders | Set::eCollections | Set::eFiles,
       {db.photos},
       {},
       all.collections,
       {},
       {db.beach, db.harbour}},
      {"a quarter included after its year was excluded keeps the year's other half out",
       {{kExclude, ACL::ACLTimeline, u"^2016"}, {kInclude, ACL::ACLTimeline, u"^2016\\|1\\|2\\|"}},
       0,
       Set::eTimeline | Set::eFiles,
       {},
       {},
       {},
       AclTestWithout(all.nodes, secondHalf),
       {db.beach, db.harbour, db.family, db.party}},
      {"every kind of entry narrows the files in turn",
       {{kExclude, ACL::ACLFolder, kPrivateOnly},
        {kInclude, ACL::ACLCategory, u"Ann$"},
        {kInclude, ACL::ACLCollection, u"Red$"},
        {kExclude, ACL::ACLTimeline, u"^2015"}},
       0,
       Set::eFolders | Set::eCategories | Set::eCollections | Set::eTimeline | Set::eFiles,
       {db.photos, db.private2016},
       all.categories,
       all.collections,
       AclTestWithout(all.nodes,
                      [&] {
                        Ids gone = db.NodesBelow(db.year2015);
                        gone.push_back(db.year2015);
                        return gone;
                      }()),
       {db.harbour, db.birthday, db.party}},
      {"a bad folder pattern is skipped and still counts as a folder entry",
       {{kInclude, ACL::ACLFolder, u"("}, {kExclude, ACL::ACLFolder, kPrivate}},
       0,
       Set::eFolders | Set::eFiles,
       {db.photos},
       {},
       {},
       {},
       {db.beach, db.harbour}},
      {"bad patterns of the other types still count as entries of their types",
       {{kExclude, ACL::ACLCategory, u"["}, {kInclude, ACL::ACLCollection, u"("}, {kExclude, ACL::ACLTimeline, u"("}},
       0,
       Set::eCategories | Set::eCollections | Set::eTimeline | Set::eFiles,
       {},
       all.categories,
       all.collections,
       all.nodes,
       {}},
  };
  for (const Case& c : cases) {
    Set set;
    set.Flags = 0x80;  // whatever the set held before goes
    set.Files.Set(999);
    probe.service.ProcessACL(c.acl, set, c.options);
    EXPECT_EQ(set.Flags, c.flags) << c.name;
    EXPECT_EQ(AclTestIds(set.Folders), AclTestSorted(c.folders)) << c.name;
    EXPECT_EQ(AclTestIds(set.Categories), AclTestSorted(c.categories)) << c.name;
    EXPECT_EQ(AclTestIds(set.Collections), AclTestSorted(c.collections)) << c.name;
    EXPECT_EQ(AclTestIds(set.TimelineNodes), AclTestSorted(c.nodes)) << c.name;
    EXPECT_EQ(AclTestIds(set.Files), AclTestSorted(c.files)) << c.name;
  }
}

TEST(WebServicesACL, ProcessUserACLGathersTheEntriesOfTheUsersGroupsInTheUsersOrder) {
  testsupport::WebServiceFixture db;
  AclTestService probe(db);
  const auto group = [](const char16_t* name, std::vector<ACL> acl) {
    wstest::Settings::SGroup g;
    g.Name = name;
    g.ACL = std::move(acl);
    return g;
  };
  const ACL hidePrivate{kExclude, ACL::ACLFolder, u"\\\\Private"};
  const ACL show2016{kInclude, ACL::ACLFolder, u"\\\\Private\\\\2016$"};
  const ACL hideAll{kExclude, ACL::ACLFolder, u".*"};
  // Names compare exactly; two groups of one name both count.
  probe.service.SetGroups({group(u"hide", {hidePrivate}), group(u"show", {show2016}), group(u"Hide", {hideAll}),
                           group(u"show", {{kExclude, ACL::ACLCategory, u"People"}})});
  struct Case {
    const char* name;
    std::vector<CString> groups;
    std::vector<ACL> same;  // the list ProcessACL must be given
  };
  const std::vector<Case> cases = {
      {"no groups", {}, {}},
      {"an unknown group", {u"nobody"}, {}},
      {"hide then show", {u"hide", u"show"}, {hidePrivate, show2016, {kExclude, ACL::ACLCategory, u"People"}}},
      {"show then hide", {u"show", u"hide"}, {show2016, {kExclude, ACL::ACLCategory, u"People"}, hidePrivate}},
  };
  for (const Case& c : cases) {
    wstest::Settings::SUser user(u"ann");
    user.GroupNames = c.groups;
    Set fromUser, fromList;
    fromUser.Flags = 0x80;
    probe.service.ProcessUserACL(user, fromUser);
    probe.service.ProcessACL(c.same, fromList, 0);
    EXPECT_EQ(fromUser.Flags, fromList.Flags) << c.name;
    EXPECT_EQ(AclTestIds(fromUser.Folders), AclTestIds(fromList.Folders)) << c.name;
    EXPECT_EQ(AclTestIds(fromUser.Categories), AclTestIds(fromList.Categories)) << c.name;
    EXPECT_EQ(AclTestIds(fromUser.Files), AclTestIds(fromList.Files)) << c.name;
  }
  // The order decides: the later entry wins.
  wstest::Settings::SUser user(u"ann");
  Set set;
  user.GroupNames = {u"hide", u"show"};
  probe.service.ProcessUserACL(user, set);
  EXPECT_EQ(AclTestIds(set.Folders), AclTestSorted({db.photos, db.privateFolder, db.private2016}));
  user.GroupNames = {u"show", u"hide"};
  probe.service.ProcessUserACL(user, set);
  EXPECT_EQ(AclTestIds(set.Folders), Ids{db.photos});
}

TEST(WebServicesACL, EntriesThatCannotBeAppliedAllowNothing) {
  testsupport::WebServiceFixture db;
  AclTestService probe(db);
  ASSERT_EQ(db.Engine().Close(nullptr, 0), db.kEngineOk);
  Set set;
  probe.service.ProcessACL({{kInclude, ACL::ACLFolder, u".*"}}, set, 0);
  EXPECT_EQ(set.Flags, Set::eFolders | Set::eCategories | Set::eCollections | Set::eTimeline | Set::eFiles);
  for (const CBitVector* part : {&set.Folders, &set.Categories, &set.Collections, &set.TimelineNodes, &set.Files})
    EXPECT_TRUE(part->IsEmpty());
  // Without entries there is nothing to apply: nothing is restricted.
  probe.service.ProcessACL({}, set, 0);
  EXPECT_EQ(set.Flags, 0u);
}

TEST(WebServicesACL, ApplyACLKeepsTheAllowedIdsInTheirOrder) {
  COrvidaWebServices service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  struct Case {
    const char* name;
    Ids ids, allowed, kept;
  };
  const std::vector<Case> cases = {
      {"repeats stay and ids beyond the set go", {5, 3, 5, 9}, {3, 5}, {5, 3, 5}},
      {"an empty set allows nothing", {1, 2}, {}, {}},
      {"order is the list's, not the set's", {7, 0, 4}, {0, 4, 7}, {7, 0, 4}},
      {"an empty list stays empty", {}, {1}, {}},
  };
  for (const Case& c : cases) {
    Ids ids = c.ids;
    service.ApplyACL(ids, CBitVector(c.allowed));
    EXPECT_EQ(ids, c.kept) << c.name;
  }
}

TEST(WebServicesACL, TheDiagnosisIsLoggedFromLevelFifty) {
  testsupport::WebServiceFixture db;
  AclTestService probe(db);
  const std::vector<ACL> acl = {{kExclude, ACL::ACLFolder, u"\\\\Private"},
                                {kInclude, ACL::ACLFolder, u"("},
                                {kInclude, ACL::ACLCollection, u"No such collection"}};
  const std::string warning = "Error processing folder ACL expression '(' : 10125";
  Set set;
  probe.service.SetLogLevel(49);
  probe.service.ProcessACL(acl, set, 0);
  std::string text = probe.log.New();
  EXPECT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find("ACL-DIAG"), std::string::npos) << text;

  probe.service.SetLogLevel(50);
  probe.service.ProcessACL(acl, set, 0);
  text = probe.log.New();
  const std::vector<std::string> lines = {"ACL-DIAG Processing user ACLs",
                                          "ACL-DIAG Processing folder ACL '\\\\Private' : [t:0] 2 matches.",
                                          "ACL-DIAG " + warning,
                                          "ACL-DIAG Folder ACL: 2 of 5 files remaining.",
                                          "ACL-DIAG Processing collection ACL [t:2] 'No such collection'",
                                          "ACL-DIAG No matching collection(s) found."};
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The lines keep their order.
  EXPECT_LT(text.find("ACL-DIAG Processing user ACLs"), text.find("ACL-DIAG Folder ACL"));
  EXPECT_LT(text.find("ACL-DIAG Folder ACL"), text.find("ACL-DIAG No matching collection(s) found."));
}
