// The real scripts the program writes or calls (tests/data), each checked by
// what it prints or writes back: the new script's six-line source, the
// database script's body, the HTML template handler (bound, absent, of
// another signature, called twice), the application script's event handlers
// and its Scheduler handler, the collections CreateObject makes, and an
// object's own error under On Error Resume Next.
#include <gtest/gtest.h>

#include <thread>

#include "support/ScriptRun.h"

namespace {

TEST(RealScripts, TheNewScriptsSourceLoadsAndRunsWithoutOutput) {
  // Declared before the engine, which gets its address, so that it is destroyed after the engine.
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  EXPECT_EQ(engine.RunFile(CString(scripttest::ScriptDataFile("new-script.bas"))), S_OK);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.output.empty());
  EXPECT_EQ(host.events, (std::vector<std::string>{"begin", "running", "idle", "end"}));
}

TEST(RealScripts, TheDatabaseScriptsBodyLoadsAsAModuleWhoseMainRuns) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModule(CString(scripttest::ScriptDataFile("database-script.bas")), &module), S_OK);
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), S_OK);
  // A name the module lacks is refused as unknown and is no script error, so the host's list is
  // still empty below.
  EXPECT_EQ(scripttest::CallByName(module, u"Other"), DISP_E_UNKNOWNNAME);
  module->Release();
  EXPECT_TRUE(host.errors.empty());
}

TEST(RealScripts, AModuleOffersItsPublicProceduresAndAFailedCallTellsTheError) {
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Public Function Twice(x)\r\nTwice = Helper(x) * 2\r\nEnd Function\r\n"
                                          u"Private Function Helper(x)\r\nHelper = x\r\nEnd Function\r\n"),
                                  CString(u"module.bas"), &module),
            S_OK);
  VARIANT result;
  // The name is found without regard to case. A Long times 2 stays a Long, so 21 comes back as
  // VT_I4 with 42.
  EXPECT_EQ(scripttest::CallByName(module, u"twice", {VARIANT(LONG(21))}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 42);
  EXPECT_EQ(scripttest::CallByName(module, u"Helper", {VARIANT(LONG(1))}), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(scripttest::CallByName(module, u"Twice", {VARIANT(u"many")}), DISP_E_EXCEPTION);
  EXPECT_EQ(engine.LastError().number, 13);
  EXPECT_EQ(engine.LastError().line, 2);
  EXPECT_EQ(scripttest::Utf8(engine.LastError().file.str()), "module.bas");
  // Two calls failed but one error is recorded: the unknown name before did not reach the host.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 13);
  module->Release();
}

// Calls the handler's method (dispatch id 1) as the template runner does:
// the file, the files, and a text by reference, initially null.
std::u16string RealScriptsRender(IDispatch* handler, const std::u16string& focused,
                                 std::vector<std::u16string> selected, HRESULT* hr) {
  _com_ptr_t<scripttest::CTestFile> file(new scripttest::CTestFile(focused, 1));
  _com_ptr_t<scripttest::CTestFiles> files(new scripttest::CTestFiles(std::move(selected)));
  BSTR result = nullptr;
  VARIANT args[3];
  // Invoke takes its arguments from last to first, so Result is args[0] and FocusedFile is
  // args[2]. The handler writes its text through the address of result.
  args[0] = VARIANT::ByRef(VT_BSTR, &result);
  args[1] = VARIANT(static_cast<IDispatch*>(files.GetInterfacePtr()));
  args[2] = VARIANT(static_cast<IDispatch*>(file.GetInterfacePtr()));
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 3;
  EXCEPINFO excep;
  *hr = handler->Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, &excep, nullptr);
  // SysStringLen of null is 0, so a call that wrote nothing gives an empty text. A BSTR that was
  // written belongs to this caller, which frees it after the copy.
  std::u16string text(result ? result : u"", SysStringLen(result));
  SysFreeString(result);
  return text;
}

