// The print preview window on the offscreen platform, a child of a test
// frame that records what the window tells it, over static templates the
// test builds (each page its own background colour, 100 x 140 pixels):
// - one table of the grid and navigation cases: the last screen kept full,
//   every command with and without the query flag, an empty layout;
// - the grid fitted into the window and a page at 200 % scrolled, read back
//   as pixels, with the relayout and render notifications;
// - pictures arriving late: an invisible page's report changes nothing, two
//   reports of one page before the tick render it once;
// - Escape during a render of six pages leaves the rest grey until a resize;
// - soft proofing with a profile the test writes, and without one;
// - the window closed while 100 pictures load, ten times.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintPreviewWnd.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/SurfacePixels.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPreviewTestPageWidth = 100, kPreviewTestPageHeight = 140;
constexpr COLORREF kPreviewTestBackground = RGB(128, 128, 128);

COLORREF PreviewTestPageColour(int page) { return RGB(10 + 20 * page, 100, 240 - 15 * page); }

CString PreviewTestHex(COLORREF c) {
  CString text;
  text.Format(u"#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// A static document of the pages in pixels; with a picture, every page
// shows it in the given number of containers.
std::shared_ptr<VXPrintTemplateDocument> PreviewTestDocument(int pages, const CString& picture = CString(),
                                                             int pictures = 1) {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.PaperId = 0;
  document->Props.Unit = ePrintUnitPixel;
  document->Props.Width = static_cast<float>(kPreviewTestPageWidth);
  document->Props.Height = static_cast<float>(kPreviewTestPageHeight);
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_shared<VXPrintTemplatePage>(document);
    page->Data.Guid = plat::FromUtf8("{page-" + std::to_string(i + 1) + "}").c_str();
    page->Data.Background.Color = PreviewTestHex(PreviewTestPageColour(i));
    for (int k = 0; !picture.IsEmpty() && k < pictures; ++k) {
      auto graphic = std::make_shared<VXPrintTemplateContainerGraphic>(page);
      graphic->Data.Rect = {20.0f, 20.0f, 60.0f, 60.0f};
      graphic->Data.Guid = plat::FromUtf8("{graphic-" + std::to_string(i) + "-" + std::to_string(k) + "}").c_str();
      graphic->FileName = picture;
      page->Containers.push_back(graphic);
    }
    document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
  }
  return document;
}

// The frame: hears the window's notifications, and can press Escape on the
// window when the render reaches a page.
class PreviewTestFrame : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> heard;
  HWND preview = nullptr;
  LPARAM escapeAtPage = 0;

  bool Heard(WPARAM code, LPARAM value) const {
    return std::find(heard.begin(), heard.end(), std::make_pair(code, value)) != heard.end();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPrintPreviewWnd::NotifyMessage()) {
      heard.emplace_back(wParam, lParam);
      if (wParam == VXPrintPreviewWnd::eNotifyRenderPage && lParam == escapeAtPage) {
        escapeAtPage = 0;
        ::PostMessageW(preview, WM_KEYDOWN, VK_ESCAPE, 0);
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The window, counting the renders of each layout page.
class PreviewTestWindow : public VXPrintPreviewWnd {
 public:
  using VXPrintPreviewWnd::VXPrintPreviewWnd;
  std::map<int, int> renders;
  void DrawPage(CDC* dc, SPreviewPage& slot) override {
    if (!slot.Bitmap && !slot.Placeholder && !IsDrawingAborted()) ++renders[GetFirstPage() + slot.Index];
    VXPrintPreviewWnd::DrawPage(dc, slot);
  }
};

class PreviewTestRig {
 public:
  explicit PreviewTestRig(CSize client = CSize(400, 400)) {
    m_app.GetLog()->Open(folder.Win(u"log.txt"), 10);
    frame.CreateEx(0, nullptr, u"preview frame", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1000, 1000), nullptr, 0);
    window = std::make_unique<PreviewTestWindow>(nullptr, true);
    window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, client.cx, client.cy), &frame, 1);
    frame.preview = window->m_hWnd;
  }
  ~PreviewTestRig() {
    window.reset();
    frame.DestroyWindow();
    m_app.GetLog()->Close();
  }
  // Loads the document and the grid, and waits for the first relayout's paint.
  void Show(const std::shared_ptr<VXPrintTemplateDocument>& document, int rows, int columns) {
    window->LoadTemplate(document);
    window->SetGrid(rows, columns);
    Settle();
  }
  // Waits for the pending relayout (its notification) and paints.
  void Settle() {
    frame.heard.clear();
    const LPARAM first = window->GetFirstPage() + 1;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.Heard(VXPrintPreviewWnd::eNotifyLayout, first); }));
    window->UpdateWindow();
  }
  COLORREF At(CPoint p) const {
    const uint32_t rgb = testsupport::SurfacePixel(window->m_hWnd, p);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  CRect Client() const {
    CRect client;
    window->GetClientRect(&client);
    return client;
  }
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder.Posix("log.txt"));
  }

  testsupport::TestFolder folder;
  COrvidaApp m_app;
  PreviewTestFrame frame;
  std::unique_ptr<PreviewTestWindow> window;
};

