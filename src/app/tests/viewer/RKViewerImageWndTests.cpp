// The viewer's image windows over files the test writes and catalogues, on
// the offscreen platform, in a stand-in of the viewer: a host window of
// 800 x 600 that owns two or four image windows side by side, each linked to
// the others, with a viewer object whose option record they read. Covered:
// - what the frame shows over the image (pixels): a protected file kept
//   hidden shows its badge alone, a marked file its mark and dimmed, the grid
//   modes 1, 2 (100 labelled cells) and any other (10 pixels), the message box;
// - linked windows: zoom, fit and scroll of one reach each other window once,
//   a change received is not sent on, and with linking off nothing moves;
// - engine events raised through the test's database: the shown file renamed,
//   moved, turned or removed is shown anew, a category change and a metadata
//   write reach the gadgets after 200 ms, another file's event and a cache
//   image of this window's own change nothing;
// - the idle pointer, the message's two seconds and the key that clears it;
// - the commands: copy image, paste attributes disabled in a read-only
//   database, the annotation commands disabled; the annotations stored or
//   deleted when the window leaves a file; the tip of an annotation object
//   shows a tag that looks like markup as its text;
// - the gadgets' places and the viewer showing its current file in its image window.
#include <gtest/gtest.h>

#include <map>

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/VXEventQueue.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "gdi/WindowPaint.h"
#include "gdi/XTPMarkup.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

using Props = CRKViewerWnd::CProperties;

struct ImageRgb {
  int r = -1, g = -1, b = -1;
};

// What the windows heard: "CRKDXWndMsg" codes of linked windows, timers, shows.
struct ImageLog {
  std::map<HWND, std::vector<WPARAM>> links;
  std::map<HWND, std::vector<UINT_PTR>> timers;
  void Clear() {
    links.clear();
    timers.clear();
  }
  size_t Count(HWND hwnd, WPARAM code) const {
    const auto at = links.find(hwnd);
    return at == links.end() ? 0 : size_t(std::count(at->second.begin(), at->second.end(), code));
  }
  size_t Ticks(HWND hwnd, UINT_PTR id) const {
    const auto at = timers.find(hwnd);
    return at == timers.end() ? 0 : size_t(std::count(at->second.begin(), at->second.end(), id));
  }
};
ImageLog& Log() {
  static ImageLog log;
  return log;
}

// A gadget that notes its calls.
class ProbeGadget : public CRKViewerGadget {
 public:
  ProbeGadget(CWnd* owner, int id) : CRKViewerGadget(owner, id) {}
  void GetRect(CRect& rect) override { rect = CRect(pos, CSize(size.cx, size.cy)); }
  void SetPos(int x, int y) override { pos = CPoint(x, y); }
  void SetSize(int cx, int cy) override { size = CSize(cx, cy); }
  void GetSize(CSize& out) override { out = CSize(60, 40); }
  void Update() override { ++updates; }
  void Draw(CDC*) override { ++draws; }
  CPoint pos{0, 0};
  CSize size{0, 0};
  int updates = 0, draws = 0;
};

class ProbeImageWnd : public CRKViewerImageWnd {
 public:
  using CRKViewerImageWnd::CRKViewerImageWnd;
  void ShowFile(UINT fileId, bool marked) override {
    shows.push_back(fileId);
    CRKViewerImageWnd::ShowFile(fileId, marked);
  }
  std::vector<UINT> shows;
  bool makeGadgets = false;

 protected:
  CRKViewerGadget* CreateGadget(int id) override { return makeGadgets ? new ProbeGadget(this, id) : nullptr; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKDXWnd::Message() && wParam >= CRKViewerImageWnd::eLinkScroll)
      Log().links[m_hWnd].push_back(wParam);
    if (message == WM_TIMER) Log().timers[m_hWnd].push_back(wParam);
    return CRKViewerImageWnd::WindowProc(message, wParam, lParam);
  }
};

void ImageSetKeys(std::initializer_list<int> down) {
  BYTE keys[256] = {};
  for (const int key : down) keys[key] = 0x80;
  SetKeyboardState(keys);
}

class ViewerImageWndTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    ASSERT_TRUE(LoadResources());
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    ASSERT_TRUE(app_.StartTaskManagerForTesting());
    ASSERT_TRUE(app_.CreateClipboardManagerForTesting());
    app_.LendEngineForTesting(engine.get());
    app_.SetProtectedFilesShown(false);
    small_ = AddPicture(u"small.jpg", 400, 300);
    large_ = AddPicture(u"large.jpg", 4000, 3000);
    host_ = testsupport::MakeTestWindow(0, 0, 800, 600, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(host_);
    Log().Clear();
  }
  void TearDown() override {
    ImageSetKeys({});
    for (auto& wnd : wnds_)
      if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
    wnds_.clear();
    if (host_) DestroyWindow(host_);
    if (listener_ && engine && engine->EventQueue()) engine->EventQueue()->RemoveListener(listener_.get());
    listener_.reset();
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
  }

  // The strings of the states, the lock (magenta), the error icon (red) and
  // the strip of square icons (grey, slice 17 cyan).
  bool LoadResources() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_VIEWER_ERROR\">12</rid>"
                                                "<rid resid=\"IDB_VIEWER_ICONS\">115</rid>");
    file.Set("bitmap_table",
             "<bitmap resid=\"IDB_TOOLBAR\" transcolor=\"255,0,255\">" +
                 testsupport::ResourceTexts("bm", file.languages, "toolbar.png") +
                 "</bitmap><bitmap resid=\"VXR_BM_PROTECTED_64x64\" itemwidth=\"64\"><bm xml:lang=\"x-default\">lock.png</bm></bitmap>"
             "<bitmap resid=\"IDB_VIEWER_ERROR\" itemwidth=\"64\"><bm xml:lang=\"x-default\">error.png</bm></bitmap>"
             "<bitmap resid=\"IDB_VIEWER_ICONS\" itemwidth=\"64\"><bm xml:lang=\"x-default\">icons.png</bm></bitmap>");
    file.pictures.emplace_back(
        "lock.png", testsupport::PngBytes(testsupport::StripPicture(1, 64, 64, [](int) { return 0xFFC800C8u; })));
    file.pictures.emplace_back(
        "error.png", testsupport::PngBytes(testsupport::StripPicture(1, 64, 64, [](int) { return 0xFFC80000u; })));
    file.pictures.emplace_back("icons.png", testsupport::PngBytes(testsupport::StripPicture(18, 64, 64, [](int i) {
                                 return i == 17 ? 0xFF00C8C8u : 0xFF808080u;
                               })));
    file.Set("string_table",
             "<string_group><str resid=\"VXR_DXWND_LOADING\"><s xml:lang=\"x-default\">Loading</s></str>"
             "<str resid=\"VXR_DXWND_ERROR\"><s xml:lang=\"x-default\">Failed</s></str>"
             "<str resid=\"VXR_DXWND_OFFLINE\"><s xml:lang=\"x-default\">Offline</s></str></string_group>");
    CString error;
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  UINT AddPicture(const char16_t* name, int width, int height) {
    EXPECT_TRUE(dxcachetest::SaveQuarters(dir, name, width, height));
    CRKCatFile5 catFile(CString(name), 0, folder);
    EXPECT_EQ(engine->AddFile(&catFile), 10001u);
    return Id(name);
  }

  // n windows side by side over the host (one alone fills it), each linked to all.
  void MakeWindows(int n) {
    for (auto& wnd : wnds_)
      if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
    wnds_.clear();
    std::vector<CRKViewerImageWnd*> all;
    const int width = 800 / n;
    for (int i = 0; i < n; ++i) {
      auto wnd = std::make_unique<ProbeImageWnd>(&viewer_, &log);
      ASSERT_TRUE(wnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(i * width, 0, (i + 1) * width, 600),
                                CWnd::FromHandle(host_), UINT(1000 + i)));
      all.push_back(wnd.get());
      wnds_.push_back(std::move(wnd));
    }
    for (auto& wnd : wnds_) wnd->SetLinkedWindows(all);
  }
  ProbeImageWnd& Wnd(size_t i = 0) { return *wnds_[i]; }
  void Show(UINT id, bool marked = false, size_t i = 0, int state = CRKDXWnd::eStateReady) {
    Wnd(i).ShowFile(id, marked);
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return Wnd(i).GetState() == state; })) << "state " << Wnd(i).GetState();
  }
  VXProperty& Option(int id) { return *viewer_.GetProperties().VXPGetProperty(id); }

  ImageRgb Pixel(int x, int y, size_t i = 0) {
    ImageRgb rgb;
    plat::gdi::ShowWindowPixels(Wnd(i).GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      if (!bits || x >= width || y >= height) return;
      const BYTE* p = bits + size_t(y) * stride + size_t(x) * 4;
      rgb = {p[2], p[1], p[0]};
    });
    return rgb;
  }
  // How many pixels of the rectangle pass the test.
  template <typename Test>
  int Count(const CRect& area, Test&& test) {
    int n = 0;
    plat::gdi::ShowWindowPixels(Wnd().GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      for (int y = std::max<int>(0, area.top); bits && y < std::min<int>(height, area.bottom); ++y)
        for (int x = std::max<int>(0, area.left); x < std::min<int>(width, area.right); ++x) {
          const BYTE* p = bits + size_t(y) * stride + size_t(x) * 4;
          n += test(ImageRgb{p[2], p[1], p[0]}) ? 1 : 0;
        }
    });
    return n;
  }
  void Paint(size_t i = 0) {
    Wnd(i).Invalidate(FALSE);
    Wnd(i).UpdateWindow();
  }
  static bool IsGridColour(const ImageRgb& p) { return p.r < 30 && p.b < 30 && p.g > 110 && p.g < 145; }
  static bool IsBright(const ImageRgb& p) { return p.r > 150 && p.g > 150 && p.b > 150; }
  static bool IsBadge(const ImageRgb& p) { return p.r > 180 && p.b > 180 && p.g < 40; }
  static bool IsRed(const ImageRgb& p) { return p.r > 180 && p.g < 60 && p.b < 60; }

  // Pumps until no message is left, so that what a handler posted is handled too.
  static void Drain() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  // The engine's events of the groups, as the database view hands them on
  // to the viewer: application event 15 to every window.
  void ListenToEngine() {
    ASSERT_TRUE(engine->EventQueue());
    listener_ = std::make_unique<VXEventQueueListener>(4711, 0);
    listener_->RegisterEvent(CRKEngine5::kEventGroup);
    listener_->RegisterEvent(CRKCacheManager::kEventGroup);
    ASSERT_TRUE(engine->EventQueue()->AddListener(listener_.get()));
  }
  void Relay() {
    engine->EventQueue()->Flush();
    VXEventArray events;
    dxcachetest::PumpUntil([&] { return listener_->GetEvents(events) && !events.empty(); });
    for (VXEvent& event : events)
      for (auto& wnd : wnds_) wnd->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }
  bool TimerSet(UINT_PTR id, UINT elapse, size_t i = 0) {
    plat::ui::WindowTimerStateForTesting timer{};
    return plat::ui::WindowTimerForTesting(Wnd(i).GetSafeHwnd(), id, &timer) && timer.elapse == elapse;
  }

  COrvidaApp app_;
  CRKViewerWnd viewer_;
  HWND host_ = nullptr;
  std::vector<std::unique_ptr<ProbeImageWnd>> wnds_;
  std::unique_ptr<VXEventQueueListener> listener_;
  UINT small_ = 0, large_ = 0;
};

