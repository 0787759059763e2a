// The variable browser's first slice over the real catalogue of
// GroupDataTestSupport.h: the variables of the file and application
// contexts, each with its value for the file given, and the chosen
// variable after OK (nothing after Cancel); and the data-driven dialog's
// browse button of the variable row appends the choice and enables the
// level.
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

// Chooses the variable in the running browser and answers.
void VarSelChoose(const char16_t* name, int answer) {
  CDlgVarSel* browser = CDlgVarSel::RunningForTesting();
  const auto& names = browser->GetNames();
  const auto found = std::find(names.begin(), names.end(), CString(name));
  ASSERT_NE(found, names.end()) << plat::ToUtf8(name);
  CListBox& list = browser->GetList();
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItemData(i) == static_cast<DWORD_PTR>(found - names.begin())) list.SetCurSel(i);
  if (answer == IDOK)
    browser->OnOK();
  else
    browser->EndDialog(IDCANCEL);
}

TEST(DlgVarSel, ListsTheVariablesWithTheFilesValuesAndAnswersTheChoice) {
  if (!testsupport::InFreshProcess()) return;
  VarSelRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    CDlgVarSel browser(5, &rig.Host(), 3, u"dlg.varbrowser");
    std::string line;
    testsupport::ModalScript script;
    script.step = [&] {
      if (CDlgVarSel::RunningForTesting() != &browser) return false;
      CListBox& list = browser.GetList();
      for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        if (text.Find(u"{File.NameExt}\t") == 0) line = VarSelUtf8(text);
      }
      VarSelChoose(u"{File.NameExt}", answer);
      return true;
    };
    script.Start();
    EXPECT_EQ(browser.DoModal(), answer);
    script.DestroyWindow();
    EXPECT_EQ(line, "{File.NameExt}\tIMG_5.jpg");
    EXPECT_EQ(VarSelUtf8(browser.GetVariable()), answer == IDOK ? "{File.NameExt}" : "");
    EXPECT_GT(browser.GetNames().size(), 10u);
  }
}

TEST(DlgVarSel, TheVariableRowsBrowseButtonAppendsTheChoiceAndEnablesTheLevel) {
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
      VarSelChoose(u"{File.NameExt}", IDOK);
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