std::string PreviewTestRgb(COLORREF c) {
  return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

}  // namespace

TEST(PrintPreviewWnd, GridAndNavigationCases) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig;
  using W = VXPrintPreviewWnd;
  struct Case {
    const char* what;
    int pages, rows, columns, start;
    int command;  // -1: GoToPage (target) in place of a command
    int target;
    bool result;
    int first;  // after the move (with the query flag: the start)
  };
  const Case cases[] = {
      {"3 pages in 2 x 2 keep the last screen full", 3, 2, 2, 0, -1, 2, true, 0},
      {"12 pages: a page past the end is the last full screen", 12, 2, 2, 0, -1, 20, true, 8},
      {"first from 5", 12, 2, 2, 5, W::eNavFirst, 0, true, 0},
      {"first from 0 is no move", 12, 2, 2, 0, W::eNavFirst, 0, false, 0},
      {"last from 0 stops at the last full screen", 12, 2, 2, 0, W::eNavLast, 0, true, 8},
      {"last on the last full screen is no move", 12, 2, 2, 8, W::eNavLast, 0, false, 8},
      {"previous from 5", 12, 2, 2, 5, W::eNavPrevious, 0, true, 4},
      {"previous from 0", 12, 2, 2, 0, W::eNavPrevious, 0, false, 0},
      {"next from 5", 12, 2, 2, 5, W::eNavNext, 0, true, 6},
      {"next on the last full screen is no move", 12, 2, 2, 8, W::eNavNext, 0, false, 8},
      {"previous row from 5", 12, 2, 2, 5, W::eNavPreviousRow, 0, true, 3},
      {"previous row from 1 stops at 0", 12, 2, 2, 1, W::eNavPreviousRow, 0, true, 0},
      {"previous row from 0", 12, 2, 2, 0, W::eNavPreviousRow, 0, false, 0},
      {"next row from 4", 12, 2, 2, 4, W::eNavNextRow, 0, true, 6},
      {"next row on the last full screen is no move", 12, 2, 2, 8, W::eNavNextRow, 0, false, 8},
      {"previous screen from 6", 12, 2, 2, 6, W::eNavPreviousScreen, 0, true, 2},
      {"previous screen from 2 stops at 0", 12, 2, 2, 2, W::eNavPreviousScreen, 0, true, 0},
      {"next screen from 0", 12, 2, 2, 0, W::eNavNextScreen, 0, true, 4},
      {"next screen from 6 is the last full screen", 12, 2, 2, 6, W::eNavNextScreen, 0, true, 8},
      {"next screen from 8 is no move", 12, 2, 2, 8, W::eNavNextScreen, 0, false, 8},
      {"next in 3 pages on 2 x 2 is no move", 3, 2, 2, 0, W::eNavNext, 0, false, 0},
      {"next in 1 x 3 from 0", 12, 1, 3, 0, W::eNavNext, 0, true, 1},
      {"next row in 1 x 3 from 7 is the last full screen", 12, 1, 3, 7, W::eNavNextRow, 0, true, 9},
  };
  int loaded = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pages != loaded) {
      rig.window->LoadTemplate(PreviewTestDocument(c.pages));
      loaded = c.pages;
    }
    rig.window->SetGrid(c.rows, c.columns);
    rig.window->GoToPage(c.start);
    ASSERT_EQ(rig.window->GetFirstPage(), c.start) << "the start itself";
    if (c.command < 0) {
      rig.window->GoToPage(c.target);
      EXPECT_EQ(rig.window->GetFirstPage(), c.first);
      continue;
    }
    EXPECT_EQ(rig.window->Navigate(c.command, true), c.result) << "queried";
    EXPECT_EQ(rig.window->GetFirstPage(), c.start) << "a query never moves";
    EXPECT_EQ(rig.window->Navigate(c.command, false), c.result);
    EXPECT_EQ(rig.window->GetFirstPage(), c.first);
  }

  // An empty layout: only the background, and no command moves.
  rig.window->LoadTemplate(PreviewTestDocument(0));
  rig.window->SetGrid(2, 2);
  rig.Settle();
  for (int command = 0; command < 8; ++command) {
    EXPECT_FALSE(rig.window->Navigate(command, true)) << command;
    EXPECT_FALSE(rig.window->Navigate(command, false)) << command;
  }
  const CRect client = rig.Client();
  for (CPoint p : {CPoint(0, 0), client.CenterPoint(), CPoint(client.right - 1, client.bottom - 1)})
    EXPECT_EQ(PreviewTestRgb(rig.At(p)), PreviewTestRgb(kPreviewTestBackground)) << p.x << "," << p.y;
}

