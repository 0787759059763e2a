// Running and debugging through the editor window's requests: a file run by
// its quoted name tells begin, its texts and end in order; the run state
// inside and after the idle callback; pause and continue, and stop from the
// idle callback ending an endless loop; an error told by the four error
// requests; modules and prototype handlers (with the application class's
// type library); and the same on a hidden window of a worker thread of a
// process without any display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "edit/EditorProbe.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace plat::script;

// The quotes become part of the text sent. A temporary made from this inside a Send call lives
// until the whole expression ends, so the pointer passed stays valid for the request.
std::u16string EditorRunQuoted(const std::u16string& file) { return u"\"" + file + u"\""; }

TEST(EditorRun, AQuotedFileRunsItsMainAndTellsBeginTextsAndEndInOrder) {
  testsupport::TestFolder folder;
  folder.Write("three.bas",
               "Sub Main\r\nDebug.Print \"one\"\r\nDoEvents\r\nDebug.Print \"two\"\r\nDebug.Print \"three\"\r\nEnd Sub\r\n");
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  std::vector<LRESULT> runningWhileIdle;
  // The run request returns only after the script has ended, so the running state can be seen as 1
  // only from a callback made during the run.
  editor.whileIdle = [&] { runningWhileIdle.push_back(editor.Send(req::kRunning)); };
  const std::u16string quoted = EditorRunQuoted(folder.Win(u"three.bas"));
  EXPECT_EQ(editor.Send(req::kRunQuoted, 0, edittest::Text(quoted)), 0);
  // The whole list is compared, so an extra, missing or reordered callback fails. Opening the file
  // as sheet 1 comes before the run's own events, and each printed text carries its line break.
  EXPECT_EQ(editor.events, (std::vector<std::string>{"file 1", "active 1", "clear", "begin", "text one\r\n",
                                                     "text two\r\n", "text three\r\n", "end"}));
  // The idle callback must have come at least once before front() may be read from the list.
  ASSERT_FALSE(runningWhileIdle.empty());
  EXPECT_EQ(runningWhileIdle.front(), 1);
  EXPECT_EQ(editor.Send(req::kRunning), 0);
  EXPECT_GT(editor.stateChanges, 0);
  // A file that is not there runs nothing.
  const std::u16string missing = EditorRunQuoted(folder.Win(u"missing.bas"));
  // The answer 1 tells this case apart from the 0 that the finished run gave above.
  EXPECT_EQ(editor.Send(req::kRunQuoted, 0, edittest::Text(missing)), 1);
}

TEST(EditorRun, PauseAndContinueFromTheIdleCallbackAndStopEndsAnEndlessLoop) {
  testsupport::TestFolder folder;
  folder.Write("loop.bas", "Sub Main\r\nDim n\r\nDo: n = n + 1: Loop\r\nEnd Sub\r\n");
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  // 0 waits for the first idle call and asks for the pause, 1 waits until the pause has taken hold
  // and continues, 2 waits until it is lifted and stops, 3 does nothing more. Idle calls that come
  // before a request has taken effect match no branch and change nothing.
  int phase = 0;
  std::vector<std::string> seen;
  editor.whileIdle = [&] {
    // Two digits, running and then paused. A paused run still counts as running, so the pause
    // reads "11" and not "01".
    const std::string now = std::to_string(editor.Send(req::kRunning)) + std::to_string(editor.Send(req::kPaused));
    if (phase == 0) {
      seen.push_back("run " + now);
      editor.Send(req::kPause, 0, 1);
      phase = 1;
    } else if (phase == 1 && editor.Send(req::kPaused) == 1) {
      seen.push_back("paused " + now);
      editor.Send(req::kPause, 0, 0);
      phase = 2;
    } else if (phase == 2 && editor.Send(req::kPaused) == 0) {
      seen.push_back("continued " + now);
      // The script's loop has no exit, so without this stop the run request below would never
      // return.
      editor.Send(req::kStop);
      phase = 3;
    }
  };
  const std::u16string quoted = EditorRunQuoted(folder.Win(u"loop.bas"));
  EXPECT_EQ(editor.Send(req::kRunQuoted, 0, edittest::Text(quoted)), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"run 10", "paused 11", "continued 10"}));
  // A stopped run still tells its end, and as the next checks show it leaves neither a running
  // state nor an error number.
  EXPECT_EQ(editor.events.back(), "end");
  EXPECT_EQ(editor.Send(req::kRunning), 0);
  EXPECT_EQ(editor.Send(req::kErrorNumber), 0);
}

