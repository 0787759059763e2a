// The resource manager's dialog operations on the GUI's offscreen platform,
// each test in a process of its own: a template dialog translated from its
// record (the caption, also in translator mode and without a caption; the
// children whose texts are keys, with blanks around them, and those that
// are no keys or empty; the bindings; unknown ids), and combo and list
// boxes of each selection kind filled from a list with its item data and
// selections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "dll/resources/tests/gui/OffscreenGui.h"
#include "resources/VXResManager.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDialog.h"
#include "ui/DialogTemplate.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"

namespace {

using plat::ui::DialogName;

// The controls of the test dialog.
enum : DWORD {
  kDialogTestClose = 101,
  kDialogTestPadded = 102,
  kDialogTestPlain = 103,
  kDialogTestEmpty = 104,
  kDialogTestDutch = 105,
  kDialogTestInside = 106,
  kDialogTestCombo = 201,
  kDialogTestSingle = 202,
  kDialogTestMultiple = 203,
  kDialogTestExtended = 204,
};

const char kDialogTestTable[] =
    "<dialog resid=\"VXRMDLG_T\"><caption xml:lang=\"x-default\">Title</caption>"
    "<ctrl text=\"#l_btn_close\"><c xml:lang=\"x-default\">Close</c></ctrl>"
    "<ctrl text=\"#l_label\"><c xml:lang=\"x-default\">Label</c></ctrl>"
    "<ctrl text=\"#l_nl_only\"><c xml:lang=\"nl\">Sluiten</c></ctrl>"
    "<listdata text=\"IDC_L\"><ld listid=\"5\" selected=\"1\"><l xml:lang=\"x-default\">A</l></ld>"
    "<ld listid=\"-7\"><l xml:lang=\"x-default\">B</l></ld>"
    "<ld listid=\"9\" selected=\"1\"><l xml:lang=\"x-default\">C</l></ld>"
    "<ld listid=\"11\"><l xml:lang=\"x-default\">D</l></ld></listdata></dialog>"
    "<dialog resid=\"VXRMDLG_NOCAP\"><ctrl text=\"#l_btn_close\"><c xml:lang=\"x-default\">Shut</c></ctrl></dialog>";

bool LoadDialogTestManager(VXResManager& manager, const testsupport::TestFolder& folder, CString& error) {
  const auto file = resourcetest::SmallResourceFile({{"dialog_table", kDialogTestTable}});
  return manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false);
}

std::vector<BYTE> DialogTestTemplate() {
  plat::ui::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 10, 10, 300, 200, u"Template");
  t.Font(8, u"DejaVu Sans");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const auto button = DialogName::Ordinal(plat::ui::kDialogButtonAtom);
  const auto label = DialogName::Ordinal(plat::ui::kDialogStaticAtom);
  t.Control(button, DialogName::Text(u"#l_btn_close"), kDialogTestClose, 5, 5, 60, 14, child | BS_PUSHBUTTON);
  t.Control(label, DialogName::Text(u"  #l_label  "), kDialogTestPadded, 5, 25, 100, 10, child | SS_LEFT);
  t.Control(label, DialogName::Text(u"plain text"), kDialogTestPlain, 5, 40, 100, 10, child | SS_LEFT);
  t.Control(label, DialogName::Text(u""), kDialogTestEmpty, 5, 55, 100, 10, child | SS_LEFT);
  t.Control(button, DialogName::Text(u"#l_nl_only"), kDialogTestDutch, 5, 70, 60, 14, child | BS_PUSHBUTTON);
  t.Control(label, DialogName::Text(u"x #l_label y"), kDialogTestInside, 5, 90, 100, 10, child | SS_LEFT);
  t.Control(DialogName::Ordinal(plat::ui::kDialogComboBoxAtom), DialogName::Text(u""), kDialogTestCombo, 120, 5, 80,
            60, child | CBS_DROPDOWNLIST);
  const auto list = DialogName::Ordinal(plat::ui::kDialogListBoxAtom);
  t.Control(list, DialogName::Text(u""), kDialogTestSingle, 120, 30, 80, 40, child | WS_BORDER);
  t.Control(list, DialogName::Text(u""), kDialogTestMultiple, 120, 80, 80, 40, child | WS_BORDER | LBS_MULTIPLESEL);
  t.Control(list, DialogName::Text(u""), kDialogTestExtended, 210, 80, 80, 40, child | WS_BORDER | LBS_EXTENDEDSEL);
  return t.Bytes();
}

// The test dialog made from its template, modeless.
class DialogTestWindow {
 public:
  DialogTestWindow() {
    const std::vector<BYTE> bytes = DialogTestTemplate();
    m_block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(m_block), bytes.data(), bytes.size());
    GlobalUnlock(m_block);
    dialog.CreateIndirect(m_block, nullptr);
  }
  ~DialogTestWindow() {
    if (dialog.m_hWnd) dialog.DestroyWindow();
    GlobalFree(m_block);
  }
  DialogTestWindow(const DialogTestWindow&) = delete;
  DialogTestWindow& operator=(const DialogTestWindow&) = delete;

  HWND Item(DWORD id) const { return ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id)); }
  std::u16string Text(HWND hWnd) const {
    char16_t buffer[256] = {};
    ::SendMessageW(hWnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  std::u16string ItemText(DWORD id) const { return Text(Item(id)); }
  std::u16string Caption() const { return Text(dialog.m_hWnd); }

  CDialog dialog;

 private:
  HGLOBAL m_block = nullptr;
};

TEST(ResManagerDialog, TranslatingATemplateDialogSetsItsCaptionAndTheTextsThatAreKeys) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    ASSERT_TRUE(LoadDialogTestManager(manager, folder, error)) << resourcetest::Utf8(error);
    const std::u16string untouchedClose = u"#l_btn_close", untouchedPadded = u"  #l_label  ";
    const struct {
      const char16_t* id;
      bool translator;
      bool result;
      const char16_t* caption;
      const char16_t* close;
      const char16_t* padded;
    } cases[] = {
        {u"VXRMDLG_T", false, true, u"Title", u"Close", u"  Label  "},
        {u"VXRMDLG_T", true, true, u"Title [VXRMDLG_T]", u"Close", u"  Label  "},
        // Without a caption the template's stays, except in translator mode.
        {u"VXRMDLG_NOCAP", false, true, u"Template", u"Shut", u"  #l_label  "},
        {u"VXRMDLG_NOCAP", true, true, u" [VXRMDLG_NOCAP]", u"Shut", u"  #l_label  "},
        // An unknown id touches nothing; only the empty id answers true.
        {u"VXRMDLG_NONE", false, false, u"Template", u"#l_btn_close", u"  #l_label  "},
        {u"VXRMDLG_NONE", true, false, u"Template", u"#l_btn_close", u"  #l_label  "},
        {u"", false, true, u"Template", u"#l_btn_close", u"  #l_label  "},
    };
    for (const auto& c : cases) {
      const std::string at = resourcetest::Utf8(c.id) + (c.translator ? " in translator mode" : "");
      manager.SetTranslatorMode(c.translator);
      DialogTestWindow window;
      ASSERT_NE(window.dialog.m_hWnd, nullptr) << at;
      VXRMDialogData data;
      EXPECT_EQ(manager.DialogTranslate(&window.dialog, c.id, data), c.result) << at;
      EXPECT_EQ(window.Caption(), c.caption) << at;
      EXPECT_EQ(window.ItemText(kDialogTestClose), c.close) << at;
      EXPECT_EQ(window.ItemText(kDialogTestPadded), c.padded) << at;
      // Texts that are no keys, or keys without a text of the language, stay.
      EXPECT_EQ(window.ItemText(kDialogTestPlain), u"plain text") << at;
      EXPECT_EQ(window.ItemText(kDialogTestEmpty), u"") << at;
      EXPECT_EQ(window.ItemText(kDialogTestDutch), u"#l_nl_only") << at;
      EXPECT_EQ(window.ItemText(kDialogTestInside), u"x #l_label y") << at;
      if (!c.result || !*c.id) continue;
      const VXRMDialogData::SControlItem& close = data.ControlData().at(u"#l_btn_close");
      EXPECT_EQ(close.nCtrlID, static_cast<LONG>(kDialogTestClose)) << at;
      EXPECT_EQ(close.hWnd, window.Item(kDialogTestClose)) << at;
      CString text;
      EXPECT_TRUE(manager.DialogGetCtrlText(data, kDialogTestClose, text)) << at;
      EXPECT_EQ(text, CString(c.close)) << at;
      if (data.ControlData().count(u"#l_label")) {
        EXPECT_EQ(data.ControlData().at(u"#l_label").nCtrlID, static_cast<LONG>(kDialogTestPadded)) << at;
        EXPECT_EQ(data.ControlData().at(u"#l_label").hWnd, window.Item(kDialogTestPadded)) << at;
      }
      // The manager's own record stays unbound.
      EXPECT_EQ(manager.Dialogs().at(c.id).ControlData().at(u"#l_btn_close").nCtrlID, -1) << at;
    }
    // The two-argument form translates the same way.
    manager.SetTranslatorMode(false);
    DialogTestWindow window;
    EXPECT_TRUE(manager.DialogTranslate(&window.dialog, u"VXRMDLG_T"));
    EXPECT_EQ(window.ItemText(kDialogTestClose), u"Close");
    EXPECT_EQ(window.Caption(), u"Title");
  }
  plat::ui::StopGui();
}

// The box's entries as "text=data", the selected ones marked with "*".
std::string DialogTestEntries(HWND box, bool combo) {
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, getText = combo ? CB_GETLBTEXT : LB_GETTEXT,
             getData = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  const LRESULT n = ::SendMessageW(box, count, 0, 0);
  const LRESULT current = ::SendMessageW(box, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  std::string out;
  for (LRESULT i = 0; i < n; ++i) {
    char16_t text[64] = {};
    ::SendMessageW(box, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    const bool selected = combo ? current == i : ::SendMessageW(box, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
    if (!out.empty()) out += ", ";
    out += (selected ? "*" : "") + resourcetest::Utf8(text) + "=" +
           std::to_string(static_cast<long long>(::SendMessageW(box, getData, static_cast<WPARAM>(i), 0)));
  }
  return out;
}

TEST(ResManagerDialog, FilledBoxesCarryTheListIdsAndSelectTheMarkedItems) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    ASSERT_TRUE(LoadDialogTestManager(manager, folder, error)) << resourcetest::Utf8(error);
    VXRMDialogData data;
    ASSERT_TRUE(manager.DialogLoad(u"VXRMDLG_T", data));
    DialogTestWindow window;
    ASSERT_NE(window.dialog.m_hWnd, nullptr);
    // A negative id is stored sign-extended, as Windows keeps a 32-bit value in pointer-sized item data.
    const struct {
      DWORD id;
      bool combo;
      const char* entries;
      LRESULT top;
    } cases[] = {
        // A box of one selection takes the last marked item.
        {kDialogTestCombo, true, "A=5, B=-7, *C=9, D=11", 2},
        {kDialogTestSingle, false, "A=5, B=-7, *C=9, D=11", 2},
        // A box of several selections takes every marked one, the first at the top.
        {kDialogTestMultiple, false, "*A=5, B=-7, *C=9, D=11", 0},
        {kDialogTestExtended, false, "*A=5, B=-7, *C=9, D=11", 0},
    };
    for (const auto& c : cases) {
      const HWND box = window.Item(c.id);
      // A stale entry is emptied first.
      ::SendMessageW(box, c.combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
      EXPECT_TRUE(c.combo ? manager.DialogFillCombo(&window.dialog, static_cast<int>(c.id), data, u"IDC_L")
                          : manager.DialogFillListBox(&window.dialog, static_cast<int>(c.id), data, u"IDC_L"))
          << c.id;
      EXPECT_EQ(DialogTestEntries(box, c.combo), c.entries) << c.id;
      if (!c.combo) EXPECT_EQ(::SendMessageW(box, LB_GETTOPINDEX, 0, 0), c.top) << c.id;

      // A list the record lacks empties the box and answers false.
      EXPECT_FALSE(c.combo ? manager.DialogFillCombo(&window.dialog, static_cast<int>(c.id), data, u"IDC_NONE")
                           : manager.DialogFillListBox(&window.dialog, static_cast<int>(c.id), data, u"IDC_NONE"))
          << c.id;
      EXPECT_EQ(DialogTestEntries(box, c.combo), "") << c.id;
    }
    // A control the parent lacks: true, and nothing is touched.
    ASSERT_TRUE(manager.DialogFillListBox(&window.dialog, static_cast<int>(kDialogTestSingle), data, u"IDC_L"));
    EXPECT_TRUE(manager.DialogFillCombo(&window.dialog, 999, data, u"IDC_L"));
    EXPECT_TRUE(manager.DialogFillListBox(&window.dialog, 999, data, u"IDC_NONE"));
    EXPECT_EQ(DialogTestEntries(window.Item(kDialogTestSingle), false), "A=5, B=-7, *C=9, D=11");
  }
  plat::ui::StopGui();
}

}  // namespace
