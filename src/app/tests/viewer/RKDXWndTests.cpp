// The display image window over files the test writes, as a child of 800 x
// 600 in a host window that logs its "CRKDXWndMsg" notices, on the offscreen
// platform: fit and zoom, panning, the temporary 100 % view, keys, the
// display states with the frame's pixels, preloading, and lost devices.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "gdi/D3D11.h"
#include "gdi/WindowPaint.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKDXWnd.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "win32/Sync.h"

namespace {

using dxcachetest::PumpUntil;
using WndCache = CRKDXCacheManager;

// The host's log: wParam of every "CRKDXWndMsg", sent or posted.
struct HostLog {
  static std::vector<WPARAM>& Codes() {
    static std::vector<WPARAM> codes;
    return codes;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CRKDXWnd::Message()) Codes().push_back(wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

// A pixel of the window's surface as the widget shows it: red, green, blue.
struct Rgb {
  int r = -1, g = -1, b = -1;
};

void SetKeys(std::initializer_list<int> down) {
  BYTE keys[256] = {};
  for (const int key : down) keys[key] = 0x80;
  SetKeyboardState(keys);
}

class DXWndTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table",
             "<string_group><str resid=\"VXR_DXWND_LOADING\"><s xml:lang=\"x-default\">Loading the picture</s></str>"
             "<str resid=\"VXR_DXWND_ERROR\"><s xml:lang=\"x-default\">The picture failed</s></str>"
             "<str resid=\"VXR_DXWND_OFFLINE\"><s xml:lang=\"x-default\">The picture is offline</s></str>"
             "</string_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false));
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    app_.LendEngineForTesting(engine.get());
    app_.SetProtectedFilesShown(false);
    small_ = AddPicture(u"small.jpg", 400, 300);
    large_ = AddPicture(u"large.jpg", 4000, 3000);
    host_ = testsupport::MakeTestWindow(0, 0, 800, 600, nullptr, &HostLog::Proc, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(host_);
    HostLog::Codes().clear();
  }
  void TearDown() override {
    SetKeys({});
    if (wnd_) {
      if (wnd_->GetSafeHwnd()) wnd_->DestroyWindow();
      wnd_.reset();
    }
    if (host_) DestroyWindow(host_);
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
  }

  UINT AddPicture(const char16_t* name, int width, int height) {
    EXPECT_TRUE(dxcachetest::SaveQuarters(dir, name, width, height));
    CRKCatFile5 catFile(CString(name), 0, folder);
    EXPECT_EQ(engine->AddFile(&catFile), 10001u);
    return Id(name);
  }

  // The window over the host's whole client area (made after any setting it reads).
  void MakeWindow() {
    wnd_ = std::make_unique<CRKDXWnd>();
    ASSERT_TRUE(wnd_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), CWnd::FromHandle(host_),
                               1));
  }
  // LoadFile, then the load's end.
  void Show(UINT id, int state = CRKDXWnd::eStateReady) {
    ASSERT_TRUE(wnd_->LoadFile(id));
    ASSERT_TRUE(PumpUntil([&] { return wnd_->GetState() == state; })) << "state " << wnd_->GetState();
  }
  Rgb Pixel(int x, int y) {
    Rgb rgb;
    plat::gdi::ShowWindowPixels(wnd_->GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      if (!bits || x >= width || y >= height) return;
      const BYTE* p = bits + size_t(y) * stride + size_t(x) * 4;
      rgb = {p[2], p[1], p[0]};
    });
    return rgb;
  }
  // Whether any pixel in the band of rows is bright (white text on the dark background).
  bool BrightIn(int top, int bottom) {
    bool bright = false;
    plat::gdi::ShowWindowPixels(wnd_->GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      for (int y = top; bits && y < std::min(bottom, height) && !bright; ++y)
        for (int x = 0; x < width && !bright; ++x) bright = bits[size_t(y) * stride + size_t(x) * 4 + 1] > 60;
    });
    return bright;
  }
  // Paints now and waits for the pixel condition.
  template <typename Condition>
  bool Drawn(Condition&& condition) {
    return PumpUntil([&] {
      wnd_->Invalidate(FALSE);
      wnd_->UpdateWindow();
      return condition();
    });
  }
  static bool IsBackground(const Rgb& p) { return p.r == 0 && p.g == 0 && p.b <= 4; }
  static bool IsRed(const Rgb& p) { return p.r > 180 && p.g < 60 && p.b < 60; }
  static bool IsBlue(const Rgb& p) { return p.b > 170 && p.r < 60 && p.g < 60; }
  bool HostGot(std::vector<WPARAM> codes) {
    return PumpUntil([&] {
      const auto& seen = HostLog::Codes();
      return std::search(seen.begin(), seen.end(), codes.begin(), codes.end()) != seen.end();
    });
  }
  void Press(UINT message, int x, int y, UINT flags = MK_LBUTTON) {
    wnd_->SendMessage(message, flags, MAKELPARAM(x, y));
  }

  COrvidaApp app_;
  HWND host_ = nullptr;
  std::unique_ptr<CRKDXWnd> wnd_;
  UINT small_ = 0, large_ = 0;
};

