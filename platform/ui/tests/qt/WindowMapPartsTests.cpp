// The parts of windows in the map of shown windows (offscreen platform, the
// map named by its variable): a tab control's tabs, a tree view's rows that
// show (not those of a closed item), a header's items, the toolkit tab
// control's captions with their ampersands, a window's own
// parts through its provider and an open pop-up menu's entries, each where
// the screen shows it with its text and state; the nine-field window lines
// read as before, an edit's and a drop-down list's with what they show (a
// password edit's never its text); the texts a status bar's panes painted
// between two maps; the map's writer at the lowest priority.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "testsupport/WindowMap.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDtCtl.h"
#include "ui/AfxRes.h"
#include "ui/AfxWin.h"
#include "ui/HeaderCtrl.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WindowPartsTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"
#include "ui/XTPTabControl.h"

namespace {

constexpr int kPartsKeyEscape = 0x01000000;

class WindowMapParts : public ::testing::Test {
 protected:
  // In the test's own process: the GUI with the map in the test's folder.
  bool Start() {
    if (!testsupport::InFreshProcess()) return false;
    folder_.emplace();
    ::setenv(testsupport::kWindowMapVariable, MapPath().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    started_ = testsupport::StartTimedGui({"uiqt_tests"});
    EXPECT_TRUE(started_);
    return started_;
  }
  void TearDown() override {
    if (started_) plat::ui::StopGui();
  }
  std::string MapPath() const { return folder_->Posix("window-map.txt"); }
  // The part once the map shows it meeting the condition, the GUI thread's
  // messages handled meanwhile.
  std::optional<testsupport::MappedPart> AwaitPart(const std::string& kind, const std::string& text,
                                                   const std::function<bool(const testsupport::MappedPart&)>& condition = {}) {
    std::optional<testsupport::MappedPart> part;
    testsupport::PumpUntil([&] {
      part = testsupport::PartOf(testsupport::ReadWindowParts(MapPath()), kind, text);
      return part && (!condition || condition(*part));
    });
    return part;
  }

  std::optional<testsupport::TestFolder> folder_;
  bool started_ = false;
};

std::string WindowMapPartsHandle(HWND hwnd) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", static_cast<void*>(hwnd));
  return text;
}

// The part's rectangle as a RECT on the screen.
RECT WindowMapPartsRect(const testsupport::MappedPart& part) {
  return RECT{part.x, part.y, part.x + part.width, part.y + part.height};
}

RECT WindowMapPartsOnScreen(HWND hwnd, RECT client) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return RECT{client.left + origin.x, client.top + origin.y, client.right + origin.x, client.bottom + origin.y};
}

bool WindowMapPartsSame(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool WindowMapPartsCentreIn(const testsupport::MappedPart& part, const RECT& r) {
  return part.CentreX() >= r.left && part.CentreX() < r.right && part.CentreY() >= r.top && part.CentreY() < r.bottom;
}

}  // namespace

