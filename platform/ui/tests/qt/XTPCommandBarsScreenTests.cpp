// The toolkit's command bars on the screen (offscreen platform): icons
// registered in three sizes show at the size each bar asks for, disabled
// controls draw their disabled picture (registered, or made grey from the
// normal one) and a hot control its hot picture, and a split button's
// arrow clicked with the pointer tells the frame XTPWM_INITCOMMANDSPOPUP
// before its pop-up opens, with what the frame filled in, and the entry chosen reaches the frame's routing; the
// pointer over a control shows its tool tip through the command bars'
// tool-tip context; a combo box's choice from its list sets its text and
// reaches the frame; a menu bar's menu that leaves hidden commands out ends
// in an entry that opens it again in full.
#include <gtest/gtest.h>

#include "commandbars/CommandBarsTestFrame.h"
#include "gdi/XTPMarkup.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/PopupMenusTesting.h"
#include "ui/XTPToolTip.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "user/GuiHost.h"
#include "win32/TextConv.h"

using namespace commandbarstest;
using uiqttest::GuiProcess;

namespace {

constexpr COLORREF kScreenSmall = RGB(220, 20, 20), kScreenMedium = RGB(20, 200, 20), kScreenLarge = RGB(20, 20, 220),
                   kScreenDisabled = RGB(150, 20, 150),
                   kScreenHot = RGB(230, 200, 20);

// A bitmap of the size in one colour.
HBITMAP CommandBarsScreenPicture(int size, COLORREF colour) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, size, size);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT all{0, 0, size, size};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteDC(dc);
  return picture;
}

void CommandBarsScreenRegister(CXTPImageManager* images, UINT id, int size, COLORREF colour, XTPImageState state) {
  HBITMAP picture = CommandBarsScreenPicture(size, colour);
  EXPECT_TRUE(images->SetIcon(picture, id, CSize(size, size), state));
  DeleteObject(picture);
}

uint32_t CommandBarsScreenRgb(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// What the bar's widget shows.
struct CommandBarsScreenGrab {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  CommandBarsScreenGrab(CXTPToolBar* bar, const std::string& png) {
    bar->UpdateWindow();
    pixels = plat::ui::GrabWidgetForTesting(bar->m_hWnd, png, &width, &height);
  }
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFFu;
  }
};

}  // namespace

TEST_F(GuiProcess, CommandBarsShowIconsAtTheSizeEachBarAsksForAndDisabledPictures) {
  if (!StartGuiProcess()) return;
  BarsSetup s(WS_OVERLAPPED | WS_VISIBLE);
  auto* images = new CXTPImageManager;
  s.bars->SetImageManager(images);
  EXPECT_EQ(s.bars->GetImageManager(), images);
  for (const auto& [size, colour] : {std::pair{16, kScreenSmall}, {24, kScreenMedium}, {32, kScreenLarge}})
    CommandBarsScreenRegister(images, kSave, size, colour, xtpImageNormal);
  CommandBarsScreenRegister(images, kOpen, 16, kScreenSmall, xtpImageNormal);
  CommandBarsScreenRegister(images, kOpen, 16, kScreenDisabled, xtpImageDisabled);
  CommandBarsScreenRegister(images, kNoHandler, 16, kScreenSmall, xtpImageNormal);
  CommandBarsScreenRegister(images, kSave, 24, kScreenHot, xtpImageHot);
  EXPECT_EQ(images->GetIconWidths(kSave), (std::vector<int>{16, 24, 32}));
  // The width asked picks: itself, else the next wider, else the widest; 0 the smallest.
  for (const auto& [asked, picked] : {std::pair{0, 16}, {16, 16}, {20, 24}, {32, 32}, {40, 32}})
    EXPECT_EQ(images->GetImage(kSave, asked)->GetWidth(), picked) << asked;
  EXPECT_TRUE(images->GetImage(kOpen, 16)->HasState(xtpImageDisabled));
  EXPECT_FALSE(images->GetImage(kSave, 24)->HasState(xtpImageDisabled));
  // The standard bar asks for 16, the left bar for 24, a new bar for 32;
  // a size between picks the next wider picture, drawn at the size asked.
  s.left->SetIconSize(CSize(24, 24));
  CXTPToolBar* large = s.bars->Add(u"Large", xtpBarTop);
  large->GetControls()->Add(xtpControlButton, kSave);
  large->SetIconSize(CSize(32, 32));
  CXTPToolBar* between = s.bars->Add(u"Between", xtpBarTop);
  between->GetControls()->Add(xtpControlButton, kSave);
  between->SetIconSize(CSize(20, 20));
  s.frame.RecalcLayout();
  s.frame.locked = true;
  s.app.OnIdle(0);
  ASSERT_FALSE(s.standard->GetControls()->FindControl(kOpen)->GetEnabled());

  testsupport::TestFolder folder;
  struct Case {
    const char* what;
    CXTPToolBar* bar;
    UINT id;
    int size;
    COLORREF colour;
  };
  const Case cases[] = {
      {"small", s.standard, kSave, 16, kScreenSmall},
      {"medium", s.left, kSave, 24, kScreenMedium},
      {"large", large, kSave, 32, kScreenLarge},
      {"between", between, kSave, 20, kScreenMedium},
      {"registered disabled", s.standard, kOpen, 16, kScreenDisabled},
  };
  for (const Case& c : cases) {
    CommandBarsScreenGrab grab(c.bar, folder.Posix(std::string(c.what) + ".png"));
    const CRect r = c.bar->GetControls()->FindControl(c.id)->GetRect();
    ASSERT_EQ(r.Width(), c.size + 6) << c.what << ": the icon alone, in its padding";
    const int x = r.left + 3, y = r.top + (r.Height() - c.size) / 2;
    const uint32_t want = CommandBarsScreenRgb(c.colour);
    for (const CPoint p : {CPoint(x, y), CPoint(x + c.size - 1, y + c.size - 1), CPoint(x + c.size / 2, y + c.size / 2)})
      EXPECT_EQ(grab.At(p.x, p.y), want) << c.what << " at " << p.x << "," << p.y;
    EXPECT_NE(grab.At(x + c.size, y + c.size / 2), want) << c.what << ": no wider than asked";
    EXPECT_NE(grab.At(x - 1, y + c.size / 2), want) << c.what;
  }
  // The pointer over the left bar's control: its hot picture.
  {
    CRect at = s.left->GetControls()->FindControl(kSave)->GetRect();
    s.left->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.CenterPoint().x, at.CenterPoint().y));
    ASSERT_EQ(s.left->GetHotControl(), s.left->GetControls()->FindControl(kSave));
    CommandBarsScreenGrab hot(s.left, folder.Posix("hot.png"));
    EXPECT_EQ(hot.At(at.left + 3 + 12, at.top + 3 + 12), CommandBarsScreenRgb(kScreenHot));
  }
  // Without a disabled picture, the normal one in grey.
  CommandBarsScreenGrab grab(s.standard, folder.Posix("grey.png"));
  const CRect r = s.standard->GetControls()->FindControl(kNoHandler)->GetRect();
  const uint32_t grey = grab.At(r.left + 3 + 8, r.CenterPoint().y);
  EXPECT_EQ(grey >> 16, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey >> 16, grey & 0xFF);
  EXPECT_NE(grey, CommandBarsScreenRgb(RGB(240, 240, 240))) << "not the bar's background";
  // Removed, the command shows its caption again.
  images->RemoveIcon(kSave);
  EXPECT_EQ(images->GetImage(kSave), nullptr);
}

