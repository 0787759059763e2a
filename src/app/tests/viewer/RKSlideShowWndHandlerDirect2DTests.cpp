// The slide show's Direct2D transitions on the offscreen platform over the
// catalogue of one-colour pictures of the window's tests, read back from
// the pixels the window shows after each frame: the next slide sliding in
// from the right (and from the bottom) over the current one, and pushing
// it out to the left (and upwards); a cross-fade mixing the two by the
// eased progress alone; a fade out to the background and in again, half
// the time each; time 0 showing the next slide at once; the no-Direct2D
// option sending the moves to the GDI handler's cross-fade; a device lost
// in the middle of a transition ending it on the next slide, and the next
// transition drawing on resources made anew.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "gdi/D3D11.h"
#include "gdi/WindowPaint.h"
#include "src/app/tests/viewer/SlideShowWndTestSupport.h"
#include "src/app/viewer/RKSlideShowWndHandlerDirect2D.h"

namespace {

using slideshowtest::Near;
using slideshowtest::SlideShowWndTest;
using slideshowtest::Show;
using Direct2D = CRKSlideShowWndHandlerDirect2D;

// The colours of the window's middle row, left to right (or of its middle
// column, top to bottom).
std::vector<COLORREF> Direct2DShownRow(HWND hwnd, bool column = false) {
  // Stays empty when the window has no pixels to show, so callers check for that before they index
  // it.
  std::vector<COLORREF> row;
  plat::gdi::ShowWindowPixels(hwnd, [&](const BYTE* bits, int width, int height, int stride) {
    if (!bits) return;
    const int count = column ? height : width;
    for (int i = 0; i < count; ++i) {
      // Four bytes a pixel in the order blue, green, red, hence the swapped indices below. A
      // column steps by whole strides at half the width; a row steps by four bytes at half the
      // height.
      const BYTE* p = column ? bits + size_t(i) * size_t(stride) + size_t(width / 2) * 4
                             : bits + size_t(height / 2) * size_t(stride) + size_t(i) * 4;
      row.push_back(RGB(p[2], p[1], p[0]));
    }
  });
  return row;
}

// The first and last place of a colour in a row, or -1.
std::pair<int, int> Direct2DRunOf(const std::vector<COLORREF>& row, COLORREF colour) {
  // Only the outermost matches are kept; a gap between them goes unnoticed. A first of -1 means
  // the colour does not appear at all.
  int first = -1, last = -1;
  for (int x = 0; x < int(row.size()); ++x)
    if (Near(row[size_t(x)], colour)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// Adds the steps shared by the transition tests: a show with a given kind and time, a known
// starting slide, and the place of a picture on its slide, from which the expected positions are
// worked out.
class SlideShowDirect2DTest : public SlideShowWndTest {
 protected:
  Show& MakeMoving(LONG kind, DWORD time, DWORD flags = CRKSlideShow::eFlagWrap) {
    return Make(flags, [&](CRKSlideShow::SOptions& o) {
      o.m_dwTransitionTime = time;
      o.m_nTransition = kind;
    });
  }
  // Slides 0 and 1 prepared, and slide 0 the last one a transition showed.
  void OnTheFirstSlide(Show& show) {
    // A fatal failure in here only leaves this helper, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(show.Start(Ids(3), ids_[0], 1));
    ASSERT_TRUE(Prepared(0) && Prepared(1));
    // Gives the handler a slide to start from; the tests set this up before they count or compare
    // frames.
    show.ShowSlide(0, false);
  }
  // Where the slide's picture lies on the middle row (or column) of its prepared slide.
  std::pair<int, int> PictureOf(int index, COLORREF colour, bool column) {
    // Measures the prepared slide and not the window, so the expectation does not depend on the
    // drawing being tested.
    VXPIP slide;
    EXPECT_TRUE(show_->CopySlide(slide, index));
    std::vector<COLORREF> row;
    for (int i = 0; i < (column ? slide.Height() : slide.Width()); ++i) {
      COLORREF c{};
      slide.GetPixelColor(column ? CPoint(slide.Width() / 2, i) : CPoint(i, slide.Height() / 2), c);
      row.push_back(c);
    }
    return Direct2DRunOf(row, colour);
  }
};

TEST_F(SlideShowDirect2DTest, TheNextSlideSlidesInFromTheRightOrPushesTheCurrentOneOutToTheLeft) {
  struct Case {
    const char* what;
    LONG kind;
    bool currentMoves;
    bool upwards;  // along the middle column from the bottom edge
  };
  const Case cases[] = {{"slide in from the right", CRKSlideShow::eTransitionSlideFromRight, false, false},
                        {"push out to the left", CRKSlideShow::eTransitionPushLeft, true, false},
                        {"slide in from the bottom", CRKSlideShow::eTransitionSlideFromBottom, false, true},
                        {"push out upwards", CRKSlideShow::eTransitionPushUp, true, true}};
  // The colours of slides 0 and 1 in the catalogue; each slide is found on the screen by its
  // colour alone.
  const COLORREF red = RGB(200, 0, 0), green = RGB(0, 200, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show& show = MakeMoving(c.kind, 400);
    // Makes sure that the Direct2D handler was chosen, as the frames observed below are its own.
    ASSERT_TRUE(dynamic_cast<Direct2D*>(show.GetHandler()));
    ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
    const auto current = PictureOf(0, red, c.upwards), next = PictureOf(1, green, c.upwards);
    ASSERT_GE(current.first, 0);
    ASSERT_GE(next.first, 0);
    CRect client;
    show.GetClientRect(&client);
    // The length of the way the slides move: the window's height for the upward kinds, its width
    // for the others.
    const double width = c.upwards ? client.Height() : client.Width();
    struct Seen {
      double eased;
      std::pair<int, int> current, next;
    };
    std::vector<Seen> seen;
    // Called for every frame once it is on the window, so the pixels read here belong to the
    // progress reported with them. It is set up after the first slide is shown and sees only the
    // transition under test.
    Direct2D::FramesForTesting observe([&](const Direct2D::SFrame& frame) {
      const std::vector<COLORREF> row = Direct2DShownRow(show.m_hWnd, c.upwards);
      seen.push_back({frame.eased, Direct2DRunOf(row, red), Direct2DRunOf(row, green)});
    });
    // Returns only when the transition is over, so all frames have been collected by the next
    // line.
    show.ShowSlide(1, false);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back().eased, 1.0) << "the last frame shows the move done";
    // The pictures are small on their slides: each frame checks what it shows whole.
    std::vector<int> boundaries;
    int currentChecked = 0;
    for (const Seen& s : seen) {
      SCOPED_TRACE(s.eased);
      const double moved = s.eased * width;
      // The incoming slide starts one full width away and loses what has been moved. With a width
      // of 400, a picture at 180 and eased 0.75, 300 are moved and the picture is expected at 280.
      const double nextAt = next.first + width - moved;
      // Leaves out frames in which the incoming picture is still partly outside the window, and
      // those at the very end of the move.
      if (nextAt >= 0 && nextAt + (next.second - next.first) < width - 2 && moved < width - 2) {
        EXPECT_NEAR(s.next.first, nextAt, 3) << "the next slide comes in from the right (bottom) edge";
        boundaries.push_back(s.next.first);
      }
      // The incoming slide's edge is at width - moved. Until it reaches the current picture, that
      // picture must not have shifted by a single pixel.
      if (!c.currentMoves && width - moved > current.second + 2) {
        EXPECT_EQ(s.current, current) << "the current slide stays where it was";
        ++currentChecked;
      }
      // While its leading edge is still inside the window, a pushed picture is shifted by exactly
      // what has been moved: from 180 to 80 after 100.
      if (c.currentMoves && current.first - moved > 2) {
        EXPECT_NEAR(s.current.first, current.first - moved, 3) << "the current slide goes out to the left (top)";
        ++currentChecked;
      }
    }
    // The conditions above could skip every frame; this makes sure the current slide was checked
    // at least once.
    EXPECT_GE(currentChecked, 1);
    ASSERT_GE(boundaries.size(), 2u) << "two frames in the middle of the move";
    EXPECT_LT(boundaries.back(), boundaries.front()) << "the boundary moves from right to left (bottom to top)";
    EXPECT_EQ(show.GetCurrentIndex(), 1);
    const auto after = Direct2DRunOf(Direct2DShownRow(show.m_hWnd, c.upwards), green);
    EXPECT_NEAR(after.first, next.first, 2) << "the next slide in its place";
  }
}

// Each frame has to be mixed from the two slides afresh: at eased 0.25 the middle is red 150 and
// green 50. Blending onto the frame before would let the new slide come through too early.
TEST_F(SlideShowDirect2DTest, ACrossFadeMixesTheTwoSlidesByTheEasedProgressOnly) {
  Show& show = MakeMoving(CRKSlideShow::eTransitionCrossFade, 400);
  ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
  struct Seen {
    double eased;
    COLORREF middle;
  };
  std::vector<Seen> seen;
  Direct2D::FramesForTesting observe([&](const Direct2D::SFrame& frame) {
    const std::vector<COLORREF> row = Direct2DShownRow(show.m_hWnd);
    if (!row.empty()) seen.push_back({frame.eased, row[row.size() / 2]});
  });
  show.ShowSlide(1, false);
  ASSERT_GE(seen.size(), 3u);
  int mixed = 0;
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.eased);
    // Red 200 fading to green 200: whatever the frames before showed.
    EXPECT_NEAR(GetRValue(s.middle), 200 * (1 - s.eased), 6);
    EXPECT_NEAR(GetGValue(s.middle), 200 * s.eased, 6);
    // Counts frames well inside the fade, since the first and last ones would also fit a plain
    // switch from one slide to the other.
    mixed += s.eased > 0.2 && s.eased < 0.8;
  }
  EXPECT_GE(mixed, 1);
}

