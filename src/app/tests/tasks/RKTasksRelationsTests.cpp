// The relation commands of the relations task, each on the real engine:
// re-detecting the versions of a folder of RAW files and their JPEG, TIFF
// and DNG versions gives the links the engine's name rules give, and the
// task answers true, while a cancel from its progress dialog changes nothing
// and answers false; a manual relation is made and removed, each answering
// true, a file made its own master answers false, and an interactive task
// notes a definition closed to manual relations after making the link; the
// versions search of files without versions says it found none;
// propagation writes the master's keywords into its versions' files through
// the real tool, only to the versions asked for when it goes to versions,
// a cancel after the first master keeps what the first gave and answers
// false, and a version that cannot be changed is asked about (a script's task
// takes No), No writing nothing. Only a re-detection that replaces the
// manual relations makes the task undoable: its undo makes them again,
// those under a disabled definition too; no other command does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RelationsTestSupport.h"
#include "TasksTestSupport.h"
#include "base/BitVector.h"
#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ToolOutput.h"

namespace {

// The program and its frame around an engine a fixture of the engine's
// tests made, lent to the application while the test runs.
struct TasksRelationsLent {
  explicit TasksRelationsLent(CRKEngine5& engine, const std::string& moreMessages = {})
      : framed(taskstest::Strings(), taskstest::Messages() + moreMessages) {
    framed.program.App().LendEngineForTesting(&engine);
  }
  ~TasksRelationsLent() { framed.program.App().LendEngineForTesting(nullptr); }
  appevents::Framed framed;
};

std::string TasksRelationsMessage(const char* id) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
}

const char16_t kTasksRelationsNef[] = u"\\.nef$";
const char16_t kTasksRelationsAround[] = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|tif|dng|psd)$";

TEST(TaskRelations, ReDetectingAFolderGivesTheLinksOfTheEnginesRules) {
  if (!testsupport::InFreshProcess()) return;
  relationfindtest::Shoot shoot;
  const UINT def = shoot.AddDef(relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef,
                                                             kTasksRelationsAround, 4));
  shoot.Engine().RelationManager().Open();
  TasksRelationsLent lent(shoot.Engine());
  ASSERT_TRUE(lent.framed.ready);
  const std::string v = std::to_string(def);
  CRKTaskRelations task(false, nullptr);
  // Folder 3 holds no master: nothing is linked, and that is a success.
  EXPECT_TRUE(task.UpdateFolders({3}, 0, true, nullptr));
  EXPECT_EQ(shoot.Rows(), std::vector<std::string>{});
  // Folder 2 with its sub-folder: the NEF files and their versions beside them.
  EXPECT_TRUE(task.UpdateFolders({2}, 0, true, nullptr));
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2/" + v + "/0", "1>3/" + v + "/0", "1>4/" + v + "/0",
                                                    "5>6/" + v + "/0"}));
  // The same for the files given directly, by an interactive task.
  shoot.Exec(u"DELETE FROM rel_rel");
  CRKTaskRelations asked(true, &lent.framed.frame);
  EXPECT_TRUE(asked.UpdateFiles(std::vector<UINT>{1, 2, 3, 4}, true, &lent.framed.frame));
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2/" + v + "/0", "1>3/" + v + "/0", "1>4/" + v + "/0"}));
  EXPECT_EQ(asked.GetProgressDialog(), nullptr);
  // Cancelled from its progress dialog: nothing changes, and the task says so.
  shoot.Exec(u"DELETE FROM rel_rel");
  CRKTaskRelations cancelled(true, &lent.framed.frame);
  int range = 0;
  shoot.Engine().RelationManager().SetMasterScanHookForTesting([&](UINT, const SRelationDef&) {
    if (CRKProgressDialog* dialog = cancelled.GetProgressDialog()) {
      range = dialog->GetRangeMax();
      dialog->m_bCancelled = true;  // what its Cancel button sets
    }
  });
  EXPECT_FALSE(cancelled.UpdateFiles(std::vector<UINT>{1, 2, 3, 4}, true, &lent.framed.frame));
  shoot.Engine().RelationManager().SetMasterScanHookForTesting({});
  EXPECT_EQ(range, 200);
  EXPECT_EQ(shoot.Rows(), std::vector<std::string>{});
  // A drive the catalogue has no top folder on updates nothing.
  EXPECT_FALSE(task.UpdateDriveOrMedia(u"\\\\nowhere\\share", 0, true, nullptr));
  EXPECT_FALSE(task.CanUndo());
}

