// The image window's status bar on the GUI's offscreen platform, each test
// in a process of its own: the size text with the locale's digits, the crop
// and the zoom or fit; the free text the file operation and the work
// replace; the rating cells, the label and the bookmark; the codes and
// client points its clicks tell the owner; and the progress bar's room on
// narrow bars. The animation threads are tested in
// VXPIPWndStatusBarThreadsTests.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpCrop.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "win32/Nls.h"
#include "win32/WinString.h"

namespace {

// The owner: notes every code with its point.
class StatusBarTestOwner : public CWnd {
 public:
  struct Told {
    WPARAM code;
    CPoint point;
  };
  std::vector<Told> told;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      const auto* params = reinterpret_cast<const VXPIPWnd::SMsgParams*>(lParam);
      told.push_back({wParam, CPoint(params->x, params->y)});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A 6000 x 4000 grey image at 25 % in a window with its status bar, the
// numbers written as in the United States.
bool StatusBarTestOpen(StatusBarTestOwner& owner, VXPIPWnd& wnd) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  plat::ResetUserLocaleForTesting();
  VXPIP picture;
  if (!guiqttest::StartGui() || !guiqttest::CreateOwner(owner) || !guiqttest::CreateChild(wnd, owner, true) ||
      !picture.Create(6000, 4000, 24, COLORREF(0x808080)) || !wnd.LoadImageW(picture, 0))
    return false;
  wnd.SetFitToWindow(false);
  wnd.SetScale(0.25, false, false);
  return wnd.StatusBar() != nullptr;
}

// The bar painted, which also lays out its areas.
VXPIP StatusBarTestPaint(VXPIPWnd& wnd) { return guiqttest::PaintClient(*wnd.StatusBar()); }

std::vector<COLORREF> StatusBarTestCell(const VXPIP& picture, int left, int top) {
  std::vector<COLORREF> cell;
  for (int y = top; y < top + VXPIPWndStatusBar::kIconSize; ++y)
    for (int x = left; x < left + VXPIPWndStatusBar::kIconSize; ++x) {
      COLORREF c = COLORREF(0);
      picture.GetPixelColor(CPoint(x, y), c);
      cell.push_back(c);
    }
  return cell;
}

TEST(GUIPIPWndStatusBar, TheSizeTextShowsTheImageTheCropAndTheZoomWithTheLocalesDigits) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  EXPECT_EQ(plat::ToUtf8(bar.SizeText().GetString()), "6,000 x 4,000 | 25.0%");
  // The bar runs along the bottom at full width; the image area is above it.
  CRect place;
  bar.GetWindowRect(&place);
  wnd.ScreenToClient(&place);
  EXPECT_EQ(place.bottom, 400);
  EXPECT_EQ(place.Width(), 600);
  EXPECT_EQ(wnd.GetImageRect().bottom, place.top);
  StatusBarTestPaint(wnd);
  EXPECT_EQ(bar.SizeRect().left, 84);
  EXPECT_GT(bar.SizeRect().right, 90);
  {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, true);
    auto* crop = static_cast<VXRPOpCrop*>(access.GetOperation(VXPIPWnd::OpCrop, true));
    ASSERT_NE(crop, nullptr);
    const CPoint corners[4] = {CPoint(100, 80), CPoint(1300, 80), CPoint(1300, 880), CPoint(100, 880)};
    for (int i = 0; i < 4; ++i) crop->m_Points[i] = corners[i];
    crop->Enabled() = true;
  }
  wnd.SetFitToWindow(true);
  EXPECT_EQ(plat::ToUtf8(bar.SizeText().GetString()), "6,000 x 4,000 | (Crop: 1,200 x 800) | Fit");
  // Without pixels nothing is written and the size area keeps only its room.
  wnd.Source()->Unload();
  EXPECT_EQ(bar.SizeText(), CString());
  StatusBarTestPaint(wnd);
  EXPECT_EQ(bar.SizeRect(), CRect(84, 0, 94, place.Height()));
}

TEST(GUIPIPWndStatusBar, TheFileOperationAndTheWorkReplaceTheFreeText) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  wnd.SetStatusBarText(u"Ready", 0);
  EXPECT_EQ(wnd.GetStatusBarText(), CString(u"Ready"));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  struct Case {
    bool fileOperation, working;
    const char* text;
  } cases[] = {
      {false, false, "Ready"},
      {false, true, "Working..."},
      {true, false, "File operation in progress..."},
      {true, true, "File operation in progress..."},
  };
  for (const Case& c : cases) {
    bar.SetFileOperation(c.fileOperation);
    bar.SetWorking(c.working);
    EXPECT_EQ(plat::ToUtf8(bar.FreeText().GetString()), c.text) << c.fileOperation << " " << c.working;
  }
}

