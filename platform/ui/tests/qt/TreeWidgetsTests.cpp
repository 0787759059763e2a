// Tree views on the screen (offscreen platform): Qt's tree view shows the
// control's rows as its calls and the parent's on-demand children change
// them; clicks on the screen at the places GetItemRect gives open an item
// by its button, select by its label and check its box; a sort with a
// callback keeps each row's data; keys typed into the view select, start
// the label edit and end it; custom draw gives a row the parent's
// background at item pre-paint and shows the parent's drawing over a row at
// post-paint, and over the whole tree, its rows kept, at the tree's post-paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "qt/TreeWidgetsTesting.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPTreeCtrl.h"
#include "user/GuiHost.h"

using plat::ui::TreeRowsShownForTesting;
using uiqttest::GuiProcess;

namespace {

using Rows = std::vector<std::u16string>;

// The parent: has children behind every callback and fills them when the
// item first opens, starts the
// label edit on F2, answers custom draw for the data 1 (red background) and
// 2 (a blue square drawn after the row), notes the codes it hears.
class TreeWidgetsParent : public CWnd {
 public:
  CTreeCtrl* tree = nullptr;
  std::vector<UINT> heard;
  bool customDraw = false;
  bool drawOverAll = false;  // a green square below the rows, at the tree's post-paint
  bool postPaintHadDc = false;
  std::vector<HTREEITEM> painted;  // the rows of CDDS_ITEMPREPAINT, with customDraw

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code != NM_CUSTOMDRAW && hdr->code != TVN_GETDISPINFOW) heard.push_back(hdr->code);
    switch (hdr->code) {
      case TVN_ITEMEXPANDINGW: {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
        if (!(nm->itemNew.state & TVIS_EXPANDEDONCE))
          for (const char16_t* text : {u"one", u"two"}) tree->InsertItem(text, nm->itemNew.hItem);
        return 0;
      }
      case TVN_GETDISPINFOW: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
        if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
        return 0;
      }
      case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F2) tree->EditLabel(tree->GetSelectedItem());
        return 0;
      case TVN_ENDLABELEDITW: return TRUE;
      case NM_CUSTOMDRAW:
        if (drawOverAll) return DrawOverAll(reinterpret_cast<NMTVCUSTOMDRAW*>(hdr));
        return customDraw ? CustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(hdr)) : CDRF_DODEFAULT;
      default: return 0;
    }
  }

 private:
  LRESULT DrawOverAll(NMTVCUSTOMDRAW* cd) {
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
    if (cd->nmcd.dwDrawStage != CDDS_POSTPAINT || !cd->nmcd.hdc) return CDRF_DODEFAULT;
    postPaintHadDc = true;
    const RECT square{100, 200, 140, 240};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(cd->nmcd.hdc, &square, green);
    DeleteObject(green);
    return CDRF_DODEFAULT;
  }
  LRESULT CustomDraw(NMTVCUSTOMDRAW* cd) {
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT:
        painted.push_back(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
        if (cd->nmcd.lItemlParam == 1) cd->clrTextBk = RGB(255, 0, 0);
        return cd->nmcd.lItemlParam == 2 ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
      case CDDS_ITEMPOSTPAINT: {
        const RECT square{cd->nmcd.rc.right - 20, cd->nmcd.rc.top + 2, cd->nmcd.rc.right - 10, cd->nmcd.rc.bottom - 2};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(cd->nmcd.hdc, &square, blue);
        DeleteObject(blue);
        return CDRF_DODEFAULT;
      }
      default: return CDRF_DODEFAULT;
    }
  }
};

void TreeWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

class TreeWidgets : public GuiProcess {
 protected:
  bool Start(DWORD style) {
    if (!StartGuiProcess()) return false;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"trees", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 430, 430), nullptr, 0));
    EXPECT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 260, 310), &parent, 90));
    parent.tree = &tree;
    return true;
  }
  // A click on the screen at dx from an item's label's left edge.
  void Click(HTREEITEM item, int dx, int type = 2) {
    CRect rect, onScreen;
    ASSERT_TRUE(tree.GetItemRect(item, &rect, TRUE));
    tree.GetWindowRect(&onScreen);
    const POINT at{onScreen.left + rect.left + dx, onScreen.top + (rect.top + rect.bottom) / 2};
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(tree.m_hWnd, {type, 1, 1, at, m_time += 1000}));
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(tree.m_hWnd, {3, 1, 0, at, m_time += 50}));
    TreeWidgetsPump();
  }
  void Press(int key, const char16_t* text = u"", HWND to = nullptr) {
    for (bool press : {true, false})
      plat::ui::SendKeyEventForTesting(to ? to : tree.m_hWnd, {press, key, 0, 0, text, false});
    TreeWidgetsPump();
  }
  TreeWidgetsParent parent;
  CTreeCtrl tree;
  unsigned long m_time = 1000;
};

