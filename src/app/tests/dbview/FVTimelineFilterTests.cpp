// The timeline's filter form inside the timeline pane on the offscreen
// platform over a real catalogue (ViewWndClientTimelineTestSupport.h): a
// mode chosen without a text only notes the mode; the start of a month's
// name typed in another case filters the timeline after
// the pause with the kept paths opened and goes first into the history;
// deleting the histories empties both lists and keeps the filter in force;
// clearing the filter brings back the expansion and selection from before
// it; a 21st text pushes the oldest out and a known one moves to the front.
#include <gtest/gtest.h>

#include "sq/VXSettingsStore.h"
#include "src/app/dbview/FVTimelineFilter.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/ViewWndClientTimelineTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinCtrls.h"

namespace {

using TimelineFilterBaseRig = tltabtest::Rig;

struct TimelineFilterRig : TimelineFilterBaseRig {
  TimelineFilterRig() {
    if (!ready) return;
    ready = pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 700), &program.HostWindow(),
                          static_cast<UINT>(CViewPaneTimelineCtrl::kPaneId)) != FALSE;
    if (!ready) return;
    pane.SetClientActive(true);
    pane.GetPaneManager()->ShowPane(CViewPaneTimelineCtrl::kFilterPaneId, FALSE);
    ready = pane.GetFilterForm() && pane.GetFilterForm()->m_hWnd;
  }
  ~TimelineFilterRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
  }
  CFVTimelineFilter& Form() { return *pane.GetFilterForm(); }
  CTimelineWnd& Window() { return *pane.GetTimelineWnd(); }
  // The text typed into the filter box; true once the window has it.
  bool Type(const char16_t* text) {
    CWnd* combo = Form().GetDlgItem(static_cast<int>(CFVTimelineFilter::kFilterTextId));
    if (!combo) return false;
    combo->SetWindowText(text);
    Form().SendMessage(WM_COMMAND, MAKEWPARAM(CFVTimelineFilter::kFilterTextId, CBN_EDITCHANGE),
                       reinterpret_cast<LPARAM>(combo->m_hWnd));
    return testsupport::PumpUntil([&] { return Window().Filter().text == CString(text); });
  }
  static std::vector<std::string> History(const char16_t* key) {
    std::vector<CString> texts;
    VXSettingsStore::Instance()->GetStringVectorU(CRKWorkspaceManager::MakeSettingsKey(-1, key), texts);
    std::vector<std::string> out;
    for (const CString& text : texts) out.push_back(tltabtest::Utf8(text));
    return out;
  }
  LRESULT ListCount(UINT id) { return Form().SendDlgItemMessageW(static_cast<int>(id), CB_GETCOUNT); }
  std::string Years() {
    std::string text;
    for (size_t i = 0; i < Window().Root()->ChildCount(); ++i)
      text += tltabtest::Utf8(Window().Root()->ChildAt(i)->Name()) + " ";
    return text;
  }

  CViewPaneTimelineCtrl pane{nullptr};
};

}  // namespace

TEST(FVTimelineFilter, PartOfAMonthFiltersInAnyCaseAndClearingBringsTheViewBack) {
  if (!testsupport::InFreshProcess()) return;
  TimelineFilterRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(TimelineFilterBaseRig::Click(rig.Window(), {"2006", "July"}));
  const std::string before = rig.Years();
  const int mode = rig.Window().Filter().mode;
  rig.Form().SendMessage(WM_COMMAND, CFVFolderFilter::eCmdStartsWith);
  EXPECT_FALSE(tltabtest::TimerArmed(rig.Form().m_hWnd, CFVFolderFilter::eTimerApply)) << "no text: only the mode";
  EXPECT_EQ(rig.Window().Filter().mode, mode);

  ASSERT_TRUE(rig.Type(u"ma"));
  EXPECT_EQ(rig.Window().Filter().mode, CTimelineWnd::eModeBegins);
  EXPECT_EQ(rig.Years(), "2005 2007 ") << "the Mays and the March";
  const CTimelineWndNode* year = TimelineFilterBaseRig::Node(rig.Window(), {"2005"});
  ASSERT_NE(year, nullptr);
  EXPECT_TRUE(year->IsExpanded()) << "the kept paths are open";
  EXPECT_NE(TimelineFilterBaseRig::Node(rig.Window(), {"2005", "May"}), nullptr);
  EXPECT_EQ(TimelineFilterBaseRig::Node(rig.Window(), {"2005", "June"}), nullptr);
  EXPECT_EQ(TimelineFilterRig::History(CFVTimelineFilter::kHistoryKey), std::vector<std::string>{"ma"});

  rig.Form().SendMessage(WM_COMMAND, CFVFolderFilter::eCmdDeleteHistory);
  EXPECT_EQ(rig.ListCount(CFVTimelineFilter::kFilterTextId), 0);
  EXPECT_EQ(rig.ListCount(CFVFolderFilter::eFindText), 0);
  EXPECT_TRUE(TimelineFilterRig::History(CFVTimelineFilter::kHistoryKey).empty());
  EXPECT_EQ(tltabtest::Utf8(rig.Window().Filter().text), "ma") << "the filter stays in force";

  rig.Form().SendMessage(WM_COMMAND, CFVFolderFilter::eCmdClear);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Window().Filter().text.IsEmpty(); }));
  EXPECT_EQ(rig.Years(), before);
  const CTimelineWndNode* july = TimelineFilterBaseRig::Node(rig.Window(), {"2006", "July"});
  ASSERT_NE(july, nullptr);
  EXPECT_TRUE(july->Has(CTimelineWndNode::eFlagSelected)) << "the selection from before the filter";
  EXPECT_TRUE(july->ParentNode()->IsExpanded());
}

TEST(FVTimelineFilter, TheHistoryKeepsTwentyTextsNewestFirstWithoutDuplicates) {
  if (!testsupport::InFreshProcess()) return;
  TimelineFilterRig rig;
  ASSERT_TRUE(rig.ready);
  std::vector<CString> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back(CString(u"t") + CTimelineWnd::CountText(i));
  VXSettingsStore::Instance()->SetStringVectorU(
      CRKWorkspaceManager::MakeSettingsKey(-1, CFVTimelineFilter::kHistoryKey), twenty);
  ASSERT_TRUE(rig.Type(u"new"));
  std::vector<std::string> history = TimelineFilterRig::History(CFVTimelineFilter::kHistoryKey);
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history.front(), "new");
  EXPECT_EQ(history.back(), "t19") << "the oldest, t20, pushed out";
  ASSERT_TRUE(rig.Type(u"t5"));
  history = TimelineFilterRig::History(CFVTimelineFilter::kHistoryKey);
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history[0], "t5");
  EXPECT_EQ(history[1], "new");
  EXPECT_EQ(std::count(history.begin(), history.end(), "t5"), 1);
  EXPECT_EQ(rig.ListCount(CFVTimelineFilter::kFilterTextId), 20) << "the list refilled";
}
