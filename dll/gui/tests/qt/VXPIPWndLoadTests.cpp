// The image window loading files the test writes through the plug-in
// core's loader, on the GUI's offscreen platform, each test in a process of
// its own: a PNG shown after the notifications 9 and 11, a slow load
// replaced by a newer request before it ends (only the newer one shown, the
// older result freed), a file no plug-in reads shown as its type's icon (an
// empty picture without one), a PNG with alpha over the checkerboard, a
// window closed while its loader is busy, a large JPEG shown first as a
// stretched window-sized preview and then in full, a window closed while
// a plug-in that ignores aborts keeps its loader past the wait, and the
// status bar's file operation and progress while a load runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "GuiQtTestSupport.h"
#include "dll/plugincore/tests/CorePlugInsFixture.h"
#include "gdi/ShellIcons.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPILoaderDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/IconTheme.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

// The owner: notes the codes of its image window's notifications.
class PIPWndLoadOwner : public CWnd {
 public:
  std::vector<WPARAM> codes;
  // Called with each code as it comes, before the window goes on.
  std::function<void(WPARAM)> onNote;
  size_t Count(WPARAM code) const {
    size_t n = 0;
    for (WPARAM c : codes) n += c == code;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      // The deferred re-rendering after a scale-mode change tells its end
      // at its own time: the loading codes are noted apart from it.
      if (wParam == VXPIPWnd::MsgPipelineApplied) return 0;
      codes.push_back(wParam);
      if (onNote) onNote(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The loader's result records made and freed since the counter was made.
struct PIPWndLoadResults {
  PIPWndLoadResults() { VXPILoaderDelegate::ResultCountsForTesting(made, freed); }
  std::vector<ULONG> Since() const {
    ULONG nowMade = 0, nowFreed = 0;
    VXPILoaderDelegate::ResultCountsForTesting(nowMade, nowFreed);
    return {nowMade - made, nowFreed - freed};
  }
  ULONG made = 0, freed = 0;
};

// The red, green and blue of a painted pixel.
std::vector<int> PIPWndLoadRgb(const VXPIP& picture, int x, int y) {
  COLORREF color = COLORREF(0);
  EXPECT_TRUE(picture.GetPixelColor(CPoint(x, y), color)) << x << "," << y;
  return {GetRValue(color), GetGValue(color), GetBValue(color)};
}


class GUIPIPWndLoad : public ::testing::Test {
 protected:
  // The toolkit, the plug-ins, the owner and the window as its 600 x 400
  // child, loading the full image at once unless a test asks for previews.
  bool Open(bool previewFirst) {
    if (!guiqttest::StartGui()) return false;
    plugIns = std::make_unique<plugcoretest::CorePlugIns>();
    if (!guiqttest::CreateOwner(owner) || !guiqttest::CreateChild(wnd, owner)) return false;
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
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  EXPECT_EQ(owner.codes, std::vector<WPARAM>({VXPIPWnd::MsgLoadingStarted, VXPIPWnd::MsgImageShown}));
  EXPECT_EQ(DisplaySize(), std::vector<int>({300, 200}));
  EXPECT_EQ(wnd.RenderRect(), CRect(150, 100, 450, 300));
  // Loaded again in full: the next request.
  ASSERT_TRUE(wnd.Reload(true));
  EXPECT_EQ(wnd.LoadRequest(), 2);
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 2; }));
  EXPECT_EQ(DisplaySize(), std::vector<int>({300, 200}));
}

TEST_F(GUIPIPWndLoad, ANewerRequestReplacesOneStillLoading) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  const CString png = plugIns->WritePng(u"second.png", 120, 90);
  const PIPWndLoadResults results;
  ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(u"first.slow"), 0, 0));
  // The slow load runs when the newer request comes.
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgLoadingStarted) == 1; }));
  ASSERT_TRUE(wnd.LoadImageW(png, 0, 0));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  EXPECT_EQ(DisplaySize(), std::vector<int>({120, 90}));
  EXPECT_EQ(wnd.LoadRequest(), 2);
  // Nothing of the first request follows.
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return !wnd.Loader()->IsProcessing(); }));
  guiqttest::PumpUntil([] { return true; });
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgImageShown), 1u);
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgLoadingAborted), 0u);
  EXPECT_EQ(DisplaySize(), std::vector<int>({120, 90}));
  // Both requests were answered; the older answer was only freed.
  EXPECT_EQ(results.Since(), std::vector<ULONG>({2, 2}));
}