// Asks for the handler's default value, dispatch id 0: a Boolean that tells whether a loaded
// module has the wanted procedure. A variant that is still Empty counts as not bound.
bool RealScriptsBound(IDispatch* handler) {
  VARIANT bound;
  DISPPARAMS none;
  EXCEPINFO excep;
  EXPECT_EQ(handler->Invoke(0, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &bound, &excep, nullptr), S_OK);
  return bound.vt == VT_BOOL && bound.boolVal == VARIANT_TRUE;
}

// A procedure has to fit this whole prototype, not just the name HTMLRender. File and Files are
// types of the type library, so an engine needs SetTypeLibrary before it can bind this.
constexpr const char16_t* kRealScriptsPrototype =
    u"Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)";

TEST(RealScripts, TheTemplateHandlerIsBoundAndWritesItsResultAtEveryCall) {
  scripttest::ScriptTestClasses classes;
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(classes.Library());
  // The handler is asked for before the module loads, as the template runner does.
  IDispatch* handler = nullptr;
  ASSERT_EQ(engine.BindHandler(CString(kRealScriptsPrototype), &handler), S_OK);
  EXPECT_FALSE(RealScriptsBound(handler));
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModule(CString(scripttest::ScriptDataFile("html-render.bas")), &module), S_OK);
  // Loading the module is what binds the handler. The pointer got earlier stays in use, and
  // BindHandler is not called again.
  EXPECT_TRUE(RealScriptsBound(handler));
  // Starts as a failure, so S_OK below has to come from the call.
  HRESULT hr = E_FAIL;
  EXPECT_EQ(scripttest::Utf8(RealScriptsRender(handler, u"beach.jpg", {u"beach.jpg", u"dune.jpg"}, &hr)),
            "<html><body><h1>beach.jpg</h1><p>2 selected</p></body></html>");
  EXPECT_EQ(hr, S_OK);
  // This call starts again from a null result. Anything kept from the first would show here as
  // beach.jpg or 2 selected.
  EXPECT_EQ(scripttest::Utf8(RealScriptsRender(handler, u"dune.jpg", {u"dune.jpg"}, &hr)),
            "<html><body><h1>dune.jpg</h1><p>1 selected</p></body></html>");
  EXPECT_EQ(hr, S_OK);
  module->Release();
  handler->Release();
  EXPECT_TRUE(host.errors.empty());
}

TEST(RealScripts, AnAbsentOrOtherwiseSignedHandlerSaysItIsNotThere) {
  scripttest::ScriptTestClasses classes;
  for (const char* file : {"html-render-absent.bas", "html-render-byval.bas"}) {
    scripttest::RecordingHost host;
    plat::script::Engine engine(&host);
    engine.SetTypeLibrary(classes.Library());
    IDispatch* handler = nullptr;
    ASSERT_EQ(engine.BindHandler(CString(kRealScriptsPrototype), &handler), S_OK);
    IDispatch* module = nullptr;
    // A module without a fitting procedure still loads; the lack shows when the handler is asked
    // or called.
    ASSERT_EQ(engine.LoadModule(CString(scripttest::ScriptDataFile(file)), &module), S_OK) << file;
    EXPECT_FALSE(RealScriptsBound(handler)) << file;
    // Starts as success, so the failure below has to come from the call. As nothing is written to
    // the result, the text is empty.
    HRESULT hr = S_OK;
    EXPECT_EQ(RealScriptsRender(handler, u"a.jpg", {}, &hr), u"") << file;
    EXPECT_EQ(hr, DISP_E_MEMBERNOTFOUND) << file;
    module->Release();
    handler->Release();
  }
  // Without the type library the prototype's types are unknown.
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  IDispatch* handler = nullptr;
  EXPECT_EQ(engine.BindHandler(CString(kRealScriptsPrototype), &handler), E_FAIL);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 10004);
  EXPECT_EQ(scripttest::Utf8(host.errors[0].text.str()), "Unknown type: 'File'");
}