// ---- the frame

TEST_F(ViewerImageWndTest, AProtectedFileKeptHiddenShowsOnlyItsBadge) {
  ASSERT_TRUE(engine->CollectionManager().SetProtection({small_}, true, false));
  Option(Props::eGridMode).SetInt(CRKViewerImageWnd::eGridTenths);
  MakeWindows(1);
  Show(small_, true, 0, CRKDXWnd::eStateProtected);
  Wnd().ShowMessage(u"A message long enough to reach beyond the badge on both sides");
  const CRect messageBand(100, 285, 700, 315), badge(368, 268, 432, 332);
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    return IsBadge(Pixel(400, 300));
  }));
  EXPECT_EQ(Count(CRect(0, 0, 800, 600), IsGridColour), 0) << "no grid";
  EXPECT_EQ(Count(messageBand, [&](const ImageRgb& p) { return IsBright(p); }), 0) << "no message";
  EXPECT_EQ(Count(CRect(0, 0, 800, 600), [](const ImageRgb& p) { return p.g > 150 && p.b > 150 && p.r < 60; }), 0)
      << "no mark";
  EXPECT_EQ(Count(badge, IsBadge), 64 * 64);
  // Shown, the same file has all of them.
  app_.SetProtectedFilesShown(true);
  Show(small_, true);
  Wnd().ShowMessage(u"A message long enough to reach beyond the badge on both sides");
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    return Count(CRect(0, 0, 800, 600), IsGridColour) > 0;
  }));
  EXPECT_GT(Count(messageBand, [&](const ImageRgb& p) { return IsBright(p); }), 0);
  EXPECT_EQ(Count(badge, IsBadge), 0);
}

TEST_F(ViewerImageWndTest, AMarkedFileShowsTheMarkOverItsDimmedImage) {
  MakeWindows(1);
  Show(small_, false);
  // The image's red lower left quarter, and its blue right half in the middle.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    return IsRed(Pixel(250, 400));
  }));
  const ImageRgb middle = Pixel(400, 300);
  EXPECT_LT(middle.g, 30);
  Show(small_, true);
  EXPECT_TRUE(Wnd().IsMarked());
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    const ImageRgb red = Pixel(250, 400);
    return red.r > 30 && red.r < 80;
  }));
  // Cyan at half strength over the dimmed blue.
  const ImageRgb mark = Pixel(400, 300);
  EXPECT_GT(mark.g, 60) << mark.r << "," << mark.g << "," << mark.b;
  EXPECT_LT(mark.r, 40);
  // Off again: no mark, full red.
  Show(small_, false);
  EXPECT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    return IsRed(Pixel(250, 400)) && Pixel(400, 300).g < 30;
  }));
}

