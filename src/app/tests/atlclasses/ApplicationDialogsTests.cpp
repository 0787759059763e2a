// The Application object's dialogs on the offscreen platform, answered
// from inside their modal runs as a user would: the task dialog's common
// buttons give the script's values (Yes 4, No 8 for the buttons 12), its
// check box state goes back into the caller's boolean, and the window that
// had the focus has it again; the script's custom buttons come from its
// array and answer 1000 + their index (also the array a Basic script
// builds), and a value that cannot name them shows nothing; the colour dialog starts at the caller's
// colour (a system colour resolved) and gives the chosen one back, while a
// cancelled one changes nothing; the folder dialog shows the prompt at the
// initial folder and gives the chosen folder, or null; the clipboard ends
// up holding only the copied text, whatever Clear says.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "script/ScriptEngine.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/Clipboard.h"
#include "ui/Gui.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Gdi.h"

namespace {

// Runs the Application object's dialogs and clipboard call through the same by-name calls a script
// makes, and compares what comes back with what the user did. A modal call does not return until
// its dialog closes, so each test first puts a step into m_script and starts it; the step finds
// the open dialog, notes what it shows and answers it. The checks follow once the call has
// returned. The fixture supplies the registered type library, the application object and an owner
// window whose edit field can hold the focus.
class ApplicationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI is started just once per process; a later test finds itself on the GUI thread
    // already and skips the start.
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
    ASSERT_TRUE(m_library.Registered());
    m_app.CreateApplicationObjectForTesting();
    ASSERT_NE(m_app.GetApplicationObject(), nullptr);
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    // A child that can take the focus, so that a test can tell whether a dialog gave it back.
    ASSERT_TRUE(m_edit.CreateEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &m_owner, 77));
    m_owner.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    m_app.ReleaseApplicationObjectForTesting();
    // TearDown also runs after a failed SetUp, when the window may not exist yet. Destroying the
    // owner destroys the edit field with it.
    if (m_owner.m_hWnd) m_owner.DestroyWindow();
  }

  // Declared before m_library, which is built from it; members are destroyed in reverse order, so
  // the folder also outlasts the library.
  testsupport::TestFolder m_folder;
  apptest::RegisteredLibrary m_library{m_folder};
  COrvidaApp m_app;
  CWnd m_owner;
  CWnd m_edit;
  testsupport::ModalScript m_script;
};

