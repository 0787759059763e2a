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
#include <optional>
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
#include "src/app/tests/dbview/FoldersClientTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbServer.h"
#include "ui/Monitors.h"

namespace {

// The variable as it was, back at the end of the scope.
class FoldersXvfbEnvironment {
 public:
  FoldersXvfbEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~FoldersXvfbEnvironment() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The first process keeps the server; the test's own process shows the GUI on it.
bool FoldersXvfbInProcessOnServer() {
  if (testsupport::IsFreshProcess()) {
    testsupport::RecordFreshProcessStart();
    return true;
  }
  testsupport::XvfbServer server("1280x1024x24", testsupport::XvfbServer::kBare);
  EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
  if (server.Display().empty()) return false;
  const std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
  FoldersXvfbEnvironment display("DISPLAY", server.Display());
  FoldersXvfbEnvironment platform("QT_QPA_PLATFORM", "xcb");
  // libxkbcommon-x11 hands strndup a name without its NUL, which the strict
  // string checks refuse.
  FoldersXvfbEnvironment checks("ASAN_OPTIONS", asan + ":strict_string_checks=0");
  testsupport::InFreshProcess();
  return false;
}

size_t FoldersXvfbShown(VXFileWndContainer& container) {
  CBitVector files;
  container.GetAllFiles(files, false);
  return files.Count();
}

}  // namespace

TEST(ViewWndClientFoldersUnderXvfb, AClickOnAFolderShowsItsFilesAndOneOnTheDriveShowsAllGrouped) {
  if (!FoldersXvfbInProcessOnServer()) return;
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
