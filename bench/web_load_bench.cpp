// The web services under the load of their load test, as a benchmark: 100
// clients at once (ten users with ten application ids each) on the shared
// fixture's catalogue, every client in a loop of writing a value, reading it
// back, reading a page of a folder's files and adding to an ID list through
// the system's HTTP client, for ORVIDA_WEB_LOAD_SECONDS (20 by default).
// The anchor, in the same run, with the same clients and as many server
// threads: plain civetweb answering every request with one small ready JSON
// object. It prints requests per second, p50 and p99 of both, the
// service's share of the anchor's throughput (goal: at least 0.5) and its
// p99 against the anchor's (goal: at most 3 times).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "testsupport/WebServiceFixture.h"
#include "testsupport/WebServiceLoad.h"
#include "web/BareHttpAnchor.h"

namespace {

constexpr int kWebLoadThreads = 50;

struct WebLoadFigures {
  double perSecond = 0, p50 = 0, p99 = 0;
  size_t requests = 0, faults = 0;
};

// The load of 100 clients on the server at the base address.
WebLoadFigures WebLoadRun(const std::string& base, UINT folder, UINT file, int seconds) {
  std::vector<std::unique_ptr<testsupport::WebServiceLoadClient>> clients;
  for (int i = 0; i < testsupport::kLoadUsers * testsupport::kLoadAppsPerUser; ++i)
    clients.push_back(std::make_unique<testsupport::WebServiceLoadClient>(base, i, folder, file));
  std::atomic<bool> start{false};
  const auto begin = std::chrono::steady_clock::now();
  const auto end = begin + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (auto& client : clients) threads.emplace_back([&, c = client.get()] { c->Run(end, start); });
  start = true;
  for (std::thread& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::vector<double> all;
  WebLoadFigures figures;
  for (const auto& client : clients) {
    all.insert(all.end(), client->Latencies().begin(), client->Latencies().end());
    figures.faults += client->Faults().size();
  }
  std::sort(all.begin(), all.end());
  figures.requests = all.size();
  if (!all.empty()) {
    figures.perSecond = static_cast<double>(all.size()) / elapsed;
    figures.p50 = all[all.size() / 2] / 1000;
    figures.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000;
  }
  return figures;
}

void WebLoadPrint(const char* name, const WebLoadFigures& f) {
  std::printf("%-8s %9.0f requests/s   p50 %7.2f ms   p99 %7.2f ms   (%zu requests)\n", name, f.perSecond, f.p50,
              f.p99, f.requests);
}

}  // namespace

int main() {
  const char* text = std::getenv("ORVIDA_WEB_LOAD_SECONDS");
  const int seconds = text && std::atoi(text) > 0 ? std::atoi(text) : 20;

  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.LogLevel = 1;
  settings.MaxConnections = kWebLoadThreads;
  settings.StorageUserLimit = 0;
  testsupport::AddLoadUsers(settings);
  if (!server.Start(settings)) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  // The log at orvida-web's level: the fixture's, for tests, writes a line
  // for every traced call, a file write per request that the host never makes.
  if (CTZLLogfile* log = server.Service().LogFile()) log->SetLogLevel(5);
  const WebLoadFigures service = WebLoadRun(server.Url(""), catalogue.photos, catalogue.beach, seconds);
  server.Service().Stop();

  // Every request gets one small object, with the members each step reads.
  web::BareHttpServer bare;
  std::string failure;
  const bool started = bare.Start({{"listening_ports", "127.0.0.1:0"}, {"num_threads", std::to_string(kWebLoadThreads)}},
                                  "/v1", [](const std::string&, web::BareHttpReply& reply) {
                                    reply.body = "{\"auth_token\": \"t\", \"result\": \"1\"}";
                                    reply.contentType = "application/json";
                                  },
                                  failure);
  if (!started) {
    std::fprintf(stderr, "the anchor did not start: %s\n", failure.c_str());
    return 1;
  }
  const WebLoadFigures anchor =
      WebLoadRun("http://127.0.0.1:" + std::to_string(bare.Port()), catalogue.photos, catalogue.beach, seconds);
  bare.Stop();

  std::printf("web_load_bench: 100 clients, %d s each, %d server threads\n", seconds, kWebLoadThreads);
  WebLoadPrint("service", service);
  // The anchor's clients see replies they did not write; only its times count.
  WebLoadPrint("anchor", anchor);
  if (anchor.perSecond > 0)
    std::printf("service / anchor: %.2f of the throughput (goal: at least 0.5), p99 %.2f x (goal: at most 3 x)\n",
                service.perSecond / anchor.perSecond,
                anchor.p99 > 0 ? service.p99 / anchor.p99 : 0.0);
  if (service.faults != 0) std::printf("the service's clients noted %zu faults\n", service.faults);
  return service.faults == 0 ? 0 : 1;
}
