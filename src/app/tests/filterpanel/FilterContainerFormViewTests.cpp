// The filter form base in a form panel of the test, in a container
// stand-in, on the offscreen platform with the program's dialogs:
// - a form whose template is missing reports (0, 0), and its panel expanded
//   is its caption alone, 32 wide; a form with a template adds its size;
// - switching the panel on or off switches its filter in the query, once
//   the form's window exists;
// - the check list's text colours: a disabled entry stays in the disabled
//   colour when selected, a selected entry of an enabled list takes the
//   selected-text colour; the manager's active query entry is bold in the
//   accent colour;
// - the check list's rows as shown: the selection colour only while the
//   list is enabled, none in an emptied list.
// - a form that goes leaves no active view behind in its frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/query/RKQuery.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"

namespace {

class FormTestsContainer : public CWnd, public CFilterContainerBase {
 public:
  SFilterContainerPalette palette;
  CRKQuery query{nullptr};
  CRKQueryStack saved;
  CBitVector files;

  CWnd* GetContainerWnd() override { return this; }
  const SFilterContainerPalette& GetPalette() const override { return palette; }
  CRKQuery* GetActiveQuery() override { return &query; }
  CRKQueryStack& GetSavedFilterSets() override { return saved; }
  const CBitVector& GetOriginals() const override { return files; }
  const CBitVector& GetScope() const override { return files; }
  bool IsPaused() const override { return false; }
  CString GetSettingsKey(const CString& key) const override { return key; }
  ULONG GetEventSender() const override { return 1; }
  void OnPanelChanged(CFilterContainerPanel*) override {}
  void OnPanelEnabled(CFilterContainerPanel*) override {}
  void RecalcLayout(bool) override {}
};

// A form kind of the test: its template id is the test's choice.
class FormTestsPanel : public CFilterContainerFormPanel {
 public:
  FormTestsPanel(CFilterContainerBase* container, UINT templateId)
      : CFilterContainerFormPanel(500, CRKQueryBase::eQueryDateTime, container, u"DT"), m_templateId(templateId) {}

 protected:
  CFilterContainerFormView* NewForm() override {
    return new CFilterContainerFormView(m_templateId, u"VXRMDLG_FILTERPANEL_DATETIME", this);
  }

 private:
  UINT m_templateId;
};

class FilterContainerFormViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    ASSERT_TRUE(testsupport::StartOffscreenGui("app_filterpanel_tests"));
    ASSERT_TRUE(container_.CreateEx(0, nullptr, u"container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 400),
                                    nullptr, 0));
  }
  void TearDown() override {
    if (container_.GetSafeHwnd()) container_.DestroyWindow();
  }

  testsupport::TestFolder dir_;
  FormTestsContainer container_;
};

}  // namespace

TEST_F(FilterContainerFormViewTest, APanelIsItsCaptionPlusItsFormsTemplate) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* name;
    UINT templateId;
    bool hasTemplate;
  };
  for (const Case& c : {Case{"a missing template", 9999, false}, Case{"the manager's template", 230, true}}) {
    SCOPED_TRACE(c.name);
    FormTestsPanel panel(&container_, c.templateId);
    ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 30));
    const int caption = panel.GetCaptionHeight();
    EXPECT_EQ(panel.GetSize(), CSize(0, caption));
    panel.SetExpanded(true);
    if (!c.hasTemplate) {
      // Without a template there is no form window either: the caption alone.
      EXPECT_EQ(panel.GetSize(), CSize(32, caption));
      continue;
    }
    ASSERT_TRUE(panel.GetForm());
    const CSize form = panel.GetForm()->GetTemplateSize();
    EXPECT_GT(form.cx, 32);
    EXPECT_GT(form.cy, 0);
    EXPECT_EQ(panel.GetSize(), CSize(form.cx, caption + form.cy));
  }
}

TEST_F(FilterContainerFormViewTest, SwitchingThePanelSwitchesItsFilterInTheQuery) {
  if (!testsupport::InFreshProcess()) return;
  FormTestsPanel panel(&container_, 230);
  ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 30));
  const CRKQueryBase* filter = container_.query.GetQuery(CRKQueryBase::eQueryDateTime);
  ASSERT_TRUE(filter);
  EXPECT_FALSE(filter->Enabled());
  panel.SetEnabled(true);
  EXPECT_TRUE(filter->Enabled());
  panel.SetEnabled(false);
  EXPECT_FALSE(filter->Enabled());
}

