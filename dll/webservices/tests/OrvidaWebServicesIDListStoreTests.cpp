// The sessions' saved ID lists and their checks, over the fixture's
// catalogue (testsupport/WebServiceFixture.h) and a real storage database in
// the test's folder, through request records that keep their reply:
// - the stored form as bytes: ids 7, 3, 5 with flags 1 are 26 bytes, read
//   back after the database is closed and opened again, reserved read as 0;
// - values that are no list (shorter than the fixed fields, a count beyond
//   the ids held, a version alone, the trailing words cut) load nothing and
//   leave the session's list of that name as it was;
// - a saved list is shared by the sessions of the same user and
//   application id and by no other; deleting it removes only that scope's;
// - the session monitor takes the lists of the sessions it ends, none other,
//   and neither it nor maintenance mode waits for the ID-list lock while
//   holding the session lock;
// - checking a list: one table of kinds, sessions and parameters with the
//   ids reported and the list left behind, the two "type" replies.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/Eventually.h"
#include "testsupport/Watchdog.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using IDListStoreIds = std::vector<UINT>;
using IDListStoreBytes = std::vector<BYTE>;
using IDListStoreParams = std::vector<std::pair<CString, CString>>;

// Makes the service's protected store functions callable and gives the tests direct access to the
// session and list tables. The helpers that touch a table take its lock, so they can be used while
// another thread runs the service.
class IDListStoreService : public wstest::ProbeService {
 public:
  using COrvidaWebServices::DeleteSavedIDList;
  using COrvidaWebServices::LoadIDList;
  using COrvidaWebServices::SaveIDList;
  using COrvidaWebServices::ValidateIDList;
  using wstest::ProbeService::ProbeService;

  VXSettingsStore& Store() { return *m_settingsStore; }
  // User and application id together are the scope of a saved list. The token must have been added
  // with AddSession before; at() throws for an unknown one.
  void SetScope(const CString& token, const CString& userId, const CString& appId) {
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).UserId = userId;
    m_sessions.at(token).AppId = appId;
  }
  // Replaces the session's access set, which ValidateIDList is then tested against; here too the
  // session must exist.
  void SetAccess(const CString& token, const CRKWSACL::SACLSet& access) {
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).Access = access;
  }
  // Runs the work while holding the ID-list lock, as a request does.
  template <typename Work>
  void WithIDListLock(Work work) {
    // Held until the work returns, so anything the work waits for must not need this lock.
    VXCriticalSectionLock lock(&m_csIDLists);
    work();
  }
  // Returns a copy, valid after the lock is released, and tells a missing list (nullopt) from an
  // empty one. The key is the token and the name, as in "ann-1|picks".
  std::optional<SOIDList> List(const CString& key) {
    VXCriticalSectionLock lock(&m_csIDLists);
    const auto found = m_idLists.find(key);
    if (found == m_idLists.end()) return std::nullopt;
    return found->second;
  }
};

// Two digits a byte with spaces between: 0xfa gives "fa" from its upper four bits, 15, and its
// lower four, 10.
std::string IDListStoreHex(const IDListStoreBytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const BYTE b : bytes) text += std::string(text.empty() ? "" : " ") + digits[b >> 4] + digits[b & 15];
  return text;
}

// Every test starts with an open, empty store and one session, "ann-1", of user ann and
// application viewer-app. Requests are made through Request, and the stored bytes are read and
// written past the service with Stored and PutStored.
class IDListStoreOnCatalogue : public ::testing::Test {
 protected:
  IDListStoreOnCatalogue() {
    OpenStore();
    service_.AddSession(u"ann-1", rkws::RoleUser);
    service_.SetScope(u"ann-1", u"ann", u"viewer-app");
  }
  // The body runs before the members are destroyed, so the database is closed while its folder in
  // db_ still exists.
  ~IDListStoreOnCatalogue() override { service_.Store().Close(); }