TEST_F(DXWndTest, FitNeverEnlargesAndCentresTheImage) {
  MakeWindow();
  EXPECT_TRUE(wnd_->GetFit());
  EXPECT_EQ(wnd_->GetPreloadCount(), 5u);
  struct Case {
    UINT id;
    float zoom, originX, originY;
  };
  for (const Case& c : {Case{small_, 1.0f, 200, 150}, Case{large_, 0.2f, 0, 0}, Case{Id(u"wide.jpg"), 0.8f, 0, 100}}) {
    SCOPED_TRACE(c.id);
    Show(c.id);
    EXPECT_FLOAT_EQ(wnd_->GetZoom(), c.zoom);
    EXPECT_FLOAT_EQ(wnd_->GetOrigin().x, c.originX);
    EXPECT_FLOAT_EQ(wnd_->GetOrigin().y, c.originY);
    EXPECT_EQ(wnd_->GetPan(), CPoint(0, 0));
  }
  // The small image on the screen: the background around it, its red lower
  // left quarter and blue right half where the origin puts them.
  Show(small_);
  ASSERT_TRUE(Drawn([&] { return IsRed(Pixel(250, 400)); }));
  EXPECT_TRUE(IsBlue(Pixel(550, 300)));
  EXPECT_TRUE(IsBackground(Pixel(100, 300)));
  EXPECT_TRUE(IsBackground(Pixel(400, 100)));
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyLoaded}));
}

// A shown picture at a new size is drafted at once, where the fine frame
// puts it, and drawn finely once the size has held; a picture's first
// frame, and one at a size held since, is never a draft.
TEST_F(DXWndTest, AResizedPictureIsDraftedAtOnceAndDrawnFinelyOnceTheSizeHolds) {
  MakeWindow();
  Show(large_);
  EXPECT_FALSE(wnd_->IsDraftFrame()) << "the first frame";
  for (const CSize size : {CSize(600, 450), CSize(400, 300)}) {
    SCOPED_TRACE(size.cx);
    wnd_->MoveWindow(0, 0, size.cx, size.cy);
    EXPECT_TRUE(wnd_->IsDraftFrame());
    EXPECT_TRUE(IsRed(Pixel(size.cx / 4, size.cy * 3 / 4))) << "drawn at the new size at once";
    EXPECT_TRUE(IsBlue(Pixel(size.cx * 3 / 4, size.cy / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !wnd_->IsDraftFrame(); }));
    ASSERT_TRUE(Drawn([&] { return IsRed(Pixel(size.cx / 4, size.cy * 3 / 4)); }));
    EXPECT_TRUE(IsBlue(Pixel(size.cx * 3 / 4, size.cy / 2)));
  }
  Show(small_);
  EXPECT_FALSE(wnd_->IsDraftFrame());
}

