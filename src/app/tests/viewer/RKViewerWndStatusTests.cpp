// The viewer's status bar over forty catalogued pictures on the offscreen
// platform: its five panes in their order; the position of the third of
// twelve files with two marked; the rating and label pane for a rated, a
// rejected and an unrated file with a defined label, and a label without
// definition; a rating and a label set elsewhere shown once the engine's
// events arrive; the data pane's separators; a path and a file name with
// markup characters shown as text; the zoom and the link indicator.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/VXEventQueue.h"
#include "engine/catalog/RKCatFile5.h"
#include "src/app/application/AppEvent.h"
#include "gdi/XTPMarkup.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tests/viewer/ViewerCurrentFileTestSupport.h"
#include "ui/XTPStatusBar.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

class ViewerStatusTest : public viewercurrenttest::ViewerCurrentFileTest {
 protected:
  std::string Pane(UINT id) {
    CXTPStatusBarPane* pane = viewer_->GetStatusBar() ? viewer_->GetStatusBar()->FindPane(id) : nullptr;
    return pane ? plat::ToUtf8(pane->GetText().GetString()) : "<no pane>";
  }
  // What the pane shows: the markup parsed, its text block's text.
  std::string Shown(UINT id) {
    CXTPMarkupContext context;
    const std::u16string markup = plat::FromUtf8(Pane(id));
    CXTPMarkupUIElement* root = context.Parse(markup.c_str());
    if (!root) return "<no parse: " + plat::ToUtf8(context.GetLastParseError().GetString()) + ">";
    // The text as laid out.
    XTPMarkupMeasureElement(root, 4000, 100);
    auto* block = dynamic_cast<CXTPMarkupTextBlock*>(root);
    std::string text = block ? plat::ToUtf8(block->GetText().GetString()) : "<no text block>";
    XTPMarkupReleaseElement(root);
    return text;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
};

TEST_F(ViewerStatusTest, TheBarHasItsFivePanesInOrderWithTheLinkPaneOfFixedWidth) {
  Make();
  Give(3, 0);
  CXTPStatusBar* bar = viewer_->GetStatusBar();
  ASSERT_TRUE(bar && bar->GetSafeHwnd());
  EXPECT_TRUE(bar->IsMarkupEnabled());
  EXPECT_EQ(bar->GetDlgCtrlID(), 0xE801);
  ASSERT_EQ(bar->GetPaneCount(), 5);
  const UINT order[] = {1000, 1002, 1001, 1003, 1004};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->GetPane(i)->GetID(), order[i]) << i;
  EXPECT_EQ(bar->FindPane(1004)->GetWidth(), 100);
  EXPECT_EQ(bar->FindPane(1001)->GetPadding(), CRect(4, 0, 4, 0));
  EXPECT_EQ(bar->FindPane(1002)->GetPadding(), CRect(0, 0, 0, 0));
  EXPECT_EQ(bar->FindPane(1000)->GetTextColor(), COLORREF(0xDCDCDC));
}

TEST_F(ViewerStatusTest, ThePositionCountsFromOneOverTheListWithTheMarkedFiles) {
  Make();
  Give(12, 2);
  viewer_->SetMarked(order_[5], true);
  viewer_->SetMarked(order_[9], true);
  EXPECT_EQ(Pane(1000), "3|12|2");
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_EQ(Pane(1000), "4|12|2");
  viewer_->SetMarked(order_[5], false);
  EXPECT_EQ(Pane(1000), "4|12|1");
}

TEST_F(ViewerStatusTest, TheRatingPaneShowsStarsTheRejectedImageOrTheNoRatingTextWithTheLabel) {
  struct Case {
    const char* what;
    double rating;
    const char* label;
    int stars;
    bool rejectedImage, noRating, noLabel, labelBlock;
    const char* margin;  // of the label's border; null: no label border
  };
  const Case cases[] = {
      {"three stars and a red label", 3, "Red", 3, false, false, false, true, "Margin='4,4,4,6'"},
      {"rejected, no label", -1, "", 0, true, false, true, false, nullptr},
      {"unrated with a green label at margin 0", 0, "Green", 0, false, true, false, true, "Margin='0,4,4,6'"},
      {"one star, a label without definition", 1, "Purple", 1, false, false, false, false, nullptr},
  };
  Make();
  Give(12, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const UINT file = order_[i];
    CRKTaskMetabaseRating rate(false);
    ASSERT_TRUE(rate.SetRating({file}, c.rating));
    CRKTaskMetabaseLabel label(false);
    ASSERT_TRUE(label.SetLabel({file}, CString(plat::FromUtf8(c.label).c_str())));
    ASSERT_EQ(Rating(file), c.rating);
    viewer_->SetCurrentFile(file);
    const std::string pane = Pane(1002);
    CXTPMarkupContext context;
    const std::u16string markup = plat::FromUtf8(pane);
    CXTPMarkupUIElement* root = context.Parse(markup.c_str());
    EXPECT_TRUE(root) << pane;
    if (root) XTPMarkupReleaseElement(root);
    EXPECT_EQ(Count(pane, ">*</TextBlock>"), c.stars) << pane;
    EXPECT_EQ(pane.find("Source='150'") != std::string::npos, c.rejectedImage) << pane;
    EXPECT_EQ(pane.find(">unrated<") != std::string::npos, c.noRating) << pane;
    EXPECT_EQ(pane.find(">unlabelled<") != std::string::npos, c.noLabel) << pane;
    EXPECT_EQ(pane.find("LinearGradientBrush") != std::string::npos, c.labelBlock) << pane;
    if (c.margin) EXPECT_NE(pane.find(c.margin), std::string::npos) << pane;
    if (!c.labelBlock && !c.noLabel) EXPECT_NE(pane.find("\t<TextBlock></TextBlock></StackPanel>"), std::string::npos) << pane;
  }
}

