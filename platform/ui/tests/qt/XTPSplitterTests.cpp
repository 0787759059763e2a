// The toolkit's static splitter on the offscreen GUI: 2 x 2 views made by
// run-time class laid out by their rows' and columns' ideal sizes, the
// last row and column taking the rest; drags of a bar, and of the crossing
// of two, resize the rows and columns; SetRowInfo and SetColumnInfo hold
// through RecalcLayout and through a resize of the splitter, and a row
// whose ideal height is below its minimum is hidden.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "qt/GuiProcess.h"
#include "ui/AfxView.h"
#include "ui/XTPSplitter.h"

using uiqttest::GuiProcess;

namespace {

class SplitterCellView : public CView {
  DECLARE_DYNCREATE(SplitterCellView)

 protected:
  void OnDraw(CDC*) override {}
};

IMPLEMENT_DYNCREATE(SplitterCellView, CView)

// The four panes' rectangles in the splitter, row by row.
std::string SplitterCells(CSplitterWnd& splitter) {
  std::ostringstream out;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      CRect rc;
      splitter.GetPane(r, c)->GetWindowRect(&rc);
      splitter.ScreenToClient(&rc);
      out << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ")";
    }
  return out.str();
}

void SplitterDrag(CSplitterWnd& splitter, CPoint from, CPoint to) {
  splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

}  // namespace

TEST_F(GuiProcess, AStaticSplitterOfTwoByTwoViewsLaysThemOutAndItsBarsResizeThem) {
  if (!StartGuiProcess()) return;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Split", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  CXTPSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(&parent, 2, 2));
  EXPECT_EQ(splitter.GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
  // The last view made in a row or column sets its ideal size.
  const CSize sizes[2][2] = {{{250, 150}, {100, 150}}, {{250, 100}, {100, 100}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      ASSERT_TRUE(splitter.CreateView(r, c, RUNTIME_CLASS(SplitterCellView), sizes[r][c], nullptr)) << r << c;
  EXPECT_FALSE(splitter.CreateView(0, 0, RUNTIME_CLASS(SplitterCellView), CSize(10, 10), nullptr)) << "taken";
  EXPECT_FALSE(splitter.CreateView(2, 0, RUNTIME_CLASS(SplitterCellView), CSize(10, 10), nullptr)) << "outside";
  EXPECT_EQ(splitter.GetPane(2, 0), nullptr);
  EXPECT_TRUE(splitter.GetPane(1, 1)->IsKindOf(RUNTIME_CLASS(SplitterCellView)));
  EXPECT_EQ(splitter.GetPane(1, 1)->GetDlgCtrlID(), splitter.IdFromRowCol(1, 1));
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* cells;
  } const steps[] = {
      {"laid out in 600 x 400", [&] { splitter.MoveWindow(0, 0, 600, 400); },
       "(0,0,250,150)(256,0,600,150)(0,156,250,400)(256,156,600,400)"},
      {"the row bar dragged down by 50", [&] { SplitterDrag(splitter, CPoint(100, 153), CPoint(100, 203)); },
       "(0,0,250,200)(256,0,600,200)(0,206,250,400)(256,206,600,400)"},
      {"the crossing dragged right and up", [&] { SplitterDrag(splitter, CPoint(253, 203), CPoint(303, 183)); },
       "(0,0,300,180)(306,0,600,180)(0,186,300,400)(306,186,600,400)"},
      {"a press beside the bars moves nothing", [&] { SplitterDrag(splitter, CPoint(50, 50), CPoint(90, 90)); },
       "(0,0,300,180)(306,0,600,180)(0,186,300,400)(306,186,600,400)"},
      {"the sizes set, laid out again",
       [&] {
         splitter.SetRowInfo(0, 120, 10);
         splitter.SetColumnInfo(0, 400, 10);
         splitter.RecalcLayout();
       },
       "(0,0,400,120)(406,0,600,120)(0,126,400,400)(406,126,600,400)"},
      {"the splitter made smaller keeps them", [&] { splitter.MoveWindow(0, 0, 500, 300); },
       "(0,0,400,120)(406,0,500,120)(0,126,400,300)(406,126,500,300)"},
      {"an ideal below the minimum hides the row",
       [&] {
         splitter.SetRowInfo(0, 5, 10);
         splitter.RecalcLayout();
       },
       "(0,0,400,0)(406,0,500,0)(0,6,400,300)(406,6,500,300)"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(SplitterCells(splitter), step.cells) << step.what;
  }
  int cur = 0, min = 0;
  splitter.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 400);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(::GetCapture(), nullptr) << "every drag let the pointer go";
}
