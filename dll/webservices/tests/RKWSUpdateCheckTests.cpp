// The update check against an HTTPS peer of the test on 127.0.0.1, whose
// certificate the test makes and trusts:
// - the answers as one table: a newer build reports an update, the same
//   build and a two-part version do not, numbers cut and members of other
//   kinds read as the service's answers come, an answer without
//   "versionInfo" stores and logs nothing, malformed answers and failed
//   fetches (an error status, a refused connection, a peer nobody trusts, an
//   address that is not https) log their warning and store nothing;
// - the stored dates: the first run without network starts the 60-day
//   clock, 61 days without success give one message and none for the next 7
//   days, none right after a product-version change, a success starts the
//   clock again;
// - an empty address fetches, stores and reports nothing;
// - the service reports the found update once;
// - the address forms the setting takes and the version words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/WaitLimit.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/NetTls.h"
#include "win32/ScopeExit.h"

namespace {

using nettest::HttpPeer;
using nettest::Request;
using nettest::Response;
using Info = CRKWSUpdateCheck::SUpdateInfo;

// The first version word of 2017.1.6, the build under test: the first part in the upper 16 bits
// and the second in the lower, 2017 * 65536 + 1 = 132186113. The third part, 6, is the second
// word.
constexpr DWORD kUpdateCheckOwnWord1 = 2017 * 65536 + 1;

// A service whose server store is open on a file of the test, with its log.
class UpdateCheck : public ::testing::Test {
 protected:
  // Opens the server store that the checker keeps its dates in and makes the peers' certificate
  // trusted. The trust is not held by the fixture, so TearDown has to take it back.
  void SetUp() override {
    ASSERT_TRUE(service_.ServerStore()->Open(dir_.Win(u"storage.rkws").c_str(), true, u"RKWS", true));
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  }
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }

  // The service owns the checker; the tests drive that one, so its answer and dates carry over
  // from run to run within a test.
  CRKWSUpdateCheck& Checker() { return *service_.UpdateChecker(); }
  // One run to its end.
  void Run(const CString& address) {
    // A fatal failure in here leaves only Run, and the calling test goes on with its next line.
    ASSERT_TRUE(Checker().StartRun(address));
    // The bounded wait turns a run that hangs into a failure.
    ASSERT_TRUE(Checker().AsynchResult().Wait(testsupport::kHangMilliseconds));
    EXPECT_FALSE(Checker().IsRunning());
  }
  // The stored date of the key; invalid when it is not stored.
  COleDateTime Stored(const char16_t* key) {
    COleDateTime value;
    // A key that is not stored gets the invalid status, so it can't be mistaken for a stored date.
    if (!service_.ServerStore()->Get(key, value, COleDateTime())) value.SetStatus(COleDateTime::invalid);
    return value;
  }
  // Reading does not use the messages up: the counts the date test compares are totals since the
  // test began. Each message is also checked to be the failed-check one, so another kind of
  // message fails the test here.
  std::vector<std::string> FailureMessages() {
    std::vector<COrvidaWebServices::SSystemMessage> messages;
    service_.GetSystemMessages(messages);
    std::vector<std::string> texts;
    for (const auto& m : messages) {
      EXPECT_EQ(wstest::Utf8(m.Id), "software.update-check-failed");
      EXPECT_EQ(m.Flags, 5u);
      texts.push_back(wstest::Utf8(m.Text));
    }
    return texts;
  }

  // The order matters: the log is made in the folder and the service writes to the log, so they
  // are built in this order and destroyed in reverse, the service first.
  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
  wstest::ProbeService service_{log_.Log(), nullptr, COrvidaWebServices::EEnvironment{}};
};

CString UpdateCheckAddress(const HttpPeer& peer) { return CString(peer.Url("").c_str()); }

// A complete answer in which only the version varies. The other values are the ones the first row
// of the table reads back.
std::string UpdateCheckAnswer(const std::string& version) {
  return "{\"versionInfo\":{\"id\":12,\"idproduct\":5500,\"vx_product_id\":3,\"name\":\"Orvida WebServices\","
         "\"release_date\":\"2017-05-04\",\"version\":\"" +
         version + "\",\"desc\":\"Fixes\",\"checksum\":\"ab12\",\"status\":1,\"downloadId\":77}}";
}

