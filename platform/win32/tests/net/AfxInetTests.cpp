// MFC's internet classes and WinINet's handles against peers on 127.0.0.1:
// a request with its headers (a header added only when new), the body read
// in pieces, a redirect followed or, with INTERNET_FLAG_NO_AUTO_REDIRECT,
// handed back; https verified against the test authority; the errors thrown;
// AfxParseURL's parts; connection attempts that succeed, are refused, hang
// on a full backlog until the root handle is closed, and the connection check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ScopedEnv.h"
#include "win32/AfxInet.h"
#include "win32/NetTls.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

class AfxInet : public ::testing::Test {
 protected:
  // googletest runs TearDown even after an ASSERT has left the test body early, so the authority
  // that the https test installs is replaced before the next test on this fixture.
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }
  testsupport::ScopedEnv m_noProxy{"no_proxy", "*"};
  testsupport::ScopedEnv m_httpProxy{"http_proxy", nullptr};
  testsupport::ScopedEnv m_httpsProxy{"https_proxy", nullptr};
};

// Records the callbacks of one session, so that a test can compare the whole sequence at the end
// instead of checking inside the callback.
struct AfxInetProbeSession : CInternetSession {
  AfxInetProbeSession() : CInternetSession(u"probe-agent") {}
  // Both vectors grow by one in the same call, so equal indexes belong to the same callback. The
  // information pointer and its length are ignored.
  void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID, DWORD) override {
    statuses.push_back(status);
    contexts.push_back(context);
  }
  std::vector<DWORD> statuses;
  std::vector<DWORD_PTR> contexts;
};

// Read returns the number of bytes placed in the block, and 0 ends the loop. Appending exactly n
// bytes means that no terminator is needed and that a short read adds no stale bytes. The 14 bytes
// of "the whole body" need at least two reads of 7 and a last one that returns 0.
std::string AfxInetReadAll(CHttpFile& file) {
  std::string body;
  char block[7];  // small, so that the body comes in several pieces
  while (const UINT n = file.Read(block, sizeof block)) body.append(block, n);
  return body;
}

TEST_F(AfxInet, RequestCarriesItsHeadersOnceAndReadsTheBody) {
  nettest::HttpPeer peer([](const nettest::Request&) {
    return nettest::Response("200 OK", "Content-Type: text/plain\r\n", "the whole body");
  });
  AfxInetProbeSession session;
  // MFC calls OnStatusCallback only after this call, so it has to come before the request is sent.
  session.EnableStatusCallback();
  // The caller owns the connection and the file that MFC returns. Declared in the order session,
  // connection, file, they are destroyed in reverse, so no child outlives its parent.
  std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(u"127.0.0.1", peer.Port()));
  std::unique_ptr<CHttpFile> file(connection->OpenRequest(HTTP_VERB_GET, u"/a?b=c", nullptr, 1, nullptr, nullptr,
                                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE));
  ASSERT_TRUE(file->AddRequestHeaders(u"Accept: text/*\r\nX-One: 1\r\n"));
  // The name is matched in any case and the first value stays, yet the call succeeds and X-Two
  // from the same string is still added.
  ASSERT_TRUE(file->AddRequestHeaders(u"accept: image/*\r\nX-Two: 2\r\n"));  // Accept is there already
  ASSERT_TRUE(file->SendRequest());
  DWORD status = 0;
  ASSERT_TRUE(file->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 200u);
  CString headers;
  ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers));
  // Position 0 means that the raw headers begin with the status line; the header after it may
  // stand anywhere.
  EXPECT_EQ(headers.Find(u"HTTP/1.1 200 OK\r\n"), 0);
  EXPECT_GE(headers.Find(u"Content-Type: text/plain\r\n"), 0);
  EXPECT_EQ(AfxInetReadAll(*file), "the whole body");
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/a?b=c");
  EXPECT_TRUE(requests[0].Has("User-Agent: probe-agent"));
  EXPECT_TRUE(requests[0].Has("Accept: text/*"));
  EXPECT_FALSE(requests[0].Has("accept: image/*"));
  EXPECT_TRUE(requests[0].Has("X-One: 1"));
  EXPECT_TRUE(requests[0].Has("X-Two: 2"));
  // Compared after the body was read, so the equality also shows that reading reported nothing
  // further. The context 1 is the fourth argument given to OpenRequest.
  EXPECT_EQ(session.statuses, (std::vector<DWORD>{INTERNET_STATUS_SENDING_REQUEST, INTERNET_STATUS_RESPONSE_RECEIVED}));
  EXPECT_EQ(session.contexts, (std::vector<DWORD_PTR>{1, 1}));
}