TEST_F(WindowMapParts, TabsTreeRowsHeaderItemsAndAProvidersPartsShowWhereTheScreenShowsThem) {
  if (!Start()) return;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parts", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 720, 520), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 330, 200), &parent, 80));
  tabs.InsertItem(0, u"General");
  tabs.InsertItem(1, u"Metadata");
  // The tab control reads "&" as a mnemonic: the tab shows "Files".
  tabs.InsertItem(2, u"&Files");
  tabs.SetCurSel(1);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(10, 210, 330, 480), &parent, 90));
  const HTREEITEM photos = tree.InsertItem(u"Photos");
  tree.InsertItem(u"Summer", photos);
  const HTREEITEM winter = tree.InsertItem(u"Winter", photos);
  const HTREEITEM closed = tree.InsertItem(u"Closed");
  tree.InsertItem(u"Hidden", closed);
  tree.Expand(photos, TVE_EXPAND);
  tree.SelectItem(winter);
  CHeaderCtrl header;
  ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ, CRect(350, 10, 690, 34), &parent, 91));
  HDITEMW column{};
  column.mask = HDI_TEXT | HDI_WIDTH;
  column.cxy = 120;
  column.pszText = const_cast<LPWSTR>(u"Name");
  header.InsertItem(0, &column);
  column.pszText = const_cast<LPWSTR>(u"Size");
  header.InsertItem(1, &column);
  // A window that draws its own tiles tells them through its provider.
  HWND own = testsupport::MakeTestWindow(350, 50, 300, 200, parent.m_hWnd, DefWindowProcW, WS_VISIBLE);
  ASSERT_TRUE(own);
  plat::ui::SetWindowMapParts(own, [] {
    return std::vector<plat::ui::WindowMapPart>{{"tile", u"a.jpg", {}, "selected", RECT{5, 5, 85, 95}},
                                                       {"mdrow", u"Rating", u"3", "", RECT{0, 100, 300, 120}},
                                                       // Beyond the window's right edge: cut to what shows.
                                                       {"tile", u"b.jpg", {}, "", RECT{260, 5, 340, 95}}};
  });

  // Each tab where the control says it is, the current one selected.
  for (int i = 0; i < 3; ++i) {
    const char* names[] = {"General", "Metadata", "Files"};
    RECT item{};
    ASSERT_TRUE(SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
    const RECT want = WindowMapPartsOnScreen(tabs.m_hWnd, item);
    const auto tab = AwaitPart("tab", names[i], [&](const testsupport::MappedPart& p) {
      return WindowMapPartsSame(WindowMapPartsRect(p), want);
    });
    ASSERT_TRUE(tab) << names[i];
    EXPECT_TRUE(WindowMapPartsSame(WindowMapPartsRect(*tab), want)) << names[i] << " at " << tab->x << "," << tab->y;
    EXPECT_EQ(tab->window, WindowMapPartsHandle(tabs.m_hWnd));
    EXPECT_EQ(tab->Has("selected"), i == 1) << names[i];
  }
  // The open item's rows, each on its row of the control; the closed
  // item's child is not shown.
  for (const HTREEITEM item : {photos, tree.GetChildItem(photos), winter, closed}) {
    const std::string text = [&] {
      const CString t = tree.GetItemText(item);
      return std::string(t.GetString(), t.GetString() + t.GetLength());
    }();
    CRect row;
    ASSERT_TRUE(tree.GetItemRect(item, &row, FALSE));
    const RECT want = WindowMapPartsOnScreen(tree.m_hWnd, row);
    const auto part = AwaitPart("treeitem", text);
    ASSERT_TRUE(part) << text;
    EXPECT_TRUE(WindowMapPartsCentreIn(*part, want)) << text << " at " << part->CentreX() << "," << part->CentreY();
    EXPECT_EQ(part->Has("selected"), item == winter) << text;
    EXPECT_EQ(part->window, WindowMapPartsHandle(tree.m_hWnd));
  }
  EXPECT_FALSE(testsupport::PartOf(testsupport::ReadWindowParts(MapPath()), "treeitem", "Hidden"));
  // The toolkit's tab control shows its captions as given, ampersands too.
  CXTPTabControl captions;
  ASSERT_TRUE(captions.Create(WS_CHILD | WS_VISIBLE, CRect(350, 260, 690, 300), &parent, 92));
  ASSERT_NE(captions.InsertItem(0, u"Media & Folders"), nullptr);
  EXPECT_TRUE(AwaitPart("tab", "Media & Folders"));
  // Opening the closed item rewrites the map with its child.
  tree.Expand(closed, TVE_EXPAND);
  EXPECT_TRUE(AwaitPart("treeitem", "Hidden"));
  // The header's items left to right.
  const auto name = AwaitPart("header", "Name"), size = AwaitPart("header", "Size");
  ASSERT_TRUE(name && size);
  EXPECT_TRUE(WindowMapPartsSame(WindowMapPartsRect(*name), WindowMapPartsOnScreen(header.m_hWnd, RECT{0, 0, 120, 24})));
  EXPECT_EQ(size->x, name->x + 120);
  // The provider's parts on the screen, cut to the window.
  const auto a = AwaitPart("tile", "a.jpg");
  ASSERT_TRUE(a);
  EXPECT_TRUE(WindowMapPartsSame(WindowMapPartsRect(*a), WindowMapPartsOnScreen(own, RECT{5, 5, 85, 95})));
  EXPECT_EQ(a->state, "selected");
  EXPECT_EQ(a->window, WindowMapPartsHandle(own));
  const auto rating = AwaitPart("mdrow", "Rating");
  ASSERT_TRUE(rating);
  EXPECT_EQ(rating->value, "3");
  const auto b = AwaitPart("tile", "b.jpg");
  ASSERT_TRUE(b);
  EXPECT_TRUE(WindowMapPartsSame(WindowMapPartsRect(*b), WindowMapPartsOnScreen(own, RECT{260, 5, 300, 95})));
  // The window lines read as before: the parts are none of them.
  const std::vector<testsupport::MappedWindow> windows = testsupport::ReadWindowMap(MapPath());
  EXPECT_TRUE(testsupport::MappedWindowOf(windows, "SysTabControl32"));
  EXPECT_TRUE(testsupport::MappedWindowOf(windows, "SysTreeView32"));
  for (const testsupport::MappedWindow& w : windows) EXPECT_NE(w.handle, "part");
  // Gone with its window.
  DestroyWindow(own);
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return !testsupport::PartOf(testsupport::ReadWindowParts(MapPath()), "tile", "a.jpg"); }));
}