TEST_F(DXWndTest, ZoomIsLimitedAndKeepsThePointUnderTheMouse) {
  MakeWindow();
  Show(large_);
  struct Case {
    float asked, zoom;
  };
  for (const Case& c : {Case{9.0f, 8.0f}, Case{0.05f, 0.1f}, Case{0.5f, 0.5f}}) {
    wnd_->SetFit(true);
    ASSERT_TRUE(wnd_->GetFit());
    wnd_->SetZoom(c.asked, nullptr);
    EXPECT_FLOAT_EQ(wnd_->GetZoom(), c.zoom) << c.asked;
    EXPECT_FALSE(wnd_->GetFit());
  }
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyZoom}));
  // From fit (0.2) to 1.0 about (100, 80): image point (500, 400) stays there.
  wnd_->SetFit(true);
  const CPoint mouse(100, 80);
  wnd_->SetZoom(1.0f, &mouse);
  EXPECT_EQ(wnd_->GetPan(), CPoint(400, 320));
  // The snap points: crossing one lands on it; otherwise two decimals, rounded down.
  EXPECT_FLOAT_EQ(wnd_->SnapZoom(0.98f, 1.08f), 1.0f);
  EXPECT_FLOAT_EQ(wnd_->SnapZoom(0.6f, 0.4f), 0.5f);
  EXPECT_FLOAT_EQ(wnd_->SnapZoom(1.1f, 1.207f), 1.2f);
  // Ctrl+wheel from 0.98 away from the user gives 1.0, not 1.08; towards the
  // user steps down; without Ctrl the wheel asks for the previous or next file.
  wnd_->SetZoom(0.98f, nullptr);
  POINT screen{400, 300};
  ClientToScreen(wnd_->GetSafeHwnd(), &screen);
  wnd_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), MAKELPARAM(screen.x, screen.y));
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 1.0f);
  wnd_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-120)), MAKELPARAM(screen.x, screen.y));
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 0.9f);
  HostLog::Codes().clear();
  wnd_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  wnd_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(screen.x, screen.y));
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyPrevious, CRKDXWnd::eNotifyNext}));
}

TEST_F(DXWndTest, ADragPansWithinTheZoomedImageAndShiftPansFiveTimesAsFar) {
  MakeWindow();
  Show(large_);
  wnd_->SetZoom(1.0f, nullptr);
  wnd_->SetScrollPos(CPoint(1000, 1000));
  ASSERT_EQ(wnd_->GetPan(), CPoint(1000, 1000));
  struct Case {
    std::initializer_list<int> keys;
    int dx, dy;
    CPoint pan;
  };
  const Case cases[] = {
      {{VK_LBUTTON}, -10, -20, CPoint(1010, 1020)},
      {{VK_LBUTTON, VK_SHIFT}, -10, -20, CPoint(1060, 1120)},
      {{VK_LBUTTON, VK_SHIFT}, 400, 400, CPoint(0, 0)},          // never below 0
      {{VK_LBUTTON, VK_SHIFT}, -800, -600, CPoint(3200, 2400)},  // never beyond the zoomed image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    SetKeys(c.keys);
    Press(WM_LBUTTONDOWN, 400, 300);
    ASSERT_TRUE(wnd_->IsDragging());
    Press(WM_MOUSEMOVE, 400 + c.dx, 300 + c.dy);
    EXPECT_EQ(wnd_->GetPan(), c.pan);
    SetKeys({});
    Press(WM_LBUTTONUP, 400 + c.dx, 300 + c.dy, 0);
    EXPECT_FALSE(wnd_->IsDragging());
  }
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyButtonHeld}));
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyPan}));
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyButtonUp}));
}