TEST(PrintPreviewWnd, TheGridFitsTheWindowAndAZoomedPageScrolls) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig(CSize(400, 400));
  rig.Show(PreviewTestDocument(12), 2, 2);
  EXPECT_TRUE(rig.frame.Heard(VXPrintPreviewWnd::eNotifyLayout, 1));
  // 2 x 2 pages of 100 x 140 with margins and gaps of 10: 230 x 310, fitted.
  ASSERT_EQ(rig.window->GetLayoutSize(), CSize(230, 310));
  ASSERT_TRUE(rig.window->Navigate(VXPrintPreviewWnd::eNavNextScreen, false));
  rig.Settle();
  ASSERT_TRUE(rig.frame.Heard(VXPrintPreviewWnd::eNotifyLayout, 5));
  EXPECT_TRUE(rig.frame.Heard(VXPrintPreviewWnd::eNotifyRenderBegin, 4)) << "four pages to render";
  EXPECT_TRUE(rig.frame.Heard(VXPrintPreviewWnd::eNotifyRenderPage, 4));
  EXPECT_TRUE(rig.frame.Heard(VXPrintPreviewWnd::eNotifyRenderEnd, 0));
  const CRect client = rig.Client();
  const double scale = std::min(client.Width() / 230.0, client.Height() / 310.0);
  const int left = (client.Width() - static_cast<int>(230 * scale)) / 2;
  const int top = (client.Height() - static_cast<int>(310 * scale)) / 2;
  for (int i = 0; i < 4; ++i) {
    const int column = i % 2, row = i / 2;
    const CPoint centre(left + static_cast<int>((10 + 110 * column + 50) * scale),
                        top + static_cast<int>((10 + 150 * row + 70) * scale));
    EXPECT_EQ(PreviewTestRgb(rig.At(centre)), PreviewTestRgb(PreviewTestPageColour(4 + i))) << "position " << i;
  }
  // The centred layout leaves the background above or beside it, and the
  // gap between the columns.
  EXPECT_EQ(PreviewTestRgb(rig.At(CPoint(2, 2))), PreviewTestRgb(kPreviewTestBackground));
  EXPECT_EQ(PreviewTestRgb(rig.At(CPoint(left + static_cast<int>(112 * scale), top + static_cast<int>(12 * scale)))),
            PreviewTestRgb(kPreviewTestBackground));

  // One page at 200 %: 120 x 160 becomes 240 x 320, wider than 200 pixels.
  PreviewTestRig zoomed(CSize(200, 400));
  zoomed.window->LoadTemplate(PreviewTestDocument(3));
  zoomed.window->SetFitToWindow(false);
  zoomed.window->SetZoom(200);
  zoomed.window->SetGrid(1, 1);
  zoomed.Settle();
  const CRect zClient = zoomed.Client();
  ASSERT_LT(zClient.Width(), 240);
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(30, 150))), PreviewTestRgb(PreviewTestPageColour(0)));
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(10, 150))), PreviewTestRgb(kPreviewTestBackground)) << "the left margin";
  zoomed.window->SendMessage(WM_HSCROLL, SB_BOTTOM, 0);
  zoomed.window->UpdateWindow();
  // Scrolled to the right: the page ends at 220 - p, its shadow 14 pixels later.
  const int p = zoomed.window->GetScrollPositions().x;
  EXPECT_GT(p, 0);
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(214 - p, 150))), PreviewTestRgb(PreviewTestPageColour(0)));
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(225 - p, 150))), PreviewTestRgb(RGB(96, 96, 96))) << "the shadow";
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(10, 150))), PreviewTestRgb(PreviewTestPageColour(0)))
      << "the margin scrolled away";
  // A wheel step towards the user is the next screen.
  zoomed.window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(zoomed.window->GetFirstPage(), 1);
  zoomed.Settle();
  EXPECT_EQ(PreviewTestRgb(zoomed.At(CPoint(100, 150))), PreviewTestRgb(PreviewTestPageColour(1)));
}

