// The viewer window over pictures the test writes and catalogues, on the
// offscreen platform, as a top-level window of its own, with a settings
// store in the test's folder. Covered: the option record's round trip
// through the store with each container under its own key, a hidden status
// bar in full screen staying shown in window mode, the Delete-key action
// of container 0 in every mode, out-of-range stored values read as their
// defaults, the strip command's cycle and the check marks; the file set
// (duplicates once, the focus current, an empty set closing the viewer);
// the removal of a file through the engine's event; the monitor change
// emptying the viewer's cache once and showing the current file again.
#include <gtest/gtest.h>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "testsupport/PictureFiles.h"
#include "ui/Monitors.h"
#include "ui/XTPStatusBar.h"
#include "ui/WinUser.h"

namespace {

using VProps = CRKViewerWnd::CProperties;

// The owner's notices, in order.
class ViewerOwner : public CWnd {
 public:
  // The wParam of each owner message, in the order of arrival; a test clears it before a step
  // whose notices it wants to compare exactly.
  std::vector<WPARAM> codes;

 protected:
  // The notice is recorded first and then still passed to the base, so the window treats it as it
  // would without the recording.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKViewerWnd::OwnerMessage()) codes.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Each test gets its own engine, settings store and four catalogued pictures, and makes its viewer
// itself through Make. Nothing is shared between tests except the process-wide store instance and
// the monitor layout, and TearDown puts both back.
class ViewerWndTest : public dxcachetest::DXCacheFiles {
 protected:
  // The order matters: the monitors are set before the GUI starts, the store is open before a
  // viewer could load options from it, and the engine is lent only after the base's SetUp, which
  // provides it. The second monitor begins at x 1920, directly right of the first.
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0;1280x1024+1920+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    app_.LendEngineForTesting(engine.get());
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg"}) ids_.push_back(AddPicture(name));
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  }
  // Runs against the order of SetUp. The viewer goes first, while its owner window, the engine and
  // the open store are all still there, and the application lets go of the engine before the
  // base's TearDown.
  void TearDown() override {
    viewer_.reset();
    if (owner_.m_hWnd) owner_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
    plat::ui::SetMonitorsForTesting(nullptr);
  }
  // Writes the picture under pics, catalogues it in the test's folder and returns its catalogue
  // id. The checks are EXPECT because gtest's ASSERT returns without a value and so can't stand in
  // a function that returns one.
  UINT AddPicture(const char16_t* name) {
    EXPECT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + std::u16string(name)), 64, 48,
                                         dxcachetest::Quarters(64, 48), plat::img::kFormatJPEG));
    CRKCatFile5 catFile(CString(name), 0, folder);
    EXPECT_EQ(engine->AddFile(&catFile), 10001u);
    return Id(name);
  }
  // A popup viewer owned by the test's window, as the database view makes
  // it for window mode.
  CRKViewerWnd& Make() {
    // The window is made with an empty rectangle and not visible; the tests call SetDisplayMode
    // next, which gives it its place. An earlier viewer would be destroyed only after the new
    // object is constructed.
    viewer_ = std::make_unique<CRKViewerWnd>();
    EXPECT_TRUE(viewer_->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), &owner_, 101));
    return *viewer_;
  }
  // Sent, not posted: the handler has finished when this returns, so a test may check the result
  // on the next line.
  void Command(UINT id) { viewer_->SendMessage(WM_COMMAND, id, 0); }

  COrvidaApp app_;
  ViewerOwner owner_;
  // Declared after the owner and the application, so it's also destroyed before them.
  std::unique_ptr<CRKViewerWnd> viewer_;
  // Catalogue ids in the order a, b, c, d; tests index it by that order.
  std::vector<UINT> ids_;
};

