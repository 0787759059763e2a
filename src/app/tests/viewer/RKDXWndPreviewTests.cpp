// The preview's image window over files the test writes, on the offscreen
// platform: the cache window from setting 10111 and, at 0, from the memory
// load read through the platform's memory hook; the zoom commands of menu
// 40168 at the ends of the zoom table; the annotations switch and the
// annotations read after the image; the preview pane loading files whose
// format is unknown into the image window, and files whose format plays
// into the player container in its place; the engine's and the application's events that
// empty the pane's image cache and load the current file again; and the
// navigation overlay laid over the side the mouse is on, and the lock of a
// protected file kept hidden; and, with the program's own resource file,
// the hot keys of menu 40168.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "gdi/WindowPaint.h"
#include "src/app/application/AppEvent.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKDXWndPreview.h"
#include "src/app/viewer/RKPlayerWnd.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "resources/VXRMHotKeyManager.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Memory.h"
#include "win32/TextConv.h"

namespace {


class DXWndPreviewTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    // The lock of protected files: one green 64-pixel picture.
    file.Set("bitmap_table", "<bitmap resid=\"IDB_TOOLBAR\" transcolor=\"255,0,255\">" +
                                 testsupport::ResourceTexts("bm", file.languages, "toolbar.png") +
                                 "</bitmap><bitmap resid=\"VXR_BM_PROTECTED_64x64\" itemwidth=\"64\">"
                                 "<bm xml:lang=\"x-default\">lock.png</bm></bitmap>");
    file.pictures.emplace_back(
        "lock.png", testsupport::PngBytes(testsupport::StripPicture(1, 64, 64, [](int) { return 0xFF00C800u; })));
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

TEST_F(DXWndPreviewTest, TheProgramsMenuGivesEveryCommandAHotKeyThatReachesTheWindow) {
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << plat::ToUtf8(error.view());
  MakeWindow();
  std::set<LONG> commands;
  for (const VXRMHotKeyManager::SKeyData& key : wnd_->HotKeys().KeyData())
    if (!key.HotKeys.empty()) commands.insert(key.Command);
  for (UINT id = CRKDXWndPreview::eCmdFit; id <= CRKDXWndPreview::eCmdToggleAnnotations; ++id)
    EXPECT_EQ(commands.count(LONG(id)), 1u) << id;
  // Ctrl+2 with the focus in the window: 200 %.
  wnd_->SetFocus();
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  MSG msg{wnd_->GetSafeHwnd(), WM_KEYDOWN, WPARAM('2'), 0, 0, {0, 0}};
  EXPECT_TRUE(wnd_->PreTranslateMessage(&msg));
  BYTE none[256] = {};
  SetKeyboardState(none);
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 2.0f);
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

// A file whose format plays goes to the player container in place of the
// image window (the media player for an MP3; the "not supported" text for a
// class no player takes); the unknown extension and the file that is gone
// go to the image window, which comes back after a player. A second load of
// the file the player shows leaves the player as it is.
TEST_F(DXWndPreviewTest, ThePaneShowsPlayableFilesInItsPlayerAndTheOthersInTheImageWindow) {
  engine->SetPlugInManager(nullptr);
  manager.Shutdown();
  const auto playable = [](const char* tag, const char* formatClass, int id, const char* extension) {
    return std::string("<format tag=\"") + tag + "\" class=\"" + formatClass + "\" id=\"" + std::to_string(id) +
           "\" priority=\"0\"><name><n xml:lang=\"en\">" + tag + "</n></name><extensions><ext>" + extension +
           "</ext></extensions><capabilities><c>read</c><c>play</c></capabilities></format>";
  };
  plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG") + playable("MP3", "mp3", 2, ".MP3") +
                    playable("GLB", "model", 3, ".GLB"));
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  engine->SetPlugInManager(&manager);
  dir.Write("pics/song.mp3", "not a song");
  dir.Write("pics/shape.glb", "not a model");
  for (const char16_t* name : {u"song.mp3", u"shape.glb"}) {
    CRKCatFile5 file{CString(name), 0, folder};
    ASSERT_EQ(engine->AddFile(&file), 10001u);
  }

