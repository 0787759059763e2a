// The scripting engine against the same work written in C++ over VARIANT
// values and IDispatch::Invoke, in the same run.
//
// BM_ScriptArithmetic: a script function runs 10,000,000 rounds of Long
// arithmetic (x = (x + i * 3) Mod 1000003) and 10,000,000 of Double
// arithmetic (d = d * 0.999999 + i / 2); the anchor does the same rounds in
// C++ on VARIANT values, each operation checking the kinds and the Long
// overflow as a VARIANT operation does. Goal: at most 15 times the anchor.
// BM_ScriptConcatenation: 100,000 concatenations, lines of 100 fragments
// (s = s & "ab"), against the same in C++ making a new VARIANT text each time.
// Goal: at most 3 times.
// BM_ScriptPropertyReads: 1,000,000 late-bound reads of the tests' widget's
// Count (the script's call site looks the name up once), against a C++ loop
// of IDispatch::Invoke with the id looked up once. Goal: at most 2 times.
// Counters: ratio (script / anchor), script_ms, anchor_ms (one run each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "com/ClassRegistry.h"
#include "platform/com/tests/dispatch/TestWidget.h"
#include "script/ScriptEngine.h"
#include "testsupport/TestFolder.h"

namespace {

using ScriptBenchClock = std::chrono::steady_clock;

// Give the earlier time point first: the result is b - a in fractional milliseconds, negative if
// the two are swapped.
double ScriptBenchMs(ScriptBenchClock::time_point a, ScriptBenchClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- the anchor's VARIANT operations: the kinds checked as an automation operation checks them
VARIANT ScriptBenchAdd(const VARIANT& a, const VARIANT& b) {
  // Two Longs stay Long. The sum is formed in 64 bits so that it can be range-checked before it is
  // narrowed: 2147483647 + 1 gives 2147483648 here and throws instead of wrapping.
  if (a.vt == VT_I4 && b.vt == VT_I4) {
    const long long r = static_cast<long long>(a.lVal) + b.lVal;
    if (r > 2147483647LL || r < -2147483648LL) throw _com_error(DISP_E_OVERFLOW);
    return VARIANT(static_cast<LONG>(r));
  }
  // An operand that is not VT_I4 is read through dblVal, so callers may pass only Long and Double
  // values. A single Double operand makes the whole sum Double.
  const double x = a.vt == VT_I4 ? a.lVal : a.dblVal, y = b.vt == VT_I4 ? b.lVal : b.dblVal;
  return VARIANT(x + y);
}
VARIANT ScriptBenchMul(const VARIANT& a, const VARIANT& b) {
  if (a.vt == VT_I4 && b.vt == VT_I4) {
    // The product of two 32-bit values always fits 64 bits, so the range check sees the exact
    // result: 65536 * 65536 = 4294967296 throws.
    const long long r = static_cast<long long>(a.lVal) * b.lVal;
    if (r > 2147483647LL || r < -2147483648LL) throw _com_error(DISP_E_OVERFLOW);
    return VARIANT(static_cast<LONG>(r));
  }
  const double x = a.vt == VT_I4 ? a.lVal : a.dblVal, y = b.vt == VT_I4 ? b.lVal : b.dblVal;
  return VARIANT(x * y);
}
// Both operands are read as Long without looking at vt; the caller passes a sum of Longs and a
// Long modulus. The result takes the sign of a, so -7 and 3 give -1.
VARIANT ScriptBenchMod(const VARIANT& a, const VARIANT& b) {
  if (b.lVal == 0) throw _com_error(DISP_E_OVERFLOW);
  return VARIANT(static_cast<LONG>(a.lVal % b.lVal));
}
// The quotient is Double even for two Longs, as with the script's / operator: 1 / 2 gives 0.5,
// where integer division would give 0. Zero is tested after the conversion, so one check covers
// both kinds.
VARIANT ScriptBenchDiv(const VARIANT& a, const VARIANT& b) {
  const double x = a.vt == VT_I4 ? a.lVal : a.dblVal, y = b.vt == VT_I4 ? b.lVal : b.dblVal;
  if (y == 0) throw _com_error(DISP_E_OVERFLOW);
  return VARIANT(x / y);
}

// Holds the loaded script module for one benchmark. Each benchmark builds it ahead of its timed
// loop, so loading the source is not part of script_ms.
struct ScriptBenchEngine {
  ScriptBenchEngine() {
    const std::u16string source =
        u"Function Longs(n)\r\nDim i, x\r\nx = 0\r\nFor i = 1 To n\r\nx = (x + i * 3) Mod 1000003\r\nNext\r\nLongs = "
        u"x\r\nEnd Function\r\n"
        u"Function Doubles(n)\r\nDim i, d\r\nd = 1.5\r\nFor i = 1 To n\r\nd = d * 0.999999 + i / 2\r\nNext\r\nDoubles "
        u"= d\r\nEnd Function\r\n"
        u"Function Lines(count, fragments)\r\nDim i, j, s, total\r\nFor i = 1 To count\r\ns = \"\"\r\nFor j = 1 To "
        u"fragments\r\n"
        u"s = s & \"ab\"\r\nNext\r\ntotal = total + Len(s)\r\nNext\r\nLines = total\r\nEnd Function\r\n"
        u"Function Reads(w, n)\r\nDim i, total\r\nFor i = 1 To n\r\ntotal = w.Count\r\nNext\r\nReads = total\r\nEnd "
        u"Function\r\n";
    ok = engine.LoadModuleText(CString(source), CString(u"bench.bas"), &module) == S_OK;
  }
  // The destructor body runs before the members are destroyed, so the module reference is given
  // back while the engine still exists.
  ~ScriptBenchEngine() {
    if (module) module->Release();
  }
  // Runs one script function by name. The name lookup happens on every call and so falls inside
  // the timed span, but only once per run of many rounds. Needs ok to be true, because module is
  // used without a null test.
  VARIANT Call(const char16_t* name, std::vector<VARIANT> args) {
    // GetIDsOfNames takes non-const strings, hence the writable copy of the name.
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    DISPID id = 0;
    module->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
    // DISPPARAMS lists arguments last to first: for Reads(w, n), rgvarg[0] is n and rgvarg[1] is
    // w. The vector must outlive Invoke, which sees only a pointer to its data.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    VARIANT result;
    EXCEPINFO excep;
    module->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, &excep, nullptr);
    return result;
  }
  plat::script::Engine engine;
  IDispatch* module = nullptr;
  bool ok = false;
};

void ScriptBenchReport(benchmark::State& state, double scriptMs, double anchorMs) {
  state.counters["script_ms"] = scriptMs;
  state.counters["anchor_ms"] = anchorMs;
  // An anchor time of zero reports a ratio of 0 rather than dividing by it.
  state.counters["ratio"] = anchorMs > 0 ? scriptMs / anchorMs : 0;
}

void BM_ScriptArithmetic(benchmark::State& state) {
  ScriptBenchEngine bench;
  if (!bench.ok) return state.SkipWithError("the script does not load");
  // No round overflows a Long: i * 3 reaches 30,000,000 and x stays below 1,000,003 after each
  // Mod.
  const LONG rounds = 10000000;
  double scriptMs = 0, anchorMs = 0;
  for (auto _ : state) {
    const auto s0 = ScriptBenchClock::now();
    VARIANT x = bench.Call(u"Longs", {VARIANT(rounds)});
    VARIANT d = bench.Call(u"Doubles", {VARIANT(rounds)});
    // This one reading ends the script's span and starts the anchor's.
    const auto s1 = ScriptBenchClock::now();
    VARIANT ax(LONG(0)), ad(1.5);
    const VARIANT three(LONG(3)), modulus(LONG(1000003)), scale(0.999999), two(LONG(2));
    // The counter is itself a VARIANT; raising lVal in place keeps its kind VT_I4, so Mul takes
    // the Long path.
    for (VARIANT i(LONG(1)); i.lVal <= rounds; ++i.lVal)
      ax = ScriptBenchMod(ScriptBenchAdd(ax, ScriptBenchMul(i, three)), modulus);
    for (VARIANT i(LONG(1)); i.lVal <= rounds; ++i.lVal)
      ad = ScriptBenchAdd(ScriptBenchMul(ad, scale), ScriptBenchDiv(i, two));
    const auto s2 = ScriptBenchClock::now();
    // The Long results must match exactly, the Double ones within a relative 1e-6. A mismatch
    // returns before any counter is set.
    if (x.lVal != ax.lVal || std::fabs(d.dblVal - ad.dblVal) > 1e-6 * std::fabs(ad.dblVal))
      return state.SkipWithError("the script and the anchor disagree");
    benchmark::DoNotOptimize(ax);
    benchmark::DoNotOptimize(ad);
    scriptMs = ScriptBenchMs(s0, s1);
    anchorMs = ScriptBenchMs(s1, s2);
  }
  ScriptBenchReport(state, scriptMs, anchorMs);
}
// One iteration is enough, since the rounds are inside the body; the times are assigned, not
// summed.
BENCHMARK(BM_ScriptArithmetic)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptConcatenation(benchmark::State& state) {
  ScriptBenchEngine bench;
  if (!bench.ok) return state.SkipWithError("the script does not load");
  // 1000 lines of 100 fragments make the 100,000 concatenations; both sides should total 1000 *
  // 200 = 200,000 characters.
  const LONG lines = 1000, fragments = 100;
  double scriptMs = 0, anchorMs = 0;
  for (auto _ : state) {
    const auto s0 = ScriptBenchClock::now();
    VARIANT total = bench.Call(u"Lines", {VARIANT(lines), VARIANT(fragments)});
    const auto s1 = ScriptBenchClock::now();
    LONG anchorTotal = 0;
    const VARIANT piece(u"ab");
    for (LONG i = 0; i < lines; ++i) {
      // Starting afresh on each line keeps the copied text at 200 characters or fewer.
      VARIANT s(u"");
      for (LONG j = 0; j < fragments; ++j) s = VARIANT(s.Text() + piece.Text());
      anchorTotal += s.Text().GetLength();
    }
    const auto s2 = ScriptBenchClock::now();
    // The kind is tested first, because lVal has a meaning only for VT_I4.
    if (total.vt != VT_I4 || total.lVal != anchorTotal)
      return state.SkipWithError("the script and the anchor disagree");
    scriptMs = ScriptBenchMs(s0, s1);
    anchorMs = ScriptBenchMs(s1, s2);
  }
  ScriptBenchReport(state, scriptMs, anchorMs);
}
BENCHMARK(BM_ScriptConcatenation)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptPropertyReads(benchmark::State& state) {
  testsupport::TestFolder folder;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<ITypeLib> lib;
  if (FAILED(plat::com::LoadTypeLibFromModule(nullptr, &lib)) || FAILED(RegisterTypeLib(lib, u"/bench", nullptr)))
    return state.SkipWithError("the library is not registered");
  ScriptBenchEngine bench;
  if (!bench.ok) return state.SkipWithError("the script does not load");
  _com_ptr_t<IWidget> widget(new CTestWidget);
  // A borrowed pointer, valid while widget holds the object.
  IDispatch* dispatch = widget;
  const LONG reads = 1000000;
  double scriptMs = 0, anchorMs = 0;
  for (auto _ : state) {
    const auto s0 = ScriptBenchClock::now();
    VARIANT total = bench.Call(u"Reads", {VARIANT(dispatch), VARIANT(reads)});
    const auto s1 = ScriptBenchClock::now();
    LPOLESTR countName[] = {const_cast<LPOLESTR>(u"Count")};
    DISPID countId = 0;
    // Looked up once, outside the loop, so the loop measures Invoke alone.
    dispatch->GetIDsOfNames(IID_NULL, countName, 1, 1033, &countId);
    DISPPARAMS none;
    VARIANT result;
    for (LONG i = 0; i < reads; ++i)
      dispatch->Invoke(countId, IID_NULL, 1033, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                       nullptr);
    const auto s2 = ScriptBenchClock::now();
    // Both sides keep the last value read, not a sum, so one Count is compared with another.
    if (total.vt != VT_I4 || total.lVal != result.lVal)
      return state.SkipWithError("the script and the anchor disagree");
    scriptMs = ScriptBenchMs(s0, s1);
    anchorMs = ScriptBenchMs(s1, s2);
  }
  ScriptBenchReport(state, scriptMs, anchorMs);
  plat::com::SetClassRegistryPathForTesting("");
}
BENCHMARK(BM_ScriptPropertyReads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
