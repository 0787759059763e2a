// A metadata panel section over a real metadata store on the offscreen
// platform: ten rows of editor, check box and combo box controls stacked
// under the caption bar at the section's width, a hidden row taking no
// place, hit testing, the ideal and least sizes; collapsing and expanding
// from the caption (the layout record's bit, the stored layout, the
// container's notice, what the body shows) and the menu button.
#include <gtest/gtest.h>

#include <optional>

#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/SectionTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

// Pixels of light text (the label's) in the rectangle.
int SectionLightPixels(const mdpaneltest::Grab& grab, const CRect& rect) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const COLORREF c = grab.At(x, y);
      count += GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 0xA0 ? 1 : 0;
    }
  return count;
}

class PanelSection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    store_.emplace();
    container_.emplace();
    container_->SetMetabase(&store_->Metabase());
    ASSERT_TRUE(container_->Show(&program_->Host()));
    container_->RecalcLayout(false);
    container_->SetDisplayValues(tagcontroltest::Merged(
        store_->Metabase(), {{Tags().text, {u"Harbour at dawn"}}, {Tags().integer, {u"12"}}}));
    section_.emplace(&*container_);
  }
  void TearDown() override {
    if (section_ && section_->GetSafeHwnd()) section_->DestroyWindow();
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  void ShowSection() {
    section_->AddTenRows(Tags());
    ASSERT_TRUE(section_->Create(WS_VISIBLE, CRect(0, 0, sectiontest::kContainerWidth, 500), &*container_, 2000));
    for (int i = 0; i < section_->GetControlCount(); ++i) section_->GetControl(i)->LoadValue();
    section_->RecalcLayout();
    section_->UpdateWindow();
  }
  CRect CaptionRect() {
    CRect rect;
    section_->GetCaptionWnd()->GetWindowRect(&rect);
    section_->ScreenToClient(&rect);
    return rect;
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<sectiontest::Container> container_;
  std::optional<sectiontest::Section> section_;
};

}  // namespace

TEST_F(PanelSection, TenRowsStackUnderTheCaptionAtTheSectionsWidth) {
  if (!testsupport::InFreshProcess()) return;
  ShowSection();
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  ASSERT_NE(tm, nullptr);
  const int caption = tm->tmHeight + 8;
  EXPECT_EQ(section_->GetCaptionHeight(), caption);
  EXPECT_EQ(CaptionRect(), CRect(0, 0, sectiontest::kContainerWidth, caption));
  CString text;
  section_->GetCaptionWnd()->GetWindowText(text);
  EXPECT_EQ(text, CString(u"General"));
  ASSERT_EQ(section_->GetControlCount(), 10);
  int y = caption;
  for (int i = 0; i < 10; ++i) {
    CRKMBControl* row = section_->GetControl(i);
    const CRect rect = row->GetRect();
    EXPECT_EQ(rect.top, y) << "row " << i;
    EXPECT_EQ(rect.left, 0) << "row " << i;
    EXPECT_EQ(rect.Width(), sectiontest::kContainerWidth) << "row " << i;
    EXPECT_GT(rect.Height(), 0) << "row " << i;
    EXPECT_EQ(section_->HitTest(CPoint(200, rect.top)), row) << "row " << i;
    EXPECT_EQ(section_->HitTest(CPoint(200, rect.bottom - 1)), row) << "row " << i;
    y += rect.Height();
  }
  EXPECT_EQ(section_->HitTest(CPoint(200, caption - 1)), nullptr);
  EXPECT_EQ(section_->HitTest(CPoint(200, y)), nullptr);
  EXPECT_EQ(section_->GetIdealSize(), CSize(sectiontest::kContainerWidth, y));
  const CSize least = section_->GetMinSize();
  EXPECT_GT(least.cx, 0);
  EXPECT_GT(least.cy, 0);

  // A hidden row keeps its place out of the stack: the next one moves up.
  CRKMBControl* hidden = section_->GetControl(4);
  CRKMBControl* next = section_->GetControl(5);
  const CRect hiddenRect = hidden->GetRect();
  hidden->ModifyFlags(0, CRKMBControl::kFlagHidden);
  section_->RecalcLayout();
  EXPECT_EQ(next->GetRect().top, hiddenRect.top);
  EXPECT_EQ(hidden->GetRect(), hiddenRect);
  EXPECT_EQ(section_->HitTest(CPoint(200, hiddenRect.top)), next);
  EXPECT_EQ(section_->GetIdealSize().cy, y - hiddenRect.Height());
}