  void OpenStore() {
    ASSERT_TRUE(service_.Store().Open(db_.dir.Win(u"storage.rkws").c_str(), true, u"settings", true));
  }
  // What is read afterwards comes from the database file and not from the state of the earlier
  // open store.
  void ReopenStore() {
    service_.Store().Close();
    OpenStore();
  }
  // The raw bytes of the saved value; none when there is no value.
  std::optional<IDListStoreBytes> Stored(const CString& name, const CString& appId, const CString& userId) {
    // No value gives nullopt, while a value of no bytes gives an empty vector.
    VXBlob blob;
    if (!service_.Store().Get(name, blob, appId, userId)) return std::nullopt;
    return IDListStoreBytes(blob.Buffer(), blob.Buffer() + blob.Size());
  }
  // Writes any bytes under ann and viewer-app, the scope "ann-1" loads from, so that values
  // SaveIDList would not write can be tested.
  void PutStored(const CString& name, const IDListStoreBytes& bytes) {
    CRKMemFile stream(false, 4096, 4096);
    // An empty vector may have a null data pointer, so for the "nothing" case the stream is left
    // without a write.
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // After the write the position is at the end; the store has to read from the start.
    stream.Rewind();
    ASSERT_TRUE(service_.Store().Set(name, stream, u"viewer-app", u"ann"));
  }
  // Makes a request with the session's token and the given parameters. The request is kept behind
  // a pointer, so the reference returned stays valid when the vector grows with later requests.
  wstest::ReplyProbe& Request(const CString& token, const IDListStoreParams& params = {}) {
    requests_.push_back(std::make_unique<wstest::ReplyProbe>(&service_));
    wstest::ReplyProbe& request = *requests_.back();
    request.SetParam(u"auth_token", token, false);
    for (const auto& [name, value] : params) request.SetParam(name, value, false);
    return request;
  }

  // The order of these members counts: the log lies in db_'s folder and the service uses both the
  // log and the engine, so each is built after what it needs and destroyed before it.
  testsupport::WebServiceFixture db_;
  wstest::ServiceLog log_{db_.dir, u"idliststore.log"};
  IDListStoreService service_{log_.Log(), &db_.Engine(), COrvidaWebServices::EEnvironment{}};
  // Declared last so that the requests, which hold a pointer to service_, are destroyed before it.
  std::vector<std::unique_ptr<wstest::ReplyProbe>> requests_;
};

// Saves a list, reopens the database, and checks first the raw bytes and then the list loaded from
// them. The size is 2 for the version, 4 for the count, 3 * 4 for the ids and 4 each for flags and
// reserved: 26.
TEST_F(IDListStoreOnCatalogue, ASavedListIsItsTwentySixBytesAndReadsBackAfterReopening) {
  COrvidaWebServices::SOIDList list;
  // Not ascending on purpose: the bytes and the loaded list must keep this order.
  list.oids = {7, 3, 5};
  list.flags = 1;
  list.reserved = 9;  // written as it stands, read back as 0
  ASSERT_TRUE(service_.SaveIDList(&Request(u"ann-1"), list, u"picks"));
  ReopenStore();
  // All numbers are stored lowest byte first: version 01 00, count 03 00 00 00, the ids 7, 3 and
  // 5, then flags 1 and reserved 9.
  const IDListStoreBytes expected{0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                                  0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00};
  const auto stored = Stored(u"picks", u"viewer-app", u"ann");
  ASSERT_TRUE(stored);
  EXPECT_EQ(IDListStoreHex(*stored), IDListStoreHex(expected));

  ASSERT_TRUE(service_.LoadIDList(&Request(u"ann-1"), u"picks"));
  const auto loaded = service_.List(u"ann-1|picks");
  // Fatal, because the checks below dereference the optional.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->oids, (IDListStoreIds{7, 3, 5}));
  EXPECT_EQ(loaded->flags, 1u);
  EXPECT_EQ(loaded->reserved, 0u);
  // The other session's table is not touched by a load.
  service_.AddSession(u"ann-2", rkws::RoleUser);
  service_.SetScope(u"ann-2", u"ann", u"viewer-app");
  EXPECT_FALSE(service_.List(u"ann-2|picks"));
}

