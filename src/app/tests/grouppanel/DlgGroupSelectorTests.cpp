// The category selector's first slice over a real catalogue and the
// program's category model, on the offscreen platform: it opens with the
// preselected category selected and answers the selection after OK, none
// after Cancel.
#include "src/app/dialogs/DlgGroupSelector.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"

namespace {

TEST(DlgGroupSelector, OpensOnThePreselectionAndAnswersTheSelectionAfterOK) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  COrvidaApp& app = program.framed.program.App();
  ASSERT_TRUE(app.CreateTreeModelsForTesting() && app.GetGroupTree());
  app.GetGroupTree()->LoadFromDB();
  const UINT c2 = program.categories[1];
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    CDlgGroupSelector selector(0x3E000, {c2}, &program.Frame(), u"selectortest");
    std::vector<UINT> shown;
    testsupport::ModalScript script;
    script.step = [&] {
      CRKGroupTreeCtrl* tree = selector.GetTree();
      if (!selector.GetSafeHwnd() || !tree->GetSafeHwnd() || !tree->FindItemById(c2)) return false;
      tree->GetSelectedIds(shown, false, true);
      if (answer == IDOK)
        selector.OnOK();
      else
        selector.EndDialog(IDCANCEL);
      return true;
    };
    script.Start();
    EXPECT_EQ(selector.DoModal(), answer);
    script.DestroyWindow();
    EXPECT_EQ(shown, std::vector<UINT>{c2});
    EXPECT_EQ(selector.GetSelectedIds(), answer == IDOK ? std::vector<UINT>{c2} : std::vector<UINT>{});
  }
}

}  // namespace