namespace {
// The map as the open pop-up menu shows it, read from the owner's timer
// while the menu's loop runs; the menu is then given up.
std::vector<testsupport::MappedPart>* g_partsWhileOpen = nullptr;
std::string g_partsMapPath;

void CALLBACK WindowMapPartsMenuTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  std::vector<testsupport::MappedPart> parts = testsupport::ReadWindowParts(g_partsMapPath);
  std::erase_if(parts, [](const testsupport::MappedPart& p) { return p.kind != "menuitem"; });
  if (parts.size() < 3) return;
  *g_partsWhileOpen = parts;
  KillTimer(hwnd, id);
  plat::ui::TypeIntoPopupMenuForTesting({kPartsKeyEscape}, nullptr);
}
}  // namespace

TEST_F(WindowMapParts, AnEditADropDownListAndADatePickerShowWhatTheyHoldAndAPasswordOnlyItsBullets) {
  if (!Start()) return;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"fields", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 520, 320), nullptr, 0));
  CEdit name, password, lines;
  ASSERT_TRUE(name.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 32), &parent, 70));
  ASSERT_TRUE(lines.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(310, 10, 490, 100), &parent, 74));
  ASSERT_TRUE(password.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, CRect(10, 40, 300, 62), &parent, 71));
  CComboBox sizes;
  ASSERT_TRUE(sizes.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 200, 200), &parent, 72));
  sizes.AddString(u"160");
  sizes.AddString(u"300");
  sizes.SetCurSel(1);
  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE, CRect(10, 210, 200, 232), &parent, 73));
  date.SetFormat(u"yyyy'-'MM'-'dd");
  SYSTEMTIME june{};
  june.wYear = 2024, june.wMonth = 6, june.wDay = 30;
  date.SetTime(&june);
  name.SetWindowText(u"/home/ann/Pictures.rkd5");
  password.SetWindowText(u"Secret");
  lines.SetWindowText(u"first line\r\nfiles: 5");
  const auto shown = [&](HWND hwnd) {
    std::optional<testsupport::MappedWindow> line;
    testsupport::PumpUntil([&] {
      for (const testsupport::MappedWindow& w : testsupport::ReadWindowMap(MapPath()))
        if (w.handle == WindowMapPartsHandle(hwnd)) line = w;
      return line && !line->text.empty();
    });
    return line ? line->text : std::string("(not shown)");
  };
  EXPECT_EQ(shown(name.m_hWnd), "/home/ann/Pictures.rkd5");
  EXPECT_EQ(shown(sizes.m_hWnd), "300");
  EXPECT_EQ(shown(date.m_hWnd), "2024-06-30");
  // A multi-line edit's lines, their breaks as blanks.
  EXPECT_EQ(shown(lines.m_hWnd), "first line files: 5");
  const std::string bullets = shown(password.m_hWnd);
  EXPECT_EQ(bullets.find("Secret"), std::string::npos) << bullets;
  EXPECT_NE(bullets, "(not shown)");
  // Typing changes what the map shows.
  name.SetWindowText(u"/tmp/b.rkd5");
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    for (const testsupport::MappedWindow& w : testsupport::ReadWindowMap(MapPath()))
      if (w.handle == WindowMapPartsHandle(name.m_hWnd) && w.text == "/tmp/b.rkd5") return true;
    return false;
  }));
}

