// The rating row of the rating and label section over a real catalogue and
// store, on the offscreen platform, drawn from the program's own rating
// strips as the build makes them: its pixels for no rating, 3, 5 and a
// rejected file (the theme's gold star at full strength up to the rating
// and faint after it, the red reject symbol at full strength only when
// rejected), and what a press, a move and the release over the stars and
// the reject symbol set, post to the panel, write into the files or leave
// alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "src/app/mdpanel/RKControlPanelRLI.h"
#include "src/app/mdpanel/RKControlRating.h"
#include "src/app/mdpanel/RKControlRatingWnd.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"

namespace {

using Rating = CRKControlRating;

std::vector<uint8_t> RatingProgramStrip(const std::string& name) {
  std::ifstream in(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's two rating strips under their numbers.
void RatingStrips(testsupport::ResourceFile& file) {
  file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_MDPANEL_RATING_16\">97</rid>"
                                              "<rid resid=\"IDB_MDPANEL_RATING\">98</rid>");
  std::string bitmaps = file.Section("bitmap_table");
  for (const auto& [id, name, width] : {std::tuple{"IDB_MDPANEL_RATING_16", "mdpanel-rating16.png", "16"},
                                        std::tuple{"IDB_MDPANEL_RATING", "mdpanel-rating.png", "24"}}) {
    bitmaps += std::string("<bitmap resid=\"") + id + "\" itemwidth=\"" + width + "\"><bm xml:lang=\"x-default\">" +
               name + "</bm></bitmap>";
    file.pictures.emplace_back(name, RatingProgramStrip(name));
  }
  file.Set("bitmap_table", bitmaps);
}

// The strongest pixel of a slice of the strip: opaque, and the one that
// leans most to the colour (red and green over blue for the gold star, red
// over green and blue for the reject symbol).
struct RatingInk {
  CPoint offset{-1, -1};
  COLORREF colour = RGB(0, 0, 0);
};

RatingInk RatingStrongest(const VXPIP& strip, int width, int slice, bool gold) {
  VXBlob red, green, blue, alpha;
  RatingInk ink;
  if (!strip.GetImageChannels(&red, &green, &blue, &alpha) || alpha.Size() < red.Size()) return ink;
  int best = -1000;
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(strip.Width()) + static_cast<size_t>(slice * width + x);
      if (alpha.Buffer()[at] != 0xFF) continue;
      const int r = red.Buffer()[at], g = green.Buffer()[at], b = blue.Buffer()[at];
      const int lean = gold ? r + g - 2 * b : 2 * r - g - b;
      if (lean > best) best = lean, ink = {CPoint(x, y), static_cast<COLORREF>(RGB(r, g, b))};
    }
  return ink;
}

struct RatingRig {
  RatingRig() : program(2, {}, RatingStrips) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
    if (!container) return;
    auto layout = std::make_unique<CRKPanelLayout>(&program.Store());
    layout->m_strName = u"Rating";
    auto record = std::make_unique<SPanelRecord>();
    record->strID = record->strName = record->strCaption = u"RLI";
    record->nKind = SPanelRecord::eKindRLI;
    layout->m_panels.push_back(std::move(record));
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(std::move(layout));
    container->SaveLayouts(layouts);
    container->SelectLayout(u"Rating");
    Show(u"");
  }
  // Shows the files' values, both rated so; the section is built with the
  // first.
  void Show(const CString& rating) {
    for (UINT file : {1u, 2u}) containertest::Put(program.Store(), file, containertest::kRating, {rating});
    container->InnerSetValues({1, 2}, 1);
    for (int k = 0; k < container->GetPanelCount(); ++k)
      if (auto* found = dynamic_cast<CRKControlPanelRLI*>(container->GetPanel(k))) panel = found;
  }
  Rating& Row() { return *panel->GetRating(); }
  void Send(UINT message, WPARAM flags, CPoint at) { panel->SendMessage(message, flags, MAKELPARAM(at.x, at.y)); }
  containertest::Program program;
  std::unique_ptr<CRKControlContainerWnd> container;
  CRKControlPanelRLI* panel = nullptr;
};

}  // namespace

