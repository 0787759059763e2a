// The update check against a real HTTPS peer on 127.0.0.1 whose certificate
// the test made and trusts for the run:
// - the version rules as a table of server versions against an installed
//   5.8.0.3 (three parts as words, the build above the installed one plus
//   one), the request the service sees (POST, path, body) and the flag;
// - replies that are not what the service promises (no description, the
//   version as a number, status 500) and their log lines;
// - a peer that never answers fails within the time-out; a peer whose
//   certificate the test's authority did not sign, and an http address,
//   are sent nothing;
// - the description becomes markup only through its own tags;
// - the worker told to stop within its first wait asks nothing, and a
//   worker that finds a newer release tells its window;
// - the frame's decision of the background check's age.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/UpdateChecker.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "testsupport/LogFile.h"
#include "ui/WinUser.h"
#include "win32/NetTls.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

using nettest::HttpPeer;
using nettest::Request;
using nettest::Response;

// 5.8.0.3 as a file version's two words.
constexpr DWORD kUpdateTestsInstalledMS = 0x00050008, kUpdateTestsInstalledLS = 0x00000003;

// Builds the service's JSON reply around two pieces that the caller writes as whole members.
// versionMember stands between two members and so carries no comma of its own; descMember brings
// its leading comma, so an empty string drops the description and still leaves valid JSON.
std::string UpdateTestsReply(const std::string& versionMember, const std::string& descMember = ",\"desc\":\"Fixes\"") {
  return "{\"versionInfo\":{\"id\":7,\"idproduct\":3,\"vx_product_id\":300,\"name\":\"Orvida\"," + versionMember +
         descMember + ",\"checksum\":\"abc\",\"status\":1,\"downloadId\":12,\"release_date\":\"2026-11-02\"}}";
}

// Puts the version in quotes. The case that sends a version as a number passes its own member to
// UpdateTestsReply instead.
std::string UpdateTestsVersion(const std::string& version) { return "\"version\":\"" + version + "\""; }

// Each test runs the real checker against a peer of its own. The service address, time-out,
// installed version and certificate authority are static settings that outlive a test, so whatever
// a test changes has to be undone in TearDown.
class UpdateCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.GetLog()->Open(folder_.Win(u"log.txt"), 10);
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
    CUpdateChecker::SetInstalledVersionForTesting(kUpdateTestsInstalledMS, kUpdateTestsInstalledLS);
  }
  // Runs before the members are destroyed, so the log is closed while its folder still exists. The
  // time-out is reset here too, though only one test sets it, so that a failed assertion there
  // cannot leave the short one behind.
  void TearDown() override {
    CUpdateChecker::SetServiceURLForTesting(u"");
    CUpdateChecker::SetInstalledVersionForTesting(0, 0);
    CUpdateChecker::SetTimeoutForTesting(0);
    plat::SetCertificateAuthoritiesForTesting("");
    app_.GetLog()->Close();
  }
  // Flushes first because the file is read by its path while the log is still open. The text is
  // everything logged since SetUp, so in a test with a table it holds the lines of the earlier
  // cases as well.
  std::string Log() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }
  // The address is taken from the peer at this call, so the tests set m_tls before it.
  static void UseService(const HttpPeer& peer) { CUpdateChecker::SetServiceURLForTesting(peer.Url("").c_str()); }

  // Members are built in the order declared: the folder comes first because config_ takes its path
  // from it, and app_ comes last so that it starts with the environment already in place and goes
  // before it is restored.
  testsupport::TestFolder folder_;
  testsupport::ScopedEnv config_{"XDG_CONFIG_HOME", folder_.Posix("config").c_str()};
  // The proxy variables are overridden so that a proxy set on the machine does not come between
  // the checker and the peer on 127.0.0.1.
  testsupport::ScopedEnv noProxy_{"no_proxy", "*"};
  testsupport::ScopedEnv httpsProxy_{"https_proxy", nullptr};
  testsupport::ScopedEnv httpProxy_{"http_proxy", nullptr};
  COrvidaApp app_;
};