TEST(RealScripts, TheApplicationScriptHearsTheDatabaseAndTheScheduler) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(classes.Library());
  engine.SetApplicationClass(app);
  const std::u16string file = scripttest::ScriptDataFile("orvida5.bas");
  // The event classes come before the module, as the editor host adds them.
  ASSERT_EQ(engine.AddEventClass(CString(file + u"|-Database"), app->database), S_OK);
  ASSERT_EQ(engine.AddEventClass(CString(file + u"|-Application"), app), S_OK);
  IDispatch* module = nullptr;
  ASSERT_EQ(engine.LoadModule(CString(file), &module), S_OK);

  _com_ptr_t<scripttest::CTestCategory> holidays(new scripttest::CTestCategory(u"Holidays"));
  _com_ptr_t<scripttest::CTestFile> photo(new scripttest::CTestFile(u"p.jpg", 3));
  EXPECT_EQ(app->database->Fire(1, {}), S_OK);
  EXPECT_EQ(app->database->Fire(10, {VARIANT(static_cast<IDispatch*>(photo.GetInterfacePtr()))}), S_OK);  // no handler
  // The expected line ends in 9 19 5: the type numbers of an object and of VT_UI4, then the value,
  // so the unsigned kind reaches the script unconverted.
  EXPECT_EQ(
      app->database->Fire(21, {VARIANT(static_cast<IDispatch*>(holidays.GetInterfacePtr())), VARIANT::Of(VT_UI4, 5u)}),
      S_OK);
  // Fire still gives S_OK: the handler's error goes to the host and not back to the object that
  // fired, and the events after it are heard as before.
  EXPECT_EQ(app->database->Fire(11, {VARIANT(static_cast<IDispatch*>(photo.GetInterfacePtr()))}),
            S_OK);  // fails inside
  EXPECT_EQ(app->Fire(1, {VARIANT(u"backup")}), S_OK);
  EXPECT_EQ(app->Fire(1, {VARIANT(u"mail")}), S_OK);
  EXPECT_EQ(app->database->Fire(2, {}), S_OK);
  module->Release();
  // Loaded again (a reload of the script library), the file hears each event once, in its new module.
  ASSERT_EQ(engine.LoadModule(CString(file), &module), S_OK);
  EXPECT_EQ(app->database->Fire(2, {}), S_OK);
  module->Release();

  std::vector<std::string> outputs;
  for (const std::u16string& o : app->outputs) outputs.push_back(scripttest::Utf8(o));
  EXPECT_EQ(outputs, (std::vector<std::string>{"open Pictures", "updated Holidays Category 9 19 5", "due backup",
                                               "due mail", "close", "close"}));
  // The failing handler ended through the error callback, and only it.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 11);
  EXPECT_EQ(host.errors[0].line, 23);
  EXPECT_EQ(scripttest::Utf8(host.errors[0].file.str()), scripttest::Utf8(file));
}

TEST(RealScripts, TheCollectionsOfCreateObjectAnswerAndOtherProgIdsAreRefused) {
  scripttest::ScriptTestClasses classes;
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(classes.Library());
  ASSERT_EQ(engine.RunFile(CString(scripttest::ScriptDataFile("collections.bas"))), S_OK);
  EXPECT_EQ(scripttest::Utf8(host.output),
            "3 True False 2\r\none=1\r\ntwo=2\r\nthree=3\r\nx\r\n42\r\n2 42 RKDictionary\r\n"
            "457 This key is already associated with an element of this collection\r\n"
            "429 Can't create object: 'Orvida.Probe'\r\n");
  // The 457 and 429 printed above were handled inside the script, so the host hears of neither.
  EXPECT_TRUE(host.errors.empty());

  const scripttest::ScriptOutcome unknown =
      scripttest::RunScript(u"Sub Main\r\nDim o\r\nSet o = CreateObject(\"Some.Thing\")\r\nEnd Sub\r\n");
  ASSERT_EQ(unknown.errors.size(), 1u);
  EXPECT_EQ(unknown.errors[0].number, 429);
  EXPECT_EQ(unknown.errors[0].line, 3);
}

