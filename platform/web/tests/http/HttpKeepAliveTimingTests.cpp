// Replies on a kept-alive connection leave as fast as on fresh ones: a reply
// written in parts (a handler's head and body apart, a head and body given
// together, civetweb's own header and file) never waits for the client's
// delayed acknowledgement of the part before, which costs some 40 ms a
// request. The bound is loose (three times the fresh connections' time and
// half a second) so that it holds on a busy machine; the fault costs seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "http/HttpTestServer.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kKeepAliveRequests = 100;

struct KeepAliveCase {
  const char* name;
  const char* path;
};

class HttpKeepAliveTiming : public ::testing::TestWithParam<KeepAliveCase> {};

double KeepAliveSeconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST_P(HttpKeepAliveTiming, SequentialRequestsOnOneConnectionTakeNoLongerThanOnFreshOnes) {
  testsupport::TestFolder folder;
  const std::string file = folder.Posix("small.txt");
  std::ofstream(file) << "a small file of some forty bytes, or so\n";
  const std::string body(161, 'x');
  httptest::ScriptHandler handler([&](web::HttpConnection& c, httptest::Seen&) {
    const std::string& path = c.GetRequest().localUri;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    if (path == "/t/parts") return c.Write(head) && c.Write(body);
    if (path == "/t/reply") return c.WriteReply(head, body);
    c.SendFile(file, std::string());
    return true;
  });
  auto server = httptest::StartLoopback({{"enable_keep_alive", "yes"}});
  ASSERT_TRUE(server);
  server->AddHandler("/t", &handler);
  const int port = httptest::FirstPort(*server);
  const std::string path = GetParam().path;

  const auto freshStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kKeepAliveRequests; ++i)
    ASSERT_EQ(httptest::StatusOf(httptest::RawGet(port, path)), 200) << "fresh request " << i;
  const double fresh = KeepAliveSeconds(freshStart);

  httptest::RawClient client(port);
  ASSERT_TRUE(client.Connected());
  const auto keptStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kKeepAliveRequests; ++i) {
    ASSERT_TRUE(client.Send("GET " + path + " HTTP/1.1\r\nHost: t\r\n\r\n"));
    const std::string received = client.ReadUntil(
        [&](const std::string& bytes) { return httptest::SplitReplies(bytes).size() > static_cast<size_t>(i); });
    const std::vector<std::string> replies = httptest::SplitReplies(received);
    ASSERT_EQ(replies.size(), static_cast<size_t>(i + 1)) << "kept-alive request " << i;
    ASSERT_EQ(httptest::StatusOf(replies.back()), 200) << replies.back();
  }
  const double kept = KeepAliveSeconds(keptStart);
  EXPECT_LE(kept, 3 * fresh + 0.5) << kKeepAliveRequests << " requests on one connection took " << kept
                                   << " s, on fresh connections " << fresh << " s";
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpKeepAliveTiming,
                         ::testing::Values(KeepAliveCase{"HeadAndBodyWrittenApart", "/t/parts"},
                                           KeepAliveCase{"HeadAndBodyGivenTogether", "/t/reply"},
                                           KeepAliveCase{"AFileSentByTheServer", "/t/file"}),
                         [](const ::testing::TestParamInfo<KeepAliveCase>& info) { return info.param.name; });

}  // namespace
