// The preview's image window over files the test writes, on the offscreen
// platform: the cache window from setting 10111 and, at 0, from the memory
// load read through the platform's memory hook; the zoom commands of menu
// 40168 at the ends of the zoom table; the annotations switch; and the
// preview pane loading files whose format is unknown or plays into the
// image window (the program has no player container).
#include <gtest/gtest.h>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKDXWndPreview.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Monitors.h"
#include "win32/Memory.h"

namespace {


class DXWndPreviewTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false));
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    app_.LendEngineForTesting(engine.get());
    host_ = testsupport::MakeTestWindow(0, 0, 400, 300, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(host_);
  }
  void TearDown() override {
    if (wnd_ && wnd_->GetSafeHwnd()) wnd_->DestroyWindow();
    wnd_.reset();
    if (host_) DestroyWindow(host_);
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
  }

  VXProperty& Setting(int id) { return *app_.GetAppSettings()->VXPGetProperty(id); }
  void MakeWindow() {
    wnd_ = std::make_unique<CRKDXWndPreview>(nullptr);
    ASSERT_TRUE(wnd_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), CWnd::FromHandle(host_),
                               1001));
  }
  void Command(UINT id) { wnd_->SendMessage(WM_COMMAND, id, 0); }

  COrvidaApp app_;
  HWND host_ = nullptr;
  std::unique_ptr<CRKDXWndPreview> wnd_;
};

TEST_F(DXWndPreviewTest, TheCacheWindowComesFromTheSettingOrFromTheMemoryLoadAtEachLoad) {
  struct Case {
    const char* what;
    int setting;
    DWORD load;  // kMachineMemoryLoad: the machine's own
    UINT minimum, maximum, current;
  };
  const Case cases[] = {
      // The image window starts at its minimum, 1, which stays below the setting.
      {"setting 3", 3, kMachineMemoryLoad, 1, 3, 1},
      {"setting 3 under memory pressure", 3, 85, 1, 3, 1},
      {"automatic at a load of 50 %", 0, 50, 5, 10, 5},
      {"automatic at a load of 85 %", 0, 85, 1, 1, 1},
      {"automatic at exactly 80 %", 0, 80, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setting(CAppSettings::ePrefViewerPreloaderMax).SetInt(c.setting);
    MakeWindow();
    const MemoryStatusScopeForTesting memory(c.load, kMachineWorkingSet);
    ASSERT_TRUE(wnd_->LoadFile(Id(u"wide.jpg")));
    EXPECT_EQ(wnd_->GetPreloadMinimum(), c.minimum);
    EXPECT_EQ(wnd_->GetPreloadMaximum(), c.maximum);
    EXPECT_EQ(wnd_->GetPreloadCount(), c.current);
    wnd_->DestroyWindow();
  }
  // After a load under pressure, a calm one widens the window again.
  Setting(CAppSettings::ePrefViewerPreloaderMax).SetInt(0);
  MakeWindow();
  {
    const MemoryStatusScopeForTesting pressure(90, kMachineWorkingSet);
    wnd_->LoadFile(Id(u"wide.jpg"));
  }
  EXPECT_EQ(wnd_->GetPreloadCount(), 1u);
  const MemoryStatusScopeForTesting calm(40, kMachineWorkingSet);
  wnd_->LoadFile(Id(u"turned.jpg"));
  EXPECT_EQ(wnd_->GetPreloadMinimum(), 5u);
  EXPECT_EQ(wnd_->GetPreloadMaximum(), 10u);
  EXPECT_EQ(wnd_->GetPreloadCount(), 5u);
}

TEST_F(DXWndPreviewTest, ZoomCommandsStepThroughTheTableAndStopAtItsEnds) {
  MakeWindow();
  ASSERT_TRUE(wnd_->LoadFile(Id(u"wide.jpg")));
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return wnd_->GetState() == CRKDXWnd::eStateReady; }));
  struct Case {
    float from;
    UINT command;
    float zoom;
  };
  const Case cases[] = {
      {7.0f, CRKDXWndPreview::eCmdZoomIn, 8.0f},   {8.0f, CRKDXWndPreview::eCmdZoomIn, 8.0f},
      {0.1f, CRKDXWndPreview::eCmdZoomOut, 0.1f},  {0.3f, CRKDXWndPreview::eCmdZoomOut, 0.25f},
      {1.0f, CRKDXWndPreview::eCmdZoomIn, 1.25f},  {1.0f, CRKDXWndPreview::eCmdZoom50, 0.5f},
      {1.0f, CRKDXWndPreview::eCmdZoom10, 0.1f},   {0.5f, CRKDXWndPreview::eCmdZoom400, 4.0f},
      {2.0f, CRKDXWndPreview::eCmdZoom100, 1.0f},  {1.0f, CRKDXWndPreview::eCmdZoom25, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " command " << c.command);
    wnd_->SetZoom(c.from, nullptr);
    Command(c.command);
    EXPECT_FLOAT_EQ(wnd_->GetZoom(), c.zoom);
    EXPECT_FALSE(wnd_->GetFit());
  }
  // Fit, and the toggle between the fitted image and 100 %.
  Command(CRKDXWndPreview::eCmdFit);
  EXPECT_TRUE(wnd_->GetFit());
  Command(CRKDXWndPreview::eCmdFitOrActual);
  EXPECT_FALSE(wnd_->GetFit());
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 1.0f);
  Command(CRKDXWndPreview::eCmdFitOrActual);
  EXPECT_TRUE(wnd_->GetFit());
}

