// VXWGet against HTTP peers on 127.0.0.1 (plain and TLS): the GET headers,
// form and JSON bodies byte for byte, the time-out of the reachability check
// with nothing sent, the results of bad URLs, 401, redirects (one hop to a
// second peer over https, two hops, https to http refused), the decoding of
// bodies, the status callbacks, downloads complete, cancelled and cut short;
// URLEncode, the component encoding and JSONToMap in tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "geo/VXWGet.h"
#include "geo/tests/GeoTestLog.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/NetTls.h"
#include "win32/TextConv.h"

namespace {

using nettest::HttpPeer;
using nettest::Request;
using nettest::Response;

CString WGetTestUrl(const std::string& url) { return CString(plat::FromUtf8(url).c_str()); }

class WGet : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
    ASSERT_TRUE(m_log.Open(m_folder.Win(u"wget.log"), 10));
  }
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }
  // The log's text so far (it is written as UTF-16).
  std::string LogText() { return geotest::LogText(m_log, m_folder, "wget.log"); }
  bool Logged(const std::string& what) { return LogText().find(what) != std::string::npos; }
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_folder.Posix())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::ScopedEnv m_noProxy{"no_proxy", "*"};
  testsupport::ScopedEnv m_httpProxy{"http_proxy", nullptr};
  testsupport::ScopedEnv m_httpsProxy{"https_proxy", nullptr};
  testsupport::TestFolder m_folder;
  CTZLLogfile m_log;
  VXWGet m_get{&m_log, 5000};
};

TEST_F(WGet, GetSendsItsTwoHeadersAndAnswersTheBody) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "Content-Type: text/plain\r\n", "plain text"); });
  CString response = u"old";
  EXPECT_EQ(m_get.Get(WGetTestUrl(peer.Url("/find?q=1")), response), VXWGet::Ok);
  EXPECT_EQ(response, u"plain text");
  EXPECT_GE(m_get.Headers().Find(u"HTTP/1.1 200 OK\r\n"), 0);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/find?q=1");
  EXPECT_TRUE(requests[0].Has("Accept: text/*"));
  EXPECT_TRUE(requests[0].Has("User-Agent: vxuagent"));
  EXPECT_TRUE(m_get.LastError().IsEmpty());
}

TEST_F(WGet, PostBodiesAsFormAndAsJsonByteForByte) {
  HttpPeer peer([](const Request& r) { return Response("200 OK", "Content-Type: text/plain\r\n", "got " + r.method); });
  const VXWGet::Parameters parameters = {
      {u"name", u"a b&c=d"}, {u"city", u"M\u00fcnchen"}, {u"say \"hi\\", u"\"<x>\""}};
  CString response;
  ASSERT_EQ(m_get.Post(WGetTestUrl(peer.Url("/form")), parameters, false, response), VXWGet::Ok);
  EXPECT_EQ(response, u"got POST");
  ASSERT_EQ(m_get.Post(WGetTestUrl(peer.Url("/json")), parameters, true, response), VXWGet::Ok);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Keys in order; a value can neither end its pair nor add one.
  EXPECT_EQ(requests[0].body, "city=M%C3%BCnchen&name=a%20b%26c%3Dd&say%20%22hi%5C=%22%3Cx%3E%22");
  EXPECT_TRUE(requests[0].Has("Content-Type: application/x-www-form-urlencoded;charset=UTF-8"));
  EXPECT_TRUE(requests[0].Has("Accept:application/json, text/plain, */*"));
  EXPECT_TRUE(requests[0].Has("User-Agent: vxuagent"));
  // The key is a JSON string; the value stays URL-encoded.
  const std::string json = "{\"city\":\"M%C3%BCnchen\",\"name\":\"a%20b&c=d\",\"say \\\"hi\\\\\":\"%22%3Cx%3E%22\"}";
  EXPECT_EQ(requests[1].body, json);
  EXPECT_TRUE(requests[1].Has("Content-Type:application/json;charset=UTF-8"));
  EXPECT_TRUE(requests[1].Has("Content-Length:" + std::to_string(json.size())));
  EXPECT_TRUE(requests[1].Has("Accept:application/json, text/plain, */*"));
}

