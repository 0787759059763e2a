// The header control without a screen: five items with their texts,
// widths, formats and data, their order, rectangles, hit tests and
// HDM_LAYOUT; the user's click on an item, drag of a divider (HDN_ENDTRACK
// with the new width, which the item takes unless the parent refuses) and
// reorder by a drag (HDN_ENDDRAG with the order it is dropped at), each with
// the parent's refusals; and the toolkit's header: frozen items, the least
// width, auto size and the sort arrow.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/Mouse.h"
#include "ui/XTPHeaderCtrl.h"
#include "win32/TextConv.h"

namespace {

// Records what the parent is told: heard gets one line per notification in order of arrival, such
// as "TRACK 1 w90", and answers holds the value the parent returns for a code. A code without an
// entry is answered with 0, which lets the header go on.
struct HeaderProbe {
  std::vector<std::string> heard;
  std::map<UINT, LRESULT> answers;
};
// The window procedure gets no fixture, so it reaches the running test's probe through this
// pointer. SetUp sets it and TearDown clears it; while it is null, WM_NOTIFY goes to
// DefWindowProcW.
HeaderProbe* g_headerProbe = nullptr;

// A code missing from the table becomes "?" and is still recorded, so an unexpected notification
// breaks the comparison instead of passing unseen.
std::string HeaderCodeName(UINT code) {
  static const std::map<UINT, const char*> names = {
      {HDN_ITEMCLICKW, "CLICK"},     {HDN_BEGINTRACKW, "BEGINTRACK"},     {HDN_TRACKW, "TRACK"},
      {HDN_ENDTRACKW, "ENDTRACK"},   {HDN_ITEMCHANGINGW, "CHANGING"},     {HDN_ITEMCHANGEDW, "CHANGED"},
      {HDN_BEGINDRAG, "BEGINDRAG"},  {HDN_ENDDRAG, "ENDDRAG"},            {HDN_DIVIDERDBLCLICKW, "DIVIDERDBLCLICK"},
      {HDN_ITEMDBLCLICKW, "ITEMDBLCLICK"}};
  auto it = names.find(code);
  return it == names.end() ? "?" : it->second;
}

LRESULT CALLBACK HeaderProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_NOTIFY || !g_headerProbe) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
  std::string line = HeaderCodeName(nm->hdr.code) + " " + std::to_string(nm->iItem);
  // pitem may be null, and its fields count only where the mask says so. A click that carries
  // neither width nor order therefore stays "CLICK 2", while a divider drag gets its " w90".
  if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) line += " w" + std::to_string(nm->pitem->cxy);
  if (nm->pitem && (nm->pitem->mask & HDI_ORDER)) line += " o" + std::to_string(nm->pitem->iOrder);
  g_headerProbe->heard.push_back(line);
  // The return value is the parent's decision: TRUE for HDN_BEGINTRACKW, HDN_ENDTRACKW or
  // HDN_ENDDRAG refuses that step.
  auto it = g_headerProbe->answers.find(nm->hdr.code);
  return it == g_headerProbe->answers.end() ? 0 : it->second;
}

// Five items 50, 60, 70, 80 and 90 wide: their right edges at 50, 110,
// 180, 260 and 350.
class HeaderControl : public ::testing::Test {
 protected:
  // The probe is in place before the parent exists, so anything told during set-up may already
  // stand in heard. Tests that compare heard clear it first.
  void SetUp() override {
    g_headerProbe = &probe;
    parent = testsupport::MakeTestWindow(0, 0, 500, 300, nullptr, &HeaderProbeProc);
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP, CRect(0, 0, 400, 24),
                              CWnd::FromHandle(parent), 501));
    const char16_t* texts[] = {u"Name", u"Size", u"Date", u"Rating", u"Path"};
    // Each item differs from its neighbours in width and data, so a mixed-up index shows: item 3
    // is 80 wide with data 103. Item 1 is the one aligned to the right.
    for (int i = 0; i < 5; ++i) {
      HDITEMW hd{};
      hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      hd.pszText = const_cast<LPWSTR>(texts[i]);
      hd.cxy = 50 + 10 * i;
      hd.fmt = HDF_STRING | (i == 1 ? HDF_RIGHT : HDF_LEFT);
      hd.lParam = 100 + i;
      ASSERT_EQ(header.InsertItem(i, &hd), i);
    }
  }
  // The header goes before its parent, and the pointer is cleared last, so that notifications sent
  // during destruction still find a live probe and later ones find none.
  void TearDown() override {
    header.DestroyWindow();
    DestroyWindow(parent);
    g_headerProbe = nullptr;
  }
  // Plays a press, a move and a release at y 10, inside the 24 high header. Equal positions leave
  // out the move, which makes the gesture a click rather than a drag.
  void Gesture(int from, int to) {
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 10));
    if (to != from) header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 10));
    header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 10));
  }
  // Widths are listed by item index, not by place on the screen, so a reorder alone leaves this
  // list unchanged.
  std::vector<int> Widths() {
    std::vector<int> widths;
    for (int i = 0; i < header.GetItemCount(); ++i) {
      HDITEMW hd{};
      hd.mask = HDI_WIDTH;
      header.GetItem(i, &hd);
      widths.push_back(hd.cxy);
    }
    return widths;
  }
  // The position in the result is the place from the left and the value is the item's index: {3,
  // 0, 1, 2, 4} means that item 3 is shown first.
  std::vector<int> Order() {
    std::vector<int> order(static_cast<size_t>(header.GetItemCount()));
    header.GetOrderArray(order.data(), static_cast<int>(order.size()));
    return order;
  }
  HeaderProbe probe;
  HWND parent = nullptr;
  CXTPHeaderCtrl header;
};

