// The page's window.external: its calls reach the host's IDispatch by the
// ids GetIDsOfNames gave, with their arguments in the dispatch order, and
// the page gets the result or the host's exception as a thrown error; only
// the view's own documents get it: a page of a second origin (an HTTP
// server of the test's on 127.0.0.1) reached by a link or loaded from its
// address has none and cannot reach the program's calls, while the same
// page loaded by the program as its own document has it; a frame of the
// document's own origin has it, a frame of another origin has none.
// Objects the host hands out reach the page as objects: their members,
// which such an object does not describe, read where the page uses them as
// values and called where it calls them, their properties written, each
// object given back to the host as itself, held until the next document
// starts loading, at most the view's limit of them for one document.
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

// An object of the host as a type library makes one: Label (1) a property
// to read and write, Add (2) a method that a read does not reach, Child (3)
// a property giving the same second object every time. It counts its life.
class ShelfObject final : public IDispatch {
 public:
  explicit ShelfObject(int* alive) : m_alive(alive) { ++*m_alive; }
  ~ShelfObject() override {
    --*m_alive;
    if (m_child) m_child->Release();
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    const std::u16string name = names[0];
    *ids = name == u"Label" ? 1 : name == u"Add" ? 2 : name == u"Child" ? 3 : DISPID_UNKNOWN;
    return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (id == 1 && (flags & DISPATCH_PROPERTYPUT) && params->cArgs == 1 && params->cNamedArgs == 1) {
      label = params->rgvarg[0].ToString();
      return S_OK;
    }
    if (id == 1 && (flags & DISPATCH_PROPERTYGET)) {
      *result = VARIANT(label);
      return S_OK;
    }
    if (id == 2 && (flags & DISPATCH_METHOD)) {
      if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
      *result = VARIANT(static_cast<LONG>(params->rgvarg[0].lVal + params->rgvarg[1].lVal));
      return S_OK;
    }
    if (id == 3 && (flags & DISPATCH_PROPERTYGET)) {
      if (!m_child) {
        m_child = new ShelfObject(m_alive);
        m_child->AddRef();
        m_child->label = u"child";
      }
      *result = VARIANT(static_cast<IDispatch*>(m_child));
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  CString label = u"shelf";

 private:
  int* m_alive;
  ShelfObject* m_child = nullptr;
};

// The host hands out its shelf (store), a new object on every read (fresh),
// and tells what an object given back is (same).
class ObjectHost final : public IDispatch {
 public:
  int alive = 0;
  ShelfObject* shelf = new ShelfObject(&alive);
  ObjectHost() { shelf->AddRef(); }
  ~ObjectHost() { shelf->Release(); }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    const std::u16string name = names[0];
    *ids = name == u"store" ? 1 : name == u"same" ? 2 : name == u"fresh" ? 3 : DISPID_UNKNOWN;
    return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    switch (id) {
      case 1: *result = VARIANT(static_cast<IDispatch*>(shelf)); return S_OK;
      case 2: {
        const VARIANT& given = params->rgvarg[0];
        IDispatch* object = given.vt == VT_DISPATCH ? given.pdispVal : nullptr;
        *result = VARIANT(CString(object == shelf ? u"the shelf" : object ? u"another object" : u"no object"));
        return S_OK;
      }
      case 3: *result = VARIANT(static_cast<IDispatch*>(new ShelfObject(&alive))); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
};

const char kObjectPage[] = R"(<html><body><script>
function readThrough() { return external.store.Label + ',' + external.store.Child.Label; }
function writeAndCall() {
  var s = external.store; s.Label = 'renamed';
  return s.Label + ',' + s.Add(2, 3) + ',' + typeof s.Add + ',' + s.Child.Label;
}
function giveBack() { return external.same(external.store) + ',' + external.same(external.store.Child); }
function unknown() { try { return external.store.Nothing; } catch (e) { return 'caught'; } }
function many(n) {
  var i = 0;
  try { for (; i < n; i++) external.fresh.Label; return 'all ' + i; } catch (e) { return 'stopped at ' + i; }
}
</script></body></html>)";

// The object's references now.
ULONG ExternalReferences(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(ExternalPage, ObjectsTheHostHandsOutAreReadWrittenCalledAndGivenBackUntilTheNextDocument) {
  if (!StartWebViewProcess()) return;
  frame.emplace();
  auto* objects = new ObjectHost();
  objects->AddRef();
  frame->view.external = objects;
  frame->view.m_nPageObjectLimit = 40;
  LoadTextThroughStream(frame->view, kObjectPage);
  ASSERT_TRUE(frame->view.WaitFor("complete about:blank"));
  const ULONG held = ExternalReferences(objects->shelf);
  struct Case {
    const char16_t* function;
    std::string answer;
  } cases[] = {
      {u"readThrough", "string shelf,child"},
      {u"writeAndCall", "string renamed,5,function,child"},
      {u"giveBack", "string the shelf,another object"},
      {u"unknown", "string caught"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.function));
    EXPECT_EQ(ExternalCallText(frame->view, c.function), c.answer);
  }
  EXPECT_EQ(objects->shelf->label, CString(u"renamed"));
  // The page holds each object once, however often it was handed over.
  EXPECT_EQ(ExternalReferences(objects->shelf), held + 1);
  EXPECT_EQ(objects->alive, 2);

  // A page that asks for objects without end is stopped at the limit.
  EXPECT_EQ(ExternalCallText(frame->view, u"many", {VARIANT(LONG(60))}), "string stopped at 38");
  EXPECT_EQ(objects->alive, 40);
  // The next document: the objects the last one held go.
  frame->view.events.clear();
  LoadTextThroughStream(frame->view, "<html><body>next</body></html>");
  ASSERT_TRUE(frame->view.WaitFor("complete about:blank"));
  EXPECT_EQ(ExternalReferences(objects->shelf), held);
  EXPECT_EQ(objects->alive, 2) << "only the shelf and the child it keeps";
  frame.reset();
  objects->Release();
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
