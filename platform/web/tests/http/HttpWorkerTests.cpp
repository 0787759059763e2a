// The server's workers outlast clients that go away: a client that resets
// its connection in the middle of a 10 MiB reply fails the handler's write
// (no SIGPIPE), and the worker is free for the next requests at once.
#include <gtest/gtest.h>

#include <atomic>

#include "http/HttpTestServer.h"

namespace {

TEST(HttpWorker, ClientsThatLeaveDuringALargeReplyLeaveTheWorkersFree) {
  std::atomic<int> failedWrites{0};
  httptest::ScriptHandler big([&](web::HttpConnection& c, httptest::Seen&) {
    constexpr size_t kTotal = size_t{10} << 20, kStep = size_t{64} << 10;
    const std::string piece(kStep, 'b');
    bool ok = c.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kTotal) + "\r\n\r\n");
    for (size_t sent = 0; ok && sent < kTotal; sent += kStep) ok = c.Write(piece);
    if (!ok) ++failedWrites;
    return true;
  });
  httptest::ScriptHandler echo;
  // As many workers as clients that leave: one worker kept would show.
  auto server = httptest::StartLoopback({{"num_threads", "2"}});
  ASSERT_TRUE(server);
  server->AddHandler("/v1/big", &big);
  server->AddHandler("/v1/echo", &echo);
  const int port = httptest::FirstPort(*server);
  for (int i = 0; i < 2; ++i) {
    httptest::RawClient leaving(port);
    ASSERT_TRUE(leaving.Connected());
    leaving.Send("GET /v1/big HTTP/1.1\r\nHost: t\r\n\r\n");
    const std::string start = leaving.ReadUntil([](const std::string& r) { return r.size() >= (size_t{256} << 10); });
    ASSERT_GE(start.size(), size_t{256} << 10);
    leaving.Abort();
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return failedWrites.load() == 2; })) << failedWrites.load();
  int answered = 0;
  for (int i = 0; i < 100; ++i)
    answered += httptest::StatusOf(httptest::RawGet(port, "/v1/echo/" + std::to_string(i))) == 200;
  EXPECT_EQ(answered, 100);
}

}  // namespace
