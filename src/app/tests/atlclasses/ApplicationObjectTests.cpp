// The Application object through late-bound calls, as scripts and other
// programs call it: its member table in slot order with the event
// interface; the application's own object made at start-up with its log
// line, and a start without the registered library told once; the
// identity members over a database with a logged-in user; the key state;
// the global variables (an auto-increment read gives the old value and
// moves on, stored; never a new variable); web requests against an HTTP
// server on 127.0.0.1 (GET, the form POST, a 404, an unreachable port, and
// post data that is no text sending nothing); the busy time-out of the
// calling thread's message filter.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "base/TZLLogfile.h"
#include "com/MessageFilter.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"

namespace {

// The program with its log, settings database and variables, an engine
// lent to it, and its own Application object made as start-up makes it.
class ApplicationObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_library.Registered());
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"orvida.log"), 10));
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(m_folder.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_TRUE(m_app.LoadAppVariablesForTesting());
    m_engine = std::make_unique<CRKEngine5>(m_app.GetLog(), nullptr, nullptr);
    m_app.LendEngineForTesting(m_engine.get());
    m_app.CreateApplicationObjectForTesting();
    ASSERT_NE(m_app.GetApplicationObject(), nullptr);
  }
  void TearDown() override {
    m_app.ReleaseApplicationObjectForTesting();
    m_app.LendEngineForTesting(nullptr);
    m_engine.reset();
    VXSettingsStore::Instance()->Close();
  }
  IDispatch* Object() { return m_app.GetApplicationObject(); }
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("orvida.log"));
  }
  // The text a member without arguments gives.
  std::string Text(const char16_t* member) {
    _variant_t result;
    EXPECT_EQ(apptest::Call(Object(), member, {}, &result), S_OK) << plat::ToUtf8(member);
    return apptest::TextOf(result);
  }

  testsupport::TestFolder m_folder;
  apptest::RegisteredLibrary m_library{m_folder};
  COrvidaApp m_app;
  std::unique_ptr<CRKEngine5> m_engine;
};