TEST(TaskRelations, ReDetectingWithoutTheManualRelationsIsUndoneAndKeepingThemLeavesNothingToUndo) {
  if (!testsupport::InFreshProcess()) return;
  relationfindtest::Shoot shoot;
  const UINT def = shoot.AddDef(relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef,
                                                             kTasksRelationsAround, 4));
  SRelationDef closed = relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef, u"", 4);
  closed.Flags = 0;
  const UINT off = shoot.AddDef(closed);
  shoot.Engine().RelationManager().Open();
  TasksRelationsLent lent(shoot.Engine());
  ASSERT_TRUE(lent.framed.ready);
  const std::string v = std::to_string(def), o = std::to_string(off);
  CRKTaskRelations maker(false, nullptr);
  ASSERT_TRUE(maker.CreateManualRelation(1, 7, def));
  ASSERT_TRUE(maker.CreateManualRelation(1, 8, off));
  const std::vector<std::string> manual{"1>7/" + v + "/1", "1>8/" + o + "/1"};
  ASSERT_EQ(shoot.Rows(), manual);
  const std::vector<UINT> files{1, 2, 3, 4};

  CRKTaskRelations keeping(false, nullptr);
  EXPECT_TRUE(keeping.UpdateFiles(files, true, nullptr));
  EXPECT_FALSE(keeping.CanUndo()) << "nothing of the user's was replaced";

  CRKTaskRelations replacing(false, nullptr);
  EXPECT_TRUE(replacing.UpdateFiles(files, false, nullptr));
  const std::vector<std::string> detected{"1>2/" + v + "/0", "1>3/" + v + "/0", "1>4/" + v + "/0"};
  EXPECT_EQ(shoot.Rows(), detected);
  ASSERT_TRUE(replacing.CanUndo());
  EXPECT_TRUE(replacing.Undo());
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2/" + v + "/0", "1>3/" + v + "/0", "1>4/" + v + "/0",
                                                    "1>7/" + v + "/1", "1>8/" + o + "/1"}))
      << "the manual links back beside the detected ones";
}

TEST(TaskRelations, AManualRelationIsMadeAndRemovedEachAnsweringTrue) {
  if (!testsupport::InFreshProcess()) return;
  relationfindtest::Shoot shoot;
  SRelationDef manual = relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef, u"", 4);
  manual.Flags = 0;  // neither enabled nor open to manual relations: made all the same
  const UINT def = shoot.AddDef(manual);
  shoot.Engine().RelationManager().Open();
  TasksRelationsLent lent(shoot.Engine());
  ASSERT_TRUE(lent.framed.ready);
  const std::string d = std::to_string(def);
  CRKTaskRelations task(false, nullptr);
  EXPECT_TRUE(task.CreateManualRelation(8, 7, def));
  EXPECT_TRUE(task.CreateManualRelation(5, std::vector<UINT>{9, 6}, def, true));
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"5>6/" + d + "/1", "5>9/" + d + "/1", "8>7/" + d + "/1"}));
  // Collapsing made the master's version stack collapsed.
  EXPECT_TRUE(shoot.Engine().RelationManager().StackIsStacked(std::vector<UINT>{5}, eRelationVersion, nullptr));
  EXPECT_FALSE(shoot.Engine().RelationManager().StackIsExpanded(5, eRelationVersion));
  // A file is never its own master: the relation manager refuses, and the task says so.
  EXPECT_FALSE(task.CreateManualRelation(8, 8, def));
  EXPECT_TRUE(task.DeleteManualRelation(8, 7, def));
  EXPECT_TRUE(task.DeleteManualRelation(5, std::vector<UINT>{6, 9}, def));
  EXPECT_EQ(shoot.Rows(), std::vector<std::string>{});
  EXPECT_FALSE(task.CanUndo());
}

