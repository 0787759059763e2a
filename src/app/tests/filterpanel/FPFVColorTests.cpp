// The dominant colour filter through the filter panel of a real file window
// container over a catalogue whose pictures the test draws in the colours of
// the descriptors' bins, their colour shares computed by the engine
// (FilterFormsTestSupport.h):
// - colour sets, with and without "weigh evenly", as the files kept;
// - one colour disables "weigh evenly" and its state is still stored;
// - a slider drag shows the limit at once and reports the change 1000 ms
//   after it ends; stored limits as slider positions and back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "base/VXNLSLocale.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "imaging/VXPIP.h"
#include "src/app/filterpanel/FPFVColor.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"
#include "vision/VXVision.h"

namespace {

// The engine levels each channel of a picture before it counts colours:
// pictures of pure primaries keep their colours, and so their bins.
constexpr COLORREF kColorTestPure[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
// The bins are asked of the extractor rather than written as numbers, so the tests follow its
// numbering. The same index serves as the offset of a colour's box from eFirstColor and as the
// index into the filter's Colors array.
const int kColorTestRed = VXDominantColorExtractor::GetBinIndex(kColorTestPure[0]);
const int kColorTestGreen = VXDominantColorExtractor::GetBinIndex(kColorTestPure[1]);
const int kColorTestBlue = VXDominantColorExtractor::GetBinIndex(kColorTestPure[2]);

// Tests that look at the files kept call DrawCatalogue first, then set the form and run the
// filter. The others leave the pictures out and compare the form with the parameters of the active
// query's colour filter.
class FPFVColorTest : public filterformstest::FormTest {
 protected:
  // The file's picture: the left part in one bin's pure colour, the rest in another's.
  void Draw(UINT file, int leftBin, int rightBin, int leftColumns) {
    // Maps a bin back to its primary. Whatever is neither the red nor the green bin comes out
    // blue, so callers may pass just the three bins above.
    const auto pure = [](int bin) {
      return bin == kColorTestRed ? kColorTestPure[0] : bin == kColorTestGreen ? kColorTestPure[1] : kColorTestPure[2];
    };
    const COLORREF left = pure(leftBin), right = pure(rightBin);
    VXPIP pip;
    // The picture is 64 columns wide, so leftColumns sets the share of the left colour: 64 fills
    // it, 32 gives half, 48 three quarters and 56 seven eighths.
    visualtest::Draw(pip, 64, 48, [&](int x, int) { return x < leftColumns ? left : right; });
    CRKQueryManager* manager = db_->Engine().QueryManager();
    CRKQueryManager::SVisualQueryData data;
    ASSERT_TRUE(manager->VisualQueryDataCalculate(&pip, data));
    ASSERT_TRUE(manager->VisualQueryDataStore(file, data));
  }
  void DrawCatalogue() {
    // Were two primaries to share a bin, the expected file lists would no longer tell the colours
    // apart, so this is checked before anything is drawn.
    ASSERT_EQ((std::set<int>{kColorTestRed, kColorTestGreen, kColorTestBlue}).size(), 3u);
    ASSERT_TRUE(db_->Engine().QueryManager()->Create(&db_->Engine()));
    Draw(1, kColorTestRed, kColorTestRed, 64);
    Draw(2, kColorTestGreen, kColorTestGreen, 64);
    Draw(3, kColorTestRed, kColorTestGreen, 32);
    Draw(4, kColorTestRed, kColorTestBlue, 48);
    Draw(5, kColorTestBlue, kColorTestBlue, 64);
    Draw(6, kColorTestRed, kColorTestGreen, 56);
    // Files 7 to 9 have no colour data and never match.
  }
  // Sets the box, then sends the form the notification a button sends its parent: id and code in
  // wParam, the control's window in lParam. SendMessage returns after the form has handled it, so
  // enabled states and timers can be checked right afterwards.
  static void Click(CFPFVColor& form, int id, bool on) {
    Check(form, id, on);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(form.GetDlgItem(id)->GetSafeHwnd()));
  }
  // A missing panel gives a null form, so one check of the form in the tests covers both.
  static CFPFVColor* FormOf(CFCPColor* panel) { return panel ? panel->GetColorForm() : nullptr; }
  static CRKQueryColor* ColorFilter(filtertest::Rig& rig) {
    return static_cast<CRKQueryColor*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryColor));
  }
  static CString LimitText(CFPFVColor& form) {
    CString text;
    form.GetDlgItemTextW(CFPFVColor::eLimitText, text);
    return text;
  }
};

}  // namespace