TEST_F(DXWndTest, TheTemporaryActualSizeLastsWhileTheButtonIsHeld) {
  MakeWindow();
  Show(Id(u"wide.jpg"));
  ASSERT_FLOAT_EQ(wnd_->GetZoom(), 0.8f);
  SetKeys({VK_LBUTTON});
  Press(WM_LBUTTONDOWN, 400, 300);
  // The click delay ends with the button still down.
  ASSERT_TRUE(PumpUntil([&] { return wnd_->GetTemporaryActualSize(); }));
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 1.0f);
  EXPECT_FALSE(wnd_->GetFit());
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyButtonHeld}));
  SetKeys({});
  Press(WM_LBUTTONUP, 400, 300, 0);
  EXPECT_FALSE(wnd_->GetTemporaryActualSize());
  EXPECT_TRUE(wnd_->GetFit());
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 0.8f);
  // A click released before the delay ends changes nothing, and the delay
  // ends without a notice of a held button.
  HostLog::Codes().clear();
  SetKeys({VK_LBUTTON});
  Press(WM_LBUTTONDOWN, 400, 300);
  SetKeys({});
  Press(WM_LBUTTONUP, 400, 300, 0);
  plat::ui::WindowTimerStateForTesting timer{};
  ASSERT_TRUE(PumpUntil([&] {
    return !plat::ui::WindowTimerForTesting(wnd_->GetSafeHwnd(), CRKDXWnd::eTimerClickDelay, &timer);
  }));
  EXPECT_EQ(std::count(HostLog::Codes().begin(), HostLog::Codes().end(), WPARAM(CRKDXWnd::eNotifyButtonHeld)), 0);
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyButtonUp}));
  EXPECT_FALSE(wnd_->GetTemporaryActualSize());
  EXPECT_TRUE(wnd_->GetFit());
}

TEST_F(DXWndTest, KeysNotifyTheParentAndZoom) {
  MakeWindow();
  Show(large_);
  wnd_->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyTab, CRKDXWnd::eNotifyEscape, CRKDXWnd::eNotifySpace}));
  HostLog::Codes().clear();
  wnd_->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  wnd_->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  wnd_->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyEscape, CRKDXWnd::eNotifySpace, CRKDXWnd::eNotifyPrevious,
                       CRKDXWnd::eNotifyNext}));
  struct Case {
    std::initializer_list<int> keys;
    UINT key;
    float zoom;
    bool fit;
  };
  const Case cases[] = {
      {{VK_CONTROL}, '5', 0.5f, false}, {{}, VK_ADD, 0.75f, false},   {{}, VK_SUBTRACT, 0.5f, false},
      {{}, VK_SUBTRACT, 0.25f, false},  {{VK_CONTROL}, '0', 0.2f, true}, {{}, 'Z', 1.0f, false},
      {{}, 'Z', 0.2f, true},            {{VK_CONTROL}, '7', 0.1f, false}, {{}, VK_SUBTRACT, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetKeys(c.keys);
    wnd_->SendMessage(WM_KEYDOWN, c.key, 0);
    EXPECT_FLOAT_EQ(wnd_->GetZoom(), c.zoom);
    EXPECT_EQ(wnd_->GetFit(), c.fit);
  }
  SetKeys({VK_CONTROL});
  wnd_->SetKeyboardZoom(false);
  wnd_->SendMessage(WM_KEYDOWN, '1', 0);
  EXPECT_FLOAT_EQ(wnd_->GetZoom(), 0.1f);
}

// Each display state by its state and by the frame: the status text's
// pixels in the middle of the window, or none.
TEST_F(DXWndTest, EachStateShowsItsText) {
  const UINT hidden = Id(u"adobe.jpg");
  ASSERT_TRUE(engine->CollectionManager().SetProtection({hidden}, true, false));
  MakeWindow();
  struct Case {
    const char* name;
    UINT id;
    int state;
    bool text;
  };
  const Case cases[] = {
      {"ready", small_, CRKDXWnd::eStateReady, false},
      {"protected", hidden, CRKDXWnd::eStateProtected, false},
      {"offline", Id(u"gone.jpg"), CRKDXWnd::eStateOffline, true},
      {"error", Id(u"notes.xyz"), CRKDXWnd::eStateError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.id, c.state);
    if (c.text) {
      EXPECT_TRUE(Drawn([&] { return BrightIn(250, 350); }));
    } else if (c.state == CRKDXWnd::eStateProtected) {
      // Nothing of the file is loaded, and only the background is drawn.
      WndCache::ItemPtr item;
      EXPECT_EQ(wnd_->GetCache()->Lookup(c.id, nullptr, item, false), WndCache::eLookupNoItem);
      EXPECT_TRUE(Drawn([&] { return IsBackground(Pixel(400, 300)) && !BrightIn(0, 600); }));
    } else {
      EXPECT_TRUE(Drawn([&] { return IsBlue(Pixel(550, 300)); }));
    }
  }
  // Shown again, the protected file loads.
  app_.SetProtectedFilesShown(true);
  Show(hidden);
}