TEST_F(TreeWidgets, TheViewShowsTheRowsAsTheControlAndItsParentChangeThem) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES)) return;
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(tree.m_hWnd).className, "QTreeView");
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(u"folder");
  ins.item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM folder = tree.InsertItem(&ins);
  HTREEITEM beta = tree.InsertItem(u"beta");
  tree.SetItemData(beta, 20);
  HTREEITEM alpha = tree.InsertItem(u"alpha");
  tree.SetItemData(alpha, 10);
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"beta", u"alpha"}));

  // The button opens the folder, whose children the parent adds then.
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(folder, &label, TRUE));
  Click(folder, -tree.GetIndent() / 2 - 16);
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"one", u"two", u"beta", u"alpha"}));
  EXPECT_TRUE(tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);

  // The label selects; the box checks.
  parent.heard.clear();
  Click(beta, 4);
  EXPECT_EQ(tree.GetSelectedItem(), beta);
  Click(alpha, -8);
  EXPECT_TRUE(tree.GetCheck(alpha));
  EXPECT_EQ(tree.GetSelectedItem(), beta);
  EXPECT_EQ(parent.heard, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, NM_CLICK, NM_CLICK, TVN_ITEMCHANGEDW}));

  // Sorted by the program, each row keeps its data.
  TVSORTCB sort{TVI_ROOT, [](LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; }, 0};
  tree.SortChildrenCB(&sort);
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"one", u"two", u"alpha", u"beta"}));
  EXPECT_EQ(tree.GetItemData(tree.GetNextSiblingItem(folder)), 10u);

  // Keys on the view: up selects the row above, F2 edits, Enter keeps it.
  Press(0x01000013 /* Qt::Key_Up */);
  EXPECT_EQ(tree.GetSelectedItem(), tree.GetNextSiblingItem(folder));
  Press(0x01000031 /* Qt::Key_F2 */);
  CEdit* edit = tree.GetEditControl();
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText(u"renamed");
  Press(0x01000004 /* Qt::Key_Return */, u"\r", edit->m_hWnd);
  EXPECT_EQ(tree.GetEditControl(), nullptr);
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"one", u"two", u"renamed", u"beta"}));

  // Deleting the folder takes its rows.
  tree.DeleteItem(folder);
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"renamed", u"beta"}));
}

// The program sorts items and opens them (Qt puts its layout off after a
// sort) and paints at once: the paint draws the opened items' rows without
// a turn of the event loop.
// The program invalidates the control's window when what its rows show
// changed elsewhere (a volume came or went): the rows are drawn again, at
// once with an update and later without one.
TEST_F(TreeWidgets, InvalidatingTheControlsWindowPaintsItsRowsAgain) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT)) return;
  parent.customDraw = true;
  for (const char16_t* name : {u"first", u"second"}) tree.InsertItem(name);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return parent.painted.size() >= 2; }));
  parent.painted.clear();
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  EXPECT_EQ(parent.painted.size(), 2u) << "the rows painted at the update";
  parent.painted.clear();
  tree.Invalidate(FALSE);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return parent.painted.size() >= 2; })) << "the rows painted later";
}

TEST_F(TreeWidgets, OpenedRowsPaintAtTheUpdateThatFollowsASort) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT)) return;
  parent.customDraw = true;
  std::vector<HTREEITEM> children;
  for (const char16_t* name : {u"second", u"first"}) {
    HTREEITEM folder = tree.InsertItem(name);
    children.push_back(tree.InsertItem(u"child", folder));
  }
  // Shown and painted once, so that what follows paints changes only.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !parent.painted.empty(); }));
  parent.painted.clear();
  tree.SortChildren(TVI_ROOT);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  EXPECT_EQ(parent.painted.size(), 2u) << "the sorted rows painted";
  parent.painted.clear();
  for (HTREEITEM folder = tree.GetRootItem(); folder; folder = tree.GetNextSiblingItem(folder))
    tree.Expand(folder, TVE_EXPAND);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  for (HTREEITEM child : children)
    EXPECT_NE(std::find(parent.painted.begin(), parent.painted.end(), child), parent.painted.end())
        << "the child of " << static_cast<const void*>(tree.GetParentItem(child)) << " painted";
}