// The small picture lies at (200, 150) to (600, 450), at its own size.
TEST_F(ViewerImageWndTest, EachGridModeDrawsItsCells) {
  MakeWindows(1);
  Show(small_);
  struct Case {
    int mode;
    std::vector<CPoint> lines, free;
  };
  const Case cases[] = {
      {0, {}, {CPoint(320, 165), CPoint(333, 250), CPoint(210, 250)}},
      {1, {CPoint(333, 250), CPoint(466, 250), CPoint(300, 250 - 0), CPoint(300, 350)}, {CPoint(320, 200)}},
      {2, {CPoint(240, 400), CPoint(320, 400), CPoint(560, 400), CPoint(300, 180), CPoint(300, 420)}, {CPoint(335, 200)}},
      {7, {CPoint(210, 250), CPoint(590, 250), CPoint(300, 160), CPoint(300, 440)}, {CPoint(215, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Option(Props::eGridMode).SetInt(c.mode);
    Paint();
    for (const CPoint& at : c.lines) EXPECT_TRUE(IsGridColour(Pixel(at.x, at.y))) << at.x << "," << at.y;
    for (const CPoint& at : c.free) EXPECT_FALSE(IsGridColour(Pixel(at.x, at.y))) << at.x << "," << at.y;
    // Framed in the grid colour in every mode but 0.
    EXPECT_EQ(IsGridColour(Pixel(200, 300)), c.mode != 0);
  }
  // Mode 2: every one of the 10 x 10 cells (40 x 30) carries its label at its top left.
  Option(Props::eGridMode).SetInt(CRKViewerImageWnd::eGridTenths);
  Paint();
  int labelled = 0;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 10; ++column) {
      const CRect label(200 + column * 40 + 2, 150 + row * 30 + 1, 200 + column * 40 + 38, 150 + row * 30 + 14);
      labelled += Count(label, IsGridColour) > 3 ? 1 : 0;
    }
  EXPECT_EQ(labelled, 100);
  EXPECT_EQ(CRKViewerImageWnd::GridLabel(0, 0), CString(u"a 1"));
  EXPECT_EQ(CRKViewerImageWnd::GridLabel(9, 9), CString(u"j 10"));
  EXPECT_EQ(CRKViewerImageWnd::GridLabel(2, 4), CString(u"c 5"));
  // The centre cross, white over its black shadow.
  EXPECT_TRUE(IsBright(Pixel(411, 301)));
}

TEST_F(ViewerImageWndTest, AMessageGoesAfterTwoSecondsOrAtTheNextKey) {
  MakeWindows(1);
  Show(small_);
  Wnd().ShowMessage(u"Saved");
  EXPECT_TRUE(TimerSet(CRKViewerImageWnd::eTimerMessage, 2000));
  const CRect box(300, 285, 500, 315);
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    Paint();
    return Count(box, IsBright) > 0;
  }));
  const ULONGLONG shown = GetTickCount64();
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return Wnd().GetMessage().IsEmpty(); }));
  EXPECT_GE(GetTickCount64() - shown, 1900u);
  Paint();
  EXPECT_EQ(Count(box, IsBright), 0);
  Wnd().ShowMessage(u"Saved");
  Wnd().SendMessage(WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(Wnd().GetMessage().IsEmpty());
  EXPECT_FALSE(TimerSet(CRKViewerImageWnd::eTimerMessage, 2000));
}

// ---- linked windows

TEST_F(ViewerImageWndTest, LinkedWindowsFollowEachChangeOnceAndOnlyWhileLinked) {
  struct Case {
    int windows;
    bool linked;
  };
  for (const Case& c : {Case{2, true}, Case{4, true}, Case{2, false}, Case{4, false}}) {
    SCOPED_TRACE(std::to_string(c.windows) + (c.linked ? " linked" : " apart"));
    Option(Props::eLinkWindows).SetBool(c.linked);
    MakeWindows(c.windows);
    for (int i = 0; i < c.windows; ++i) Show(large_, false, size_t(i));
    Log().Clear();
    const float fitted = Wnd(1).GetZoom();
    // Zoom.
    Wnd().SetZoom(0.5f, nullptr);
    Drain();
    for (int i = 1; i < c.windows; ++i) {
      EXPECT_EQ(Log().Count(Wnd(i).GetSafeHwnd(), CRKViewerImageWnd::eLinkZoom), c.linked ? 1u : 0u) << i;
      EXPECT_FLOAT_EQ(Wnd(i).GetZoom(), c.linked ? 0.5f : fitted) << i;
    }
    // A zoom received is not sent on.
    EXPECT_EQ(Log().Count(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eLinkZoom), 0u);
    // Scroll: a drag in the first window pans the others at once.
    ImageSetKeys({VK_LBUTTON});
    Wnd().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 300));
    ASSERT_TRUE(Wnd().IsDragging());
    Wnd().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 260));
    const CPoint pan = Wnd().GetPan();
    EXPECT_NE(pan, CPoint(0, 0));
    ImageSetKeys({});
    Wnd().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 260));
    Drain();
    for (int i = 1; i < c.windows; ++i) {
      EXPECT_EQ(Wnd(i).GetPan() == pan, c.linked) << i;
      EXPECT_EQ(Log().Count(Wnd(i).GetSafeHwnd(), CRKViewerImageWnd::eLinkDragStart), c.linked ? 1u : 0u);
      EXPECT_EQ(Log().Count(Wnd(i).GetSafeHwnd(), CRKViewerImageWnd::eLinkDragEnd), c.linked ? 1u : 0u);
      // The scroll is handed over directly, never posted.
      EXPECT_EQ(Log().Count(Wnd(i).GetSafeHwnd(), CRKViewerImageWnd::eLinkScroll), 0u);
    }
    // Fit, the others zoomed first (apart: each on its own).
    if (!c.linked)
      for (int i = 1; i < c.windows; ++i) Wnd(i).SetZoom(0.5f, nullptr);
    Drain();
    Wnd().SetFit(true);
    Drain();
    for (int i = 1; i < c.windows; ++i) {
      EXPECT_EQ(Log().Count(Wnd(i).GetSafeHwnd(), CRKViewerImageWnd::eLinkFit), c.linked ? 1u : 0u) << i;
      EXPECT_EQ(Wnd(i).GetFit(), c.linked) << i;
    }
    EXPECT_EQ(Log().Count(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eLinkFit), 0u);
  }
}