TEST_F(AfxInet, RedirectsAreFollowedUnlessTheRequestSaysNot) {
  // The answer depends on the path alone, so the same peer serves both rounds.
  nettest::HttpPeer peer([](const nettest::Request& r) {
    if (r.path == "/old") return nettest::Response("302 Found", "Location: /new\r\n", "");
    return nettest::Response("200 OK", "", "arrived");
  });
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow);
    CInternetSession session(u"agent");
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(u"127.0.0.1", peer.Port()));
    std::unique_ptr<CHttpFile> file(connection->OpenRequest(HTTP_VERB_GET, u"/old", nullptr, 1, nullptr, nullptr,
                                                            follow ? 0 : INTERNET_FLAG_NO_AUTO_REDIRECT));
    ASSERT_TRUE(file->SendRequest());
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, follow ? 200u : 302u);
    CString headers;
    ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers));
    // The raw headers are those of the answer finally handed back: after following, the 200
    // without a Location; otherwise the 302 with it.
    EXPECT_EQ(headers.Find(u"Location: /new\r\n") >= 0, !follow);
  }
  // The peer counts over both rounds: /old and /new when following, then /old alone, which makes
  // 3.
  ASSERT_EQ(peer.Requests().size(), 3u);
}

TEST_F(AfxInet, PostSendsItsBodyAndHttpsPeersMustBeTrusted) {
  nettest::HttpPeer peer([](const nettest::Request& r) { return nettest::Response("200 OK", "", "got " + r.body); },
                         true);
  peer.m_tls = true;
  const std::string body = "a=1&b=2";
  // Every call builds its own session, connection and file, so the second post takes over no
  // handle from the refused one. The text is read before these objects are destroyed.
  auto post = [&](DWORD flags) {
    CInternetSession session(u"agent");
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(u"127.0.0.1", peer.Port()));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(HTTP_VERB_POST, u"/form", nullptr, 1, nullptr, nullptr, flags));
    // The cast is needed because the body parameter is a non-const pointer. The size goes with it,
    // so the body is not measured by a terminator.
    file->SendRequest(u"Content-Type: application/x-www-form-urlencoded\r\n", 0, const_cast<char*>(body.data()),
                      static_cast<DWORD>(body.size()));
    return AfxInetReadAll(*file);
  };
  // The refusal has to be tried before the test authority is installed below. The exception is
  // caught by reference, not as the pointer usual in MFC, so there is nothing to Delete.
  try {
    post(INTERNET_FLAG_SECURE);
    ADD_FAILURE() << "an untrusted peer was spoken to";
  } catch (const CInternetException& e) {
    EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_WINHTTP_SECURE_FAILURE));
    char16_t text[128];
    ASSERT_TRUE(e.GetErrorMessage(text, 128));
    EXPECT_EQ(std::u16string(text), u"A security error occurred");
  }
  // Nothing was recorded, so the refusal came before the form's data reached the peer as a
  // request.
  EXPECT_TRUE(peer.Requests().empty());
  plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  EXPECT_EQ(post(INTERNET_FLAG_SECURE), "got a=1&b=2");
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(peer.Requests()[0].method, "POST");
  // The test passes no such header itself; the length comes from the 7 bytes of "a=1&b=2".
  EXPECT_TRUE(peer.Requests()[0].Has("Content-Length: 7"));
}

TEST_F(AfxInet, RefusedConnectionThrowsItsError) {
  testsupport::HeldLoopbackPort closed(false);
  CInternetSession session(u"agent");
  // This call and OpenRequest stand outside the try block: on this path the refusal is expected
  // from SendRequest, unlike InternetConnectW, which reports it at once.
  std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(u"127.0.0.1", closed.Port()));
  std::unique_ptr<CHttpFile> file(connection->OpenRequest(HTTP_VERB_GET, u"/"));
  try {
    file->SendRequest();
    ADD_FAILURE() << "a refused connection answered";
  } catch (const CInternetException& e) {
    EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_WINHTTP_CANNOT_CONNECT));
  }
  EXPECT_THROW(session.GetHttpConnection(u"bad host"), CInternetException);
  // MFC's verb indexes run from 0 to 6, so 7 is the first one out of range.
  EXPECT_THROW(connection->OpenRequest(7, u"/"), CInternetException);
}