// State 4 is a newer release, 3 an up-to-date installation and 2 a failed check. With build 3
// installed, 5.8.4 is not above 3 + 1 and gives 3, while 5.8.5 is and gives 4. A higher minor
// number wins whatever the build (5.9.0), and a lower one loses even with build 9 (5.7.9). 327688
// is 5 * 65536 + 8, the installed 0x00050008, so there the later parts decide.
TEST_F(UpdateCheckerTest, ServerVersionsAgainstTheInstalledOne) {
  struct Case {
    const char* version;
    int state;
  } const cases[] = {
      {"5.8.5", 4}, {"5.8.4", 3}, {"5.9.0", 4}, {"5.7.9", 3},
      // Two parts are 32-bit words: major 5 is below the installed 0x50008.
      {"5.9", 3},
      // Four parts as well: the first is the major/minor word.
      {"327688.5.1.1", 4},
      {"6", 2},
  };
  for (const Case& c : cases) {
    // A new peer for each case, so that the request count below is that of this case alone.
    HttpPeer peer([&](const Request&) {
      return Response("200 OK", "Content-Type: application/json\r\n", UpdateTestsReply(UpdateTestsVersion(c.version)));
    }, true);
    peer.m_tls = true;
    UseService(peer);
    // The flag starts as the opposite of what is expected, so the check has to write it in both
    // directions. A version it cannot read, "6", clears it too.
    app_.SetUpdateReady(c.state != 4);
    CUpdateChecker checker;
    EXPECT_EQ(checker.CheckForUpdate(), c.state) << c.version;
    EXPECT_EQ(checker.GetState(), c.state) << c.version;
    EXPECT_EQ(app_.IsUpdateReady(), c.state == 4) << c.version;
    // Asserted, not just expected, because the next line takes the first request.
    ASSERT_EQ(peer.Requests().size(), 1u) << c.version;
    const Request r = peer.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/phpapi/v1/extCheckVersion?productId=300");
    EXPECT_EQ(r.body, "product=1");
    // The server's text is kept as it came, even when its format is refused.
    EXPECT_EQ(checker.m_strVersion, CString(c.version));
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Update Check: Server version: 5.8.5 (), installed version 5.8.3 => A newer version is available."),
            std::string::npos);
  EXPECT_NE(log.find("Update Check: Server version: 5.8.4 (), installed version 5.8.3 => The installed version is "
                     "up-to-date."),
            std::string::npos);
  EXPECT_NE(log.find("Unknown version information format."), std::string::npos);
}

// Calls the fetch alone, without the comparison. The three ids in the reply differ (7, 3 and 300),
// so a member read into the wrong field shows.
TEST_F(UpdateCheckerTest, TheReplysMembersAreRead) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5"))); },
                true);
  peer.m_tls = true;
  UseService(peer);
  CUpdateChecker checker;
  ASSERT_TRUE(checker.FetchVersionInfo());
  EXPECT_EQ(checker.m_nID, 7);
  EXPECT_EQ(checker.m_nProductRecord, 3);
  EXPECT_EQ(checker.m_nProductID, 300);
  EXPECT_EQ(checker.m_strName, u"Orvida");
  EXPECT_EQ(checker.m_strDescription, u"Fixes");
  EXPECT_EQ(checker.m_strChecksum, u"abc");
  EXPECT_EQ(checker.m_nReleaseStatus, 1);
  EXPECT_EQ(checker.m_nDownloadID, 12);
  // The reply gives only a date, which is read as midnight of that day.
  EXPECT_EQ(checker.m_dtRelease, COleDateTime(2026, 11, 2, 0, 0, 0));
}

