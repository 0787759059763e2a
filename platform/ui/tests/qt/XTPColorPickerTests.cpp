// The toolkit's colour picker on the screen (offscreen platform): the
// button shows its colour; a click opens the palette popup below it, whose
// cells show their colours; a click on a cell, or the arrow keys and Enter,
// choose, the parent hears CPN_XTP_SELENDOK and the button shows the new
// colour, while Escape chooses nothing; the top entry is "No Fill" (no fill)
// or "Automatic" (the default colour); "More Colors..." opens the colour
// dialog at the picker's colour and takes its choice, or nothing after a
// cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "qt/PromptScript.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPColorPicker.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

constexpr UINT kColorPickerTestsId = 100;

// Qt's key codes and the X11 key codes of the keys the popup takes.
struct ColorPickerTestsKey {
  int qt;
  unsigned x11;
};
constexpr ColorPickerTestsKey kColorPickerTestsRight{0x01000014, 114}, kColorPickerTestsDown{0x01000015, 116},
    kColorPickerTestsReturn{0x01000004, 36}, kColorPickerTestsEscape{0x01000000, 9};

class ColorPickerTestsParent : public CWnd {
 public:
  CXTPColorPicker picker;
  // The picker's colour each time the parent heard of a choice.
  std::vector<COLORREF> heard;

 protected:
  void OnPicked() { heard.push_back(picker.GetColor()); }
  DECLARE_MESSAGE_MAP()
};

uint32_t ColorPickerTestsRgb(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The pixel at the point of the window's widget as 0xRRGGBB.
uint32_t ColorPickerTestsPixel(HWND hwnd, POINT at) {
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(hwnd, folder.Posix("grab.png"), &width, &height);
  if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) return 0xFF000000u;
  return pixels[static_cast<size_t>(at.y) * static_cast<size_t>(width) + static_cast<size_t>(at.x)] & 0xFFFFFFu;
}

// The input's messages wait in the thread's queue: they are handled here.
void ColorPickerTestsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void ColorPickerTestsClick(HWND hwnd, POINT screen) {
  plat::ui::SendMouseEventForTesting(hwnd, {2, 1, 1, screen, 1000});
  ColorPickerTestsPump();
  plat::ui::SendMouseEventForTesting(hwnd, {3, 1, 0, screen, 1050});
  ColorPickerTestsPump();
}

void ColorPickerTestsKeyPress(HWND hwnd, ColorPickerTestsKey key) {
  plat::ui::SendKeyEventForTesting(hwnd, {true, key.qt, 0, key.x11, {}, false});
  ColorPickerTestsPump();
  plat::ui::SendKeyEventForTesting(hwnd, {false, key.qt, 0, key.x11, {}, false});
  ColorPickerTestsPump();
}

// The popup the picker opened (null when none is open).
CXTPColorPopup* ColorPickerTestsPopup(HWND owner) {
  for (HWND w = GetWindow(owner, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (auto* popup = dynamic_cast<CXTPColorPopup*>(CWnd::FromHandlePermanent(w))) return popup;
  return nullptr;
}

// Opens the popup with a click on the picker.
CXTPColorPopup* ColorPickerTestsOpen(ColorPickerTestsParent& parent) {
  CRect button;
  parent.picker.GetWindowRect(&button);
  ColorPickerTestsClick(parent.picker.m_hWnd, button.CenterPoint());
  return ColorPickerTestsPopup(parent.m_hWnd);
}

POINT ColorPickerTestsEntryCentre(CXTPColorPopup* popup, size_t entry) {
  CRect r = popup->GetEntries()[entry].rect;
  popup->ClientToScreen(&r);
  return r.CenterPoint();
}

struct ColorPickerTestsWindow {
  ColorPickerTestsWindow() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"colours", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
    EXPECT_TRUE(parent.picker.Create(u"Colour", WS_CHILD | WS_VISIBLE, CRect(10, 10, 130, 34), &parent,
                                     kColorPickerTestsId));
  }
  ColorPickerTestsParent parent;
};

}  // namespace

