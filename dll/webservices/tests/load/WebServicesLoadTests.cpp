// The service under load, over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) with the system's HTTP client: 100
// clients at once, ten users with ten application ids each, every client in
// a loop of writing a value of its own, reading it back, reading a page of a
// folder's files and adding to an ID list, for ORVIDA_LOAD_SECONDS (15 by
// default). It checks what was lost or refused, never how fast: no reply
// outside 2xx, no connection error, every client's values read back as last
// written, every request counted by the service, and the memory the run
// took given back by Stop.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "testsupport/WebServiceLoad.h"
#include "win32/TextConv.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its interface header is not installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using testsupport::kLoadAppsPerUser;
using testsupport::kLoadNamesPerClient;
using testsupport::kLoadUsers;

// The bytes the process's allocator holds for its callers now.
size_t LoadAllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

int LoadSeconds() {
  const char* text = std::getenv("ORVIDA_LOAD_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 15;
}

TEST(ServiceUnderLoad, AHundredClientsLoseNothingAndEveryRequestIsCounted) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.LogLevel = 1;
  settings.MaxConnections = 50;
  settings.StorageUserLimit = 0;
  testsupport::AddLoadUsers(settings);
  const size_t before = LoadAllocatedBytes();
  ASSERT_TRUE(server.Start(settings)) << server.LogText();

  std::vector<std::unique_ptr<testsupport::WebServiceLoadClient>> clients;
  for (int i = 0; i < kLoadUsers * kLoadAppsPerUser; ++i)
    clients.push_back(
        std::make_unique<testsupport::WebServiceLoadClient>(server.Url(""), i, catalogue.photos, catalogue.beach));
  std::atomic<bool> start{false};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(LoadSeconds());
  std::vector<std::thread> threads;
  for (auto& client : clients) threads.emplace_back([&, c = client.get()] { c->Run(end, start); });
  start = true;
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  for (auto& client : clients) threads.emplace_back([c = client.get()] { c->Check(); });
  for (std::thread& thread : threads) thread.join();

  size_t sent = 0;
  for (const auto& client : clients) {
    sent += client->Sent();
    EXPECT_EQ(client->Written(), static_cast<size_t>(kLoadNamesPerClient)) << "a client wrote too few names";
    for (const std::string& fault : client->Faults()) ADD_FAILURE() << fault;
  }
  // A request is counted once its reply has gone out, which the client may
  // see a moment before.
  COrvidaWebServices::SStats stats;
  EXPECT_TRUE(testsupport::Eventually([&] { return server.Service().GetStats(stats) && stats.RequestsProcessed >= sent; }))
      << stats.RequestsProcessed << " of " << sent;
  EXPECT_EQ(stats.RequestsProcessed, sent);
  std::printf("load: %zu requests of %zu clients in %d s\n", sent, clients.size(), LoadSeconds());

  clients.clear();
  ASSERT_TRUE(server.Service().Stop());
  malloc_trim(0);
  const size_t after = LoadAllocatedBytes();
  EXPECT_LT(after, before + 16 * 1024 * 1024) << "before " << before << ", after " << after;
  std::printf("load: %zu bytes allocated before the start, %zu after the stop\n", before, after);
}

}  // namespace
