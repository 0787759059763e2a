// A script's call of the running program from another process against the
// same call in the program, in the same run.
//
// BM_GlobalVariableFromAnotherProcess: this process is the program as far
// as the call goes (its application with its settings store and a number
// variable, the Application class served on its socket, its apartment a
// thread of its own); orvida-automate, started beside the benchmark,
// creates an Application and runs ORVIDA_COM_REMOTE_CALLS (10,000 by
// default) Invokes of GetGlobalVarNumber("counter", out value, True), its
// dispatch id asked once, and tells how long the calls took. The anchor is
// the same number of the same Invokes on the application's own object in
// this process; a second anchor is the floor of any call between two
// parties, as many round trips of 64 bytes over a Unix-domain socket pair.
// Counters: ratio (remote / in-process; goal: at most 50), ratio_socket
// (remote / the socket round trips), remote_ms, local_ms, socket_ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "LocalServerBench.h"
#include "Orvida.h"
#include "TestApartment.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/settings/AppVariables.h"

namespace {

void BM_GlobalVariableFromAnotherProcess(benchmark::State& state) {
  localserverbench::Session session(CLSID_Application, u"Application Class");
  if (!session.Ready()) {
    state.SkipWithError("the Application class is not registered");
    return;
  }
  COrvidaApp app;
  VXSettingsStore& store = *VXSettingsStore::Instance();
  if (!store.Open(session.Folder().Win(u"settings.vxs").c_str(), true, u"settings", true) ||
      !app.LoadAppVariablesForTesting()) {
    state.SkipWithError("no settings store");
    return;
  }
  SAppVariable counter;
  counter.strName = u"counter";
  counter.nType = SAppVariable::eTypeNumber;
  counter.nNumber = 41;
  app.GetAppVariables()->Variables() = {counter};
  app.GetAppVariables()->Store();
  app.CreateApplicationObjectForTesting();
  {
    TestApartment apartment;
    IClassFactory* factory = CApplication::MakeClassFactory();
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_Application, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
      factory->Release();
      state.SkipWithError("no class object");
      return;
    }
    const long calls = localserverbench::Calls();
    double remoteMs = 0, localMs = 0, socketMs = 0;
    for (auto _ : state) {
      std::string failure;
      remoteMs =
          session.ToolRounds(calls, {"Application", "GetGlobalVarNumber(\"counter\", &, true)"}, &failure);
      if (remoteMs < 0) {
        state.SkipWithError(failure.c_str());
        break;
      }
      // The anchor: the same Invokes, by the id asked once, on the program's own object.
      IDispatch* object = static_cast<IApplication*>(app.GetApplicationObject());
      LPOLESTR names[] = {const_cast<LPOLESTR>(u"GetGlobalVarNumber")};
      DISPID id = 0;
      object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
      _variant_t value;
      std::vector<VARIANT> args = {_variant_t(true), _variant_t::ByRef(VT_VARIANT, &value), _variant_t(u"counter")};
      DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
      VARIANT result;
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < calls; ++i) {
        value.Clear();
        object->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr);
      }
      benchmark::DoNotOptimize(result);
      localMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      socketMs = localserverbench::SocketTrips(calls);
    }
    localserverbench::ReportCounters(state, remoteMs, localMs, socketMs);
    CoRevokeClassObject(cookie);
    factory->Release();
  }
  app.ReleaseApplicationObjectForTesting();
  store.Close();
}
BENCHMARK(BM_GlobalVariableFromAnotherProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