TEST_F(GUIPIPWndLoad, TheStatusBarShowsTheFileOperationAndProgressOnlyWhileALoadRuns) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  VXPIPWndStatusBar* bar = wnd.StatusBar();
  ASSERT_NE(bar, nullptr);
  bar->ShowProgress(false);
  const CString png = plugIns->WritePng(u"second.png", 120, 90);
  // The slow load reports its progress until the newer request ends it.
  ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(u"first.slow"), 0, 0));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return bar->Progress() > 1; }));
  EXPECT_TRUE(bar->IsFileOperation());
  EXPECT_TRUE(bar->ProgressShown());
  EXPECT_EQ(bar->ProgressBar().GetPos(), bar->Progress());
  ASSERT_TRUE(wnd.LoadImageW(png, 0, 0));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
  EXPECT_FALSE(bar->IsFileOperation());
  EXPECT_FALSE(bar->ProgressShown());
}

TEST_F(GUIPIPWndLoad, AFileNoPlugInReadsShowsItsTypesIcon) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  testsupport::ScopedIconTheme theme(plugIns->folder.root);
  // PNG files have an icon of 32 pixels with a red square at 8..23.
  theme.AddIcon("Adwaita", "32x32/mimetypes", "image-png.svg",
                testsupport::ScopedIconTheme::Square(32, 8, 8, 16, "#ff0000"));
  plat::InstallThemedFileIcons();
  plugIns->folder.root.Write("damaged.png", "not a picture at all");
  struct Case {
    const char16_t* name;
    std::vector<int> size;
    int bpp;
    bool icon;
  } cases[] = {
      // The icon centred on a square of the client's smaller side.
      {u"damaged.png", {400, 400}, 32, true},
      // No icon for the type: an empty picture of the client's size.
      {u"nothing.empty", {600, 400}, 24, false},
      {u"unknown.xyz", {600, 400}, 24, false},
  };
  for (const Case& c : cases) {
    owner.codes.clear();
    ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(c.name), 0, 0));
    ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }))
        << plat::ToUtf8(c.name);
    EXPECT_EQ(DisplaySize(), c.size) << plat::ToUtf8(c.name);
    EXPECT_EQ(wnd.PIP()->BPP(), c.bpp) << plat::ToUtf8(c.name);
    const int middle = c.size[0] / 2;
    const std::vector<int> red = {0xFF, 0, 0}, background = {0x30, 0x30, 0x30};
    EXPECT_EQ(PIPWndLoadRgb(*wnd.PIP(), middle, middle), c.icon ? red : background) << plat::ToUtf8(c.name);
    EXPECT_EQ(PIPWndLoadRgb(*wnd.PIP(), 2, 2), background) << plat::ToUtf8(c.name);
  }
  wnd.DestroyWindow();
}