// Every value written here differs from what a fresh record holds where the test goes on to
// compare it, so a load that did nothing would be noticed.
TEST_F(ViewerWndTest, BothContainersGoThroughTheStoreUnderTheirKeysAndComeBack) {
  VProps written;
  written.SetInt(VProps::eDeleteActionShift, 2);
  written.VXPGetProperty(VProps::eBackground)->SetColor(0x102030);
  // The mode index decides which mode's key the second container is stored under, here that of
  // mode 0.
  written.SetInt(VProps::eModeIndex, 0);
  written.SetInt(VProps::eGridLayout, 7);
  written.VXPGetProperty(VProps::eZoom)->SetReal(2.5);
  written.VXPGetProperty(VProps::eCategoryPaneSize)->SetSize(CSize(320, 40));
  written.SetBool(VProps::eStatusBar, false);
  written.SetBool(VProps::eMaximizeOnHold, true);
  CRKViewerWnd::StoreViewerProperties(written);
  VXSettingsStore& store = *VXSettingsStore::Instance();
  EXPECT_TRUE(store.HasU(CRKViewerWnd::kGlobalPropertiesKey));
  EXPECT_TRUE(store.HasUM(CRKViewerWnd::ModePropertiesKey(0)));
  // Storing touches the key of the record's own mode only. The last part of the test relies on
  // nothing being stored for mode 1.
  EXPECT_FALSE(store.HasUM(CRKViewerWnd::ModePropertiesKey(1)));

  VProps read;
  // Has to be set before the load, which otherwise looks under the key of the default mode and
  // misses the values written above.
  read.SetInt(VProps::eModeIndex, 0);
  CRKViewerWnd::LoadViewerProperties(read);
  for (const int id : {int(VProps::eDeleteActionShift), int(VProps::eGridLayout), int(VProps::eModeIndex)})
    EXPECT_EQ(read.Int(id), written.Int(id)) << id;
  EXPECT_EQ(read.VXPGetProperty(VProps::eBackground)->GetColor(), 0x102030u);
  EXPECT_DOUBLE_EQ(read.Real(VProps::eZoom), 2.5);
  EXPECT_EQ(read.VXPGetProperty(VProps::eCategoryPaneSize)->GetSize(), CSize(320, 40));
  EXPECT_FALSE(read.Bool(VProps::eStatusBar));
  EXPECT_FALSE(read.Bool(VProps::eMaximizeOnHold)) << "never read as on";

  // Another mode's key holds only its own defaults; container 0 is shared.
  VProps other;
  // The mode index is left at its default here. The shared Delete-key action 2 comes back, while
  // the status bar and the grid layout are not the false and 7 stored for mode 0.
  CRKViewerWnd::LoadViewerProperties(other);
  EXPECT_EQ(other.Int(VProps::eDeleteActionShift), 2);
  EXPECT_TRUE(other.Bool(VProps::eStatusBar));
  EXPECT_EQ(other.Int(VProps::eGridLayout), 0);
}

TEST_F(ViewerWndTest, StoredValuesOutsideTheirRangesReadAsTheirDefaults) {
  struct Case {
    int id;
    double stored;
    double expected;
  };
  // The rows sit on both sides of a limit where they can: grid layout 10 is kept and 11 falls back
  // to 0, zoom 3.0 is kept while 40.0 and -1.0 become 0. A bad value isn't clamped to the nearest
  // limit: Delete action 99 and -2 both read as 2.
  const Case cases[] = {
      {VProps::eZoom, 40.0, 0.0},      {VProps::eZoom, -1.0, 0.0},       {VProps::eZoom, 3.0, 3.0},
      {VProps::eGridLayout, 11, 0},    {VProps::eGridLayout, 10, 10},    {VProps::eGridMode, 3, 0},
      {VProps::eModeIndex, 9, 1},      {VProps::eDeleteAction, 99, 2},   {VProps::eDeleteAction, -2, 2},
  };
  for (const Case& c : cases) {
    VProps written;
    written.SetInt(VProps::eModeIndex, 0);
    VXProperty& property = *written.VXPGetProperty(c.id);
    // Of the options in the table the zoom alone is a real number; the others are integers,
    // carried as double so that one table serves both.
    if (c.id == VProps::eZoom)
      property.SetReal(c.stored);
    else
      property.SetInt(static_cast<__int64>(c.stored));
    // Written past the record, as a damaged or older store holds it.
    VXSettingsStore& store = *VXSettingsStore::Instance();
    // Both containers are written since a row's option may belong to either. The mode key is given
    // as 0 outright and not taken from the record, because one row stores 9 as the mode index.
    ASSERT_TRUE(store.SetU(CRKViewerWnd::kGlobalPropertiesKey, *written.VXPGetPropertyContainer(VProps::eGlobal)));
    ASSERT_TRUE(store.SetUM(CRKViewerWnd::ModePropertiesKey(0), *written.VXPGetPropertyContainer(VProps::eMode)));
    VProps read;
    read.SetInt(VProps::eModeIndex, 0);
    CRKViewerWnd::LoadViewerProperties(read);
    const double got = c.id == VProps::eZoom ? read.Real(c.id) : double(read.Int(c.id));
    EXPECT_DOUBLE_EQ(got, c.expected) << c.id << " stored " << c.stored;
  }
}