  CViewPaneFileWndContainerPreviewDX pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), CWnd::FromHandle(host_),
                            CViewPaneFileWndContainerPreviewDX::kPaneID));
  ASSERT_NE(pane.GetImageWnd(), nullptr);
  ASSERT_NE(pane.GetPlayerContainer(), nullptr);
  EXPECT_EQ(pane.GetPlayerContainer()->GetName(), CString(u"preview"));
  EXPECT_FALSE(pane.GetImageWnd()->GetCache()->GetCalculateHistogram());
  EXPECT_TRUE(pane.GetImageWnd()->GetCache()->GetUseVisualProxy());
  struct Case {
    const char16_t* name;
    bool played;
    CRKPlayerWndContainer::EPlayer player;
  };
  const Case cases[] = {
      {u"notes.xyz", false, CRKPlayerWndContainer::ePlayerNone},
      {u"song.mp3", true, CRKPlayerWndContainer::ePlayerMCI},
      {u"gone.jpg", false, CRKPlayerWndContainer::ePlayerNone},
      {u"shape.glb", true, CRKPlayerWndContainer::ePlayerNone},
      {u"wide.jpg", false, CRKPlayerWndContainer::ePlayerNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    pane.LoadPreviewFile(Id(c.name), false);
    EXPECT_EQ(pane.GetCurrentFileId(), Id(c.name));
    EXPECT_EQ(pane.IsPlayerShown(), c.played);
    CRKPlayerWndContainer& player = *pane.GetPlayerContainer();
    EXPECT_EQ(player.IsWindowVisible() != FALSE, c.played);
    EXPECT_EQ(player.GetPlayerKind(), c.player);
    EXPECT_EQ(player.GetFileId(), c.played ? Id(c.name) : 0u);
    EXPECT_EQ(pane.GetImageWnd()->IsWindowVisible() != FALSE, !c.played);
    EXPECT_EQ(pane.GetImageWnd()->GetCurrentId(), c.played ? 0u : Id(c.name));
    if (c.played) {
      CRect placed;
      player.GetWindowRect(&placed);
      EXPECT_EQ(placed.Size(), CSize(400, 300));
      // The same file loaded again (the pane resized, the file's thumbnail
      // made) keeps its player window: what plays goes on.
      const HWND shown = player.GetPlayer() ? player.GetPlayer()->m_hWnd : nullptr;
      pane.LoadPreviewFile(Id(c.name), false);
      EXPECT_EQ(player.GetPlayer() ? player.GetPlayer()->m_hWnd : nullptr, shown);
      EXPECT_EQ(player.GetFileId(), Id(c.name));
    }
  }
  pane.LoadPreviewFile(0, false);
  EXPECT_EQ(pane.GetImageWnd()->GetCurrentId(), 0u);
  pane.DestroyWindow();
}

