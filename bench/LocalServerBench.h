#pragma once
// What the benchmarks of calls from another process share: a private
// registry and runtime folder of the run's own with the class the run
// serves, the client tool's timed rounds, and the floor of any call between
// two parties (round trips of a 64-byte message over a Unix-domain socket
// pair to a thread that sends each back).
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "com/ClassRegistry.h"
#include "com/LocalServer.h"
#include "com/TypeInfo.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

namespace localserverbench {

// ORVIDA_COM_REMOTE_CALLS, 10,000 by default.
inline long Calls() {
  const char* text = std::getenv("ORVIDA_COM_REMOTE_CALLS");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? n : 10000;
}

// Round trips of 64 bytes to a thread that echoes them, in milliseconds.
inline double SocketTrips(long trips) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  std::thread echo([&] {
    char buffer[64];
    for (long i = 0; i < trips; ++i) {
      if (::recv(pair[1], buffer, sizeof buffer, MSG_WAITALL) != ssize_t(sizeof buffer)) break;
      if (::send(pair[1], buffer, sizeof buffer, 0) != ssize_t(sizeof buffer)) break;
    }
  });
  char buffer[64] = {};
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < trips; ++i) {
    if (::send(pair[0], buffer, sizeof buffer, 0) != ssize_t(sizeof buffer)) break;
    if (::recv(pair[0], buffer, sizeof buffer, MSG_WAITALL) != ssize_t(sizeof buffer)) break;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  echo.join();
  ::close(pair[0]);
  ::close(pair[1]);
  return ms;
}

// The three timings and the call's ratios to the in-process and the socket
// anchors, as the run's counters.
inline void ReportCounters(benchmark::State& state, double remoteMs, double localMs, double socketMs) {
  state.counters["remote_ms"] = remoteMs;
  state.counters["local_ms"] = localMs;
  state.counters["socket_ms"] = socketMs;
  state.counters["ratio"] = localMs > 0 ? remoteMs / localMs : 0;
  state.counters["ratio_socket"] = socketMs > 0 ? remoteMs / socketMs : 0;
}

// The run's registry and runtime folder with the class entered under its
// name and the program's type library registered; withdrawn when it goes.
class Session {
 public:
  Session(REFCLSID clsid, const char16_t* className) {
    std::filesystem::create_directories(home_ + "/data/orvida");
    std::filesystem::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    plat::com::SetClassRegistryPathForTesting(home_ + "/data/orvida/classes.reg");
    plat::com::SetLocalServerFolderForTesting(runtime_ + "/orvida-com");
    plat::com::ClassRegistry registry;
    registry.Load();
    char16_t text[40];
    StringFromGUID2(clsid, text, 40);
    registry.SetValue(u"CLSID\\" + std::u16string(text), u"", className);
    registry.SetValue(u"CLSID\\" + std::u16string(text) + u"\\LocalServer32", u"", u"/bench");
    _com_ptr_t<ITypeLib> lib;
    ready_ = registry.Save() == S_OK && SUCCEEDED(plat::com::LoadTypeLibFromModule(nullptr, &lib)) &&
             SUCCEEDED(RegisterTypeLib(lib, u"/bench", nullptr));
  }
  ~Session() {
    plat::com::SetLocalServerFolderForTesting("");
    plat::com::SetClassRegistryPathForTesting("");
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool Ready() const { return ready_; }
  const testsupport::TestFolder& Folder() const { return folder_; }

  // orvida-automate's rounds of the calls against the served class: the
  // milliseconds it tells, or a negative number with the tool's error.
  double ToolRounds(long rounds, const std::vector<std::string>& classAndCalls, std::string* failure) {
    std::vector<std::string> arguments{testsupport::OwnProgramFolder() + "/orvida-automate", "--repeat",
                                       std::to_string(rounds)};
    arguments.insert(arguments.end(), classAndCalls.begin(), classAndCalls.end());
    testsupport::ProgramChild tool(
        arguments, testsupport::ProgramChild::IsolatedEnvironment(home_, "/usr/share", runtime_, folder_.Posix(""), ""),
        folder_.Posix("tool"));
    if (tool.Wait() != 0) {
      *failure = "the tool failed: " + tool.Err();
      return -1;
    }
    const std::string said = tool.Err();
    const size_t in = said.find(" calls in ");
    return in == std::string::npos ? 0 : std::atof(said.c_str() + in + 10);
  }

 private:
  testsupport::TestFolder folder_;
  std::string home_ = folder_.Posix("home"), runtime_ = folder_.Posix("run");
  bool ready_ = false;
};

}  // namespace localserverbench
