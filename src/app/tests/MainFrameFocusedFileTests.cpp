// The focused file's panes 509 and 510 on the offscreen platform, from a
// catalogue the test writes: the file's folder and name, its rating as
// stars or the rejected image, its colour label as a bar whose margin
// follows the rating, an unknown label as none, and both panes emptied
// for no file.
#include <gtest/gtest.h>

#include <string>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/PictureFiles.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPStatusBar.h"
#include "win32/TextConv.h"

namespace {

size_t FocusedTestCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

TEST(MainFrameFocusedFile, ThePanesShowTheFilesPlaceRatingAndLabel) {
  if (!testsupport::InFreshProcess()) return;
  const std::u16string names[] = {u"three.jpg", u"rejected.jpg", u"none.jpg", u"unknown.jpg"};
  // Files 1 to 4 in the folder "files", with the rating and label tags.
  sfvtest::SFVDatabase catalogue({names[0], names[1], names[2], names[3]});
  CRKEngine5& engine = catalogue.Engine();
  engine.XMPSetLabelDefs({{u"Urgent", COLORREF(0x0000FF), 1}});
  const double ratings[] = {3, -1, 0, 2};
  const char16_t* labels[] = {u"Urgent", u"Urgent", u"Urgent", u"Elsewhere"};
  for (UINT id = 1; id <= 4; ++id) {
    ASSERT_TRUE(engine.Metabase().SetRating(std::vector<UINT>{id}, ratings[id - 1]));
    ASSERT_TRUE(engine.Metabase().SetLabel(id, labels[id - 1]));
  }
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  program.App().LendEngineForTesting(&engine);

  CMainFrame& frame = program.Frame();
  CXTPStatusBarPane* place = frame.GetStatusBar()->FindPane(CMainFrame::kPaneFocusedFile);
  CXTPStatusBarPane* rating = frame.GetStatusBar()->FindPane(CMainFrame::kPaneFocusedRating);
  struct Case {
    int file;
    size_t stars;
    bool rejectedImage;
    const char* labelMargin;  // null: no label bar
  };
  const Case cases[] = {
      {0, 3, false, "Margin='4,4,4,6'"},
      {1, 0, true, "Margin='4,4,4,6'"},
      {2, 0, false, "Margin='0,4,4,6'"},
      {3, 2, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(names[c.file]));
    frame.ShowFocusedFileInfo(static_cast<UINT>(c.file + 1));
    const std::string text = plat::ToUtf8(place->GetText().view());
    // The folder by its POSIX path, in front of the name.
    EXPECT_NE(text.find("/files/</Run>" + plat::ToUtf8(names[c.file]) + " | "), std::string::npos) << text;
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
    EXPECT_EQ(text.rfind("<TextBlock ", 0), 0u) << text;
    const std::string panel = plat::ToUtf8(rating->GetText().view());
    EXPECT_EQ(FocusedTestCount(panel, "<TextBlock Padding='0,0,1,0'"), c.stars) << panel;
    EXPECT_EQ(panel.find("Source='150'") != std::string::npos, c.rejectedImage) << panel;
    if (c.labelMargin) {
      EXPECT_NE(panel.find(c.labelMargin), std::string::npos) << panel;
    } else {
      EXPECT_EQ(panel.find("Border Padding='48"), std::string::npos) << panel;
      EXPECT_NE(panel.find("\t<TextBlock></TextBlock></StackPanel>"), std::string::npos) << panel;
    }
  }
  frame.ShowFocusedFileInfo(0);
  EXPECT_EQ(plat::ToUtf8(place->GetText().view()), "");
  EXPECT_EQ(plat::ToUtf8(rating->GetText().view()), "");
  program.App().LendEngineForTesting(nullptr);
}

// The protected-files picture: the strip's first item (red), centred in
// pane 512 while protected files are hidden, gone while they are shown.
TEST(MainFrameFocusedFile, TheProtectedFilesPaneShowsItsPictureOnlyWhileTheyAreHidden) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  testsupport::Picture strip = testsupport::Picture::Filled(32, 16, 0xFF0000FFu);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) strip.At(x, y) = 0xFFFF0000u;
  const std::vector<uint8_t> png = testsupport::PngBytes(strip);
  folder.Write("protected.png", std::string(png.begin(), png.end()));
  busytest::Program program(folder, {},
                            "<bitmap resid=\"VXR_BM_PROTECTED_16x16\" itemwidth=\"16\">"
                            "<bm xml:lang=\"x-default\">protected.png</bm></bitmap>");
  ASSERT_TRUE(program.Started());
  CRKStatusBar* bar = program.Frame().GetStatusBar();
  CXTPStatusBarPane* pane = bar->FindPane(CMainFrame::kPaneProtectedFiles);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !pane->GetRect().IsRectEmpty(); }));
  CRect rect = pane->GetRect();
  bar->ClientToScreen(&rect);
  const auto centre = [&] {
    RKRepaintNow(bar);
    const std::vector<uint32_t> pixels = plat::ui::GrabScreenForTesting(rect);
    const size_t at = static_cast<size_t>(rect.Height() / 2) * rect.Width() + rect.Width() / 2;
    return at < pixels.size() ? pixels[at] & 0xFFFFFFu : 0u;
  };
  EXPECT_EQ(centre(), 0xFF0000u);
  program.App().SetProtectedFilesShown(true);
  EXPECT_NE(centre(), 0xFF0000u);
  EXPECT_NE(centre(), 0x0000FFu);
}
