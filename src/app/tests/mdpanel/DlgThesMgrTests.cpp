// The thesaurus manager's dialog from its template on the offscreen
// platform, over a real catalogue lent to the application, driven inside
// its modal loop: Cancel after an edit asks and the question's Cancel keeps
// every edit, its No closes without storing; Cancel without edits closes at
// once and stores nothing; OK stores the edits (read back by a fresh
// engine); OK while a second connection locks the database keeps the
// dialog open with the error shown and the edits intact.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/mdpanel/DlgThesMgr.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/mdpanel/ThesMgrTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using thesmgrtest::Rig;

// What a fresh engine reads of the catalogue's thesaurus.
std::vector<BYTE> DlgThesMgrStored(Rig& rig) {
  rig.framed.program.App().LendEngineForTesting(nullptr);
  rig.engine->Close(nullptr, 0);
  rig.engine.reset();
  auto fresh = apptest::OpenTestCatalogue(rig.framed.program.App().GetLog(), &rig.files, rig.framed.folder, u"thes", true);
  if (!fresh || !fresh->Thesaurus()) return {};
  const std::vector<BYTE> bytes = thesmgrtest::Bytes(*fresh->Thesaurus());
  fresh->Close(nullptr, 0);
  return bytes;
}

// Removes the element through the manager's command, as the user does.
bool DlgThesMgrRemove(CDlgThesMgr& dialog, const char16_t* elemID) {
  CThesMgrWnd* manager = dialog.GetManager();
  CThesMgrWndTree& tree = *manager->GetTree();
  const HTREEITEM item = tree.FindElementItem(elemID);
  if (!item || !tree.SelectItem(item)) return false;
  manager->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdRemove, 0);
  VXThesaurus::SElement* element = nullptr;
  return manager->IsModified() && !manager->Working().GetElem(elemID, element);
}

bool DlgThesMgrHas(CDlgThesMgr& dialog, const char16_t* elemID) {
  VXThesaurus::SElement* element = nullptr;
  return dialog.GetManager()->Working().GetElem(elemID, element);
}

}  // namespace

TEST(DlgThesMgr, CancelAfterAnEditAsksAndTheQuestionsCancelKeepsEveryEdit) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  const std::vector<BYTE> before = thesmgrtest::Bytes(*rig.engine->Thesaurus());
  CDlgThesMgr dialog(VXThesaurus::VIRTUAL_KEYWORDS, u"en");
  // The question's Cancel, then its No.
  thesmgrtest::Answers answers({IDCANCEL, IDNO});
  bool removed = false, keptAfterCancel = false, upAfterCancel = false;
  const INT_PTR result = scriptsdlgtest::RunWithSteps(
      dialog,
      {[&] {
         removed = DlgThesMgrRemove(dialog, u"BARE") && DlgThesMgrRemove(dialog, u"ONLY");
         dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
         return true;
       },
       [&] { return answers.asked.size() == 1; },
       [&] {
         upAfterCancel = scriptsdlgtest::IsUp(&dialog);
         keptAfterCancel = dialog.GetManager()->IsModified() && !DlgThesMgrHas(dialog, u"BARE") &&
                           !DlgThesMgrHas(dialog, u"ONLY") && DlgThesMgrHas(dialog, u"CAT");
         dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
         return true;
       }},
      "the thesaurus manager's dialog");
  ASSERT_TRUE(removed);
  EXPECT_TRUE(upAfterCancel) << "the question's Cancel keeps the dialog";
  EXPECT_TRUE(keptAfterCancel) << "and every edit in it";
  EXPECT_EQ(answers.asked, (std::vector<std::string>{"VXR_MSG_THESAURUS_EDIT_SAVE", "VXR_MSG_THESAURUS_EDIT_SAVE"}));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(thesmgrtest::Bytes(*rig.engine->Thesaurus()) == before) << "No discards";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u) << "the closed window's snapshots are gone";
  EXPECT_TRUE(DlgThesMgrStored(rig) == before);
}

TEST(DlgThesMgr, OkStoresTheEditsAndALockedDatabaseKeepsTheDialogOpen) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  const std::vector<BYTE> before = thesmgrtest::Bytes(*rig.engine->Thesaurus());
  {
    // Without edits Cancel closes at once: no question, nothing stored.
    CDlgThesMgr untouched(VXThesaurus::VIRTUAL_KEYWORDS, u"en");
    thesmgrtest::Answers none({});
    EXPECT_EQ(scriptsdlgtest::RunWithSteps(untouched,
                                           {[&] {
                                             untouched.PostMessage(WM_COMMAND, IDCANCEL, 0);
                                             return true;
                                           }},
                                           "the untouched dialog"),
              IDCANCEL);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(thesmgrtest::Bytes(*rig.engine->Thesaurus()) == before);
  }
  CDlgThesMgr dialog(VXThesaurus::VIRTUAL_KEYWORDS, u"en");
  thesmgrtest::Answers answers({IDOK});
  // The engine waits a fifth of a second for the lock, not the program's time.
  const DWORD busy = plat::sq::SetBusyTimeForTesting(rig.engine->DB(), 200);
  CRKSQLite locker;
  ASSERT_EQ(locker.Open(rig.framed.folder.Win(u"thes.rkd5").c_str(), 1, false, true, true, 10), 0);
  bool removed = false, upWhileLocked = false, keptWhileLocked = false;
  std::vector<BYTE> edited;
  const INT_PTR result = scriptsdlgtest::RunWithSteps(
      dialog,
      {[&] {
         removed = DlgThesMgrRemove(dialog, u"BARE");
         edited = thesmgrtest::Bytes(dialog.GetManager()->Working());
         EXPECT_EQ(locker.Execute(u"BEGIN EXCLUSIVE"), 0);
         dialog.PostMessage(WM_COMMAND, IDOK, 0);
         return true;
       },
       [&] { return answers.asked.size() == 1; },
       [&] {
         upWhileLocked = scriptsdlgtest::IsUp(&dialog);
         keptWhileLocked = dialog.GetManager()->IsModified() && !DlgThesMgrHas(dialog, u"BARE");
         locker.Execute(u"ROLLBACK");
         dialog.PostMessage(WM_COMMAND, IDOK, 0);
         return true;
       }},
      "the thesaurus manager's dialog");
  ASSERT_TRUE(removed);
  EXPECT_EQ(answers.asked, std::vector<std::string>{"VXR_MSG_THESAURUS_COMMIT_FAILED"});
  EXPECT_TRUE(upWhileLocked) << "a refused commit keeps the dialog";
  EXPECT_TRUE(keptWhileLocked) << "with its edits";
  EXPECT_EQ(result, IDOK);
  locker.Close();
  plat::sq::SetBusyTimeForTesting(rig.engine->DB(), busy);
  const std::vector<BYTE> stored = DlgThesMgrStored(rig);
  EXPECT_FALSE(stored == before);
  EXPECT_TRUE(stored == edited) << "a fresh engine reads the edited copy";
}