TEST_F(GuiProcess, ASplitButtonsArrowTellsTheFrameBeforeItsPopupOpensAndRoutesTheChoice) {
  if (!StartGuiProcess()) return;
  BarsSetup s(WS_OVERLAPPED | WS_VISIBLE);
  s.app.OnIdle(0);
  CXTPControl* back = s.standard->GetControls()->FindControl(kBack);
  ASSERT_EQ(back->GetType(), xtpControlSplitButtonPopup);
  CRect r = back->GetRect();
  s.standard->ClientToScreen(&r);
  // The arrow at the button's right end.
  const POINT arrow{r.right - 4, r.CenterPoint().y};
  constexpr int kKeyDown = 0x01000015, kKeyReturn = 0x01000004;
  struct Round {
    const char* what;
    UINT hidden;
    std::vector<int> keys;
    size_t entries;
  };
  // The frame fills in two entries each time; a hidden command's is left
  // out (menus not always shown in full), and the entry that shows the
  // menu in full follows a separator.
  s.bars->GetCommandBarsOptions()->bAlwaysShowFullMenus = FALSE;
  const Round rounds[] = {
      {"both entries", 0, {kKeyDown, kKeyDown, kKeyReturn}, 2},
      {"the first hidden", kBackOne, {kKeyDown, kKeyReturn}, 3},
  };
  // Each round's press far enough after the last to be no double click.
  unsigned long time = 1000;
  for (const Round& round : rounds) {
    time += 5000;
    if (round.hidden) s.bars->HideCommand(round.hidden);
    std::vector<plat::ui::MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting(round.keys, &shown);
    s.frame.heard.clear();
    s.frame.commands.clear();
    plat::ui::SendMouseEventForTesting(s.standard->m_hWnd, {2, 1, 1, arrow, time});
    plat::ui::SendMouseEventForTesting(s.standard->m_hWnd, {3, 1, 0, arrow, time + 50});
    // The pointer's messages wait in the thread's queue; the pop-up runs
    // inside the let-go's handling.
    while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
    }
    ASSERT_EQ(s.frame.heard.size(), 1u) << round.what;
    EXPECT_EQ(s.frame.heard[0], (Heard{XTPWM_INITCOMMANDSPOPUP, static_cast<int>(kBack), 0})) << round.what;
    // The pop-up showed what the frame filled in at 10331.
    ASSERT_EQ(shown.size(), round.entries) << round.what;
    EXPECT_EQ(shown[0].text, u"Entry") << round.what;
    EXPECT_EQ(s.frame.commands, (std::vector<UINT>{kBackTwo})) << round.what;
  }
}

