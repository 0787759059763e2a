// Dialog templates: the builder writes the extended layout byte for byte as
// it is documented (a template written out by hand), the reader gives back
// what was written, a template cut anywhere (or counting more controls than
// it holds) is refused by the reader and by dialog creation without a window
// made, the text form of our resource files compiles to the builder's bytes,
// its errors name the file and the line (a text holding U+0000 and a
// template that would not read back as written among them), the build registered this test
// program's dialogs, and CDialogTemplate measures a template in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/DialogResourceText.h"
#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDialog.h"
#include "ui/DialogTemplate.h"
#include "win32/MulDiv.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

using plat::ui::DialogName;

namespace {

// A dialog with a font, a push button of the predefined class (its title
// ending off a double word, so padding follows) and a control of a named
// class with an ordinal title and creation data.
plat::ui::DialogTemplate TemplateTestSample() {
  plat::ui::DialogTemplate t(DS_MODALFRAME | WS_POPUP, 1, 2, 30, 20, u"Hi");
  t.HelpId(0x11).ExStyle(0x22).Font(8, u"Ab");
  t.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(u"OK!"), 1, 3, 4, 10, 8, 0x50010001);
  t.Control(DialogName::Text(u"Ed"), DialogName::Ordinal(0x65), 0x12345, 5, 6, 7, 8, 0x10000000, 0x200, 7,
            {0xAA, 0xBB, 0xCC});
  return t;
}

// The same template, written out by hand from the documented layout.
const std::vector<BYTE> kTemplateTestSampleBytes = {
    0x01, 0x00, 0xFF, 0xFF,                          // dlgVer, signature
    0x11, 0x00, 0x00, 0x00,                          // helpID
    0x22, 0x00, 0x00, 0x00,                          // exStyle
    0xC0, 0x00, 0x00, 0x80,                          // style: WS_POPUP | DS_MODALFRAME | DS_SETFONT
    0x02, 0x00,                                      // cDlgItems
    0x01, 0x00, 0x02, 0x00, 0x1E, 0x00, 0x14, 0x00,  // x, y, cx, cy
    0x00, 0x00,                                      // no menu
    0x00, 0x00,                                      // the dialog class
    'H',  0x00, 'i',  0x00, 0x00, 0x00,              // title
    0x08, 0x00, 0x90, 0x01, 0x00, 0x01,              // point size, weight 400, not italic, charset 1
    'A',  0x00, 'b',  0x00, 0x00, 0x00,              // typeface
    // the first control, at 48
    0x00, 0x00, 0x00, 0x00,                          // helpID
    0x00, 0x00, 0x00, 0x00,                          // exStyle
    0x01, 0x00, 0x01, 0x50,                          // style
    0x03, 0x00, 0x04, 0x00, 0x0A, 0x00, 0x08, 0x00,  // x, y, cx, cy
    0x01, 0x00, 0x00, 0x00,                          // id
    0xFF, 0xFF, 0x80, 0x00,                          // class: the button atom
    'O',  0x00, 'K',  0x00, '!',  0x00, 0x00, 0x00,  // title
    0x00, 0x00,                                      // no creation data
    0x00, 0x00,                                      // padding to a double word
    // the second control, at 88
    0x07, 0x00, 0x00, 0x00,                          // helpID
    0x00, 0x02, 0x00, 0x00,                          // exStyle
    0x00, 0x00, 0x00, 0x10,                          // style
    0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00,  // x, y, cx, cy
    0x45, 0x23, 0x01, 0x00,                          // id
    'E',  0x00, 'd',  0x00, 0x00, 0x00,              // class by name
    0xFF, 0xFF, 0x65, 0x00,                          // title: resource id 0x65
    0x03, 0x00, 0xAA, 0xBB, 0xCC,                    // creation data
};

// Registers the bytes as a resource of the program (the pointer forms of
// dialog creation read registered templates only); its address.
LPCDLGTEMPLATEW TemplateTestRegister(UINT id, std::vector<BYTE> bytes) {
  plat::RegisterResource(nullptr, id, RT_DIALOG, std::move(bytes));
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
  return static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found)));
}

}  // namespace