TEST_F(ViewerWndTest, AFreshViewerHasTheDefaultsAndAStatusBarHiddenInFullScreenStaysInWindowMode) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  // A fresh installation: one picture at fit, status bar, panes hidden, the strip below but hidden.
  VProps& p = viewer.GetProperties();
  EXPECT_TRUE(p.Bool(VProps::eStatusBar));
  EXPECT_EQ(p.Int(VProps::eStripPane), 16) << "below; shown only once its command asks";
  for (const int pane : {int(VProps::eCategoryPane), int(VProps::eFavouritesPane), int(VProps::eAnnotationPane)})
    EXPECT_TRUE(p.Int(pane) & VProps::kHidden) << pane;
  // A zoom of 0 stands for fit, which the image window's own flag confirms below.
  EXPECT_DOUBLE_EQ(p.Real(VProps::eZoom), 0.0);
  ASSERT_EQ(viewer.GetImageWnds().size(), 1u);
  EXPECT_TRUE(viewer.GetImageWnds().front()->GetFit());
  EXPECT_EQ(viewer.GetImageWnds().front()->GetDlgCtrlID(), 1015) << "ids are taken from the pool's end";
  CRect window;
  viewer.GetWindowRect(&window);
  // On the first monitor of 1920 by 1080 this gives 1920 - 100 = 1820 for the right edge and 1080
  // - 100 = 980 for the bottom.
  EXPECT_EQ(window, CRect(100, 100, 1820, 980)) << "no stored placement: the desktop less 100 on each side";
  ASSERT_NE(viewer.GetStatusBar(), nullptr);
  EXPECT_TRUE(viewer.GetStatusBar()->IsWindowVisible());

  viewer.SetDisplayMode(CRKViewerWnd::eModeFullScreen, false);
  // Toggles the bar for full screen alone; the switches of mode further down depend on this change
  // being kept with that mode.
  Command(CRKViewerWnd::eCmdShowStatusBar);
  EXPECT_FALSE(viewer.GetStatusBar()->IsWindowVisible());
  CRect client, strip;
  viewer.GetClientRect(&client);
  // GetWindowRect answers in screen coordinates, so the strip is converted before it's compared
  // with the client area.
  viewer.GetPanel(CRKViewerWnd::kStripPanel)->GetWindowRect(&strip);
  viewer.ScreenToClient(&strip);
  EXPECT_EQ(strip.bottom, client.bottom) << "the strip below";
  EXPECT_EQ(viewer.GetGridRect(), CRect(client.left, client.top, client.right, strip.top))
      << "the picture takes the rest of the screen";
  // The Delete-key action is the same in every mode.
  p.SetInt(VProps::eDeleteActionCtrl, 2);

  // The switch reloads the same record in place, so the reference p stays good. The bar comes back
  // from window mode's options, while the Delete action set just before must survive both this
  // switch and the next.
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  EXPECT_TRUE(p.Bool(VProps::eStatusBar));
  EXPECT_TRUE(viewer.GetStatusBar()->IsWindowVisible());
  EXPECT_EQ(p.Int(VProps::eDeleteActionCtrl), 2);
  viewer.SetDisplayMode(CRKViewerWnd::eModeFullScreen, false);
  EXPECT_FALSE(p.Bool(VProps::eStatusBar)) << "full screen's own, read back";
  EXPECT_EQ(p.Int(VProps::eDeleteActionCtrl), 2);
}