BEGIN_MESSAGE_MAP(ColorPickerTestsParent, CWnd)
  ON_CPN_XTP_SELENDOK(kColorPickerTestsId, OnPicked)
END_MESSAGE_MAP()

TEST_F(GuiProcess, TheColourPickerShowsItsColourAndAClickOnACellOfItsPopupChoosesIt) {
  if (!StartGuiProcess()) return;
  ColorPickerTestsWindow w;
  CXTPColorPicker& picker = w.parent.picker;
  EXPECT_EQ(picker.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
  picker.SetColor(RGB(200, 30, 40));
  // The colour's square sits left of the arrow, in the face's height.
  const POINT swatch{107, 22};
  EXPECT_EQ(ColorPickerTestsPixel(w.parent.m_hWnd, swatch), 0xC81E28u);
  CXTPColorPopup* popup = ColorPickerTestsOpen(w.parent);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(picker.IsPopupWindowVisible());
  // Below the picker, its left edges in line.
  CRect button, below;
  picker.GetWindowRect(&button);
  popup->GetWindowRect(&below);
  EXPECT_EQ(below.TopLeft(), CPoint(button.left, button.bottom));
  const std::vector<CXTPColorPopup::Entry>& entries = popup->GetEntries();
  ASSERT_EQ(entries.size(), 42u);
  EXPECT_EQ(entries.front().text, CString(u"Automatic"));
  EXPECT_EQ(entries.front().color, CLR_DEFAULT);
  EXPECT_EQ(entries.back().text, CString(u"More Colors..."));
  // Each cell shows its colour in its middle.
  for (size_t cell : {1u, 14u, 40u}) {
    CPoint at = entries[cell].rect.CenterPoint();
    EXPECT_EQ(ColorPickerTestsPixel(popup->m_hWnd, at), ColorPickerTestsRgb(entries[cell].color)) << cell;
  }
  // The third row's first cell is red.
  ASSERT_EQ(entries[17].color, RGB(255, 0, 0));
  ColorPickerTestsClick(popup->m_hWnd, ColorPickerTestsEntryCentre(popup, 17));
  EXPECT_EQ(w.parent.heard, (std::vector<COLORREF>{RGB(255, 0, 0)}));
  EXPECT_EQ(picker.GetColor(), RGB(255, 0, 0));
  EXPECT_FALSE(picker.IsPopupWindowVisible());
  EXPECT_EQ(ColorPickerTestsPopup(w.parent.m_hWnd), nullptr);
  EXPECT_EQ(ColorPickerTestsPixel(w.parent.m_hWnd, swatch), 0xFF0000u);
  // A dialog's push button taken over by a picker is drawn by the picker.
  HWND pushButton = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 10, 100, 24,
                                    w.parent.m_hWnd, reinterpret_cast<HMENU>(101), nullptr, nullptr);
  ASSERT_NE(pushButton, nullptr);
  CXTPColorPicker fromDialog;
  ASSERT_TRUE(fromDialog.SubclassDlgItem(101, &w.parent));
  EXPECT_EQ(fromDialog.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
  fromDialog.SetColor(RGB(0, 0, 255));
  EXPECT_EQ(ColorPickerTestsPixel(w.parent.m_hWnd, POINT{195, 22}), 0x0000FFu);
}

TEST_F(GuiProcess, TheColourPopupsKeysAndTopEntryChooseAsItsStyleSays) {
  if (!StartGuiProcess()) return;
  struct Case {
    const char* what;
    DWORD style;
    COLORREF start;
    std::vector<ColorPickerTestsKey> keys;
    size_t entries;
    std::u16string top;
    std::vector<COLORREF> heard;
  };
  const DWORD usual = CPS_XTP_EXTENDED | CPS_XTP_MORECOLORS;
  const Case cases[] = {
      {"no fill on top", CPS_XTP_NOFILL | usual, CLR_DEFAULT, {kColorPickerTestsReturn}, 42, u"No Fill", {CLR_NONE}},
      {"automatic gives the default colour", usual, RGB(1, 2, 3), {kColorPickerTestsReturn}, 42, u"Automatic",
       {CLR_DEFAULT}},
      {"right of red", usual, RGB(255, 0, 0), {kColorPickerTestsRight, kColorPickerTestsReturn}, 42, u"Automatic",
       {RGB(255, 153, 0)}},
      {"below red", usual, RGB(255, 0, 0), {kColorPickerTestsDown, kColorPickerTestsReturn}, 42, u"Automatic",
       {RGB(255, 0, 255)}},
      {"escape chooses nothing", usual, RGB(255, 0, 0), {kColorPickerTestsDown, kColorPickerTestsEscape}, 42,
       u"Automatic", {}},
      {"the 16 colours, no more", 0, RGB(0, 0, 0), {kColorPickerTestsRight, kColorPickerTestsReturn}, 17, u"Automatic",
       {RGB(128, 0, 0)}},
  };
  for (const Case& c : cases) {
    ColorPickerTestsWindow w;
    CXTPColorPicker& picker = w.parent.picker;
    picker.ModifyCPStyle(picker.GetCPStyle(), c.style);
    EXPECT_EQ(picker.GetCPStyle(), c.style) << c.what;
    picker.SetColor(c.start);
    CXTPColorPopup* popup = ColorPickerTestsOpen(w.parent);
    ASSERT_NE(popup, nullptr) << c.what;
    EXPECT_EQ(popup->GetEntries().size(), c.entries) << c.what;
    EXPECT_EQ(popup->GetEntries().front().text, CString(c.top.c_str())) << c.what;
    for (const ColorPickerTestsKey& key : c.keys) ColorPickerTestsKeyPress(popup->m_hWnd, key);
    EXPECT_EQ(w.parent.heard, c.heard) << c.what;
    EXPECT_EQ(picker.GetColor(), c.heard.empty() ? c.start : c.heard.back()) << c.what;
    EXPECT_FALSE(picker.IsPopupWindowVisible()) << c.what;
  }
}

TEST_F(GuiProcess, MoreColoursOpensTheColourDialogAtThePickersColourAndTakesItsChoice) {
  if (!StartGuiProcess()) return;
  const COLORREF start = RGB(10, 20, 30), picked = RGB(200, 100, 50);
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "chosen" : "cancelled");
    ColorPickerTestsWindow w;
    uiqttest::PromptScript script;
    w.parent.picker.SetColor(start);
    CXTPColorPopup* popup = ColorPickerTestsOpen(w.parent);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetEntries().back().kind, CXTPColorPopup::EntryKind::More);
    const POINT more = ColorPickerTestsEntryCentre(popup, popup->GetEntries().size() - 1);
    const HWND popupWindow = popup->m_hWnd;
    COLORREF shown{};
    uiqttest::RunWithPolledSteps(
        script,
        [&] {
          // The script's step posts itself until the dialog is up, so the
          // queue is pumped once: the click runs the dialog inside it.
          plat::ui::SendMouseEventForTesting(popupWindow, {2, 1, 1, more, 1000});
          plat::ui::SendMouseEventForTesting(popupWindow, {3, 1, 0, more, 1050});
          plat::ui::detail::PumpQueuedMessages(1000);
          return 0;
        },
        {[&] {
          if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
          plat::ui::AnswerColorDialogForTesting(picked, accept);
          return true;
        }});
    EXPECT_EQ(shown, start);
    EXPECT_EQ(w.parent.heard, accept ? std::vector<COLORREF>{picked} : std::vector<COLORREF>{});
    EXPECT_EQ(w.parent.picker.GetColor(), accept ? picked : start);
    EXPECT_FALSE(w.parent.picker.IsPopupWindowVisible());
  }
}