TEST_F(ViewerImageWndTest, ANoticeOfAWindowThatIsNoLongerLinkedIsIgnored) {
  MakeWindows(2);
  Show(large_, false, 0);
  Show(large_, false, 1);
  const float zoom = Wnd(1).GetZoom();
  Wnd(1).SetLinkedWindows({&Wnd(1)});
  Wnd().SetZoom(0.5f, nullptr);
  Drain();
  EXPECT_EQ(Log().Count(Wnd(1).GetSafeHwnd(), CRKViewerImageWnd::eLinkZoom), 1u);
  EXPECT_FLOAT_EQ(Wnd(1).GetZoom(), zoom);
}

// ---- engine events

TEST_F(ViewerImageWndTest, EngineEventsOfTheShownFileShowItAnewAndOthersChangeNothing) {
  Option(Props::eCollectionsGadget).SetInt(16);
  MakeWindows(2);
  for (auto& wnd : wnds_) wnd->makeGadgets = true;
  Show(small_, false, 0);
  Show(large_, false, 1);
  ASSERT_NE(Wnd().FindGadget(CRKViewerGadget::eCollections), nullptr);
  ListenToEngine();
  UINT other = 0;
  std::filesystem::create_directories(dir.Posix("other"));
  ASSERT_EQ(engine->AddFolder(CString(dir.Win(u"other\\").c_str()), other), 10001u);
  CRKFileTransform5 turned;
  turned.Rotate(90, true);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool reloaded;
  };
  const Case cases[] = {
      {"renamed", [&] { ASSERT_EQ(engine->RenameFile(small_, u"renamed.jpg", false), 10001u); }, true},
      {"turned", [&] { ASSERT_EQ(engine->SetFileTransforms(small_, &turned, false), 10001u); }, true},
      {"another file turned", [&] { ASSERT_EQ(engine->SetFileTransforms(Id(u"wide.jpg"), &turned, false), 10001u); },
       false},
      {"moved",
       [&] {
         UINT moved = 0;
         ASSERT_EQ(engine->MoveFileW(small_, other, moved, nullptr, false, false), 10001u);
       },
       true},
      {"removed", [&] { ASSERT_EQ(engine->RemoveFile(small_, true, true), 10001u); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t first = Wnd(0).shows.size(), second = Wnd(1).shows.size();
    c.change();
    Relay();
    // A removal also tells of the file's changed record: each notice shows it anew.
    if (c.reloaded) {
      ASSERT_GT(Wnd(0).shows.size(), first);
      for (size_t i = first; i < Wnd(0).shows.size(); ++i) EXPECT_EQ(Wnd(0).shows[i], small_);
    } else {
      EXPECT_EQ(Wnd(0).shows.size(), first);
    }
    EXPECT_EQ(Wnd(1).shows.size(), second) << "the other window shows another file";
  }
}

TEST_F(ViewerImageWndTest, ACategoryChangeAndAMetadataWriteReachTheGadgetsAfter200ms) {
  Option(Props::eCollectionsGadget).SetInt(16);
  MakeWindows(1);
  Wnd().makeGadgets = true;
  Show(small_);
  auto* gadget = dynamic_cast<ProbeGadget*>(Wnd().FindGadget(CRKViewerGadget::eCollections));
  ASSERT_TRUE(gadget);
  ListenToEngine();
  // A category renamed: timer 8, then the collections gadget.
  CRKGroup5 group;
  group.Name() = u"Trips";
  ASSERT_EQ(engine->AddGroup(&group, false), 10001u);
  Relay();
  ASSERT_EQ(engine->RenameGroup(group.Oid(), u"Journeys"), 10001u);
  int updates = gadget->updates;
  Relay();
  EXPECT_TRUE(TimerSet(CRKViewerImageWnd::eTimerCollections, 200));
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return gadget->updates > updates; }));
  EXPECT_GE(Log().Ticks(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eTimerCollections), 1u);
  EXPECT_FALSE(TimerSet(CRKViewerImageWnd::eTimerCollections, 200));
  // Metadata written for the file: timer 4, then every gadget.
  updates = gadget->updates;
  const size_t shows = Wnd().shows.size();
  ASSERT_TRUE(engine->EQAdd(CRKEngine5::kEventGroup, 600, small_, 0, nullptr, nullptr, 0));
  Relay();
  EXPECT_TRUE(TimerSet(CRKViewerImageWnd::eTimerGadgets, 200));
  EXPECT_EQ(gadget->updates, updates) << "not before the timer";
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return gadget->updates > updates; }));
  EXPECT_GE(Log().Ticks(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eTimerGadgets), 1u);
  EXPECT_EQ(Wnd().shows.size(), shows);
}