// Frames of phase 1 fade out and those of phase 2 fade in, each with an eased progress of its own.
// Of the 600 milliseconds, 300 fall to either half.
TEST_F(SlideShowDirect2DTest, AFadeGoesOutToTheBackgroundInHalfTheTimeAndInAgainOnTheNextSlide) {
  Show& show = MakeMoving(CRKSlideShow::eTransitionFade, 600);
  ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
  struct Seen {
    int phase;
    double eased;
    COLORREF middle;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Seen> seen;
  Direct2D::FramesForTesting observe([&](const Direct2D::SFrame& frame) {
    const std::vector<COLORREF> row = Direct2DShownRow(show.m_hWnd);
    if (!row.empty()) seen.push_back({frame.phase, frame.eased, row[row.size() / 2], std::chrono::steady_clock::now()});
  });
  // Taken before the transition starts, so the times measured from it cannot come out too short.
  const auto started = std::chrono::steady_clock::now();
  show.ShowSlide(1, false);
  // Becomes the index of the first frame fading in; the one before it is the last frame fading
  // out.
  size_t turn = 0;
  while (turn < seen.size() && seen[turn].phase == 1) ++turn;
  ASSERT_GT(turn, 0u) << "fading out comes first";
  ASSERT_LT(turn, seen.size()) << "then fading in";
  for (size_t i = turn; i < seen.size(); ++i) EXPECT_EQ(seen[i].phase, 2);
  EXPECT_NEAR(GetRValue(seen.front().middle), 200 * (1 - seen.front().eased), 6) << "the old slide at first";
  EXPECT_TRUE(Near(seen[turn - 1].middle, RGB(0, 0, 0))) << "the background at the turn";
  EXPECT_TRUE(Near(seen.back().middle, RGB(0, 200, 0))) << "the new slide at the end";
  // 280 and 580 leave 20 milliseconds of tolerance below 300 and 600. There is no upper limit, as
  // a busy machine may take longer.
  EXPECT_GE(seen[turn].at - started, std::chrono::milliseconds(280)) << "about half the time fading out";
  EXPECT_GE(seen.back().at - started, std::chrono::milliseconds(580));
}

TEST_F(SlideShowDirect2DTest, TimeZeroShowsTheNextSlideAtOnceWithoutAFrame) {
  Show& show = MakeMoving(CRKSlideShow::eTransitionSlideFromRight, 0);
  ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
  // The observer must stay silent while the window still ends up on the green slide, so the change
  // does not pass through a transition frame.
  int frames = 0;
  Direct2D::FramesForTesting observe([&](const Direct2D::SFrame&) { ++frames; });
  show.ShowSlide(1, false);
  EXPECT_EQ(frames, 0);
  const std::vector<COLORREF> row = Direct2DShownRow(show.m_hWnd);
  ASSERT_FALSE(row.empty());
  EXPECT_TRUE(Near(row[row.size() / 2], RGB(0, 200, 0)));
}

TEST_F(SlideShowDirect2DTest, WithoutDirect2DTheMovesCrossFadeThroughTheGdiHandler) {
  const LONG kinds[] = {CRKSlideShow::eTransitionSlideFromLeft, CRKSlideShow::eTransitionSlideFromBottom,
                        CRKSlideShow::eTransitionPushRight, CRKSlideShow::eTransitionPushUp};
  for (const LONG kind : kinds) {
    SCOPED_TRACE(kind);
    std::vector<int> steps;
    // Notes the GDI handler's step for frames of phase 0 and -1 for others, so a frame of another
    // phase later in the run breaks the rising order checked below.
    CRKSlideShowWndHandlerDefault::FramesForTesting observe(
        [&](const CRKSlideShowWndHandlerDefault::SFrame& frame) { steps.push_back(frame.phase == 0 ? frame.step : -1); });
    int moves = 0;
    Direct2D::FramesForTesting noMoves([&](const Direct2D::SFrame&) { ++moves; });
    Show& show = MakeMoving(kind, 200, CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagNoDirect2D);
    EXPECT_FALSE(dynamic_cast<Direct2D*>(show.GetHandler()));
    ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
    // Drops whatever frames showing the first slide may have produced; this observer was set up
    // before the show was made.
    steps.clear();
    show.ShowSlide(1, false);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 255) << "a cross-fade to the whole next slide";
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
    // The second observer confirms that no frame went through the Direct2D handler.
    EXPECT_EQ(moves, 0);
  }
}