TEST(AfxInetParse, UrlsSplitIntoServiceServerObjectAndPort) {
  // One row per URL. For ftp and gopher the parse succeeds but gives just the service, with
  // server, object and port left blank or 0. Without a port in the URL the scheme supplies it, 80
  // or 443, and a missing path becomes "/".
  struct Case {
    const char16_t* url;
    BOOL result;
    DWORD service;
    const char16_t* server;
    const char16_t* object;
    INTERNET_PORT port;
  } cases[] = {
      {u"http://example.org/a/b?c=d", TRUE, AFX_INET_SERVICE_HTTP, u"example.org", u"/a/b?c=d", 80},
      {u"https://example.org", TRUE, AFX_INET_SERVICE_HTTPS, u"example.org", u"/", 443},
      {u"HTTP://127.0.0.1:8080/x", TRUE, AFX_INET_SERVICE_HTTP, u"127.0.0.1", u"/x", 8080},
      {u"ftp://example.org/file", TRUE, AFX_INET_SERVICE_FTP, u"", u"", 0},
      {u"gopher://example.org/", TRUE, AFX_INET_SERVICE_UNK, u"", u"", 0},
      {u"http://:80/", FALSE, AFX_INET_SERVICE_HTTP, u"", u"", 0},
      {u"example.org/path", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.url));
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.result);
    // After a failed parse the outputs are not compared, so the remaining columns of those rows
    // bind nobody.
    if (!c.result) continue;
    EXPECT_EQ(service, c.service);
    EXPECT_EQ(server, CString(c.server));
    EXPECT_EQ(object, CString(c.object));
    EXPECT_EQ(port, c.port);
  }
}

TEST_F(AfxInet, ConnectionHandlesStandForAcceptedConnections) {
  nettest::HttpPeer peer([](const nettest::Request&) { return nettest::Response("200 OK", "", ""); });
  testsupport::HeldLoopbackPort closed(false);
  HINTERNET root = InternetOpenW(u"agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(root, nullptr);
  HINTERNET open = InternetConnectW(root, u"127.0.0.1", peer.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(InternetCloseHandle(open));
  // The root survives both the closed child and this failed attempt; it is closed separately
  // below.
  EXPECT_EQ(InternetConnectW(root, u"127.0.0.1", closed.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_TRUE(InternetCloseHandle(root));
  // A closed handle is recognised as such: closing it again fails with an error code, and
  // connecting under it gives null.
  EXPECT_FALSE(InternetCloseHandle(root));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(InternetConnectW(root, u"127.0.0.1", peer.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(peer.Requests().size(), 0u);  // connections only, no request
}

TEST_F(AfxInet, ClosingTheRootEndsAHangingConnectionAttempt) {
  testsupport::FullBacklogPort backlog;
  ASSERT_NE(backlog.Port(), 0);
  HINTERNET root = InternetOpenW(u"agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(root, nullptr);
  // Written by the thread and read here only after join, which orders the two accesses; no atomic
  // is needed.
  DWORD error = 0;
  std::thread attempt([&] {
    HINTERNET h = InternetConnectW(root, u"127.0.0.1", static_cast<INTERNET_PORT>(backlog.Port()), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    error = h ? 0 : GetLastError();
    if (h) InternetCloseHandle(h);
  });
  // The attempt holds the root: its closing now reaches it.
  const bool underway = testsupport::Eventually([&] { return InternetAttemptsUnderRootForTesting(root) > 0; });
  // Taken once the wait is over, so the time spent getting the attempt under way does not count
  // towards the limit.
  const auto closedAt = std::chrono::steady_clock::now();
  InternetCloseHandle(root);
  attempt.join();
  // Checked only after join: an ASSERT that returned earlier would destroy a joinable thread,
  // which ends the process through std::terminate.
  ASSERT_TRUE(underway);
  EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(10));
  // A 0 here means that the attempt got a handle, so there was no hanging connection to cancel.
  ASSERT_NE(error, 0u) << "a full backlog accepted the connection";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
}

TEST_F(AfxInet, ConnectionCheckAttemptsTheUrlsHostAndPort) {
  nettest::HttpPeer peer([](const nettest::Request&) { return nettest::Response("200 OK", "", ""); });
  testsupport::HeldLoopbackPort closed(false);
  const std::string open = peer.Url("/any");
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/";
  EXPECT_TRUE(InternetCheckConnectionW(CString(open.c_str()), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_FALSE(InternetCheckConnectionW(CString(refused.c_str()), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  // The scheme is judged as well as the address: ftp gets its own error, distinct from a refused
  // connection.
  EXPECT_FALSE(InternetCheckConnectionW(u"ftp://127.0.0.1/", FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_FALSE(InternetCheckConnectionW(nullptr, FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(peer.Requests().size(), 0u);
  // Filled with set bits beforehand, so that the comparison below shows the call replaced the
  // whole value, also when it reports no connection.
  DWORD flags = 0xFFFF;
  // Whether the machine is connected is unknown here, so the test checks that the result and the
  // flags agree, not which of the two states holds.
  const BOOL connected = InternetGetConnectedState(&flags, 0);
  EXPECT_EQ(flags,
            connected ? static_cast<DWORD>(INTERNET_CONNECTION_LAN) : static_cast<DWORD>(INTERNET_CONNECTION_OFFLINE));
}

}  // namespace
