// The page's window.external: its calls reach the host's IDispatch by the
// ids GetIDsOfNames gave, with their arguments in the dispatch order, and
// the page gets the result or the host's exception as a thrown error; only
// the view's own documents get it: a page of a second origin (an HTTP
// server of the test's on 127.0.0.1) reached by a link or loaded from its
// address has none and cannot reach the program's calls, while the same
// page loaded by the program as its own document has it; a frame of the
// document's own origin has it, a frame of another origin has none.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/HttpPeer.h"
#include "testsupport/TestFolder.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"

namespace uiwebtest {
namespace {

// The host's object: someMethod (id 7) answers with its arguments, fails
// (id 8) raises an exception; every call is recorded as "id: arguments".
class ExternalProbe final : public IDispatch {
 public:
  std::vector<std::string> calls;

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return E_INVALIDARG;
    const std::u16string name = names[0];
    *ids = name == u"someMethod" ? 7 : name == u"fails" ? 8 : DISPID_UNKNOWN;
    return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    std::string arguments;
    // The first argument comes last.
    for (UINT i = params->cArgs; i > 0; --i)
      arguments += (i < params->cArgs ? "," : "") + ScriptValueText(params->rgvarg[i - 1]);
    calls.push_back(std::to_string(id) + (flags == DISPATCH_METHOD ? ": " : " (not a method): ") + arguments);
    if (id == 8) {
      exception->bstrDescription = CString(u"the host refused");
      return DISP_E_EXCEPTION;
    }
    *result = VARIANT(CString(plat::FromUtf8("got " + arguments).c_str()));
    return S_OK;
  }
};

const char kExternalPage[] = R"(<html><body><a id='away' href='%LINK%'>away</a><script>
function callHost() { return window.external.someMethod(1, 'a'); }
function callFailing() {
  try { window.external.fails(); return 'no error'; } catch (e) { return 'caught ' + e.message; }
}
function callKinds() { return window.external.someMethod(2.5, null, true, 'x\u00fc', {a: [1]}); }
function callUnknown() { try { window.external.nothing(); return 'no error'; } catch (e) { return 'caught'; } }
function origin() { return location.origin; }
function go() { document.getElementById('away').click(); return true; }
</script></body></html>)";

// The page of the second origin: whether it sees our methods, and whether
// it can reach the program's calls when it knows where they are.
const char kForeignPage[] = R"(<html><body><script>
function probe() {
  try { return window.external.someMethod(2, 'b'); } catch (e) { return 'refused ' + typeof window.external.someMethod; }
}
function forge(origin) {
  try {
    var x = new XMLHttpRequest();
    x.open('GET', origin + '/.external?n=someMethod&a=' + encodeURIComponent('[3]'), false);
    x.send();
    return 'answered ' + x.status + ' ' + x.responseText;
  } catch (e) { return 'blocked'; }
}
</script></body></html>)";

std::string ExternalCallText(CHtmlView& view, const char16_t* function, std::vector<VARIANT> arguments = {}) {
  VARIANT result;
  const HRESULT hr = ScriptCall(view, function, std::move(arguments), &result);
  return hr == S_OK ? ScriptValueText(result) : "failed " + std::to_string(hr);
}

class ExternalPage : public WebViewProcess {
 protected:
  // The view with the page from memory (based on about:blank), linking to
  // the address given.
  bool ShowExternalPage(const std::string& link) {
    if (!StartWebViewProcess()) return false;
    frame.emplace();
    host = new ExternalProbe();
    host->AddRef();
    frame->view.external = host;
    std::string page = kExternalPage;
    page.replace(page.find("%LINK%"), 6, link);
    LoadTextThroughStream(frame->view, page);
    return frame->view.WaitFor("complete about:blank");
  }
  void TearDown() override {
    frame.reset();
    if (host) host->Release();
    WebViewProcess::TearDown();
  }

  std::optional<ProbeFrame> frame;
  ExternalProbe* host = nullptr;
};

TEST_F(ExternalPage, ThePagesCallsReachTheHostByItsIdsAndTheirAnswersComeBack) {
  if (!ShowExternalPage("about:blank")) return;
  struct Case {
    const char16_t* function;
    std::string answer;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {u"callHost", "string got int 1,string a", {"7: int 1,string a"}},
      {u"callKinds",
       "string got double 2.5,null,bool true,string x\u00fc,string {\"a\":[1]}",
       {"7: double 2.5,null,bool true,string x\u00fc,string {\"a\":[1]}"}},
      {u"callFailing", "string caught the host refused", {"8: "}},
      {u"callUnknown", "string caught", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.function));
    host->calls.clear();
    EXPECT_EQ(ExternalCallText(frame->view, c.function), c.answer);
    EXPECT_EQ(host->calls, c.calls);
  }
}

