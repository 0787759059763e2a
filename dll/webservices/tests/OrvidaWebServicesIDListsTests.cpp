// Making a session's ID list over the fixture's catalogue
// (testsupport/WebServiceFixture.h), through request records that keep the
// reply they are given:
// - one table of names and sort parameters: "idlistname" or a new GUID given
//   back, "sortby" terms, a sort profile named in any case, an unknown
//   profile falling back to the default, "sortdir" in capitals, no ids, an
//   id the catalogue lacks (not sorted, not marked), each with the ids and
//   flag bit the table then holds under the token and the name;
// - an unknown "sortby" term answered 400/1102 naming "sortby", the list of
//   that name left as it was; no auth token: false, no reply, no list;
// - replacing a list: new ids read from their start, the same name of
//   another session untouched;
// - without any sort definition the ids keep their order, unmarked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using IDListsTestIds = std::vector<UINT>;
using IDListsTestParams = std::vector<std::pair<CString, std::vector<CString>>>;

// List() and Key() address a stored list as token, a bar and the name, so "viewer-token|shared"
// and "other-token|shared" are two entries although both sessions use one name.
constexpr const char16_t* kIDListsTestToken = u"viewer-token";
constexpr const char16_t* kIDListsTestOtherToken = u"other-token";
constexpr const char16_t* kIDListsTestProfile = u"Newest First";
// The tests compare the whole flags word with this value or with 0, so a further bit set on a
// stored list makes them fail as well.
constexpr DWORD kIDListsTestSorted = COrvidaWebServices::SOIDList::eSorted;

// The using declarations make the base's members callable from the tests. List and ListCount read
// the table under the same critical section the service's own table uses, so a test sees a whole
// entry and not one being written.
class IDListsTestService : public wstest::ProbeService {
 public:
  using COrvidaWebServices::CreateIDList;
  using COrvidaWebServices::GetIDListKey;
  using COrvidaWebServices::ParseFileOids;
  using wstest::ProbeService::ProbeService;

  // Hands out a copy made while the lock is held, so a test can compare the ids after the lock is
  // gone, and a later replacement of the list does not change what it already holds.
  std::optional<SOIDList> List(const CString& key) {
    VXCriticalSectionLock lock(&m_csIDLists);
    const auto found = m_idLists.find(key);
    // A missing key gives no value at all, which is not the same as a stored list without ids: the
    // "no ids" case expects an entry that exists and is empty.
    if (found == m_idLists.end()) return std::nullopt;
    return found->second;
  }
  // Counts the lists of all sessions together, so a test can show that a refused request added
  // nothing under any key, not just under the one it looks at.
  size_t ListCount() {
    VXCriticalSectionLock lock(&m_csIDLists);
    return m_idLists.size();
  }
};

// Turns a case's parameters into the text of its trace, for example " sortby=filename
// sortdir=DESC"; several values of one parameter are joined by commas, as in "
// idlistname=Mine,second".
std::string IDListsTestDescribe(const IDListsTestParams& params) {
  std::string text;
  for (const auto& [name, values] : params) {
    text += " " + wstest::Utf8(name) + "=";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + wstest::Utf8(values[i]);
  }
  return text.empty() ? " (no parameters)" : text;
}

// Upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12.
bool IDListsTestIsGuid(const CString& name) {
  // 32 digits and 4 dashes make 36 characters. The length is tested first, so the loop below reads
  // no index outside the string.
  if (name.GetLength() != 36) return false;
  for (int i = 0; i < 36; ++i) {
    const char16_t c = name[i];
    // The dash places follow from the group lengths: 8, then 8+1+4 = 13, 13+1+4 = 18 and 18+1+4 =
    // 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // A dash place must hold a dash and the other places must not: a digit at index 8 fails, and
    // so does a dash at index 9 or a lower-case "a" anywhere.
    if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

// GoogleTest builds a new fixture object for each test, so each one starts with both sessions
// known and with a list table that holds nothing from the test before.
class IDListsOnCatalogue : public ::testing::Test {
 protected:
  IDListsOnCatalogue() {
    service_.AddSession(kIDListsTestToken, rkws::RoleUser);
    service_.AddSession(kIDListsTestOtherToken, rkws::RoleUser);
  }

  // The engine's definitions with a profile of the newest files first, the
  // default one marked as such or not.
  void InstallDefinitions(bool withDefault) {
    // The engine's definitions and the new one end up in one vector, and one call at the end
    // releases them all. That call has to stay behind SetSortDefinitions, which still reads the
    // objects through these pointers.
    std::vector<CRKSortDefinition*> list;
    db_.Engine().GetSortDefinitions(list);
    // Clearing the bit leaves the definition and its other flags in place, so a profile can still
    // be found by its name when no default is left. The last test depends on that.
    for (CRKSortDefinition* definition : list)
      if (!withDefault) definition->Data().flags &= ~CRKSortDefinition::eFlagDefault;
    auto* newest = new CRKSortDefinition;
    // The request cases name this profile also as "NEWEST first", and expect from it the same
    // order as from the term "datetime-desc".
    newest->Data().name = kIDListsTestProfile;
    CRKSortDefinition::SSortKey key;
    key.Key = 200;
    key.Order = CRKSortDefinition::eDescending;
    newest->Data().keys.push_back(key);
    list.push_back(newest);
    db_.Engine().SetSortDefinitions(list, 0);
    CRKSortDefinition::FreeTVRKPSortDefinition(list);
  }

  // Builds the table key the service files a list under, for example "viewer-token|Mine". The
  // token defaults to the session most requests here are made with.
  CString Key(const CString& name, const CString& token = kIDListsTestToken) const {
    return CString(token) + u"|" + name;
  }

  // The order of these members matters: the log file is made in the fixture's folder, and the
  // service takes the log and the engine. Destruction runs the other way round, so the service
  // goes while both still exist.
  testsupport::WebServiceFixture db_;
  wstest::ServiceLog log_{db_.dir, u"idlists.log"};
  IDListsTestService service_{log_.Log(), &db_.Engine(), COrvidaWebServices::EEnvironment{}};
};

TEST_F(IDListsOnCatalogue, ListsAreNamedSortedAndMarkedAsTheRequestAsks) {
  InstallDefinitions(true);
  const testsupport::WebServiceFixture& d = db_;
  // The given order equals none of the four expected orders below, so a list that was stored
  // without being sorted cannot pass for a sorted one.
  const IDListsTestIds mixed{d.party, d.beach, d.harbour, d.family, d.birthday};
  const IDListsTestIds byName{d.beach, d.birthday, d.family, d.harbour, d.party};
  const IDListsTestIds byNameDown{d.party, d.harbour, d.family, d.birthday, d.beach};
  const IDListsTestIds newest{d.party, d.birthday, d.family, d.harbour, d.beach};
  const IDListsTestIds oldest{d.beach, d.harbour, d.family, d.birthday, d.party};
  struct Case {
    const char* what;
    IDListsTestParams params;
    // No value means CreateIDList gets a null pointer, not a pointer to an empty vector. The
    // request still succeeds and stores an empty, unmarked list.
    std::optional<IDListsTestIds> given;  // none: no id vector at all
    const char16_t* name;                 // null: a new GUID
    IDListsTestIds stored;
    DWORD flags;
  };
  // Each row is one request. Where two parameters compete, the expected ids show which one won:
  // "filename" together with the newest-first profile gives the name order. The row with 999999
  // expects the given order back: sorted, beach would come before party.
  const Case cases[] = {
      {"the default sort and a new name", {}, mixed, nullptr, byName, kIDListsTestSorted},
      {"a name of the client's", {{u"idlistname", {u"Mine", u"second"}}}, mixed, u"Mine", byName, kIDListsTestSorted},
      {"an empty name is no name", {{u"idlistname", {u""}}}, mixed, nullptr, byName, kIDListsTestSorted},
      {"sort terms, descending in capitals",
       {{u"sortby", {u"filename"}}, {u"sortdir", {u"DESC"}}},
       mixed,
       nullptr,
       byNameDown,
       kIDListsTestSorted},
      {"a term's own suffix", {{u"sortby", {u"datetime-desc"}}}, mixed, nullptr, newest, kIDListsTestSorted},
      {"terms win over a profile",
       {{u"sortby", {u"filename"}}, {u"sortprofile", {kIDListsTestProfile}}},
       mixed,
       nullptr,
       byName,
       kIDListsTestSorted},
      {"a profile named in another case",
       {{u"sortprofile", {u"NEWEST first"}}},
       mixed,
       nullptr,
       newest,
       kIDListsTestSorted},
      {"a profile reversed",
       {{u"sortprofile", {kIDListsTestProfile}}, {u"sortdir", {u"desc"}}},
       mixed,
       nullptr,
       oldest,
       kIDListsTestSorted},
      {"any other direction ascends", {{u"sortdir", {u"down"}}}, mixed, nullptr, byName, kIDListsTestSorted},
      {"an unknown profile takes the default",
       {{u"sortprofile", {u"No such order"}}},
       mixed,
       nullptr,
       byName,
       kIDListsTestSorted},
      {"duplicates are kept",
       {{u"sortby", {u"filename"}}},
       IDListsTestIds{d.party, d.beach, d.party},
       nullptr,
       IDListsTestIds{d.beach, d.party, d.party},
       kIDListsTestSorted},
      {"no ids", {{u"idlistname", {u"empty"}}}, std::nullopt, u"empty", {}, 0},
      {"an id the catalogue lacks leaves the order and the mark",
       {{u"sortby", {u"filename"}}},
       IDListsTestIds{d.party, 999999, d.beach},
       nullptr,
       IDListsTestIds{d.party, 999999, d.beach},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ":" + IDListsTestDescribe(c.params));
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"auth_token", kIDListsTestToken, false);
    for (const auto& [param, values] : c.params) request.SetParam(param, values, false);
    CString name;
    // The name starts empty, so what it holds afterwards comes from the request's "idlistname" or
    // from a new GUID. ASSERT ends the test on a failure, because the look-ups below need the
    // name.
    ASSERT_TRUE(service_.CreateIDList(&request, name, c.given ? &*c.given : nullptr));
    // A list that was made sends no reply of its own; answering the client is left to the caller.
    EXPECT_EQ(request.replies, 0) << request.details;
    if (c.name)
      EXPECT_EQ(wstest::Utf8(name), wstest::Utf8(c.name));
    else
      EXPECT_TRUE(IDListsTestIsGuid(name)) << wstest::Utf8(name);
    // The name that came back, joined with the session's token, must be the key of the stored
    // entry; a list filed under another key would be out of reach for the client.
    const std::optional<COrvidaWebServices::SOIDList> list = service_.List(Key(name));
    ASSERT_TRUE(list.has_value()) << wstest::Utf8(name);
    EXPECT_EQ(list->oids, c.stored);
    EXPECT_EQ(list->flags, c.flags);
    EXPECT_EQ(list->reserved, 0u);
    // The list reads back whole through the file selection under its name.
    wstest::ReplyProbe read(&service_);
    // A second request of the same session reads the list by name. It gives no "limit", so one
    // call must return all ids, duplicates and the unknown 999999 included.
    read.SetParam(u"auth_token", kIDListsTestToken, false);
    read.SetParam(u"idlist", name, false);
    IDListsTestIds selected;
    EXPECT_TRUE(service_.ParseFileOids(&read, selected, nullptr));
    EXPECT_EQ(selected, c.stored);
  }
  // Two lists without a name of their own never share one.
  CString first, second;
  wstest::ReplyProbe request(&service_);
  request.SetParam(u"auth_token", kIDListsTestToken, false);
  // One request object is used twice, each time with an empty name going in, so both calls must
  // make up a name. Equal names would let the second list overwrite the first.
  ASSERT_TRUE(service_.CreateIDList(&request, first, &mixed));
  ASSERT_TRUE(service_.CreateIDList(&request, second, &mixed));
  EXPECT_NE(wstest::Utf8(first), wstest::Utf8(second));
}

TEST_F(IDListsOnCatalogue, RefusedRequestsLeaveTheTableAsItWas) {
  const testsupport::WebServiceFixture& d = db_;
  const IDListsTestIds before{d.harbour, d.beach};
  // The list is put straight into the table, without a request, so the ids in it are known exactly
  // before the refused calls run.
  service_.AddIDList(Key(u"kept"), before);

  wstest::ReplyProbe unknown(&service_);
  unknown.SetParam(u"auth_token", kIDListsTestToken, false);
  // One good term beside a bad one is still refused as a whole; the list is not sorted by the
  // terms that are known.
  unknown.SetParam(u"sortby", std::vector<CString>{u"filename", u"bogus"}, false);
  // A name handed in takes the place of "idlistname". With "kept" here, a call that went on to
  // store its ids despite the bad term would overwrite the list checked below.
  CString name = u"kept";
  const IDListsTestIds ids{d.party, d.beach};
  EXPECT_FALSE(service_.CreateIDList(&unknown, name, &ids));
  EXPECT_EQ(unknown.replies, 1);
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.code, 1102u);
  EXPECT_EQ(unknown.message, "Invalid parameter.");
  // The details are compared as raw text, so the tabs, the line ends and each letter of the
  // description belong to what the test holds fixed.
  EXPECT_EQ(unknown.details,
            "\"details\" : {\r\n\t\"parameter\" : \"sortby\",\r\n\t\"description\" : "
            "\"One or more sort critzeria are unknown.\"\r\n}");
  ASSERT_TRUE(service_.List(Key(u"kept")).has_value());
  EXPECT_EQ(service_.List(Key(u"kept"))->oids, before);

  // Without an auth token nothing is answered and nothing is made.
  wstest::ReplyProbe anonymous(&service_);
  // No "auth_token" is set, so there is no session to file a list under. The call returns false
  // without replying, and the name stays empty.
  CString unnamed;
  EXPECT_FALSE(service_.CreateIDList(&anonymous, unnamed, &ids));
  EXPECT_EQ(anonymous.replies, 0);
  EXPECT_TRUE(unnamed.IsEmpty());
  // The one entry is "kept", which the test added itself: neither refused call left a list behind.
  EXPECT_EQ(service_.ListCount(), 1u);
}