TEST_F(TreeWidgets, CustomDrawColoursARowAndDrawsOverAnother) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT)) return;
  parent.customDraw = true;
  HTREEITEM red = tree.InsertItem(u"red background");
  tree.SetItemData(red, 1);
  HTREEITEM square = tree.InsertItem(u"square after");
  tree.SetItemData(square, 2);
  HTREEITEM plain = tree.InsertItem(u"plain");
  TreeWidgetsPump();
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tree.m_hWnd, folder.Posix("tree.png"), &width, &height);
  ASSERT_EQ(width, 250);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF; };
  CRect redLabel, squareRow, plainLabel;
  ASSERT_TRUE(tree.GetItemRect(red, &redLabel, TRUE));
  ASSERT_TRUE(tree.GetItemRect(square, &squareRow, FALSE));
  ASSERT_TRUE(tree.GetItemRect(plain, &plainLabel, TRUE));
  EXPECT_EQ(at(redLabel.left + 1, redLabel.top + 1), 0xFF0000u) << "the parent's background at item pre-paint";
  EXPECT_EQ(at(squareRow.right - 15, (squareRow.top + squareRow.bottom) / 2), 0x0000FFu) << "drawn at post-paint";
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const uint32_t windowPixel = (static_cast<uint32_t>(GetRValue(window)) << 16) | (GetGValue(window) << 8) | GetBValue(window);
  EXPECT_EQ(at(plainLabel.left + 1, plainLabel.top + 1), windowPixel) << "a row the parent leaves alone";
  EXPECT_EQ(at(squareRow.right - 30, (squareRow.top + squareRow.bottom) / 2), windowPixel);
}

TEST_F(TreeWidgets, APostPaintOfTheWholeTreeDrawsOverTheRowsItKeeps) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT)) return;
  parent.drawOverAll = true;
  HTREEITEM first = tree.InsertItem(u"WWWWWWWW");
  TreeWidgetsPump();
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tree.m_hWnd, folder.Posix("tree.png"), &width, &height);
  ASSERT_GT(height, 240);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF; };
  EXPECT_TRUE(parent.postPaintHadDc) << "the post-paint gets a DC";
  EXPECT_EQ(at(120, 220), 0x00FF00u) << "drawn over the whole client area";
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const uint32_t windowPixel = (static_cast<uint32_t>(GetRValue(window)) << 16) | (GetGValue(window) << 8) | GetBValue(window);
  EXPECT_EQ(at(160, 220), windowPixel) << "the background beside it";
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(first, &label, TRUE));
  bool text = false;
  for (int y = label.top; y < label.bottom && !text; ++y)
    for (int x = label.left; x < label.right && !text; ++x) text = at(x, y) != windowPixel;
  EXPECT_TRUE(text) << "the row is still shown under the drawing";
}

TEST_F(TreeWidgets, TheToolkitsTreeShowsEverySelectedRowAndEachItemsOwnColours) {
  if (!StartGuiProcess()) return;
  TreeWidgetsParent owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"toolkit", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 430, 430), nullptr, 0));
  CXTPTreeCtrl toolkit;
  ASSERT_TRUE(toolkit.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, CRect(0, 0, 250, 200), &owner, 91));
  toolkit.EnableMultiSelect(TRUE);
  std::vector<HTREEITEM> items;
  for (const char16_t* text : {u"first", u"second", u"third", u"coloured"}) items.push_back(toolkit.InsertItem(text));
  toolkit.SelectItem(items[0]);
  toolkit.SelectItems(items[0], items[1], TRUE);
  toolkit.SetItemBackColor(items[3], RGB(0, 160, 0));
  TreeWidgetsPump();
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(toolkit.m_hWnd, folder.Posix("toolkit.png"), &width, &height);
  ASSERT_EQ(width, 250);
  const auto labelPixel = [&](HTREEITEM item) {
    CRect label;
    EXPECT_TRUE(toolkit.GetItemRect(item, &label, TRUE));
    return pixels[static_cast<size_t>(label.top + 1) * static_cast<size_t>(width) + label.left + 1] & 0xFFFFFF;
  };
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t highlightPixel =
      (static_cast<uint32_t>(GetRValue(highlight)) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
  EXPECT_EQ(labelPixel(items[0]), highlightPixel);
  EXPECT_EQ(labelPixel(items[1]), highlightPixel);
  EXPECT_NE(labelPixel(items[2]), highlightPixel);
  EXPECT_EQ(labelPixel(items[3]), 0x00A000u);
}