TEST_F(UpdateCheck, AnswersAndFailuresAsTheServiceGivesThem) {
  // The trailing members have defaults, so a row names only what it needs: without them it expects
  // nothing stored, no warning and a peer that can be reached.
  struct Case {
    const char* what;
    std::string status = "200 OK";
    std::string body;
    bool stored = false;
    std::string logged = {};  // empty: the run logs no warning; an empty status ends where the source place begins
    std::function<void(const Info&)> check = {};
    enum { ePeer, eRefused, eUntrusted, ePlainAddress } reach = ePeer;
  };
  const Case cases[] = {
      {"a newer build", "200 OK", UpdateCheckAnswer("2017.1.7"), true, {},
       [](const Info& info) {
         // The first words are equal, so the second decides: 7 is above the own 6.
         EXPECT_TRUE(info.UpdateAvailable);
         EXPECT_EQ(info.Id, 12u);
         EXPECT_EQ(info.ProductId, 5500u);
         EXPECT_EQ(info.VendorProductId, 3u);
         EXPECT_EQ(wstest::Utf8(info.Name), "Orvida WebServices");
         EXPECT_EQ(wstest::Utf8(info.Version), "2017.1.7");
         EXPECT_EQ(wstest::Utf8(info.Description), "Fixes");
         EXPECT_EQ(wstest::Utf8(info.Checksum), "ab12");
         EXPECT_EQ(info.Status, 1u);
         EXPECT_EQ(info.DownloadId, 77u);
         EXPECT_EQ(info.ReleaseDate, COleDateTime(2017, 5, 4, 0, 0, 0));
         EXPECT_EQ(info.RemoteVersion1, kUpdateCheckOwnWord1);
         EXPECT_EQ(info.RemoteVersion2, 7u);
       }},
      {"the same build", "200 OK", UpdateCheckAnswer("2017.1.6"), true, {},
       [](const Info& info) {
         // Both words equal the own ones, and equal is not newer.
         EXPECT_FALSE(info.UpdateAvailable);
         EXPECT_EQ(info.RemoteVersion1, kUpdateCheckOwnWord1);
         EXPECT_EQ(info.RemoteVersion2, 6u);
       }},
      {"a two-part version, a lower first word", "200 OK", UpdateCheckAnswer("2018.2"), true, {},
       [](const Info& info) {
         // A two-part version is not packed: 2018 stands alone as the first word and is far below
         // 132186113, so the later year still reports no update.
         EXPECT_FALSE(info.UpdateAvailable);
         EXPECT_EQ(info.RemoteVersion1, 2018u);
         EXPECT_EQ(info.RemoteVersion2, 2u);
       }},
      {"fractions, a null download id, texts and a date of other kinds", "200 OK",
       "{\"versionInfo\":{\"id\":12.9,\"idproduct\":5500,\"vx_product_id\":3.5,\"name\":\"n\",\"release_date\":7,"
       "\"version\":\"1.2.3.4\",\"desc\":5,\"checksum\":null,\"status\":2,\"downloadId\":null}}",
       true, {},
       [](const Info& info) {
         // Fractions are cut, not rounded: 12.9 gives 12 and 3.5 gives 3.
         EXPECT_EQ(info.Id, 12u);
         EXPECT_EQ(info.VendorProductId, 3u);
         // A null download id reads as 0 and does not make the answer malformed, unlike a missing
         // status.
         EXPECT_EQ(info.DownloadId, 0u);
         // The number 7 in place of a date text leaves the date invalid, and the rest of the
         // answer is still stored.
         EXPECT_EQ(info.ReleaseDate.GetStatus(), COleDateTime::invalid);
         EXPECT_TRUE(info.Description.IsEmpty());
         EXPECT_TRUE(info.Checksum.IsEmpty());
         EXPECT_EQ(info.RemoteVersion1, 1u);  // four parts: neither word
         EXPECT_EQ(info.RemoteVersion2, 1u);
         EXPECT_FALSE(info.UpdateAvailable);
       }},
      {"an answer without versionInfo", "200 OK", "{\"error\":\"unknown product\"}"},
      {"a versionInfo that is no object", "200 OK", "{\"versionInfo\":[1,2]}"},
      {"an array", "200 OK", "[{\"versionInfo\":{}}]"},
      {"malformed JSON", "200 OK", "{\"versionInfo\":{", false, "Failed to parse JSON response: "},
      {"a missing number", "200 OK",
       "{\"versionInfo\":{\"id\":1,\"idproduct\":2,\"vx_product_id\":3,\"name\":\"n\",\"version\":\"2017.1.7\"}}", false,
       "Failed to parse JSON response: member 'status' is missing"},
      {"a version that is no text", "200 OK",
       "{\"versionInfo\":{\"id\":1,\"idproduct\":2,\"vx_product_id\":3,\"name\":\"n\",\"version\":2017,\"status\":1}}",
       false, "Failed to parse JSON response: member 'version' is not a string"},
      {"an error status", "500 Internal Server Error", UpdateCheckAnswer("2017.1.7"), false,
       "Failed to contact update server. Response: 500"},
      {"a refused connection", "", "", false, "Failed to contact update server. Response:   '", {}, Case::eRefused},
      {"a peer nobody trusts", "200 OK", UpdateCheckAnswer("2017.1.7"), false,
       "Failed to contact update server. Response:   '", {}, Case::eUntrusted},
      {"an address that is not https", "200 OK", UpdateCheckAnswer("2017.1.7"), false,
       "The update check address is not an https address: http://", {}, Case::ePlainAddress},
  };
  // Each row has a peer of its own but shares the checker. The rows that store nothing come after
  // rows that stored an answer, so they also show that a run without a usable answer drops the
  // earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpPeer peer([&](const Request&) { return Response(c.status, "Content-Type: application/json\r\n", c.body); },
                  c.reach != Case::ePlainAddress);
    peer.m_tls = c.reach != Case::ePlainAddress;
    testsupport::HeldLoopbackPort closed(false);
    CString address = UpdateCheckAddress(peer);
    // This row goes to a port where the connection is refused, so the peer made above must stay
    // unasked.
    if (c.reach == Case::eRefused) address.Format(u"https://127.0.0.1:%d", closed.Port());
    if (c.reach == Case::eUntrusted) plat::SetCertificateAuthoritiesForTesting("");
    // Made in every row, so the trust is back for the next row, or for TearDown when an ASSERT
    // leaves the loop early.
    auto trustAgain = plat::MakeScopeExit(
        [] { plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert); });
    // Takes what was logged before the run, so the text read after it belongs to this row alone.
    log_.New();
    Run(address);
    const std::string logged = log_.New();
    Info info;
    // Fatal on purpose: the row's check below must not read an info that was never filled.
    ASSERT_EQ(Checker().GetInfo(info), c.stored) << logged;
    if (c.check) c.check(info);
    // The mark " W>" stands in a warning's log line. Rows without an expected text must log no
    // warning at all, and this covers the answers without a usable versionInfo.
    if (c.logged.empty())
      EXPECT_EQ(logged.find(" W>"), std::string::npos) << logged;
    else
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    if (c.reach == Case::ePeer) {
      // Fatal, because the lines below index the first request. The error status row comes through
      // here too: its request arrives and only the answer is refused.
      ASSERT_EQ(peer.Requests().size(), 1u);
      EXPECT_EQ(peer.Requests()[0].method, "GET");
      EXPECT_EQ(peer.Requests()[0].path, "/phpapi/v1/extCheckVersion?productId=5500");
    } else {
      // The untrusted peer is given up before a request is sent, and the plain address is turned
      // down without asking.
      EXPECT_TRUE(peer.Requests().empty());
    }
  }
}