TEST_F(IDListsOnCatalogue, ReplacingAListStartsItsReadsAgainAndSparesOtherSessions) {
  const testsupport::WebServiceFixture& d = db_;
  // Added directly and therefore unsorted: its flags stay 0, which the end of the test uses to
  // show that the other session's replacement did not touch it.
  service_.AddIDList(Key(u"shared", kIDListsTestOtherToken), {d.family});
  const auto create = [&](const IDListsTestIds& ids) {
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"auth_token", kIDListsTestToken, false);
    request.SetParam(u"sortby", u"filename", false);
    CString name = u"shared";
    EXPECT_TRUE(service_.CreateIDList(&request, name, &ids));
    EXPECT_EQ(wstest::Utf8(name), "shared");
  };
  // Each call takes the next two ids of the list, since the read position belongs to the stored
  // list and not to the request.
  const auto page = [&]() {
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"auth_token", kIDListsTestToken, false);
    request.SetParam(u"idlist", u"shared", false);
    request.SetParam(u"limit", u"2", false);
    IDListsTestIds ids;
    EXPECT_TRUE(service_.ParseFileOids(&request, ids, nullptr));
    return ids;
  };
  // Sorted, the first list is beach, harbour, party, and the page leaves its position at 2. The
  // second is birthday, family, party: with the old position kept, its first page would hold just
  // party. It starts with birthday instead, and the page after it holds the rest.
  create({d.party, d.harbour, d.beach});
  EXPECT_EQ(page(), (IDListsTestIds{d.beach, d.harbour}));
  create({d.party, d.birthday, d.family});
  EXPECT_EQ(page(), (IDListsTestIds{d.birthday, d.family}));
  EXPECT_EQ(page(), (IDListsTestIds{d.party}));
  EXPECT_EQ(service_.List(Key(u"shared"))->flags, kIDListsTestSorted);
  ASSERT_TRUE(service_.List(Key(u"shared", kIDListsTestOtherToken)).has_value());
  EXPECT_EQ(service_.List(Key(u"shared", kIDListsTestOtherToken))->oids, IDListsTestIds{d.family});
  EXPECT_EQ(service_.List(Key(u"shared", kIDListsTestOtherToken))->flags, 0u);
}