TEST_F(GuiProcess, AComboBoxsChoiceFromItsListSetsItsTextAndSendsItsCommand) {
  if (!StartGuiProcess()) return;
  BarsSetup s(WS_OVERLAPPED | WS_VISIBLE);
  auto* combo = static_cast<CXTPControlComboBox*>(s.find->GetControls()->FindControl(kFind));
  ASSERT_EQ(combo->GetType(), xtpControlComboBox);
  constexpr int kKeyDown = 0x01000015, kKeyReturn = 0x01000004;
  struct Round {
    std::vector<int> keys;
    int selected;
    std::vector<UINT> commands;
  };
  // The second string, then the same again: no change, no command.
  const Round rounds[] = {{{kKeyDown, kKeyDown, kKeyReturn}, 1, {kFind}}, {{kKeyDown, kKeyDown, kKeyReturn}, 1, {}}};
  unsigned long time = 1000;
  for (const Round& round : rounds) {
    time += 5000;
    s.frame.commands.clear();
    std::vector<plat::ui::MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting(round.keys, &shown);
    CRect r = combo->GetRect();
    s.find->ClientToScreen(&r);
    plat::ui::SendMouseEventForTesting(s.find->m_hWnd, {2, 1, 1, r.CenterPoint(), time});
    plat::ui::SendMouseEventForTesting(s.find->m_hWnd, {3, 1, 0, r.CenterPoint(), time + 50});
    while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, u"beta");
    EXPECT_EQ(combo->GetCurSel(), round.selected);
    EXPECT_EQ(std::u16string(combo->GetEditText().GetString()), u"beta");
    EXPECT_EQ(s.frame.commands, round.commands);
  }
}

TEST_F(GuiProcess, AMenuThatLeavesHiddenCommandsOutOpensInFullFromItsLastEntry) {
  if (!StartGuiProcess()) return;
  BarsSetup s(WS_OVERLAPPED | WS_VISIBLE);
  s.bars->HideCommand(kOpen);
  auto* file = static_cast<CXTPControlPopup*>(s.bars->GetMenuBar()->GetControls()->GetAt(0));
  constexpr int kKeyUp = 0x01000013, kKeyReturn = 0x01000004;
  const std::string expand = plat::ToUtf8(CXTPControlPopup::kExpandCaption);
  struct Case {
    const char* what;
    BOOL alwaysFull;
    std::vector<int> keys;
    std::string firstShown;  // the entries of the menu that opened first
  };
  const Case cases[] = {
      {"full menus show the hidden command", TRUE, {'O'}, "&Open|-|E&xit"},
      {"the short menu's last entry opens it in full", FALSE, {kKeyUp, kKeyReturn, 'O'}, "E&xit|-|" + expand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.bars->GetCommandBarsOptions()->bAlwaysShowFullMenus = c.alwaysFull;
    s.frame.commands.clear();
    std::vector<plat::ui::MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting(c.keys, &shown);
    EXPECT_EQ(file->OpenPopup(), kOpen);
    std::string entries;
    for (const auto& entry : shown) entries += (entries.empty() ? "" : "|") + (entry.separator ? "-" : plat::ToUtf8(entry.text));
    EXPECT_EQ(entries, c.firstShown);
    EXPECT_EQ(s.frame.commands, std::vector<UINT>{kOpen});
  }
}

TEST_F(GuiProcess, ThePointerOverAControlShowsItsTipThroughTheCommandBarsContext) {
  if (!StartGuiProcess()) return;
  BarsSetup s(WS_OVERLAPPED | WS_VISIBLE);
  CXTPToolTipContext* context = s.bars->GetToolTipContext();
  ASSERT_EQ(context, s.bars->GetToolTipContext()) << "one context for all the bars";
  context->SetDelayTime(TTDT_INITIAL, 30);
  CXTPControls* controls = s.standard->GetControls();
  controls->FindControl(kSave)->SetTooltip(u"Save the file");
  for (const UINT id : {kSave, kGrid}) {
    CRect r = controls->FindControl(id)->GetRect();
    s.standard->ClientToScreen(&r);
    plat::ui::MouseEventForTesting move;
    move.screen = r.CenterPoint();
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(s.standard->m_hWnd, move));
    const INT_PTR hit = controls->IndexOf(controls->FindControl(id)) + 1;
    EXPECT_TRUE(testsupport::Eventually([&] {
      while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
      }
      CWnd* tip = context->GetToolTip();
      return tip && ::IsWindowVisible(tip->m_hWnd) && context->GetCurrentHit() == hit;
    })) << "control " << id;
    // The tip shows below the pointer, off the bar's control.
    CRect shown;
    context->GetToolTip()->GetWindowRect(&shown);
    EXPECT_GE(shown.top, r.CenterPoint().y) << "control " << id;
  }
}
