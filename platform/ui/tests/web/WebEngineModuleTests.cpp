// The web engine's module: a process whose GUI runs maps none of the
// engine's libraries until it makes its first browser view, which opens the
// module; the program's scheme, made known to the engine only then (after
// the toolkit's application exists), still gives the view's documents their
// own origin, and with it the external object.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/MappedLibraries.h"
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

}  // namespace
}  // namespace uiwebtest
