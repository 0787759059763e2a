#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "base/VXWinHttp.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/ScopedEnv.h"
#include "win32/NetTls.h"

namespace {

using nettest::HttpPeer;
using nettest::Request;
using nettest::Response;

class WinHttp : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetCertificateAuthoritiesForTesting(""); }
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }
  testsupport::ScopedEnv m_noProxy{"no_proxy", "*"};
  testsupport::ScopedEnv m_httpProxy{"http_proxy", nullptr};
  testsupport::ScopedEnv m_httpsProxy{"https_proxy", nullptr};
};

CString Url(const std::string& s) { return CString(s.c_str()); }

TEST_F(WinHttp, GetDecodesUtf8AndKeepsBytesAndHeaders) {
  const std::string body = "<html>Gr\xC3\xBC\xC3\x9F" "e</html>";
  HttpPeer peer([&](const Request&) {
    return Response("200 OK", "Content-Type: text/html; charset=UTF-8\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n", body);
  });
  VXWinHttp::SFetchData data;
  EXPECT_EQ(data.m_nResolveTimeout, 1000u);
  EXPECT_EQ(data.m_nReceiveTimeout, 10000u);
  ASSERT_TRUE(VXWinHttp::FetchData(Url(peer.Url("/page?q=1")), data));
  EXPECT_EQ(data.m_sStatusCode, u"200");
  EXPECT_EQ(data.m_sCharset, u"UTF-8");
  EXPECT_EQ(data.m_sContent, u"<html>Grüße</html>");
  ASSERT_EQ(data.m_Data.GetCount(), body.size());
  EXPECT_EQ(std::string(data.m_Data.m_psa->begin(), data.m_Data.m_psa->end()), body);
  ASSERT_FALSE(data.m_Headers.empty());
  EXPECT_EQ(data.m_Headers[0], u"HTTP/1.1 200 OK");
  int cookies = 0;
  for (const CString& h : data.m_Headers) cookies += h.Find(u"Set-Cookie: ") == 0;
  EXPECT_EQ(cookies, 2);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/page?q=1");
  EXPECT_TRUE(requests[0].Has("User-Agent: WinHttpClient"));
}

TEST_F(WinHttp, PostSendsFormBodyOnce) {
  HttpPeer peer([](const Request&) { return Response("201 Created", "", "<html>made"); });
  VXWinHttp::SFetchData data;
  data.m_sPostData = "a=1&b=%C3%BC";  // 12 bytes
  EXPECT_FALSE(VXWinHttp::FetchData(Url(peer.Url("/form")), data));
  EXPECT_EQ(data.m_sStatusCode, u"201");
  EXPECT_EQ(data.m_sContent, u"<html>made");
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);  // a cut-off page is not asked for again after a POST
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_TRUE(requests[0].Has("Content-Length: 12"));
  EXPECT_TRUE(requests[0].Has("Content-Type: application/x-www-form-urlencoded"));
  EXPECT_EQ(requests[0].body, "a=1&b=%C3%BC");
}

TEST_F(WinHttp, StatusAndCharsetTable) {
  struct Case {
    const char* status;
    const char* contentType;
    std::string body;
    bool result;
    std::u16string text;
  } cases[] = {
      {"404 Not Found", "text/plain; charset=utf-8", "missing", false, u"missing"},
      {"200 OK", "text/plain; charset=iso-8859-1", "caf\xE9", true, u"café"},
      {"200 OK", "text/plain; charset=utf8", "caf\xC3\xA9", true, u"cafÃ©"},  // no hyphen: the ANSI code page
      {"200 OK", "text/plain", "caf\xE9", true, u"café"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + std::string(" ") + c.contentType);
    HttpPeer peer([&](const Request&) {
      return Response(c.status, std::string("Content-Type: ") + c.contentType + "\r\n", c.body);
    });
    VXWinHttp::SFetchData data;
    EXPECT_EQ(VXWinHttp::FetchData(Url(peer.Url("/")), data), c.result);
    EXPECT_EQ(data.m_sStatusCode, CString(std::string(c.status, 3).c_str()));
    EXPECT_EQ(data.m_sContent, CString(c.text));
  }
}

TEST_F(WinHttp, CutOffHtmlIsFetchedThreeTimesWithoutCookies) {
  int n = 0;
  HttpPeer peer([&](const Request&) {
    ++n;
    return Response("200 OK", "Set-Cookie: s=" + std::to_string(n) + "\r\n", "<HTML><body>part " + std::to_string(n));
  });
  VXWinHttp::SFetchData data;
  EXPECT_TRUE(VXWinHttp::FetchData(Url(peer.Url("/cut")), data));
  EXPECT_EQ(data.m_sContent, u"<HTML><body>part 3");
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const Request& r : requests) EXPECT_FALSE(r.HasPrefix("Cookie:"));
}