// The description is optional: without a usable one the newer release is still reported. The
// version is not, and a reply lacking it as text fails. The status 500 case carries a good body
// with a newer version, so only the status can make it fail.
TEST_F(UpdateCheckerTest, RepliesThatAreNotTheServicesFail) {
  struct Case {
    const char* what;
    std::string status, body;
    int state;
    const char* logLine;  // null: none expected
  } const cases[] = {
      {"no description", "200 OK", UpdateTestsReply(UpdateTestsVersion("5.8.5"), ""), 4, nullptr},
      {"a description that is no text", "200 OK", UpdateTestsReply(UpdateTestsVersion("5.8.5"), ",\"desc\":5"), 4,
       nullptr},
      {"the version as a number", "200 OK", UpdateTestsReply("\"version\":5"), 2, "Failed to parse JSON response: "},
      {"no JSON", "200 OK", "<html>down</html>", 2, "Failed to parse JSON response: "},
      {"no version record", "200 OK", "{\"other\":1}", 2, nullptr},
      {"status 500", "500 Internal Server Error", UpdateTestsReply(UpdateTestsVersion("5.8.5")), 2,
       "Failed to contact update server. Response: 500"},
  };
  for (const Case& c : cases) {
    HttpPeer peer([&](const Request&) { return Response(c.status, "", c.body); }, true);
    peer.m_tls = true;
    UseService(peer);
    CUpdateChecker checker;
    // Text from an earlier check must not be shown with a new release, so a reply without a
    // description has to empty the field.
    checker.m_strDescription = u"left from before";
    EXPECT_EQ(checker.CheckForUpdate(), c.state) << c.what;
    if (c.state == 4) EXPECT_TRUE(checker.m_strDescription.IsEmpty()) << c.what;
    if (c.logLine) EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.what;
  }
  EXPECT_NE(Log().find("Failed to parse JSON response: member 'version' is not a string"), std::string::npos);
}

TEST_F(UpdateCheckerTest, APeerThatNeverAnswersFailsWithinTheTimeOut) {
  // Declared before the peer, so they are destroyed after it: its handler waits on them.
  std::mutex lock;
  std::condition_variable released;
  bool done = false;
  HttpPeer peer([&](const Request&) {
    std::unique_lock<std::mutex> guard(lock);
    released.wait(guard, [&] { return done; });
    return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5")));
  }, true);
  peer.m_tls = true;
  UseService(peer);
  CUpdateChecker::SetTimeoutForTesting(1000);
  CUpdateChecker checker;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(checker.CheckForUpdate(), 2);
  // The client's three tries, each bounded by the 1-second time-out, and
  // far short of the usual 10 seconds each.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  {
    // Set under the lock, so that the handler cannot test the flag, miss the notification and then
    // wait for ever.
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  released.notify_all();
  EXPECT_NE(Log().find("Failed to contact update server."), std::string::npos);
}