TEST_F(DXWndPreviewTest, AnnotationsAreReadAfterTheImageWhileTheSettingIsOn) {
  const UINT marked = Id(u"wide.jpg"), plain = Id(u"turned.jpg");
  VXAnnoContainer stored(nullptr);
  stored.Properties().ImageSize = Gdiplus::SizeF(1000, 500);
  VXAnnoLayer* persons = stored.AddLayer(u"Persons", nullptr, false);
  auto* face = new VXAnnoRegion(persons);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  persons->AddObject(face, nullptr, true);
  ASSERT_TRUE(engine->AnnoManager().SetContainer(marked, stored, CRKAnnoManager::eUpdateNone, 0, 0));
  MakeWindow();
  struct Case {
    const char* what;
    bool setting;
    UINT file;
    bool loaded;
  };
  const Case cases[] = {
      {"on, a file with annotations", true, marked, true},
      {"on, a file without", true, plain, false},
      {"off", false, marked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setting(CAppSettings::ePrefPreviewShowAnno).SetBool(c.setting);
    ASSERT_TRUE(wnd_->LoadFile(c.file));
    EXPECT_EQ(wnd_->AreAnnotationsLoaded(), c.loaded);
    size_t objects = 0;
    for (const VXAnnoLayer* layer : wnd_->Annotations().Layers()) objects += layer->Objects().size();
    EXPECT_EQ(objects, c.loaded ? 1u : 0u);
  }
  // Switched on while a file is shown, its annotations are read at once.
  Command(CRKDXWndPreview::eCmdToggleAnnotations);
  EXPECT_TRUE(wnd_->AreAnnotationsLoaded());
}

class DXWndPreviewEventsTest : public DXWndPreviewTest {
 protected:
  void SetUp() override {
    DXWndPreviewTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pane_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), CWnd::FromHandle(host_),
                               CViewPaneFileWndContainerPreviewDX::kPaneID));
  }
  void TearDown() override {
    if (pane_.m_hWnd) pane_.DestroyWindow();
    DXWndPreviewTest::TearDown();
  }
  bool InCache(UINT id) {
    CRKDXCacheManager::ItemPtr item;
    CRKDXWndPreview& image = *pane_.GetImageWnd();
    const int answer = image.GetCache()->Lookup(id, &image, item, false);
    if (item && answer == CRKDXCacheManager::eLookupLoaded) item->Unlock();
    return answer != CRKDXCacheManager::eLookupNoItem;
  }
  // Both pictures decoded, wide the one shown; no load waiting.
  void Fill() {
    for (const char16_t* name : {u"turned.jpg", u"wide.jpg"}) {
      pane_.LoadPreviewFile(Id(name), false);
      ASSERT_TRUE(dxcachetest::PumpUntil(
          [&] { return pane_.GetImageWnd()->GetState() == CRKDXWnd::eStateReady; }));
    }
    pane_.KillLoadTimer();
  }
  UINT LoadTimer() {
    plat::ui::WindowTimerStateForTesting state{};
    return plat::ui::WindowTimerForTesting(pane_.m_hWnd, CViewPaneFileWndContainerPreviewDX::kTimerLoad, &state)
               ? state.elapse
               : 0;
  }

  CViewPaneFileWndContainerPreviewDX pane_;
};

TEST_F(DXWndPreviewEventsTest, EventsDropTheFileOrTheCacheAndLoadTheShownFileAgain) {
  const UINT shown = Id(u"wide.jpg"), other = Id(u"turned.jpg");
  struct Case {
    const char* what;
    int type;
    UINT group, code, data1, data2;
    bool ownSender;
    bool shownKept, otherKept;
    UINT timer;  // 0: none
  };
  const Case cases[] = {
      {"another file updated", 15, 10000, 201, other, 0, false, true, false, 0},
      {"the shown file removed", 15, 10000, 205, shown, 0, false, false, true, 100},
      {"the shown file's transforms changed", 15, 10000, 240, shown, 0, false, false, true, 100},
      {"a file in the second parameter", 15, 10000, 1102, 0, other, false, true, false, 0},
      {"the whole cache", 15, 10000, 820, 0, 0, false, false, false, 100},
      {"annotations of the shown file", 15, 520, 2, 1, shown, false, false, true, 100},
      {"annotations the pane changed itself", 15, 520, 2, 1, shown, true, true, true, 0},
      {"another group", 15, 9999, 201, shown, 0, false, true, true, 0},
      {"type 45", 45, 0, 0, 0, 0, false, false, false, 0},
      {"type 46", 46, 0, 0, 0, 0, false, false, false, 0},
      {"protected files shown", 65, 0, 0, 0, 0, false, true, true, 500},
      {"settings changed: the pane reloads", 3, 0, 0, 0, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Fill());
    ASSERT_TRUE(InCache(shown) && InCache(other));
    VXEvent engineEvent(SEventID{c.group, c.code}, c.data1, c.data2, nullptr, nullptr,
                        c.ownSender ? static_cast<void*>(&pane_) : nullptr, 0, 0);
    pane_.OnAppEvent(SAppEvent(c.type, nullptr, 0, 0, nullptr, nullptr, &engineEvent));
    EXPECT_EQ(InCache(shown), c.shownKept);
    EXPECT_EQ(InCache(other), c.otherKept);
    EXPECT_EQ(LoadTimer(), c.timer);
    pane_.KillLoadTimer();
  }
}