TEST(ControlRating, StarsAreGoldUpToTheRatingAndFaintAfterItAndTheRejectSymbolShowsARejectedFile) {
  if (!testsupport::InFreshProcess()) return;
  RatingRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  VXPIP* strip = nullptr;
  const LONG bitmap = CRKControlBase::GetIconSize() <= 16 ? Rating::kStripSmall : Rating::kStripLarge;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(bitmap, strip) && strip && strip->HasImage())
      << "the build's rating strip " << bitmap;
  const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  ASSERT_GE(strip->Width(), 5 * width) << "the star and, as item 4, the reject symbol";
  const RatingInk star = RatingStrongest(*strip, width, Rating::kStarSlice, true);
  const RatingInk reject = RatingStrongest(*strip, width, Rating::kRejectSlice, false);
  ASSERT_GE(star.offset.x, 0);
  ASSERT_GE(reject.offset.x, 0);
  EXPECT_TRUE(GetRValue(star.colour) >= 200 && GetGValue(star.colour) >= 120 && GetBValue(star.colour) <= 110)
      << "the star is gold: " << std::hex << star.colour;
  EXPECT_TRUE(GetRValue(reject.colour) >= 150 && GetGValue(reject.colour) <= 110) << std::hex << reject.colour;
  const COLORREF back = rig.container->GetPalette().crBackground;
  const testsupport::TestFolder shots;
  struct Case {
    const char* text;
    int shown;
  } cases[] = {{"", 0}, {"3", 3}, {"5", 5}, {"-1", Rating::kRejected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("rating \"") + c.text + "\"");
    rig.Show(c.text);
    ASSERT_EQ(rig.Row().GetRating(), c.shown);
    rig.panel->Invalidate(FALSE);
    rig.panel->UpdateWindow();
    const mdpaneltest::Grab grab(rig.panel->GetSafeHwnd(), shots.Posix(std::string("rating") + c.text + ".png"));
    ASSERT_TRUE(grab.Valid());
    for (int place = 1; place <= Rating::kRejectPlace; ++place) {
      const bool isReject = place == Rating::kRejectPlace;
      const RatingInk& ink = isReject ? reject : star;
      const bool full = isReject ? c.shown < 0 : c.shown >= place;
      const CRect at = rig.Row().SymbolRect(place);
      EXPECT_EQ(at.Width(), width);
      const COLORREF seen = grab.At(at.left + ink.offset.x, at.top + ink.offset.y);
      const COLORREF expected = full ? ink.colour : mdpaneltest::Blended(ink.colour, back, Rating::kAlphaUnset);
      EXPECT_TRUE(mdpaneltest::Near(seen, expected, 4))
          << "place " << place << (full ? " at full strength" : " faint") << ": " << std::hex << seen << " for "
          << expected;
    }
    // The symbols stand apart: the gap after the first star shows the panel.
    const CRect first = rig.Row().SymbolRect(1);
    EXPECT_TRUE(mdpaneltest::Near(grab.At(first.right + Rating::kSymbolGap / 2, first.top + star.offset.y), back, 4));

    // The row's own child window (the row's id) shows the same symbols.
    CRKControlRatingWnd* wnd = rig.Row().GetWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetDlgCtrlID(), Rating::kControlID);
    wnd->Invalidate(FALSE);
    wnd->UpdateWindow();
    const mdpaneltest::Grab own(wnd->GetSafeHwnd(), shots.Posix(std::string("window") + c.text + ".png"));
    ASSERT_TRUE(own.Valid());
    const CPoint origin = wnd->ToPanel(CPoint(0, 0));
    for (int place = 1; place <= Rating::kRejectPlace; ++place) {
      const bool isReject = place == Rating::kRejectPlace;
      const RatingInk& ink = isReject ? reject : star;
      const CRect at = rig.Row().SymbolRect(place);
      const CPoint p(at.left + ink.offset.x, at.top + ink.offset.y);
      EXPECT_TRUE(mdpaneltest::Near(own.At(p.x - origin.x, p.y - origin.y), grab.At(p.x, p.y), 4)) << "place " << place;
    }
  }
}

// A press on the row's window points at the star under it; the moves and
// the release reach the row through the panel, which holds the capture.
TEST(ControlRating, APressOnTheRowsWindowSetsTheRatingUnderIt) {
  if (!testsupport::InFreshProcess()) return;
  RatingRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  rig.Show(u"3");
  CRKControlRatingWnd* wnd = rig.Row().GetWnd();
  ASSERT_NE(wnd, nullptr);
  const CPoint origin = wnd->ToPanel(CPoint(0, 0));
  const CPoint four = rig.Row().SymbolRect(4).CenterPoint(), two = rig.Row().SymbolRect(2).CenterPoint();
  wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(four.x - origin.x, four.y - origin.y));
  ASSERT_TRUE(rig.Row().IsPressed());
  EXPECT_EQ(::GetCapture(), rig.panel->GetSafeHwnd());
  EXPECT_EQ(rig.Row().GetShownRating(), 4);
  rig.Send(WM_MOUSEMOVE, MK_LBUTTON, two);
  EXPECT_EQ(rig.Row().GetShownRating(), 2);
  rig.Send(WM_LBUTTONUP, 0, two);
  EXPECT_EQ(rig.Row().GetRating(), 2);
  EXPECT_TRUE(rig.Row().IsModified());
  EXPECT_NE(::GetCapture(), rig.panel->GetSafeHwnd());
}