TEST_F(TreeWidgets, LinesJoinSiblingsAndTheItemUnderThePointerIsHot) {
  if (!Start(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_TRACKSELECT)) return;
  HTREEITEM top = tree.InsertItem(u"top");
  HTREEITEM first = tree.InsertItem(u"first child", top);
  HTREEITEM last = tree.InsertItem(u"last child", top);
  tree.Expand(top, TVE_EXPAND);
  // The pointer rests on the first child's label.
  CRect label, onScreen;
  ASSERT_TRUE(tree.GetItemRect(first, &label, TRUE));
  tree.GetWindowRect(&onScreen);
  const POINT at{onScreen.left + label.left + 4, onScreen.top + label.CenterPoint().y};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(tree.m_hWnd, {5, 0, 0, at, m_time += 1000}));
  TreeWidgetsPump();
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tree.m_hWnd, folder.Posix("lines.png"), &width, &height);
  ASSERT_EQ(width, 250);
  const auto rgb = [](COLORREF c) { return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  const uint32_t window = rgb(GetSysColor(COLOR_WINDOW));
  // How many pixels of a column of a row, or of a rectangle, are not the background, or are the colour.
  const auto count = [&](const CRect& area, uint32_t colour, bool equal) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        n += ((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF) == colour) == equal;
    return n;
  };
  CRect firstRow, lastRow;
  ASSERT_TRUE(tree.GetItemRect(first, &firstRow, FALSE));
  ASSERT_TRUE(tree.GetItemRect(last, &lastRow, FALSE));
  const int indent = static_cast<int>(tree.GetIndent());
  const int childSlot = indent + indent / 2, topSlot = indent / 2;
  EXPECT_GT(count(CRect(childSlot, firstRow.top, childSlot + 1, firstRow.bottom), window, false), 2)
      << "the line from the first child down to its sibling";
  EXPECT_EQ(count(CRect(topSlot, lastRow.top, topSlot + 1, lastRow.bottom), window, false), 0)
      << "no line where the top item has no sibling below";
  EXPECT_GT(count(label, rgb(GetSysColor(COLOR_HOTLIGHT)), true), 5) << "the hot label";
  CRect lastLabel;
  ASSERT_TRUE(tree.GetItemRect(last, &lastLabel, TRUE));
  EXPECT_EQ(count(lastLabel, rgb(GetSysColor(COLOR_HOTLIGHT)), true), 0);
}

// The folder tree's look: a narrow indent, light text on a dark ground.
// Each item with children still shows the style's arrow in its slot, in
// the text's colour, pointing right while it is closed and down while it
// is open, and a click on the arrow opens and closes it.
TEST_F(TreeWidgets, ANarrowIndentKeepsEachButtonAnArrowThatAClickOpensAndCloses) {
  if (!Start(TVS_HASBUTTONS | TVS_LINESATROOT)) return;
  tree.SetIndent(8);
  tree.SetBkColor(RGB(0x30, 0x30, 0x30));
  tree.SetTextColor(RGB(0xF0, 0xF0, 0xF0));
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  ins.item.pszText = const_cast<LPWSTR>(u"folder");
  ins.item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM folder = tree.InsertItem(&ins);
  tree.InsertItem(u"leaf");
  TreeWidgetsPump();
  CRect row, label;
  ASSERT_TRUE(tree.GetItemRect(folder, &row, FALSE));
  ASSERT_TRUE(tree.GetItemRect(folder, &label, TRUE));
  ASSERT_GE(label.left, 16) << "the button's slot is no narrower than a button";
  testsupport::TestFolder files;
  // The arrow's extent in the folder's slot: the pixels lighter than the ground.
  const auto arrow = [&](const char* name) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tree.m_hWnd, files.Posix(name), &width, &height);
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = row.top; y < row.bottom && width > 0; ++y)
      for (int x = 0; x < label.left - 2; ++x)
        if (((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] >> 8) & 0xFF) > 0x80)
          box = CRect(std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                      std::max<int>(box.bottom, y + 1));
    return box.left == INT_MAX ? CRect() : box;
  };
  const CRect closed = arrow("closed.png");
  ASSERT_FALSE(closed.IsRectEmpty()) << "an arrow shows before the folder";
  EXPECT_GT(closed.Height(), closed.Width()) << "pointing right";

  CRect onScreen;
  tree.GetWindowRect(&onScreen);
  const POINT at{onScreen.left + closed.CenterPoint().x, onScreen.top + closed.CenterPoint().y};
  for (int type : {2, 3}) ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(tree.m_hWnd, {type, 1, type == 2 ? 1u : 0u, at, m_time += 50}));
  TreeWidgetsPump();
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"one", u"two", u"leaf"}));
  const CRect open = arrow("open.png");
  ASSERT_FALSE(open.IsRectEmpty());
  EXPECT_GT(open.Width(), open.Height()) << "pointing down";

  m_time += 1000;  // no double click
  for (int type : {2, 3}) ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(tree.m_hWnd, {type, 1, type == 2 ? 1u : 0u, at, m_time += 50}));
  TreeWidgetsPump();
  EXPECT_EQ(TreeRowsShownForTesting(tree.m_hWnd), (Rows{u"folder", u"leaf"}));
  EXPECT_FALSE(tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
}

}  // namespace