TEST_F(PanelSection, TheCaptionCollapsesAndExpandsTheSection) {
  if (!testsupport::InFreshProcess()) return;
  ShowSection();
  const int caption = section_->GetCaptionHeight();
  const CSize expanded = section_->GetIdealSize();
  CRKMBControl* first = section_->GetControl(0);
  const CPoint body(sectiontest::kContainerWidth / 2, first->GetRect().top + 2);
  const CRect label(32, first->GetRect().top, container_->GetLabelWidth() - 20, first->GetRect().bottom);
  const CRect captionRect = CaptionRect();
  const COLORREF panel = section_->GetPanelColor();
  const COLORREF collapsedBody = CRKPaintManager::DarkenColor(panel, 32);
  {
    const mdpaneltest::Grab grab(section_->GetSafeHwnd(), folder_.Posix("expanded.png"));
    ASSERT_TRUE(grab.Valid());
    EXPECT_GT(SectionLightPixels(grab, label), 0);
  }
  const auto click = [&](CPoint at) {
    section_->GetCaptionWnd()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    section_->UpdateWindow();
  };
  click(CPoint(60, captionRect.Height() / 2));
  EXPECT_TRUE(section_->IsCollapsed());
  EXPECT_EQ(section_->GetIdealSize(), CSize(0, caption));
  EXPECT_EQ(section_->GetMinSize(), CSize(0, 0));
  EXPECT_EQ(container_->Record().nFlags & SPanelRecord::eFlagCollapsed, 1u);
  ASSERT_EQ(container_->stored.size(), 1u);
  EXPECT_TRUE(container_->stored[0].IsEmpty());
  ASSERT_EQ(container_->notices.size(), 1u);
  EXPECT_EQ(container_->notices[0].code, 1);
  {
    // The rows are not painted: the body shows its gradient, darkest at the top.
    const mdpaneltest::Grab grab(section_->GetSafeHwnd(), folder_.Posix("collapsed.png"));
    ASSERT_TRUE(grab.Valid());
    EXPECT_TRUE(mdpaneltest::Near(grab.At(body.x, caption), collapsedBody, 6));
    EXPECT_TRUE(mdpaneltest::Near(grab.At(body.x, body.y), collapsedBody, 6));
    EXPECT_EQ(SectionLightPixels(grab, label), 0);
  }
  // Expanding again clears the bit; asking for the state it has changes nothing stored.
  click(CPoint(60, captionRect.Height() / 2));
  EXPECT_FALSE(section_->IsCollapsed());
  EXPECT_EQ(section_->GetIdealSize(), expanded);
  EXPECT_EQ(container_->Record().nFlags & SPanelRecord::eFlagCollapsed, 0u);
  EXPECT_EQ(container_->stored.size(), 2u);
  section_->Expand(true);
  EXPECT_EQ(container_->stored.size(), 2u);
  ASSERT_EQ(container_->notices.size(), 3u);
  EXPECT_EQ(container_->notices[1].code, 0);

  // With the menu button shown, a click on it opens the menu and leaves the section as it is.
  section_->SetMenuButton(true);
  const CRect menu = section_->GetCaptionWnd()->GetMenuButtonRect();
  EXPECT_EQ(menu.right, captionRect.Width() - 2);
  click(menu.CenterPoint());
  EXPECT_EQ(section_->menuClicks, 1);
  EXPECT_FALSE(section_->IsCollapsed());
  section_->SetMenuButton(false);
  click(menu.CenterPoint());
  EXPECT_EQ(section_->menuClicks, 1);
  EXPECT_TRUE(section_->IsCollapsed());
}
