// The colour label row of the rating and label section over a real
// catalogue and store on the offscreen platform: the grid its swatches take
// by the number of labels and the swatches a row holds (the first two more,
// a single row centred), what a click on each kind of swatch sets, posts to
// the panel and whether it beeps, and the pixels of a hatched, a selected
// and a hot selected swatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mdpanel/RKControlLabelWnd.h"
#include "src/app/mdpanel/RKControlPanelRLI.h"
#include "src/app/mdpanel/RKControlRating.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/MessageBox.h"

namespace {

using LabelItem = CRKControlLabel::SLabelItem;

CRKEngine5::SLabelDef LabelTestDef(const CString& name, COLORREF colour, DWORD flags) {
  CRKEngine5::SLabelDef label;
  label.Name = name;
  label.Color = colour;
  label.Flags = flags;
  return label;
}

struct LabelRig {
  LabelRig() : program(2) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
    if (!container) return;
    auto layout = std::make_unique<CRKPanelLayout>(&program.Store());
    layout->m_strName = u"Labels";
    auto record = SPanelRecord::CreateNew();
    record->strCaption = u"RLI";
    record->nKind = SPanelRecord::eKindRLI;
    layout->m_panels.push_back(std::move(record));
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(std::move(layout));
    container->SaveLayouts(layouts);
    container->SelectLayout(u"Labels");
    container->InnerSetValues({1, 2}, 1);
    for (int k = 0; k < container->GetPanelCount(); ++k)
      if (auto* found = dynamic_cast<CRKControlPanelRLI*>(container->GetPanel(k))) panel = found;
  }
  // The database's labels: count of them, the first named L1 and so on,
  // those after the hatched ones without a colour; the grid rebuilt.
  void Define(int count, int columns, int hatchedFrom = 1000) {
    std::vector<CRKEngine5::SLabelDef> defs;
    for (int k = 0; k < count; ++k) {
      CString name;
      name.Format(u"L%d", k + 1);
      defs.push_back(LabelTestDef(name, RGB(20 + 10 * k, 200 - 10 * k, 90), k >= hatchedFrom ? 0 : 1));
    }
    Row().SetRows(columns);
    program.Engine().XMPSetLabelDefs(defs);
    panel->OnAppEvent(SAppEvent(3, 0, 0));
  }
  CRKControlLabel& Row() { return *panel->GetLabel(); }
  // The swatch's point (lower part, as a click near its bottom edge).
  CPoint Lower(int item) { return CPoint(Row().CellRect(item).CenterPoint().x, Row().CellRect(item).bottom - 2); }
  mdpaneltest::Grab Grabbed(const std::string& name) {
    panel->Invalidate(FALSE);
    panel->UpdateWindow();
    return mdpaneltest::Grab(panel->GetSafeHwnd(), program.framed.folder.Posix(name));
  }
  containertest::Program program;
  std::unique_ptr<CRKControlContainerWnd> container;
  CRKControlPanelRLI* panel = nullptr;
};

}  // namespace

// The swatches by rows: the first row holds two more than the columns,
// every swatch is hit where it is drawn, a single row sits in the middle.
TEST(ControlLabel, TheGridHoldsTwoMoreSwatchesInItsFirstRow) {
  if (!testsupport::InFreshProcess()) return;
  LabelRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  struct Case {
    int labels, columns, rows;
    std::vector<int> firstOfRows;  // the first swatch of each row
  } cases[] = {
      {16, 8, 2, {0, 10}},
      {5, 5, 1, {0}},
      {0, 8, 0, {}},
      {30, 4, 8, {0, 6, 10, 14, 18, 22, 26, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.labels) + " labels in rows of " + std::to_string(c.columns));
    rig.Define(c.labels, c.columns);
    CRKControlLabel& row = rig.Row();
    const std::vector<LabelItem>& items = row.GetItems();
    ASSERT_EQ(items.size(), static_cast<size_t>(c.labels + 2));
    EXPECT_EQ(items[items.size() - 2].nKind, LabelItem::eKindUnmapped);
    EXPECT_EQ(items.back().nKind, LabelItem::eKindClear);
    EXPECT_EQ(row.GetGridRows(), c.rows);
    if (c.rows == 0) continue;
    std::vector<int> firsts;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
      if (k == 0 || row.CellRect(k).top > row.CellRect(k - 1).top) firsts.push_back(k);
      EXPECT_EQ(row.ItemAt(row.CellRect(k).CenterPoint()), k);
      EXPECT_EQ(row.ItemAt(rig.Lower(k)), k);
    }
    EXPECT_EQ(firsts, c.firstOfRows);
    EXPECT_GE(row.GetRect().Height(), c.rows * (row.GetItemSize() + CRKControlLabel::kCellGap));
    const CRect area(row.GetRect().left + 2, row.GetRect().top + 2, row.GetRect().right - 2, row.GetRect().bottom - 2);
    const int expectedTop = c.rows == 1 ? area.top + (area.Height() - row.GetItemSize()) / 2 : area.top;
    EXPECT_EQ(row.CellRect(0).top, expectedTop);
    // Past the last swatch of the last row nothing is hit.
    const CRect last = row.CellRect(static_cast<int>(items.size()) - 1);
    if (c.rows > 1 && (items.size() - static_cast<size_t>(c.columns + 2)) % static_cast<size_t>(c.columns) != 0)
      EXPECT_EQ(row.ItemAt(CPoint(last.right + CRKControlLabel::kCellGap + 3, last.CenterPoint().y)), -1);
  }
}

