// Late-bound calls through the dual dispatch implementation against the same
// members called through their C++ interface, in the same iteration.
//
// BM_LateBoundAgainstDirect: GetIDsOfNames once for each member, then
// ORVIDA_COM_BENCH_CALLS rounds (1,000,000 by default) of Invoke of the
// property get Name (a BSTR into the result) and of Describe with its three
// optional arguments omitted (each arrives as VT_ERROR); the anchor is the
// same rounds of get_Name and Describe through IWidget, freeing the BSTRs.
// Counters: ratio (late-bound / direct; goal: at most 10), late_ms and
// direct_ms (one run of all rounds each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "com/ClassRegistry.h"
#include "platform/com/tests/dispatch/TestWidget.h"
#include "testsupport/TestFolder.h"

namespace {

long ComBenchCalls() {
  const char* text = std::getenv("ORVIDA_COM_BENCH_CALLS");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? n : 1000000;
}

void BM_LateBoundAgainstDirect(benchmark::State& state) {
  testsupport::TestFolder folder;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<ITypeLib> lib;
  if (FAILED(plat::com::LoadTypeLibFromModule(nullptr, &lib)) || FAILED(RegisterTypeLib(lib, u"/bench", nullptr))) {
    state.SkipWithError("the library is not registered");
    return;
  }
  _com_ptr_t<IWidget> widget(new CTestWidget);
  IDispatch* dispatch = widget;
  LPOLESTR nameName[] = {const_cast<LPOLESTR>(u"Name")};
  LPOLESTR describeName[] = {const_cast<LPOLESTR>(u"Describe")};
  DISPID nameId = 0, describeId = 0;
  if (FAILED(dispatch->GetIDsOfNames(IID_NULL, nameName, 1, 1033, &nameId)) ||
      FAILED(dispatch->GetIDsOfNames(IID_NULL, describeName, 1, 1033, &describeId))) {
    state.SkipWithError("no ids");
    return;
  }
  const long calls = ComBenchCalls();
  double lateMs = 0, directMs = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    DISPPARAMS none;
    VARIANT result;
    const auto lateStart = Clock::now();
    for (long i = 0; i < calls; ++i) {
      dispatch->Invoke(nameId, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
      dispatch->Invoke(describeId, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(result);
    const auto directStart = Clock::now();
    const VARIANT missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
    for (long i = 0; i < calls; ++i) {
      BSTR text = nullptr;
      widget->get_Name(&text);
      benchmark::DoNotOptimize(text);
      SysFreeString(text);
      widget->Describe(missing, missing, missing, &text);
      benchmark::DoNotOptimize(text);
      SysFreeString(text);
    }
    const auto end = Clock::now();
    lateMs = std::chrono::duration<double, std::milli>(directStart - lateStart).count();
    directMs = std::chrono::duration<double, std::milli>(end - directStart).count();
  }
  state.counters["late_ms"] = lateMs;
  state.counters["direct_ms"] = directMs;
  state.counters["ratio"] = directMs > 0 ? lateMs / directMs : 0;
  plat::com::SetClassRegistryPathForTesting("");
}
BENCHMARK(BM_LateBoundAgainstDirect)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