TEST_F(ApplicationDialogs, TheTaskDialogsButtonsAndCheckBoxComeBackAsTheScriptsValues) {
  struct Case {
    const char* what;
    // Not the value the script gets: IDYES is 6 and comes back as 4, IDNO is 7 and comes back as
    // 8.
    int press;  // the dialog's own button id
    bool toggle;
    ULONG result;
    VARIANT_BOOL checkedAfter;
  } cases[] = {
      {"Yes", IDYES, false, 4, VARIANT_TRUE},
      {"No, the box cleared", IDNO, true, 8, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetFocus(m_edit.m_hWnd);
    // Without this starting point the focus check after the dialog would prove nothing.
    ASSERT_EQ(::GetFocus(), m_edit.m_hWnd);
    std::string caption, content, verification;
    bool checkedAtStart = false;
    m_script.step = [&] {
      HWND dialog = ::GetActiveWindow();
      // The step may run before the dialog is up, or while another window is active. It then
      // answers false and touches nothing.
      if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
      caption = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
      content = taskdialogtest::ItemText(dialog, kTaskDialogContentId);
      verification = taskdialogtest::ItemText(dialog, kTaskDialogVerificationId);
      // Read before the toggle below, so it is the state the dialog opened with.
      checkedAtStart = ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_GETCHECK, 0, 0) == BST_CHECKED;
      // BM_SETCHECK changes the mark without telling the parent, so the BN_CLICKED a real click
      // would send follows by hand. Both must come before the button press, which ends the dialog.
      if (c.toggle) {
        ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK, BST_UNCHECKED, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
      }
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
      return true;
    };
    m_script.Start();
    // The check box starts as the caller's boolean says, and its state goes
    // back through the reference.
    VARIANT_BOOL checked = VARIANT_TRUE;
    _variant_t result;
    // The optional arguments in the middle are passed as DISP_E_PARAMNOTFOUND, the standard mark
    // for an argument left out, so that the check box text and its boolean land in their places.
    // 12 asks for Yes (4) and No (8) together.
    ASSERT_EQ(apptest::Call(m_app.GetApplicationObject(), u"TaskDialog",
                            {_variant_t(u"Replace the file?"), _variant_t(u"It exists."), _variant_t(LONG(12)),
                             _variant_t(LONG(0)), _variant_t::Error(DISP_E_PARAMNOTFOUND),
                             _variant_t::Error(DISP_E_PARAMNOTFOUND), _variant_t::Error(DISP_E_PARAMNOTFOUND),
                             _variant_t(u"Do this for all"), _variant_t::ByRef(VT_BOOL, &checked)},
                            &result),
              S_OK);
    EXPECT_EQ(caption, "Replace the file?");
    EXPECT_EQ(content, "It exists.");
    EXPECT_EQ(verification, "Do this for all");
    EXPECT_TRUE(checkedAtStart);
    ASSERT_EQ(result.vt, VT_UI4);
    EXPECT_EQ(result.ulVal, c.result);
    // The box starts checked. The first case leaves it alone and gets VARIANT_TRUE back; the
    // second clears it and gets VARIANT_FALSE, although No was pressed.
    EXPECT_EQ(checked, c.checkedAfter);
    EXPECT_EQ(::GetFocus(), m_edit.m_hWnd);
  }
  // Caption and text are checked before anything shows.
  ULONG none = 0;
  VARIANT missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  // Called on the object directly, so the caption arrives as a real null pointer.
  EXPECT_EQ(m_app.GetApplicationObject()->TaskDialog(nullptr, apptest::Bstr(u"x"), 1, etiNone, missing, missing,
                                                     missing, missing, &missing, &none),
            E_INVALIDARG);
}

// An array of the values, as a script hands one over.
_variant_t ApplicationDialogsArray(const std::vector<_variant_t>& values) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
  for (LONG i = 0; i < LONG(values.size()); ++i) {
    // A plain VARIANT borrows the element's content without owning it. SafeArrayPutElement stores
    // a copy of its own, so the source vector stays the owner of its values.
    VARIANT value = values[size_t(i)];
    SafeArrayPutElement(array, &i, &value);
  }
  _variant_t held;
  // From here on the array belongs to the variant; nothing in this function destroys it.
  held.AttachArray(array);
  return held;
}

// The counterpart with strings as the direct elements instead of variants, which is the shape of a
// typed string array.
_variant_t ApplicationDialogsTextArray(const std::vector<std::u16string>& texts) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
  for (LONG i = 0; i < LONG(texts.size()); ++i) {
    apptest::Bstr text(std::u16string_view(texts[size_t(i)]));
    // For a VT_BSTR array the string itself is passed, not its address as for the variants above.
    // The array keeps a copy, so text may go at the end of the pass.
    SafeArrayPutElement(array, &i, static_cast<BSTR>(text));
  }
  _variant_t held;
  held.AttachArray(array);
  return held;
}