TEST(GUIPIPWndStatusBar, TheRankLightsItsCellsOfTheRatingPanel) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  for (int rank : {0, 3, 5}) {
    wnd.SetRank(rank);
    const VXPIP picture = StatusBarTestPaint(wnd);
    CRect client;
    bar.GetClientRect(&client);
    const int top = (client.Height() - VXPIPWndStatusBar::kIconSize) / 2;
    const std::vector<COLORREF> lit = StatusBarTestCell(picture, bar.LabelRect().left, top);
    const std::vector<COLORREF> dim = StatusBarTestCell(picture, bar.LabelRect().left + 4 * 16, top);
    if (rank > 0 && rank < 5) EXPECT_NE(lit, dim) << rank;
    for (int i = 0; i < 5; ++i) {
      const std::vector<COLORREF> cell = StatusBarTestCell(picture, bar.LabelRect().left + 16 * i, top);
      EXPECT_EQ(cell, i < rank ? lit : dim) << "rank " << rank << ", cell " << i;
    }
  }
}

TEST(GUIPIPWndStatusBar, TheLabelColoursTheRatingPanelAndTheBookmarkTurnsItsIcon) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  // Above the cells, inside the label's face.
  const auto faceColour = [&] {
    const VXPIP picture = StatusBarTestPaint(wnd);
    COLORREF c = COLORREF(0);
    EXPECT_TRUE(picture.GetPixelColor(CPoint(bar.LabelRect().CenterPoint().x, 2), c));
    return c;
  };
  const auto bookmarkCell = [&] {
    const VXPIP picture = StatusBarTestPaint(wnd);
    CRect client;
    bar.GetClientRect(&client);
    return StatusBarTestCell(picture, bar.BookmarkRect().left, (client.Height() - VXPIPWndStatusBar::kIconSize) / 2);
  };
  const COLORREF plain = faceColour();
  EXPECT_LT(GetRValue(plain), 0x80);
  wnd.SetLabel(2, COLORREF(0x0000FF));
  const COLORREF red = faceColour();
  EXPECT_GT(GetRValue(red), 0xC0);
  EXPECT_LT(GetGValue(red), 0x60);
  wnd.SetLabel(0, COLORREF(0x0000FF));
  EXPECT_EQ(faceColour(), plain);
  const std::vector<COLORREF> unmarked = bookmarkCell();
  wnd.SetBookmark(true);
  EXPECT_NE(bookmarkCell(), unmarked);
  wnd.SetBookmark(false);
  EXPECT_EQ(bookmarkCell(), unmarked);
}

TEST(GUIPIPWndStatusBar, ClicksTellTheOwnerTheirAreasCodeWithTheWindowsClientPoint) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  StatusBarTestPaint(wnd);
  CRect place;
  bar.GetWindowRect(&place);
  wnd.ScreenToClient(&place);
  struct Case {
    const char* what;
    CPoint point;  // the bar's client point
    WPARAM code;
  } cases[] = {
      {"the size area", bar.SizeRect().CenterPoint(), VXPIPWnd::MsgStatusBarSize},
      {"the rating panel", bar.LabelRect().CenterPoint(), VXPIPWnd::MsgStatusBarRating},
      {"the bookmark panel", bar.BookmarkRect().CenterPoint(), VXPIPWnd::MsgStatusBarBookmark},
      {"the icons", CPoint(30, 8), VXPIPWnd::MsgLButtonDown},
      {"the free text", CPoint(bar.BookmarkRect().right + 20, 8), VXPIPWnd::MsgLButtonDown},
  };
  for (const Case& c : cases) {
    owner.told.clear();
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.point.x, c.point.y));
    ASSERT_EQ(owner.told.size(), 1u) << c.what;
    EXPECT_EQ(owner.told[0].code, c.code) << c.what;
    EXPECT_EQ(owner.told[0].point, CPoint(c.point.x + place.left, c.point.y + place.top)) << c.what;
  }
  // A hidden panel takes no click: the point falls to the free text.
  const CPoint bookmark = bar.BookmarkRect().CenterPoint();
  wnd.ShowBookmarkPanel(false);
  StatusBarTestPaint(wnd);
  owner.told.clear();
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bookmark.x, bookmark.y));
  ASSERT_EQ(owner.told.size(), 1u);
  EXPECT_EQ(owner.told[0].code, static_cast<WPARAM>(VXPIPWnd::MsgLButtonDown));
}

TEST(GUIPIPWndStatusBar, ANarrowBarGetsANarrowerProgressBarAndBelow88PixelsNone) {
  if (!testsupport::InFreshProcess()) return;
  StatusBarTestOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(StatusBarTestOpen(owner, wnd));
  VXPIPWndStatusBar& bar = *wnd.StatusBar();
  // Shown at 50 % from the start, until a load says otherwise.
  EXPECT_TRUE(bar.ProgressShown());
  EXPECT_EQ(bar.ProgressBar().GetPos(), 50);
  struct Case {
    int width, progress;
  } cases[] = {{600, 200}, {288, 200}, {250, 162}, {89, 1}, {88, 0}, {60, 0}};
  for (const Case& c : cases) {
    bar.MoveWindow(0, 0, c.width, 22);
    EXPECT_EQ(bar.ProgressWidth(), c.progress) << c.width;
    CRect progress;
    bar.ProgressBar().GetWindowRect(&progress);
    EXPECT_EQ(progress.Width(), c.progress) << c.width;
  }
  bar.SetProgress(250);
  EXPECT_EQ(bar.ProgressBar().GetPos(), 100);
  bar.ShowProgress(false);
  EXPECT_FALSE(bar.ProgressBar().IsWindowVisible());
  EXPECT_EQ(bar.Progress(), 0);
}

}  // namespace