TEST(DialogTemplate, BuilderWritesTheDocumentedLayoutByteForByte) {
  EXPECT_EQ(TemplateTestSample().Bytes(), kTemplateTestSampleBytes);
}

TEST(DialogTemplate, ReaderGivesBackEveryFieldTheBuilderWrote) {
  plat::ui::DialogTemplateContents read;
  ASSERT_TRUE(plat::ui::ReadDialogTemplate(kTemplateTestSampleBytes.data(), kTemplateTestSampleBytes.size(), &read));
  EXPECT_EQ(read, TemplateTestSample().Contents());
  EXPECT_EQ(read.controls.at(1).creationData, (std::vector<BYTE>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(read.controls.at(1).title, DialogName::Ordinal(0x65));
}

// Every cut of the template, from none of its bytes to all but its last,
// falls inside some field (the head, a text, the font, a control, its class,
// its title, its creation data): the reader refuses it, and dialog creation
// over it as a registered resource fails with ERROR_INVALID_DATA before any
// control is made. So does a control count the bytes cannot hold.
TEST(DialogTemplate, CutTemplatesAndCountsBeyondTheBytesFailCreationCleanly) {
  dialogtest::RegisterDialogTestControls();
  plat::ui::DialogTemplate whole(WS_POPUP, 0, 0, 50, 40, u"Cut");
  whole.Font(8, u"MS Shell Dlg");
  whole.Control(DialogName::Text(u"DialogTestEdit"), DialogName::Text(u"one"), 1, 1, 1, 20, 10, WS_TABSTOP);
  whole.Control(DialogName::Text(u"DialogTestEdit"), DialogName::Ordinal(7), 2, 1, 12, 20, 10, 0, 0, 0, {1, 2, 3, 4});
  const std::vector<BYTE> bytes = whole.Bytes();
  struct Case {
    std::string name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  for (size_t n = 0; n < bytes.size(); ++n)
    cases.push_back({"cut to " + std::to_string(n) + " bytes", std::vector<BYTE>(bytes.begin(), bytes.begin() + n)});
  std::vector<BYTE> counted = bytes;
  counted[16] = 3;  // cDlgItems: one control more than the bytes hold
  cases.push_back({"three controls counted", counted});
  counted[16] = 0xFF;
  counted[17] = 0xFF;
  cases.push_back({"65535 controls counted", counted});
  UINT id = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::DialogTemplateContents read;
    EXPECT_FALSE(plat::ui::ReadDialogTemplate(c.bytes.data(), c.bytes.size(), &read));
    LPCDLGTEMPLATEW registered = TemplateTestRegister(++id, c.bytes);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, registered, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
  }
  // The whole template makes its dialog.
  HWND dialog = CreateDialogIndirectParamW(nullptr, TemplateTestRegister(++id, bytes), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 2);
  DestroyWindow(dialog);
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
}

TEST(DialogResourceCompiler, TextFormCompilesToTheBuildersBytes) {
  const std::string text =
      "// comment\n"
      "CONTROLCLASS \"DialogTestEdit\"\n"
      "#include \"ids.h\"\n"
      "DIALOG IDD_X, 1, 2, 120, 60\n"
      "CAPTION \"Say \"\"hi\"\"\"\n"
      "STYLE WS_POPUP | WS_CAPTION\n"
      "EXSTYLE WS_EX_TOOLWINDOW\n"
      "FONT 9, \"Tahoma\", 700, 1, 0\n"
      "HELPID 0x20\n"
      "BEGIN\n"
      "  CONTROL \"&Go\", IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 40, 50, 14\n"
      "  CONTROL \"\", IDC_X, DialogTestEdit, NOT WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 12, WS_EX_CLIENTEDGE, 3\n"
      "  CONTROL 110, IDC_STATIC, STATIC, SS_ICON, 90, 40, 0, 0\n"
      "END\n";
  const auto include = [](const std::string& path, std::string* out) {
    if (path != "ids.h") return false;
    *out = "#pragma once\n#define IDD_X 300\n#define IDC_X 0x3E9\n";
    return true;
  };
  std::vector<plat::ui::detail::DialogResource> dialogs;
  std::vector<plat::ui::detail::DialogResourceError> errors;
  ASSERT_TRUE(plat::ui::detail::CompileDialogResources(text, "x.dlg", include, &dialogs, &errors))
      << (errors.empty() ? "" : errors[0].Text());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].id, 300);
  plat::ui::DialogTemplate expected(WS_POPUP | WS_CAPTION, 1, 2, 120, 60, u"Say \"hi\"");
  expected.ExStyle(WS_EX_TOOLWINDOW).HelpId(0x20).Font(9, u"Tahoma", 700, 1, 0);
  expected.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(u"&Go"), IDOK, 5, 40, 50, 14,
                   WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP);
  expected.Control(DialogName::Text(u"DialogTestEdit"), DialogName::Text(u""), 1001, 5, 5, 100, 12,
                   WS_CHILD | WS_TABSTOP, 0x200 /* WS_EX_CLIENTEDGE */, 3);
  expected.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Ordinal(110), 0xFFFFFFFF, 90, 40,
                   0, 0, WS_CHILD | WS_VISIBLE | 3);
  EXPECT_EQ(dialogs[0].bytes, expected.Bytes());
}

