// The database view's own commands, in the main frame over a real
// catalogue on the offscreen platform: a pane toggle as a table (never made:
// made and shown; shown: closed; closed: shown again, the same pane), its
// check mark following; the split modes checked by the chosen mode; a
// template command past the number of templates doing nothing, and the
// second template's command rating the selected files as that template
// says (read back from the metadata store), undoably; the keywords shortcut
// on a read-only database showing the pane and beeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/MessageBox.h"
#include "ui/XTPDockingPane.h"

namespace {

using CommandsTestView = CViewWndDatabase;

TEST(ViewWndDatabaseCommands, APaneToggleMakesShowsClosesAndShowsTheSamePaneAgain) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  CommandsTestView& view = *shown.view;
  const UINT toggle = CommandsTestView::PaneToggleCommand(CommandsTestView::ePaneImportExport);
  ASSERT_NE(toggle, 0u);
  ASSERT_EQ(view.GetPaneManager()->FindPane(CommandsTestView::ePaneImportExport), nullptr) << "not among the default panes";
  struct Case {
    const char* before;
    bool open;  // after the toggle
  };
  const Case cases[] = {{"never made", true}, {"shown", false}, {"closed", true}, {"shown again", false}};
  CXTPDockingPane* first = nullptr;
  for (const Case& c : cases) {
    shown.Command(toggle);
    CXTPDockingPane* pane = view.GetPaneManager()->FindPane(CommandsTestView::ePaneImportExport);
    ASSERT_NE(pane, nullptr) << c.before;
    if (!first) first = pane;
    EXPECT_EQ(pane, first) << c.before << ": the same pane every time";
    EXPECT_EQ(!pane->IsClosed(), c.open) << c.before;
    EXPECT_EQ(apptest::UpdateCommand(view, toggle).checked, c.open ? 1 : 0) << c.before;
    EXPECT_EQ(apptest::UpdateCommand(view, toggle).enabled, 1) << c.before;
  }
}

TEST(ViewWndDatabaseCommands, TheSplitCommandsAreCheckedByTheChosenMode) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  CommandsTestView& view = *shown.view;
  shown.Command(CommandsTestView::kCmdSplitNone + 2);
  EXPECT_EQ(view.GetSplitMode(), 2);
  for (UINT id = CommandsTestView::kCmdSplitNone; id <= CommandsTestView::kCmdSplit2x2; ++id)
    EXPECT_EQ(apptest::UpdateCommand(view, id).checked, id == CommandsTestView::kCmdSplitNone + 2 ? 1 : 0) << id;
}

TEST(ViewWndDatabaseCommands, ATemplateCommandPastTheTemplatesDoesNothingAndTheSecondRatesTheSelection) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  ASSERT_TRUE(shown.framed.program.App().StartTaskManagerForTesting());
  CRKEngine5& engine = *shown.engine;
  // The store knows the rating's tag.
  ASSERT_EQ(engine.DB().Execute(wbtest::kWriteBackTags), 0);
  engine.Metabase().Close();
  ASSERT_TRUE(engine.Metabase().Open(&engine.DB(), u"en", u"en", false));
  for (int rating = 1; rating <= 3; ++rating) {
    VXMDTemplate tmpl;
    tmpl.Name() = CString(std::u16string(1, static_cast<char16_t>(u'A' + rating - 1)).c_str());
    VXMDTemplate::SDataItem item;
    item.Type = VXMDTemplate::SDataItem::eTypeRating;
    item.Number = rating;
    tmpl.SetItem(item);
    ASSERT_TRUE(engine.MDTemplateManager().SetTemplate(tmpl, true));
  }
  ASSERT_EQ(engine.MDTemplateManager().Templates().size(), 3u);
  shown.FirstClient().selection = {2, 3};
  CRKTaskManager& tasks = *shown.framed.program.App().GetTaskManager();
  auto rating = [&](UINT file) {
    engine.Metabase().ValueCacheRemove(file);
    double value = 0;
    return engine.Metabase().GetRating(file, value) ? value : 0.0;
  };
  EXPECT_EQ(apptest::UpdateCommand(*shown.view, CommandsTestView::kCmdMDTemplateLast).enabled, 1);
  shown.Command(CommandsTestView::kCmdMDTemplateLast);
  EXPECT_EQ(tasks.UndoQueueLength(), 0u) << "thirty with three templates";
  EXPECT_EQ(rating(2), 0.0);

  shown.Command(CommandsTestView::kCmdMDTemplateFirst + 1);
  EXPECT_EQ(rating(1), 0.0) << "not selected";
  EXPECT_EQ(rating(2), 2.0);
  EXPECT_EQ(rating(3), 2.0);
  EXPECT_EQ(tasks.UndoQueueLength(), 1u) << "the template's task can be undone";
}

TEST(ViewWndDatabaseCommands, TheKeywordsShortcutOnAReadOnlyDatabaseShowsThePaneAndBeeps) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown(12, true);
  ASSERT_TRUE(shown.ready);
  ASSERT_TRUE(shown.engine->IsReadOnly());
  CommandsTestView& view = *shown.view;
  view.GetPaneManager()->ClosePane(CommandsTestView::ePaneKeywords);
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  EXPECT_EQ(apptest::UpdateCommand(view, CommandsTestView::kCmdEditKeywords).enabled, 1);
  shown.Command(CommandsTestView::kCmdEditKeywords);
  EXPECT_FALSE(view.GetPaneManager()->FindPane(CommandsTestView::ePaneKeywords)->IsClosed());
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(apptest::UpdateCommand(view, CommandsTestView::kCmdWriteBackSel).enabled, 0) << "read-only";
}

}  // namespace
