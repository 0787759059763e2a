// The owner-drawn check lists on the offscreen platform: the item height
// from the theme's check box and the list font (a 20-pixel check box with a
// 15-pixel font gives 20, a taller font its own height); type-ahead within a
// second ("p", "r", "o" selects the first "pro..." after the first item,
// every letter telling the owner, a pause starting a new search, an
// unmatched search keeping the selection) and the list's own one-letter
// search with type-ahead off; the items drawn in the colour source's colours
// right of the check box and not at all without one; the reflected colour
// question; and the program's hot keys before the list's own keys while the
// focus is in the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKey.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/mdpanel/RKControlCheckListBox.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinCtrls.h"
#include "ui/XTPWinThemeWrapper.h"
#include "win32/Sync.h"

// The owner of the lists: it keeps the notifications it hears.
class CheckListTestOwner : public CWnd {
 public:
  std::vector<WORD> selChanges;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == LBN_SELCHANGE) selChanges.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// A list that keeps the commands its hot keys make.
class CheckListHotKeyProbe : public CRKControlCheckListBox {
 public:
  using CRKControlCheckListBox::CRKControlCheckListBox;
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CRKControlCheckListBox::OnCommand(wParam, lParam);
  }
};

namespace {

constexpr UINT kCheckListID = 200;
constexpr UINT kCheckListCommand = 32901;
constexpr DWORD kCheckListStyle = WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY;

class CheckList : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"owner", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &program_->Host(), 1));
  }
  void TearDown() override {
    if (list_ && list_->GetSafeHwnd()) list_->DestroyWindow();
    if (owner_.GetSafeHwnd()) owner_.DestroyWindow();
  }
  void Make(CRKControlContainerWnd* colorSource, std::initializer_list<const char16_t*> items) {
    list_.emplace(colorSource);
    ASSERT_TRUE(list_->Create(kCheckListStyle, CRect(0, 0, 300, 200), &owner_, kCheckListID));
    for (const char16_t* item : items) list_->AddString(item);
  }
  void Type(const char16_t* keys) {
    for (const char16_t* c = keys; *c; ++c) list_->SendMessage(WM_CHAR, *c, 1);
  }
  // The item drawn as its owner asks, on a canvas the test reads.
  void DrawItem(testsupport::DibCanvas& canvas, UINT state) {
    canvas.Fill(RGB(255, 0, 255));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = kCheckListID;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = state;
    draw.hwndItem = list_->GetSafeHwnd();
    draw.hDC = canvas.Dc();
    draw.rcItem = RECT{0, 0, canvas.Width(), canvas.Height()};
    owner_.SendMessage(WM_DRAWITEM, kCheckListID, reinterpret_cast<LPARAM>(&draw));
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  CheckListTestOwner owner_;
  std::optional<CRKControlCheckListBox> list_;
};

}  // namespace

TEST_F(CheckList, TheItemsAreAsHighAsTheTallerOfTheThemesCheckBoxAndTheFontsLine) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    int check;
    LONG font;  // the font's cell height
    int height;
  } cases[] = {{20, 15, 20}, {20, 24, 24}, {8, 15, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.check) + " and " + std::to_string(c.font));
    LOGFONTW font{};
    font.lfHeight = c.font;
    font.lfWeight = 400;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    plat::ui::DesktopFontForTesting desktop(font);
    CRKPaintManager::Instance().RefreshMetrics();
    const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
    ASSERT_EQ(metrics->tmHeight + metrics->tmExternalLeading, c.font);
    plat::ui::ThemePartSizeForTesting theme(u"BUTTON", BP_CHECKBOX, SIZE{c.check, c.check});
    CRKControlContainerWnd container;
    Make(&container, {u"one", u"two"});
    EXPECT_EQ(list_->GetItemHeight(0), c.height);
    EXPECT_EQ(list_->CalcMinimumItemHeight(), c.height);
    EXPECT_EQ(list_->GetCheckBoxRect().Height(), std::max(c.check, CXTPCheckListBox::kCheckSize))
        << "the toolkit's check box is the least";
    list_->DestroyWindow();
  }
  CRKPaintManager::Instance().RefreshMetrics();
}

