// Calls from another process: the test process serves the probe class, a
// client program of the tests' own reaches it through the user's socket.
#include "com/LocalServer.h"
#include "com/MessageFilter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "TestApartment.h"
#include "TestProbe.h"
#include "com/TypeInfo.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

namespace {

std::string TestGuidText(REFGUID guid) {
  char16_t text[40];
  StringFromGUID2(guid, text, 40);
  return std::string(text, text + 38);
}

class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = m_folder.Posix("home");
    m_runtime = m_folder.Posix("run");
    std::filesystem::create_directories(m_home + "/data/orvida");
    std::filesystem::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    plat::com::SetClassRegistryPathForTesting(m_home + "/data/orvida/classes.reg");
    plat::com::SetLocalServerFolderForTesting(m_runtime + "/orvida-com");
    _com_ptr_t<ITypeLib> lib;
    ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib, u"/opt/orvida/com_tests", nullptr), S_OK);
    plat::com::ClassRegistry registry;
    registry.Load();
    for (REFCLSID clsid : {CLSID_Probe, CLSID_Widget})
      registry.SetValue(u"CLSID\\" + Text(clsid) + u"\\LocalServer32", u"", u"/opt/orvida/com_tests");
    ASSERT_EQ(registry.Save(), S_OK);
    m_base = TheProbeState().live.load();
    {
      std::lock_guard<std::mutex> guard(TheProbeState().lock);
      TheProbeState().letGo = false;
    }
    m_apartment = std::make_unique<TestApartment>();
    auto* factory = new CTestProbeFactory;
    factory->AddRef();
    ASSERT_EQ(CoRegisterClassObject(CLSID_Probe, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie), S_OK);
    factory->Release();
  }
  void TearDown() override {
    LetGo();
    CoRevokeClassObject(m_cookie);
    m_apartment.reset();
    plat::com::SetLocalServerFolderForTesting("");
    plat::com::SetClassRegistryPathForTesting("");
  }

  static std::u16string Text(REFGUID guid) {
    char16_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
  }
  static void LetGo() {
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    TheProbeState().letGo = true;
    TheProbeState().changed.notify_all();
  }

  std::unique_ptr<testsupport::ProgramChild> Client(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testsupport::OwnProgramFolder() + "/com_remote_client");
    auto env = testsupport::ProgramChild::IsolatedEnvironment(m_home, "/usr/share", m_runtime, m_folder.Posix(""), "");
    return std::make_unique<testsupport::ProgramChild>(arguments, env, m_folder.Posix("client" + std::to_string(++m_clients)));
  }
  // The child's "name=value" lines.
  static std::map<std::string, std::string> Lines(const testsupport::ProgramChild& child, const std::string& err) {
    std::map<std::string, std::string> lines;
    const std::string out = testsupport::FileBytes(err + ".out");
    size_t at = 0;
    while (at < out.size()) {
      const size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) lines[line.substr(0, eq)] = line.substr(eq + 1);
      at = end == std::string::npos ? out.size() : end + 1;
    }
    (void)child;
    return lines;
  }
  // A fire of the newest probe from the apartment's thread (with the call
  // limit given), what it told, and the connections left after it.
  struct Fired {
    HRESULT hr = E_POINTER;
    std::vector<plat::com::SinkFailure> failures;
    ULONG connections = 0;
    bool operator==(const Fired& o) const {
      return hr == o.hr && failures.size() == o.failures.size() && connections == o.connections;
    }
  };
  Fired FireOnApartment(LONG what, DWORD limit = 0, _com_ptr_t<CTestProbe> held = nullptr) {
    std::atomic<bool> done{false};
    Fired fired;
    m_apartment->Post([&] {
      _com_ptr_t<CTestProbe> probe = held ? held : Newest();
      plat::com::SetCallLimit(limit);
      if (probe) {
        fired.hr = probe->Fire(what, &fired.failures);
        fired.connections = probe->Connections();
      }
      plat::com::SetCallLimit(0);
      done = true;
    });
    EXPECT_TRUE(testsupport::Eventually([&] { return done.load(); }));
    return fired;
  }
  ULONG Connections() {
    std::atomic<ULONG> count{ULONG(-1)};
    std::atomic<bool> done{false};
    m_apartment->Post([&] {
      if (_com_ptr_t<CTestProbe> probe = Newest()) count = probe->Connections();
      done = true;
    });
    EXPECT_TRUE(testsupport::Eventually([&] { return done.load(); }));
    return count;
  }
  static _com_ptr_t<CTestProbe> Newest() {
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    return _com_ptr_t<CTestProbe>(TheProbeState().newest);
  }
  std::string OutPath() const { return m_folder.Posix("client" + std::to_string(m_clients)); }
  bool ClientSaid(const std::string& text) const {
    return testsupport::Eventually([&] { return testsupport::FileBytes(OutPath() + ".out").find(text) != std::string::npos; });
  }

  testsupport::TestFolder m_folder;
  std::string m_home, m_runtime;
  std::unique_ptr<TestApartment> m_apartment;
  DWORD m_cookie = 0;
  int m_base = 0;
  int m_clients = 0;
};