TEST(TaskRelations, AnInteractiveManualRelationUnderAClosedDefinitionIsMadeAndNoted) {
  if (!testsupport::InFreshProcess()) return;
  relationfindtest::Shoot shoot;
  SRelationDef closed = relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef, u"", 4);
  closed.Flags = SRelationDef::eFlagShowColor;
  const UINT def = shoot.AddDef(closed);
  SRelationDef open = closed;
  open.Flags = CRKTaskRelations::kDefAllowsManual;
  const UINT allowing = shoot.AddDef(open);
  shoot.Engine().RelationManager().Open();
  TasksRelationsLent lent(shoot.Engine(), TasksRelationsMessage("VXR_MSG_RELATIONS_MANUAL_DISABLEDDEF"));
  ASSERT_TRUE(lent.framed.ready);
  CRKTaskRelations task(true, &lent.framed.frame);
  {
    relationstest::DialogAnswer answer(IDOK);
    EXPECT_TRUE(task.CreateManualRelation(8, 7, def));
    EXPECT_TRUE(answer.asked);
  }
  {
    relationstest::DialogAnswer answer(IDOK);
    EXPECT_TRUE(task.CreateManualRelation(1, 2, allowing));
    EXPECT_FALSE(answer.asked);
  }
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2/" + std::to_string(allowing) + "/1",
                                                    "8>7/" + std::to_string(def) + "/1"}));
}

TEST(TaskRelations, FindingVersionsThatDoNotExistSaysSo) {
  if (!testsupport::InFreshProcess()) return;
  relationfindtest::Shoot shoot;
  const UINT def = shoot.AddDef(relationfindtest::Shoot::Def(eRelationVersion, 10, kTasksRelationsNef,
                                                             kTasksRelationsAround, 4));
  shoot.Link(1, 2, def, eRelationVersion, 0);
  shoot.Engine().RelationManager().Open();
  // The engine's fixture opens no query manager of its own.
  shoot.Engine().QueryManager()->SetEngineForTesting(&shoot.Engine());
  TasksRelationsLent lent(shoot.Engine(), TasksRelationsMessage("VXR_MSG_QUERY_EMPTY_RESULT"));
  ASSERT_TRUE(lent.framed.ready);
  CBitVector lonely;
  lonely.Set(7, 32);
  // A script's task has no search dialog to run.
  EXPECT_FALSE(CRKTaskRelations(false, nullptr).RunQueryFindVersions(lonely, nullptr));
  CRKTaskRelations task(true, &lent.framed.frame);
  {
    relationstest::DialogAnswer answer(IDOK);
    EXPECT_TRUE(task.RunQueryFindVersions(lonely, &lent.framed.frame));
    EXPECT_TRUE(answer.asked);
  }
  CBitVector master;
  master.Set(1, 32);
  {
    relationstest::DialogAnswer answer(IDOK);
    EXPECT_TRUE(task.RunQueryFindVersions(master, &lent.framed.frame));
    EXPECT_FALSE(answer.asked);
  }
}

// ---- propagation through the real tool

constexpr const char16_t* kTasksRelationsRules =
    uR"(<propagation><rules>
  <ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule></ruleset>
</rules></propagation>)";

// Masters 1 and 3 with their keywords, versions 2 and 4, and 5 related to nothing.
struct TasksRelationsPropagated {
  explicit TasksRelationsPropagated(const std::string& moreMessages = {}) {
    db.Load({u"m1.jpg", u"v1.jpg", u"m2.jpg", u"v2.jpg", u"other.jpg"});
    EXPECT_TRUE(db.Store().LoadPropagation(metabasetest::XmlRoot(kTasksRelationsRules)));
    Tag(1, "XMP-dc:Subject=Harbour");
    Tag(3, "XMP-dc:Subject=Meadow");
    db.Versions(0, {u"XMP"}, 1, {2});
    db.Versions(0, {u"XMP"}, 3, {4});
    lent = std::make_unique<TasksRelationsLent>(db.Engine(), moreMessages);
  }
  void Tag(UINT file, const std::string& assignment) {
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-" + assignment, db.Posix(file)});
  }
  std::string Keywords(UINT file) { return wbtest::WriteBackDatabase::Read(db.Posix(file), "XMP-dc:Subject"); }
  wbtest::WriteBackDatabase db;
  std::unique_ptr<TasksRelationsLent> lent;
};

