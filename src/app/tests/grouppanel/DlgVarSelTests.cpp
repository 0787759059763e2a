// The variable browser over the real catalogue of GroupDataTestSupport.h:
// the variables of the file and application contexts, each with its value
// for the file given in its tip, and the chosen variable after OK (nothing
// after Cancel); and the data-driven dialog's browse button of the
// variable row appends the choice and enables the level.
#include "src/app/dialogs/DlgVarSel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "src/app/dialogs/DlgGroupData.h"
#include "src/app/tests/grouppanel/GroupDataTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"

namespace {

using VarSelRig = groupdatatest::Rig;

std::string VarSelUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// The tree item of the variable (its name without braces); null without one.
HTREEITEM VarSelItem(CDlgVarSel& browser, const char16_t* name) {
  CXTPTreeCtrl& tree = browser.GetTree();
  for (HTREEITEM item = tree.GetNextItem(static_cast<HTREEITEM>(nullptr)); item; item = tree.GetNextItem(item))
    if (tree.GetItemText(item) == name) return item;
  return nullptr;
}

// Chooses the variable in the running browser's tree and answers.
void VarSelChoose(const char16_t* name, int answer) {
  CDlgVarSel* browser = CDlgVarSel::RunningForTesting();
  const HTREEITEM item = VarSelItem(*browser, name);
  ASSERT_NE(item, nullptr) << plat::ToUtf8(name);
  browser->GetTree().SelectItem(item);
  if (answer == IDOK)
    browser->OnOK();
  else
    browser->EndDialog(IDCANCEL);
}

TEST(DlgVarSel, ListsTheVariablesWithTheFilesValuesAndAnswersTheChoice) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  VarSelRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    CDlgVarSel browser(5, &rig.Host(), 3, u"dlg.varbrowser");
    std::string tip;
    UINT count = 0;
    testsupport::ModalScript script;
    script.step = [&] {
      if (CDlgVarSel::RunningForTesting() != &browser) return false;
      if (const HTREEITEM item = VarSelItem(browser, u"File.NameExt")) tip = VarSelUtf8(browser.GetInfoTip(item));
      count = browser.GetTree().GetCount();
      VarSelChoose(u"File.NameExt", answer);
      return true;
    };
    script.Start();
    EXPECT_EQ(browser.DoModal(), answer);
    script.DestroyWindow();
    EXPECT_EQ(tip.substr(0, tip.find('\r')), "IMG_5.jpg") << "the value for the file given";
    EXPECT_EQ(VarSelUtf8(browser.GetVariable()), answer == IDOK ? "{File.NameExt}" : "");
    EXPECT_GT(count, 10u);
  }
}

TEST(DlgVarSel, TheVariableRowsBrowseButtonAppendsTheChoiceAndEnablesTheLevel) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  VarSelRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CDlgGroupData dlg(rig.db.byData, &rig.Host());
  testsupport::ModalScript script;
  script.step = [&] {
    if (!dlg.GetSafeHwnd() || !dlg.GetGrid().FindItemByID(CDlgGroupData::ePropVariable)) return false;
    dlg.GetLevelProperty(CDlgGroupData::ePropMode)->SetStringChoiceFromData(CDlgGroupData::kModeVariable);
    dlg.GetLevelProperty(CDlgGroupData::ePropVariable)->SetString(u"Shot ");
    testsupport::ModalScript chooser;
    chooser.step = [] {
      if (!CDlgVarSel::RunningForTesting()) return false;
      VarSelChoose(u"File.NameExt", IDOK);
      return true;
    };
    chooser.Start();
    dlg.OnBrowse(dlg.GetGrid().FindItemByID(CDlgGroupData::ePropVariable));
    chooser.DestroyWindow();
    dlg.OnOK();
    return true;
  };
  script.Start();
  ASSERT_EQ(dlg.DoModal(), IDOK);
  script.DestroyWindow();
  const VXDataGrouper::SLevel& level = dlg.GetData().levels[0];
  EXPECT_EQ(VarSelUtf8(level.variable), "Shot {File.NameExt}");
  EXPECT_TRUE(level.IsEnabled());
  EXPECT_TRUE(level.flags & VXDataGrouper::SLevel::eVariable);
}

}  // namespace
