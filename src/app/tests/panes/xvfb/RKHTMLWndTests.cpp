// The HTML host window on an X server of each test's own (Debian's Xvfb),
// in a host window with the application's preferences, log and settings:
// - a text from memory: the window is disabled and script calls are skipped
//   with S_OK and the result untouched until its document completes; then
//   calls reach the page's functions with their arguments in order, as
//   values, both from an array and from a list of strings, in UTF-8; a
//   function that throws is logged;
// - changed settings reload a page that uses variables, once it is ready;
// - SetSelection tells the page through "onOrvidaEvent" only with events
//   enabled and the object model allowed, and only stores the id otherwise;
//   a page with events hears it once when it completes;
// - the page's external object by name, as one table: its results with the
//   object model allowed, and with it off ScriptAccessEnabled false and
//   every other method throwing the security text; a host's own object in
//   its place; the application's one object as external.Application, its
//   properties read and its methods called by the page;
// - the resource files a page loads, as one table: a bare name beside the
//   page in the program's language, kept while the file and languages stay,
//   loaded again after the file changed on disk and for every empty
//   language, and names that leave the page's folder refused; where a page's
//   location puts its folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "testsupport/HtmlPageCalls.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace {

const char16_t kHTMLWndPage[] = uR"(<html><body><p id='words'>Grüße, 你好</p>
<script>
var events = [];
function onOrvidaEvent(e) { events.push(e); }
function seen() { return events.join('|'); }
function fails() { throw new Error('broken page'); }
function words() { return document.getElementById('words').innerText; }
function describe() {
  return Array.prototype.map.call(arguments, function(x) { return typeof x + ':' + x; }).join(',');
}
function application() {
  try {
    var app = external.Application;
    return [typeof app.Version, app.UILangID, typeof app.ReloadDatabase, app.SetGlobalVarText('none', 'x')].join(',');
  } catch (e) { return 'thrown ' + e.message; }
}
function version() { return external.Application.Version; }
function ask(name, args) {
  try { return 'ok ' + JSON.stringify(window.external[name].apply(null, JSON.parse(args || '[]'))); }
  catch (e) { return 'thrown ' + e.message; }
}
</script></body></html>)";

constexpr const char* kHTMLWndRefused =
    "thrown The current security settings do not allow this method or property to execute.";

// An external object of a host: every name is one method that answers "host".
class HTMLWndHostExternal final : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result) *result = VARIANT(CString(u"host"));
    return S_OK;
  }
};

class HTMLWndTest : public ::testing::Test {
 protected:
  // True in the test's own process once the window is shown in its host on
  // the test's X server; false in the first process, which has waited for
  // the test and taken over its verdict.
  bool StartHTMLWindow(IDispatch* external = nullptr) {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_panes_xvfb_tests"});
    EXPECT_TRUE(started_);
    if (!started_) return false;
    EXPECT_TRUE(VXSettingsStore::Instance()->Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10);
    app_.SetLanguageForTesting(u"de-DE");
    if (!app_.CreateAppSettingsForTesting()) return false;
    if (!host_.CreateEx(0, nullptr, u"Panel", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0))
      return false;
    window_.m_pExternal = external;
    window_.m_nInstanceID = 4;
    CRect client;
    host_.GetClientRect(&client);
    return window_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 77) && window_.GetView();
  }
  void TearDown() override {
    if (window_.m_hWnd) window_.DestroyWindow();
    if (host_.m_hWnd) host_.DestroyWindow();
    if (!started_) return;
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
    plat::ui::StopGui();
  }

  void AllowObjectModel(bool allowed) {
    app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAllowObjectModel)->SetBool(allowed);
  }
  bool LoadPage(UINT fileID = 0) {
    return window_.LoadHTML(kHTMLWndPage, fileID, CString()) &&
           testsupport::PumpUntil([&] { return window_.IsReady() && window_.IsWindowEnabled(); });
  }
  // The page's answer, "failed" when the call failed.
  std::string Call(const char16_t* function, std::vector<CString> arguments = {}) {
    VARIANT result;
    return window_.CallScript(function, result, arguments) == S_OK ? testsupport::ScriptValueText(result)
                                                                   : std::string("failed");
  }
  std::string Log() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }

  bool started_ = false;
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  CWnd host_;
  CRKHTMLWnd window_;
};