TEST_F(WindowMapParts, AnOpenPopupMenusEntriesShowWithTheirTextsAndStates) {
  if (!Start()) return;
  HWND owner = testsupport::MakeTestWindow(100, 100, 300, 200);
  ASSERT_TRUE(owner);
  ShowWindow(owner, SW_SHOW);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 11, u"&Open\tCtrl+O");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, u"&Save");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 13, u"Fish && &Chips");
  std::vector<testsupport::MappedPart> parts;
  g_partsWhileOpen = &parts;
  g_partsMapPath = MapPath();
  SetTimer(owner, 1, 20, WindowMapPartsMenuTimer);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
  g_partsWhileOpen = nullptr;
  ASSERT_EQ(parts.size(), 3u);
  const char* texts[] = {"Open", "Save", "Fish & Chips"};
  const char* states[] = {"", "disabled", "checked"};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].text, texts[i]);
    EXPECT_EQ(parts[i].state, states[i]) << texts[i];
    EXPECT_EQ(parts[i].window, WindowMapPartsHandle(owner));
    // One below the other down the menu, which opens at the point given.
    EXPECT_EQ(parts[i].x, parts[0].x);
    EXPECT_EQ(parts[i].width, parts[0].width);
    EXPECT_GT(parts[i].height, 0);
    if (i > 0) {
      EXPECT_GE(parts[i].y, parts[i - 1].y + parts[i - 1].height) << texts[i];
    }
  }
  EXPECT_GE(parts[0].x, 150);
  EXPECT_GE(parts[0].y, 150);
  EXPECT_LT(parts[0].x, 160);
  EXPECT_LT(parts[0].y, 160);
  // Closed, its entries leave the map.
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return !testsupport::PartOf(testsupport::ReadWindowParts(MapPath()), "menuitem", "Open"); }));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

// The texts a status bar's panes painted, the GUI thread kept from its loop
// meanwhile as by a long step of the program: each text painted once, in
// order, with its place in the count of texts painted; a text replaced
// before any paint, a repaint of the same text and a disabled pane's text
// are none; only the last ones are kept.
TEST_F(WindowMapParts, AStatusBarListsTheTextsItsPanesPaintedSinceTheLastMap) {
  if (!Start()) return;
  CFrameWnd frame;
  CXTPStatusBar bar;
  const UINT message = ID_SEPARATOR;
  ASSERT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 620, 220)) &&
              bar.Create(&frame) && bar.SetIndicators(&message, 1));
  CXTPStatusBarPane* side = bar.AddIndicator(601);
  ASSERT_TRUE(side);
  side->SetText(u"Side");
  frame.RecalcLayout();
  const std::string handle = WindowMapPartsHandle(bar.GetSafeHwnd());
  const auto paint = [&](int index, const char16_t* text) {
    bar.SetPaneText(index, text);
    ::RedrawWindow(bar.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  };
  const auto shown = [&] {
    std::vector<testsupport::MappedPart> parts;
    for (const testsupport::MappedPart& p : testsupport::ReadWindowParts(MapPath()))
      if (p.kind == "statusshown" && p.window == handle) parts.push_back(p);
    return parts;
  };
  ASSERT_TRUE(AwaitPart("statuspane", "Side"));
  const std::vector<testsupport::MappedPart> before = shown();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back().text, "Side");
  const long first = std::atol(before.back().value.c_str());

  paint(0, u"Loading Alpha...");
  paint(0, u"Loading Alpha...");
  bar.SetPaneText(0, u"Never painted");
  paint(0, u"Loading Beta...");
  paint(1, u"Other side");
  side->SetEnabled(FALSE);
  paint(1, u"Disabled side");
  paint(0, u"Ready");
  ASSERT_TRUE(AwaitPart("statuspane", "Ready"));
  std::vector<testsupport::MappedPart> after = shown();
  ASSERT_GE(after.size(), 4u);
  after.erase(after.begin(), after.end() - 4);
  const char* texts[] = {"Loading Alpha...", "Loading Beta...", "Other side", "Ready"};
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].text, texts[i]);
    EXPECT_EQ(std::atol(after[i].value.c_str()), first + 1 + static_cast<long>(i)) << texts[i];
    EXPECT_GT(after[i].width, 0) << texts[i];
  }
  // The side pane's texts where it shows, right of the message pane.
  EXPECT_GT(after[2].x, after[3].x);

  // Of many texts only the last ones.
  for (int i = 0; i < 100; ++i) paint(0, (u"Text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26))).c_str());
  paint(0, u"Done");
  ASSERT_TRUE(AwaitPart("statuspane", "Done"));
  const std::vector<testsupport::MappedPart> many = shown();
  ASSERT_FALSE(many.empty());
  EXPECT_LT(many.size(), 100u);
  EXPECT_EQ(many.back().text, "Done");
  EXPECT_EQ(std::atol(many.back().value.c_str()), first + 105);
  for (size_t i = 1; i < many.size(); ++i)
    EXPECT_EQ(std::atol(many[i].value.c_str()), std::atol(many[i - 1].value.c_str()) + 1) << many[i].text;
}

namespace {
// The maps kept from the changes and composed afresh, read from the owner's
// timer while the pop-up menu's loop runs once its entries are in the map;
// the menu is then given up.
std::optional<plat::ui::WindowMapsForTesting>* g_mapsWhileOpen = nullptr;

void CALLBACK WindowMapKeptMenuTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  if (!testsupport::PartOf(testsupport::ReadWindowParts(g_partsMapPath), "menuitem", "Keep")) return;
  *g_mapsWhileOpen = plat::ui::ComposeWindowMapsForTesting();
  KillTimer(hwnd, id);
  plat::ui::TypeIntoPopupMenuForTesting({kPartsKeyEscape}, nullptr);
}
}  // namespace