TEST_F(SlideShowDirect2DTest, ADeviceLostInATransitionEndsItOnTheNextSlideAndTheNextTransitionMakesItAnew) {
  Show& show = MakeMoving(CRKSlideShow::eTransitionSlideFromRight, 600);
  ASSERT_NO_FATAL_FAILURE(OnTheFirstSlide(show));
  // The third slide is needed for the second transition, after the loss.
  ASSERT_TRUE(Prepared(2));
  auto* handler = dynamic_cast<Direct2D*>(show.GetHandler());
  ASSERT_TRUE(handler);
  std::vector<Direct2D::SFrame> frames;
  {
    Direct2D::FramesForTesting observe([&](const Direct2D::SFrame& frame) {
      frames.push_back(frame);
      // The frame is stored first, so the device is lost right after the third one was drawn. The
      // fourth is then the first to meet the loss, and reports it.
      if (frames.size() == 3) EXPECT_TRUE(plat::gdi::LoseDeviceForTesting(handler->GetRenderTarget()));
    });
    show.ShowSlide(1, false);
  }
  ASSERT_EQ(frames.size(), 4u) << "the frame after the loss is the last";
  EXPECT_EQ(frames[3].drawn, D2DERR_RECREATE_TARGET);
  // The transition was broken off on its way and did not run to its end, yet the next slide has to
  // be in place below.
  EXPECT_LT(frames[3].eased, 1.0);
  EXPECT_EQ(handler->GetRenderTarget(), nullptr) << "the lost resources are dropped";
  EXPECT_EQ(show.GetCurrentIndex(), 1);
  std::vector<COLORREF> row = Direct2DShownRow(show.m_hWnd);
  ASSERT_FALSE(row.empty());
  EXPECT_TRUE(Near(row[row.size() / 2], RGB(0, 200, 0))) << "the next slide, not the old one";
  // No red anywhere on the middle row: nothing of the old slide is left from the interrupted move.
  EXPECT_EQ(Direct2DRunOf(row, RGB(200, 0, 0)).first, -1);

  frames.clear();
  {
    Direct2D::FramesForTesting observe([&](const Direct2D::SFrame& frame) { frames.push_back(frame); });
    show.ShowSlide(2, false);
  }
  ASSERT_GE(frames.size(), 2u);
  // Every frame drawn on the new resources succeeds; the loss must not carry over into this
  // transition.
  for (const auto& frame : frames) EXPECT_EQ(frame.drawn, S_OK);
  EXPECT_EQ(frames.back().eased, 1.0);
  EXPECT_NE(handler->GetRenderTarget(), nullptr);
  row = Direct2DShownRow(show.m_hWnd);
  EXPECT_TRUE(Near(row[row.size() / 2], RGB(0, 0, 200)));
}

}  // namespace