TEST_F(WinHttp, LargeBodyIsReadWhole) {
  std::string body(300000, 'x');
  for (size_t i = 0; i < body.size(); i += 1000) body[i] = static_cast<char>('a' + (i / 1000) % 26);
  HttpPeer peer([&](const Request&) { return Response("200 OK", "", body); });
  VXWinHttp::SFetchData data;
  ASSERT_TRUE(VXWinHttp::FetchData(Url(peer.Url("/big")), data));
  ASSERT_EQ(data.m_Data.GetCount(), body.size());
  EXPECT_EQ(std::string(data.m_Data.m_psa->begin(), data.m_Data.m_psa->end()), body);
  EXPECT_EQ(data.m_sContent.GetLength(), static_cast<int>(body.size()));
}

TEST_F(WinHttp, BodyBeyondTheCallersLimitFailsAndIsNotKept) {
  const std::string body(150000, 'b');  // read in blocks of at most 64 KiB
  struct Case {
    ULONGLONG limit;
    bool result;
  } cases[] = {
      {1000, false},                      // beyond it in the first block
      {149999, false},                    // beyond it by one byte, in the last block
      {150000, true},
      {(ULONGLONG{1} << 32) + 1000, true},  // above the client's own maximum: that one holds
  };
  HttpPeer peer([&](const Request&) { return Response("200 OK", "Content-Type: text/plain\r\n", body); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    VXWinHttp::SFetchData data;
    data.m_nMaxResponseBytes = c.limit;
    EXPECT_EQ(VXWinHttp::FetchData(Url(peer.Url("/big")), data), c.result);
    EXPECT_EQ(data.m_sStatusCode, u"200");
    EXPECT_EQ(data.m_Data.GetCount(), c.result ? body.size() : 0u);
    EXPECT_EQ(data.m_sContent.GetLength(), c.result ? static_cast<int>(body.size()) : 0);
  }
  EXPECT_EQ(peer.Requests().size(), std::size(cases));  // none asked for again
}

TEST_F(WinHttp, RedirectsAreFollowed) {
  HttpPeer peer([](const Request& r) {
    if (r.path == "/old") return Response("302 Found", "Location: /new\r\n", "");
    return Response("200 OK", "", "arrived");
  });
  VXWinHttp::SFetchData data;
  ASSERT_TRUE(VXWinHttp::FetchData(Url(peer.Url("/old")), data));
  EXPECT_EQ(data.m_sContent, u"arrived");
  ASSERT_EQ(peer.Requests().size(), 2u);
  EXPECT_EQ(peer.Requests()[1].path, "/new");
}

TEST_F(WinHttp, HttpsTrustedRedirectToHttpRefusedUntrustedRefused) {
  HttpPeer plain([](const Request&) { return Response("200 OK", "", "plain"); });
  const std::string target = plain.Url("/down");
  HttpPeer secure(
      [&](const Request& r) {
        if (r.path == "/down") return Response("302 Found", "Location: " + target + "\r\n", "");
        return Response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "secret");
      },
      true);
  secure.m_tls = true;

  // Not trusted: the system's store does not know the test's certificate.
  VXWinHttp::SFetchData data;
  EXPECT_FALSE(VXWinHttp::FetchData(Url(secure.Url("/")), data));
  EXPECT_TRUE(data.m_sStatusCode.IsEmpty());
  EXPECT_TRUE(data.m_sContent.IsEmpty());
  EXPECT_TRUE(secure.Requests().empty());

  plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  ASSERT_TRUE(VXWinHttp::FetchData(Url(secure.Url("/")), data));
  EXPECT_EQ(data.m_sContent, u"secret");

  // https to http is not followed: the redirect itself is the answer.
  EXPECT_FALSE(VXWinHttp::FetchData(Url(secure.Url("/down")), data));
  EXPECT_EQ(data.m_sStatusCode, u"302");
  EXPECT_EQ(data.m_sLocation, CString(target.c_str()));
  EXPECT_EQ(plain.Connections(), 0);
}

TEST_F(WinHttp, BadUrlsSendNothing) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", "x"); });
  VXWinHttp::SFetchData data;
  const std::string longPath = "/" + std::string(1299, 'p');  // 1300 characters and no room for the terminator
  EXPECT_FALSE(VXWinHttp::FetchData(Url(peer.Url(longPath)), data));
  EXPECT_FALSE(VXWinHttp::FetchData(u"ftp://127.0.0.1/", data));
  EXPECT_FALSE(VXWinHttp::FetchData(u"file:///etc/passwd", data));
  EXPECT_FALSE(VXWinHttp::FetchData(u"", data));
  EXPECT_EQ(peer.Connections(), 0);
  // One character shorter fits.
  EXPECT_TRUE(VXWinHttp::FetchData(Url(peer.Url(longPath.substr(0, 1299))), data));
}

}  // namespace