// The runs build on each other through the stored dates and the messages, so their order and day
// numbers belong together; moving one run changes what the later ones expect.
TEST_F(UpdateCheck, TheDatesKeepTheSixtyAndSevenDayClocks) {
  testsupport::HeldLoopbackPort closed(false);
  CString offline;
  offline.Format(u"https://127.0.0.1:%d/base/", closed.Port());
  const COleDateTime start(2024, 3, 1, 9, 30, 0);
  // Days count from start, not from the run before.
  auto runAt = [&](double days, const CString& address) {
    Checker().SetNowForTesting(start + COleDateTimeSpan(days));
    Run(address);
  };

  // The first run without network starts the clock: no message for 60 days.
  runAt(0, offline);
  // The failed first run stores its own time as the last success too, which gives the 60 days a
  // point to count from.
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeyAttempt), start);
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeySuccess), start);
  EXPECT_EQ(Checker().LastAttempt(), start);
  runAt(59, offline);
  // A later failure moves only the attempt; the success stays at day 0, and 59 days are within the
  // 60.
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeyAttempt), start + COleDateTimeSpan(59.0));
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeySuccess), start);
  EXPECT_TRUE(FailureMessages().empty());

  // 61 days without success: one message naming them and the site.
  CString site;
  // The site is the address without its path /base/. The full stop ends the message's sentence and
  // is no part of the address.
  site.Format(u"https://127.0.0.1:%d/.", closed.Port());
  runAt(61, offline);
  EXPECT_EQ(FailureMessages(),
            std::vector<std::string>{"Could not check for updates for more than 61 days. Please check for updates "
                                     "manually on " + wstest::Utf8(site)});
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeyMessage), start + COleDateTimeSpan(61.0));
  // None within the next 7 days, the next one after them.
  runAt(68, offline);
  // Day 68 is exactly 7 days after the message of day 61 and still quiet; day 69, 8 days after it,
  // brings the second.
  EXPECT_EQ(FailureMessages().size(), 1u);
  runAt(69, offline);
  EXPECT_EQ(FailureMessages().size(), 2u);

  // A product version changed since the last decision suppresses one message.
  ASSERT_TRUE(service_.ServerStore()->Set(CRKWSUpdateCheck::kKeyVersion, static_cast<__int64>(1715)));
  // Day 77 is 8 days after the last message, so by the dates alone one would be due; only the
  // differing stored version holds it back.
  runAt(77, offline);
  EXPECT_EQ(FailureMessages().size(), 2u);
  __int64 version = 0;
  EXPECT_TRUE(service_.ServerStore()->Get(CRKWSUpdateCheck::kKeyVersion, version, 0));
  // The run has stored the current version, so the next run sees no change.
  EXPECT_EQ(version, 1716);
  runAt(78, offline);
  // Day 78 reports again, so the suppressed run did not restart the 7 days: they still count from
  // day 69.
  EXPECT_EQ(FailureMessages().size(), 3u);

  // A success starts the 60 days again.
  HttpPeer peer([](const Request&) { return Response("200 OK", "", UpdateCheckAnswer("2017.1.6")); }, true);
  peer.m_tls = true;
  runAt(80, UpdateCheckAddress(peer));
  EXPECT_EQ(Stored(CRKWSUpdateCheck::kKeySuccess), start + COleDateTimeSpan(80.0));
  // 59 days after the success of day 80, so no message, though the last one is 61 days old and the
  // 7 days are long over.
  runAt(139, offline);
  EXPECT_EQ(FailureMessages().size(), 3u);
  Info info;
  EXPECT_FALSE(Checker().GetInfo(info));  // a failed run leaves no answer
}