TEST_F(HTMLWndTest, ATextFromMemoryTakesScriptCallsOnceItsDocumentIsComplete) {
  if (!StartHTMLWindow()) return;
  CRKHTMLWnd::CHTMLWnd& view = *window_.GetView();
  EXPECT_EQ(view.GetDlgCtrlID(), 1000);
  EXPECT_NE(view.GetStyle() & WS_CLIPCHILDREN, 0u);
  EXPECT_NE(view.m_dwHostFlags & DOCHOSTUIFLAG_DPI_AWARE, 0u);
  window_.MoveWindow(0, 0, 500, 300);
  CRect rect;
  view.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 500);
  EXPECT_EQ(rect.Height(), 300);

  ASSERT_TRUE(window_.LoadHTML(kHTMLWndPage, 0, CString()));
  EXPECT_FALSE(window_.IsWindowEnabled());
  EXPECT_FALSE(window_.IsReady());
  VARIANT untouched(static_cast<LONG>(7));
  EXPECT_EQ(window_.CallScript(u"words", untouched, std::vector<CString>{}), S_OK);
  EXPECT_EQ(testsupport::ScriptValueText(untouched), "int 7");

  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_.IsReady() && window_.IsWindowEnabled(); }));
  EXPECT_EQ(Call(u"words"), "string Grüße, 你好");
  CComSafeArray<VARIANT> values;
  values.Add(VARIANT(CString(u"a")));
  values.Add(VARIANT(static_cast<LONG>(2)));
  values.Add(VARIANT(true));
  values.Add(VARIANT(1.5));
  VARIANT result;
  ASSERT_EQ(window_.CallScript(u"describe", result, values), S_OK);
  EXPECT_EQ(testsupport::ScriptValueText(result), "string string:a,number:2,boolean:true,number:1.5");
  EXPECT_EQ(Call(u"describe", {u"x", u"2"}), "string string:x,string:2");
  EXPECT_EQ(window_.CallScript(u"noSuchFunction", result, std::vector<CString>{}), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(window_.CallScript(u"fails", result, std::vector<CString>{}), DISP_E_EXCEPTION);
  const std::string log = Log();
  EXPECT_NE(log.find("The page's function fails failed: broken page"), std::string::npos) << log;
}

TEST_F(HTMLWndTest, ChangedSettingsReloadThePageOnceItUsesVariables) {
  if (!StartHTMLWindow()) return;
  ASSERT_TRUE(LoadPage());
  SAppEvent changed(eAppEventSettingsChanged, 0, 0);
  // Without variables in use the page stays as it is; the page's own
  // parseVariables makes the context.
  window_.OnAppEvent(changed);
  EXPECT_EQ(window_.GetVarContext(), nullptr);
  EXPECT_EQ(Call(u"ask", {u"parseVariables", uR"([0, "plain", false, false])"}), "string ok \"plain\"");
  ASSERT_NE(window_.GetVarContext(), nullptr);
  EXPECT_EQ(Call(u"onOrvidaEvent", {u"held"}), "empty");
  window_.OnAppEvent(changed);
  // The reload comes with the timer; the page's state goes with it.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_.IsReady() && Call(u"seen") == "string "; }));
  EXPECT_TRUE(window_.IsWindowEnabled());
}