TEST_F(ViewerWndTest, TheStripCommandCyclesItsPlacesAndTheChecksFollowTheOptions) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, true);
  VProps& p = viewer.GetProperties();
  // Starting hidden at 16, the first command only shows the strip where it is; later ones move it.
  p.SetInt(VProps::eStripPane, 16 | VProps::kHidden);
  p.SetBool(VProps::eGridOnly, true);
  // The last step hides the strip but keeps its side, 2. The check mark follows the low bit, which
  // the test takes as the hidden flag: 8 is checked, 2 with the flag is not.
  const __int64 places[] = {16, 4, 8, 2, 2 | VProps::kHidden};
  for (const __int64 place : places) {
    Command(CRKViewerWnd::eCmdShowStrip);
    EXPECT_EQ(p.Int(VProps::eStripPane), place);
    EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdShowStrip).checked, (place & 1) ? 0 : 1) << place;
  }
  EXPECT_FALSE(p.Bool(VProps::eGridOnly)) << "showing a pane leaves grid-only";

  struct Case {
    UINT command;
    int id;
    __int64 after;
    int checked;
  };
  // The rows run in order on one viewer, each starting from what the row before left: the grid
  // command steps 0, 1, 2 and back to 0. Grid-only comes last, since showing a pane would turn it
  // off and the status bar check at the end needs it on.
  const Case cases[] = {
      {CRKViewerWnd::eCmdShowGrid, VProps::eGridMode, 1, -1},
      {CRKViewerWnd::eCmdShowGrid, VProps::eGridMode, 2, -1},
      {CRKViewerWnd::eCmdShowGrid, VProps::eGridMode, 0, -1},
      {CRKViewerWnd::eCmdShowGrid10, VProps::eGridMode, 2, 1},
      {CRKViewerWnd::eCmdShowFileName, VProps::eFileNameGadget, 0x20080, 1},
      {CRKViewerWnd::eCmdShowFileName, VProps::eFileNameGadget, 0x00081, 0},
      {CRKViewerWnd::eCmdShowFileName, VProps::eFileNameGadget, 0x10080, 1},
      {CRKViewerWnd::eCmdShowHistogram, VProps::eHistogramGadget, 2, 1},
      {CRKViewerWnd::eCmdShowVisualProxy, VProps::eAnnotationPane, 5, -1},
      {CRKViewerWnd::eCmdShowGridOnly, VProps::eGridOnly, 1, 1},
  };
  for (const Case& c : cases) {
    Command(c.command);
    EXPECT_EQ(p.Int(c.id), c.after) << c.command;
    // A row with -1 leaves the check mark untested.
    if (c.checked >= 0) EXPECT_EQ(apptest::UpdateCommand(viewer, c.command).checked, c.checked) << c.command;
  }
  EXPECT_TRUE(p.Bool(VProps::eVisualProxy));
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdShowClipping).enabled, 0);
  // Grid-only: no status bar.
  ASSERT_NE(viewer.GetStatusBar(), nullptr);
  EXPECT_FALSE(viewer.GetStatusBar()->IsWindowVisible());
}

TEST_F(ViewerWndTest, ASetShowsEachFileOnceWithTheFocusCurrentAndAnEmptySetCloses) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  const UINT a = ids_[0], b = ids_[1], c = ids_[2];
  const int order[2] = {3, 44};
  // The second a is dropped and the first keeps its place, so four ids become a, b, c and the
  // focus c lands at index 2.
  viewer.SetFiles({a, b, a, c}, c, order);
  EXPECT_EQ(viewer.GetFiles(), (std::vector<UINT>{a, b, c}));
  EXPECT_EQ(viewer.GetCurrentFileId(), c);
  EXPECT_EQ(viewer.GetCurrentIndex(), 2);
  EXPECT_EQ(viewer.GetOrderKey()[1], 44);
  ASSERT_EQ(viewer.GetReceivedOrder().size(), 3u);
  EXPECT_EQ(viewer.GetReceivedOrder()[2].fileId, c) << "as it was received";
  // Compared as a whole, so a further flag on the record would fail too.
  EXPECT_EQ(viewer.GetFileRecords()[2].flags, DWORD(CRKViewerWnd::SViewerFile::eInSet | CRKViewerWnd::SViewerFile::eCurrent));
  EXPECT_EQ(viewer.GetImageWnds().front()->GetCurrentId(), c);
  EXPECT_EQ(viewer.FindImageWnd(c), 0u);
  // With one image window, the index 1 is the count of windows and means not found.
  EXPECT_EQ(viewer.FindImageWnd(a), 1u) << "shown by none";
  ASSERT_FALSE(owner_.codes.empty());
  EXPECT_EQ(owner_.codes.back(), WPARAM(CRKViewerWnd::eMsgCurrentFile));

  owner_.codes.clear();
  viewer.SetFiles({}, 0, nullptr);
  // The window closes through the message loop, hence the pumping. The viewer object outlives its
  // window, so the reference may still be read.
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return !viewer.m_hWnd; })) << "closed";
  // The whole list is compared: emptying the set sends the closing notice once and no notice of a
  // current file.
  EXPECT_EQ(owner_.codes, (std::vector<WPARAM>{CRKViewerWnd::eMsgWindowClosed}));
}