// The map a write composes from what changed since the last one (only the
// windows painted or changed composed again, the rest kept) is, byte for
// byte, the map composed from every window, after each kind of change: a
// window shown, hidden or moved, a title and an edit's text changed, a
// tile selected by its window's paint, a provider's parts told changed
// without one, a tree's row selected, a menu opened and closed.
TEST_F(WindowMapParts, TheMapKeptFromTheChangesIsTheMapComposedAfreshAfterEachChange) {
  if (!Start()) return;
  // Nothing is composed afresh on its own: each map shows the changes alone.
  plat::ui::HoldWindowMapSettleForTesting(true);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"kept", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 730, 530), nullptr, 0));
  std::vector<plat::ui::WindowMapPart> tiles{{"tile", u"a.jpg", {}, "", RECT{5, 5, 85, 95}},
                                             {"tile", u"b.jpg", {}, "", RECT{95, 5, 175, 95}}};
  HWND own = testsupport::MakeTestWindow(10, 10, 300, 120, parent.m_hWnd, DefWindowProcW, WS_VISIBLE);
  HWND label = testsupport::MakeTestWindow(10, 140, 200, 30, parent.m_hWnd, DefWindowProcW, WS_VISIBLE);
  HWND hidden = testsupport::MakeTestWindow(400, 300, 100, 60, parent.m_hWnd);
  ASSERT_TRUE(own && label && hidden);
  SetWindowTextW(label, u"Label");
  plat::ui::SetWindowMapParts(own, [&tiles] { return tiles; });
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 180, 300, 202), &parent, 75));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(350, 10, 650, 200), &parent, 76));
  tree.InsertItem(u"Photos");
  const HTREEITEM summer = tree.InsertItem(u"Summer");
  const std::string labelHandle = WindowMapPartsHandle(label), hiddenHandle = WindowMapPartsHandle(hidden);
  const auto line = [&](const std::string& handle) -> std::optional<testsupport::MappedWindow> {
    for (const testsupport::MappedWindow& w : testsupport::ReadWindowMap(MapPath()))
      if (w.handle == handle) return w;
    return std::nullopt;
  };
  const auto part = [&](const char* kind, const char* text) {
    return testsupport::PartOf(testsupport::ReadWindowParts(MapPath()), kind, text);
  };
  ASSERT_TRUE(AwaitPart("treeitem", "Summer") && AwaitPart("tile", "b.jpg") && line(labelHandle));

  struct Change {
    const char* name;
    std::function<void()> make;
    // What the map shows once the change reached it.
    std::function<bool()> shown;
  };
  const std::vector<Change> changes = {
      {"a tile selected by its window's paint",
       [&] {
         tiles[0].state = "selected";
         ::RedrawWindow(own, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
       },
       [&] {
         const auto tile = part("tile", "a.jpg");
         return tile && tile->Has("selected");
       }},
      {"a provider's parts told changed without a paint",
       [&] {
         tiles[1].text = u"c.jpg";
         plat::ui::WindowMapPartsChanged(own);
       },
       [&] { return part("tile", "c.jpg").has_value(); }},
      {"a title changed",
       [&] { SetWindowTextW(label, u"Renamed"); },
       [&] {
         const auto w = line(labelHandle);
         return w && w->text == "Renamed";
       }},
      {"an edit's text changed",
       [&] { edit.SetWindowText(u"typed"); },
       [&] {
         const auto w = line(WindowMapPartsHandle(edit.m_hWnd));
         return w && w->text == "typed";
       }},
      {"a window shown", [&] { ShowWindow(hidden, SW_SHOW); }, [&] { return line(hiddenHandle).has_value(); }},
      {"a window moved",
       [&] { MoveWindow(label, 40, 220, 200, 30, TRUE); },
       [&] {
         POINT origin{0, 0};
         ClientToScreen(label, &origin);
         const auto w = line(labelHandle);
         return w && w->x == origin.x && w->y == origin.y;
       }},
      {"a window hidden", [&] { ShowWindow(hidden, SW_HIDE); }, [&] { return !line(hiddenHandle); }},
      {"a tree's row selected",
       [&] { tree.SelectItem(summer); },
       [&] {
         const auto row = part("treeitem", "Summer");
         return row && row->Has("selected");
       }},
  };
  for (const Change& change : changes) {
    change.make();
    ASSERT_TRUE(testsupport::PumpUntil(change.shown)) << change.name;
    const plat::ui::WindowMapsForTesting maps = plat::ui::ComposeWindowMapsForTesting();
    EXPECT_FALSE(maps.kept.empty()) << change.name;
    EXPECT_EQ(maps.kept, maps.afresh) << change.name;
  }

  // A menu's entries, while it is open and once it closed.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 21, u"&Keep");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 22, u"Fresh");
  std::optional<plat::ui::WindowMapsForTesting> whileOpen;
  g_mapsWhileOpen = &whileOpen;
  g_partsMapPath = MapPath();
  SetTimer(parent.m_hWnd, 2, 20, WindowMapKeptMenuTimer);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 200, 0, parent.m_hWnd, nullptr), 0);
  g_mapsWhileOpen = nullptr;
  ASSERT_TRUE(whileOpen);
  EXPECT_NE(whileOpen->kept.find("menuitem"), std::string::npos);
  EXPECT_EQ(whileOpen->kept, whileOpen->afresh);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !part("menuitem", "Keep"); }));
  const plat::ui::WindowMapsForTesting closed = plat::ui::ComposeWindowMapsForTesting();
  EXPECT_EQ(closed.kept.find("menuitem"), std::string::npos);
  EXPECT_EQ(closed.kept, closed.afresh);
  DestroyMenu(menu);
  plat::ui::HoldWindowMapSettleForTesting(false);
}

// The map's writer gives way to every other thread (the X server's, the
// interface thread's, a reader's), and still writes each change.
TEST_F(WindowMapParts, TheMapsWriterRunsAtTheLowestPriorityAndWritesEachChange) {
  if (!Start()) return;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"writer", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 430, 330), nullptr, 0));
  HWND label = testsupport::MakeTestWindow(10, 10, 200, 30, parent.m_hWnd, DefWindowProcW, WS_VISIBLE);
  ASSERT_TRUE(label);
  SetWindowTextW(label, u"First");
  const std::string handle = WindowMapPartsHandle(label);
  const auto titled = [&](const std::string& text) {
    return testsupport::PumpUntil([&] {
      for (const testsupport::MappedWindow& w : testsupport::ReadWindowMap(MapPath()))
        if (w.handle == handle && w.text == text) return true;
      return false;
    });
  };
  ASSERT_TRUE(titled("First"));

  std::vector<pid_t> writers;
  for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == plat::ui::kWindowMapWriterThread)
      writers.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
  }
  ASSERT_EQ(writers.size(), 1u);
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(writers.front())), 19);
  EXPECT_EQ(errno, 0);

  SetWindowTextW(label, u"Second");
  EXPECT_TRUE(titled("Second"));
}