// Line breaks, tabs and backslashes are written as escapes inside texts; a
// backslash before another letter stays, so paths keep theirs.
TEST(DialogResourceCompiler, TextsTakeEscapesOfLineBreaksTabsAndBackslashes) {
  struct Case {
    const char* written;
    std::u16string text;
  };
  const Case cases[] = {
      {"Line one.\\r\\nLine two.", u"Line one.\r\nLine two."},
      {"a\\tb\\\\c", u"a\tb\\c"},
      {"C:\\Temp\\x", u"C:\\Temp\\x"},
      {"ends in \\", u"ends in \\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string text = std::string("DIALOG 7, 0, 0, 100, 50\nBEGIN\n  CONTROL \"") + c.written +
                             "\", 5, STATIC, SS_LEFT, 0, 0, 90, 20\nEND\n";
    std::vector<plat::ui::detail::DialogResource> dialogs;
    std::vector<plat::ui::detail::DialogResourceError> errors;
    ASSERT_TRUE(plat::ui::detail::CompileDialogResources(text, "x.dlg", {}, &dialogs, &errors))
        << (errors.empty() ? "" : errors[0].Text());
    ASSERT_EQ(dialogs.size(), 1u);
    plat::ui::DialogTemplateContents t;
    ASSERT_TRUE(plat::ui::ReadDialogTemplate(dialogs[0].bytes.data(), dialogs[0].bytes.size(), &t));
    ASSERT_EQ(t.controls.size(), 1u);
    EXPECT_EQ(t.controls[0].title, DialogName::Text(c.text));
  }
}

