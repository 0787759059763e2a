// What sessions that list a large read-only catalogue keep, measured as the
// process's resident memory (what its allocator holds under the address
// sanitizer): 100,000 files served over HTTP; one session
// lists a page first (the shared list of all files and its sorted order are
// made then), then 100 sessions each list a page of their own, sorted by
// name, 24 at a time. While they are open they hold far less than a copy of
// the list each, and once half have logged off and the other half passed
// their time-out, the process is back within 10 % of its level before them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebServiceLoad.h"
#include "webservices/service/OrvidaWebServicesCW.h"
#include "webservices/sessions/RKWSSessionDelegate.h"

namespace {

constexpr UINT kSessionMemoryFiles = 100000;
constexpr int kSessionMemorySessions = 100;
constexpr int kSessionMemoryClients = 24;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its interface header is not installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The process's resident bytes; under the address sanitizer, whose
// quarantine keeps freed blocks resident, the bytes its allocator holds for
// the program instead.
size_t SessionMemoryResident() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#endif
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The served service with its session monitor within reach.
class SessionMemoryService : public COrvidaWebServicesCW {
 public:
  using COrvidaWebServicesCW::COrvidaWebServicesCW;
  CRKWSSessionDelegate& SessionMonitor() { return *m_sessionMonitor; }
  size_t SessionCount() {
    VXCriticalSectionLock lock(&m_csSessions);
    return m_sessions.size();
  }
};

// The catalogue of the fixture's rows, opened read-only as a served copy is.
class SessionMemoryCatalogue {
 public:
  SessionMemoryCatalogue() : path_(dir.Win(u"large.rkd5")) {
    log_.Open(dir.Win(u"engine.log"), 1);
    CRKSQLite db;
    EXPECT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
    EXPECT_TRUE(testsupport::WriteCatalogFixture(db, kSessionMemoryFiles, 100));
    VXSettingsStore settings;
    EXPECT_TRUE(settings.Attach(&db, u"dbset"));
    settings.Close();
    db.Close();
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), 1, true, true, true, 10), 0);
    engine_->Catalog().Open();
    EXPECT_TRUE(engine_->Settings()->Attach(&engine_->DB(), u"dbset"));
  }
  CRKEngine5& Engine() { return *engine_; }
  const std::u16string& Path() const { return path_; }

  testsupport::TestFolder dir;

 private:
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

struct SessionMemoryClient {
  explicit SessionMemoryClient(std::string server) : base(std::move(server)) {}

  std::string base, token, failure;

  bool LogIn(int index) {
    const std::string form = "id=load" + std::to_string(index / testsupport::kLoadAppsPerUser) +
                             "&password=pw&appid=app" + std::to_string(index % testsupport::kLoadAppsPerUser);
    const testsupport::LoadReply reply = testsupport::LoadRequest(base + "/v1/authenticate", &form);
    token = testsupport::LoadMember(reply.json, "auth_token");
    if (token.empty()) failure = "log-in " + std::to_string(index) + ": status " + std::to_string(reply.status);
    return !token.empty();
  }
  // One page of the whole catalogue sorted by name; false when it is not a full page.
  bool List(int page) {
    const testsupport::LoadReply reply =
        testsupport::LoadRequest(base + "/v1/files?fields=id,name&sortby=filename&page=" + std::to_string(page) +
                                     "&pagesize=100&auth_token=" + token,
                                 nullptr);
    for (const auto& [key, value] : reply.json.Members())
      if (key == "files" && value.Elements().size() == 100) return true;
    failure = "page " + std::to_string(page) + ": status " + std::to_string(reply.status);
    return false;
  }
  bool LogOff() {
    const std::string form = "auth_token=" + token;
    const int status = testsupport::LoadRequest(base + "/v1/logoff", &form).status;
    if (status != 200 && status != 204) failure = "log-off: status " + std::to_string(status);
    return status == 200 || status == 204;
  }
};