TEST_F(UpdateCheck, AnEmptyAddressAsksStoresAndReportsNothing) {
  Checker().SetNowForTesting(COleDateTime(2030, 1, 1, 0, 0, 0));
  bool completed = false;
  // An empty address still makes a full run: it starts, completes and calls the callback.
  ASSERT_TRUE(Checker().StartRun(CString(), [&] { completed = true; }));
  ASSERT_TRUE(Checker().AsynchResult().Wait(testsupport::kHangMilliseconds));
  // The callback has to run before the result counts as complete, otherwise this read could come
  // too early.
  EXPECT_TRUE(completed);
  for (const char16_t* key : {CRKWSUpdateCheck::kKeyAttempt, CRKWSUpdateCheck::kKeySuccess,
                              CRKWSUpdateCheck::kKeyMessage, CRKWSUpdateCheck::kKeyVersion})
    EXPECT_EQ(Stored(key).GetStatus(), COleDateTime::invalid) << wstest::Utf8(key);
  // With no attempt made, the last attempt reads as the start of 2000, not as the test's clock of
  // 2030.
  EXPECT_EQ(Checker().LastAttempt(), COleDateTime(2000, 1, 1, 0, 0, 0));
  EXPECT_TRUE(FailureMessages().empty());
  Info info;
  EXPECT_FALSE(Checker().GetInfo(info));
}