TEST(ControlRating, APressPointsAtARatingAndTheReleaseSetsIt) {
  if (!testsupport::InFreshProcess()) return;
  RatingRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  // Where a step of the way is: over a star or the reject symbol, left of
  // the first star, right of the reject symbol, above the stars, or on the
  // label row below them.
  enum Where { eOver, eLeft, eRight, eAbove, eBelow };
  struct Step {
    Where where;
    int place;
  };
  struct Case {
    const char* what;
    Step press;
    std::vector<Step> moves;  // with the button down, then the release at the last
    int tracked;              // the rating drawn before the release
    int after;
    bool changed;
  } cases[] = {
      {"a second click on the rating takes it back", {eOver, 3}, {}, 0, 0, true},
      {"a press on the third star, the release on the fourth", {eOver, 3}, {{eOver, 4}}, 4, 4, true},
      {"a click on the fifth star", {eOver, 5}, {}, 5, 5, true},
      {"released left of the first star: none", {eOver, 2}, {{eLeft, 0}}, 0, 0, true},
      {"released right of the reject symbol: kept", {eOver, 1}, {{eRight, 0}}, 3, 3, false},
      {"released above the stars: kept", {eOver, 1}, {{eAbove, 2}}, 3, 3, false},
      {"moved down onto the label row and released there: kept", {eOver, 4}, {{eOver, 5}, {eBelow, 5}}, 3, 3,
       false},
      {"a click on the reject symbol rejects", {eOver, Rating::kRejectPlace}, {}, Rating::kRejected,
       Rating::kRejected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.Show(u"3");
    ASSERT_EQ(rig.Row().GetRating(), 3);
    ASSERT_FALSE(rig.Row().IsModified());
    const auto point = [&](const Step& step) {
      const CRect symbols(rig.Row().SymbolRect(1).TopLeft(), rig.Row().SymbolRect(Rating::kRejectPlace).BottomRight());
      const CPoint centre = rig.Row().SymbolRect(std::max(step.place, 1)).CenterPoint();
      switch (step.where) {
        case eLeft: return CPoint(symbols.left - 3, centre.y);
        case eRight: return CPoint(symbols.right + 8, centre.y);
        case eAbove: return CPoint(centre.x, rig.Row().GetRect().top + 1);
        case eBelow: return CPoint(centre.x, rig.panel->GetLabel()->GetRect().CenterPoint().y);
        default: return centre;
      }
    };
    const UINT told = RegisterWindowMessageW(u"CRKControlBase_Msg");
    MSG posted{};
    while (PeekMessageW(&posted, rig.panel->GetSafeHwnd(), told, told, PM_REMOVE)) {
    }
    CPoint last = point(c.press);
    rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, last);
    ASSERT_TRUE(rig.Row().IsPressed());
    for (const Step& step : c.moves) rig.Send(WM_MOUSEMOVE, MK_LBUTTON, last = point(step));
    EXPECT_EQ(rig.Row().GetShownRating(), c.tracked);
    rig.Send(WM_LBUTTONUP, 0, last);
    EXPECT_FALSE(rig.Row().IsPressed());
    EXPECT_EQ(rig.Row().GetRating(), c.after);
    EXPECT_EQ(rig.Row().IsModified(), c.changed);
    EXPECT_EQ(rig.container->IsModified(), c.changed);
    // The panel is told by a posted message naming the row, only of a change.
    const bool wasTold = PeekMessageW(&posted, rig.panel->GetSafeHwnd(), told, told, PM_REMOVE) != FALSE;
    EXPECT_EQ(wasTold, c.changed);
    if (wasTold) {
      EXPECT_EQ(posted.lParam, LPARAM(Rating::kControlID));
      DispatchMessageW(&posted);
    }
    if (c.after == Rating::kRejected) {
      ASSERT_TRUE(rig.container->WriteBack(0, 0));
      for (UINT file : {1u, 2u})
        EXPECT_EQ(containertest::Texts(rig.program.Store(), file, containertest::kRating), containertest::Strings{"-1"})
            << "a rejected file is written as rejected: " << file;
    }
    rig.container->RefreshPanels();
  }
}

TEST(ControlRating, AReadOnlyRowTakesNoPress) {
  if (!testsupport::InFreshProcess()) return;
  RatingRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.panel, nullptr);
  rig.Show(u"2");
  rig.Row().ModifyFlags(CRKControlBase::eFlagReadOnly, CRKControlBase::eFlagReadOnly);
  const CPoint at = rig.Row().SymbolRect(4).CenterPoint();
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_FALSE(rig.Row().IsPressed());
  rig.Send(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(rig.Row().GetRating(), 2);
  EXPECT_FALSE(rig.Row().IsModified());
}