TEST_F(HTMLWndTest, SelectionReachesThePageWithEventsEnabledAndTheObjectModelAllowed) {
  if (!StartHTMLWindow()) return;
  ASSERT_TRUE(LoadPage(5));
  EXPECT_EQ(Call(u"seen"), "string ") << "events are off by default";
  const struct Case {
    const char* what;
    bool events;
    bool allowed;
    const char* seen;
  } cases[] = {
      {"events disabled", false, true, "string "},
      {"the object model off", true, false, "string "},
      {"events enabled", true, true, "string {\"event\":\"selchange\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoadPage());
    window_.m_bEventsEnabled = c.events;
    AllowObjectModel(c.allowed);
    window_.SetSelection(9);
    EXPECT_EQ(window_.GetFileID(), 9u);
    EXPECT_EQ(Call(u"seen"), c.seen);
    window_.m_bEventsEnabled = false;
    AllowObjectModel(true);
  }
  // A page with events hears of its file as soon as it has loaded.
  window_.m_bEventsEnabled = true;
  ASSERT_TRUE(LoadPage(12));
  EXPECT_EQ(Call(u"seen"), "string {\"event\":\"selchange\"}");
  EXPECT_EQ(window_.GetFileID(), 12u);
}

TEST_F(HTMLWndTest, ThePageCallsTheExternalObjectByName) {
  if (!StartHTMLWindow()) return;
  ASSERT_TRUE(LoadPage());
  const struct Case {
    const char16_t* name;
    const char16_t* arguments;  // a JSON array
    const char* allowed;
  } cases[] = {
      {u"parseVariables", uR"([3, "Name: {No.Such.Variable}!", true, false])", "ok \"Name: !\""},
      {u"Application", u"[]", "ok undefined"},
      {u"FocusedFile", u"[]", "ok undefined"},
      {u"SelectedFiles", u"[]", "ok undefined"},
      {u"Files", u"[]", "ok undefined"},
      {u"loadResourceFile", uR"(["..\\x.xml", "", ""])", "ok undefined"},
      {u"getScriptSettings", u"[]", "ok undefined"},
      {u"createRKImage", u"[]", "ok undefined"},
      {u"ScriptAccessEnabled", u"[]", "ok true"},
      {u"createSorter", u"[]", "ok undefined"},
      {u"createRKQuery", u"[]", "ok undefined"},
      {u"debugPrint", uR"(["words"])", "ok undefined"},
      {u"debugClear", u"[]", "ok undefined"},
      {u"instanceId", u"[]", "ok 4"},
      {u"createSearchEngine", u"[]", "ok undefined"},
      {u"createFiles", u"[]", "ok undefined"},
      {u"parseVariables", u"[3]", "thrown The call of parseVariables failed with 0x8002000e"},
      {u"noSuchMethod", u"[]", "thrown The external object has no method noSuchMethod"},
  };
  auto ask = [&](const Case& c) { return Call(u"ask", {c.name, c.arguments}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    EXPECT_EQ(ask(c), std::string("string ") + c.allowed);
  }
  const std::string log = Log();
  EXPECT_NE(log.find("the automation object Sorter is not available"), std::string::npos) << log;
  EXPECT_NE(log.find("is refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("FocusedFile"), std::string::npos) << "no file, nothing to hand out\n" << log;
  EXPECT_EQ(log.find("output pane"), std::string::npos) << "no database view is active\n" << log;
  // A file the page is about asks the automation layer for its object.
  window_.SetSelection(7);
  EXPECT_EQ(Call(u"ask", {u"FocusedFile", u"[]"}), "string ok undefined");
  EXPECT_NE(Log().find("The page asked for FocusedFile: the automation object File is not available"),
            std::string::npos);

  // The page's reload loads the text again: what the page held is gone.
  EXPECT_EQ(Call(u"onOrvidaEvent", {u"held"}), "empty");
  EXPECT_EQ(Call(u"seen"), "string held");
  Call(u"ask", {u"reload", u"[]"});
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_.IsReady() && window_.IsWindowEnabled(); }));
  EXPECT_EQ(Call(u"seen"), "string ");

  AllowObjectModel(false);
  EXPECT_EQ(Call(u"ask", {u"reload", u"[]"}), std::string("string ") + kHTMLWndRefused);
  for (const Case& c : cases) {
    if (std::u16string_view(c.name) == u"noSuchMethod") continue;
    SCOPED_TRACE(plat::ToUtf8(c.name));
    EXPECT_EQ(ask(c), std::string("string ") +
                          (std::u16string_view(c.name) == u"ScriptAccessEnabled" ? "ok false" : kHTMLWndRefused));
  }
}

TEST_F(HTMLWndTest, ThePageReachesTheApplicationsOwnObjectAsExternalApplication) {
  if (!StartHTMLWindow()) return;
  // The page calls by name, as scripts do: the names come from the registered library.
  apptest::RegisteredLibrary library(folder_);
  ASSERT_TRUE(library.Registered());
  app_.SetVersionsForTesting(u"2.1.7", u"");
  app_.CreateApplicationObjectForTesting();
  ASSERT_NE(app_.GetApplicationObject(), nullptr);
  ASSERT_TRUE(LoadPage());
  EXPECT_EQ(Call(u"version"), "string 2.1.7");
  // The object's type tells its properties, read at once, from its methods,
  // something to call (not run by reading it).
  EXPECT_EQ(Call(u"application"), "string string,de-DE,function,false");
  AllowObjectModel(false);
  EXPECT_EQ(Call(u"application"), std::string("string ") + kHTMLWndRefused);
  if (window_.m_hWnd) window_.DestroyWindow();
  app_.ReleaseApplicationObjectForTesting();
}

TEST_F(HTMLWndTest, AHostsExternalObjectTakesThePagesCalls) {
  HTMLWndHostExternal* host = new HTMLWndHostExternal;
  host->AddRef();
  const bool started = StartHTMLWindow(host);
  if (started) {
    ASSERT_TRUE(LoadPage());
    EXPECT_EQ(Call(u"ask", {u"ScriptAccessEnabled", u""}), "string ok \"host\"");
  }
  if (window_.m_hWnd) window_.DestroyWindow();
  host->Release();
}

// A script resource file with one text in German and English.
std::string HTMLWndStrings(const char* german) {
  return std::string("<ressource_file><strings><string resid=\"greeting\"><s xml:lang=\"de\">") + german +
         "</s><s xml:lang=\"en\">Hello</s></string></strings></ressource_file>";
}

TEST_F(HTMLWndTest, ResourceFilesComeFromThePagesFolderAndStayWhileUnchanged) {
  if (!StartHTMLWindow()) return;
  std::filesystem::create_directories(folder_.Posix("pages/lang"));
  folder_.Write("pages/panel.html", plat::ToUtf8(kHTMLWndPage));
  folder_.Write("pages/lang/more.xml", HTMLWndStrings("Mehr"));
  folder_.Write("secret.xml", HTMLWndStrings("Geheim"));
  ASSERT_TRUE(window_.LoadFile(0, folder_.Win(u"pages\\panel.html").c_str()));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_.IsReady() && window_.IsWindowEnabled(); }));
  CRKHTMLWnd::CHTMLWnd& view = *window_.GetView();
  const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);

  const struct Case {
    const char* what;
    const char* rewrite;  // the German text written before the call, null for none
    int hoursLater;       // the file's last write after the rewrite
    const char16_t* name;
    const char16_t* language;
    const char16_t* fallback;
    const char* text;  // the greeting, null for no object
    const char* langID;
  } cases[] = {
      {"a bare name beside the page", "Hallo", 0, u"strings.xml", u"", u"", "Hallo", "de-DE"},
      {"the same languages, the file unchanged", "Servus", 0, u"strings.xml", u"de-DE", u"", "Hallo", "de-DE"},
      {"an empty language loads again", nullptr, 0, u"strings.xml", u"", u"", "Servus", "de-DE"},
      {"the file changed on disk", "Moin", 1, u"strings.xml", u"de-DE", u"", "Moin", "de-DE"},
      {"another language", nullptr, 1, u"strings.xml", u"en", u"", "Hello", "en"},
      {"a file below the page", nullptr, 1, u"lang/more.xml", u"de", u"en", "Mehr", "de"},
      {"climbing out", nullptr, 1, u"..\\..\\x", u"de", u"", nullptr, nullptr},
      {"climbing out to a file there", nullptr, 1, u"lang\\..\\..\\secret.xml", u"de", u"", nullptr, nullptr},
      {"an absolute path", nullptr, 1, u"/etc/passwd", u"de", u"", nullptr, nullptr},
      {"a missing file", nullptr, 1, u"none.xml", u"de", u"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rewrite) folder_.Write("pages/strings.xml", HTMLWndStrings(c.rewrite));
    std::filesystem::last_write_time(folder_.Posix("pages/strings.xml"), then + std::chrono::hours(c.hoursLater));
    CResourceFile* file = view.LoadResourceFile(c.name, c.language, c.fallback);
    ASSERT_EQ(file != nullptr, c.text != nullptr);
    if (!file) continue;
    EXPECT_EQ(plat::ToUtf8(file->GetString(u"greeting").GetString()), c.text);
    EXPECT_EQ(plat::ToUtf8(file->LangID().GetString()), c.langID);
  }
  // The full path of a file beside the page is refused as well.
  EXPECT_EQ(view.LoadResourceFile(folder_.Win(u"pages\\strings.xml").c_str(), u"de", u""), nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("\"..\\..\\x\" is refused"), std::string::npos) << log;
  EXPECT_NE(log.find("XML parser error"), std::string::npos) << log;
}