namespace {

CString PreviewTestPicture(const testsupport::TestFolder& folder, const char16_t* name, int width, int height,
                           COLORREF colour, VXPIP::EFormat format) {
  VXPIP picture;
  EXPECT_TRUE(picture.Create(width, height, 24, colour));
  const CString path = folder.Win(name).c_str();
  EXPECT_TRUE(picture.Save(path, format, false, 90, 0.0, false));
  return path;
}

// Reports of loaded pictures from a thread of their own, as loaders make them.
void PreviewTestReport(VXPrintPreviewWnd::VXPrintWndEngine* engine, const std::vector<UINT>& pages) {
  std::thread loader([&] {
    for (UINT page : pages) engine->OnImageLoaded(0, CString(), page);
  });
  loader.join();
}

}  // namespace

TEST(PrintPreviewWnd, APageIsRenderedAgainOnceWhenItsPicturesArrive) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig(CSize(300, 300));
  constexpr COLORREF kPicture = RGB(0, 220, 0);
  const CString picture = PreviewTestPicture(rig.folder, u"green.png", 40, 40, kPicture, VXPIP::eFormatPNG);
  rig.Show(PreviewTestDocument(3, picture), 1, 1);
  // The picture's box (20, 20, 60, 60 on the page) as the window maps it.
  const CPoint inBox = rig.window->LayoutToClient(CRect(60, 60, 61, 61)).TopLeft();
  const CPoint outside = rig.window->LayoutToClient(CRect(100, 140, 101, 141)).TopLeft();
  // The screen's render only asks for the picture; its arrival brings it.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.At(inBox) == kPicture; })) << PreviewTestRgb(rig.At(inBox));
  EXPECT_EQ(PreviewTestRgb(rig.At(outside)), PreviewTestRgb(PreviewTestPageColour(0)));
  EXPECT_FALSE(rig.window->GetEngine()->IsRendering()) << "each paint finishes its render";
  const int before = rig.window->renders[0];

  // Page 3 is not on the screen; page 1 reported twice before the tick.
  PreviewTestReport(rig.window->GetEngine(), {3, 1, 1});
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.window->renders[0] == before + 1; }));
  // One more report afterwards is one more render: none was left over.
  PreviewTestReport(rig.window->GetEngine(), {1});
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.window->renders[0] >= before + 2; }));
  EXPECT_EQ(rig.window->renders[0], before + 2);
  EXPECT_EQ(rig.window->renders.size(), 1u) << "only the page on the screen is rendered";
  EXPECT_EQ(rig.At(inBox), kPicture);
  EXPECT_EQ(testsupport::LogLinesWith(rig.Log(), "Failed to load"), 0u) << rig.Log();
}