// Several colours must all be present in a file. Red alone keeps 1, 3, 4 and 6; adding green drops
// 1 and 4, which hold none, and adding blue leaves nothing, as no picture has more than two
// colours.
TEST_F(FPFVColorTest, ColourSetsKeepTheFilesHoldingThem) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  DrawCatalogue();
  const struct Case {
    const char* what;
    std::vector<int> bins;
    bool weigh;
    filterformstest::Ids kept;
  } cases[] = {
      {"red", {kColorTestRed}, false, {1, 3, 4, 6}},
      {"blue", {kColorTestBlue}, false, {4, 5}},
      {"red and green: the files holding both", {kColorTestRed, kColorTestGreen}, false, {3, 6}},
      {"red and green weighed evenly keeps the same files", {kColorTestRed, kColorTestGreen}, true, {3, 6}},
      {"red, green and blue: no file holds all three", {kColorTestRed, kColorTestGreen, kColorTestBlue}, false, {}},
  };
  filtertest::Rig& rig = MakeRig();
  CFCPColor* panel = ShowAll<CFCPColor>(rig);
  CFPFVColor* form = FormOf(panel);
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one form, so the boxes of the previous case are cleared before this one's
    // are set.
    for (int i = 0; i < CFPFVColor::kColors; ++i) Check(*form, CFPFVColor::eFirstColor + i, false);
    for (int bin : c.bins) Check(*form, CFPFVColor::eFirstColor + bin, true);
    Check(*form, CFPFVColor::eWeight, c.weigh);
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
    EXPECT_EQ(ColorFilter(rig)->Params().MaxResults, 0u) << "the slider starts at all results";
  }
  // A limit of 100 cuts nothing from six scored files.
  form->LimitSlider().SetPos(0);
  // The last case left all three boxes ticked; red stays on and the other two go off, which brings
  // back the file list of the first case.
  for (int bin : {kColorTestRed}) Check(*form, CFPFVColor::eFirstColor + bin, true);
  Check(*form, CFPFVColor::eFirstColor + kColorTestGreen, false);
  Check(*form, CFPFVColor::eFirstColor + kColorTestBlue, false);
  ASSERT_TRUE(RunAfterChange(rig, panel));
  EXPECT_EQ(ColorFilter(rig)->Params().MaxResults, 100u);
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{1, 3, 4, 6}));
}

TEST_F(FPFVColorTest, OneColourDisablesWeighingAndItsStateIsStillStored) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPColor* panel = PanelOf<CFCPColor>(rig);
  CFPFVColor* form = FormOf(panel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(panel->GetCaption(), CString(u"Dominant Colours"));
  // The box at a bin's index must show that bin's colour, otherwise a tick would filter by another
  // colour than the one seen.
  EXPECT_EQ(form->ColorBox(kColorTestBlue).GetColor(), VXDominantColorExtractor::GetBinColor(kColorTestBlue));
  CWnd* weigh = form->GetDlgItem(CFPFVColor::eWeight);
  ASSERT_NE(weigh, nullptr);
  // Ticked before the first colour is chosen, so that the box is disabled while checked and the
  // flag stored further down can come from nothing but that kept state.
  Check(*form, CFPFVColor::eWeight, true);
  Click(*form, CFPFVColor::eFirstColor + kColorTestRed, true);
  EXPECT_FALSE(weigh->IsWindowEnabled());
  // A click reports the change after 200 ms.
  UINT elapse = 0;
  ASSERT_TRUE(sidepanetest::SidePaneTest::TimerOf(*form, CFPFVColor::kChangeTimer, &elapse));
  EXPECT_EQ(elapse, CFPFVColor::kClickDelayMs);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->IsModified(); }));
  form->ApplyToQuery();
  EXPECT_EQ(ColorFilter(rig)->Params().Flags, UINT(CRKQueryColor::eFlagEvenWeights));
  EXPECT_EQ(ColorFilter(rig)->Params().Colors[kColorTestRed], 1);
  // A second colour makes weighing meaningful and enables the box; taking it away again disables
  // it, so the state follows the number of ticked colours in both directions.
  Click(*form, CFPFVColor::eFirstColor + kColorTestBlue, true);
  EXPECT_TRUE(weigh->IsWindowEnabled());
  Click(*form, CFPFVColor::eFirstColor + kColorTestBlue, false);
  EXPECT_FALSE(weigh->IsWindowEnabled());
}