TEST_F(ViewerImageWndTest, ACacheImageOfThisWindowsOwnIsIgnoredAndAnotherWindowsIsShown) {
  MakeWindows(1);
  Show(small_);
  ListenToEngine();
  const DWORD own = DWORD(reinterpret_cast<uintptr_t>(Wnd().GetCache()));
  struct Case {
    const char* what;
    UINT file;
    DWORD flags;
    bool reloaded;
  };
  const Case cases[] = {
      {"made for this window", small_, own, false},
      {"made for another window", small_, own + 8, true},
      {"another file", large_, own + 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t shows = Wnd().shows.size();
    ASSERT_TRUE(engine->EQAdd(CRKCacheManager::kEventGroup, CRKCacheManager::eEventCreated, 1, c.file, u"", u"", c.flags));
    Relay();
    EXPECT_EQ(Wnd().shows.size(), shows + (c.reloaded ? 1 : 0));
  }
}

// ---- the pointer

TEST_F(ViewerImageWndTest, TheIdlePointerGoesAfterASecondAndComesBackOnTheNextMoveButNotWhileDragging) {
  MakeWindows(1);
  Show(large_);
  POINT screen{300, 300};
  ClientToScreen(Wnd().GetSafeHwnd(), &screen);
  SetCursorPos(screen.x, screen.y);
  const auto move = [&] {
    Wnd().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
    Wnd().SendMessage(WM_SETCURSOR, WPARAM(Wnd().GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  };
  move();
  EXPECT_NE(GetCursor(), nullptr);
  const ULONGLONG moved = Wnd().GetLastMouseMove();
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return GetCursor() == nullptr; }));
  EXPECT_GE(GetTickCount64() - moved, 1000u);
  // Asked again without a move, the window keeps it hidden.
  Wnd().SendMessage(WM_SETCURSOR, WPARAM(Wnd().GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), nullptr);
  move();
  EXPECT_NE(GetCursor(), nullptr);
  // A drag held still for two of the timer's seconds keeps the pointer.
  Wnd().SetZoom(1.0f, nullptr);
  ImageSetKeys({VK_LBUTTON});
  Wnd().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 300));
  ASSERT_TRUE(Wnd().IsDragging());
  move();
  const size_t ticks = Log().Ticks(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eTimerIdlePointer);
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return Log().Ticks(Wnd().GetSafeHwnd(), CRKViewerImageWnd::eTimerIdlePointer) >= ticks + 2; }));
  EXPECT_NE(GetCursor(), nullptr);
  Wnd().SendMessage(WM_SETCURSOR, WPARAM(Wnd().GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), nullptr);
  ImageSetKeys({});
  Wnd().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
}

// ---- commands

TEST_F(ViewerImageWndTest, CopyImagePutsTheBitmapOnTheClipboard) {
  MakeWindows(1);
  Show(small_);
  ASSERT_TRUE(app_.GetClipboardManager()->Clear(false));
  ASSERT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdCopyImage).enabled, 1);
  Wnd().SendMessage(WM_COMMAND, CRKViewerImageWnd::eCmdCopyImage, 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  // The copy changed nothing: the task leaves nothing to undo.
  EXPECT_EQ(app_.GetTaskManager()->UndoQueueLength(), 0u);
  // Copy puts the file itself on the clipboard, as its id in the program's list.
  Wnd().SendMessage(WM_COMMAND, CRKViewerImageWnd::eCmdCopy, 0);
  CString database = engine->GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  ASSERT_TRUE(app_.GetClipboardManager()->GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header));
  EXPECT_EQ(ids, std::vector<UINT>{small_});
}

TEST_F(ViewerImageWndTest, WriteCommandsAreDisabledInAReadOnlyDatabase) {
  VXClipboardManager& clipboard = *app_.GetClipboardManager();
  ASSERT_TRUE(clipboard.Open(true));
  ASSERT_TRUE(clipboard.SetClipboardOidList(VXClipboardManager::eFormatFiles, engine->GetUniqueIDString(), {large_},
                                            VXClipboardManager::eHeaderCopy));
  ASSERT_TRUE(clipboard.Close());
  MakeWindows(1);
  Show(small_);
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    if (readOnly) {
      const CString path(dir.Win(u"viewer.rkd5").c_str());
      for (auto& wnd : wnds_) wnd->DestroyWindow();
      engine->Close(nullptr, 0);
      ASSERT_EQ(engine->Open(path, nullptr, 0, true, true, false), 10001u);
      ASSERT_TRUE(engine->IsReadOnly());
      MakeWindows(1);
      Show(small_);
    }
    EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdPasteAttributes).enabled, readOnly ? 0 : 1);
    EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdCopyImage).enabled, 1);
    EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdCopy).enabled, 1);
    for (UINT id = CRKViewerImageWnd::eCmdAnnoFirst; id <= CRKViewerImageWnd::eCmdAnnoLast; ++id)
      EXPECT_EQ(apptest::UpdateCommand(Wnd(), id).enabled, 0) << id;
    EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdPaste).enabled, 0);
  }
  // Without the program's file list on the clipboard, paste attributes is disabled in any database.
  ASSERT_TRUE(clipboard.Clear(false));
  EXPECT_EQ(apptest::UpdateCommand(Wnd(), CRKViewerImageWnd::eCmdPasteAttributes).enabled, 0);
}

// ---- annotations