TEST_F(HeaderControl, FiveItemsAnswerTheirMessages) {
  HDITEMW hd{};
  std::u16string text(16, u'\0');
  hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_ORDER;
  hd.pszText = text.data();
  hd.cchTextMax = 16;
  ASSERT_TRUE(header.GetItem(1, &hd));
  EXPECT_EQ(std::u16string(text.c_str()), u"Size");
  EXPECT_EQ(hd.cxy, 60);
  EXPECT_EQ(hd.fmt, HDF_STRING | HDF_RIGHT);
  EXPECT_EQ(hd.lParam, 101);
  EXPECT_EQ(hd.iOrder, 1);
  EXPECT_FALSE(header.GetItem(5, &hd));
  CRect rect;
  ASSERT_TRUE(header.GetItemRect(2, &rect));
  EXPECT_EQ(rect, CRect(110, 0, 180, 24));
  // Reversing the order puts item 4 at the left, so its rectangle starts at 0 and ends at its own
  // width of 90.
  int order[] = {4, 3, 2, 1, 0};
  EXPECT_TRUE(header.SetOrderArray(5, order));
  EXPECT_EQ(Order(), (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(header.OrderToIndex(0), 4);
  ASSERT_TRUE(header.GetItemRect(4, &rect));
  EXPECT_EQ(rect, CRect(0, 0, 90, 24));
  // Item 0 appears twice and item 4 not at all. Such an array is refused as a whole, and the
  // reversed order set before it must survive.
  int bad[] = {0, 0, 1, 2, 3};
  EXPECT_FALSE(header.SetOrderArray(5, bad));
  EXPECT_EQ(Order(), (std::vector<int>{4, 3, 2, 1, 0}));

  // HDM_LAYOUT: the header takes the top of the rectangle at its height.
  RECT area{10, 20, 310, 220};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  ASSERT_TRUE(header.Layout(&layout));
  EXPECT_EQ(pos.x, 10);
  EXPECT_EQ(pos.y, 20);
  // The width is that of the area, 310 - 10 = 300. The height is left open apart from a lower
  // bound, so the new top of the area is checked against whatever pos.cy came back.
  EXPECT_EQ(pos.cx, 300);
  EXPECT_GT(pos.cy, 10);
  EXPECT_EQ(area.top, 20 + pos.cy);

  struct Case {
    int x, y;
    UINT flags;
    int item;
  };
  // These points rely on the reversed order: item 4 covers 0 to 90 and item 3 covers 90 to 170. 88
  // and 92 lie on either side of the divider at 90, and both belong to item 4, the item it
  // resizes. The items end at 350, so 380 hits none.
  const Case cases[] = {{45, 10, HHT_ONHEADER, 4},  {88, 10, HHT_ONDIVIDER, 4}, {92, 10, HHT_ONDIVIDER, 4},
                        {100, 10, HHT_ONHEADER, 3}, {380, 10, HHT_NOWHERE, -1},  {10, 30, HHT_BELOW, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x));
    HDHITTESTINFO hit{{c.x, c.y}, 0, -1};
    EXPECT_EQ(header.HitTest(&hit), c.item);
    EXPECT_EQ(hit.flags, c.flags);
  }
  // Deleting item 0 takes it out of the order and moves each higher index down by one, so {4, 3,
  // 2, 1, 0} becomes {3, 2, 1, 0}.
  EXPECT_TRUE(header.DeleteItem(0));
  EXPECT_EQ(Order(), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(HeaderControl, TheUsersClicksDividerDragsAndReordersTellTheParent) {
  struct Case {
    const char* name;
    int from, to;
    std::map<UINT, LRESULT> answers;
    std::vector<std::string> heard;
    std::vector<int> widths;
    std::vector<int> order;
  };
  const std::vector<int> widths{50, 60, 70, 80, 90};
  const std::vector<int> order{0, 1, 2, 3, 4};
  // Item 1 ends at 110, so dragging from there to 140 adds 30 to its 60. Position 130 lies in item
  // 2 and 200 in item 3. A refusal at HDN_ENDTRACKW comes after TRACK was told, but no CHANGING
  // follows and the width stays 60.
  const Case cases[] = {
      {"a click on an item", 130, 130, {}, {"CLICK 2"}, widths, order},
      {"a divider dragged wider", 110, 140, {}, {"BEGINTRACK 1 w60", "TRACK 1 w90", "ENDTRACK 1 w90", "CHANGING 1 w90",
                                                 "CHANGED 1 w90"},
       {50, 90, 70, 80, 90}, order},
      {"a divider the parent will not let go", 110, 140, {{HDN_BEGINTRACKW, TRUE}}, {"BEGINTRACK 1 w60"}, widths, order},
      {"a width the parent refuses at the end", 110, 140, {{HDN_ENDTRACKW, TRUE}},
       {"BEGINTRACK 1 w60", "TRACK 1 w90", "ENDTRACK 1 w90"}, widths, order},
      {"an item dragged before the first", 200, 10, {}, {"BEGINDRAG 3 o3", "ENDDRAG 3 o0"}, widths, {3, 0, 1, 2, 4}},
      {"a drop the parent refuses", 200, 10, {{HDN_ENDDRAG, TRUE}}, {"BEGINDRAG 3 o3", "ENDDRAG 3 o0"}, widths, order},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one header, so each starts from the same order and widths. The probe is
    // cleared after this reset, which keeps the reset's own changes out of the comparison.
    int reset[] = {0, 1, 2, 3, 4};
    header.SetOrderArray(5, reset);
    for (int i = 0; i < 5; ++i) {
      HDITEMW hd{};
      hd.mask = HDI_WIDTH;
      hd.cxy = widths[static_cast<size_t>(i)];
      header.SetItem(i, &hd);
    }
    probe.heard.clear();
    probe.answers = c.answers;
    Gesture(c.from, c.to);
    EXPECT_EQ(probe.heard, c.heard);
    EXPECT_EQ(Widths(), c.widths);
    EXPECT_EQ(Order(), c.order);
    // The mouse capture must be released after each gesture, also when the parent refused it.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(HeaderControl, DoubleClicksAndFullDragsTellTheParentToo) {
  probe.heard.clear();
  header.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(110, 10));
  header.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(130, 10));
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"DIVIDERDBLCLICK 1", "ITEMDBLCLICK 2"}));
  // With HDS_FULLDRAG the item follows the pointer while the divider moves.
  header.ModifyStyle(0, HDS_FULLDRAG);
  probe.heard.clear();
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 10));
  header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 10));
  EXPECT_EQ(Widths()[1], 70);
  // The release is 10 further on than the last move. The width is reckoned from the press, 60 +
  // (130 - 110) = 80, and the release sends no further TRACK.
  header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(130, 10));
  EXPECT_EQ(Widths()[1], 80);
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"BEGINTRACK 1 w60", "TRACK 1 w70", "CHANGING 1 w70", "CHANGED 1 w70",
                                                   "ENDTRACK 1 w80", "CHANGING 1 w80", "CHANGED 1 w80"}));
}

