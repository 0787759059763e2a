// Late-bound calls from another process through the local server against
// the same calls in this process, in the same run.
//
// BM_LocalServerAgainstInProcess: this process serves the tests' probe class
// on its socket (its apartment a thread of its own); orvida-automate, started
// beside the benchmark, creates a probe and runs ORVIDA_COM_REMOTE_CALLS
// (10,000 by default) Invokes of the property get Count, its dispatch id
// asked once, and tells how long the calls took. The anchor is the same
// number of Invokes of Count on a probe of this process through IDispatch.
// A second anchor is the floor of any call between two parties: the same
// number of round trips of a 64-byte message over a Unix-domain socket pair
// to a thread that sends each back.
// Counters: ratio (remote / in-process; goal: at most 50), ratio_socket
// (remote / the socket round trips), remote_ms, local_ms, socket_ms.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "TestApartment.h"
#include "TestProbe.h"
#include "com/TypeInfo.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

namespace {

long LocalServerBenchCalls() {
  const char* text = std::getenv("ORVIDA_COM_REMOTE_CALLS");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? n : 10000;
}

// Round trips of 64 bytes to a thread that echoes them, in milliseconds.
double LocalServerBenchSocketTrips(long trips) {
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

void BM_LocalServerAgainstInProcess(benchmark::State& state) {
  testsupport::TestFolder folder;
  const std::string home = folder.Posix("home"), runtime = folder.Posix("run");
  std::filesystem::create_directories(home + "/data/orvida");
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  plat::com::SetClassRegistryPathForTesting(home + "/data/orvida/classes.reg");
  plat::com::SetLocalServerFolderForTesting(runtime + "/orvida-com");
  {
    plat::com::ClassRegistry registry;
    registry.Load();
    char16_t clsid[40];
    StringFromGUID2(CLSID_Probe, clsid, 40);
    registry.SetValue(u"CLSID\\" + std::u16string(clsid), u"", u"Probe Class");
    registry.SetValue(u"CLSID\\" + std::u16string(clsid) + u"\\LocalServer32", u"", u"/bench");
    _com_ptr_t<ITypeLib> lib;
    if (registry.Save() != S_OK || FAILED(plat::com::LoadTypeLibFromModule(nullptr, &lib)) ||
        FAILED(RegisterTypeLib(lib, u"/bench", nullptr))) {
      state.SkipWithError("the probe class is not registered");
      return;
    }
  }
  TestApartment apartment;
  auto* factory = new CTestProbeFactory;
  _com_ptr_t<IClassFactory> kept(factory);
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(CLSID_Probe, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    state.SkipWithError("no class object");
    return;
  }
  const long calls = LocalServerBenchCalls();
  double remoteMs = 0, localMs = 0, socketMs = 0;
  for (auto _ : state) {
    const std::string err = folder.Posix("tool");
    testsupport::ProgramChild tool(
        {testsupport::OwnProgramFolder() + "/orvida-automate", "--repeat", std::to_string(calls), "Probe", "Count"},
        testsupport::ProgramChild::IsolatedEnvironment(home, "/usr/share", runtime, folder.Posix(""), ""), err);
    if (tool.Wait() != 0) {
      state.SkipWithError(("the tool failed: " + tool.Err()).c_str());
      break;
    }
    const std::string said = tool.Err();
    const size_t in = said.find(" calls in ");
    remoteMs = in == std::string::npos ? 0 : std::atof(said.c_str() + in + 10);
    // The anchor: the same Invokes on a probe of this process.
    _com_ptr_t<IDispatch> probe;
    probe.Attach(static_cast<IDispatch*>(static_cast<IProbe*>(new CTestProbe)));
    probe->AddRef();
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Count")};
    DISPID id = 0;
    probe->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
    DISPPARAMS none;
    VARIANT result;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
      probe->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result);
    localMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    socketMs = LocalServerBenchSocketTrips(calls);
  }
  state.counters["remote_ms"] = remoteMs;
  state.counters["local_ms"] = localMs;
  state.counters["socket_ms"] = socketMs;
  state.counters["ratio"] = localMs > 0 ? remoteMs / localMs : 0;
  state.counters["ratio_socket"] = socketMs > 0 ? remoteMs / socketMs : 0;
  CoRevokeClassObject(cookie);
  plat::com::SetLocalServerFolderForTesting("");
  plat::com::SetClassRegistryPathForTesting("");
}
BENCHMARK(BM_LocalServerAgainstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