TEST_F(IDListsOnCatalogue, WithoutAnySortDefinitionTheIdsKeepTheirOrderUnmarked) {
  InstallDefinitions(false);
  const testsupport::WebServiceFixture& d = db_;
  // Party, beach, harbour is neither the name order nor the newest-first order, so sorting by
  // either would show.
  const IDListsTestIds given{d.party, d.beach, d.harbour};
  for (const IDListsTestParams& params :
       {IDListsTestParams{}, IDListsTestParams{{u"sortprofile", {u"unknown"}}, {u"sortdir", {u"desc"}}}}) {
    // With nothing to sort by, "sortdir" has no effect either: the ids come back as given and not
    // reversed, and the sorted bit stays off.
    SCOPED_TRACE(IDListsTestDescribe(params));
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"auth_token", kIDListsTestToken, false);
    for (const auto& [param, values] : params) request.SetParam(param, values, false);
    CString name;
    ASSERT_TRUE(service_.CreateIDList(&request, name, &given));
    EXPECT_EQ(service_.List(Key(name))->oids, given);
    EXPECT_EQ(service_.List(Key(name))->flags, 0u);
  }
  // The profile is still found by its name.
  wstest::ReplyProbe request(&service_);
  // Losing the default flag does not hide a profile from a request that names it: the ids are
  // sorted newest first and the list is marked.
  request.SetParam(u"auth_token", kIDListsTestToken, false);
  request.SetParam(u"sortprofile", kIDListsTestProfile, false);
  CString name;
  ASSERT_TRUE(service_.CreateIDList(&request, name, &given));
  EXPECT_EQ(service_.List(Key(name))->oids, (IDListsTestIds{d.party, d.harbour, d.beach}));
  EXPECT_EQ(service_.List(Key(name))->flags, kIDListsTestSorted);
}

}  // namespace