TEST(SessionMemoryOverHttp, AHundredSessionsListingALargeCatalogueKeepLittleAndGiveItAllBack) {
  if (!testsupport::InFreshProcess()) return;
  SessionMemoryCatalogue catalogue;
  testsupport::TestFolder& dir = catalogue.dir;
  const std::string share = dir.Posix("share");
  ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
  std::filesystem::create_directories(share + "/Quelltar/Velmora/RKWS/resources/json");
  dir.Write("share/Quelltar/Velmora/RKWS/resources/json/schema.json", "{}");
  std::filesystem::create_directories(dir.Posix("root"));
  CTZLLogfile log;
  log.Open(dir.Win(u"service.log"), 1);
  COrvidaWebServicesCW::AnyPlainPortForTesting anyPort;
  SessionMemoryService service(&log, &catalogue.Engine(), COrvidaWebServices::EEnvironment{});
  COrvidaWebServices::SSettings settings;
  settings.ListenAddress = u"127.0.0.1";
  settings.Port = 0;
  settings.MaxConnections = kSessionMemoryClients + 8;
  settings.LogLevel = 1;
  settings.SessionTimeout = 600;
  settings.StorageUserLimit = 0;
  settings.DBFileName = CString(catalogue.Path().c_str());
  settings.DBReadOnly = true;
  settings.StorageDBFileName = CString(dir.Win(u"storage.rkws").c_str());
  settings.DocumentRoot = CString(dir.Win(u"root").c_str());
  testsupport::WebServiceUsers::Add(settings);
  testsupport::AddLoadUsers(settings);
  ASSERT_TRUE(service.Start(settings));
  int port = 0;
  for (const auto& listener : service.Listeners())
    if (!listener.TLS) port = listener.Port;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  // The first listing makes what every session shares; the level after it is the one sessions return to.
  // The orders sorted ahead behind the start are part of that level, and their sorts' lists are not.
  ASSERT_TRUE(testsupport::Eventually([&] { return service.SortOrdersReady(); }));
  SessionMemoryClient first(base);
  ASSERT_TRUE(first.LogIn(0) && first.List(0) && first.LogOff()) << first.failure;
  const size_t before = SessionMemoryResident();

  std::vector<SessionMemoryClient> clients(kSessionMemorySessions, SessionMemoryClient(base));
  // The highest level while they list: what a request takes is given back,
  // but a copy of the whole list per request would show here.
  std::atomic<bool> listing{true};
  std::atomic<size_t> peak{before};
  std::thread sampler([&] {
    while (listing.load()) {
      const size_t now = SessionMemoryResident();
      if (now > peak.load()) peak.store(now);
      std::this_thread::yield();
    }
  });
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kSessionMemoryClients; ++t)
    threads.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < kSessionMemorySessions;)
        if (clients[i].LogIn(i)) clients[i].List(i * 7 % 1000);
    });
  for (std::thread& thread : threads) thread.join();
  listing.store(false);
  sampler.join();
  for (const SessionMemoryClient& client : clients) ASSERT_EQ(client.failure, "");
  ASSERT_EQ(service.SessionCount(), static_cast<size_t>(kSessionMemorySessions));
  const size_t open = SessionMemoryResident();
  // A copy of the list of all files for each session would be 4 bytes a file a session.
  const size_t copies = static_cast<size_t>(kSessionMemorySessions) * kSessionMemoryFiles * 4;
  EXPECT_LT(peak.load(), before + copies / 4) << "before " << before << ", at most while listing " << peak.load();
  EXPECT_LT(open, before + copies / 4) << "before " << before << ", with the sessions open " << open;

  // Half log off; the other half pass their time-out at the monitor's next sweep.
  for (int i = 0; i < kSessionMemorySessions / 2; ++i) ASSERT_TRUE(clients[i].LogOff()) << clients[i].failure;
  CRKWSSessionDelegate& monitor = service.SessionMonitor();
  monitor.SetNowForTesting(COleDateTime::GetCurrentTime() + COleDateTimeSpan(0, 0, 11, 0));
  const ULONG sweeps = monitor.SweepsForTesting();
  monitor.SweepNowForTesting();
  ASSERT_TRUE(testsupport::Eventually([&] { return monitor.SweepsForTesting() > sweeps; }));
  EXPECT_EQ(service.SessionCount(), 0u);
  const size_t after = SessionMemoryResident();
  EXPECT_LT(after, before + before / 10) << "before " << before << ", with the sessions open " << open
                                         << ", after they ended " << after;
  service.Stop();
}

}  // namespace
