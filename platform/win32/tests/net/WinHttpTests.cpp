/*
 * Checks the HTTP client functions against small servers run by the test itself, and URL splitting
 * and handle checks without any traffic. Get performs one whole exchange, from session to status
 * code, and the redirect tests compare its result with the requests the HttpPeer servers recorded.
 * HostAndPath prepares the structure that both Get and the URL test hand to WinHttpCrackUrl.
 * Handles are built up as session, connection, request and closed in the opposite order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "testsupport/HttpPeer.h"
#include "win32/WinError.h"
#include "win32/WinHttp.h"

namespace {

using nettest::HttpPeer;
using nettest::Request;
using nettest::Response;

// Widens byte by byte, which is right for ASCII only; the URLs passed here are ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Components that ask for the host and the path only, into the buffers given.
template <DWORD HostLength, DWORD PathLength>
URL_COMPONENTS HostAndPath(char16_t (&host)[HostLength], char16_t (&path)[PathLength]) {
  // The zeroed members mark the components nobody asks for. The result points into the caller's
  // arrays, so they must outlive it.
  URL_COMPONENTS u{};
  u.dwStructSize = sizeof u;
  u.lpszHostName = host;
  // Going in, the length is the buffer size with room for the terminator; after a successful call
  // it is the length without it.
  u.dwHostNameLength = HostLength;
  u.lpszUrlPath = path;
  u.dwUrlPathLength = PathLength;
  return u;
}

// One GET as the system's client makes it, with extra header lines; the
// status code, 0 when the exchange failed.
DWORD Get(const std::string& url, const std::u16string& headers, bool followRedirects = true) {
  // No proxy, so that a proxy configured on the machine cannot come between the client and the
  // local servers.
  HINTERNET session = WinHttpOpen(u"test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  char16_t host[64] = {0}, path[256] = {0};
  URL_COMPONENTS u = HostAndPath(host, path);
  const std::u16string wide = Wide(url);
  EXPECT_TRUE(WinHttpCrackUrl(wide.c_str(), 0, 0, &u));
  HINTERNET connection = WinHttpConnect(session, host, u.nPort, 0);
  HINTERNET request = WinHttpOpenRequest(connection, u"GET", path, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD));
  DWORD off = WINHTTP_DISABLE_REDIRECTS;
  // Has to be set on the request before it is sent, as redirects are followed while the response
  // is being received.
  if (!followRedirects) {
    EXPECT_TRUE(WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off));
  }
  // Stays 0 if sending, receiving or the header query fails, so a broken exchange cannot look like
  // a real status.
  DWORD status = 0;
  if (WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) && WinHttpReceiveResponse(request, nullptr)) {
    char16_t text[16] = {0};
    // Sizes are in bytes here. For "200" the call returns 6 without the terminator, hence the
    // division by 2 to get three characters.
    DWORD size = sizeof text;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE, nullptr, text, &size, nullptr))
      status = static_cast<DWORD>(std::stoul(std::string(text, text + size / 2)));
  }
  for (HINTERNET h : {request, connection, session}) WinHttpCloseHandle(h);
  return status;
}

// Follows a redirect from each start path and looks at the last request that arrived.
// Authorization and Cookie may go along only while scheme, host name and port stay the same,
// whereas X-Trace goes along everywhere.
TEST(WinHttpRedirects, CredentialsStayWithTheirHost) {
  struct Case {
    const char* start;
    bool landsOnSecond;
    bool credentials;
  } cases[] = {
      {"/same", false, true},     // a path on the same host
      {"/cross", true, false},    // another port
      {"/byname", false, false},  // the same server under another host name
      {"/bounce", false, false},  // there and back: once left behind, they stay behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The handlers need the first server's port, which is known only once that server exists. They
    // read it when a request comes in, possibly on another thread, hence the atomic.
    std::atomic<int> firstPort{0};
    auto redirect = [](const std::string& to) { return Response("302 Found", "Location: " + to + "\r\n", ""); };
    // Created before the first server, whose handler asks it for its URL.
    HttpPeer second([&](const Request& r) {
      if (r.path == "/back") return redirect("http://127.0.0.1:" + std::to_string(firstPort) + "/landed");
      return Response("200 OK", "", "second");
    });
    HttpPeer first([&](const Request& r) {
      if (r.path == "/same") return redirect("/landed");
      if (r.path == "/cross") return redirect(second.Url("/landed"));
      if (r.path == "/byname") return redirect("http://localhost:" + std::to_string(firstPort) + "/landed");
      // Takes two hops: /back on the second server sends the client on to /landed on the first.
      // The target is the original host again, yet the credentials must be missing.
      if (r.path == "/bounce") return redirect(second.Url("/back"));
      return Response("200 OK", "", "first");
    });
    firstPort = first.Port();

    // The lower-case header name checks that credentials are recognised whatever the case of their
    // name.
    EXPECT_EQ(200u, Get(first.Url(c.start), u"authorization: Bearer secret\r\nCookie: session=1\r\nX-Trace: 7\r\n"));
    const std::vector<Request> asked = first.Requests();
    ASSERT_FALSE(asked.empty());
    // Proves that the credentials were sent at all; otherwise their absence later on would mean
    // nothing.
    EXPECT_TRUE(asked.front().Has("authorization: Bearer secret"));
    // For /bounce the last request is back at the first server, so its own list is the right one
    // there too.
    const std::vector<Request> landed = c.landsOnSecond ? second.Requests() : asked;
    ASSERT_FALSE(landed.empty());
    const Request& last = landed.back();
    EXPECT_EQ("/landed", last.path);
    EXPECT_EQ(c.credentials, last.Has("authorization: Bearer secret"));
    EXPECT_EQ(c.credentials, last.Has("Cookie: session=1"));
    EXPECT_TRUE(last.Has("X-Trace: 7"));  // other headers go along
  }
}

TEST(WinHttpRedirects, ARequestThatTurnsThemOffGetsTheRedirectItself) {
  HttpPeer peer([](const Request& r) {
    if (r.path == "/old") return Response("301 Moved Permanently", "Location: /new\r\n", "");
    return Response("200 OK", "", "new");
  });
  EXPECT_EQ(301u, Get(peer.Url("/old"), u"X-A: 1\r\n", false));
  EXPECT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(200u, Get(peer.Url("/old"), u"X-A: 1\r\n"));
  // One request from the call without redirects, then two from the call that follows /old to /new.
  EXPECT_EQ(peer.Requests().size(), 3u);
  // Features this layer cannot turn off are refused.
  HINTERNET session = WinHttpOpen(u"test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, u"127.0.0.1", static_cast<INTERNET_PORT>(peer.Port()), 0);
  HINTERNET request = WinHttpOpenRequest(connection, u"GET", u"/", nullptr, nullptr, nullptr, 0);
  DWORD cookies = 0x00000001;
  EXPECT_FALSE(WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &cookies, sizeof cookies));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  for (HINTERNET h : {request, connection, session}) WinHttpCloseHandle(h);
}

// Only host and path are requested, so the query stays attached to the path while the fragment and
// the user information are left out. A missing port becomes 80 or 443 by scheme, the host keeps
// its case, and an IPv6 host keeps its brackets.
TEST(WinHttpCrackUrl, SchemesHostsPortsAndPaths) {
  struct Case {
    const char16_t* url;
    BOOL ok;
    INTERNET_SCHEME scheme;
    const char16_t* host;
    INTERNET_PORT port;
    const char16_t* path;
  } cases[] = {
      {u"http://example.org/a/b?c=1#frag", TRUE, INTERNET_SCHEME_HTTP, u"example.org", 80, u"/a/b?c=1"},
      {u"HTTPS://Example.org:8443", TRUE, INTERNET_SCHEME_HTTPS, u"Example.org", 8443, u""},
      {u"https://user:pw@example.org/x", TRUE, INTERNET_SCHEME_HTTPS, u"example.org", 443, u"/x"},
      {u"http://[::1]:81/", TRUE, INTERNET_SCHEME_HTTP, u"[::1]", 81, u"/"},
      {u"ftp://example.org/", FALSE, 0, u"", 0, u""},
      {u"file:///etc/passwd", FALSE, 0, u"", 0, u""},
      {u"http://example.org:99999/", FALSE, 0, u"", 0, u""},
      {u"http://exa mple.org/", FALSE, 0, u"", 0, u""},
      {u"example.org", FALSE, 0, u"", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)).c_str());
    char16_t host[64] = {0}, path[64] = {0};
    URL_COMPONENTS u = HostAndPath(host, path);
    ASSERT_EQ(WinHttpCrackUrl(c.url, 0, 0, &u), c.ok);
    // In refused rows the remaining columns are fillers and must not be compared.
    if (!c.ok) continue;
    EXPECT_EQ(u.nScheme, c.scheme);
    EXPECT_EQ(std::u16string(host), c.host);
    EXPECT_EQ(u.nPort, c.port);
    EXPECT_EQ(std::u16string(path), c.path);
  }

  // A path that does not fit its buffer (terminator included).
  char16_t host[64], path[4];
  URL_COMPONENTS u = HostAndPath(host, path);
  // "/abc" needs five units with its terminator and the buffer has four; "/ab" below fits exactly.
  EXPECT_FALSE(WinHttpCrackUrl(u"http://h/abc", 0, 0, &u));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(u.dwHostNameLength, 64u);  // nothing was filled
  // Uses the same structure again, which works only because the failed call left both lengths as
  // they were.
  EXPECT_TRUE(WinHttpCrackUrl(u"http://h/ab", 0, 0, &u));
  EXPECT_EQ(std::u16string(path), u"/ab");
  EXPECT_EQ(u.dwUrlPathLength, 4u - 1);
}

// Sends nothing, so no server has to listen on port 1. Each call is refused for the handle's type,
// its state or a bad argument.
TEST(WinHttpHandles, WrongHandlesAndStatesAreRefused) {
  HINTERNET session = WinHttpOpen(u"agent", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(WinHttpReceiveResponse(session, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE));
  HINTERNET connection = WinHttpConnect(session, u"127.0.0.1", 1, 0);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(WinHttpOpenRequest(connection, u"DELETE", u"/", nullptr, nullptr, nullptr, 0), nullptr);
  HINTERNET request = WinHttpOpenRequest(connection, u"GET", u"/", nullptr, nullptr, nullptr, 0);
  ASSERT_NE(request, nullptr);
  // One control character refuses the call although the first line is fine; the next call passes
  // the same lines without it.
  EXPECT_FALSE(WinHttpAddRequestHeaders(request, u"X-A: 1\r\nX-B: 2\x01\r\n", static_cast<DWORD>(-1), 0));
  EXPECT_TRUE(WinHttpAddRequestHeaders(request, u"X-A: 1\r\nX-B: 2\r\n", static_cast<DWORD>(-1), 0));
  DWORD n = 0;
  // There is no response to read yet, as the request was never sent.
  EXPECT_FALSE(WinHttpReadData(request, nullptr, 0, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  EXPECT_TRUE(WinHttpCloseHandle(request));
  // A closed handle must be recognised as such and reported, not used again.
  EXPECT_FALSE(WinHttpCloseHandle(request));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(WinHttpCloseHandle(connection));
  EXPECT_TRUE(WinHttpCloseHandle(session));
}

}  // namespace