TEST_F(DXWndPreviewTest, TheAnnotationsCommandSwitchesTheSettingAndTextObjectsReadAQuestionMark) {
  MakeWindow();
  VXProperty& show = Setting(CAppSettings::ePrefPreviewShowAnno);
  show.SetBool(false);
  Command(CRKDXWndPreview::eCmdToggleAnnotations);
  EXPECT_TRUE(show.GetBool());
  Command(CRKDXWndPreview::eCmdToggleAnnotations);
  EXPECT_FALSE(show.GetBool());
  EXPECT_EQ(CString(wnd_->Annotations().GetDefaultText(nullptr)), CString(u"?"));
}

// Without a player every file goes to the image window: the unknown
// extension, the playable one and the file that is gone alike.
TEST_F(DXWndPreviewTest, ThePaneShowsFilesOfUnknownOrPlayableFormatsInTheImageWindow) {
  engine->SetPlugInManager(nullptr);
  manager.Shutdown();
  plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG") +
                    "<format tag=\"MP3\" class=\"image\" id=\"2\" priority=\"0\"><name><n xml:lang=\"en\">MP3</n>"
                    "</name><extensions><ext>.MP3</ext></extensions><capabilities><c>read</c><c>play</c>"
                    "</capabilities></format>");
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  engine->SetPlugInManager(&manager);
  dir.Write("pics/song.mp3", "not a song");
  CRKCatFile5 song(CString(u"song.mp3"), 0, folder);
  ASSERT_EQ(engine->AddFile(&song), 10001u);

  CViewPaneFileWndContainerPreviewDX pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), CWnd::FromHandle(host_),
                            CViewPaneFileWndContainerPreviewDX::kPaneID));
  ASSERT_NE(pane.GetImageWnd(), nullptr);
  EXPECT_FALSE(pane.GetImageWnd()->GetCache()->GetCalculateHistogram());
  EXPECT_TRUE(pane.GetImageWnd()->GetCache()->GetUseVisualProxy());
  for (const char16_t* name : {u"notes.xyz", u"song.mp3", u"gone.jpg", u"wide.jpg"}) {
    SCOPED_TRACE(plat::ToUtf8(name));
    pane.LoadPreviewFile(Id(name), false);
    EXPECT_EQ(pane.GetCurrentFileId(), Id(name));
    EXPECT_FALSE(pane.IsPlayerShown());
    EXPECT_EQ(pane.GetImageWnd()->GetCurrentId(), Id(name));
    EXPECT_TRUE(pane.GetImageWnd()->IsWindowVisible());
  }
  pane.LoadPreviewFile(0, false);
  EXPECT_EQ(pane.GetImageWnd()->GetCurrentId(), 0u);
  pane.DestroyWindow();
}

}  // namespace