// Member order is the interface's contract: member n in slot n + 7, with
// the dispatch ids, kinds and parameter counts of the table; the members
// that come later hold their places.
TEST_F(ApplicationObject, TheMemberTableKeepsItsSlotsIdsAndEvents) {
  struct Slot {
    const char16_t* name;
    MEMBERID id;
    INVOKEKIND kind;
    SHORT params, optional;
  };
  const INVOKEKIND M = INVOKE_FUNC, G = INVOKE_PROPERTYGET, P = INVOKE_PROPERTYPUT;
  const Slot slots[] = {
      {u"__GetThis", 1, M, 1, 0}, {u"Version", 2, G, 1, 0}, {u"UserName", 3, G, 1, 0}, {u"UILangID", 4, G, 1, 0},
      {u"ExecutionContext", 5, G, 1, 0}, {u"ComputerName", 6, G, 1, 0}, {u"ReloadDatabase", 7, M, 0, 0},
      {u"WebRequest", 10, M, 4, 1}, {u"ShellExecute", 15, M, 6, 3}, {u"Sleep", 16, M, 1, 0},
      {u"TaskDialog", 17, M, 10, 7}, {u"SelectColorDialog", 18, M, 2, 0}, {u"SelectFolderDialog", 19, M, 3, 1},
      {u"Database", 20, G, 1, 0}, {u"SetScheduleDateTime", 30, M, 2, 0}, {u"SetScheduleTicker", 31, M, 2, 0},
      {u"DeleteSchedule", 32, M, 1, 0}, {u"FormatFileSize", 40, M, 2, 0}, {u"SplitFileName", 50, M, 5, 4},
      {u"GetPath", 51, M, 2, 0}, {u"GetNameExt", 52, M, 2, 0}, {u"AppendBackslash", 53, M, 2, 0},
      {u"RemoveBackslash", 54, M, 2, 0}, {u"AppendExtension", 55, M, 3, 0}, {u"GetSystemTempFolder", 60, M, 1, 0},
      {u"GetTemporaryFileName", 61, M, 1, 0}, {u"GetOrvidaScriptFolder", 62, M, 1, 0},
      {u"GetOrvidaResourceFolder", 63, M, 1, 0}, {u"GetCommonAppDataFolder", 64, M, 1, 0},
      {u"GetUserAppDataFolder", 65, M, 1, 0}, {u"GetUserDocumentsFolder", 66, M, 1, 0},
      {u"FileExists", 80, M, 2, 0}, {u"FolderExists", 81, M, 2, 0}, {u"GotoFolder", 100, M, 2, 1},
      {u"GotoCategory", 101, M, 2, 1}, {u"GotoCollection", 102, M, 2, 1}, {u"GetFileWindow", 110, M, 3, 1},
      {u"OpenResultWindow", 111, M, 3, 1}, {u"OpenResultWindowForFiles", 112, M, 4, 1},
      {u"CloseResultWindow", 115, M, 1, 0}, {u"ActiveFolder", 200, M, 1, 0}, {u"SelectedFolders", 201, M, 1, 0},
      {u"ActiveCategory", 210, M, 1, 0}, {u"SelectedCategories", 211, M, 1, 0}, {u"ActiveCollection", 220, M, 1, 0},
      {u"SelectedCollections", 221, M, 1, 0}, {u"SplitRGB", 230, M, 4, 0}, {u"OLEServerBusyTimeout", 231, P, 1, 0},
      {u"HTMLColor", 232, M, 2, 0}, {u"WriteTextFile", 233, M, 5, 2}, {u"GenerateGUID", 235, M, 1, 0},
      {u"ClipboardCopy", 236, M, 3, 2}, {u"Tokenize", 237, M, 5, 1}, {u"ReadTextFile", 238, M, 3, 0},
      {u"ReadTextFileJS", 239, M, 2, 0}, {u"CopyFolder", 240, M, 5, 2}, {u"EnumerateFolder", 241, M, 4, 2},
      {u"CreateFolder", 242, M, 2, 0}, {u"CreateZIP", 243, M, 3, 0}, {u"GetFileMD5", 244, M, 2, 0},
      {u"GetFileSHA1", 245, M, 2, 0}, {u"GetFileCRC32", 246, M, 3, 0}, {u"GetFileSize", 247, M, 3, 0},
      {u"GetGlobalVarText", 248, M, 3, 0}, {u"GetGlobalVarNumber", 249, M, 4, 1}, {u"SetGlobalVarText", 250, M, 3, 0},
      {u"SetGlobalVarNumber", 251, M, 3, 0}, {u"GetKeyState", 252, M, 2, 0},
  };
  _com_ptr_t<ITypeInfo> info;
  ASSERT_EQ(Object()->GetTypeInfo(0, 1033, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->cFuncs, std::size(slots));
  info->ReleaseTypeAttr(attr);
  for (UINT n = 0; n < std::size(slots); ++n) {
    const Slot& s = slots[n];
    const std::string label = plat::ToUtf8(s.name);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(n, &f), S_OK) << label;
    BSTR name = nullptr;
    info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::u16string(name ? name : u""), s.name);
    SysFreeString(name);
    EXPECT_EQ(f->memid, s.id) << label;
    EXPECT_EQ(f->invkind, s.kind) << label;
    EXPECT_EQ(f->cParams, s.params) << label;
    EXPECT_EQ(f->cParamsOpt, s.optional) << label;
    EXPECT_EQ(f->oVft, SHORT((n + 7) * sizeof(void*))) << label;
    info->ReleaseFuncDesc(f);
  }
  // ShellExecute's defaults are the one-character text "0" and SW_SHOW.
  FUNCDESC* shell = nullptr;
  ASSERT_EQ(info->GetFuncDesc(8, &shell), S_OK);
  EXPECT_EQ(plat::ToUtf8(shell->lprgelemdescParam[2].varDefaultValue.Text().view()), "0");
  EXPECT_EQ(plat::ToUtf8(shell->lprgelemdescParam[3].varDefaultValue.Text().view()), "0");
  EXPECT_EQ(shell->lprgelemdescParam[4].varDefaultValue.lVal, 5);
  info->ReleaseFuncDesc(shell);
  // The events by name and id.
  _com_ptr_t<ITypeLib> lib;
  ASSERT_EQ(info->GetContainingTypeLib(&lib, nullptr), S_OK);
  _com_ptr_t<ITypeInfo> events;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__IApplicationEvents, &events), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Start"), const_cast<LPOLESTR>(u"Quit"),
                      const_cast<LPOLESTR>(u"Scheduler")};
  for (MEMBERID expected = 1; expected <= 3; ++expected) {
    MEMBERID id = 0;
    ASSERT_EQ(events->GetIDsOfNames(&names[expected - 1], 1, &id), S_OK);
    EXPECT_EQ(id, expected);
  }
}