// One table of clicks from a current label: what the label becomes, whether
// the panel is told (the registered message with the row's id, posted) and
// whether the click beeps.
TEST(ControlLabel, AClickSetsClearsOrRefusesAndTellsThePanel) {
  if (!testsupport::InFreshProcess()) return;
  LabelRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  rig.Define(16, 8);
  const int unmapped = 16, clear = 17;
  struct Case {
    const char* what;
    const char16_t* before;
    int item;
    const char16_t* after;
    bool told, beeps;
  } cases[] = {
      {"another label's swatch picks it", u"L2", 4, u"L5", true, false},
      {"a swatch of the second row", u"", 12, u"L13", true, false},
      {"the current label's swatch clears it", u"L5", 4, u"", true, false},
      {"the clear item clears", u"L5", clear, u"", true, false},
      {"the clear item without a label still tells", u"", clear, u"", true, false},
      {"the unmapped item beeps and changes nothing", u"Elsewhere", unmapped, u"Elsewhere", false, true},
      {"the unmapped item without a label too", u"", unmapped, u"", false, true},
  };
  const UINT message = RegisterWindowMessageW(u"CRKControlBase_Msg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.Row().SetLabel(c.before);
    MSG stale;
    while (PeekMessageW(&stale, rig.panel->GetSafeHwnd(), message, message, PM_REMOVE)) {
    }
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const CPoint at = rig.Lower(c.item);
    rig.panel->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    rig.panel->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(rig.Row().GetLabel(), CString(c.after));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps ? 1u : 0u);
    MSG posted{};
    const bool told = PeekMessageW(&posted, rig.panel->GetSafeHwnd(), message, message, PM_REMOVE) != FALSE;
    EXPECT_EQ(told, c.told);
    if (told) {
      EXPECT_EQ(posted.lParam, LPARAM(CRKControlLabel::kControlID));
      EXPECT_EQ(posted.wParam, WPARAM(0));
      DispatchMessageW(&posted);
    }
  }
}

