// The HTTP server: handlers by path prefix for every method, the request as
// the handler sees it, bodies chunked or of a declared length, the answer to
// a client that waits for "100 Continue", replies on a kept-alive connection
// and the close after a reply whose body was left unread, and form-mode URL
// decoding.
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/HttpTestServer.h"
#include "testsupport/TestFolder.h"

namespace {

using httptest::Curl;
using httptest::ScriptHandler;

TEST(HttpServer, AHandlerReceivesItsPathAndDeeperPathsWithTheRequestAsSent) {
  ScriptHandler files;
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  server->AddHandler("/v1/files", &files);
  EXPECT_EQ(Curl({httptest::Url(*server, "/v1/files")}), "GET /v1/files");
  // The path arrives decoded, the query as sent: "%20" becomes a blank, while "%41" and "+" stay
  // as they are for the handler to decode.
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
  // X-Second goes out before X-First, against the alphabet, so headers kept in a sorted container
  // would fail here.
  std::vector<std::string> names;
  for (const auto& h : r.headers) names.push_back(h.name);
  const auto second = std::find(names.begin(), names.end(), "X-Second");
  const auto first = std::find(names.begin(), names.end(), "X-First");
  ASSERT_NE(second, names.end());
  ASSERT_NE(first, names.end());
  EXPECT_LT(second, first) << "headers keep the order they were sent in";
}

TEST(HttpServer, AHandlerThatDeclinesLeavesTheRequestToTheServer) {
  ScriptHandler declining([](web::HttpConnection&, httptest::Seen&) { return false; });
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  server->AddHandler("/v1/none", &declining);
  // curl drops the body and prints only the status code, which becomes the whole reply string.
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

TEST(HttpServer, BodiesChunkedOrOfADeclaredLengthAreReadWhole) {
  ScriptHandler echo;
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  server->AddHandler("/v1/upload", &echo);
  testsupport::TestFolder folder;
  struct Case {
    const char* name;
    bool chunked;
    size_t size;
  } cases[] = {{"chunked JSON of 1 MiB", true, size_t{1} << 20}, {"declared length", false, 300001}};
  for (const auto& c : cases) {
    std::string body = "{\"data\": \"";
    // Fills up to two bytes short of the size, which the closing quote and brace then complete:
    // 299999 + 2 = 300001. The running alphabet makes a lost or swapped block show in the
    // comparison.
    for (size_t i = 0; body.size() < c.size - 2; ++i) body.push_back(static_cast<char>('a' + i % 26));
    body += "\"}";
    folder.Write("body.json", body);
    // An empty "Expect:" keeps curl from sending that header and waiting for an interim reply;
    // --data-binary sends the file byte for byte.
    std::vector<std::string> args = {"-H", "Expect:", "-H", "Content-Type: application/json", "--data-binary",
                                     "@" + folder.Posix("body.json"), httptest::Url(*server, "/v1/upload")};
    // With this header curl sends the body in chunks and no Content-Length, which the handler sees
    // as -1.
    if (c.chunked) args.insert(args.begin(), {"-H", "Transfer-Encoding: chunked"});
    EXPECT_EQ(Curl(args), "POST /v1/upload") << c.name;
    const auto seen = echo.SeenRequests();
    ASSERT_FALSE(seen.empty()) << c.name;
    // The echo handler serves both cases and keeps what it saw, so the latest entry belongs to
    // this case.
    const auto& last = seen.back();
    EXPECT_TRUE(last.readOk) << c.name;
    EXPECT_EQ(last.body.size(), body.size()) << c.name;
    // Compared as a bool so that a mismatch does not print a megabyte of text.
    EXPECT_TRUE(last.body == body) << c.name;
    EXPECT_EQ(last.request.chunked, c.chunked) << c.name;
    EXPECT_EQ(last.request.contentLength, c.chunked ? -1 : static_cast<int64_t>(body.size())) << c.name;
  }
}

// A handler that refuses a body it has not read: the reply, and the end of
// the connection, since the body's bytes would otherwise be read as the
// next request.
bool HttpServerTestsRefuse(web::HttpConnection& c, httptest::Seen&) {
  c.CloseAfterReply();
  return c.Write(httptest::Reply(413, "too large", "Connection: close\r\n"));
}

// A server with an echo at /v1/echo and the refusal at /v1/refuse.
struct HttpServerTestsEchoAndRefuse {
  // When the start fails, server stays null and port 0; a test asserts on server before it uses
  // either.
  HttpServerTestsEchoAndRefuse(const std::string& option, const std::string& value)
      : server(httptest::StartLoopback({{option, value}})) {
    if (!server) return;
    server->AddHandler("/v1/echo", &echo);
    server->AddHandler("/v1/refuse", &refuse);
    port = httptest::FirstPort(*server);
  }
  // Declared before server and so destroyed after it: the server is given pointers to both
  // handlers, which have to outlive it.
  ScriptHandler echo, refuse{HttpServerTestsRefuse};
  std::unique_ptr<web::HttpServer> server;
  int port = 0;
};

TEST(HttpServer, AClientWaitingForContinueGetsItOnlyWhenTheHandlerReads) {
  // A server still waiting for the refused body would outlast the test.
  HttpServerTestsEchoAndRefuse s("request_timeout_ms", "600000");
  ASSERT_TRUE(s.server);
  const int port = s.port;
  auto& echo = s.echo;

  httptest::RawClient reading(port);
  ASSERT_TRUE(reading.Connected());
  // Only the head goes out; the five bytes follow once the interim reply is in.
  reading.Send("POST /v1/echo HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  const std::string interim = reading.ReadUntil([](const std::string& r) { return r.find("\r\n\r\n") != r.npos; });
  EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << interim;
  reading.Send("hello");
  // ReadUntil returns everything received so far, the interim reply included, so the final status
  // is searched for rather than expected at the start.
  const std::string replies = reading.ReadUntil([](const std::string& r) { return r.find("POST /v1/echo") != r.npos; });
  EXPECT_NE(replies.find("HTTP/1.1 200"), std::string::npos) << replies;
  ASSERT_EQ(echo.SeenRequests().size(), 1u);
  EXPECT_EQ(echo.SeenRequests()[0].body, "hello");

  httptest::RawClient refused(port);
  ASSERT_TRUE(refused.Connected());
  // None of the announced bytes is sent. The handler never reads, so the 413 has to come without
  // an interim reply, and the close without the body.
  refused.Send("POST /v1/refuse HTTP/1.1\r\nHost: t\r\nContent-Length: 104857601\r\nExpect: 100-continue\r\n\r\n");
  const std::string answer = refused.ReadToClose();
  EXPECT_TRUE(refused.Closed()) << "the connection ends without the body having been sent";
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
  EXPECT_EQ(httptest::SplitReplies(answer).size(), 1u) << answer;
}

TEST(HttpServer, AKeptAliveConnectionCarriesEachReplyInOrderAndEndsAfterAnUnreadBody) {
  HttpServerTestsEchoAndRefuse s("enable_keep_alive", "yes");
  ASSERT_TRUE(s.server);
  const int port = s.port;
  auto& echo = s.echo;

  httptest::RawClient client(port);
  ASSERT_TRUE(client.Connected());
  // All three requests are sent before a reply is read, so the server may find several waiting on
  // the connection and must answer them in turn.
  for (const char* path : {"/v1/echo/1", "/v1/echo/2", "/v1/echo/3"})
    client.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: t\r\n\r\n");
  std::string rest;
  const std::string bytes = client.ReadUntil([](const std::string& r) { return httptest::SplitReplies(r).size() >= 3; });
  const auto replies = httptest::SplitReplies(bytes, &rest);
  ASSERT_EQ(replies.size(), 3u) << bytes;
  for (int i = 0; i < 3; ++i) EXPECT_NE(replies[i].find("GET /v1/echo/" + std::to_string(i + 1)), std::string::npos);
  EXPECT_EQ(rest, "");
  EXPECT_FALSE(client.Closed());

  // The refused body is a whole request: served, it would be a second reply.
  const std::string hidden = "GET /v1/echo/hidden HTTP/1.1\r\nHost: t\r\n\r\n";
  httptest::RawClient smuggling(port);
  ASSERT_TRUE(smuggling.Connected());
  // Content-Length covers exactly the hidden request, so a server that kept the connection without
  // consuming the body would parse those bytes next.
  smuggling.Send("POST /v1/refuse HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(hidden.size()) +
                 "\r\n\r\n" + hidden);
  const std::string answer = smuggling.ReadToClose();
  EXPECT_TRUE(smuggling.Closed());
  const auto refusals = httptest::SplitReplies(answer, &rest);
  ASSERT_EQ(refusals.size(), 1u) << answer;
  EXPECT_EQ(refusals[0].rfind("HTTP/1.1 413", 0), 0u);
  EXPECT_EQ(rest, "");
  // Still the three GETs from the first connection; the hidden one would make four.
  EXPECT_EQ(echo.SeenRequests().size(), 3u) << "the body was not served as a request";
}

TEST(HttpServer, AHandlerThatThrowsEndsItsRequestWithStatus500) {
  // The return type is spelt out because a lambda that only throws would deduce void, which does
  // not fit a handler returning bool.
  ScriptHandler throwing([](web::HttpConnection&, httptest::Seen&) -> bool { throw std::runtime_error("lost"); });
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  server->AddHandler("/v1/throw", &throwing);
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", httptest::Url(*server, "/v1/throw")}), "500");
}

// Broken escapes are a "%" with fewer than two characters after it or with a non-hex digit; in
// "%%41" the first "%" is followed by "%4". The case with "%00" gives its length because a
// std::string built from the bare literal would end at the zero byte.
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
    // After a refusal the content of decoded is left open, so it is not compared.
    if (c.ok) {
      EXPECT_EQ(decoded, c.decoded) << c.text;
    }
  }
}

}  // namespace