TEST_F(UpdateCheckerTest, UntrustedPeersAndPlainAddressesAreSentNothing) {
  // An authority of its own that did not sign the peer's certificate.
  const std::string other = folder_.Posix("other-ca.pem");
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" + folder_.Posix("other-key.pem") + "' -out '" + other +
      "' >/dev/null 2>&1";
  // Runs the openssl command through the shell, so the test needs it installed; the key and
  // certificate go into the test's folder.
  ASSERT_EQ(std::system(command.c_str()), 0);
  HttpPeer secure([](const Request&) { return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5"))); },
                  true);
  secure.m_tls = true;
  // Replaces the authority from SetUp, so the peer's certificate no longer has a trusted signer.
  plat::SetCertificateAuthoritiesForTesting(other);
  UseService(secure);
  CUpdateChecker untrusted;
  EXPECT_EQ(untrusted.CheckForUpdate(), 2);
  // Counts requests, not connections: the certificate is only seen once a connection is made, so
  // what matters is that no request follows.
  EXPECT_TRUE(secure.Requests().empty());

  HttpPeer plain([](const Request&) { return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5"))); });
  UseService(plain);
  CUpdateChecker cleartext;
  EXPECT_EQ(cleartext.CheckForUpdate(), 2);
  // Here even the connection is ruled out, since the address is refused for its scheme before
  // anything is opened.
  EXPECT_EQ(plain.Connections(), 0);
  EXPECT_NE(Log().find("The update service address is not an https address: http://127.0.0.1:"), std::string::npos);
}

// A tag with an attribute is not one of the known tags and is escaped whole. Entities already in
// the text are escaped again, so "&lt;b&gt;" is shown as typed and never turns into a tag. A
// "\r\n" makes one line break, not two.
TEST(UpdateCheckerMarkup, TheDescriptionKeepsOnlyItsOwnTags) {
  struct Case {
    const char16_t* description;
    const char16_t* markup;
  } const cases[] = {
      {u"New <b>word</b>\nline", u"New <Bold>word</Bold><LineBreak/>line"},
      {u"<i>a</i>\r\nb<br/>c", u"<Italic>a</Italic><LineBreak/>b<LineBreak/>c"},
      {u"<script>alert(\"x\")</script>", u"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
      {u"<b onclick=\"x\">", u"&lt;b onclick=&quot;x&quot;&gt;"},
      {u"&lt;b&gt; typed", u"&amp;lt;b&amp;gt; typed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CUpdateChecker::DescriptionMarkup(c.description), c.markup) << plat::ToUtf8(c.description);

  CUpdateChecker checker;
  checker.m_strVersion = u"5.9.0";
  checker.m_strDescription = u"New <b>word</b>\nline";
  CRKTaskDialogParams params;
  checker.FillResultParams(params);
  EXPECT_EQ(params.m_params[u"{0}"], u"5.9.0");
  EXPECT_EQ(params.m_params[u"{2}"], u"New <Bold>word</Bold><LineBreak/>line");
}

TEST_F(UpdateCheckerTest, TheWorkerStoppedInItsFirstWaitAsksNothing) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5"))); },
                true);
  peer.m_tls = true;
  UseService(peer);
  CUpdateCheckerDelegate worker(nullptr);
  // The start delay is left at its usual length, so that Kill arrives while the worker is still in
  // its first wait.
  ASSERT_TRUE(worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false));
  worker.Kill();
  // The worker's checker is read only after its thread has ended.
  ASSERT_TRUE(worker.WaitForThreadEnd(120000));
  EXPECT_EQ(worker.Checker().GetState(), CUpdateChecker::eStateNotRun);
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(UpdateCheckerTest, AWorkerThatFindsANewerReleaseTellsItsWindow) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", UpdateTestsReply(UpdateTestsVersion("5.8.5"))); },
                true);
  peer.m_tls = true;
  UseService(peer);
  HWND window = testsupport::MakeTestWindow(0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  CUpdateCheckerDelegate worker(window);
  // Shortens the first wait, so that the check starts almost at once.
  worker.SetStartDelayForTesting(1);
  ASSERT_TRUE(worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false));
  MSG message{};
  EXPECT_TRUE(testsupport::Eventually([&] {
    // Takes only this one message from the queue. The window belongs to this thread, which is why
    // the peek can see what the worker posts to it.
    return ::PeekMessageW(&message, window, CUpdateChecker::kMsgUpdateAvailable, CUpdateChecker::kMsgUpdateAvailable,
                          PM_REMOVE) != FALSE;
  }));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(message.lParam, 0);
  ASSERT_TRUE(worker.WaitForThreadEnd(120000));
  EXPECT_EQ(worker.Checker().GetState(), CUpdateChecker::eStateNewer);
  EXPECT_TRUE(app_.IsUpdateReady());
  ::DestroyWindow(window);
}

// The ages lie on both sides of each limit without touching it: 6 and 10 days for the weekly
// check, 10 and 31 for the other. An empty or unreadable date counts as due, so a damaged setting
// leads to a check instead of stopping them.
TEST(UpdateCheckDecision, TheAgeOfTheLastCheck) {
  const COleDateTime now(2026, 12, 21, 10, 0, 0);
  struct Case {
    const char16_t* last;
    bool weekly, due;
  } const cases[] = {
      {u"2026-12-15", true, false}, {u"2026-12-15", false, false},  // 6 days
      {u"2026-12-11", true, true},  {u"2026-12-11", false, false},  // 10 days
      {u"2026-11-20", false, true}, {u"2026-11-20", true, true},    // 31 days
      {u"", false, true},           {u"not a date", false, true},
      {u"2027-01-10", false, false},  // a clock set back: 20 days without sign
  };
  for (const Case& c : cases)
    EXPECT_EQ(CMainFrame::IsUpdateCheckDue(c.last, now, c.weekly), c.due)
        << plat::ToUtf8(c.last) << (c.weekly ? " weekly" : "");
}

}  // namespace
