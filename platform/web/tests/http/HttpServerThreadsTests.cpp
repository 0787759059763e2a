// The server's workers at once: a client that resets its connection in the
// middle of a 10 MiB reply fails the handler's write (no SIGPIPE) and leaves
// the worker free for the next requests, access-log lines from workers
// writing at once stay whole, and each worker is prepared as it begins,
// before any request reaches it, and released as it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "http/HttpTestServer.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"

namespace {

TEST(HttpServerThreads, ClientsThatLeaveDuringALargeReplyLeaveTheWorkersFree) {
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

TEST(HttpServerThreads, AccessLogLinesFromWorkersWritingAtOnceStayWhole) {
  testsupport::TestFolder folder;
  httptest::ScriptHandler echo;
  web::StartFailure failure;
  auto server = httptest::StartLoopback({{"num_threads", "4"}}, &failure, folder.Posix("access.log"), {"auth_token"});
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1/log", &echo);
  const int port = httptest::FirstPort(*server);
  constexpr int kClients = 4, kEach = 25;
  // A long query makes each line long enough that interleaved writes would show.
  const std::string padding(2000, 'p');
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i)
        httptest::RawGet(port, "/v1/log?client=" + std::to_string(c) + "&auth_token=" + padding + "&n=" + std::to_string(i));
    });
  for (auto& t : clients) t.join();
  ASSERT_TRUE(testsupport::Eventually([&] { return httptest::Lines(folder.Read("access.log")).size() >= kClients * kEach; }));
  const auto lines = httptest::Lines(folder.Read("access.log"));
  EXPECT_EQ(lines.size(), static_cast<size_t>(kClients * kEach));
  std::set<std::string> requests;
  for (const auto& line : lines) {
    const size_t at = line.find("GET /v1/log?client=");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.find("GET ", at + 1), std::string::npos) << "one request per line: " << line;
    EXPECT_NE(line.find("&auth_token=***&n="), std::string::npos) << line;
    requests.insert(line.substr(at, line.find(' ', at + 4) - at));
  }
  EXPECT_EQ(requests.size(), static_cast<size_t>(kClients * kEach)) << "every request has its own line";
}

TEST(HttpServerThreads, EachWorkerBeginsBeforeItsFirstRequestAndEndsAfterItsLast) {
  std::mutex lock;
  std::set<std::thread::id> begun, ended, served;
  int servedUnprepared = 0;
  web::HttpServerSetup setup;
  setup.options = {{"listening_ports", "127.0.0.1:0"}, {"num_threads", "3"}};
  setup.workerBegins = [&] {
    std::lock_guard<std::mutex> hold(lock);
    begun.insert(std::this_thread::get_id());
  };
  setup.workerEnds = [&] {
    std::lock_guard<std::mutex> hold(lock);
    ended.insert(std::this_thread::get_id());
  };
  httptest::ScriptHandler echo([&](web::HttpConnection& c, httptest::Seen&) {
    {
      std::lock_guard<std::mutex> hold(lock);
      served.insert(std::this_thread::get_id());
      servedUnprepared += begun.count(std::this_thread::get_id()) == 0;
    }
    return c.Write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  web::StartFailure failure;
  auto server = web::HttpServer::Start(setup, failure);
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1/echo", &echo);
  // Every worker begins at the start, not at its first request.
  EXPECT_TRUE(testsupport::Eventually([&] {
    std::lock_guard<std::mutex> hold(lock);
    return begun.size() == 3;
  }));
  const int port = httptest::FirstPort(*server);
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c)
    clients.emplace_back([port] {
      for (int i = 0; i < 10; ++i) EXPECT_EQ(httptest::StatusOf(httptest::RawGet(port, "/v1/echo")), 200);
    });
  for (auto& t : clients) t.join();
  server.reset();
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(servedUnprepared, 0);
  EXPECT_FALSE(served.empty());
  EXPECT_EQ(ended, begun);
}

}  // namespace