TEST_F(DXWndTest, LoadingAndBusyShowTheLoadingTextAndBusyIsRetried) {
  MakeWindow();
  // Loading: the state holds until the load's notice is handled, so the
  // frame painted now is one of a loading file.
  ASSERT_TRUE(wnd_->LoadFile(Id(u"stored.jpg")));
  EXPECT_EQ(wnd_->GetState(), CRKDXWnd::eStateLoading);
  wnd_->Invalidate(FALSE);
  wnd_->UpdateWindow();
  EXPECT_TRUE(BrightIn(250, 350));
  ASSERT_TRUE(PumpUntil([&] { return wnd_->GetState() == CRKDXWnd::eStateReady; }));

  // Busy: the loaded item is held by another thread when the window asks.
  Show(small_);
  WndCache::ItemPtr item;
  ASSERT_EQ(wnd_->GetCache()->Lookup(small_, nullptr, item, false), WndCache::eLookupLoaded);
  item->Unlock();
  std::atomic<int> step{0};
  std::thread busy([&] {
    item->Lock(INFINITE);
    step = 1;
    while (step != 2) std::this_thread::yield();
    item->Unlock();
  });
  ASSERT_TRUE(PumpUntil([&] { return step == 1; }));
  ASSERT_TRUE(wnd_->LoadFile(small_));
  EXPECT_EQ(wnd_->GetState(), CRKDXWnd::eStateBusy);
  EXPECT_TRUE(Drawn([&] { return BrightIn(250, 350); }));
  plat::ui::WindowTimerStateForTesting timer{};
  EXPECT_TRUE(plat::ui::WindowTimerForTesting(wnd_->GetSafeHwnd(), CRKDXWnd::eTimerRetry, &timer));
  EXPECT_EQ(timer.elapse, 200u);
  step = 2;
  busy.join();
  ASSERT_TRUE(PumpUntil([&] { return wnd_->GetState() == CRKDXWnd::eStateReady; }));
  EXPECT_TRUE(Drawn([&] { return IsBlue(Pixel(550, 300)) && !BrightIn(0, 140); }));
}