// Each fault fails the file with the file's name and the fault's line.
TEST(DialogResourceCompiler, ErrorsNameTheFileAndTheLine) {
  const std::string head = "DIALOG 1, 0, 0, 100, 50\nBEGIN\n";  // lines 1 and 2
  const std::string nul(1, '\0');
  struct Case {
    const char* fault;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"unknown control class", head + "CONTROL \"\", 5, NoSuchClass, 0, 1, 1, 10, 10\nEND\n",
       "f.dlg:3: unknown control class \"NoSuchClass\""},
      {"duplicate control id", head + "CONTROL \"\", 5, EDIT, 0, 1, 1, 10, 10\nCONTROL \"\", 5, EDIT, 0, 1, 20, 10, 10\nEND\n",
       "f.dlg:4: control id 5 is used twice"},
      {"negative size", head + "CONTROL \"\", 5, EDIT, 0, 1, 1, -10, 10\nEND\n",
       "f.dlg:3: bad rectangle: the control's width and height must not be negative"},
      {"beyond a short", head + "CONTROL \"\", 5, EDIT, 0, 1, 1, 40000, 10\nEND\n",
       "f.dlg:3: bad rectangle: the control's values must lie within -32768 to 32767"},
      {"outside the dialog", head + "CONTROL \"\", 5, EDIT, 0, 100, 1, 10, 10\nEND\n",
       "f.dlg:3: bad rectangle: the control lies outside the dialog"},
      {"bad dialog rectangle", "DIALOG 1, 0, 0, 100, -5\nBEGIN\nEND\n",
       "f.dlg:1: bad rectangle: the dialog's width and height must not be negative"},
      {"duplicate dialog id", head + "END\n" + head + "END\n", "f.dlg:4: dialog id 1 is used twice"},
      {"unknown name", head + "CONTROL \"\", 5, EDIT, WS_NOSUCH, 1, 1, 10, 10\nEND\n",
       "f.dlg:3: unknown name \"WS_NOSUCH\""},
      {"missing END", head + "CONTROL \"\", 5, EDIT, 0, 1, 1, 10, 10\n", "f.dlg:1: the dialog has no END"},
      {"text without its quote", head + "CONTROL \"abc, 5, EDIT, 0, 1, 1, 10, 10\nEND\n",
       "f.dlg:3: a text has no closing quote"},
      {"too few fields", head + "CONTROL \"\", 5, EDIT, 0, 1, 1, 10\nEND\n", "f.dlg:3: CONTROL takes"},
      {"statement outside a dialog", "CAPTION \"x\"\n", "f.dlg:1: \"CAPTION\" outside a dialog"},
      {"unreadable include", "#include \"nothere.h\"\n", "f.dlg:1: cannot read \"nothere.h\""},
      // A template's texts end at their first U+0000: the rest would be read as the fields after it.
      {"a caption holding U+0000", "DIALOG 1, 0, 0, 100, 50\nCAPTION \"Pro" + nul + "perties\"\nBEGIN\nEND\n",
       "f.dlg:2: a text must not hold U+0000"},
      {"a control's text holding U+0000", head + "CONTROL \"O" + nul + "K\", 5, BUTTON, 0, 1, 1, 10, 10\nEND\n",
       "f.dlg:3: a text must not hold U+0000"},
      {"a face holding U+0000", "DIALOG 1, 0, 0, 100, 50\nFONT 8, \"Ta" + nul + "homa\"\nBEGIN\nEND\n",
       "f.dlg:2: a text must not hold U+0000"},
      {"a control class holding U+0000",
       "CONTROLCLASS \"My" + nul + "Class\"\n" + head + "CONTROL \"\", 5, My" + nul + "Class, 0, 1, 1, 10, 10\nEND\n",
       "f.dlg:1: a text must not hold U+0000"},
      // U+FFFF first in a control's text marks a picture's id in a template.
      {"a template that would not read back as written",
       head + "CONTROL \"\xEF\xBF\xBF" "AB\", 5, STATIC, 0, 1, 1, 10, 10\nEND\n",
       "f.dlg:1: dialog 1 does not read back as it was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<plat::ui::detail::DialogResourceError> errors;
    std::vector<plat::ui::detail::DialogResource> dialogs;
    EXPECT_FALSE(plat::ui::detail::CompileDialogResources(c.text, "f.dlg", {}, &dialogs, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].Text().substr(0, c.error.size()), c.error);
    EXPECT_TRUE(dialogs.empty());
  }
}

// The build compiled TestDialogs.dlg into this program's resources.
TEST(DialogResources, TheProgramsDialogsAreRegisteredAtLoad) {
  size_t size = 0;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, MAKEINTRESOURCEW(IDD_TEST_OPTIONS), &size);
  ASSERT_NE(bytes, nullptr);
  plat::ui::DialogTemplateContents t;
  ASSERT_TRUE(plat::ui::ReadDialogTemplate(bytes, size, &t));
  EXPECT_EQ(t.title, u"Options");
  EXPECT_EQ(t.typeface, u"MS Shell Dlg");
  EXPECT_EQ(t.pointSize, 8);
  ASSERT_EQ(t.controls.size(), 7u);
  EXPECT_EQ(t.controls[1].id, static_cast<DWORD>(IDC_TEST_NAME));
  EXPECT_EQ(t.controls[1].windowClass, DialogName::Text(u"DialogTestEdit"));
  EXPECT_EQ(t.controls[0].id, 0xFFFFFFFFu);
  EXPECT_EQ(t.controls[5].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP));
  EXPECT_EQ(plat::ui::FindDialogTemplate(nullptr, MAKEINTRESOURCEW(999), &size), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// Through the template's own font when it has one (the dialog faces are the
// system font's face at their size), else the system font's base units.
TEST(CDialogTemplate, SizeInPixelsThroughTheTemplatesOwnFont) {
  const SIZE withFont = plat::ui::DialogBaseUnitsOfFont(u"MS Shell Dlg", 8, 400, 0);
  EXPECT_GT(withFont.cx, 0);
  EXPECT_GT(withFont.cy, 0);
  const LONG system = GetDialogBaseUnits();
  struct Case {
    UINT id;
    SIZE expected;
    BOOL systemFont;
  };
  const Case cases[] = {
      {IDD_TEST_OPTIONS, {MulDiv(200, withFont.cx, 4), MulDiv(100, withFont.cy, 8)}, FALSE},
      {IDD_TEST_PLAIN, {MulDiv(80, system & 0xFFFF, 4), MulDiv(40, (system >> 16) & 0xFFFF, 8)}, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CDialogTemplate loaded;
    ASSERT_TRUE(loaded.Load(MAKEINTRESOURCEW(c.id)));
    SIZE size{};
    loaded.GetSizeInPixels(&size);
    EXPECT_EQ(size.cx, c.expected.cx);
    EXPECT_EQ(size.cy, c.expected.cy);
    EXPECT_EQ(loaded.m_bSystemFont, c.systemFont);
    // From a pointer into the registered resource, as the views measure their forms.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(c.id), RT_DIALOG);
    CDialogTemplate copied(static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found))));
    SIZE again{};
    copied.GetSizeInPixels(&again);
    EXPECT_EQ(again.cx, size.cx);
    EXPECT_EQ(again.cy, size.cy);
  }
  CDialogTemplate none;
  EXPECT_FALSE(none.Load(MAKEINTRESOURCEW(999)));
  SIZE empty{5, 5};
  none.GetSizeInPixels(&empty);
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, 0);
}

extern "C" HINSTANCE DialogTestLibraryModule();

// A library's dialogs are resources of its own module: the named Win32 forms
// find them under its handle only, MFC's search (CDialog, CDialogTemplate)
// through every module that holds dialogs.
TEST(DialogResources, ALibrarysDialogsAreItsOwnAndFoundByTheSearchThroughEveryModule) {
  dialogtest::RegisterDialogTestControls();
  HINSTANCE library = DialogTestLibraryModule();
  ASSERT_NE(library, nullptr);
  EXPECT_NE(FindResourceW(library, MAKEINTRESOURCEW(700), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(700), RT_DIALOG), nullptr);
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(700), nullptr, nullptr, 0), nullptr);
  HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(700), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, 1001), nullptr);
  DestroyWindow(dialog);
  size_t size = 0;
  HINSTANCE foundIn = nullptr;
  EXPECT_NE(plat::ui::FindDialogTemplate(nullptr, MAKEINTRESOURCEW(700), &size, &foundIn), nullptr);
  EXPECT_EQ(foundIn, library);
  CDialog fromLibrary;
  ASSERT_TRUE(fromLibrary.Create(700));
  EXPECT_NE(::GetDlgItem(fromLibrary.m_hWnd, 1001), nullptr);
  fromLibrary.DestroyWindow();
  CDialogTemplate measured;
  EXPECT_TRUE(measured.Load(MAKEINTRESOURCEW(700)));
}