TEST_F(ViewerImageWndTest, LeavingAFileStoresItsChangedAnnotationsAndAnEmptiedContainerDeletesThem) {
  MakeWindows(1);
  Show(small_);
  CRKAnnoContainer& container = Wnd().Annotations();
  // As the annotation editing leaves it: the file's container, changed.
  container.FileOid() = small_;
  VXAnnoLayer* layer = container.AddLayer(u"Persons", nullptr, false);
  auto* face = new VXAnnoRegion(layer);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  layer->AddObject(face, nullptr, true);
  container.SetModified(true);
  // An annotation edit of the file on the undo stack, and one of another file.
  const auto addTask = [&](UINT file) {
    VXAnnoContainer scratch(nullptr);
    scratch.FileOid() = file;
    auto* task = new CRKTaskAnnotations();
    CString name;
    ASSERT_TRUE(task->AddLayer(file, &scratch, name));
    app_.GetTaskManager()->Add(task);
  };
  addTask(small_);
  addTask(large_);
  ASSERT_EQ(app_.GetTaskManager()->UndoQueueLength(), 2u);
  Show(large_);
  EXPECT_TRUE(engine->AnnoManager().HasContainer(small_, 0));
  VXAnnoContainer stored(nullptr);
  ASSERT_TRUE(engine->AnnoManager().GetContainer(small_, stored, 0));
  size_t objects = 0;
  for (const VXAnnoLayer* kept : stored.Layers()) objects += kept->Objects().size();
  EXPECT_EQ(objects, 1u);
  ASSERT_EQ(app_.GetTaskManager()->UndoQueueLength(), 1u);
  EXPECT_EQ(dynamic_cast<CRKTaskAnnotations*>(app_.GetTaskManager()->GetTopUndo())->GetFileId(), large_);
  EXPECT_TRUE(container.IsEmpty());
  EXPECT_FALSE(container.Modified());
  // Back on the file, its stored objects come back; all deleted, leaving
  // deletes what was stored.
  Show(small_);
  EXPECT_EQ(container.FileOid(), small_);
  ASSERT_FALSE(container.IsEmpty());
  for (VXAnnoLayer* kept : container.Layers()) {
    kept->SelectAll();
    kept->DeleteSelection();
  }
  container.SetModified(true);
  Show(large_);
  EXPECT_FALSE(engine->AnnoManager().HasContainer(small_, 0));
  // An unchanged container stores nothing.
  container.FileOid() = large_;
  container.AddLayer(u"Notes", nullptr, false);
  Show(small_);
  EXPECT_FALSE(engine->AnnoManager().HasContainer(large_, 0));
}

// The tip is markup: a tag that looks like markup shows as its text, and
// the tip's layout stays the window's.
TEST_F(ViewerImageWndTest, TheTipOfAnAnnotationShowsItsTagAndDescriptionAsText) {
  MakeWindows(1);
  Show(Id(u"wide.jpg"));  // 1000 x 500 at 0.8, from y = 100
  CRKAnnoContainer& container = Wnd().Annotations();
  VXAnnoLayer* layer = container.AddLayer(u"Persons", nullptr, false);
  container.SetActiveLayer(layer);
  auto* face = new VXAnnoRegion(layer);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  layer->AddObject(face, nullptr, true);
  Wnd().SyncAnnotationView();
  const auto tip = [&](CPoint at, INT_PTR& hit) {
    TOOLINFO info{};
    info.cbSize = sizeof(info);
    hit = Wnd().OnToolHitTest(at, &info);
    CString text;
    if (hit != -1 && info.lpszText) {
      text = info.lpszText;
      free(info.lpszText);
    }
    return text;
  };
  struct Case {
    const char16_t* tag;
    const char16_t* description;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"<b>A&B", u"", u"<b>A&B"},
      {u"Ann", u"x < y & \"z\"", u"Annx < y & \"z\""},
      {u"<TextBlock FontSize='60'>big</TextBlock>", u"", u"<TextBlock FontSize='60'>big</TextBlock>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.tag));
    face->SetTag(c.tag);
    face->SetDescription(c.description);
    INT_PTR hit = -1;
    const CString markup = tip(CPoint(360, 280), hit);
    EXPECT_EQ(hit, reinterpret_cast<INT_PTR>(face));
    // The markup parses, and its one text block holds the texts as they are.
    IXMLDOMDocumentPtr document;
    ASSERT_TRUE(SUCCEEDED(IXMLDOMDocument::CreateInstance(&document)));
    ASSERT_TRUE(document->loadXML(_bstr_t(markup))) << plat::ToUtf8(markup.GetString());
    EXPECT_EQ(CString(document->GetdocumentElement()->Gettext()), CString(c.shown));
    EXPECT_EQ(CString(document->GetdocumentElement()->GetnodeName()), CString(u"TextBlock"));
    CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
    CXTPMarkupUIElement* element = XTPMarkupParseText(context, markup);
    EXPECT_NE(element, nullptr);
    XTPMarkupReleaseElement(element);
    XTPMarkupReleaseContext(context);
  }
  // Beside the object, and outside the window, there is no tip.
  INT_PTR hit = 0;
  EXPECT_TRUE(tip(CPoint(100, 200), hit).IsEmpty());
  EXPECT_EQ(hit, -1);
  EXPECT_TRUE(tip(CPoint(900, 200), hit).IsEmpty());
  EXPECT_EQ(hit, -1);
  // An object with neither text has none either.
  face->SetTag(u"");
  face->SetDescription(u"");
  EXPECT_TRUE(tip(CPoint(360, 280), hit).IsEmpty());
}