// Each value is put under one name and loaded over a list {42}; a load that fails halfway and had
// already changed the table would be seen there.
TEST_F(IDListStoreOnCatalogue, AValueThatIsNoListLoadsNothing) {
  struct Case {
    const char* what;
    IDListStoreBytes bytes;
  };
  // A list of n ids needs 14 + 4n bytes. The count 0x03e8 = 1000 stands before only 3 ids, and the
  // cut value has 15 of the 18 bytes one id needs. The count 2^32 - 1 aims at 32-bit arithmetic:
  // 14 + 4 * (2^32 - 1) wraps to 10, exactly the length of that value.
  const Case cases[] = {
      {"five bytes", {0x01, 0x00, 0x03, 0x00, 0x00}},
      {"a count of 1000 with 3 ids", {0x01, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                                      0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"a version alone", {0x01, 0x00}},
      {"the reserved word cut",
       {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"a count near 2^32", {0x01, 0x00, 0xff, 0xff, 0xff, 0xff, 0x07, 0x00, 0x00, 0x00}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutStored(u"broken", c.bytes);
    ReopenStore();
    // Set anew for each case, so the check below does not depend on how the case before ended.
    service_.AddIDList(u"ann-1|broken", {42});
    EXPECT_FALSE(service_.LoadIDList(&Request(u"ann-1"), u"broken"));
    EXPECT_EQ(service_.IDList(u"ann-1|broken"), IDListStoreIds{42});
  }
}

// The other sessions differ from the saving one in a single part each: "ann-2" in the token only,
// "ann-other-app" in the application, "bob-1" in the user. So each part of the scope is tested by
// itself.
TEST_F(IDListStoreOnCatalogue, ASavedListBelongsToItsUserAndApplication) {
  service_.AddSession(u"ann-2", rkws::RoleUser);
  service_.SetScope(u"ann-2", u"ann", u"viewer-app");
  service_.AddSession(u"ann-other-app", rkws::RoleUser);
  service_.SetScope(u"ann-other-app", u"ann", u"editor-app");
  service_.AddSession(u"bob-1", rkws::RoleUser);
  service_.SetScope(u"bob-1", u"bob", u"viewer-app");
  COrvidaWebServices::SOIDList list;
  list.oids = {4, 2};
  ASSERT_TRUE(service_.SaveIDList(&Request(u"ann-1"), list, u"shared"));
  ReopenStore();
  EXPECT_TRUE(service_.LoadIDList(&Request(u"ann-2"), u"shared"));
  EXPECT_EQ(service_.IDList(u"ann-2|shared"), (IDListStoreIds{4, 2}));
  EXPECT_FALSE(service_.LoadIDList(&Request(u"ann-other-app"), u"shared"));
  EXPECT_FALSE(service_.LoadIDList(&Request(u"bob-1"), u"shared"));
  // The failed load must not leave an empty list either, which List can tell from none.
  EXPECT_FALSE(service_.List(u"bob-1|shared"));
  // Without a session nothing is read, written or deleted.
  EXPECT_FALSE(service_.SaveIDList(&Request(u"nobody"), list, u"shared"));
  EXPECT_FALSE(service_.LoadIDList(&Request(u"nobody"), u"shared"));
  EXPECT_FALSE(service_.DeleteSavedIDList(&Request(u"nobody"), u"shared"));
  // Deleting in another scope leaves this one's value.
  service_.DeleteSavedIDList(&Request(u"bob-1"), u"shared");
  // Read from the store directly, so the answer does not depend on any session's table.
  EXPECT_TRUE(Stored(u"shared", u"viewer-app", u"ann"));
  // The session that deletes is not the one that saved: the same user and application are enough.
  EXPECT_TRUE(service_.DeleteSavedIDList(&Request(u"ann-2"), u"shared"));
  EXPECT_FALSE(Stored(u"shared", u"viewer-app", u"ann"));
}

// Runs ValidateIDList over a table of cases, comparing the ids reported and the list left, then
// over requests whose "type" is refused, once with and once without a reply.
TEST_F(IDListStoreOnCatalogue, CheckingAListReportsAndCleansWhatFails) {
  const testsupport::WebServiceFixture& d = db_;
  constexpr UINT kMissing = 999;
  CRKWSACL::SACLSet restricted;
  // The set restricts files and folders only. The family file and the private folder are in
  // neither list, which makes them the forbidden ids of the cases.
  restricted.Flags = CRKWSACL::SACLSet::eFiles | CRKWSACL::SACLSet::eFolders;
  restricted.Files = IDListStoreIds{d.beach, d.harbour};
  restricted.Folders = IDListStoreIds{d.photos};
  service_.AddSession(u"restricted", rkws::RoleUser);
  service_.SetAccess(u"restricted", restricted);
  // The list goes in, removed is what must be reported, and after is what the list must hold when
  // the call returns.
  struct Case {
    const char* what;
    const char16_t* token;
    IDListStoreParams params;
    IDListStoreIds list;
    IDListStoreIds removed;
    IDListStoreIds after;
  };
  const IDListStoreIds two{d.beach, d.harbour};
  // Both checks are on when "valdb" and "valacl" are absent. "noupdate" works by being present:
  // even "false" leaves the list as it was. A cleaned list comes back ascending and without
  // repeats, so harbour, family, 999, beach, harbour becomes beach, harbour; a list with nothing
  // to remove for lack of a check keeps its order, as harbour, 999, beach shows.
  const Case cases[] = {
      {"a missing file cleaned", u"ann-1", {{u"type", u"file"}}, {d.beach, d.harbour, kMissing}, {kMissing}, two},
      {"noupdate false only reports",
       u"ann-1",
       {{u"type", u"file"}, {u"noupdate", u"false"}},
       {d.beach, d.harbour, kMissing},
       {kMissing},
       {d.beach, d.harbour, kMissing}},
      {"no database check, no restriction",
       u"ann-1",
       {{u"type", u"file"}, {u"valdb", u"false"}},
       {d.harbour, kMissing, d.beach},
       {},
       {d.harbour, kMissing, d.beach}},
      {"a forbidden file without the database check",
       u"restricted",
       {{u"type", u"file"}, {u"valdb", u"false"}},
       {d.beach, d.harbour, d.family},
       {d.family},
       two},
      {"missing and forbidden reported once",
       u"restricted",
       {{u"type", u"file"}},
       {d.beach, d.harbour, kMissing},
       {kMissing},
       two},
      {"one missing and one forbidden, the rest ascending and once",
       u"restricted",
       {{u"type", u"file"}, {u"valdb", u"yes"}, {u"valacl", u" ON "}},
       {d.harbour, d.family, kMissing, d.beach, d.harbour},
       {d.family, kMissing},
       two},
      {"no access check", u"restricted", {{u"type", u"file"}, {u"valacl", u"0"}}, {d.family}, {}, {d.family}},
      {"folders of the database and the access set",
       u"restricted",
       {{u"type", u"folder"}},
       {d.privateFolder, d.photos, kMissing},
       {d.privateFolder, kMissing},
       {d.photos}},
      {"categories", u"ann-1", {{u"type", u"category"}}, {d.rome, kMissing}, {kMissing}, {d.rome}},
      {"collections",
       u"ann-1",
       {{u"type", u"collection"}},
       {static_cast<UINT>(testsupport::WebServiceFixture::kRedPin), 99999},
       {99999},
       {static_cast<UINT>(testsupport::WebServiceFixture::kRedPin)}},
      {"timeline nodes at any depth",
       u"ann-1",
       {{u"type", u"timeline"}},
       {d.june2016, d.year2017, kMissing},
       {kMissing},
       {d.june2016, d.year2017}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COrvidaWebServices::SOIDList list;
    list.oids = c.list;
    // Starts with an id no case reports, so a call that only appended, or left the vector alone
    // when nothing failed, would be noticed.
    std::vector<UINT> removed{12345};
    wstest::ReplyProbe& request = Request(c.token, c.params);
    EXPECT_TRUE(service_.ValidateIDList(&request, list, u"ignored", removed, true));
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(list.oids, c.after);
    // Replies were allowed by the last argument, yet a check that could be carried out sends none,
    // even when ids were removed.
    EXPECT_EQ(request.replies, 0);
  }

  struct Refused {
    IDListStoreParams params;
    const char* description;
  };
  // A missing type and an empty one get different descriptions, and the kind must match exactly:
  // neither a capital letter nor a plural is accepted.
  const Refused refused[] = {
      {{}, "type parameter missing."},
      {{{u"type", u""}}, "type parameter invalud."},  // a value, though empty
      {{{u"type", u"File"}}, "type parameter invalud."},
      {{{u"type", u"files"}}, "type parameter invalud."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.description);
    COrvidaWebServices::SOIDList list;
    list.oids = {d.beach, kMissing};
    std::vector<UINT> removed;
    // The last argument decides about the reply: with false the refusal is only the return value,
    // with true exactly one error is sent as well.
    wstest::ReplyProbe& quiet = Request(u"ann-1", r.params);
    EXPECT_FALSE(service_.ValidateIDList(&quiet, list, u"x", removed, false));
    EXPECT_EQ(quiet.replies, 0);
    wstest::ReplyProbe& answered = Request(u"ann-1", r.params);
    EXPECT_FALSE(service_.ValidateIDList(&answered, list, u"x", removed, true));
    EXPECT_EQ(answered.replies, 1);
    EXPECT_EQ(answered.status, 400);
    EXPECT_EQ(answered.code, 1102u);
    // Compared as raw text, so the spaces, tabs and line ends of the details are part of the
    // expectation.
    EXPECT_EQ(answered.details,
              std::string("\"details\" : {\r\n\t\"parameter\" : \"type\",\r\n\t\"description\" : \"") + r.description +
                  "\"\r\n}");
    // The list still holds the missing id: a refused check ends before anything is cleaned.
    EXPECT_EQ(list.oids, (IDListStoreIds{d.beach, kMissing}));
  }
}

// Two sessions are made one and two hours idle and must go with all their lists, while "ann-1"
// keeps its list under the same name "a". The token "idler" begins with "idle", so the keys differ
// only from the separator on.
TEST_F(IDListStoreOnCatalogue, TheSessionMonitorTakesTheListsOfTheSessionsItEnds) {
  service_.AddSession(u"idle", rkws::RoleUser);
  service_.AddSession(u"idler", rkws::RoleUser);
  service_.AddIDList(u"idle|a", {1});
  service_.AddIDList(u"idle|b", {2});
  service_.AddIDList(u"idler|a", {3});
  service_.AddIDList(u"ann-1|a", {4});
  const COleDateTime now = COleDateTime::GetCurrentTime();
  service_.SetLastAccess(u"idle", now - COleDateTimeSpan(0, 1, 0, 0));
  service_.SetLastAccess(u"idler", now - COleDateTimeSpan(0, 2, 0, 0));
  // Given the same instant the last accesses were set back from, so the idle times are exact
  // however long the test takes.
  service_.EndIdleSessions(now);
  EXPECT_EQ(service_.IDListKeys(), std::vector<std::string>{"ann-1|a"});
  EXPECT_EQ(service_.SessionTokens(), std::vector<std::string>{"ann-1"});
}

// While this thread holds the ID-list lock, another ends sessions and comes to need that lock. If
// it still held the session lock then, the session lookup made here would wait for it and it for
// this thread, for ever. The lookup getting through shows the session lock was free.
TEST_F(IDListStoreOnCatalogue, EndingSessionsNeverHoldsTheSessionLockWhileWaitingForTheIDListLock) {
  // An admin session with a recent access is left by both ways of ending sessions, so the lookup
  // below has something to find.
  service_.AddSession(u"admin", rkws::RoleAdmin);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"the session monitor", [&] { service_.EndIdleSessions(now); }},
      {"maintenance mode", [&] { service_.SetMaintenanceMode(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made again for each case, because the case before ended it.
    service_.AddSession(u"idle", rkws::RoleUser);
    service_.AddIDList(u"idle|a", {1});
    service_.SetLastAccess(u"idle", now - COleDateTimeSpan(0, 1, 0, 0));
    // The count of ended sessions keeps growing over the cases, so the wait compares it with the
    // value before this one.
    COrvidaWebServices::SStats before;
    service_.GetStats(before);
    testsupport::Watchdog watchdog("a request holding the ID-list lock while sessions end");
    // Declared outside the locked work because it may be joined only after the lock is released:
    // the thread needs that lock to remove the lists and finish.
    std::thread ender;
    bool found = false;
    service_.WithIDListLock([&] {
      ender = std::thread(c.end);
      // Counted once a session is gone: its lists are next, under the ID-list lock.
      EXPECT_TRUE(testsupport::Eventually([&] {
        COrvidaWebServices::SStats stats;
        service_.GetStats(stats);
        return stats.EndedSessions > before.EndedSessions;
      }));
      // Asked while the ID-list lock is still held and the other thread is at or near its wait for
      // it, the moment the test is about.
      CRKWSSession::SData session;
      found = service_.GetSessionData(&Request(u"admin"), session);
    });
    ender.join();
    EXPECT_TRUE(found);
    // Once the thread has finished, the ended session's list must be gone too; the wait delayed
    // its removal but did not skip it.
    EXPECT_EQ(service_.IDListKeys(), std::vector<std::string>{});
    service_.SetMaintenanceMode(false);
  }
}

}  // namespace