// Preloading over 100 catalogued files. The loader is held up behind an
// item the test's thread holds: the file asked for goes to the front and is
// decoded, preloaded files wait in the queue, so each step onto one of them
// reaches a file that is not ready.
TEST_F(DXWndTest, PreloadingGrowsAheadInTheDirectionOfTheMoves) {
  std::vector<UINT> ids;
  for (int i = 0; i < 100; ++i) {
    const std::string digits = std::to_string(1000 + i);
    ids.push_back(AddPicture((u"p" + std::u16string(digits.begin(), digits.end()) + u".jpg").c_str(), 16, 12));
  }
  MakeWindow();
  wnd_->SetFileList(ids, false);
  auto blocker = std::make_shared<WndCache::SCacheItem>(Id(u"turned.jpg"), nullptr, nullptr);
  ASSERT_TRUE(blocker->Lock(0));
  wnd_->GetCache()->Add(false, blocker);
  const auto cached = [&](size_t index) {
    WndCache::SCacheStats stats;
    wnd_->GetCache()->GetStats(stats);
    return std::binary_search(stats.ids.begin(), stats.ids.end(), ids[index]);
  };
  // A step comes later than the loader's average decode: the user's pace
  // is slower than decoding, so reading further ahead pays. The average is
  // read again while waiting (a decode that ends meanwhile raises it), and
  // each step waits twice as long, so that the pace over the last steps
  // stays above an average that grew since the earlier ones.
  DWORD last = GetTickCount();
  const auto step = [&](size_t index) {
    ASSERT_TRUE(PumpUntil([&] { return GetTickCount() - last > 2 * DWORD(wnd_->GetAverageDecodeTime()) + 2; }));
    last = GetTickCount();
    ASSERT_TRUE(wnd_->LoadFile(ids[index]));
  };
  struct Move {
    size_t to;
    bool waitForLoad;
    UINT count;     // the preload count after the move
    size_t ahead;   // with the load: the files up to this one are queued
  };
  // From 5 files at first, each step onto a waiting file reads one further ahead, up to 25.
  const Move moves[] = {
      {0, true, 5, 5},    {1, false, 6, 0},   {2, false, 7, 0},   {3, false, 8, 0},   {4, false, 9, 0},
      {5, true, 10, 15},  {6, false, 11, 0},  {7, false, 12, 0},  {8, false, 13, 0},  {9, false, 14, 0},
      {10, false, 15, 0}, {11, false, 16, 0}, {12, false, 17, 0}, {13, false, 18, 0}, {14, false, 19, 0},
      {15, true, 20, 35}, {16, false, 21, 0}, {17, false, 22, 0}, {18, false, 23, 0}, {19, false, 24, 0},
      {20, false, 25, 0}, {21, false, 25, 0}, {22, true, 25, 47},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.to);
    ASSERT_NO_FATAL_FAILURE(step(m.to));
    EXPECT_TRUE(wnd_->GetForward());
    if (m.waitForLoad) {
      ASSERT_TRUE(PumpUntil([&] { return wnd_->GetState() == CRKDXWnd::eStateReady; }));
    }
    EXPECT_EQ(wnd_->GetPreloadCount(), m.count);
    if (!m.ahead) continue;
    EXPECT_TRUE(cached(m.ahead));
    EXPECT_FALSE(cached(m.ahead + 1));
  }
  // A far jump drops the waiting files; a jump of 3 backwards still reads
  // ahead, a step of one backwards reads behind.
  struct Jump {
    size_t to;
    bool forward;
    size_t cachedAt, notCachedAt;
  };
  for (const Jump& j : {Jump{70, true, 71, 69}, Jump{67, true, 68, 66}, Jump{66, false, 65, 96}}) {
    SCOPED_TRACE(j.to);
    ASSERT_NO_FATAL_FAILURE(step(j.to));
    EXPECT_EQ(wnd_->GetForward(), j.forward);
    ASSERT_TRUE(PumpUntil([&] { return wnd_->GetState() == CRKDXWnd::eStateReady; }));
    EXPECT_TRUE(cached(j.cachedAt));
    EXPECT_FALSE(cached(j.notCachedAt));
  }
  EXPECT_FALSE(cached(30));
  blocker->Unlock();
}

TEST_F(DXWndTest, TheSettingOfOneNeverPreloadsAndOtherValuesSetTheMaximum) {
  std::vector<UINT> ids = {small_, large_, Id(u"wide.jpg"), Id(u"adobe.jpg")};
  VXProperty* setting = app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerPreloaderMax);
  ASSERT_TRUE(setting);
  setting->SetInt(12);
  EXPECT_EQ(CRKDXWnd().GetPreloadMaximum(), 12u);
  EXPECT_EQ(CRKDXWnd().GetPreloadMinimum(), 1u);
  setting->SetInt(1);
  MakeWindow();
  wnd_->SetFileList(ids, false);
  Show(small_);
  WndCache::SCacheStats stats;
  wnd_->GetCache()->GetStats(stats);
  EXPECT_EQ(stats.ids, std::vector<UINT>{small_});
}