TEST(EditorRun, AnErrorIsToldByItsNumberTextLineAndScript) {
  testsupport::TestFolder folder;
  folder.Write("fails.bas",
               "Option Explicit\r\n' line 2\r\nSub Main\r\n    Dim a, b\r\n    a = 1\r\n    b = 0\r\n    a = a / b\r\nEnd Sub\r\n");
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  std::vector<std::string> told;
  // The four requests are sent from inside the error callback, while the run request is still
  // being handled. The list is assigned and not appended to, so it holds the answers of the latest
  // error.
  editor.whenError = [&] {
    told = {std::to_string(editor.Send(req::kErrorNumber)), scripttest::Utf8(editor.QueryText(req::kErrorText).str()),
            std::to_string(editor.Send(req::kErrorLine)), scripttest::Utf8(editor.QueryText(req::kErrorFile).str())};
  };
  const std::u16string file = folder.Win(u"fails.bas");
  EXPECT_EQ(editor.Send(req::kRunQuoted, 0, edittest::Text(EditorRunQuoted(file))), 0);
  EXPECT_EQ(told, (std::vector<std::string>{"11", "Division by zero", "7", scripttest::Utf8(file)}));
  // The mark outlives the run and sits on the failing line alone, not on the one before it.
  EXPECT_EQ(editor.Send(req::kSheetMarks, 7), mark::kError);
  EXPECT_EQ(editor.Send(req::kSheetMarks, 6), 0);
  // The host's answer to the error: the engine shows its place.
  editor.Send(req::kSetSelection, 0, 0);
  // With false the command is only asked about, and 1 means it is available; with true it is
  // carried out.
  EXPECT_EQ(editor.Command(cmd::kShowError, false), 1);
  editor.Command(cmd::kShowError, true);
  EXPECT_EQ(editor.Send(req::kCaretLine), 7);
}