TEST_F(ExternalPage, APageOfAnotherOriginHasNoExternalObjectUnlessTheProgramLoadedItAsItsOwn) {
  nettest::HttpPeer server([](const nettest::Request& r) {
    if (r.path != "/foreign.html") return nettest::Response("404 Not Found", "", "");
    return nettest::Response("200 OK", "Content-Type: text/html\r\n", kForeignPage);
  });
  const std::string foreign = server.Url("/foreign.html");
  if (!ShowExternalPage(foreign)) return;
  const std::string own = ExternalCallText(frame->view, u"origin");
  ASSERT_EQ(own.rfind("string orvida-doc://", 0), 0u) << own;
  const VARIANT ownOrigin(CString(plat::FromUtf8(own.substr(7)).c_str()));

  struct Case {
    const char* how;
    std::function<void(CHtmlView&)> load;
    std::string probe;
  };
  const std::vector<Case> cases{
      {"reached by a link", [](CHtmlView& v) { ExternalCallText(v, u"go"); }, "string refused undefined"},
      {"loaded from its address", [&](CHtmlView& v) { v.Navigate(plat::FromUtf8(foreign).c_str()); },
       "string refused undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    frame->view.events.clear();
    c.load(frame->view);
    ASSERT_TRUE(frame->view.WaitFor("complete " + foreign));
    host->calls.clear();
    EXPECT_EQ(ExternalCallText(frame->view, u"probe"), c.probe);
    const std::string forged = ExternalCallText(frame->view, u"forge", {ownOrigin});
    EXPECT_EQ(forged.rfind("string answered", 0), std::string::npos) << forged;
    EXPECT_TRUE(host->calls.empty());
  }

  // The same page as the program's own document, based on its address.
  frame->view.events.clear();
  LoadTextThroughStream(frame->view, kForeignPage);
  ASSERT_TRUE(frame->view.WaitFor("complete " + foreign));
  EXPECT_EQ(ExternalCallText(frame->view, u"probe"), "string got int 2,string b");
  EXPECT_EQ(host->calls, std::vector<std::string>{"7: int 2,string b"});
}

// Each frame tries the host and tells its parent what it got.
const char kFramePage[] = R"(<html><body><script>
var r; try { r = window.external.someMethod(location.protocol); } catch (e) { r = 'refused'; }
parent.postMessage(r, '*');
</script></body></html>)";

TEST_F(ExternalPage, FramesOfTheDocumentsOwnOriginGetTheExternalObjectAndOthersNone) {
  nettest::HttpPeer server([](const nettest::Request& r) {
    if (r.path != "/frame.html") return nettest::Response("404 Not Found", "", "");
    return nettest::Response("200 OK", "Content-Type: text/html\r\n", kFramePage);
  });
  if (!ShowExternalPage("about:blank")) return;
  testsupport::TestFolder folder;
  // The text from memory is based on this file, so its frame beside it is
  // one of the view's own documents.
  ASSERT_TRUE(frame->Show(folder, "base.html", "<html><body>base</body></html>"));
  folder.Write("frame.html", kFramePage);
  const std::string page =
      "<html><body><script>var got = []; window.addEventListener('message', "
      "function (e) { got.push(String(e.data)); }); function results() { return got.sort().join(' / '); }"
      "</script><iframe src='frame.html'></iframe><iframe src='" +
      server.Url("/frame.html") + "'></iframe></body></html>";
  host->calls.clear();
  frame->view.events.clear();
  LoadTextThroughStream(frame->view, page);
  ASSERT_TRUE(frame->view.WaitFor("complete file://" + folder.Posix("base.html")));
  std::string results;
  EXPECT_TRUE(uiqttest::GuiLoopUntil([&] {
    results = ExternalCallText(frame->view, u"results");
    return results.find(" / ") != std::string::npos;
  })) << results;
  EXPECT_EQ(results, "string got string orvida-doc: / refused");
  EXPECT_EQ(host->calls, std::vector<std::string>{"7: string orvida-doc:"});
}

}  // namespace
}  // namespace uiwebtest