TEST_F(DXWndTest, ALostDeviceSkipsThePresentAndTheNextPaintDrawsTheImageAgain) {
  MakeWindow();
  Show(small_);
  ASSERT_TRUE(Drawn([&] { return IsRed(Pixel(250, 400)); }));
  const HWND hwnd = wnd_->GetSafeHwnd();
  const void* shown = plat::gdi::SurfaceBitsForTesting(hwnd);
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(wnd_->GetCache()->GetD3DDevice()));
  wnd_->Invalidate(FALSE);
  wnd_->UpdateWindow();
  EXPECT_EQ(wnd_->GetLastErrorCode(), D2DERR_RECREATE_TARGET);
  EXPECT_EQ(wnd_->GetSwapChain(), nullptr);
  EXPECT_EQ(plat::gdi::SurfaceBitsForTesting(hwnd), shown);
  // The next paint makes the device, the swap chain and the image again and presents.
  ASSERT_TRUE(Drawn([&] {
    return wnd_->GetState() == CRKDXWnd::eStateReady && plat::gdi::SurfaceBitsForTesting(hwnd) != shown &&
           IsRed(Pixel(250, 400));
  }));
  EXPECT_TRUE(wnd_->GetSwapChain());
  EXPECT_EQ(wnd_->GetCache()->GetD3DDevice()->GetDeviceRemovedReason(), S_OK);
}

TEST_F(DXWndTest, AFailingFrameLeavesTheImageUnlocked) {
  MakeWindow();
  Show(small_);
  WndCache::ItemPtr item;
  ASSERT_EQ(wnd_->GetCache()->Lookup(small_, nullptr, item, false), WndCache::eLookupLoaded);
  item->Unlock();
  // With the device lost, the dimming's brush cannot be made: the frame
  // throws after the image's lookup.
  wnd_->SetDim(true);
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(wnd_->GetCache()->GetD3DDevice()));
  wnd_->Invalidate(FALSE);
  wnd_->UpdateWindow();
  EXPECT_EQ(wnd_->GetLastErrorCode(), D2DERR_RECREATE_TARGET);
  EXPECT_FALSE(item->locked);
  bool taken = false;
  std::thread other([&] {
    taken = item->Lock(100);
    if (taken) item->Unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST_F(DXWndTest, TheFocusFrameFollowsTheFocus) {
  MakeWindow();
  Show(small_);
  wnd_->SetShowFocusFrame(true);
  wnd_->SetFocus();
  ASSERT_EQ(::GetFocus(), wnd_->GetSafeHwnd());
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyFocusGained}));
  // The accent colour, yellow, on the window's edge.
  const auto framed = [&] {
    const Rgb p = Pixel(0, 300);
    return p.r > 180 && p.g > 180 && p.b < 60;
  };
  EXPECT_TRUE(Drawn(framed));
  ::SetFocus(host_);
  EXPECT_TRUE(HostGot({CRKDXWnd::eNotifyFocusLost}));
  EXPECT_TRUE(Drawn([&] { return IsBackground(Pixel(0, 300)); }));
  // Without the setting there is no frame with the focus either.
  wnd_->SetShowFocusFrame(false);
  wnd_->SetFocus();
  EXPECT_TRUE(Drawn([&] { return IsBackground(Pixel(0, 300)); }));
}

TEST_F(DXWndTest, TheInformationOverlayShowsTheZoomLabelAndTheResizeNote) {
  MakeWindow();
  Show(small_);
  POINT screen{20, 500};
  ClientToScreen(wnd_->GetSafeHwnd(), &screen);
  SetCursorPos(screen.x, screen.y);
  // The label box lies at the pointer plus (10, 10), left of the image and
  // below the information text.
  const auto label = [&] {
    bool bright = false;
    plat::gdi::ShowWindowPixels(wnd_->GetSafeHwnd(), [&](const BYTE* bits, int, int, int stride) {
      for (int y = 512; bits && y < 560 && !bright; ++y)
        for (int x = 30; x < 190 && !bright; ++x) bright = bits[size_t(y) * stride + size_t(x) * 4 + 1] > 60;
    });
    return bright;
  };
  for (const bool information : {false, true}) {
    SCOPED_TRACE(information);
    wnd_->SetShowInformation(information);
    wnd_->SetFit(true);
    ASSERT_TRUE(Drawn([&] { return IsRed(Pixel(250, 400)) && BrightIn(10, 40) == information; }));
    EXPECT_FALSE(label());
    wnd_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-120)), MAKELPARAM(screen.x, screen.y));
    ASSERT_FLOAT_EQ(wnd_->GetZoom(), 0.9f);
    wnd_->Invalidate(FALSE);
    wnd_->UpdateWindow();
    EXPECT_EQ(label(), information);
    // Half a second after the last wheel zoom the label goes.
    plat::ui::WindowTimerStateForTesting timer{};
    ASSERT_TRUE(PumpUntil([&] {
      return !plat::ui::WindowTimerForTesting(wnd_->GetSafeHwnd(), CRKDXWnd::eTimerZoomLabel, &timer);
    }));
    EXPECT_TRUE(Drawn([&] { return !label(); }));
  }
  const CString text = wnd_->GetInformationText();
  EXPECT_NE(text.Find(u"Scale: 0.90, Dimensions: 400 x 300  Color Space: [sRGB]"), -1) << plat::ToUtf8(text.GetString());
  EXPECT_NE(text.Find(u"Adaptive preload: 5"), -1);
  // A bitmap scaled at load tells the original's size.
  WndCache::ItemPtr item;
  ASSERT_EQ(wnd_->GetCache()->Lookup(small_, nullptr, item, false), WndCache::eLookupLoaded);
  item->width = 8000;
  item->height = 6000;
  item->Unlock();
  EXPECT_NE(wnd_->GetInformationText().Find(u"(Resized from original: 8000,6000)"), -1);
}