TEST_F(ViewerStatusTest, ARatingAndALabelSetElsewhereShowOnceTheEnginesEventsArrive) {
  Make();
  Give(3, 1);
  const UINT file = order_[1];
  ASSERT_EQ(Count(Pane(1002), ">*</TextBlock>"), 0);
  VXEventQueueListener listener(4713, 0);
  listener.RegisterEvent(CRKEngine5::kEventGroup);
  ASSERT_TRUE(engine->EventQueue()->AddListener(&listener));
  auto leave = plat::MakeScopeExit([&] { engine->EventQueue()->RemoveListener(&listener); });
  // As the file window's commands change them.
  CRKTaskMetabaseRating rate(false);
  ASSERT_TRUE(rate.SetRating({file}, 2));
  CRKTaskMetabaseLabel label(false);
  ASSERT_TRUE(label.SetLabel({file}, u"Red"));
  engine->EventQueue()->Flush();
  VXEventArray events;
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return listener.GetEvents(events) && !events.empty(); }));
  for (VXEvent& event : events) viewer_->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  EXPECT_EQ(Count(Pane(1002), ">*</TextBlock>"), 2) << Pane(1002);
  EXPECT_NE(Pane(1002).find("LinearGradientBrush"), std::string::npos);
}

TEST_F(ViewerStatusTest, TheDataPaneShowsOneSeparatorBetweenPartsAndNoneInFront) {
  Make();
  Give(12, 2);
  // The template begins with the marker and holds it twice in a row; the
  // zoom text (fit) brings one more.
  const std::string name = plat::ToUtf8(names_[size_t(std::find(ids_.begin(), ids_.end(), order_[2]) - ids_.begin())]);
  EXPECT_EQ(Shown(1003), name.substr(0, name.size() - 4) + " | jpg | fit") << Pane(1003);
  viewer_->SetZoom(2.0f);
  EXPECT_EQ(Shown(1003), name.substr(0, name.size() - 4) + " | jpg | 200%");
}

TEST_F(ViewerStatusTest, MarkupCharactersOfThePathAndOfTheFilesDataShowAsText) {
  const std::u16string name = plat::WindowsNameOf("A<B&C.jpg");
  ASSERT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + name), 24, 16, dxcachetest::Quarters(24, 16),
                                       plat::img::kFormatJPEG));
  CRKCatFile5 file(CString(name.c_str()), 0, folder);
  ASSERT_EQ(engine->AddFile(&file), 10001u);
  const UINT id = Id(name.c_str());
  Make();
  viewer_->SetFiles({order_[0], id, order_[1]}, id, nullptr);
  EXPECT_EQ(Shown(1001), dir.Posix("pics/A<B&C.jpg"));
  EXPECT_EQ(Shown(1003), "A<B&C | jpg | fit");
}

TEST_F(ViewerStatusTest, TheLinkPaneFollowsTheLinkCommandAndAHiddenBarIsLeftAlone) {
  Make();
  Give(3, 0);
  const std::string before = Pane(1004);
  Command(CRKViewerWnd::eCmdLinkWindows);
  const std::string after = Pane(1004);
  EXPECT_NE(before, after);
  EXPECT_EQ(before.empty() ? after : before, "linked");
  // With the bar off its texts stay as they were.
  Command(CRKViewerWnd::eCmdShowStatusBar);
  ASSERT_FALSE(viewer_->GetProperties().Bool(CRKViewerWnd::CProperties::eStatusBar));
  const std::string position = Pane(1000);
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_EQ(Pane(1000), position);
}

}  // namespace