TEST_F(LocalServerTest, LateBoundCallsCarryEveryKindBothWays) {
  auto client = Client({"calls"});
  ASSERT_EQ(client->Wait(), 0) << client->Err();
  const auto lines = Lines(*client, OutPath());
  const std::pair<const char*, const char*> expected[] = {
      {"create", "00000000"},
      {"echo.i4", "same"}, {"echo.i2", "same"}, {"echo.ui8", "same"}, {"echo.r8", "same"},
      {"echo.bool", "same"}, {"echo.text", "same"}, {"echo.empty-text", "same"}, {"echo.date", "same"},
      {"echo.cy", "same"}, {"echo.error", "same"}, {"echo.null", "same"}, {"echo.empty", "same"},
      {"echo.longs", "same"}, {"echo.texts", "same"}, {"echo.mixed", "same"},
      {"echo.none", "same"},
      // Out values by reference come back into the caller's variables.
      {"split", "00000000,head,8"},
      {"fill", "00000000,0|1|2"},
      // The error information the member set reaches the caller's thread.
      {"fail", "80004005,broken here,46000"},
      {"count", "00000000,5"},
      // The probe's own object came home as itself; the client's object was called back in the client.
      {"identify", "1,42"},
      // IDispatch and the container; the dual interface's id and an unanswered one are refused.
      {"qi", "00000000,80004002,00000000,80004002"},
      {"names", "80020006"},
      {"unregistered", "80040154"},
      {"unserved", "80080005"},
  };
  for (const auto& [name, value] : expected) {
    auto it = lines.find(name);
    ASSERT_NE(it, lines.end()) << name << "\n" << client->Err();
    EXPECT_EQ(it->second, value) << name;
  }
  // Every member ran on the apartment's thread.
  EXPECT_EQ(TheProbeState().lastThread.load(), m_apartment->Id());
  // The client has gone: nothing is held for it any more.
  EXPECT_TRUE(testsupport::Eventually([&] { return TheProbeState().live.load() == m_base; }));
  EXPECT_EQ(plat::com::HeldForOtherProcessesForTesting(), 0u);
}

TEST_F(LocalServerTest, AClientKilledMidCallLeavesNothingHeld) {
  auto client = Client({"hold"});
  ASSERT_TRUE(ClientSaid("holding=00000000")) << client->Err();
  ASSERT_TRUE(testsupport::Eventually([] {
    std::lock_guard<std::mutex> guard(TheProbeState().lock);
    return TheProbeState().holding;
  }));
  EXPECT_EQ(TheProbeState().live.load(), m_base + 3);
  client->Signal(SIGKILL);
  client->Wait();
  LetGo();
  // The three objects it made go with its connection, on the apartment's thread.
  EXPECT_TRUE(testsupport::Eventually([&] { return TheProbeState().live.load() == m_base; }));
  EXPECT_EQ(plat::com::HeldForOtherProcessesForTesting(), 0u);
}