TEST_F(GUIPIPWndLoad, APngWithAlphaIsDrawnOverTheCheckerboard) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(false));
  // Red, 60 x 40: transparent in its left third, half transparent in the
  // middle one, opaque on the right.
  VXPIP picture;
  ASSERT_TRUE(picture.Create(60, 40, 24, COLORREF(0x0000FF)));
  ASSERT_TRUE(picture.FillAlphaMask(CRect(0, 0, 20, 40), 0));
  ASSERT_TRUE(picture.FillAlphaMask(CRect(20, 0, 40, 40), 128));
  ASSERT_TRUE(picture.FillAlphaMask(CRect(40, 0, 60, 40), 255));
  const CString png = plugIns->Path(u"alpha.png");
  ASSERT_TRUE(picture.Save(png, VXPIP::eFormatPNG, false, 90, 0.0, false));
  auto load = [&](bool alphaBackground) {
    VXPIPWnd::SConfig config = wnd.Config();
    config.alphaBackground = alphaBackground;
    wnd.SetConfig(config);
    const size_t shown = owner.Count(VXPIPWnd::MsgImageShown);
    EXPECT_TRUE(wnd.LoadImageW(png, 0, 0));
    EXPECT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == shown + 1; }));
  };
  load(true);
  ASSERT_EQ(wnd.RenderRect(), CRect(270, 180, 330, 220));
  VXPIP painted = guiqttest::PaintClient(wnd);
  // Image pixels by their place in the picture: the checkerboard's white
  // and grey squares of 10 pixels (grey from x 10 on the first row of
  // squares), the red over them at half, and the red alone.
  struct Probe {
    int x, y;
    std::vector<int> rgb;
  } probes[] = {
      {5, 5, {0xFF, 0xFF, 0xFF}}, {15, 5, {0xCC, 0xCC, 0xCC}}, {5, 15, {0xCC, 0xCC, 0xCC}},
      {25, 5, {0xFF, 0x7F, 0x7F}}, {35, 5, {0xE6, 0x66, 0x66}}, {50, 20, {0xFF, 0, 0}},
  };
  auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i] - b[i]) > 2) return false;
    return true;
  };
  for (const Probe& p : probes) {
    const std::vector<int> rgb = PIPWndLoadRgb(painted, 270 + p.x, 180 + p.y);
    EXPECT_TRUE(near(rgb, p.rgb)) << p.x << "," << p.y << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
  }
  // Without the checkerboard the picture's colours are shown as they are.
  load(false);
  painted = guiqttest::PaintClient(wnd);
  for (int x : {5, 25, 50}) EXPECT_EQ(PIPWndLoadRgb(painted, 270 + x, 200), std::vector<int>({0xFF, 0, 0})) << x;
}

TEST_F(GUIPIPWndLoad, AWindowClosedWhileItsLoaderIsBusyGoes) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(wnd.LoadImageW(plugIns->Path(u"large.slow"), 0, 0));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgLoadingStarted) == 1; }));
  EXPECT_TRUE(wnd.FastRender());
  // Closed during the load: the loader is stopped, its queued messages
  // freed, and nothing reaches the window afterwards.
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.Loader(), nullptr);
  guiqttest::PumpUntil([] { return true; });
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
  ASSERT_TRUE(guiqttest::StartGui());
  plugcoretest::CorePlugIns plugIns;
  PIPWndLoadOwner owner;
  ASSERT_TRUE(guiqttest::CreateOwner(owner));
  PIPWndFadeWatch wnd;
  ASSERT_TRUE(guiqttest::CreateChild(wnd, owner));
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
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 1; }));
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

namespace {

// Notes the source and the fast-render state each time an image is shown,
// and counts the cross-fade's frames.
class PIPWndPreviewWatch : public VXPIPWnd {
 public:
  struct Shown {
    int width, height, request;
    bool fast;
    size_t frames;
  };
  std::vector<Shown> shown;
  size_t frames = 0;
  void Note() { shown.push_back({m_pSource->Width(), m_pSource->Height(), m_nLoadRequest, m_bFastRender, frames}); }
  std::weak_ptr<VXPILoaderDelegate> WatchLoader() const { return m_pLoader; }