TEST(PrintPreviewWnd, EscapeLeavesTheRestGreyUntilAResize) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig(CSize(400, 300));
  rig.Show(PreviewTestDocument(6), 2, 3);
  // Escape comes while the third page renders.
  rig.window->RecalcLayout(false);
  rig.frame.escapeAtPage = 3;
  rig.window->UpdateWindow();
  ASSERT_TRUE(rig.window->IsDrawingAborted());
  const std::string png = rig.folder.Posix("preview.png");
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const auto pixel = [&](int position) {
    const CPoint p = rig.window->LayoutToClient(rig.window->GetSlots()[static_cast<size_t>(position)].Rect).CenterPoint();
    const uint32_t argb = pixels[static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x)];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  };
  const auto shows = [&](const std::vector<COLORREF>& expected) {
    pixels = plat::ui::GrabWidgetForTesting(rig.window->m_hWnd, png, &width, &height);
    if (pixels.empty()) return false;
    for (int i = 0; i < 6; ++i)
      if (pixel(i) != expected[static_cast<size_t>(i)]) return false;
    return true;
  };
  const auto c = PreviewTestPageColour;
  const COLORREF grey = VXPrintPreviewWnd::kPlaceholderColor;
  const std::vector<COLORREF> stopped = {c(0), c(1), c(2), grey, grey, grey};
  EXPECT_TRUE(testsupport::PumpUntil([&] { return shows(stopped); }))
      << PreviewTestRgb(pixel(2)) << " " << PreviewTestRgb(pixel(3));
  // A resize lays out and renders all six again.
  rig.window->MoveWindow(0, 0, 420, 320);
  const std::vector<COLORREF> all = {c(0), c(1), c(2), c(3), c(4), c(5)};
  EXPECT_TRUE(testsupport::PumpUntil([&] { return shows(all); })) << PreviewTestRgb(pixel(3));
  EXPECT_FALSE(rig.window->IsDrawingAborted());
}

TEST(PrintPreviewWnd, SoftProofingChangesASaturatedColourAndAnEmptyProfileOnlyTheFlag) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig(CSize(200, 250));
  constexpr COLORREF kRed = RGB(255, 0, 0);
  // Pictures are converted to the screen's profile, the proof's while proofing.
  const CString picture = PreviewTestPicture(rig.folder, u"red.png", 40, 40, kRed, VXPIP::eFormatPNG);
  rig.Show(PreviewTestDocument(1, picture), 1, 1);
  const CPoint inBox = rig.window->LayoutToClient(CRect(60, 60, 61, 61)).TopLeft();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.At(inBox) == kRed; })) << PreviewTestRgb(rig.At(inBox));
  // A profile of a wider space than the screen's moves pure red inwards.
  const VXBlob& wide = VXPIP::GetProPhotoProfile();
  rig.folder.Write("proof.icc", std::string(reinterpret_cast<const char*>(wide.Buffer()), wide.Size()));
  const CString proof = rig.folder.Win(u"proof.icc").c_str();
  struct Step {
    const char* what;
    bool enable;
    const char16_t* profile;  // "*": the written profile; null: left as it is
    bool flag;
    bool red;
  };
  const Step steps[] = {
      {"a profile without soft proofing", false, u"*", false, true},
      {"soft proofing with the profile", true, nullptr, true, false},
      {"soft proofing with an empty path", true, u"", true, true},
      {"the profile again", true, u"*", true, false},
      {"soft proofing off", false, nullptr, false, true},
  };
  VXPERenderContext& context = *rig.window->GetRenderContext();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.profile) rig.window->SetSoftProofProfile(CString(s.profile) == u"*" ? proof : CString(s.profile));
    if (s.enable != rig.window->IsSoftProofing()) rig.window->EnableSoftProof(s.enable);
    EXPECT_EQ((context.Flags & VXPERenderContext::eFlagSoftProof) != 0, s.flag);
    if (s.flag) {
      const CString expected = s.profile && !*s.profile ? CString() : proof;
      EXPECT_EQ(printtest::Utf8(context.ProofProfile), printtest::Utf8(expected));
    }
    // The cache was dropped: the picture comes again, converted anew.
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const COLORREF now = rig.At(inBox);
      return s.red ? now == kRed : now != kRed && now != PreviewTestPageColour(0) && GetRValue(now) > GetGValue(now);
    })) << PreviewTestRgb(rig.At(inBox));
  }
}

