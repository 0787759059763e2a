// The web engine's module: a process whose GUI runs maps none of the
// engine's libraries until it makes its first browser view, which opens the
// module; the program's scheme, made known to the engine only then (after
// the toolkit's application exists), still gives the view's documents their
// own origin, and with it the external object; the engine's start and fifty
// views coming and going add no variable to the process while another
// thread reads the time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/MappedLibraries.h"
#include "win32/OleDateTime.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"

namespace uiwebtest {
namespace {

// The host's object: echo (id 1) answers "echoed " and its argument's text.
class EchoHost final : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1 || std::u16string(names[0]) != u"echo") return DISP_E_UNKNOWNNAME;
    *ids = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    const CString given = params->cArgs == 1 ? params->rgvarg[0].ToString() : CString(u"?");
    *result = VARIANT(CString(u"echoed ") + given);
    return S_OK;
  }
};

const char kModulePage[] = R"(<html><body><script>
function moduleOrigin() { return location.origin; }
function moduleCallHost() { return window.external.echo('x'); }
</script></body></html>)";

TEST_F(WebViewProcess, TheEngineLoadsWithTheFirstViewAndStillGivesTheProgramsDocumentsTheirOrigin) {
  if (!StartWebViewProcess()) return;
  for (const char* library : {"liborvuiwebengine.so", "libQt6WebEngineCore.so"}) {
    SCOPED_TRACE(library);
    EXPECT_FALSE(testsupport::LibraryMapped(library));
  }
  EchoHost* host = new EchoHost();
  host->AddRef();
  {
    ProbeFrame frame;
    frame.view.external = host;
    for (const char* library : {"liborvuiwebengine.so", "libQt6WebEngineCore.so"}) {
      SCOPED_TRACE(library);
      EXPECT_TRUE(testsupport::LibraryMapped(library));
    }
    LoadTextThroughStream(frame.view, kModulePage);
    ASSERT_TRUE(frame.view.WaitFor("complete about:blank"));
    VARIANT origin;
    ASSERT_EQ(ScriptCall(frame.view, u"moduleOrigin", {}, &origin), S_OK);
    // A scheme the engine did not know would give the document no origin ("null").
    EXPECT_EQ(ScriptValueText(origin).rfind("string orvida-doc://", 0), 0u) << ScriptValueText(origin);
    VARIANT echoed;
    ASSERT_EQ(ScriptCall(frame.view, u"moduleCallHost", {}, &echoed), S_OK);
    EXPECT_EQ(ScriptValueText(echoed), "string echoed x");
  }
  host->Release();
}

// The process's variables as they stand, and the array that holds them.
std::vector<std::string> ModuleTestsEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.push_back(*entry);
  entries.push_back(std::to_string(reinterpret_cast<uintptr_t>(environ)));
  return entries;
}

// The engine starts, and its views come and go, while another thread stamps
// the time as the folder monitor does: the start adds no variable and moves
// no array of them (a setenv of a new name then frees the array under the
// other threads' getenv), and the time is read throughout.
TEST_F(WebViewProcess, ViewsComeAndGoWhileAnotherThreadReadsTheTimeAndNoVariableChanges) {
  if (!StartWebViewProcess()) return;
  const std::vector<std::string> before = ModuleTestsEnvironment();
  std::atomic<bool> stop{false};
  std::atomic<long> readings{0};
  std::thread monitor([&] {
    while (!stop.load()) {
      if (COleDateTime::GetCurrentTime().GetStatus() == COleDateTime::valid) readings.fetch_add(1);
    }
  });
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    ProbeFrame frame;
    LoadTextThroughStream(frame.view, kModulePage);
    const bool complete = frame.view.WaitFor("complete about:blank");
    EXPECT_TRUE(complete);
    EXPECT_EQ(ModuleTestsEnvironment(), before);
    if (!complete) break;  // the monitor still stops below
  }
  stop = true;
  monitor.join();
  EXPECT_GT(readings.load(), 0);
}

}  // namespace
}  // namespace uiwebtest