TEST_F(WGet, AServerThatAcceptsNoConnectionTimesOutWithNothingSent) {
  testsupport::FullBacklogPort silent;
  ASSERT_NE(silent.Port(), 0);
  VXWGet get(&m_log, 1000);
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/place?username=someone";
  CString response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get.Get(WGetTestUrl(url), response), VXWGet::Timeout);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(20));
  // The query's values are not written to the log.
  EXPECT_TRUE(Logged("VXWGet::RetrieveFromNet: Timeout connecting to http://127.0.0.1:" +
                     std::to_string(silent.Port()) + "/place?username=***"));
  EXPECT_FALSE(Logged("someone"));
  testsupport::HeldLoopbackPort refused(false);
  EXPECT_EQ(get.Get(WGetTestUrl("http://127.0.0.1:" + std::to_string(refused.Port()) + "/"), response),
            VXWGet::Timeout);
}

TEST_F(WGet, ResultsOfUrlsStatusesAndRedirects) {
  std::string self;  // the peer's own address, known once it listens
  HttpPeer peer([&](const Request& r) {
    if (r.path == "/denied") return Response("401 Unauthorized", "", "no");
    if (r.path == "/nowhere") return Response("302 Found", "", "");
    if (r.path == "/missing") return Response("404 Not Found", "", "gone");
    if (r.path == "/hop1") return Response("302 Found", "Location: " + self + "/hop2\r\n", "");
    if (r.path == "/hop2") return Response("302 Found", "Location: " + self + "/hop3\r\n", "");
    if (r.path == "/badtarget") return Response("302 Found", "Location: /relative\r\n", "");
    if (r.path == "/ftp") return Response("301 Moved Permanently", "Location: ftp://127.0.0.1/file\r\n", "");
    return Response("200 OK", "", "ok");
  });
  self = peer.Url("");
  struct Case {
    std::string url;
    VXWGet::EResult result;
    const char* warning;
  } cases[] = {
      {"ftp://127.0.0.1/file", VXWGet::BadURL, "VXWGet::RetrieveFromNet: Bad URL."},
      {"no url", VXWGet::BadURL, "VXWGet::RetrieveFromNet: Bad URL."},
      {peer.Url("/denied"), VXWGet::AccessDenied, "VXWGet::RetrieveFromNet: Access denied."},
      {peer.Url("/nowhere"), VXWGet::RedirectFailed, "VXWGet::RetrieveFromNet: Redirect failed."},
      {peer.Url("/missing"), VXWGet::HTTPError, "VXWGet::RetrieveFromNet: Status: 404"},
      {peer.Url("/hop1"), VXWGet::HTTPError, "VXWGet::RetrieveFromNet: Status: 302"},
      {peer.Url("/badtarget"), VXWGet::BadRedirectURL, "VXWGet::RetrieveFromNet: Bad redirect URL."},
      {peer.Url("/ftp"), VXWGet::BadURL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CString response = u"stale";
    EXPECT_EQ(m_get.Get(WGetTestUrl(c.url), response), c.result);
    EXPECT_TRUE(response.IsEmpty());
    if (c.warning) {
      EXPECT_TRUE(Logged(c.warning));
    }
  }
  // Two hops: the second redirect was not followed.
  int hops = 0;
  for (const Request& r : peer.Requests()) hops += (r.path == "/hop2") * 1 + (r.path == "/hop3") * 10;
  EXPECT_EQ(hops, 1);
}

TEST_F(WGet, ARedirectToAnHttpsPeerIsFollowedOnce) {
  HttpPeer secure(
      [](const Request& r) { return Response("200 OK", "Content-Type: text/plain\r\n", "secure " + r.path); }, true);
  secure.m_tls = true;
  const std::string target = secure.Url("/there");
  HttpPeer plain([&](const Request&) { return Response("302 Found", "Location: " + target + "\r\n", ""); });
  CString response;
  ASSERT_EQ(m_get.Get(WGetTestUrl(plain.Url("/here")), response), VXWGet::Ok);
  EXPECT_EQ(response, u"secure /there");
  EXPECT_TRUE(Logged("VXWGet::RetrieveFromNet: Redirected."));
  ASSERT_EQ(secure.Requests().size(), 1u);
  EXPECT_TRUE(secure.Requests()[0].Has("User-Agent: vxuagent"));
  EXPECT_TRUE(secure.Requests()[0].Has("Accept: text/*"));
}

TEST_F(WGet, ARedirectFromHttpsToHttpIsRefused) {
  HttpPeer plain([](const Request& r) { return Response("200 OK", "", "in the clear: " + r.body); });
  const std::string target = plain.Url("/down");
  HttpPeer secure([&](const Request&) { return Response("302 Found", "Location: " + target + "\r\n", ""); }, true);
  secure.m_tls = true;
  CString response;
  EXPECT_EQ(m_get.Post(WGetTestUrl(secure.Url("/up")), {{u"secret", u"s"}}, false, response), VXWGet::BadRedirectURL);
  EXPECT_EQ(m_get.Get(WGetTestUrl(secure.Url("/up")), response), VXWGet::BadRedirectURL);
  EXPECT_TRUE(response.IsEmpty());
  EXPECT_TRUE(Logged("VXWGet::RetrieveFromNet: Redirect from https to http refused."));
  EXPECT_EQ(plain.Connections(), 0);
}

TEST_F(WGet, UntrustedPeerIsAnHttpErrorWithItsMessage) {
  plat::SetCertificateAuthoritiesForTesting("");
  HttpPeer secure([](const Request&) { return Response("200 OK", "", "secret"); }, true);
  secure.m_tls = true;
  CString response;
  EXPECT_EQ(m_get.Get(WGetTestUrl(secure.Url("/")), response), VXWGet::HTTPError);
  EXPECT_EQ(m_get.LastError(), u"A security error occurred");
  EXPECT_TRUE(Logged("VXWGet::RetrieveFromNet: A security error occurred"));
  EXPECT_TRUE(secure.Requests().empty());
}

TEST_F(WGet, BodiesAreDecodedByTheirMarkTheirHeadersOrTheAnsiCodePage) {
  const std::string straddling = std::string(4095, 'a') + "\xC3\xBC" + "z";  // "ü" across the 4096-byte boundary
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    bool force;
    std::u16string text;
  } cases[] = {
      {"mark", "text/plain; charset=iso-8859-1",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       false, u"café"},
      {"json", "application/json", "{\"a\":\"\xE6\x9D\xB1\"}", false, u"{\"a\":\"東\"}"},
      {"boundary", "text/plain; charset=UTF-8", straddling, false, u""},
      {"ansi", "text/plain", "caf\xE9 \x80", false, u"café €"},
      {"forced", "text/plain", "caf\xC3\xA9", true, u"café"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpPeer peer(
        [&](const Request&) { return Response("200 OK", "Content-Type: " + c.contentType + "\r\n", c.body); });
    CString response;
    ASSERT_EQ(m_get.Get(WGetTestUrl(peer.Url("/")), response, c.force), VXWGet::Ok);
    const std::u16string expected = c.text.empty() ? std::u16string(4095, u'a') + u"üz" : c.text;
    EXPECT_EQ(std::u16string(response.GetString()), expected);
  }
}

struct WGetProbe : VXWGet {
  using VXWGet::VXWGet;
  bool OnDownloadFileCallback(EDownloadFileStage stage, CHttpFile*, const BYTE*, UINT blockBytes, ULONGLONG soFar,
                              ULONGLONG length) override {
    stages.push_back(stage);
    blocks.push_back(blockBytes);
    lastSoFar = soFar;
    announced = length;
    return !(cancelAtData && stage == Data);
  }
  void OnStatusCallback(DWORD_PTR, DWORD status, LPVOID, DWORD) override { statuses.push_back(status); }
  bool cancelAtData = false;
  std::vector<int> stages;
  std::vector<UINT> blocks;
  std::vector<DWORD> statuses;
  ULONGLONG lastSoFar = 0, announced = 0;
};

TEST_F(WGet, StatusCallbacksReachTheFetcher) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", "x"); });
  WGetProbe get(&m_log, 5000);
  CString response;
  ASSERT_EQ(get.Get(WGetTestUrl(peer.Url("/")), response), VXWGet::Ok);
  EXPECT_EQ(get.statuses, (std::vector<DWORD>{INTERNET_STATUS_SENDING_REQUEST, INTERNET_STATUS_RESPONSE_RECEIVED}));
}