TEST_F(CheckList, TypeAheadWithinASecondSearchesForWhatWasTypedAfterThePause) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  Make(&container, {u"prologue", u"paper", u"print", u"Prose", u"proof", u"xylophone"});
  list_->SetCurSel(0);
  Type(u"pro");
  EXPECT_EQ(list_->GetCurSel(), 3) << "the first pro... after the first item, without regard to case";
  EXPECT_EQ(list_->GetSearchText().str(), u"pro");
  EXPECT_EQ(owner_.selChanges.size(), 3u) << "each letter tells the owner";

  Type(u"q");
  EXPECT_EQ(list_->GetCurSel(), 3) << "nothing begins with proq";
  EXPECT_EQ(owner_.selChanges.size(), 4u) << "told all the same";

  // The pause is the behaviour itself: over a second between two letters.
  const ULONGLONG typed = GetTickCount64();
  testsupport::PumpUntil([&] { return GetTickCount64() - typed > CRKControlCheckListBox::kTypeAheadPause + 50; });
  Type(u"x");
  EXPECT_EQ(list_->GetSearchText().str(), u"x") << "a new search";
  EXPECT_EQ(list_->GetCurSel(), 5);
}

TEST_F(CheckList, WithTypeAheadOffTheListSearchesByItsOwnRule) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  Make(&container, {u"prologue", u"paper", u"print", u"Prose", u"proof", u"xylophone"});
  list_->EnableTypeAhead(false);
  list_->SetCurSel(0);
  Type(u"pr");
  EXPECT_EQ(list_->GetCurSel(), 1) << "one letter at a time: the next item with p, then none with r";
  EXPECT_TRUE(list_->GetSearchText().IsEmpty());
}

TEST_F(CheckList, ItemsAreDrawnInTheColourSourcesColoursAndNotAtAllWithoutOne) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  const auto& palette = container.GetPalette();
  const COLORREF magenta = RGB(255, 0, 255);
  struct Case {
    const char* what;
    bool colorSource;
    UINT state;
    COLORREF text;  // right of the check box
  } cases[] = {
      {"no colour source", false, 0, magenta},
      {"no colour source, selected", false, ODS_SELECTED, magenta},
      {"unselected", true, 0, palette.crControlBackground},
      {"selected", true, ODS_SELECTED, palette.crBackgroundLight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.colorSource ? &container : nullptr, {u"one"});
    testsupport::DibCanvas canvas(200, list_->GetItemHeight(0));
    DrawItem(canvas, c.state);
    EXPECT_EQ(canvas.At(190, canvas.Height() / 2), c.text);
    EXPECT_EQ(list_->GetBackColor(), c.colorSource ? palette.crControlBackground : GetSysColor(COLOR_WINDOW));
    list_->DestroyWindow();
  }
}

TEST_F(CheckList, TheReflectedColourQuestionAnswersWithTheColourSource) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  testsupport::DibCanvas canvas(10, 10);
  Make(&container, {u"one"});
  const auto answered = owner_.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(canvas.Dc()),
                                           reinterpret_cast<LPARAM>(list_->GetSafeHwnd()));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(answered), container.GetControlBrush()->GetSafeHandle());
  EXPECT_EQ(::GetBkColor(canvas.Dc()), container.GetPalette().crControlBackground);
  EXPECT_EQ(::GetTextColor(canvas.Dc()), container.GetPalette().crControlText);
  list_->DestroyWindow();
  Make(nullptr, {u"one"});
  EXPECT_EQ(owner_.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(canvas.Dc()),
                               reinterpret_cast<LPARAM>(list_->GetSafeHwnd())),
            0);
}

TEST_F(CheckList, TheProgramsHotKeysComeBeforeTheListsOwnKeysWhileItHasTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  CRKControlContainerWnd container;
  CheckListHotKeyProbe list(&container);
  ASSERT_TRUE(list.Create(kCheckListStyle, CRect(0, 0, 300, 200), &owner_, kCheckListID));
  list.AddString(u"kilo");
  CVXRMHotKey key;
  ASSERT_TRUE(key.SetFromString(u"Ctrl+K", nullptr));
  list.GetHotKeyManager()->KeyData().push_back(VXRMHotKeyManager::SKeyData{key.Keys(), LONG(kCheckListCommand)});
  const auto ctrlK = [&] {
    BYTE state[256] = {};
    state[VK_CONTROL] = 0x80;
    ::SetKeyboardState(state);
    MSG msg{list.GetSafeHwnd(), WM_KEYDOWN, 'K', 0, 0, {}};
    const BOOL taken = list.PreTranslateMessage(&msg);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
    return taken;
  };
  list.SetFocus();
  EXPECT_TRUE(ctrlK());
  EXPECT_EQ(list.commands, std::vector<UINT>{kCheckListCommand}) << "the command goes to the list";
  owner_.SetFocus();
  EXPECT_FALSE(ctrlK()) << "the focus elsewhere leaves the key alone";
  EXPECT_EQ(list.commands.size(), 1u);
  list.DestroyWindow();
}