TEST_F(UpdateCheck, TheServiceReportsAFoundUpdateOnce) {
  // Starts as true, so the check below shows that the call writes false even when it has no answer
  // to give.
  bool available = true;
  CString version;
  EXPECT_FALSE(service_.GetUpdateInfo(available, version));
  EXPECT_FALSE(available);
  HttpPeer peer([](const Request&) { return Response("200 OK", "", UpdateCheckAnswer("2017.1.7")); }, true);
  peer.m_tls = true;
  Run(UpdateCheckAddress(peer));
  // Asking twice gives the same answer both times, but the message checked after the loop is added
  // only once.
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(service_.GetUpdateInfo(available, version));
    EXPECT_TRUE(available);
    EXPECT_EQ(wstest::Utf8(version), "2017.1.7");
  }
  EXPECT_EQ(service_.MessageIds(), std::vector<std::string>{"software.update-found"});
}

TEST(UpdateCheckAddresses, TheSettingTakesOnlyHttpsAndTheWordsFollowTheParts) {
  // A null request or site means that the form is not compared, as for the refused addresses and
  // the empty one.
  struct Address {
    const char16_t* text;
    bool taken;
    const char* request;
    const char* site;
  };
  const Address addresses[] = {
      {u"https://versions.example.org", true, "https://versions.example.org/phpapi/v1/extCheckVersion?productId=5500",
       "https://versions.example.org/"},
      {u"HTTPS://versions.example.org:8443/api/", true,
       "HTTPS://versions.example.org:8443/api/phpapi/v1/extCheckVersion?productId=5500",
       "HTTPS://versions.example.org:8443/"},
      {u"", true, nullptr, nullptr},
      {u"http://versions.example.org", false, nullptr, nullptr},
      {u"https://", false, nullptr, nullptr},
      {u"https://a b", false, nullptr, nullptr},
      {u"ftp://versions.example.org", false, nullptr, nullptr},
      {u"versions.example.org", false, nullptr, nullptr},
  };
  for (const Address& a : addresses) {
    const CString address(a.text);
    EXPECT_EQ(CRKWSUpdateCheck::IsCheckAddress(address), a.taken) << wstest::Utf8(address);
    if (a.request) EXPECT_EQ(wstest::Utf8(CRKWSUpdateCheck::RequestAddress(address)), a.request);
    if (a.site) EXPECT_EQ(wstest::Utf8(CRKWSUpdateCheck::SiteAddress(address)), a.site);
  }
  struct Words {
    const char16_t* version;
    DWORD word1, word2;
  };
  // With three parts the first two are packed into word1 and the third is word2, each cut to 16
  // bits: 70000 gives 4464, 65537 gives 1 and 65538 gives 2. Two parts become one word each, empty
  // parts are skipped, and a single part or none gives 1 and 1.
  const Words words[] = {{u"2017.1.7", kUpdateCheckOwnWord1, 7},
                         {u"2018.2", 2018, 2},
                         {u"70000.65537.65538", (70000 & 0xFFFF) * 65536 + 1, 2},
                         {u"2017..1.7", kUpdateCheckOwnWord1, 7},
                         {u"\"2017.1\".7", 2017, 7},  // the quoted dot splits nothing
                         {u"2017", 1, 1},
                         {u"", 1, 1}};
  for (const Words& w : words) {
    // Starting at 0 shows that the 1 and 1 of an unusable version are written by the call.
    DWORD word1 = 0, word2 = 0;
    CRKWSUpdateCheck::VersionWords(w.version, word1, word2);
    EXPECT_EQ(word1, w.word1) << wstest::Utf8(w.version);
    EXPECT_EQ(word2, w.word2) << wstest::Utf8(w.version);
  }
  DWORD own1 = 0, own2 = 0;
  // Ties the constant at the top and the 6 that the answers are compared with to the build's real
  // version; when that changes, the versions in the table have to follow.
  CRKWSUpdateCheck::OwnVersionWords(own1, own2);
  EXPECT_EQ(own1, kUpdateCheckOwnWord1);
  EXPECT_EQ(own2, 6u);
}

}  // namespace
