// The gadgets' hover threads over image windows of the test on the
// offscreen platform (run under ThreadSanitizer too, so without pictures:
// the gadgets are laid out as the windows are made, and hovering needs no
// image; the imaging library's own workers are not the subject here): the
// pointer moved over
// a gadget lights it within two polling rounds and moved away dims it, each
// change reaching the window as its registered message and handled, with
// every paint, on the window's own thread; four windows showing every
// gadget close at once, their threads gone by the time the windows are.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "testsupport/TestFolder.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/ThreadNames.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using ThreadsProps = CRKViewerWnd::CProperties;

// What the window heard on which thread: its paints and the gadgets' notices.
struct HoverWndSeen {
  std::vector<std::thread::id> paints;
  struct Notice {
    WPARAM id;
    LPARAM entered;
    std::thread::id thread;
  };
  std::vector<Notice> notices;
};

class HoverProbeWnd : public CRKViewerImageWnd {
 public:
  using CRKViewerImageWnd::CRKViewerImageWnd;
  HoverWndSeen seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) seen.paints.push_back(std::this_thread::get_id());
    if (message == CRKViewerGadget::HoverMessage()) seen.notices.push_back({wParam, lParam, std::this_thread::get_id()});
    return CRKViewerImageWnd::WindowProc(message, wParam, lParam);
  }
};

class ViewerGadgetThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    host_ = testsupport::MakeTestWindow(0, 0, 1000, 600, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(host_);
    threadsBefore_ = testsupport::ThreadsNamed("RKViewerGadget");
  }
  void TearDown() override {
    for (auto& wnd : wnds_)
      if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
    wnds_.clear();
    if (host_) DestroyWindow(host_);
    ::SetCursorPos(0, 0);
    VXSettingsStore::Instance()->Close();
    plat::ui::SetMonitorsForTesting(nullptr);
  }
  // n windows side by side over the host, their gadgets laid out as they are made.
  void MakeWindows(int n) {
    const int width = 1000 / n;
    for (int i = 0; i < n; ++i) {
      auto wnd = std::make_unique<HoverProbeWnd>(&viewer_, &log_);
      ASSERT_TRUE(wnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(i * width, 0, (i + 1) * width, 600),
                                CWnd::FromHandle(host_), UINT(1000 + i)));
      wnds_.push_back(std::move(wnd));
    }
  }
  void Option(int id, __int64 value) { viewer_.GetProperties().VXPGetProperty(id)->SetInt(value); }
  // Pumps until the gadget's thread has polled twice more.
  static bool TwoRounds(const CRKViewerGadget& gadget) {
    const unsigned from = gadget.HoverRoundsForTesting();
    return dxcachetest::PumpUntil([&] { return gadget.HoverRoundsForTesting() >= from + 2; });
  }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  COrvidaApp app_;
  CRKViewerWnd viewer_;
  HWND host_ = nullptr;
  std::vector<std::unique_ptr<HoverProbeWnd>> wnds_;
  size_t threadsBefore_ = 0;
};

TEST_F(ViewerGadgetThreads, ThePointerLightsAGadgetWithinTwoRoundsAndLeavingDimsItOnTheWindowsThread) {
  Option(ThreadsProps::eHistogramGadget, 4);
  ASSERT_NO_FATAL_FAILURE(MakeWindows(1));
  HoverProbeWnd& wnd = *wnds_[0];
  CRKViewerGadget* gadget = wnd.FindGadget(CRKViewerGadget::eHistogram);
  ASSERT_TRUE(gadget);
  ASSERT_TRUE(gadget->IsVisible());
  CRect rect;
  gadget->GetRect(rect);
  POINT over = rect.CenterPoint(), away{300, 300};
  ::ClientToScreen(wnd.GetSafeHwnd(), &over);
  ::ClientToScreen(wnd.GetSafeHwnd(), &away);
  ::SetCursorPos(away.x, away.y);
  ASSERT_TRUE(TwoRounds(*gadget));
  ASSERT_FALSE(gadget->IsHovered());
  wnd.seen = {};

  struct Case {
    POINT to;
    bool hovered;
  };
  for (const Case& c : {Case{over, true}, Case{away, false}}) {
    SCOPED_TRACE(c.hovered ? "entering" : "leaving");
    const size_t noticesBefore = wnd.seen.notices.size();
    const unsigned from = gadget->HoverRoundsForTesting();
    ::SetCursorPos(c.to.x, c.to.y);
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return gadget->IsHovered() == c.hovered; }));
    EXPECT_LE(gadget->NoticeRoundForTesting(), from + 2);
    ASSERT_EQ(wnd.seen.notices.size(), noticesBefore + 1);
    const HoverWndSeen::Notice& notice = wnd.seen.notices.back();
    EXPECT_EQ(notice.id, WPARAM(CRKViewerGadget::eHistogram));
    EXPECT_EQ(notice.entered, LPARAM(c.hovered ? 1 : 0));
    EXPECT_EQ(notice.thread, std::this_thread::get_id());
  }
  // The enter and leave repainted the gadget, each time here.
  EXPECT_GE(wnd.seen.paints.size(), 2u);
  for (const std::thread::id& painter : wnd.seen.paints) EXPECT_EQ(painter, std::this_thread::get_id());
}

TEST_F(ViewerGadgetThreads, FourWindowsShowingEveryGadgetCloseAtOnceWithTheirThreads) {
  for (const auto& [id, value] : {std::pair{ThreadsProps::eHistogramGadget, 2}, {ThreadsProps::eCollectionsGadget, 16},
                                  {ThreadsProps::eTextGadget, 4}, {ThreadsProps::eDashboardGadget, 32},
                                  {ThreadsProps::eFileNameGadget, 128}})
    Option(id, value);
  ASSERT_NO_FATAL_FAILURE(MakeWindows(4));
  for (const auto& wnd : wnds_) ASSERT_EQ(wnd->Gadgets().size(), 5u);
  EXPECT_EQ(testsupport::ThreadsNamed("RKViewerGadget"), threadsBefore_ + 20);
  // A pointer over a gadget keeps notices coming while the windows go.
  CRect rect;
  wnds_[0]->FindGadget(CRKViewerGadget::eHistogram)->GetRect(rect);
  POINT over = rect.CenterPoint();
  ::ClientToScreen(wnds_[0]->GetSafeHwnd(), &over);
  ::SetCursorPos(over.x, over.y);
  ASSERT_TRUE(TwoRounds(*wnds_[0]->FindGadget(CRKViewerGadget::eHistogram)));
  const auto start = std::chrono::steady_clock::now();
  for (auto& wnd : wnds_) wnd->DestroyWindow();
  const auto took = std::chrono::steady_clock::now() - start;
  // Each thread is joined as its gadget goes: none is left once the windows are.
  EXPECT_EQ(testsupport::ThreadsNamed("RKViewerGadget"), threadsBefore_);
  for (const auto& wnd : wnds_) EXPECT_TRUE(wnd->Gadgets().empty());
  // Twenty threads that wake at once on their stop: far below one old
  // wait of ten seconds, even on a busy machine.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 3000);
  // What the threads posted last finds no window.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace
