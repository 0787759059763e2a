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
#include "resources/VXRMLocalizer.h"
#include "testsupport/Eventually.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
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
  kDialogTestMirrored = 107,
  kDialogTestCombo = 201,
  kDialogTestSingle = 202,
  kDialogTestMultiple = 203,
  kDialogTestExtended = 204,
};

const char kDialogTestTable[] =
    "<dialog resid=\"VXRMDLG_T\"><caption xml:lang=\"x-default\">Title</caption>"
    "<ctrl text=\"#l_btn_close\"><c xml:lang=\"x-default\" helptext=\"Closing\\r\\nEnds the dialog\">Close</c></ctrl>"
    "<ctrl text=\"#l_label\"><c xml:lang=\"x-default\" helptext=\"Label tip\">Label</c></ctrl>"
    "<ctrl text=\"#l_nl_only\"><c xml:lang=\"nl\">Sluiten</c></ctrl>"
    // Tips of no control of the template, for SetControl.
    "<ctrl text=\"#s_1\"><c xml:lang=\"x-default\" helptext=\"One\\nTwo\\r\\nThree\">s</c></ctrl>"
    "<ctrl text=\"#s_2\"><c xml:lang=\"x-default\" helptext=\"One&lt;br&gt;Two\">s</c></ctrl>"
    "<ctrl text=\"#s_3\"><c xml:lang=\"x-default\" helptext=\"a\\r\\nb\\nc\">s</c></ctrl>"
    "<ctrl text=\"#s_4\"><c xml:lang=\"x-default\" helptext=\"plain\">s</c></ctrl>"
    "<listdata text=\"IDC_L\"><ld listid=\"5\" selected=\"1\"><l xml:lang=\"x-default\">A</l></ld>"
    "<ld listid=\"-7\"><l xml:lang=\"x-default\">B</l></ld>"
    "<ld listid=\"9\" selected=\"1\"><l xml:lang=\"x-default\">C</l></ld>"
    "<ld listid=\"11\"><l xml:lang=\"x-default\">D</l></ld></listdata></dialog>"
    "<dialog resid=\"VXRMDLG_NOCAP\"><ctrl text=\"#l_btn_close\"><c xml:lang=\"x-default\">Shut</c></ctrl></dialog>";

bool LoadDialogTestManager(VXResManager& manager, const testsupport::TestFolder& folder, CString& error) {
  const auto file = resourcetest::SmallResourceFile({{"dialog_table", kDialogTestTable}});
  return manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false);
}

// A manager loaded with the test table, in a folder of its own.
struct DialogTestSession {
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  bool loaded = LoadDialogTestManager(manager, folder, error);
};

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
  t.Control(label, DialogName::Text(u"Mirror"), kDialogTestMirrored, 5, 105, 100, 10, child | SS_LEFT, WS_EX_LAYOUTRTL);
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
    DialogTestSession session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    VXResManager& manager = session.manager;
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
    DialogTestSession session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    VXResManager& manager = session.manager;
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

// Hands the queued messages of the thread to their windows (the tip's delay is a timer).
void DialogTestPump() {
  MSG msg{};
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

TEST(ResManagerLocalizer, FilledListsAreSelectedByTheItemDataTheyStored) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    DialogTestSession session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    VXResManager& manager = session.manager;
    DialogTestWindow window;
    ASSERT_NE(window.dialog.m_hWnd, nullptr);
    VXRMLocalizer localizer(&manager, u"VXRMDLG_T");
    EXPECT_EQ(localizer.GetTranslatorModeStyle(), 3u);
    EXPECT_FALSE(localizer.GetTranslatorMode());
    // Before a translation the own record has no lists: the box is emptied.
    ::SendMessageW(window.Item(kDialogTestCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
    EXPECT_FALSE(localizer.FillCombo(&window.dialog, kDialogTestCombo, u"IDC_L"));
    EXPECT_EQ(::SendMessageW(window.Item(kDialogTestCombo), CB_GETCOUNT, 0, 0), 0);
    ASSERT_TRUE(localizer.TranslateDialog(&window.dialog));
    EXPECT_EQ(localizer.GetResData().ResID(), CString(u"VXRMDLG_T"));
    EXPECT_EQ(window.ItemText(kDialogTestClose), u"Close");

    CComboBox combo;
    CListBox single, multiple;
    ASSERT_TRUE(combo.Attach(window.Item(kDialogTestCombo)));
    ASSERT_TRUE(single.Attach(window.Item(kDialogTestSingle)));
    ASSERT_TRUE(multiple.Attach(window.Item(kDialogTestMultiple)));
    ASSERT_TRUE(localizer.FillCombo(&window.dialog, kDialogTestCombo, u"IDC_L"));
    ASSERT_TRUE(localizer.FillListBox(&window.dialog, kDialogTestSingle, u"IDC_L"));
    ASSERT_TRUE(localizer.FillListBox(&window.dialog, kDialogTestMultiple, u"IDC_L"));
    // A second entry of the value 9 after the list's own.
    const LRESULT extra = ::SendMessageW(combo.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"E"));
    ::SendMessageW(combo.m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(extra), 9);
    const struct {
      LONG value;
      bool found;
      LRESULT index;  // the combo box's and single list's selection afterwards
    } cases[] = {
        {11, true, 3},
        {9, true, 2},  // the first of two entries
        {42, false, 2},
        // A negative id, stored sign-extended, is found by its 32-bit value.
        {-7, true, 1},
        {0, false, 1},
    };
    for (const auto& c : cases) {
      const auto value = static_cast<DWORD>(c.value);
      EXPECT_EQ(localizer.SelectByItemData(&combo, value), c.found) << c.value;
      EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), c.index) << c.value;
      EXPECT_EQ(localizer.SelectByItemData(&single, value), c.found) << c.value;
      EXPECT_EQ(::SendMessageW(single.m_hWnd, LB_GETCURSEL, 0, 0), c.index) << c.value;
      // A box of several selections answers the same; Windows moves no selection there.
      EXPECT_EQ(localizer.SelectByItemData(&multiple, value), c.found) << c.value;
    }
    ::SendMessageW(single.m_hWnd, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(localizer.SelectByItemData(&single, 5u));

    // Another record's list; SetControl binds only keys the own record has.
    VXRMDialogData other;
    other.ListData()[u"UNITS"] = {VXRMDialogData::SListDataItem{}};
    other.ListData()[u"UNITS"][0].strText = u"mm";
    EXPECT_TRUE(localizer.FillListBox(&window.dialog, kDialogTestSingle, u"UNITS", &other));
    EXPECT_EQ(DialogTestEntries(single.m_hWnd, false), "mm=-1");
    EXPECT_FALSE(localizer.SetControl(u"#l_none", window.Item(kDialogTestPlain), kDialogTestPlain));
    EXPECT_TRUE(localizer.SetControl(u"#l_label", window.Item(kDialogTestPlain), kDialogTestPlain));
    EXPECT_EQ(localizer.GetResData().ControlData().at(u"#l_label").nCtrlID, static_cast<LONG>(kDialogTestPlain));
    EXPECT_EQ(localizer.GetResData().ControlData().at(u"#l_label").hWnd, window.Item(kDialogTestPlain));
    combo.Detach();
    single.Detach();
    multiple.Detach();
  }
  plat::ui::StopGui();
}

// Records each tip the localizer shows.
class DialogTestTip : public CXTPTipWindow {
 public:
  int shown = 0;
  CRect rect;
  CPoint point;
  DWORD style = 0;
  UINT delay = 0, elapse = 0;
  BOOL center = TRUE, title = FALSE;

  BOOL ShowTipWindow(const CRect& r, const CPoint& p, DWORD dwTipStyle, UINT nDelay, UINT nElapse, BOOL bCenterHorz,
                     BOOL bShowTitle) override {
    ++shown;
    rect = r;
    point = p;
    style = dwTipStyle;
    delay = nDelay;
    elapse = nElapse;
    center = bCenterHorz;
    title = bShowTitle;
    return CXTPTipWindow::ShowTipWindow(r, p, dwTipStyle, nDelay, nElapse, bCenterHorz, bShowTitle);
  }
};

TEST(ResManagerLocalizer, TheTipShowsOverBoundControlsAndTheirTexts) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    DialogTestSession session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    VXResManager& manager = session.manager;
    DialogTestWindow window;
    ASSERT_NE(window.dialog.m_hWnd, nullptr);
    VXRMLocalizer localizer(&manager, u"VXRMDLG_T");
    ASSERT_TRUE(localizer.TranslateDialog(&window.dialog));
    DialogTestTip tip;
    ASSERT_TRUE(tip.Create(&window.dialog));

    // The client rectangle of a control, and the width of its text in a fresh context's font.
    auto place = [&](DWORD id) {
      RECT r{};
      ::GetWindowRect(window.Item(id), &r);
      CRect rect(r);
      window.dialog.ScreenToClient(&rect);
      return rect;
    };
    auto textWidth = [&](DWORD id) {
      const HDC hdc = ::GetDC(window.Item(id));
      SIZE size{};
      const std::u16string text = window.ItemText(id);
      ::GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
      ::ReleaseDC(window.Item(id), hdc);
      return size.cx;
    };
    auto move = [&](POINT client, WPARAM keys) {
      MSG msg{};
      msg.hwnd = window.dialog.m_hWnd;
      msg.message = WM_MOUSEMOVE;
      msg.wParam = keys;
      POINT screen = client;
      ::ClientToScreen(window.dialog.m_hWnd, &screen);
      msg.pt = screen;
      // The pointer is where the message says, as the tip checks it.
      ::SetCursorPos(screen.x, screen.y);
      msg.lParam = MAKELPARAM(client.x, client.y);
      const int before = tip.shown;
      localizer.OnPreTranslateMessage(&window.dialog, &tip, &msg);
      return tip.shown > before;
    };
    const CRect close = place(kDialogTestClose), padded = place(kDialogTestPadded), plain = place(kDialogTestPlain);
    const LONG closeText = textWidth(kDialogTestClose), paddedText = textWidth(kDialogTestPadded);
    ASSERT_GT(closeText, 0);
    ASSERT_LT(closeText + 3, close.Width());
    ASSERT_LT(paddedText + 3, padded.Width());
    const LONG middle = close.top + close.Height() / 2, paddedMiddle = padded.top + padded.Height() / 2;
    const struct {
      const char* what;
      POINT at;
      WPARAM keys;
      bool shown;
      const char16_t* title;
      const char16_t* body;
    } cases[] = {
        {"a bound button over its text", {close.left + 1, middle}, 0, true, u"Closing", u"Ends the dialog"},
        {"a bound button beyond its text", {close.left + closeText + 2, middle}, 0, false, u"", u""},
        {"a bound button with a button held", {close.left + 1, middle}, MK_LBUTTON, false, u"", u""},
        {"a bound button with Ctrl held", {close.left + 1, middle}, MK_CONTROL, false, u"", u""},
        {"a static over its text", {padded.left + paddedText - 1, paddedMiddle}, 0, true, u"", u"Label tip"},
        {"a static beyond its text", {padded.left + paddedText + 2, paddedMiddle}, 0, false, u"", u""},
        {"an unbound static", {plain.left + 1, plain.top + plain.Height() / 2}, 0, false, u"", u""},
        {"no control", {close.right + 2, middle}, 0, false, u"", u""},
    };
    for (const auto& c : cases) {
      tip.SetTipText(u"", u"", FALSE);
      EXPECT_EQ(move(c.at, c.keys), c.shown) << c.what;
      if (!c.shown) continue;
      EXPECT_EQ(tip.GetTipTitle(), CString(c.title)) << c.what;
      EXPECT_EQ(tip.GetTipText(), CString(c.body)) << c.what;
      EXPECT_EQ(tip.point, CPoint(c.at)) << c.what;
      EXPECT_EQ(tip.style, 6u) << c.what;
      EXPECT_EQ(tip.delay, 500u) << c.what;
      EXPECT_EQ(tip.elapse, 5000u) << c.what;
      EXPECT_FALSE(tip.center) << c.what;
      EXPECT_TRUE(tip.title) << c.what;
    }
    // Narrowed to the text from the left edge.
    ASSERT_TRUE(move({close.left + 1, middle}, 0));
    EXPECT_EQ(tip.rect, CRect(close.left, close.top, close.left + closeText, close.bottom));

    // The tip split at the first CR LF, else LF, else "<br>", and the tip that shows keeps its place.
    // Bound by key instead of #l_label, which lets the control go.
    ASSERT_TRUE(localizer.SetControl(u"#l_label", nullptr, -1));
    const struct {
      const char16_t* key;
      const char16_t* title;
      const char16_t* body;
    } splits[] = {{u"#s_1", u"One\nTwo", u"Three"},
                  {u"#s_2", u"One", u"Two"},
                  {u"#s_3", u"a", u"b\nc"},
                  {u"#s_4", u"", u"plain"}};
    for (const auto& split : splits) {
      ASSERT_TRUE(localizer.SetControl(split.key, window.Item(kDialogTestPadded), kDialogTestPadded));
      ASSERT_TRUE(move({padded.left + 1, paddedMiddle}, 0)) << resourcetest::Utf8(split.key);
      EXPECT_EQ(tip.GetTipTitle(), CString(split.title)) << resourcetest::Utf8(split.key);
      EXPECT_EQ(tip.GetTipText(), CString(split.body)) << resourcetest::Utf8(split.key);
      ASSERT_TRUE(localizer.SetControl(split.key, nullptr, -1));
    }
    // A right-to-left static narrows its tip area from the right edge.
    ASSERT_TRUE(localizer.SetControl(u"#s_4", window.Item(kDialogTestMirrored), kDialogTestMirrored));
    const CRect mirrored = place(kDialogTestMirrored);
    const LONG mirroredText = textWidth(kDialogTestMirrored), mirroredMiddle = mirrored.top + mirrored.Height() / 2;
    ASSERT_LT(mirroredText + 3, mirrored.Width());
    EXPECT_FALSE(move({mirrored.left + 1, mirroredMiddle}, 0));
    ASSERT_TRUE(move({mirrored.right - 2, mirroredMiddle}, 0));
    EXPECT_EQ(tip.rect, CRect(mirrored.right - mirroredText, mirrored.top, mirrored.right, mirrored.bottom));
    ASSERT_TRUE(localizer.SetControl(u"#s_4", window.Item(kDialogTestPadded), kDialogTestPadded));
    ASSERT_TRUE(move({padded.left + 1, paddedMiddle}, 0));
    // While the tip shows, moves over other controls do not replace it.
    ASSERT_TRUE(testsupport::Eventually([&] {
      DialogTestPump();
      return ::IsWindowVisible(tip.m_hWnd) != FALSE;
    }));
    EXPECT_FALSE(move({close.left + 1, middle}, 0));
    EXPECT_EQ(tip.GetTipText(), CString(u"plain"));
  }
  plat::ui::StopGui();
}

}  // namespace
