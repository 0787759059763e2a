// The HTTP server: handlers by path prefix for every method, the request as
// the handler sees it, body reads, and form-mode URL decoding.
#include <gtest/gtest.h>

#include "http/HttpTestServer.h"

namespace {

using httptest::Curl;
using httptest::ScriptHandler;

TEST(HttpServer, AHandlerReceivesItsPathAndDeeperPathsWithTheRequestAsSent) {
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  ScriptHandler files;
  server->AddHandler("/v1/files", &files);
  EXPECT_EQ(Curl({httptest::Url(*server, "/v1/files")}), "GET /v1/files");
  EXPECT_EQ(Curl({"-X", "DELETE", "-H", "X-Second: 2", "-H", "X-First: 1",
                  httptest::Url(*server, "/v1/files/a%20b?x=%41&y=1+2")}),
            "DELETE /v1/files/a b");
  const auto seen = files.SeenRequests();
  ASSERT_EQ(seen.size(), 2u);
  const auto& r = seen[1].request;
  EXPECT_EQ(r.method, "DELETE");
  EXPECT_EQ(r.localUri, "/v1/files/a b");
  EXPECT_TRUE(r.hasQueryString);
  EXPECT_EQ(r.queryString, "x=%41&y=1+2");
  EXPECT_FALSE(seen[0].request.hasQueryString);
  EXPECT_EQ(r.remoteAddress, "127.0.0.1");
  EXPECT_GT(r.remotePort, 0);
  EXPECT_FALSE(r.isTls);
  std::vector<std::string> names;
  for (const auto& h : r.headers) names.push_back(h.name);
  const auto second = std::find(names.begin(), names.end(), "X-Second");
  const auto first = std::find(names.begin(), names.end(), "X-First");
  ASSERT_NE(second, names.end());
  ASSERT_NE(first, names.end());
  EXPECT_LT(second, first) << "headers keep the order they were sent in";
}

TEST(HttpServer, AHandlerThatDeclinesLeavesTheRequestToTheServer) {
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  ScriptHandler declining([](web::HttpConnection&, httptest::Seen&) { return false; });
  server->AddHandler("/v1/none", &declining);
  const std::string reply = Curl({"-o", "/dev/null", "-w", "%{http_code}", httptest::Url(*server, "/v1/none")});
  EXPECT_EQ(reply, "404") << "no document root: civetweb's own answer";
  EXPECT_EQ(declining.SeenRequests().size(), 1u);
}

TEST(HttpServer, BoundPortsOfALoopbackListener) {
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  const auto ports = server->Ports();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].address, "127.0.0.1");
  EXPECT_GT(ports[0].port, 0);
  EXPECT_FALSE(ports[0].isTls);
}

TEST(UrlDecodeForm, DecodesEscapesAndBlanksAndRefusesBrokenEscapes) {
  struct Case {
    std::string text;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"a+b%20c", true, "a b c"}, {"%2C%2c", true, ",,"}, {"", true, ""},
      {"100%", false, ""},         {"%4", false, ""},      {"%zz", false, ""}, {"%%41", false, ""},
      {"%e2%82%ac", true, "\xe2\x82\xac"}, {"x%00y", true, std::string("x\0y", 3)},
  };
  for (const auto& c : cases) {
    std::string decoded;
    EXPECT_EQ(web::UrlDecodeForm(c.text, decoded), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(decoded, c.decoded) << c.text;
    }
  }
}

}  // namespace