TEST_F(FilterContainerFormViewTest, CheckListEntriesTakeTheContainersTextColours) {
  if (!testsupport::InFreshProcess()) return;
  container_.palette.Text = RGB(1, 1, 1);
  container_.palette.SelectedText = RGB(2, 2, 2);
  container_.palette.DisabledText = RGB(3, 3, 3);
  container_.palette.Accent = RGB(4, 4, 4);
  container_.query.Name() = u"Active";
  auto* saved = new CRKQuery(nullptr);
  saved->Name() = u"Saved";
  container_.saved.push_back(saved);
  CFCPFilterManager manager(&container_);
  ASSERT_TRUE(manager.Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 20));
  ASSERT_TRUE(manager.GetForm());
  CFVFCFilterManager::CCLB& list = manager.GetForm()->List();
  ASSERT_EQ(list.GetCount(), 2);
  struct Case {
    const char* name;
    UINT item;
    bool listEnabled;
    bool itemEnabled;
    bool selected;
    COLORREF colour;
    bool bold;
  };
  const Case cases[] = {
      {"an entry", 1, true, true, false, RGB(1, 1, 1), false},
      {"a selected entry", 1, true, true, true, RGB(2, 2, 2), false},
      {"a disabled entry, selected", 1, true, false, true, RGB(3, 3, 3), false},
      {"an entry of a disabled list", 1, false, true, true, RGB(3, 3, 3), false},
      {"the active query's entry", 0, true, true, true, RGB(4, 4, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.EnableWindow(c.listEnabled);
    list.Enable(static_cast<int>(c.item), c.itemEnabled);
    DRAWITEMSTRUCT draw{};
    draw.itemID = c.item;
    draw.itemState = c.selected ? ODS_SELECTED : 0;
    EXPECT_EQ(list.GetItemTextColor(&draw), c.colour);
    EXPECT_EQ(list.IsItemBold(&draw), c.bold);
    list.Enable(static_cast<int>(c.item), TRUE);
  }
  manager.DestroyWindow();
}

// The rows as the list shows them: the selected one in the selection colour
// while the list is enabled, in the panel's colour once it is disabled, and
// an emptied list in the panel's colour throughout.
TEST_F(FilterContainerFormViewTest, CheckListRowsFillWithTheSelectionOnlyInAnEnabledList) {
  if (!testsupport::InFreshProcess()) return;
  container_.palette.PanelBack = RGB(30, 90, 30);
  container_.palette.SelectionBack = RGB(200, 40, 40);
  auto* saved = new CRKQuery(nullptr);
  saved->Name() = u"Saved";
  container_.saved.push_back(saved);
  CFCPFilterManager manager(&container_);
  ASSERT_TRUE(manager.Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 20));
  manager.SetExpanded(true);
  manager.MoveWindow(0, 0, 240, 200);
  ASSERT_TRUE(manager.GetForm());
  CFVFCFilterManager::CCLB& list = manager.GetForm()->List();
  ASSERT_EQ(list.GetCount(), 2);
  list.SetCurSel(1);
  CRect row;
  ASSERT_NE(list.GetItemRect(1, &row), LB_ERR);
  const CPoint end(row.right - 3, (row.top + row.bottom) / 2);
  const auto enabled = smallcontrolstest::Grab(list, dir_, "enabled.png");
  EXPECT_EQ(enabled.At(end.x, end.y), RGB(200, 40, 40));
  list.EnableWindow(FALSE);
  const auto disabled = smallcontrolstest::Grab(list, dir_, "disabled.png");
  EXPECT_EQ(disabled.At(end.x, end.y), RGB(30, 90, 30));
  list.EnableWindow(TRUE);
  list.ResetContent();
  const auto empty = smallcontrolstest::Grab(list, dir_, "empty.png");
  EXPECT_EQ(empty.Count(CRect(0, 0, empty.width, empty.height), RGB(200, 40, 40)), 0);
  manager.DestroyWindow();
}

// A form is never left behind as its frame's active view once it is gone.
TEST_F(FilterContainerFormViewTest, AFormThatGoesIsNoLongerItsFramesActiveView) {
  if (!testsupport::InFreshProcess()) return;
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED, RECT{0, 0, 400, 300}));
  FormTestsContainer host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &frame, 1));
  {
    FormTestsPanel panel(&host, 230);
    ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, CRect(), &host, 30));
    panel.SetExpanded(true);
    ASSERT_TRUE(panel.GetForm());
    EXPECT_EQ(panel.GetForm()->GetParentFrame(), &frame);
    frame.SetActiveView(panel.GetForm(), FALSE);
    ASSERT_EQ(frame.GetActiveView(), panel.GetForm());
    panel.DestroyWindow();
    EXPECT_EQ(frame.GetActiveView(), nullptr);
  }
  host.DestroyWindow();
  frame.DestroyWindow();
}