 protected:
  void ShowFadeFrame(const VXPIP& frame) override {
    ++frames;
    VXPIPWnd::ShowFadeFrame(frame);
  }
};

TEST(GUIPIPWndPreview, ALargeJpegIsShownFirstAsAStretchedPreviewThenInFull) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(guiqttest::StartGui());
  plugcoretest::CorePlugIns plugIns;
  VXPIP large;
  ASSERT_TRUE(vxpiptest::MakePattern(large, 6000, 4000));
  const CString jpeg = plugIns.Path(u"large.jpg");
  ASSERT_TRUE(large.Save(jpeg, VXPIP::eFormatJPG, false, 90, 0.0, false));
  large.Unload();
  PIPWndLoadOwner owner;
  ASSERT_TRUE(guiqttest::CreateOwner(owner));
  PIPWndPreviewWatch wnd;
  ASSERT_TRUE(guiqttest::CreateChild(wnd, owner));
  ASSERT_TRUE(wnd.Config().previewFirst);
  ASSERT_EQ(wnd.Config().transition, 1);
  owner.onNote = [&](WPARAM code) {
    if (code == VXPIPWnd::MsgImageShown) wnd.Note();
  };
  ASSERT_TRUE(wnd.LoadImageW(jpeg, 0, 0));
  // The preview is asked for at the client's size.
  EXPECT_EQ(std::vector<LONG>({wnd.Loader()->LoadInfo().BoxWidth, wnd.Loader()->LoadInfo().BoxHeight}),
            std::vector<LONG>({600, 400}));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgImageShown) == 2; }));
  EXPECT_EQ(owner.codes, std::vector<WPARAM>({VXPIPWnd::MsgLoadingStarted, VXPIPWnd::MsgImageShown,
                                              VXPIPWnd::MsgLoadingStarted, VXPIPWnd::MsgImageShown}));
  ASSERT_EQ(wnd.shown.size(), 2u);
  // The preview, stretched to the full size and rendered fast after its
  // cross-fade; then the full image of the next request, without a fade.
  const auto& preview = wnd.shown[0];
  EXPECT_EQ(std::vector<int>({preview.width, preview.height, preview.request}), std::vector<int>({6000, 4000, 1}));
  EXPECT_TRUE(preview.fast);
  EXPECT_EQ(preview.frames, 7u);
  const auto& full = wnd.shown[1];
  EXPECT_EQ(std::vector<int>({full.width, full.height, full.request}), std::vector<int>({6000, 4000, 2}));
  EXPECT_FALSE(full.fast);
  EXPECT_EQ(full.frames, 7u);
  EXPECT_EQ(std::vector<LONG>({wnd.Loader()->LoadInfo().BoxWidth, wnd.Loader()->LoadInfo().BoxHeight}),
            std::vector<LONG>({0, 0}));
  EXPECT_EQ(wnd.RenderRect(), CRect(0, 0, 600, 400));
  ASSERT_TRUE(wnd.DestroyWindow());
}

TEST(GUIPIPWndPreview, AWindowClosedWhileAPlugInIgnoresTheAbortFreesNothingUnderIt) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(guiqttest::StartGui());
  plugcoretest::CorePlugIns plugIns;
  PIPWndLoadOwner owner;
  ASSERT_TRUE(guiqttest::CreateOwner(owner));
  const PIPWndLoadResults results;
  std::weak_ptr<VXPILoaderDelegate> loader;
  {
    PIPWndPreviewWatch wnd;
    ASSERT_TRUE(guiqttest::CreateChild(wnd, owner));
    loader = wnd.WatchLoader();
    const CString busy = plugIns.Path(u"raw.busy");
    ASSERT_TRUE(wnd.LoadImageW(busy, 0, 0));
    ASSERT_TRUE(guiqttest::PumpUntil([&] { return owner.Count(VXPIPWnd::MsgLoadingStarted) == 1; }));
    // The window waits a tenth of a second for the loader, then goes.
    const VXPIPWndStopWaitForTesting shortWait(100);
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.Loader(), nullptr);
  }
  // The window and its images are gone; the plug-in now finishes into the
  // loader's own picture, which its thread still holds.
  EXPECT_FALSE(loader.expired());
  plugIns.folder.root.Write("raw.busy.release", "");
  ASSERT_TRUE(testsupport::Eventually([&] { return loader.expired(); }));
  guiqttest::PumpUntil([] { return true; });
  EXPECT_EQ(owner.Count(VXPIPWnd::MsgImageShown), 0u);
  // Its answer found no window and was freed by the loader.
  EXPECT_EQ(results.Since(), std::vector<ULONG>({1, 1}));
}

}  // namespace