// A hatched swatch: the text colour's lines run up to the right over the
// lightened background. A selected swatch sits in a frame of the text
// colour, the background between; hot, it lightens and stays in its frame.
TEST(ControlLabel, SwatchesShowHatchingSelectionAndTheMouse) {
  if (!testsupport::InFreshProcess()) return;
  LabelRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  rig.Define(6, 8, 3);
  CRKControlLabel& row = rig.Row();
  ASSERT_FALSE(row.GetItems()[3].bFilled);
  const COLORREF text = rig.container->GetPalette().crText;
  const COLORREF back = rig.container->GetPalette().crBackground;
  {
    const mdpaneltest::Grab grab = rig.Grabbed("hatched.png");
    CRect inside = row.CellRect(3);
    inside.DeflateRect(1, 1);
    int ink = 0, paper = 0, rising = 0, falling = 0;
    for (int y = inside.top; y < inside.bottom; ++y)
      for (int x = inside.left; x < inside.right; ++x) {
        const COLORREF at = grab.At(x, y);
        if (mdpaneltest::Near(at, CRKPaintManager::LightenColor(back, 32))) ++paper;
        if (!mdpaneltest::Near(at, text)) continue;
        ++ink;
        if (x + 1 < inside.right && y > inside.top) {
          rising += mdpaneltest::Near(grab.At(x + 1, y - 1), text) ? 1 : 0;
          falling += y + 1 < inside.bottom && mdpaneltest::Near(grab.At(x + 1, y + 1), text) ? 1 : 0;
        }
      }
    EXPECT_GT(ink, 0);
    EXPECT_GT(paper, ink);
    EXPECT_GT(rising, 0);
    EXPECT_EQ(falling, 0) << "the lines run up to the right";
  }
  row.SetLabel(u"L2");
  const CRect cell = row.CellRect(1);
  const CPoint mid = cell.CenterPoint();
  const COLORREF colour = row.GetItems()[1].crColor;
  struct Case {
    const char* what;
    bool hot;
    COLORREF centre;
  } cases[] = {
      {"selected", false, colour},
      {"selected and hot", true, CRKPaintManager::LightenColor(colour, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.panel->SendMessage(c.hot ? WM_MOUSEMOVE : WM_MOUSELEAVE, 0, c.hot ? MAKELPARAM(mid.x, mid.y) : 0);
    EXPECT_EQ(row.GetHotItem(), c.hot ? 1 : -1);
    const mdpaneltest::Grab grab = rig.Grabbed(std::string(c.hot ? "hot" : "cold") + "-selected.png");
    EXPECT_TRUE(mdpaneltest::Near(grab.At(mid.x, mid.y), c.centre));
    EXPECT_TRUE(mdpaneltest::Near(grab.At(cell.left - 2, mid.y), text)) << "the frame";
    EXPECT_TRUE(mdpaneltest::Near(grab.At(cell.left - 1, mid.y), back)) << "the background inside the frame";
    EXPECT_TRUE(mdpaneltest::Near(grab.At(cell.right + 1, mid.y), text)) << "the frame's right edge";
  }
}

// The row's own child window (the row's id) over the value column shows the
// swatches where the row places them, a click on it picks the label under
// it and tells the panel, and its tool tips name the swatches.
TEST(ControlLabel, TheRowsWindowShowsTheSwatchesAndTakesTheClick) {
  if (!testsupport::InFreshProcess()) return;
  LabelRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  rig.Define(16, 8);
  CRKControlLabel& row = rig.Row();
  CRKControlLabelWnd* wnd = row.GetWnd();
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetDlgCtrlID(), CRKControlLabel::kControlID);
  const CPoint origin = wnd->ToPanel(CPoint(0, 0));
  CRect client;
  wnd->GetClientRect(&client);
  client.OffsetRect(origin.x, origin.y);
  for (int item : {0, 9, 10, 17}) EXPECT_TRUE(client.PtInRect(row.CellRect(item).CenterPoint())) << item;
  row.SetLabel(u"");
  wnd->Invalidate(FALSE);
  wnd->UpdateWindow();
  const mdpaneltest::Grab grab(wnd->GetSafeHwnd(), rig.program.framed.folder.Posix("label-window.png"));
  ASSERT_TRUE(grab.Valid());
  for (int item : {0, 12}) {
    const CPoint mid = row.CellRect(item).CenterPoint();
    EXPECT_TRUE(mdpaneltest::Near(grab.At(mid.x - origin.x, mid.y - origin.y), row.GetItems()[item].crColor))
        << item;
  }
  const UINT message = RegisterWindowMessageW(u"CRKControlBase_Msg");
  MSG posted{};
  while (PeekMessageW(&posted, rig.panel->GetSafeHwnd(), message, message, PM_REMOVE)) {
  }
  const CPoint at = rig.Lower(12);
  wnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x - origin.x, at.y - origin.y));
  EXPECT_EQ(row.GetHotItem(), 12);
  wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x - origin.x, at.y - origin.y));
  EXPECT_EQ(row.GetLabel(), CString(u"L13"));
  ASSERT_TRUE(PeekMessageW(&posted, rig.panel->GetSafeHwnd(), message, message, PM_REMOVE));
  EXPECT_EQ(posted.lParam, LPARAM(CRKControlLabel::kControlID));
  wnd->SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(row.GetHotItem(), -1);

  // The tool tip of a swatch is its text over its cell; none past the grid.
  CRect tip;
  CString text;
  EXPECT_EQ(wnd->GetToolTipAt(CPoint(at.x - origin.x, at.y - origin.y), tip, text), 12);
  EXPECT_EQ(text, CString(u"L13"));
  CRect cell = row.CellRect(12);
  cell.OffsetRect(-origin.x, -origin.y);
  EXPECT_EQ(tip, cell);
  const CRect last = row.CellRect(17);
  EXPECT_EQ(wnd->GetToolTipAt(CPoint(last.right + 8 - origin.x, last.CenterPoint().y - origin.y), tip, text), -1);
}