TEST_F(WGet, ACompleteDownloadIsMovedIntoPlace) {
  std::string body(150000, 'd');
  for (size_t i = 0; i < body.size(); i += 997) body[i] = static_cast<char>(i % 251);
  HttpPeer peer([&](const Request&) { return Response("200 OK", "Content-Type: image/jpeg\r\n", body); });
  m_folder.Write("photo.jpg", "old picture");
  WGetProbe get(&m_log, 5000);
  ULONGLONG bytes = 7;
  ASSERT_EQ(get.DownloadFile(WGetTestUrl(peer.Url("/photo.jpg")), CString(m_folder.Win(u"photo.jpg").c_str()), bytes),
            VXWGet::Ok);
  EXPECT_EQ(bytes, body.size());
  EXPECT_EQ(m_folder.Read("photo.jpg"), body);
  EXPECT_EQ(get.stages, (std::vector<int>{VXWGet::Start, VXWGet::Data, VXWGet::Data, VXWGet::Data, VXWGet::End}));
  EXPECT_EQ(get.blocks, (std::vector<UINT>{0, 65536, 65536, 18928, 0}));  // the last read found the end
  EXPECT_EQ(get.announced, body.size());
  EXPECT_EQ(get.lastSoFar, body.size());
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"photo.jpg", "wget.log"}));
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_TRUE(peer.Requests()[0].Has("User-Agent: vxuagent"));
  EXPECT_FALSE(peer.Requests()[0].Has("Accept: text/*"));
}