TEST_F(FPFVColorTest, ADragShowsTheLimitAtOnceAndReportsOnlyAfterItEnds) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPColor* panel = PanelOf<CFCPColor>(rig);
  CFPFVColor* form = FormOf(panel);
  ASSERT_NE(form, nullptr);
  panel->SetModified(false);
  CSliderCtrl& slider = form->LimitSlider();
  const LPARAM from = reinterpret_cast<LPARAM>(slider.GetSafeHwnd());
  // Setting the position from code sends the parent no scroll message, so the test sends it. The
  // low word carries the scroll code and the high word the position; lParam names the slider.
  slider.SetPos(3);
  form->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), from);
  EXPECT_EQ(LimitText(*form), CString(u"The best 500 files"));
  EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*form, CFPFVColor::kChangeTimer)) << "nothing while dragging";
  slider.SetPos(4);
  form->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 4), from);
  // The limit is shown with the locale's digit grouping, so the expected text is built the same
  // way instead of being spelled out.
  static const VXNLSLocale locale;
  EXPECT_EQ(LimitText(*form), u"The best " + locale.Number(1000u) + u" files");
  form->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), from);
  UINT elapse = 0;
  ASSERT_TRUE(sidepanetest::SidePaneTest::TimerOf(*form, CFPFVColor::kChangeTimer, &elapse));
  EXPECT_EQ(elapse, CFPFVColor::kSlideDelayMs);
  // A timer message arrives only when messages are pumped, and none have been since the drag
  // ended, so this check does not depend on how fast the test runs.
  EXPECT_FALSE(panel->IsModified());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->IsModified(); }));
  // A window timer repeats until it is killed; left running, it would report the same change again
  // and again.
  EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*form, CFPFVColor::kChangeTimer)) << "the timer ends itself";
  form->ApplyToQuery();
  EXPECT_EQ(ColorFilter(rig)->Params().MaxResults, 1000u);
}

// A stored limit that matches no slider position falls to position 0 and is written back as 100:
// 250 is not rounded to 300, and 7000 is not taken as all files. Zero stands for no limit and sits
// at position 5.
TEST_F(FPFVColorTest, StoredLimitsAsSliderPositionsAndBack) {
  if (!testsupport::InFreshProcess()) return;
  const struct Case {
    UINT stored;
    int position;
    const char16_t* text;
    UINT written;
  } cases[] = {
      {100, 0, u"The best 100 files", 100},   {300, 2, u"The best 300 files", 300},
      {250, 0, u"The best 100 files", 100},   {0, 5, u"All matching files", 0},
      {7000, 0, u"The best 100 files", 100},
  };
  filtertest::Rig& rig = MakeRig();
  CFCPColor* panel = PanelOf<CFCPColor>(rig);
  CFPFVColor* form = FormOf(panel);
  ASSERT_NE(form, nullptr);
  CRKQueryColor* filter = ColorFilter(rig);
  ASSERT_NE(filter, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CRKQueryColor::SParams stored;
    stored.Flags = 0;
    // A value other than zero, so that the zero expected below shows that applying the form
    // overwrites it.
    stored.MinWeight = 12.5f;
    stored.MaxResults = c.stored;
    stored.Colors[kColorTestGreen] = 1;
    filter->SetParams(stored);
    // Cleared in each round, so a mark seen after the load can only come from the load itself.
    panel->SetModified(false);
    rig.Panel()->LoadPanelsFromQuery();
    EXPECT_FALSE(panel->IsModified()) << "loading is no change";
    EXPECT_EQ(form->LimitSlider().GetPos(), c.position);
    EXPECT_EQ(LimitText(*form), CString(c.text));
    form->ApplyToQuery();
    CRKQueryColor::SParams expected;
    expected.Flags = 0;
    expected.MinWeight = 0.0f;
    expected.MaxResults = c.written;
    expected.Colors[kColorTestGreen] = 1;
    EXPECT_TRUE(filter->Params() == expected);
  }
}