TEST_F(ViewerWndTest, RemovingTheCurrentFileMakesAnotherCurrentAndRemovingAnotherKeepsIt) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  viewer.SetFiles(ids_, ids_[1], nullptr);
  struct Case {
    UINT removed;
    UINT current;
  };
  // Removing d leaves b current; removing b passes on to its successor c; removing c, by then the
  // last in the list, falls back to a.
  const Case cases[] = {{ids_[3], ids_[1]}, {ids_[1], ids_[2]}, {ids_[2], ids_[0]}};
  for (const Case& c : cases) {
    // The file leaves the catalogue before the viewer hears of it, and the test hands over the
    // event itself instead of waiting for the engine's queue.
    ASSERT_EQ(engine->RemoveFile(c.removed, true, true), 10001u);
    VXEvent event({CRKEngine5::kEventGroup, CRKEngine5::eEventFileRemoved}, c.removed, 0, nullptr, nullptr, nullptr, 0, 0);
    viewer.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    EXPECT_EQ(viewer.GetCurrentFileId(), c.current) << c.removed;
    const std::vector<UINT> files = viewer.GetFiles();
    EXPECT_EQ(std::count(files.begin(), files.end(), c.removed), 0);
    EXPECT_EQ(viewer.GetImageWnds().front()->GetCurrentId(), c.current);
  }
}

// The picture takes the focus as the viewer opens, and the user steps on
// at once: the step stays, on a busy machine too (where the focus's pick
// came due after the step and took the viewer back to the first file).
TEST_F(ViewerWndTest, AStepMadeAsThePictureTakesTheFocusStays) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  viewer.SetFiles(ids_, ids_[0], nullptr);
  viewer.GetImageWnds().front()->SetFocus();
  // No messages are pumped between the focus and the step, so a pick started by the focus is still
  // waiting when the step is made.
  Command(CRKViewerWnd::eCmdNavNext);
  ASSERT_EQ(viewer.GetCurrentFileId(), ids_[1]);
  const auto pickDue = [&] {
    plat::ui::WindowTimerStateForTesting timer{};
    return plat::ui::WindowTimerForTesting(viewer.m_hWnd, CRKViewerWnd::eTimerPendingFile, &timer);
  };
  // Once the timer is gone a late pick would have acted, and only then do the checks below mean
  // something.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !pickDue(); }));
  EXPECT_EQ(viewer.GetCurrentFileId(), ids_[1]);
  EXPECT_EQ(viewer.GetImageWnds().front()->GetCurrentId(), ids_[1]);
}

TEST_F(ViewerWndTest, MovingOntoTheSecondMonitorEmptiesTheCacheOnceAndShowsTheCurrentFileAgain) {
  CRKViewerWnd& viewer = Make();
  viewer.SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  viewer.SetFiles(ids_, ids_[2], nullptr);
  // Lies wholly on the first monitor. Waiting for the timer that follows lets the effects of
  // opening and placing the window settle before the counts are taken.
  viewer.MoveWindow(CRect(100, 100, 900, 700));
  const auto clears = [&] {
    CRKDXCacheManager::SCacheStats stats;
    viewer.GetCache()->GetStats(stats);
    return stats.clears;
  };
  const auto timerSet = [&] {
    plat::ui::WindowTimerStateForTesting timer{};
    return plat::ui::WindowTimerForTesting(viewer.m_hWnd, CRKViewerWnd::eTimerMonitor, &timer);
  };
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !timerSet(); }));
  const UINT before = clears();
  const int reloads = viewer.GetMonitorReloadsForTesting();

  // Moves and stays within x 0 to 1920, so the timer runs out without a reload.
  viewer.MoveWindow(CRect(300, 200, 1100, 800));
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !timerSet(); }));
  EXPECT_EQ(clears(), before) << "within one monitor";
  EXPECT_EQ(viewer.GetMonitorReloadsForTesting(), reloads);

  // From x 2000 to 2800 the window is wholly on the second monitor, which spans 1920 to 3200. The
  // timer is checked before pumping, while it can't yet have been handled.
  viewer.MoveWindow(CRect(2000, 100, 2800, 700));
  EXPECT_TRUE(timerSet()) << "a move sets the 200 ms timer";
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !timerSet(); }));
  EXPECT_EQ(clears(), before + 1) << "onto the second monitor";
  EXPECT_EQ(viewer.GetMonitorReloadsForTesting(), reloads + 1);
  EXPECT_EQ(viewer.GetCurrentFileId(), ids_[2]);
  EXPECT_EQ(viewer.GetImageWnds().front()->GetCurrentId(), ids_[2]);
}

}  // namespace