TEST_F(WGet, ACancelledOrCutShortDownloadLeavesTheTargetAsItWas) {
  const std::string body(100000, 'n');
  HttpPeer whole([&](const Request&) { return Response("200 OK", "", body); });
  // Announces more than it sends, then closes the connection.
  HttpPeer cut([&](const Request&) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n") + std::string(1200, 'c');
  });
  m_folder.Write("doc.pdf", "the old document");
  const CString target(m_folder.Win(u"doc.pdf").c_str());

  WGetProbe cancelling(&m_log, 5000);
  cancelling.cancelAtData = true;
  ULONGLONG bytes = 0;
  EXPECT_EQ(cancelling.DownloadFile(WGetTestUrl(whole.Url("/doc.pdf")), target, bytes), VXWGet::Cancelled);
  EXPECT_EQ(cancelling.stages, (std::vector<int>{VXWGet::Start, VXWGet::Data, VXWGet::End}));
  EXPECT_EQ(bytes, 65536u);
  EXPECT_EQ(m_folder.Read("doc.pdf"), "the old document");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.pdf", "wget.log"}));

  WGetProbe plain(&m_log, 5000);
  EXPECT_EQ(plain.DownloadFile(WGetTestUrl(cut.Url("/doc.pdf")), target, bytes), VXWGet::HTTPError);
  EXPECT_EQ(m_folder.Read("doc.pdf"), "the old document");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.pdf", "wget.log"}));
  EXPECT_FALSE(plain.LastError().IsEmpty());
}