TEST(RealScripts, AnObjectsErrorNumberAndTextReachErr) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(classes.Library());
  engine.SetApplicationClass(app);
  // The run gives S_OK although the object failed, because the script handles the error and prints
  // its number and text.
  ASSERT_EQ(engine.RunFile(CString(scripttest::ScriptDataFile("object-error.bas"))), S_OK);
  EXPECT_EQ(scripttest::Utf8(host.output), "45001\r\nThe probe refused with 45001\r\n");
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace

namespace {

TEST(RealScripts, WhatTheEngineHandedOutOutlivesItWithoutReachingIt) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  // Both pointers are declared outside the block below, so they are still held when the engine is
  // destroyed at its end.
  IDispatch* module = nullptr;
  IDispatch* handler = nullptr;
  const std::u16string file = scripttest::ScriptDataFile("orvida5.bas");
  {
    plat::script::Engine engine;
    engine.SetTypeLibrary(classes.Library());
    engine.SetApplicationClass(app);
    ASSERT_EQ(engine.AddEventClass(CString(file + u"|-Database"), app->database), S_OK);
    ASSERT_EQ(engine.LoadModule(CString(file), &module), S_OK);
    ASSERT_EQ(engine.BindHandler(CString(u"Sub Main()"), &handler), S_OK);
    EXPECT_EQ(app->database->Fire(2, {}), S_OK);
  }
  // The reference keeps the module object alive, but its engine is gone, so the call is refused
  // instead of running Main.
  EXPECT_EQ(scripttest::CallByName(module, u"Main"), E_UNEXPECTED);
  VARIANT bound;
  DISPPARAMS none;
  EXPECT_EQ(handler->Invoke(0, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &bound, nullptr, nullptr), E_UNEXPECTED);
  // The engine's sink left the connection point with the engine.
  EXPECT_EQ(app->database->Fire(2, {}), S_OK);
  // The one close is from the Fire inside the block. A sink left behind would have added a second
  // or failed the Fire above.
  EXPECT_EQ(app->outputs, (std::vector<std::u16string>{u"close"}));
  // These references go back after the engine's end, so the last Release must not need the engine
  // either.
  module->Release();
  handler->Release();
}

}  // namespace

namespace {

// Two template runners at once, each with its engine on a thread of its own,
// as the HTML template panel's runner uses it: no state is shared between them.
TEST(TemplateThreads, EachRunnersEngineRendersOnItsOwnThread) {
  scripttest::ScriptTestClasses classes;
  // Sized before the threads start: each thread writes its own element and nothing resizes the
  // vectors, so no lock is needed.
  std::vector<std::u16string> pages(2);
  std::vector<HRESULT> results(2, E_FAIL);
  auto runner = [&](size_t which) {
    plat::script::Engine engine;
    engine.SetTypeLibrary(classes.Library());
    IDispatch* handler = nullptr;
    IDispatch* module = nullptr;
    // An early return leaves E_FAIL in results, so the check after the joins reports a runner that
    // never rendered.
    if (engine.BindHandler(CString(kRealScriptsPrototype), &handler) != S_OK) return;
    if (engine.LoadModule(CString(scripttest::ScriptDataFile("html-render.bas")), &module) == S_OK) {
      const std::u16string name = which == 0 ? u"left.jpg" : u"right.jpg";
      // Many rounds give the two threads time to overlap. Each round overwrites page and result,
      // so the checks below see the last one.
      for (int round = 0; round < 200; ++round)
        pages[which] = RealScriptsRender(handler, name, {name}, &results[which]);
      module->Release();
    }
    handler->Release();
  };
  std::thread first(runner, 0), second(runner, 1);
  // Both joins come before the results are read and before the locals that runner captured by
  // reference go away.
  first.join();
  second.join();
  EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_EQ(scripttest::Utf8(pages[0]), "<html><body><h1>left.jpg</h1><p>1 selected</p></body></html>");
  EXPECT_EQ(scripttest::Utf8(pages[1]), "<html><body><h1>right.jpg</h1><p>1 selected</p></body></html>");
}

}  // namespace