TEST_F(HeaderControl, TheToolkitsHeaderFreezesLimitsFitsAndSorts) {
  EXPECT_TRUE(header.FreezeColumn(0));
  EXPECT_TRUE(header.IsColFrozen(0));
  EXPECT_FALSE(header.FreezeColumn(7));
  header.SetMinSize(5);
  probe.heard.clear();
  // This gesture and the next must tell nothing at all, so the first line heard belongs to item 1.
  Gesture(50, 90);  // the frozen item's divider
  Gesture(20, 300);  // the frozen item dragged
  // The pull would leave 60 - 57 = 3. The least width of 5 already holds in TRACK, not just when
  // the drag ends.
  Gesture(110, 53);  // the next divider, pulled past the least width
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"BEGINTRACK 1 w60", "TRACK 1 w5", "ENDTRACK 1 w5",
                                                   "CHANGING 1 w5", "CHANGED 1 w5"}));
  EXPECT_EQ(Widths(), (std::vector<int>{50, 5, 70, 80, 90}));
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));

  // Auto size: the items that are not frozen share what the frozen leave.
  header.EnableAutoSize(TRUE);
  // The resize is what fits the items: item 0 keeps its 50 and the other four share 550. The sum
  // must be exactly 600, so no pixel may be lost in rounding.
  header.MoveWindow(0, 0, 600, 24);
  const std::vector<int> fitted = Widths();
  EXPECT_EQ(fitted[0], 50);
  int total = 0;
  for (int w : fitted) total += w;
  EXPECT_EQ(total, 600);
  EXPECT_GT(fitted[4], fitted[3]);
  header.ThawAllColumns();
  EXPECT_FALSE(header.IsColFrozen(0));

  header.SetSortImage(2, FALSE);
  // Set to the opposite of the expected answer, so the check fails if GetSortedCol does not write
  // it.
  BOOL ascending = TRUE;
  EXPECT_EQ(header.GetSortedCol(&ascending), 2);
  EXPECT_FALSE(ascending);
  // One item at a time carries the arrow: giving it to item 3 must also clear both sort bits from
  // item 2's format.
  header.SetSortImage(3, TRUE);
  HDITEMW hd{};
  hd.mask = HDI_FORMAT;
  header.GetItem(2, &hd);
  EXPECT_EQ(hd.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);
  EXPECT_EQ(header.GetSortedCol(&ascending), 3);
  EXPECT_TRUE(ascending);
}

}  // namespace