TEST(WGetEncoding, UrlEncodingKeepsDelimitersAndTheComponentFormDoesNot) {
  struct Case {
    std::u16string text, url, component;
  } cases[] = {
      {u"a b", u"a%20b", u"a%20b"},
      {u"100%", u"100%25", u"100%25"},
      {u"\"quoted\" 'single'", u"%22quoted%22%20'single'", u"%22quoted%22%20%27single%27"},
      {u"<tag>", u"%3Ctag%3E", u"%3Ctag%3E"},
      {u"\t\r\n\x01\x7F", u"%09%0D%0A%01%7F", u"%09%0D%0A%01%7F"},
      {u"ü", u"%C3%BC", u"%C3%BC"},
      {u"東", u"%E6%9D%B1", u"%E6%9D%B1"},
      {u"a&b=c?d#e/f:g@h+i,j;k", u"a&b=c?d#e/f:g@h+i,j;k", u"a%26b%3Dc%3Fd%23e%2Ff%3Ag%40h%2Bi%2Cj%3Bk"},
      {u"-._~AZaz09", u"-._~AZaz09", u"-._~AZaz09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    CString url, component;
    ASSERT_TRUE(VXWGet::URLEncode(c.text.c_str(), url));
    EXPECT_EQ(std::u16string(url.GetString()), c.url);
    ASSERT_TRUE(VXWGet::URLEncodeComponent(c.text.c_str(), component));
    EXPECT_EQ(std::u16string(component.GetString()), c.component);
  }
  const char16_t lone[] = {u'a', 0xD800, 0};
  CString out = u"x";
  EXPECT_FALSE(VXWGet::URLEncode(lone, out));
}

TEST(WGetJson, FlatObjectsBecomeTextsAndNestedMembersEndTheRead) {
  VXWGet::Parameters map;
  ASSERT_TRUE(
      VXWGet::JSONToMap(u"{\"s\":\"Ulm\",\"t\":true,\"f\":false,\"i\":-42,\"n\":null,\"r\":1.5,"
                        u"\"big\":9223372036854775809,\"u\":\"\\u00fc\"}",
                        map));
  const VXWGet::Parameters expected = {{u"s", u"Ulm"},
                                       {u"t", u"true"},
                                       {u"f", u"false"},
                                       {u"i", u"-42"},
                                       {u"n", u""},
                                       {u"r", u"1.500000"},
                                       {u"big", u"9223372036854775809"},
                                       {u"u", u"ü"}};
  EXPECT_EQ(map, expected);
  EXPECT_FALSE(VXWGet::JSONToMap(u"{\"a\":1,\"b\":[1,2],\"c\":\"never\"}", map));
  EXPECT_EQ(map, (VXWGet::Parameters{{u"a", u"1"}}));
  EXPECT_FALSE(VXWGet::JSONToMap(u"{\"a\":\"x\",\"o\":{\"p\":1}}", map));
  EXPECT_EQ(map, (VXWGet::Parameters{{u"a", u"x"}}));
  // A repeated name keeps its first value, and every member is read.
  EXPECT_TRUE(VXWGet::JSONToMap(u"{\"k\":\"first\",\"n\":1,\"k\":\"second\",\"n\":null}", map));
  EXPECT_EQ(map, (VXWGet::Parameters{{u"k", u"first"}, {u"n", u"1"}}));
  EXPECT_FALSE(VXWGet::JSONToMap(u"{\"a\":1,\"a\":[1]}", map));
  EXPECT_EQ(map, (VXWGet::Parameters{{u"a", u"1"}}));
  for (const char16_t* notAnObject : {u"[1]", u"17", u"{\"a\":", u""}) {
    EXPECT_FALSE(VXWGet::JSONToMap(notAnObject, map)) << CString(notAnObject);
    EXPECT_TRUE(map.empty());
  }
}

TEST_F(WGet, ConnectivityIsTheTestUrlsServerAnswering) {
  HttpPeer peer([](const Request&) { return Response("200 OK", "", ""); });
  testsupport::HeldLoopbackPort refused(false);
  EXPECT_TRUE(VXWGet::IsConnectedToTheInternet(WGetTestUrl(peer.Url("/"))));
  EXPECT_FALSE(VXWGet::IsConnectedToTheInternet(WGetTestUrl("http://127.0.0.1:" + std::to_string(refused.Port()))));
  EXPECT_TRUE(peer.Requests().empty());
}

}  // namespace
