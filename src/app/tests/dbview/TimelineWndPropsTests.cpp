// The timeline's node properties inside the timeline pane on the offscreen
// platform over a real catalogue (ViewWndClientTimelineTestSupport.h): a
// comment typed on a month lands in the engine's node and shows in the
// window once the change event comes; the icon runs from 0 to the strip's
// count - 1 and an index past it is stored as the last; the root shows like
// any node and nothing focused hides the grid; on a read-only database both
// rows are read-only.
#include <gtest/gtest.h>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "src/app/dbview/TimelineWndProps.h"
#include "src/app/tests/dbview/ViewWndClientTimelineTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using TimelinePropsBaseRig = tltabtest::Rig;

struct TimelinePropsRig : TimelinePropsBaseRig {
  explicit TimelinePropsRig(bool readOnly = false) : TimelinePropsBaseRig(readOnly) {
    if (!ready) return;
    ready = pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 700), &program.HostWindow(),
                          static_cast<UINT>(CViewPaneTimelineCtrl::kPaneId)) != FALSE;
    if (ready) pane.SetClientActive(true);
    ready = ready && pane.GetPropsPane() && pane.GetPropsPane()->m_hWnd;
  }
  ~TimelinePropsRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
  }
  CTimelineWndProps& Props() { return *pane.GetPropsPane(); }
  CTimelineWnd& Window() { return *pane.GetTimelineWnd(); }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) {
    VXPropertyXTPGridItem* row = Props().Grid().FindItemByID(id);
    if (!row) return false;
    row->Select();
    if (!Props().Grid().EditSelectedItem()) return false;
    Props().Grid().GetInplaceEdit()->SetWindowText(text);
    Props().Grid().EndEditItem(TRUE);
    return true;
  }
  void Changed(int nodeId) {
    VXEvent event;
    event.Major() = CRKEngine5::kEventGroup;
    event.Minor() = CTimelineWndProps::kEventNodeChanged;
    event.Data1() = static_cast<UINT>(nodeId);
    pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }

  CViewPaneTimelineCtrl pane{nullptr};
};

}  // namespace

TEST(TimelineWndProps, ACommentAndAnIconTypedOnAMonthReachTheEngineAndTheWindow) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePropsRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Window().VXPGetProperty(CTimelineWnd::ePropShowComments)->SetBool(true);
  ASSERT_TRUE(TimelinePropsBaseRig::Click(rig.Window(), {"2005", "June"}));
  CTimelineWndNode* june = TimelinePropsBaseRig::Node(rig.Window(), {"2005", "June"});
  ASSERT_NE(june, nullptr);
  ASSERT_EQ(rig.Props().ShownNode(), june);
  EXPECT_TRUE(rig.Props().Grid().IsWindowVisible());

  ASSERT_TRUE(rig.Edit(CTimelineWndProps::ePropComment, u"Holidays"));
  const CRKTimelineNode* engineNode = rig.engine->Timeline()->GetNode(june->ID());
  ASSERT_NE(engineNode, nullptr);
  EXPECT_EQ(tltabtest::Utf8(engineNode->Data().comment), "Holidays");
  rig.Changed(june->ID());
  EXPECT_EQ(tltabtest::Utf8(june->m_strComment), "Holidays") << "the window after the change event";

  const int icons = CTimelineWndProps::IconCount();
  ASSERT_GT(icons, 1);
  const VXProperty* icon = rig.Props().VXPGetProperty(CTimelineWndProps::ePropIcon);
  ASSERT_TRUE(icon && icon->Template());
  EXPECT_EQ(icon->Template()->Properties().MinInt, 0);
  EXPECT_EQ(icon->Template()->Properties().MaxInt, icons - 1);
  struct Case {
    std::u16string typed;
    int stored;
  } const cases[] = {{u"1", 1}, {u"0", 0}, {u"999", icons - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(tltabtest::Utf8(CString(c.typed.c_str())));
    ASSERT_TRUE(rig.Edit(CTimelineWndProps::ePropIcon, c.typed.c_str()));
    EXPECT_EQ(engineNode->Data().icon, c.stored);
    rig.Changed(june->ID());
    EXPECT_EQ(june->m_nIcon, c.stored);
  }
}

TEST(TimelineWndProps, TheRootShowsLikeAnyNodeAndNothingFocusedHidesTheGrid) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePropsRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(TimelinePropsBaseRig::Click(rig.Window(), {"2005"}));
  rig.Window().SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_EQ(rig.Window().GetFocusedNode(), rig.Window().Root());
  // The key moves the focus without a notice of its own: the pane hears it
  // as the window tells a focus change.
  CTimelineWnd::SNotify notice{rig.Window().Root(), 0};
  rig.pane.SendMessage(CTimelineWnd::NotifyMessage(), CTimelineWnd::eNotifyFocus, reinterpret_cast<LPARAM>(&notice));
  EXPECT_EQ(rig.Props().ShownNode(), rig.Window().Root());
  EXPECT_TRUE(rig.Props().Grid().IsWindowVisible());
  EXPECT_NE(rig.Props().Grid().FindItemByID(CTimelineWndProps::ePropComment), nullptr);

  rig.Props().ShowNode(nullptr);
  EXPECT_FALSE(rig.Props().Grid().IsWindowVisible());
  EXPECT_EQ(rig.Props().ShownNode(), nullptr);
}

TEST(TimelineWndProps, AReadOnlyDatabaseShowsBothRowsReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  TimelinePropsRig rig(true);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.engine->IsReadOnly());
  ASSERT_TRUE(TimelinePropsBaseRig::Click(rig.Window(), {"2005", "May"}));
  for (int id : {int(CTimelineWndProps::ePropComment), int(CTimelineWndProps::ePropIcon)}) {
    VXPropertyXTPGridItem* row = rig.Props().Grid().FindItemByID(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_TRUE(row->GetReadOnly()) << id;
  }
}