TEST(HTMLWndPageFile, NamesAreResolvedInThePagesFolderOnly) {
  const struct Case {
    const char16_t* page;
    const char16_t* name;
    const char16_t* path;  // null: refused
  } cases[] = {
      {u"C:\\panels\\user\\page.html", u"strings.xml", u"C:\\panels\\user\\strings.xml"},
      {u"C:\\panels\\user\\page.html", u"lang/de.xml", u"C:\\panels\\user\\lang\\de.xml"},
      {u"C:\\panels\\user\\page.html", u".\\de.xml", u"C:\\panels\\user\\.\\de.xml"},
      {u"file:///C:/panels/my%20page/page.html", u"s.xml", u"C:\\panels\\my page\\s.xml"},
      {u"file:///home/ann/panels/page.html", u"s.xml", u"C:\\home\\ann\\panels\\s.xml"},
      {u"\\\\nas\\panels\\page.html", u"s.xml", u"\\\\nas\\panels\\s.xml"},
      {u"C:\\panels\\user\\page.html", u"..\\system\\s.xml", nullptr},
      {u"C:\\panels\\user\\page.html", u"a/../../s.xml", nullptr},
      {u"C:\\panels\\user\\page.html", u"..", nullptr},
      {u"C:\\panels\\user\\page.html", u"C:\\Users\\ann\\s.xml", nullptr},
      {u"C:\\panels\\user\\page.html", u"C:s.xml", nullptr},
      {u"C:\\panels\\user\\page.html", u"\\\\nas\\s.xml", nullptr},
      {u"C:\\panels\\user\\page.html", u"/etc/passwd", nullptr},
      {u"C:\\panels\\user\\page.html", u"", nullptr},
      {u"about:blank", u"s.xml", nullptr},
      {u"https://example.org/page.html", u"s.xml", nullptr},
      {u"", u"s.xml", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.page) + " + " + plat::ToUtf8(c.name));
    CString path;
    EXPECT_EQ(CRKHTMLWnd::CHTMLWnd::ResolvePageFile(c.page, c.name, path), c.path != nullptr);
    EXPECT_EQ(plat::ToUtf8(path.GetString()), c.path ? plat::ToUtf8(c.path) : "");
  }
}

}  // namespace
