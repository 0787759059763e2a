// The image window loading files the test writes through the plug-in
// core's loader, on the GUI's offscreen platform, each test in a process of
// its own: a PNG shown after the notifications 9 and 11, a slow load
// replaced by a newer request before it ends (only the newer one shown),
// a file no plug-in reads shown as an empty picture on the background, and
// a window closed while its loader is busy.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <vector>

#include "dll/plugincore/tests/CorePlugInsFixture.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPILoaderDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"

namespace {

// The owner: notes the codes of its image window's notifications.
class PIPWndLoadOwner : public CWnd {
 public:
  std::vector<WPARAM> codes;
  size_t Count(WPARAM code) const {
    size_t n = 0;
    for (WPARAM c : codes) n += c == code;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      codes.push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Handles the GUI thread's messages until the condition holds (the limit
// only bounds a hang).
bool PIPWndLoadPumpUntil(const std::function<bool()>& done) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return done();
  });
}

class GUIPIPWndLoad : public ::testing::Test {
 protected:
  // The toolkit, the plug-ins, the owner and the window as its 600 x 400
  // child, loading the full image at once unless a test asks for previews.
  bool Open(bool previewFirst) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!plat::ui::StartGui({"guiqt_tests"})) return false;
    plugIns = std::make_unique<plugcoretest::CorePlugIns>();
    if (!owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                        nullptr, 0))
      return false;
    if (!wnd.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &owner, 1)) return false;
    VXPIPWnd::SConfig config = wnd.Config();
    config.previewFirst = previewFirst;
    config.transition = 0;
    wnd.SetConfig(config);
    return true;
  }
  void TearDown() override {
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    if (owner.GetSafeHwnd()) owner.DestroyWindow();
    plugIns.reset();
  }
  std::vector<int> DisplaySize() const { return {wnd.PIP()->Width(), wnd.PIP()->Height()}; }

  std::unique_ptr<plugcoretest::CorePlugIns> plugIns;
  PIPWndLoadOwner owner;
  VXPIPWnd wnd;
};

TEST_F(GUIPIPWndLoad, AFileIsShownAfterItsLoadStarted) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  const CString png = plugIns->WritePng(u"picture.png", 300, 200);
  ASSERT_TRUE(wnd.LoadImageW(png, 0, 0));
  EXPECT_EQ(wnd.LoadRequest(), 1);
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  EXPECT_EQ(owner.codes, std::vector<WPARAM>({VXPIPWnd::MsgLoadingStarted, VXPIPWnd::MsgImageShown}));
  EXPECT_EQ(DisplaySize(), std::vector<int>({300, 200}));
  EXPECT_EQ(wnd.RenderRect(), CRect(150, 100, 450, 300));
  // Loaded again in full: the next request.
  ASSERT_TRUE(wnd.Reload(true));
  EXPECT_EQ(wnd.LoadRequest(), 2);
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 2; }));
  EXPECT_EQ(DisplaySize(), std::vector<int>({300, 200}));
}

TEST_F(GUIPIPWndLoad, ANewerRequestReplacesOneStillLoading) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  const CString png = plugIns->WritePng(u"second.png", 120, 90);
  ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(u"first.slow"), 0, 0));
  // The slow load runs when the newer request comes.
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgLoadingStarted) == 1; }));
  ASSERT_TRUE(wnd.LoadImageW(png, 0, 0));
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  EXPECT_EQ(DisplaySize(), std::vector<int>({120, 90}));
  EXPECT_EQ(wnd.LoadRequest(), 2);
  // Nothing of the first request follows.
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return !wnd.Loader()->IsProcessing(); }));
  PIPWndLoadPumpUntil([] { return true; });
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgImageShown), 1u);
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgLoadingAborted), 0u);
  EXPECT_EQ(DisplaySize(), std::vector<int>({120, 90}));
}

TEST_F(GUIPIPWndLoad, AFileNoPlugInReadsShowsAnEmptyPicture) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  for (const char16_t* name : {u"nothing.empty", u"unknown.xyz"}) {
    owner.codes.clear();
    ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(name), 0, 0));
    ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
    EXPECT_EQ(DisplaySize(), std::vector<int>({600, 400}));
    EXPECT_EQ(wnd.PIP()->BPP(), 24);
  }
}

TEST_F(GUIPIPWndLoad, AWindowClosedWhileItsLoaderIsBusyGoes) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(u"large.slow"), 0, 0));
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgLoadingStarted) == 1; }));
  EXPECT_TRUE(wnd.FastRender());
  // Closed during the load: the loader is stopped, its queued messages
  // freed, and nothing reaches the window afterwards.
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.Loader(), nullptr);
  PIPWndLoadPumpUntil([] { return true; });
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgImageShown), 0u);
}

}  // namespace

namespace {

// Notes the red value at the middle of every cross-fade frame.
class PIPWndFadeWatch : public VXPIPWnd {
 public:
  std::vector<int> middles;

 protected:
  void ShowFadeFrame(const VXPIP& frame) override {
    VXBlob red;
    if (frame.GetImageChannels(&red, nullptr, nullptr, nullptr))
      middles.push_back(red.Buffer()[(frame.Height() / 2) * frame.Width() + frame.Width() / 2]);
    VXPIPWnd::ShowFadeFrame(frame);
  }
};

TEST(GUIPIPWndFade, ANewImageFadesInOverSevenFrames) {
  if (!testsupport::InFreshProcess()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(plat::ui::StartGui({"guiqt_tests"}));
  plugcoretest::CorePlugIns plugIns;
  PIPWndLoadOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  PIPWndFadeWatch wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &owner, 1));
  VXPIPWnd::SConfig config = wnd.Config();
  config.previewFirst = false;
  ASSERT_EQ(config.transition, 1);
  wnd.SetConfig(config);
  // The old picture black, the new one the test pattern written to a file.
  VXPIP black;
  ASSERT_TRUE(black.Create(300, 200, 24, COLORREF(0)));
  ASSERT_TRUE(wnd.LoadImageW(black, 0));
  const CString png = plugIns.WritePng(u"new.png", 300, 200);
  ASSERT_TRUE(wnd.LoadImageW(png, 0, 0));
  ASSERT_TRUE(PIPWndLoadPumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  ASSERT_EQ(wnd.middles.size(), 7u);
  VXBlob red;
  ASSERT_TRUE(wnd.PIP()->GetImageChannels(&red, nullptr, nullptr, nullptr));
  const int target = red.Buffer()[100 * 300 + 150];
  ASSERT_GT(target, 64);
  // From black towards the new picture, frame by frame.
  for (size_t i = 1; i < 7; ++i) EXPECT_GE(wnd.middles[i], wnd.middles[i - 1]) << i;
  EXPECT_LT(wnd.middles.front(), target / 2);
  EXPECT_GT(wnd.middles.back(), target / 2);
  ASSERT_TRUE(wnd.DestroyWindow());
}

}  // namespace
