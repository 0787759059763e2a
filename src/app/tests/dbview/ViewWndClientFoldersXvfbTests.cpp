// The Media & Folders tab end to end on a real X server (Xvfb, bare, 1280 x
// 1024): the main frame shows the database view over a catalogue the test
// wrote (drive C: with two folders of two sub-folders each, 20 files in
// every folder); a click the server delivers on a folder's item (the
// pointer moved there and the button pressed through XTest) shows that
// folder's 20 files in the file window, and a click on the drive shows all
// 120, grouped along the tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/BitVector.h"
#include "engine/catalog/RKFileGroup.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/tests/dbview/DbViewXvfbTestSupport.h"
#include "src/app/tests/dbview/FoldersClientTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbServer.h"
#include "ui/Monitors.h"

namespace {

size_t FoldersXvfbShown(VXFileWndContainer& container) {
  CBitVector files;
  container.GetAllFiles(files, false);
  return files.Count();
}

}  // namespace

TEST(ViewWndClientFoldersUnderXvfb, AClickOnAFolderShowsItsFilesAndOneOnTheDriveShowsAllGrouped) {
  if (!dbviewxvfb::InProcessOnServer()) return;
  const std::string shownOn = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
  ASSERT_TRUE(testsupport::StartTimedGui({"app_dbview_tests"}));
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  plat::ui::SetMonitorsForTesting(nullptr);
  foldersclienttest::Catalogue catalogue(framed.folder, {{2, 2}, 20, 0, 0});
  std::filesystem::create_directories(framed.folder.Posix("photos"));
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine =
      treemodelstest::OpenWrittenCatalogue(&log, &files, framed.folder, u"clicks", [&](CRKSQLite& db) {
        testsupport::CatalogTables tables(db);
        return catalogue.Write(tables);
      });
  ASSERT_TRUE(engine);
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.GetFolderTree() || app.CreateTreeModelsForTesting());
  app.GetFolderTree()->InnerLoadFromDB();
  framed.frame.MoveWindow(0, 0, 1200, 800);
  framed.frame.ShowWindow(SW_SHOWNORMAL);
  framed.frame.SwitchViews(true, false);
  CViewWndDatabase* view = framed.frame.GetDatabaseView();
  ASSERT_TRUE(view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  auto* client =
      dynamic_cast<CViewWndClientFolders*>(view->GetDatabaseClient()->GetClient(CViewWndDatabaseClient::eTabFolders));
  ASSERT_NE(client, nullptr) << "the Media & Folders tab holds the folders client";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return client->Tree() && client->Tree()->GetNodeItemCount() > 0; }));
  CDBTreeWndTreeCtrl& tree = *client->Tree();
  VXFileWndContainer& container = *client->GetContainer();
  testsupport::DesktopProgram user(shownOn, framed.folder.Posix(""));

  // Where the user sees the node's label on the screen.
  const auto clickOn = [&](const CDBFolderTree::NodePtr& node) {
    const HTREEITEM item = node ? tree.FindItemByNode(node) : nullptr;
    ASSERT_TRUE(item);
    for (HTREEITEM up = tree.GetParentItem(item); up; up = tree.GetParentItem(up)) tree.Expand(up, TVE_EXPAND);
    tree.EnsureVisible(item);
    CRect label;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetItemRect(item, &label, TRUE) && !label.IsRectEmpty(); }));
    CPoint at(label.left + 4, label.CenterPoint().y);
    tree.ClientToScreen(&at);
    ASSERT_TRUE(user.ClickAt(at.x, at.y));
  };

  // The file window's group display on, all levels, as its settings allow.
  VXFileWnd::CProperties& settings = container.GetFileWnd()->GetSettings();
  settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups)->SetBool(true);
  settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(0);
  const foldersclienttest::Written& t2 = catalogue.ByName(u"T2-1");
  clickOn(app.GetFolderTree()->SearchFolder(t2.id));
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return client->GetSelectedFolderId() == t2.id && FoldersXvfbShown(container) == 20;
  })) << "the folder's own 20 files";
  CBitVector shown;
  container.GetAllFiles(shown, false);
  for (UINT file : t2.files) EXPECT_TRUE(shown.Test(file)) << file;

  clickOn(app.GetFolderTree()->FindDrive(u"C:"));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return FoldersXvfbShown(container) == catalogue.FileCount(); }))
      << "every file of the drive";
  ASSERT_NE(container.GetFileWnd()->GetFileGroup(), nullptr);
  EXPECT_EQ(container.GetFileWnd()->GetFileGroup()->Children().size(), 2u) << "grouped along the tree: T1 and T2";

  framed.frame.SwitchViews(false, false);
  framed.frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
}