TEST(TaskRelations, PropagationGivesTheVersionsTheMastersKeywords) {
  if (!testsupport::InFreshProcess()) return;
  TasksRelationsPropagated p;
  ASSERT_TRUE(p.lent->framed.ready);
  CRKTaskRelations task(false, nullptr);
  // Files that are nobody's versions: nothing to do, and true.
  EXPECT_TRUE(task.PropagateToVersions({5, 1}, 0, 0, nullptr));
  EXPECT_EQ(p.Keywords(2), "");
  // To version 4 only: its master 3 gives it its keywords, version 2 waits.
  EXPECT_TRUE(task.PropagateToVersions({4}, 0, 0, nullptr));
  EXPECT_EQ(p.Keywords(4), "Meadow");
  EXPECT_EQ(p.Keywords(2), "");
  // Files none of which is a master propagate nothing.
  EXPECT_TRUE(task.Propagate({2, 5}, false, nullptr, nullptr));
  EXPECT_EQ(p.Keywords(2), "");
  EXPECT_TRUE(task.Propagate({5, 1}, false, nullptr, nullptr));
  EXPECT_EQ(p.Keywords(2), "Harbour");
  EXPECT_EQ(p.Keywords(5), "");
  EXPECT_FALSE(task.CanUndo());
}

TEST(TaskRelations, ACancelAfterTheFirstMasterKeepsItsPropagationAndAnswersFalse) {
  if (!testsupport::InFreshProcess()) return;
  TasksRelationsPropagated p;
  ASSERT_TRUE(p.lent->framed.ready);
  CMainFrame& frame = p.lent->framed.frame;
  CRKTaskRelations task(true, &frame);
  std::vector<size_t> steps;
  bool dialogUp = false;
  task.SetPropagateStepHookForTesting([&](size_t done) {
    steps.push_back(done);
    if (CRKProgressDialog* dialog = task.GetProgressDialog()) {
      dialogUp = true;
      // What the dialog's Cancel button sets.
      dialog->m_bCancelled = true;
    }
  });
  EXPECT_FALSE(task.Propagate({1, 3}, false, nullptr, &frame));
  EXPECT_TRUE(dialogUp);
  EXPECT_EQ(steps, std::vector<size_t>{1});
  EXPECT_EQ(p.Keywords(2), "Harbour");
  EXPECT_EQ(p.Keywords(4), "");
  EXPECT_EQ(task.GetProgressDialog(), nullptr);
  // Uncancelled, the rest follows.
  task.SetPropagateStepHookForTesting({});
  EXPECT_TRUE(task.Propagate({1, 3}, false, nullptr, &frame));
  EXPECT_EQ(p.Keywords(4), "Meadow");
}

TEST(TaskRelations, AVersionThatCannotBeChangedIsAskedAboutOnceAndNoChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  TasksRelationsPropagated p(TasksRelationsMessage("VXR_MSG_RELATIONS_PROPAGATE_ROOL"));
  ASSERT_TRUE(p.lent->framed.ready);
  std::filesystem::permissions(p.db.Posix(2), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                  std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  ASSERT_FALSE(p.db.Engine().IsFileMutable(2));
  CMainFrame& frame = p.lent->framed.frame;
  {
    relationstest::DialogAnswer answer(IDNO);
    CRKTaskRelations task(true, &frame);
    EXPECT_FALSE(task.Propagate({1, 3}, false, nullptr, &frame));
    EXPECT_TRUE(answer.asked);
  }
  // A script is not asked, and writes nothing either.
  EXPECT_FALSE(CRKTaskRelations(false, nullptr).Propagate({1, 3}, false, nullptr, nullptr));
  EXPECT_EQ(p.Keywords(4), "");
  EXPECT_EQ(p.Keywords(2), "");
}

}  // namespace