// The wait of an outgoing call: the thread's own limit, else its message
// filter's delay (the program's busy time-out), else the default.
TEST(LocalServerCallLimit, TheLimitIsTheThreadsOwnElseItsFiltersDelay) {
  std::thread([] {
    EXPECT_EQ(plat::com::GetCallLimit(), plat::com::kDefaultCallLimit);
    COleMessageFilter filter;
    filter.Register();
    filter.SetMessagePendingDelay(1234);
    EXPECT_EQ(plat::com::GetCallLimit(), 1234u);
    plat::com::SetCallLimit(300);
    EXPECT_EQ(plat::com::GetCallLimit(), 300u);
    plat::com::SetCallLimit(0);
    filter.Revoke();
    EXPECT_EQ(plat::com::GetCallLimit(), plat::com::kDefaultCallLimit);
  }).join();
}

TEST_F(LocalServerTest, ASinkThatNeverAnswersHoldsTheApartmentOnlyForItsLimit) {
  auto client = Client({"silent-sink"});
  ASSERT_TRUE(ClientSaid("advised=00000000")) << client->Err();
  // The probe the client made fires from the apartment's thread, with a short limit.
  std::atomic<bool> done{false};
  HRESULT fired = S_OK;
  std::chrono::steady_clock::duration took{};
  m_apartment->Post([&] {
    CTestProbe* probe = nullptr;
    {
      std::lock_guard<std::mutex> guard(TheProbeState().lock);
      probe = TheProbeState().newest;
      if (probe) probe->AddRef();
    }
    plat::com::SetCallLimit(300);
    const auto start = std::chrono::steady_clock::now();
    fired = probe ? probe->Fire(1) : E_POINTER;
    took = std::chrono::steady_clock::now() - start;
    plat::com::SetCallLimit(0);
    if (probe) probe->Release();
    done = true;
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return done.load(); }));
  EXPECT_EQ(fired, RPC_E_CALL_REJECTED);
  EXPECT_TRUE(ClientSaid("sink=called"));
  // Given up at its limit, well before the default minute.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(20));
  // The sink that did not answer was disconnected: the next fire calls nobody.
  EXPECT_EQ(FireOnApartment(2), (Fired{S_OK, {}, 0}));
}

// A client that goes while its sink is connected: its connection is
// dropped at once, before any fire, and the next fire calls nobody and
// returns at once.
TEST_F(LocalServerTest, AClientThatGoesHasItsSinkDroppedWithoutWaitingForAFire) {
  auto client = Client({"silent-sink"});
  ASSERT_TRUE(ClientSaid("advised=00000000")) << client->Err();
  // The probe is the client's: held here, it outlives the client's connection.
  _com_ptr_t<CTestProbe> probe;
  std::atomic<bool> taken{false};
  m_apartment->Post([&] {
    probe = Newest();
    taken = true;
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return taken.load(); }));
  ASSERT_TRUE(probe);
  auto sinks = [&] {
    std::atomic<size_t> count{size_t(-1)};
    std::atomic<bool> counted{false};
    m_apartment->Post([&] {
      count = probe->Sinks();
      counted = true;
    });
    EXPECT_TRUE(testsupport::Eventually([&] { return counted.load(); }));
    return count.load();
  };
  ASSERT_EQ(sinks(), 1u);
  client->Signal(SIGKILL);
  client->Wait();
  EXPECT_TRUE(testsupport::Eventually([&] { return sinks() == 0u; }));
  // The limit is the default minute: a fire that waited would fail the test by its bound.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FireOnApartment(3, 0, probe), (Fired{S_OK, {}, 0}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  m_apartment->Post([&] { probe = nullptr; });
  EXPECT_TRUE(testsupport::Eventually([&] { return TheProbeState().live.load() == m_base; }));
}

TEST_F(LocalServerTest, ASinkThatCallsBackDoesNotDeadlock) {
  auto client = Client({"callback-sink"});
  ASSERT_EQ(client->Wait(), 0) << client->Err();
  const auto lines = Lines(*client, OutPath());
  ASSERT_EQ(lines.count("fired"), 1u) << client->Err();
  // The fire answered S_OK; the sink saw 7 and read the probe's count while the fire waited.
  EXPECT_EQ(lines.at("fired"), "00000000,00000000,seen=7,counted=3") << client->Err() << testsupport::FileBytes(OutPath() + ".out");
}