// Red, green, blue of a pixel of the image window's surface.
std::array<int, 3> DXWndPreviewPixel(HWND window, int x, int y) {
  std::array<int, 3> rgb{-1, -1, -1};
  plat::gdi::ShowWindowPixels(window, [&](const BYTE* bits, int width, int height, int stride) {
    if (!bits || x >= width || y >= height) return;
    const BYTE* p = bits + size_t(y) * stride + size_t(x) * 4;
    rgb = {p[2], p[1], p[0]};
  });
  return rgb;
}

// (Creation's own timer of a second gives way to the size that follows it.)
TEST_F(DXWndPreviewEventsTest, ASizeLaysOutAndLoadsHalfASecondLater) {
  EXPECT_NE(LoadTimer(), 0u);
  pane_.KillLoadTimer();
  pane_.MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(LoadTimer(), CViewPaneFileWndContainerPreviewDX::kLoadAfterSize);
  CRect image;
  pane_.GetImageWnd()->GetClientRect(&image);
  EXPECT_EQ(image.Size(), CSize(300, 200));
  EXPECT_EQ(pane_.GetNavigationRects().next.right, 300);
}

TEST_F(DXWndPreviewEventsTest, TheOverlayGreysTheSideTheMouseIsOnAndLeavesTheOther) {
  pane_.LoadPreviewFile(Id(u"wide.jpg"), false);
  CRKDXWndPreview& image = *pane_.GetImageWnd();
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image.GetState() == CRKDXWnd::eStateReady; }));
  // The fitted picture fills the width; its lower half is red on the left
  // and blue on the right.
  const HWND hwnd = image.GetSafeHwnd();
  const int y = 220, left = 3, right = 396;
  const auto paintedWith = [&](auto&& condition) {
    return dxcachetest::PumpUntil([&] {
      image.Invalidate(FALSE);
      image.UpdateWindow();
      return condition(DXWndPreviewPixel(hwnd, left, y), DXWndPreviewPixel(hwnd, right, y));
    });
  };
  SetCursorPos(200, 150);
  EXPECT_TRUE(paintedWith([](auto l, auto r) { return l[0] > 180 && l[1] < 40 && r[2] > 170 && r[0] < 40; }));
  EXPECT_FALSE(pane_.IsHot());
  // Over the previous area: the red turns towards grey there, the blue stays.
  SetCursorPos(left, y);
  EXPECT_TRUE(paintedWith([](auto l, auto r) { return l[1] > 40 && l[0] < 200 && r[2] > 170 && r[1] < 40; }));
  EXPECT_TRUE(pane_.IsHot());
  // A double click there is the overlay's; in the middle the image's.
  image.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(left, y));
  EXPECT_TRUE(image.GetFit());
  image.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 150));
  EXPECT_FALSE(image.GetFit());
  image.SetFit(true);
  // Switched off, the overlay goes.
  pane_.SetNavigation(false);
  EXPECT_TRUE(paintedWith([](auto l, auto) { return l[0] > 180 && l[1] < 40; }));
}

TEST_F(DXWndPreviewEventsTest, AProtectedFileShowsTheLockUntilProtectedFilesAreShown) {
  const UINT locked = Id(u"wide.jpg");
  ASSERT_TRUE(engine->CollectionManager().SetProtection({locked}, true, false));
  app_.SetProtectedFilesShown(false);
  pane_.SetNavigation(false);
  pane_.LoadPreviewFile(locked, false);
  CRKDXWndPreview& image = *pane_.GetImageWnd();
  const HWND hwnd = image.GetSafeHwnd();
  const auto centre = [&](auto&& condition) {
    return dxcachetest::PumpUntil([&] {
      image.Invalidate(FALSE);
      image.UpdateWindow();
      return condition(DXWndPreviewPixel(hwnd, 200, 150));
    });
  };
  EXPECT_TRUE(centre([](auto p) { return p[1] == 200 && p[0] == 0 && p[2] == 0; }));
  EXPECT_EQ(image.GetState(), CRKDXWnd::eStateProtected);
  // Shown, the picture itself is there and the lock gone.
  app_.SetProtectedFilesShown(true);
  pane_.LoadPreviewFile(locked, false);
  EXPECT_TRUE(centre([](auto p) { return p[1] != 200 && p[2] > 150; }));
}

}  // namespace