// A window that draws with GDI on each frame.
class GdiDrawingWnd : public CRKDXWnd {
 public:
  GdiDrawingWnd() { SetGdiCompatible(true); }
  void OnDrawGdi(CDC* dc) override {
    ++drawn;
    const RECT box{700, 20, 760, 80};
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(dc->GetSafeHdc(), &box, brush);
    DeleteObject(brush);
  }
  int drawn = 0;
};

TEST_F(DXWndTest, AGdiCompatibleWindowDrawsWithGdiOnEachFrame) {
  auto* gdi = new GdiDrawingWnd;
  wnd_.reset(gdi);
  ASSERT_TRUE(wnd_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), CWnd::FromHandle(host_), 1));
  Show(small_);
  EXPECT_TRUE(Drawn([&] {
    const Rgb p = Pixel(730, 50);
    return p.g == 200 && p.r == 0 && IsRed(Pixel(250, 400));
  }));
  EXPECT_GT(gdi->drawn, 0);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  ASSERT_TRUE(wnd_->GetSwapChain());
  wnd_->GetSwapChain()->GetDesc1(&desc);
  EXPECT_EQ(desc.Flags, UINT(DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE));
  EXPECT_EQ(desc.BufferCount, 2u);
  EXPECT_EQ(desc.Width, 800u);
  EXPECT_EQ(desc.Height, 600u);
}

TEST_F(DXWndTest, RotationDimmingAndGreyChangeTheDrawnImage) {
  MakeWindow();
  Show(small_);
  struct Case {
    const char* name;
    float rotation;
    bool dim, grey;
    int x, y;  // where the red lower-left quarter shows
    bool (*expected)(const Rgb&);
  };
  const Case cases[] = {
      {"plain", 0, false, false, 250, 400, [](const Rgb& p) { return IsRed(p); }},
      // Turned half round about the window's centre, the quarter lies top right.
      {"turned", 180, false, false, 550, 200, [](const Rgb& p) { return IsRed(p); }},
      {"turned, not here", 180, false, false, 250, 400, [](const Rgb& p) { return IsBlue(p); }},
      // Dimmed to a quarter of its light.
      {"dimmed", 0, true, false, 250, 400, [](const Rgb& p) { return p.r > 40 && p.r < 70 && p.g < 10; }},
      // In grey: red's luminance on all three.
      {"grey", 0, false, true, 250, 400,
       [](const Rgb& p) { return std::abs(p.r - 47) < 8 && std::abs(p.g - p.r) < 3 && std::abs(p.b - p.r) < 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd_->SetRotation(c.rotation);
    wnd_->SetDim(c.dim);
    wnd_->SetGreyscale(c.grey);
    EXPECT_TRUE(Drawn([&] { return c.expected(Pixel(c.x, c.y)); }));
  }
}

}  // namespace