// The application's own object is made once, logged with its address, and
// lets its module lock go when the application releases it.
TEST_F(ApplicationObject, TheApplicationsOwnObjectIsMadeOnceLoggedAndReleased) {
  CApplication* own = m_app.GetApplicationObject();
  m_app.CreateApplicationObjectForTesting();
  EXPECT_EQ(m_app.GetApplicationObject(), own);
  EXPECT_FALSE(m_app.TypeLibNotRegistered());
  CString line;
  line.Format(u"ComApplication instance created at %x", static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(own)));
  EXPECT_NE(Log().find(plat::ToUtf8(line.view())), std::string::npos);
  const LONG locked = COrvidaModule::Instance().GetLockCount();
  m_app.ReleaseApplicationObjectForTesting();
  EXPECT_EQ(m_app.GetApplicationObject(), nullptr);
  EXPECT_EQ(COrvidaModule::Instance().GetLockCount(), locked - 1);
}

TEST_F(ApplicationObject, TheIdentityMembersAnswerFromTheApplicationAndItsDatabase) {
  m_app.SetVersionsForTesting(u"2.1.7", u"2.1.6");
  EXPECT_EQ(Text(u"Version"), "2.1.7");
  // No choice of language made: English.
  m_app.SetLanguageForTesting(u"");
  EXPECT_EQ(Text(u"UILangID"), "en");
  m_app.SetLanguageForTesting(u"de");
  EXPECT_EQ(Text(u"UILangID"), "de");
  EXPECT_EQ(Text(u"ComputerName"), plat::ToUtf8(VXSettingsStore::GetMachineName().view()));
  // No database: nobody is logged in.
  EXPECT_EQ(Text(u"UserName"), "");
  m_engine->VXPGetProperty(1100)->SetString(CString(m_folder.Win(u"cache").c_str()));
  m_engine->VXPGetProperty(35)->SetString(u"ann");
  m_engine->Metabase().SetCreateLoadsToolListForTesting(false);
  const CString path(m_folder.Win(u"photos.rkd5").c_str());
  ASSERT_EQ(m_engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  ASSERT_EQ(m_engine->Open(path, nullptr, 0, false, true, false), 10001u);
  EXPECT_EQ(Text(u"UserName"), "ann");
  m_engine->Close(nullptr, 0);
  // With the database closed the context of every file holds none.
  _variant_t context;
  ASSERT_EQ(apptest::Call(Object(), u"ExecutionContext", {}, &context), S_OK);
  ASSERT_EQ(context.vt, VT_DISPATCH);
  _variant_t files;
  ASSERT_EQ(apptest::Call(context.pdispVal, u"Files", {}, &files), S_OK);
  _variant_t count;
  ASSERT_EQ(files.vt, VT_DISPATCH);
  ASSERT_EQ(apptest::Call(files.pdispVal, u"Count", {}, &count), S_OK);
  EXPECT_EQ(count.lVal, 0);
  // Start-up made no Database object here: there is none to hand out.
  _variant_t database;
  EXPECT_EQ(apptest::Call(Object(), u"Database", {}, &database), E_FAIL);
}

// The key state as the calling thread last saw it: the high bit while a
// key is down, the low bit while a toggle is on.
TEST_F(ApplicationObject, GetKeyStateTellsTheKeysHeldAndToggled) {
  BYTE keys[256] = {};
  keys[VK_SHIFT] = 0x80;
  keys[VK_CAPITAL] = 0x01;
  ASSERT_TRUE(::SetKeyboardState(keys));
  struct Case {
    int key;
    bool down, toggled;
  } cases[] = {{VK_SHIFT, true, false}, {VK_CAPITAL, false, true}, {'A', false, false}};
  for (const Case& c : cases) {
    _variant_t state;
    ASSERT_EQ(apptest::Call(Object(), u"GetKeyState", {_variant_t(LONG(c.key))}, &state), S_OK);
    ASSERT_EQ(state.vt, VT_I2);
    EXPECT_EQ(state.iVal < 0, c.down) << c.key;
    EXPECT_EQ((state.iVal & 1) != 0, c.toggled) << c.key;
  }
  BYTE none[256] = {};
  ::SetKeyboardState(none);
}

TEST_F(ApplicationObject, GlobalVariablesAreReadCountedOnAndSetButNeverMade) {
  CAppVariables& variables = *m_app.GetAppVariables();
  SAppVariable counter;
  counter.nType = SAppVariable::eTypeNumber;
  counter.dwFlags = SAppVariable::kFlagAutoIncrement;
  counter.strName = u"counter";
  counter.nNumber = 7;
  counter.nIncrement = 3;
  SAppVariable motto;
  motto.strName = u"motto";
  motto.strText = u"carpe diem";
  variables.Variables() = {counter, motto};
  variables.Store();

  auto number = [&](const char16_t* name, std::optional<bool> ignore, LONGLONG& value) {
    _variant_t out(LONG(-1)), result;
    std::vector<_variant_t> args = {_variant_t(name), _variant_t::ByRef(VT_VARIANT, &out)};
    if (ignore) args.push_back(_variant_t(*ignore));
    EXPECT_EQ(apptest::Call(Object(), u"GetGlobalVarNumber", args, &result), S_OK);
    value = out.vt == VT_I8 ? out.llVal : -1;
    return result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE;
  };
  // Each read gives the value before and moves on by the step, stored.
  LONGLONG value = 0;
  EXPECT_TRUE(number(u"counter", std::nullopt, value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(number(u"counter", false, value));
  EXPECT_EQ(value, 10);
  CAppVariables stored;
  stored.Load();
  SAppVariable* found = nullptr;
  ASSERT_TRUE(stored.Find(u"counter", found));
  EXPECT_EQ(found->nNumber, 13);
  // Ignoring the increment reads the same value every time.
  EXPECT_TRUE(number(u"counter", true, value));
  EXPECT_EQ(value, 13);
  EXPECT_TRUE(number(u"counter", true, value));
  EXPECT_EQ(value, 13);

  auto call = [&](const char16_t* member, std::vector<_variant_t> args) {
    _variant_t result;
    EXPECT_EQ(apptest::Call(Object(), member, std::move(args), &result), S_OK) << plat::ToUtf8(member);
    return result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE;
  };
  _variant_t text;
  EXPECT_TRUE(call(u"GetGlobalVarText", {_variant_t(u"motto"), _variant_t::ByRef(VT_VARIANT, &text)}));
  EXPECT_EQ(apptest::TextOf(text), "carpe diem");
  // A number does not go into a text variable; a text goes into a number
  // variable as the number it starts with.
  EXPECT_FALSE(call(u"SetGlobalVarNumber", {_variant_t(u"motto"), _variant_t(LONG(5))}));
  EXPECT_TRUE(call(u"SetGlobalVarText", {_variant_t(u"counter"), _variant_t(u"42 apples")}));
  EXPECT_TRUE(number(u"counter", true, value));
  EXPECT_EQ(value, 42);
  // A variable that does not exist is not made by any of them.
  EXPECT_FALSE(call(u"SetGlobalVarText", {_variant_t(u"missing"), _variant_t(u"x")}));
  EXPECT_FALSE(call(u"SetGlobalVarNumber", {_variant_t(u"missing"), _variant_t(LONG(1))}));
  text = _variant_t(u"left over");
  EXPECT_FALSE(call(u"GetGlobalVarText", {_variant_t(u"missing"), _variant_t::ByRef(VT_VARIANT, &text)}));
  EXPECT_EQ(apptest::TextOf(text), "");
  EXPECT_FALSE(number(u"missing", std::nullopt, value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(variables.Variables().size(), 2u);
  // The checked out pointers.
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_EQ(m_app.GetApplicationObject()->GetGlobalVarText(apptest::Bstr(u"motto"), nullptr, &result), E_INVALIDARG);
  EXPECT_EQ(m_app.GetApplicationObject()->SetGlobalVarNumber(apptest::Bstr(u"counter"), 1, nullptr), E_INVALIDARG);
}

// Against a server of the test's own: what it saw, and what the script got.
TEST_F(ApplicationObject, WebRequestsGetPostAndFailWithoutErrors) {
  nettest::HttpPeer peer([](const nettest::Request& r) {
    if (r.path == "/missing") return nettest::Response("404 Not Found", "", "gone");
    return nettest::Response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", r.method + " " + r.body);
  });
  CApplication& object = *m_app.GetApplicationObject();
  struct Fetched {
    HRESULT hr;
    BSTR body = nullptr, status = nullptr;
  };
  auto fetch = [&](const std::string& url, const _variant_t& post) {
    Fetched f;
    f.hr = object.WebRequest(apptest::Bstr(url), &f.body, post, &f.status);
    return f;
  };
  auto take = [](BSTR& text) {
    const std::string taken = text ? plat::ToUtf8(std::u16string_view(text, SysStringLen(text))) : "(null)";
    SysFreeString(text);
    text = nullptr;
    return taken;
  };

  // An empty post text is a GET, late-bound as a script calls it.
  _variant_t body, status;
  ASSERT_EQ(apptest::Call(Object(), u"WebRequest",
                          {_variant_t(CString(plat::FromUtf8(peer.Url("/page")).c_str())),
                           _variant_t::ByRef(VT_VARIANT, &body), _variant_t(u"")},
                          &status),
            S_OK);
  EXPECT_EQ(apptest::TextOf(body), "GET ");
  EXPECT_EQ(apptest::TextOf(status).substr(0, 3), "200");
  // A post text: the form POST with its body.
  Fetched posted = fetch(peer.Url("/form"), _variant_t(u"a=1&b=zwei"));
  EXPECT_EQ(posted.hr, S_OK);
  EXPECT_EQ(take(posted.body), "POST a=1&b=zwei");
  EXPECT_EQ(take(posted.status).substr(0, 3), "200");
  // A status other than 200 is no error of the member: both texts null.
  Fetched missing = fetch(peer.Url("/missing"), _variant_t::Error(DISP_E_PARAMNOTFOUND));
  EXPECT_EQ(missing.hr, S_OK);
  EXPECT_EQ(take(missing.body), "(null)");
  EXPECT_EQ(take(missing.status), "(null)");
  std::vector<nettest::Request> seen = peer.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_TRUE(seen[1].Has("Content-Type: application/x-www-form-urlencoded")) << seen[1].headers.size();
  EXPECT_EQ(seen[1].body, "a=1&b=zwei");
  EXPECT_EQ(seen[2].path, "/missing");

  // Post data that is no text sends nothing: the next request is the only
  // one the server sees after the three.
  Fetched refused = fetch(peer.Url("/refused"), _variant_t::Null());
  EXPECT_EQ(refused.hr, E_INVALIDARG);
  EXPECT_EQ(take(refused.body), "(null)");
  Fetched after = fetch(peer.Url("/after"), _variant_t::Error(DISP_E_PARAMNOTFOUND));
  EXPECT_EQ(after.hr, S_OK);
  take(after.body);
  take(after.status);
  seen = peer.Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].path, "/after");

  // A port nobody listens on fails within the time-outs, no error either.
  testsupport::HeldLoopbackPort closed(false);
  ASSERT_NE(closed.Port(), 0);
  const auto start = std::chrono::steady_clock::now();
  Fetched unreachable = fetch("http://127.0.0.1:" + std::to_string(closed.Port()) + "/", _variant_t(u""));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(31));
  EXPECT_EQ(unreachable.hr, S_OK);
  EXPECT_EQ(take(unreachable.status), "(null)");
  // The URL and both out pointers are checked.
  BSTR text = nullptr;
  EXPECT_EQ(object.WebRequest(apptest::Bstr(u"http://127.0.0.1/"), nullptr, _variant_t(u""), &text), E_INVALIDARG);
  EXPECT_EQ(object.WebRequest(nullptr, &text, _variant_t(u""), &text), E_INVALIDARG);
}

// The wait of the calling thread's message filter; a thread without one
// (a worker's script) changes nothing and hears no error.
TEST_F(ApplicationObject, TheBusyTimeoutSetsTheCallingThreadsMessageFilter) {
  COleMessageFilter filter;
  filter.Register();
  ASSERT_EQ(apptest::Call(Object(), u"OLEServerBusyTimeout", {_variant_t(LONG(1500))}, nullptr, DISPATCH_PROPERTYPUT),
            S_OK);
  EXPECT_EQ(filter.GetMessagePendingDelay(), 1500u);
  HRESULT onWorker = E_FAIL;
  std::thread worker([&] {
    onWorker = m_app.GetApplicationObject()->put_OLEServerBusyTimeout(10);
    EXPECT_EQ(AfxOleGetMessageFilter(), nullptr);
  });
  worker.join();
  EXPECT_EQ(onWorker, S_OK);
  EXPECT_EQ(filter.GetMessagePendingDelay(), 1500u);
  filter.Revoke();
  EXPECT_EQ(AfxOleGetMessageFilter(), nullptr);
}

}  // namespace

// Without the registered library the type information cannot be read: the
// start is logged and told once, late-bound calls fail, and the object's
// own members still answer early-bound. (The type information is kept once
// read, so this runs in a process of its own.)
TEST(ApplicationStart, AStartWithoutTheRegisteredLibraryIsToldAndEarlyBoundCallsStillWork) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("empty.reg"));
  COrvidaApp app;
  ASSERT_TRUE(app.GetLog()->Open(folder.Win(u"orvida.log"), 10));
  app.SetVersionsForTesting(u"5.0.3", u"");
  app.CreateApplicationObjectForTesting();
  ASSERT_NE(app.GetApplicationObject(), nullptr);
  EXPECT_TRUE(app.TypeLibNotRegistered());
  app.GetLog()->Flush();
  EXPECT_NE(testsupport::LogFileAsUtf8(folder.Posix("orvida.log")).find("GetTypeInfo: Failed with"), std::string::npos);
  _variant_t result;
  EXPECT_EQ(apptest::Call(app.GetApplicationObject(), u"Version", {}, &result), TYPE_E_LIBNOTREGISTERED);
  BSTR version = nullptr;
  ASSERT_EQ(app.GetApplicationObject()->get_Version(&version), S_OK);
  EXPECT_EQ(std::u16string(version), u"5.0.3");
  SysFreeString(version);
  app.ReleaseApplicationObjectForTesting();
  plat::com::SetClassRegistryPathForTesting("");
}