// ---- gadgets

TEST_F(ViewerImageWndTest, GadgetsAreMadeHiddenOrPlacedAfterTheirOptions) {
  MakeWindows(1);
  Wnd().makeGadgets = true;
  Show(small_);
  // The defaults hide every gadget, and the cache computes no histograms.
  Wnd().LayoutGadgets();
  EXPECT_TRUE(Wnd().Gadgets().empty());
  EXPECT_FALSE(Wnd().GetCache()->GetCalculateHistogram());
  struct Case {
    __int64 flags;
    CPoint pos;  // of a 60 x 40 gadget in 800 x 600
  };
  const Case cases[] = {{2, CPoint(4, 4)},      {4, CPoint(736, 4)},   {8, CPoint(370, 4)},  {16, CPoint(4, 556)},
                        {32, CPoint(736, 556)}, {64, CPoint(370, 556)}, {128, CPoint(370, 280)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Option(Props::eDashboardGadget).SetInt(c.flags);
    Wnd().LayoutGadgets();
    auto* dashboard = dynamic_cast<ProbeGadget*>(Wnd().FindGadget(CRKViewerGadget::eDashboard));
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(dashboard->pos, c.pos);
    EXPECT_TRUE(dashboard->IsVisible());
  }
  // A histogram shown makes the cache compute them; hidden again, it goes and so do they.
  Option(Props::eHistogramGadget).SetInt(4);
  Wnd().LayoutGadgets();
  ASSERT_TRUE(Wnd().FindGadget(CRKViewerGadget::eHistogram));
  EXPECT_TRUE(Wnd().GetCache()->GetCalculateHistogram());
  Option(Props::eHistogramGadget).SetInt(5);
  Wnd().LayoutGadgets();
  EXPECT_EQ(Wnd().FindGadget(CRKViewerGadget::eHistogram), nullptr);
  EXPECT_FALSE(Wnd().GetCache()->GetCalculateHistogram());
  // Drawn with the window's opacity only while the gadgets are shown.
  auto* dashboard = dynamic_cast<ProbeGadget*>(Wnd().FindGadget(CRKViewerGadget::eDashboard));
  const int draws = dashboard->draws;
  Paint();
  EXPECT_GT(dashboard->draws, draws);
  Wnd().SetGadgetsShown(false);
  const int hidden = dashboard->draws;
  Paint();
  EXPECT_EQ(dashboard->draws, hidden);
}

// ---- the viewer

TEST_F(ViewerImageWndTest, TheViewerShowsItsCurrentFileInItsImageWindow) {
  CRKViewerWnd viewer;
  ASSERT_TRUE(viewer.Create(CWnd::FromHandle(host_), 7));
  // Without the strip below the grid: the picture is what this looks at.
  viewer.GetProperties().SetInt(CRKViewerWnd::CProperties::eStripPane,
                                CRKViewerWnd::CProperties::ePaneBottom | CRKViewerWnd::CProperties::kHidden);
  viewer.MoveWindow(CRect(0, 0, 800, 600));
  viewer.ShowWindow(SW_SHOW);
  ASSERT_EQ(viewer.GetImageWnds().size(), 1u);
  CRKViewerImageWnd& image = *viewer.GetImageWnds().front();
  viewer.SetFiles({small_, large_}, large_, nullptr);
  EXPECT_EQ(image.GetCurrentId(), large_);
  EXPECT_EQ(image.GetFileList(), (std::vector<UINT>{small_, large_}));
  viewer.SetCurrentFile(small_);
  EXPECT_EQ(image.GetCurrentId(), small_);
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image.GetState() == CRKDXWnd::eStateReady; }));
  CRect rect;
  image.GetClientRect(&rect);
  // The status bar takes the bottom; the picture has the rest.
  EXPECT_EQ(rect.Size(), viewer.GetGridRect().Size());
  EXPECT_EQ(viewer.GetGridRect().Width(), 800);
  EXPECT_LT(viewer.GetGridRect().Height(), 600);
  // The keys and the wheel given to the viewer reach the picture.
  viewer.SetFocus();
  EXPECT_EQ(::GetFocus(), image.GetSafeHwnd());
  EXPECT_TRUE(dxcachetest::PumpUntil([&] {
    image.Invalidate(FALSE);
    image.UpdateWindow();
    ImageRgb rgb;
    plat::gdi::ShowWindowPixels(image.GetSafeHwnd(), [&](const BYTE* bits, int, int, int stride) {
      if (bits) rgb = {bits[size_t(400) * stride + 250 * 4 + 2], bits[size_t(400) * stride + 250 * 4 + 1],
                       bits[size_t(400) * stride + 250 * 4]};
    });
    return IsRed(rgb);
  }));
  viewer.DestroyWindow();
}

}  // namespace
