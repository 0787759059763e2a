// Files from the desktop dropped on a folder view of a real database,
// with the main frame scanning what arrives: answered Yes they are copied
// with Ctrl and moved without, into the focused file's folder, else into
// the folder of the first group shown, and the scan puts them into the
// catalogue; answered No, or when the question cannot be shown, they stay
// where they were. Each test runs in a
// process of its own, whose answer list answers the question.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileWndDropTarget.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/AfxOle.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"

using filewndtest::FileWndTest;

namespace {

class DesktopDropGroup : public CRKFileGroup {
 public:
  DesktopDropGroup(const std::u16string& name, UINT oid, const std::vector<UINT>& files) {
    m_strName = CString(name.c_str());
    ID() = static_cast<int>(oid);
    Oid() = oid;
    if (!files.empty()) SetFiles(files, 100.0);
  }
};

// The resources of the window's tests, with the drop's question when asked.
std::u16string DesktopDropResources(const testsupport::TestFolder& folder, bool question = true) {
  testsupport::ResourceFileContents contents;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
  filewndtest::AddStrips(file, contents);
  file.Set("object_properties_table", filewndtest::ObjectProperties());
  if (question)
    file.Set("message_table",
             "<message_group><msg resid=\"VXR_MSG_FILEWND_HDROP\" typeid=\"-3\"><m xml:lang=\"x-default\">"
             "<cap>Put the dropped files here?</cap></m></msg></message_group>");
  return file.WriteTo(folder, "orvida5res-drop.xml");
}

// A database of two folders of pictures below "photos", scanned by the
// main frame, shown as one folder group with the two as its groups.
class FileWndDesktopDropTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(DesktopDropResources(folder_).c_str(), error, false));
    plugins_.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG"));
    ASSERT_TRUE(manager_.Startup(&log_, plugins_.Win(), nullptr));
    engine_ = std::make_unique<CRKEngine5>(&log_, &manager_, &files_);
    engine_->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder_.Win(u"no-tool\\exiftool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path(folder_.Win(u"drop.rkd5").c_str());
    ASSERT_EQ(engine_->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
    ASSERT_EQ(engine_->Open(path, nullptr, 0, false, true, false), 10001u);
    VXPIP pattern;
    VXBlob blob;
    ASSERT_TRUE(vxpiptest::MakePattern(pattern, 8, 8) && pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true));
    jpeg_.assign(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    app_.LendEngineForTesting(engine_.get());
    ASSERT_TRUE(frame_.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
    app_.m_pMainWnd = &frame_;
    COrvidaApp::s_bMainFrameCreated = true;
    for (const char* name : {"photos/a/a1.jpg", "photos/a/a2.jpg", "photos/b/b1.jpg", "photos/b/b2.jpg"}) Picture(name);
    // Scanned long ago: a folder the drop changes shows as changed to the next scan.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* name : {"photos/a", "photos/b", "photos"}) std::filesystem::last_write_time(folder_.Posix(name), past);
    frame_.ScanFolders({Win("photos\\")}, CMainFrame::kScanRecurse);
    const UINT a = FolderOf("photos/a/a1.jpg"), b = FolderOf("photos/b/b1.jpg");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    root_ = engine_->GetFolderOid(Win("photos\\"), nullptr, 0);
    ASSERT_NE(root_, 0u);
    tree_ = std::make_unique<DesktopDropGroup>(u"photos", root_, std::vector<UINT>{});
    tree_->AddChild(new DesktopDropGroup(u"a", a, {File("photos/a/a1.jpg"), File("photos/a/a2.jpg")}), true);
    tree_->AddChild(new DesktopDropGroup(u"b", b, {File("photos/b/b1.jpg"), File("photos/b/b2.jpg")}), true);
    window_ = MakeWindow();
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    ASSERT_TRUE(window_->LoadGroup(tree_.get(), VXFileWnd::eKindFolder, false, root_, false, false));
  }
  void TearDown() override {
    window_.reset();
    app_.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    frame_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  CString Picture(const std::string& relative) {
    const std::filesystem::path file = folder_.Posix(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << jpeg_;
    return Win(relative);
  }
  CString Win(const std::string& relative) const { return CString(folder_.Win(plat::FromUtf8(relative)).c_str()); }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(folder_.Posix(relative)); }
  UINT File(const std::string& relative) const { return engine_->GetFile(Win(relative), 0); }
  UINT FolderOf(const std::string& relative) const {
    const UINT file = File(relative);
    return file ? engine_->GetFileFolder(file) : 0;
  }
  // Drags the desktop's files in and drops them with the effect Ctrl gives.
  BOOL Drop(const std::vector<std::string>& relative, DWORD keys) {
    std::vector<std::u16string> paths;
    for (const std::string& r : relative) paths.emplace_back(Win(r).GetString());
    HGLOBAL block = plat::ui::MakeDropFiles(paths);
    plat::ui::DragFormats formats{{CF_HDROP, plat::ui::GlobalBlockBytes(block)}};
    ::GlobalFree(block);
    COleDataObject dragged(&formats);
    VXFileWndDropTarget& target = *window_->GetFileDropTarget();
    const CPoint at = window_->GetContentRect().CenterPoint();
    const DROPEFFECT effect = target.OnDragEnter(window_.get(), &dragged, keys, at);
    EXPECT_EQ(target.OnDragOver(window_.get(), &dragged, keys, at), effect);
    return target.OnDrop(window_.get(), &dragged, effect, at);
  }
  // The item of the file, focused alone.
  void FocusFile(const std::string& relative) {
    const UINT id = File(relative);
    for (size_t i = 0; i < window_->GetItems().size(); ++i)
      if (window_->GetItems()[i]->m_nFileID == id) window_->FocusItem(static_cast<int>(i));
    ASSERT_NE(window_->GetFocusedItem(), nullptr);
    ASSERT_EQ(window_->GetFocusedItem()->m_nFileID, id);
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  vxpimgrtest::PlugInFolder plugins_;
  vxpimgrtest::TestManager manager_;
  std::unique_ptr<CRKEngine5> engine_;
  CMainFrame frame_;
  std::string jpeg_;
  UINT root_ = 0;
  std::unique_ptr<CRKFileGroup> tree_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndDesktopDropTest, YesCopiesWithCtrlAndMovesWithoutIntoTheFocusedFilesFolder) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,6");
  Picture("desktop/c.jpg");
  Picture("desktop/m.jpg");
  FocusFile("photos/b/b2.jpg");
  EXPECT_TRUE(Drop({"desktop/c.jpg"}, MK_CONTROL));
  EXPECT_TRUE(Exists("desktop/c.jpg"));
  EXPECT_TRUE(Exists("photos/b/c.jpg"));
  EXPECT_NE(File("photos/b/c.jpg"), 0u);
  EXPECT_TRUE(Drop({"desktop/m.jpg"}, 0));
  EXPECT_FALSE(Exists("desktop/m.jpg"));
  EXPECT_TRUE(Exists("photos/b/m.jpg"));
  EXPECT_NE(File("photos/b/m.jpg"), 0u);
  EXPECT_FALSE(Exists("photos/a/m.jpg"));
}

TEST_F(FileWndDesktopDropTest, WithoutAFocusedFileTheFilesGoIntoTheFirstShownGroupsFolder) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6");
  Picture("desktop/n.jpg");
  window_->ClearFocus(false);
  ASSERT_EQ(window_->GetFocusedItem(), nullptr);
  ASSERT_EQ(window_->DropFirstVisibleGroupOid(), root_);
  EXPECT_TRUE(Drop({"desktop/n.jpg"}, 0));
  EXPECT_TRUE(Exists("photos/n.jpg"));
  EXPECT_NE(File("photos/n.jpg"), 0u);
}

TEST_F(FileWndDesktopDropTest, NoLeavesTheFilesWhereTheyAre) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7");
  Picture("desktop/k.jpg");
  FocusFile("photos/a/a1.jpg");
  EXPECT_FALSE(Drop({"desktop/k.jpg"}, 0));
  EXPECT_TRUE(Exists("desktop/k.jpg"));
  EXPECT_FALSE(Exists("photos/a/k.jpg"));
}

// A question that cannot be shown answers Cancel, which is no Yes.
TEST_F(FileWndDesktopDropTest, AQuestionThatCannotBeShownMovesNothing) {
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(DesktopDropResources(folder_, false).c_str(), error, false));
  Picture("desktop/q.jpg");
  FocusFile("photos/a/a1.jpg");
  EXPECT_FALSE(Drop({"desktop/q.jpg"}, 0));
  EXPECT_TRUE(Exists("desktop/q.jpg"));
  EXPECT_FALSE(Exists("photos/a/q.jpg"));
}

}  // namespace