TEST(EditorRun, AWindowDestroyedWhileItsScriptRunsEndsTheRunAndGoesSafely) {
  testsupport::TestFolder folder;
  folder.Write("endless.bas", "Sub Main\r\nDo: DoEvents: Loop\r\nEnd Sub\r\n");
  const std::u16string quoted = EditorRunQuoted(folder.Win(u"endless.bas"));
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  // The handle is kept aside because the editor object gives null once its window is gone, while
  // the checks below still need the old value.
  const HWND hwnd = editor.GetSafeHwnd();
  // This destroys the window while the message that started the run is still being handled by it.
  // The script loops without end, so the destruction is also what lets SendMessageW return.
  editor.whileIdle = [&] { editor.DestroyEditor(); };
  EXPECT_EQ(SendMessageW(hwnd, req::kRunQuoted, 0, edittest::Text(quoted)), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(editor.GetSafeHwnd(), nullptr);
  EXPECT_EQ(editor.events.back(), "begin") << "the window's callbacks end with it";
}

// The module's public function called by name.
LONG EditorRunTwice(IDispatch* module, LONG value) {
  VARIANT result;
  // -1 stands for a failed call or a result of another type. The type is read only after the call
  // succeeded.
  if (scripttest::CallByName(module, u"Twice", {VARIANT(value)}, &result) != S_OK || result.vt != VT_I4) return -1;
  return result.lVal;
}

// Reads the handler's default property, DISPID 0, as its bound state. The answer must be a VT_BOOL
// equal to VARIANT_TRUE, which is -1 and not 1, and a failed Invoke counts as not bound.
bool EditorRunBound(IDispatch* handler) {
  VARIANT bound;
  DISPPARAMS none;
  EXCEPINFO excep;
  if (handler->Invoke(0, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &bound, &excep, nullptr) != S_OK) return false;
  return bound.vt == VT_BOOL && bound.boolVal == VARIANT_TRUE;
}

// The handler's shape as a host declares it: two objects in and one string out by reference. File
// and Files are names of object types, so the application object is added to the editor before
// this text is bound.
constexpr const char16_t* kEditorRunPrototype =
    u"Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)";

TEST(EditorRun, ModulesAndPrototypeHandlersComeBackAsObjectsOrMinusOne) {
  testsupport::TestFolder folder;
  folder.Write("module.bas", "Public Function Twice(x)\r\n    Twice = x * 2\r\nEnd Function\r\n");
  folder.Write("broken.bas", "Public Function Twice(x)\r\n    Twice = x *\r\nEnd Function\r\n");
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> application(new scripttest::CTestApplication);
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  ASSERT_TRUE(editor.AddExtension(CString(u"{}"), application.GetInterfacePtr(), false));

  // Loading takes the name both bare and in quotes, and each time gives a module that can be
  // called.
  for (const std::u16string& name : {folder.Win(u"module.bas"), EditorRunQuoted(folder.Win(u"module.bas"))}) {
    const LRESULT module = editor.Send(req::kLoadModule, 0, edittest::Text(name));
    ASSERT_NE(module, -1) << scripttest::Utf8(name);
    // The result carries either -1 or an interface pointer, so it may be cast only after the check
    // against -1.
    auto* dispatch = reinterpret_cast<IDispatch*>(module);
    EXPECT_EQ(EditorRunTwice(dispatch, 21), 42);
    // The request hands over a reference that the caller has to release.
    dispatch->Release();
  }
  EXPECT_EQ(editor.Send(req::kLoadModule, 0, edittest::Text(folder.Win(u"broken.bas"))), -1);
  EXPECT_EQ(editor.Send(req::kErrorLine), 2);
  EXPECT_EQ(editor.Send(req::kBindHandler, 0, edittest::Text(u"Sub (")), -1);

  const LRESULT bound = editor.Send(req::kBindHandler, 0, edittest::Text(kEditorRunPrototype));
  ASSERT_NE(bound, -1);
  _com_ptr_t<IDispatch> handler(reinterpret_cast<IDispatch*>(bound));
  // The request's result came with one reference and the smart pointer added a second. Dropping
  // the first leaves exactly the one that the smart pointer releases at the end.
  handler->Release();  // the pointer holds its own reference now
  // A handler can be made before a module with its Sub is loaded. It is then a valid object that
  // is not bound.
  EXPECT_FALSE(EditorRunBound(handler));
  const LRESULT other = editor.Send(req::kLoadModule, 0, edittest::Text(scripttest::ScriptDataFile("html-render-byval.bas")));
  ASSERT_NE(other, -1);
  // Loading a module is not enough by itself: this one loads without error and the handler stays
  // unbound.
  EXPECT_FALSE(EditorRunBound(handler));
  const LRESULT render = editor.Send(req::kLoadModule, 0, edittest::Text(scripttest::ScriptDataFile("html-render.bas")));
  ASSERT_NE(render, -1);
  // The handler made before the load is the one asked, so binding follows the modules loaded later
  // and needs no new request.
  EXPECT_TRUE(EditorRunBound(handler));
  // Both modules are held until here, so the handler is asked while they are still loaded.
  reinterpret_cast<IDispatch*>(other)->Release();
  reinterpret_cast<IDispatch*>(render)->Release();
}

// The whole test runs in a child process whose environment names no display
// and no toolkit platform; the editor window is hidden on a worker thread.
TEST(EditorRun, AHiddenWindowOnAWorkerThreadWithoutADisplayLoadsBindsAndCalls) {
  testsupport::TestFolder folder;
  folder.Write("render.bas",
               "Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)\r\n"
               "    Result = \"<p>\" & FocusedFile.Name & \" of \" & SelectedFiles.Count & \"</p>\"\r\nEnd Sub\r\n");
  const std::u16string script = folder.Win(u"render.bas");
  // The child's copy of the memory is its own, so only the text put into out and the exit code
  // come back. A failure inside is told by leaving out empty, which the comparison at the end
  // catches.
  const testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    // The forked child has this one thread: nothing else reads the environment now.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    // The COM objects, the editor and its window are made, used and let go on this one thread. The
    // join below comes before out is handed back, so the two threads never touch it at once.
    std::thread worker([&] {
      scripttest::ScriptTestClasses classes;
      _com_ptr_t<scripttest::CTestApplication> application(new scripttest::CTestApplication);
      edittest::EditorProbe editor;
      if (!editor.Create(0, RECT{0, 0, 10, 10}, nullptr, 0)) return;
      editor.AddExtension(CString(u"StoreUTF-16 True"), nullptr, false);
      editor.AddExtension(CString(u"{}"), application.GetInterfacePtr(), false);
      const LRESULT handler = editor.Send(req::kBindHandler, 0, edittest::Text(kEditorRunPrototype));
      const LRESULT module = editor.Send(req::kLoadModule, 0, edittest::Text(script));
      // Either request failing leaves out empty; the pointers are cast only after this check.
      if (handler == -1 || module == -1) return;
      auto* bound = reinterpret_cast<IDispatch*>(handler);
      _com_ptr_t<scripttest::CTestFile> file(new scripttest::CTestFile(u"dune.jpg", 1));
      _com_ptr_t<scripttest::CTestFiles> files(new scripttest::CTestFiles({u"a.jpg", u"dune.jpg"}));
      BSTR result = nullptr;
      // IDispatch takes arguments last to first: index 0 is Result, 1 is SelectedFiles and 2 is
      // FocusedFile.
      VARIANT args[3];
      // Passed as the address of the string pointer, through which the script's assignment to
      // Result reaches this variable.
      args[0] = VARIANT::ByRef(VT_BSTR, &result);
      args[1] = VARIANT(static_cast<IDispatch*>(files.GetInterfacePtr()));
      args[2] = VARIANT(static_cast<IDispatch*>(file.GetInterfacePtr()));
      DISPPARAMS params;
      params.rgvarg = args;
      params.cArgs = 3;
      EXCEPINFO excep;
      // The bound state is asked first, so the call with member id 1 is made only on a handler
      // that has a Sub behind it.
      if (EditorRunBound(bound) && bound->Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, &excep, nullptr) == S_OK)
        out = scripttest::Utf8(std::u16string(result ? result : u"", SysStringLen(result)));
      // SysFreeString takes null, so this also holds when the call was not made or set no result.
      SysFreeString(result);
      bound->Release();
      reinterpret_cast<IDispatch*>(module)->Release();
    });
    worker.join();
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0);
  // The name is that of the one focused file and the 2 is the count of the two selected files.
  EXPECT_EQ(child.out, "<p>dune.jpg of 2</p>");
}

}  // namespace

// The hook a host tests its way without the object model by: while it
// lives, every object is refused with the last error ERROR_NOT_SUPPORTED;
// once it goes, the same object is taken.
TEST(EditorRun, TheObjectFaultRefusesObjectsWhileItLives) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> application(new scripttest::CTestApplication);
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  {
    // The refusal lasts for this block only; the closing brace ends it before the second attempt.
    AddObjectFaultForTesting refused;
    ::SetLastError(0);
    // The last error was set to 0 just before, so the code read next comes from this call and not
    // from earlier work.
    EXPECT_FALSE(editor.AddExtension(CString(u"{}"), application.GetInterfacePtr(), false));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  }
  EXPECT_TRUE(editor.AddExtension(CString(u"{}"), application.GetInterfacePtr(), false));
}