TEST(PrintPreviewWnd, ClosingWhilePicturesLoadEndsCleanly) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  testsupport::TestFolder folder;
  COrvidaApp app;
  PreviewTestFrame frame;
  frame.CreateEx(0, nullptr, u"preview frame", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 600, 600), nullptr, 0);
  const CString picture = PreviewTestPicture(folder, u"big.jpg", 1600, 1200, RGB(200, 40, 40), VXPIP::eFormatJPG);
  const auto document = PreviewTestDocument(1, picture, 100);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    auto window = std::make_unique<PreviewTestWindow>(nullptr, true);
    ASSERT_TRUE(window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &frame, 1));
    window->LoadTemplate(document);
    window->UpdateWindow();
    // The loaders have begun on the 100 pictures, and most are still queued.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      const size_t queued = window->GetEngine()->GetQueuedRequestCount();
      return queued > 0 && queued < 100;
    }));
    window.reset();
    // What loaders posted before they stopped finds no window.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }
  frame.DestroyWindow();
}

TEST(PrintPreviewWnd, TemplatePagesDocumentEventsAndFocus) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  PreviewTestRig rig(CSize(300, 300));
  const auto document = PreviewTestDocument(6);
  rig.Show(document, 1, 2);
  const auto& pages = document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages;
  // A template page of another document makes no layout page.
  const auto stranger = PreviewTestDocument(1)->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages[0];
  struct Case {
    const char* what;
    std::shared_ptr<VXPrintTemplatePage> page;
    bool found;
    int index;  // FindLayoutPage's answer
    int first;  // after GoToTemplatePage, from first page 1
  };
  const Case cases[] = {
      {"the fourth page", pages[3], true, 3, 3},
      {"the first page", pages[0], true, 0, 0},
      {"a page of no layout", stranger, false, 6, 1},
      {"no page", nullptr, false, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int index = -1;
    EXPECT_EQ(rig.window->FindLayoutPage(c.page, index), c.found);
    EXPECT_EQ(index, c.index);
    rig.window->GoToPage(1);
    rig.window->GoToTemplatePage(c.page);
    EXPECT_EQ(rig.window->GetFirstPage(), c.first);
    rig.Settle();
    EXPECT_EQ(PreviewTestRgb(rig.At(rig.window->LayoutToClient(rig.window->GetSlots()[0].Rect).CenterPoint())),
              PreviewTestRgb(PreviewTestPageColour(c.first)));
  }
  // Document events 10, 14 and 15 ask for a relayout; others do not.
  for (int kind : {10, 14, 15}) {
    SCOPED_TRACE(kind);
    rig.window->OnTemplateEvent(kind);
    rig.Settle();
  }
  int x = 0, y = 0;
  rig.window->GetResolution(x, y);
  EXPECT_EQ(CSize(x, y), rig.window->GetRenderContext()->Resolution);
  EXPECT_GT(x, 0);
  // The focus makes the preview the program's context.
  rig.window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ::GetFocus() == rig.window->m_hWnd; }));
  EXPECT_EQ(rig.m_app.AppContext().GetContext(), VXPrintPreviewWnd::kContextId);
  EXPECT_EQ(rig.window->SendMessage(WM_GETDLGCODE), 0x85);
}
