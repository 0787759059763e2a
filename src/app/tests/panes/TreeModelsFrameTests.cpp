// The two models as the application's, in a process of their own on the
// offscreen platform: the frame's database opening fills both, the engine's
// events handed to the application's dispatcher reach the folder model and
// then the category model through the frame, the models' own events come
// back through the same dispatcher to the frame's listeners, and closing the
// database empties both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"

TEST(TreeModelsInTheFrame, AnOpenedDatabaseFillsBothModelsAndTheFrameKeepsThemCurrent) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &files, framed.folder);
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  const CString path(framed.folder.Win(u"trees.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  {
    CRKSQLite db;
    ASSERT_EQ(db.Open(path.GetString(), 1, false, true, true, 10), 0);
    ASSERT_TRUE(testsupport::WriteCatalogFixture(db, 20, 3, 2));
  }
  // What the frame's places heard, in order; the models' events among them.
  std::vector<appevents::Heard> heard;
  appevents::ListenEverywhere(framed.frame, heard);

  ASSERT_TRUE(framed.frame.LoadDatabase(path, false, false, false));
  CDBFolderTree& folders = *app.GetFolderTree();
  CDBGroupTree& groups = *app.GetGroupTree();
  EXPECT_TRUE(folders.SearchFolder(1));
  EXPECT_TRUE(folders.SearchFolder(3));
  EXPECT_TRUE(groups.FindCategory(5));
  EXPECT_EQ(groups.GetRoot()->CategoryId, 1u);

  treemodelstest::EngineEvents events(*engine);
  events.Take();
  ASSERT_EQ(engine->RemoveFolder(3, false), 10001u);
  ASSERT_EQ(engine->RemoveGroup(5), 10001u);
  heard.clear();
  for (VXEvent& e : events.Take())
    app.DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  EXPECT_FALSE(folders.SearchFolder(3));
  EXPECT_FALSE(groups.FindCategory(5));
  // Each model's own event reached the frame's first place before the engine
  // event that caused it went on to the category model's place.
  std::vector<int> models;
  for (const appevents::Heard& h : heard)
    if (h.place == appevents::Place::eFolderTree && (h.type == eFolderTreeNodeRemoving || h.type == eGroupTreeNodeRemoving))
      models.push_back(h.type);
  EXPECT_EQ(models, (std::vector<int>{eFolderTreeNodeRemoving, eGroupTreeNodeRemoving}));

  framed.frame.CloseDatabase(false);
  EXPECT_TRUE(folders.GetRoot()->Children.empty());
  EXPECT_EQ(groups.NodeCount(), 0u);
  for (int p = 0; p < static_cast<int>(appevents::Place::eCount); ++p)
    framed.frame.SetAppEventListenerForTesting(static_cast<appevents::Place>(p), nullptr);
  framed.frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
}