TEST_F(ApplicationDialogs, CustomButtonsComeFromTheScriptsArrayAndAnswerTheirIndexFrom1000) {
  const _variant_t missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  // The common buttons value is 2, which gives a Cancel button beside the custom ones. No check
  // box text is passed, but the boolean still needs a variable to refer to.
  auto taskDialog = [&](const _variant_t& buttons, VARIANT* result) {
    VARIANT_BOOL checked = VARIANT_FALSE;
    return apptest::Call(m_app.GetApplicationObject(), u"TaskDialog",
                         {_variant_t(u"Which copy?"), _variant_t(u"Both exist."), _variant_t(LONG(2)), _variant_t(LONG(0)),
                          missing, missing, buttons, missing, _variant_t::ByRef(VT_BOOL, &checked)},
                         result);
  };
  // A custom button's id is also its answer, so 1001 pressed gives 1001, while Cancel answers 2.
  // In the mixed array the boolean true is shown as "-1", the text of VARIANT_TRUE.
  struct Case {
    const char* what;
    _variant_t buttons;
    int press;
    std::vector<std::string> shown;  // the texts of the buttons 1000, 1001, ...
    ULONG result;
  } cases[] = {
      {"texts in variants, the second pressed", ApplicationDialogsArray({_variant_t(u"Keep both"), _variant_t(u"Replace"),
                                                                         _variant_t(u"Skip")}),
       1001, {"Keep both", "Replace", "Skip"}, 1001},
      {"an array of texts, numbers and booleans as their texts",
       ApplicationDialogsArray({_variant_t(LONG(7)), _variant_t(2.5), _variant_t(true)}), 1002, {"7", "2.5", "-1"},
       1002},
      {"a text array, the common button still there", ApplicationDialogsTextArray({u"Archive", u"Delete", u"Keep"}),
       IDCANCEL, {"Archive", "Delete", "Keep"}, 2},
      {"Empty: no buttons of the script's", _variant_t(), IDCANCEL, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> shown;
    // Starts as true, the failing value, so a step that never reached the dialog cannot pass the
    // check below.
    bool extra = true;
    m_script.step = [&] {
      HWND dialog = ::GetActiveWindow();
      if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
      // Counts up to the first id without a control: three texts give 1000 to 1002 and the walk
      // ends at 1003. An extra button directly after them would be picked up and fail the
      // comparison.
      for (int id = 1000; ::GetDlgItem(dialog, id); ++id) shown.push_back(taskdialogtest::ItemText(dialog, id));
      extra = ::GetDlgItem(dialog, IDCANCEL) == nullptr;
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
      return true;
    };
    m_script.Start();
    _variant_t result;
    ASSERT_EQ(taskDialog(c.buttons, &result), S_OK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(extra) << "the Cancel button of the buttons value 2 is missing";
    ASSERT_EQ(result.vt, VT_UI4);
    EXPECT_EQ(result.ulVal, c.result);
  }
  // A value that is no array, or an element without a text, shows nothing:
  // the buttons' numbers would not be those the script counted.
  bool shownAnyway = false;
  // Answers with Cancel if a dialog does appear, so a wrong result fails the test instead of
  // leaving it waiting in a modal loop.
  m_script.step = [&] {
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    shownAnyway = true;
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  };
  // Started once for all four values, since none of them should bring up a dialog that uses the
  // step.
  m_script.Start();
  const struct {
    const char* what;
    _variant_t buttons;
  } refused[] = {
      {"one text", _variant_t(u"Replace")},
      {"a number", _variant_t(LONG(3))},
      {"a Null element", ApplicationDialogsArray({_variant_t(u"Replace"), _variant_t::Null()})},
      {"an error element", ApplicationDialogsArray({_variant_t::Error(DISP_E_PARAMNOTFOUND)})},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    _variant_t result;
    EXPECT_EQ(taskDialog(r.buttons, &result), E_INVALIDARG);
  }
  EXPECT_FALSE(shownAnyway);
  // The previous step refers to a local variable of this test, while m_script lives on in the
  // fixture. A step that touches nothing and is done at once takes its place.
  m_script.step = [] { return true; };
}

// Gathers what the script prints and the errors it raises, so a test can compare both after the
// run.
class DialogsScriptHost : public plat::script::IScriptHost {
 public:
  void OnDebugText(const CString& text) override { printed += plat::ToUtf8(text.view()); }
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " " + plat::ToUtf8(error.text.view()) + " at line " +
              std::to_string(error.line) + "\n";
  }
  std::string printed;
  std::string errors;
};

// A Basic script's own arrays name the custom buttons: a variable holding
// Array(...), a typed array from 1 in parentheses, and one not dimensioned,
// which shows none of the script's buttons.
TEST_F(ApplicationDialogs, CustomButtonsFromABasicScriptsArray) {
  CApplication* application = m_app.GetApplicationObject();
  const struct {
    const char* what;
    const char16_t* buttons;  // statements that make b
    // Goes into the source twice, as the dialog's buttons and as the argument of UBound. The
    // parentheses in (t) pass the array as a value.
    const char16_t* argument;
    int press;
    std::vector<std::string> shown;
    // The answer, then the upper bound: three texts from Array end at 2, and so do two texts
    // numbered from 1. Answers count positions, not script indexes, so the first button of the
    // second array is still 1000. Error handling is switched on only after the dialog call, so a
    // failure there still reaches the host, while the failing UBound of an array without
    // dimensions leads to the line with -1.
    std::string printed;
  } cases[] = {
      {"a variable holding Array", u"b = Array(\"Keep both\", \"Replace\", \"Skip\")", u"b", 1001,
       {"Keep both", "Replace", "Skip"}, "1001 2\r\n"},
      {"a typed array from 1, by value", u"ReDim t(1 To 2)\r\nt(1) = \"Archive\"\r\nt(2) = \"Delete\"", u"(t)", 1000,
       {"Archive", "Delete"}, "1000 2\r\n"},
      {"an array not dimensioned", u"", u"u", IDCANCEL, {}, "2 -1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // It prints the answer and the array's upper bound afterwards (-1 for none).
    const CString source = CString(u"Sub Main\r\nDim b, t() As String, u(), r\r\n") + c.buttons +
                           u"\r\nr = Application.TaskDialog(\"Which copy?\", \"Both exist.\", 2, 0, , , " + c.argument +
                           u")\r\nOn Error Resume Next\r\nDebug.Print r & \" \" & UBound(" + c.argument +
                           u")\r\nIf Err.Number <> 0 Then Debug.Print r & \" -1\"\r\nEnd Sub\r\n";
    // Declared before the engine that holds its address, so it is destroyed after it.
    DialogsScriptHost host;
    plat::script::Engine engine(&host);
    engine.SetApplicationClass(static_cast<IApplication*>(application));
    // The library is reached through the object's own type information. Both calls hand out a
    // reference, and both are released below once the engine has been given the library.
    ITypeInfo* info = nullptr;
    ASSERT_EQ(application->GetTypeInfo(0, 1033, &info), S_OK);
    ITypeLib* library = nullptr;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    engine.SetTypeLibrary(library);
    library->Release();
    info->Release();
    IDispatch* module = nullptr;
    ASSERT_EQ(engine.LoadModuleText(source, u"C:\\Scripts\\buttons.bas", &module), S_OK) << host.errors;
    _com_ptr_t<IDispatch> held;
    // Takes over the reference from LoadModuleText without adding one. Declared after the engine,
    // it lets the module go before the engine is destroyed.
    held.Attach(module);
    std::vector<std::string> shown;
    m_script.step = [&] {
      HWND dialog = ::GetActiveWindow();
      if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
      for (int id = 1000; ::GetDlgItem(dialog, id); ++id) shown.push_back(taskdialogtest::ItemText(dialog, id));
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
      return true;
    };
    m_script.Start();
    EXPECT_EQ(apptest::Call(module, u"Main", {}, nullptr, DISPATCH_METHOD), S_OK) << host.errors;
    // Printed text alone would not show an error raised after the last print, so the error text
    // must be empty too.
    EXPECT_EQ(host.errors, "");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(host.printed, c.printed);
  }
  // The last step refers to the shown list of a pass that has ended, so it must not stay in the
  // fixture.
  m_script.step = [] { return true; };
}

TEST_F(ApplicationDialogs, TheColourDialogStartsAtTheCallersColourAndGivesTheChosenOneBack) {
  struct Case {
    const char* what;
    // Colours are stored as 0x00BBGGRR, so 0x00302010 is red 0x10, green 0x20, blue 0x30. With the
    // top bit set the low part is a system colour's index: 0x80000005 stands for GetSysColor(5).
    ULONG given;
    COLORREF shown;
    bool accept;
    // The chosen RGB(1, 2, 3) comes back as 0x00030201. After a cancel the variable keeps
    // 0x80000005 itself, not the colour it was resolved to for display.
    ULONG after;
    bool result;
  } cases[] = {
      {"chosen", 0x00302010u, RGB(0x10, 0x20, 0x30), true, 0x00030201u, true},
      {"a system colour resolved, then cancelled", 0x80000005u, ::GetSysColor(5), false, 0x80000005u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COLORREF shown = RGB(0, 0, 0);
    bool seen = false;
    m_script.step = [&] {
      if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
      seen = true;
      // The same new colour is offered in both cases, so the cancelled one also proves that a
      // colour picked before the cancel is dropped.
      plat::ui::AnswerColorDialogForTesting(RGB(1, 2, 3), c.accept);
      return true;
    };
    m_script.Start();
    ULONG color = c.given;
    _variant_t result;
    ASSERT_EQ(apptest::Call(m_app.GetApplicationObject(), u"SelectColorDialog", {_variant_t::ByRef(VT_UI4, &color)},
                            &result),
              S_OK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(color, c.after);
    // The type is checked along with the value, so a result that is no boolean counts as false.
    EXPECT_EQ(result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE, c.result);
  }
}

TEST_F(ApplicationDialogs, TheFolderDialogShowsThePromptAtTheInitialFolderAndGivesTheChoice) {
  // The dialog opens at albums and the answer names just 2026, so the expected result depends on
  // the initial folder being used.
  std::filesystem::create_directories(m_folder.Posix("albums/2026"));
  struct Case {
    const char* what;
    bool accept;
    std::string result;
  } cases[] = {{"chosen", true, "albums\\2026"}, {"cancelled", false, "(null)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ui::FileDialogStateForTesting shown;
    m_script.step = [&] {
      if (!plat::ui::FileDialogShownForTesting(&shown)) return false;
      // Hands back whether the answer was taken, so the step is not counted as done merely because
      // the dialog was seen.
      return plat::ui::AnswerFileDialogForTesting(u"2026", c.accept);
    };
    m_script.Start();
    _variant_t result;
    ASSERT_EQ(apptest::Call(m_app.GetApplicationObject(), u"SelectFolderDialog",
                            {_variant_t(u"Where to?"), _variant_t(CString(m_folder.Win(u"albums").c_str()))}, &result),
              S_OK);
    EXPECT_EQ(plat::ToUtf8(shown.title), "Where to?");
    EXPECT_EQ(shown.folder, m_folder.Posix("albums"));
    const std::string chosen = apptest::TextOf(result);
    // The test folder's path differs between runs, so a choice is checked by its ending part. For
    // a cancel, empty text and "(null)" both count as no folder.
    if (c.accept)
      EXPECT_NE(chosen.find(c.result), std::string::npos) << chosen;
    else
      EXPECT_TRUE(chosen.empty() || chosen == c.result) << chosen;
  }
}

TEST_F(ApplicationDialogs, TheClipboardHoldsOnlyTheCopiedTextWhateverClearSays) {
  // A second manager used just for looking at the clipboard; the copies go through the
  // application's own, made below.
  VXClipboardManager clipboard(&m_owner);
  // Registering a name that is already registered gives the same id, so this matches the format
  // the application puts there.
  const UINT html = ::RegisterClipboardFormatW(u"HTML Format");
  // With no value for clear the argument is left out of the call entirely, which is different from
  // passing false and exercises the default.
  auto copy = [&](const char16_t* text, bool asHtml, std::optional<bool> clear) {
    std::vector<_variant_t> args = {_variant_t(text), _variant_t(asHtml)};
    if (clear) args.push_back(_variant_t(*clear));
    EXPECT_EQ(apptest::Call(m_app.GetApplicationObject(), u"ClipboardCopy", args), S_OK);
  };
  ASSERT_TRUE(m_app.CreateClipboardManagerForTesting());
  copy(u"<b>bold</b>", true, std::nullopt);
  // Needed for the later check to mean something: the HTML must have been there before its absence
  // can show that the second copy removed it.
  EXPECT_TRUE(clipboard.IsFormatAvailable(html));
  // Without Clear the earlier HTML goes all the same.
  copy(u"plain words", false, false);
  EXPECT_FALSE(clipboard.IsFormatAvailable(html));
  CString pasted;
  ASSERT_TRUE(clipboard.PasteText(pasted));
  EXPECT_EQ(plat::ToUtf8(pasted.view()), "plain words");
}

}  // namespace
