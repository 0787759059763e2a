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

#include <chrono>
#include <string>

#include "LocalServerBench.h"
#include "TestApartment.h"
#include "TestProbe.h"

namespace {

void BM_LocalServerAgainstInProcess(benchmark::State& state) {
  localserverbench::Session session(CLSID_Probe, u"Probe Class");
  if (!session.Ready()) {
    state.SkipWithError("the probe class is not registered");
    return;
  }
  TestApartment apartment;
  auto* factory = new CTestProbeFactory;
  _com_ptr_t<IClassFactory> kept(factory);
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(CLSID_Probe, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    state.SkipWithError("no class object");
    return;
  }
  const long calls = localserverbench::Calls();
  double remoteMs = 0, localMs = 0, socketMs = 0;
  for (auto _ : state) {
    std::string failure;
    remoteMs = session.ToolRounds(calls, {"Probe", "Count"}, &failure);
    if (remoteMs < 0) {
      state.SkipWithError(failure.c_str());
      break;
    }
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
    socketMs = localserverbench::SocketTrips(calls);
  }
  localserverbench::ReportCounters(state, remoteMs, localMs, socketMs);
  CoRevokeClassObject(cookie);
}
BENCHMARK(BM_LocalServerAgainstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