TEST_F(LocalServerTest, CallsAfterTheApartmentEndedAreRefused) {
  const std::string go = m_folder.Posix("go");
  auto client = Client({"late", go});
  ASSERT_TRUE(ClientSaid("created=00000000")) << client->Err();
  // The apartment's thread ends (as the program's does at shutdown) while the client still holds its probe.
  m_apartment.reset();
  std::ofstream(go).put('x');
  ASSERT_EQ(client->Wait(), 0) << client->Err();
  EXPECT_EQ(Lines(*client, OutPath())["count"], "80080008");
  // What the client held is still given back.
  EXPECT_TRUE(testsupport::Eventually([&] { return TheProbeState().live.load() == m_base; }));
}

TEST_F(LocalServerTest, AnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs a test run as root (setuid)";
  // Open the way to the socket itself, so that the peer's credentials are what refuses.
  for (const std::string& path : {m_folder.Posix(""), m_runtime, m_runtime + "/orvida-com"}) ::chmod(path.c_str(), 0711);
  for (const auto& entry : std::filesystem::directory_iterator(m_runtime + "/orvida-com"))
    ::chmod(entry.path().c_str(), 0777);
  for (const std::string& path : {m_folder.Posix(""), m_home, m_home + "/data", m_home + "/data/orvida"})
    ::chmod(path.c_str(), 0755);
  ::chmod((m_home + "/data/orvida/classes.reg").c_str(), 0644);
  auto client = Client({"as-user", "65534", m_runtime + "/orvida-com/" + TestGuidText(CLSID_Probe)});
  ASSERT_EQ(client->Wait(), 0) << client->Err();
  const auto lines = Lines(*client, OutPath());
  // Its own side refuses a socket folder that is not its user's ...
  EXPECT_EQ(lines.at("create"), "80070005") << client->Err();
  // ... and the server closes a connection of another user without a word.
  EXPECT_EQ(lines.at("raw"), "closed") << client->Err();
  EXPECT_EQ(TheProbeState().live.load(), m_base);
}

// What a server that ended without withdrawing left is swept away when
// another one starts listening; a live server's entries stay.
TEST(LocalServerFolderTest, LeftoversOfEndedServersAreSwept) {
  testsupport::TestFolder folder;
  const std::string run = folder.Posix("run");
  std::filesystem::create_directories(run);
  ::chmod(run.c_str(), 0700);
  const std::string gone = run + "/server-4194303";  // a process id no process has
  const std::string alive = run + "/server-" + std::to_string(::getppid());
  for (const std::string& path : {gone, alive}) std::ofstream(path).put('x');
  ASSERT_EQ(::symlink("server-4194303", (run + "/{00000000-0000-0000-0000-000000000001}").c_str()), 0);
  ASSERT_EQ(::symlink(("server-" + std::to_string(::getppid())).c_str(), (run + "/{00000000-0000-0000-0000-000000000002}").c_str()), 0);
  plat::com::SetLocalServerFolderForTesting(run);
  auto* factory = new CTestProbeFactory;
  _com_ptr_t<IClassFactory> kept(factory);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Probe, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::is_symlink(run + "/{00000000-0000-0000-0000-000000000001}", ec));
  EXPECT_TRUE(std::filesystem::exists(alive));
  EXPECT_TRUE(std::filesystem::is_symlink(run + "/{00000000-0000-0000-0000-000000000002}"));
  EXPECT_TRUE(std::filesystem::is_symlink(run + "/" + std::string(TestGuidText(CLSID_Probe))));
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // Withdrawn with its registration.
  EXPECT_FALSE(std::filesystem::is_symlink(run + "/" + std::string(TestGuidText(CLSID_Probe)), ec));
  plat::com::SetLocalServerFolderForTesting("");
}

}  // namespace
