/*
 * Checks URL splitting and the handle rules of the WinHTTP calls without any network traffic. The
 * first test feeds a table of URLs through WinHttpCrackUrl into caller-owned buffers, then probes
 * the exact size at which a path stops fitting. The second builds a session, a connection and a
 * request, each from the one before, misuses them on purpose and closes them child first.
 */
#include "win32/WinHttp.h"

#include <gtest/gtest.h>

#include <string>

#include "win32/WinError.h"

namespace {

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
    // Narrows each UTF-16 unit to a char for the trace, which is enough because the URLs in the
    // table are plain ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)).c_str());
    char16_t host[64] = {0}, path[64] = {0};
    URL_COMPONENTS u{};
    u.dwStructSize = sizeof u;
    u.lpszHostName = host;
    u.dwHostNameLength = 64;
    u.lpszUrlPath = path;
    u.dwUrlPathLength = 64;
    ASSERT_EQ(WinHttpCrackUrl(c.url, 0, 0, &u), c.ok);
    // A refused URL is judged by the return value alone, so the remaining columns of those rows
    // are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(u.nScheme, c.scheme);
    EXPECT_EQ(std::u16string(host), c.host);
    EXPECT_EQ(u.nPort, c.port);
    EXPECT_EQ(std::u16string(path), c.path);
  }

  // A path that does not fit its buffer (terminator included).
  char16_t host[64], path[4];
  // The path "/abc" needs 4 characters plus the terminator, 5 in all, and is refused with room for
  // 4. "/ab" needs exactly 4 and fits; the length reported afterwards is 3, without the
  // terminator.
  URL_COMPONENTS u{};
  u.dwStructSize = sizeof u;
  u.lpszHostName = host;
  u.dwHostNameLength = 64;
  u.lpszUrlPath = path;
  u.dwUrlPathLength = 4;
  EXPECT_FALSE(WinHttpCrackUrl(u"http://h/abc", 0, 0, &u));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(u.dwHostNameLength, 64u);  // nothing was filled
  EXPECT_TRUE(WinHttpCrackUrl(u"http://h/ab", 0, 0, &u));
  EXPECT_EQ(std::u16string(path), u"/ab");
  EXPECT_EQ(u.dwUrlPathLength, 4u - 1);
}

TEST(WinHttpHandles, WrongHandlesAndStatesAreRefused) {
  HINTERNET session = WinHttpOpen(u"agent", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(WinHttpReceiveResponse(session, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE));
  // Nothing in this test sends a request, so no server has to listen on port 1.
  HINTERNET connection = WinHttpConnect(session, u"127.0.0.1", 1, 0);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(WinHttpOpenRequest(connection, u"DELETE", u"/", nullptr, nullptr, nullptr, 0), nullptr);
  HINTERNET request = WinHttpOpenRequest(connection, u"GET", u"/", nullptr, nullptr, nullptr, 0);
  ASSERT_NE(request, nullptr);
  // A length of -1 means the header text ends at its terminator. One control character in the
  // second header makes the call fail for the whole block.
  EXPECT_FALSE(WinHttpAddRequestHeaders(request, u"X-A: 1\r\nX-B: 2\x01\r\n", static_cast<DWORD>(-1), 0));
  EXPECT_TRUE(WinHttpAddRequestHeaders(request, u"X-A: 1\r\nX-B: 2\r\n", static_cast<DWORD>(-1), 0));
  DWORD n = 0;
  // No response has been received yet, so reading fails because of the request's state.
  EXPECT_FALSE(WinHttpReadData(request, nullptr, 0, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  EXPECT_TRUE(WinHttpCloseHandle(request));
  EXPECT_FALSE(WinHttpCloseHandle(request));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(WinHttpCloseHandle(connection));
  EXPECT_TRUE(WinHttpCloseHandle(session));
}

}  // namespace
