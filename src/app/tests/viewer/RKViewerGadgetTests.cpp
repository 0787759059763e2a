// The gadgets over the viewer's images, on the offscreen platform, over the
// forty catalogued pictures of the viewer's tests and a few more the test
// writes. Image windows of the test sit in a host window of their own (1000
// pixels wide unless a case sizes it) and read the option record of a
// viewer object; the collections bar runs in the real viewer, shown there
// by the viewer's command. Covered:
// - every gadget option at its default: no gadget, no histogram computed;
// - the histogram top right at x = W - w - 4, its counts and its drawn
//   curves against the counts the test computes of the picture it wrote,
//   and off again: gone, the cache computing none;
// - the file name through the fonts 14, 12 and 10 as the window narrows,
//   then the smallest within the window, and the full path as a person
//   reads it;
// - the text overlay within the client less 20 for large and small windows;
// - a hidden gadget passes a click on to the image, a shown one takes it;
// - a removal while another runs does nothing;
// - the dashboard's picture rendered once, again only after new data or size;
// - the collections bar: one table of clicks and drags, each change read
//   back through the engine and undone through the task manager; the
//   stripe's cells; 24-pixel icons for the small icon sizes; 20 labels of 21.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "imaging/VXPIP.h"
#include "gui/RKPaintManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tests/viewer/ViewerCurrentFileTestSupport.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerGadgetCollections.h"
#include "src/app/viewer/RKViewerGadgetDashboard.h"
#include "src/app/viewer/RKViewerGadgetFileNameOverlay.h"
#include "src/app/viewer/RKViewerGadgetHistogram.h"
#include "src/app/viewer/RKViewerGadgetTextOverlay.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "testsupport/PictureFiles.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"

namespace {

using GProps = CRKViewerWnd::CProperties;
using Cols = CRKViewerGadgetCollections;

struct GadgetRgb {
  int r = -1, g = -1, b = -1;
};

// Two flat halves: (200, 40, 40) left, (20, 60, 180) right.
constexpr int kGadgetPicW = 64, kGadgetPicH = 32;
std::vector<BYTE> GadgetHalves() {
  std::vector<BYTE> rgb(size_t(kGadgetPicW) * kGadgetPicH * 3);
  for (int y = 0; y < kGadgetPicH; ++y)
    for (int x = 0; x < kGadgetPicW; ++x) {
      BYTE* p = &rgb[(size_t(y) * kGadgetPicW + x) * 3];
      const bool left = x < kGadgetPicW / 2;
      p[0] = left ? 200 : 20, p[1] = left ? 40 : 60, p[2] = left ? 40 : 180;
    }
  return rgb;
}

// A gadget whose end removes another gadget of its window, as a message
// handled while a gadget went could: that second removal must do nothing.
class ReentrantGadget : public CRKViewerGadget {
 public:
  ReentrantGadget(CRKViewerImageWnd* owner, int id) : CRKViewerGadget(owner, id), m_window(owner) {}
  void StopThread() override {
    if (m_window && GetID() == eHistogram) {
      m_window->RemoveGadget(eDashboard);
      otherKept = m_window->FindGadget(eDashboard) != nullptr;
    }
    CRKViewerGadget::StopThread();
  }
  void Draw(CDC*) override {}
  static inline bool otherKept = false;

 private:
  CRKViewerImageWnd* m_window;
};

class ReentrantImageWnd : public CRKViewerImageWnd {
 public:
  using CRKViewerImageWnd::CRKViewerImageWnd;

 protected:
  CRKViewerGadget* CreateGadget(int id) override { return new ReentrantGadget(this, id); }
};

class ViewerGadgetTest : public viewercurrenttest::ViewerCurrentFileTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerCurrentFileTest::SetUp());
    ASSERT_TRUE(LoadGadgetResources());
  }
  void TearDown() override {
    if (wnd_ && wnd_->GetSafeHwnd()) wnd_->DestroyWindow();
    wnd_.reset();
    if (host_) DestroyWindow(host_);
    ViewerCurrentFileTest::TearDown();
  }

  // The status texts of the viewer's tests, the strip of square icons
  // (48-pixel cells, each its own grey) and the label menu.
  bool LoadGadgetResources() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_VIEWER_ICONS\">115</rid>"
                                                "<rid resid=\"ID_MENU_FILEWND_LABEL\">40094</rid>");
    file.Set("bitmap_table", file.Section("bitmap_table") +
                                 "<bitmap resid=\"IDB_VIEWER_ICONS\" itemwidth=\"48\"><bm xml:lang=\"x-default\">"
                                 "icons.png</bm></bitmap>");
    file.pictures.emplace_back("icons.png", testsupport::PngBytes(testsupport::StripPicture(18, 48, 48, [](int i) {
                                 return 0xFF000000u | (0x0A0A0Au * unsigned(i + 1));
                               })));
    file.Set("menu_table", file.Section("menu_table") +
                               "<menu resid=\"ID_MENU_FILEWND_LABEL\"><name><n xml:lang=\"x-default\">Label</n></name>"
                               "<item>ID_FILE_OPEN</item></menu>");
    CString error;
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  UINT AddPicture(const std::u16string& name, const std::vector<BYTE>& rgb, int width, int height, int format) {
    EXPECT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + name), width, height, rgb, format));
    CRKCatFile5 file(CString(name.c_str()), 0, folder);
    EXPECT_EQ(engine->AddFile(&file), 10001u);
    return Id(name.c_str());
  }

  // One image window of the test filling a host of width x height.
  template <class Wnd = CRKViewerImageWnd>
  CRKViewerImageWnd& MakeWnd(int width = 1000, int height = 600) {
    host_ = testsupport::MakeTestWindow(0, 0, width, height, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(host_);
    wnd_ = std::make_unique<Wnd>(&options_, &log);
    EXPECT_TRUE(wnd_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height),
                               CWnd::FromHandle(host_), 1000));
    return *wnd_;
  }
  void Show(CRKViewerImageWnd& wnd, UINT id) {
    wnd.ShowFile(id, false);
    ASSERT_TRUE(dxcachetest::PumpUntil(
        [&] { return wnd.GetState() == CRKDXWnd::eStateReady || wnd.GetState() >= CRKDXWnd::eStateProtected; }));
    ASSERT_EQ(wnd.GetState(), CRKDXWnd::eStateReady);
  }
  void Resize(CRKViewerImageWnd& wnd, int width, int height) {
    ::SetWindowPos(host_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    wnd.MoveWindow(0, 0, width, height);
    wnd.LayoutGadgets();
  }
  VXProperty& Option(int id) { return *options_.GetProperties().VXPGetProperty(id); }
  static void Paint(CWnd& wnd) {
    wnd.Invalidate(FALSE);
    wnd.UpdateWindow();
  }
  static GadgetRgb Pixel(CWnd& wnd, int x, int y) {
    GadgetRgb rgb;
    plat::gdi::ShowWindowPixels(wnd.GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      if (!bits || x < 0 || y < 0 || x >= width || y >= height) return;
      const BYTE* p = bits + size_t(y) * stride + size_t(x) * 4;
      rgb = {p[2], p[1], p[0]};
    });
    return rgb;
  }
  // Whether a pixel within one of x passes the test.
  template <typename Test>
  static bool NearPixel(CWnd& wnd, int x, int y, Test&& test) {
    for (int dx = -1; dx <= 1; ++dx)
      if (test(Pixel(wnd, x + dx, y))) return true;
    return false;
  }
  // A button message at the client point through the window's pre-translation.
  static BOOL Mouse(CRKViewerImageWnd& wnd, UINT message, CPoint client) {
    POINT screen{client.x, client.y};
    ::ClientToScreen(wnd.GetSafeHwnd(), &screen);
    MSG msg{};
    msg.hwnd = wnd.GetSafeHwnd();
    msg.message = message;
    msg.wParam = message == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
    msg.lParam = MAKELPARAM(client.x, client.y);
    msg.pt = screen;
    return wnd.PreTranslateMessage(&msg);
  }

  CRKViewerWnd options_;
  HWND host_ = nullptr;
  std::unique_ptr<CRKViewerImageWnd> wnd_;
};

// ---- layout

TEST_F(ViewerGadgetTest, EveryGadgetAtItsDefaultIsHiddenAndNoHistogramIsComputed) {
  CRKViewerImageWnd& wnd = MakeWnd();
  Show(wnd, ids_[0]);
  wnd.LayoutGadgets();
  EXPECT_TRUE(wnd.Gadgets().empty());
  ASSERT_TRUE(wnd.GetCache());
  EXPECT_FALSE(wnd.GetCache()->GetCalculateHistogram());
}

TEST_F(ViewerGadgetTest, ARemovalWhileAnotherRunsDoesNothing) {
  Option(GProps::eHistogramGadget).SetInt(2);
  Option(GProps::eDashboardGadget).SetInt(32);
  CRKViewerImageWnd& wnd = MakeWnd<ReentrantImageWnd>();
  ASSERT_TRUE(wnd.FindGadget(CRKViewerGadget::eHistogram));
  ASSERT_TRUE(wnd.FindGadget(CRKViewerGadget::eDashboard));
  ReentrantGadget::otherKept = false;
  wnd.RemoveGadget(CRKViewerGadget::eHistogram);
  EXPECT_TRUE(ReentrantGadget::otherKept);
  EXPECT_EQ(wnd.FindGadget(CRKViewerGadget::eHistogram), nullptr);
  EXPECT_TRUE(wnd.FindGadget(CRKViewerGadget::eDashboard));
  // Once the first has ended, a removal works again.
  wnd.RemoveGadget(CRKViewerGadget::eDashboard);
  EXPECT_EQ(wnd.FindGadget(CRKViewerGadget::eDashboard), nullptr);
}

TEST_F(ViewerGadgetTest, TheHistogramTopRightDrawsTheCountsOfTheShownImage) {
  const UINT file = AddPicture(u"halves.jpg", GadgetHalves(), kGadgetPicW, kGadgetPicH, plat::img::kFormatJPEG);
  // What the picture holds once decoded, counted here.
  VXPIP decoded;
  ASSERT_TRUE(decoded.Load(CString(dir.Win(u"pics\\halves.jpg").c_str())));
  VXBlob samples;
  ASSERT_TRUE(decoded.GetImage16(samples));
  ASSERT_EQ(samples.Size(), UINT(kGadgetPicW * kGadgetPicH * 3));
  std::array<std::array<UINT, 256>, 3> expected{};
  for (UINT i = 0; i < samples.Size(); i += 3)
    for (UINT c = 0; c < 3; ++c) ++expected[c][samples.Buffer()[i + c]];
  const auto fullest = [&](size_t c) {
    return int(std::max_element(expected[c].begin(), expected[c].end()) - expected[c].begin());
  };
  Option(GProps::eHistogramGadget).SetInt(4);
  CRKViewerImageWnd& wnd = MakeWnd(1000, 600);
  Show(wnd, file);
  CRKViewerGadgetHistogram* histogram = nullptr;
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    histogram = dynamic_cast<CRKViewerGadgetHistogram*>(wnd.FindGadget(CRKViewerGadget::eHistogram));
    if (histogram && !histogram->HasData()) histogram->Update();
    return histogram && histogram->HasData();
  }));
  EXPECT_TRUE(wnd.GetCache()->GetCalculateHistogram());
  CRect rect;
  histogram->GetRect(rect);
  EXPECT_EQ(rect.left, 1000 - rect.Width() - 4);
  EXPECT_EQ(rect.top, 4);
  EXPECT_TRUE(histogram->IsVisible());
  using H = CRKViewerGadgetHistogram;
  const H::EChannel channels[] = {H::eRed, H::eGreen, H::eBlue};
  // The same bins hold pixels, in the same shares (the cache counts its own
  // decode of the file, which may differ by a row at the edges).
  const UINT total = UINT(kGadgetPicW * kGadgetPicH);
  std::array<const UINT*, 3> counts{};
  for (size_t c = 0; c < 3; ++c) {
    counts[c] = reinterpret_cast<const UINT*>(histogram->Channel(channels[c]).Buffer());
    const UINT theirs = std::accumulate(counts[c], counts[c] + 256, 0u);
    for (int k = 0; k < 256; ++k) {
      SCOPED_TRACE("channel " + std::to_string(c) + " bin " + std::to_string(k));
      EXPECT_EQ(expected[c][size_t(k)] > 0, counts[c][k] > 0);
      EXPECT_NEAR(double(counts[c][k]) / theirs, double(expected[c][size_t(k)]) / total, 0.02);
    }
  }
  EXPECT_EQ(histogram->GetMaximum(), double(std::max({counts[0][fullest(0)], counts[1][fullest(1)], counts[2][fullest(2)]})));
  // The tallest bins reach the plot's top in their channel's colour; an empty bin leaves the background.
  Paint(wnd);
  const CRect plot = histogram->GetPlotRect();
  const double step = double(plot.Width() - 10) / 256;
  const auto column = [&](int bin) { return rect.left + int(std::trunc(plot.left + 5 + bin * step + 0.5)); };
  // Below the frame's top line, where the steep line up to a full bin passes.
  const int top = rect.top + plot.top + 7;
  // (A bin as full as the fullest of all reaches the top.)
  const auto reaches = [&](size_t c) { return counts[c][fullest(c)] == UINT(histogram->GetMaximum()); };
  if (reaches(0))
    EXPECT_TRUE(NearPixel(wnd, column(fullest(0)), top, [](GadgetRgb p) { return p.r > p.g + 60 && p.r > p.b + 60; }));
  if (reaches(2))
    EXPECT_TRUE(NearPixel(wnd, column(fullest(2)), top, [](GadgetRgb p) { return p.b > p.r + 60 && p.b > p.g + 60; }));
  EXPECT_TRUE(reaches(0) || reaches(2));
  const GadgetRgb empty = Pixel(wnd, column(120), top);
  EXPECT_LT(empty.r + empty.g + empty.b, 3 * 60) << empty.r << " " << empty.g << " " << empty.b;

  Option(GProps::eHistogramGadget).SetInt(5);
  wnd.LayoutGadgets();
  EXPECT_EQ(wnd.FindGadget(CRKViewerGadget::eHistogram), nullptr);
  EXPECT_FALSE(wnd.GetCache()->GetCalculateHistogram());
}

TEST_F(ViewerGadgetTest, AFileNameTakesTheLargestFontThatFitsThenTheSmallestWithinTheWindow) {
  const std::u16string name = u"a-long-file-name-of-the-summer-harbour-at-dawn-with-boats.jpg";
  const UINT file = AddPicture(name, dxcachetest::Quarters(24, 16), 24, 16, plat::img::kFormatJPEG);
  Option(GProps::eFileNameGadget).SetInt(128);
  CRKViewerImageWnd& wnd = MakeWnd(1200, 400);
  Show(wnd, file);
  auto* gadget = dynamic_cast<CRKViewerGadgetFileNameOverlay*>(wnd.FindGadget(CRKViewerGadget::eFileName));
  ASSERT_TRUE(gadget);
  EXPECT_EQ(plat::ToUtf8(gadget->GetText().GetString()), plat::ToUtf8(name));
  const auto fits = [&](int font, int width) {
    const CSize text = CRKPaintManager::Instance().GetTextWidth(name.c_str(), CRKPaintManager::EFontType(font),
                                                                DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    return text.cx + 8 < width;
  };
  std::set<int> seen;
  for (int width = 1200; width >= 80; width -= 20) {
    SCOPED_TRACE(width);
    Resize(wnd, width, 400);
    const int font = gadget->GetFontKind();
    seen.insert(font);
    const auto at = std::find(std::begin(CRKViewerGadgetFileNameOverlay::kFonts),
                              std::end(CRKViewerGadgetFileNameOverlay::kFonts), font);
    ASSERT_NE(at, std::end(CRKViewerGadgetFileNameOverlay::kFonts));
    // Every larger font was too wide; the chosen one fits unless it is the last.
    for (auto larger = std::begin(CRKViewerGadgetFileNameOverlay::kFonts); larger != at; ++larger)
      EXPECT_FALSE(fits(*larger, width)) << "font " << *larger;
    if (font != 10) EXPECT_TRUE(fits(font, width));
    CRect rect;
    gadget->GetRect(rect);
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, width);
  }
  EXPECT_EQ(seen, (std::set<int>{14, 12, 10}));
  // Too narrow even for font 10: drawn shortened, white only within the window.
  Paint(wnd);
  CRect rect;
  gadget->GetRect(rect);
  int white = 0;
  for (int x = rect.left; x < rect.right; ++x)
    for (int y = rect.top; y < rect.bottom; ++y) {
      const GadgetRgb p = Pixel(wnd, x, y);
      white += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
    }
  EXPECT_GT(white, 0);

  Option(GProps::eFileNameGadget).SetInt(128 | 0x20000);
  wnd.LayoutGadgets();
  EXPECT_EQ(plat::ToUtf8(gadget->GetText().GetString()), dir.Posix("pics/" + plat::ToUtf8(name)));
}

TEST_F(ViewerGadgetTest, TheTextOverlayStaysWithinTheClientLessTwenty) {
  struct Case {
    int width, height;
    bool templateWide;  // the template's width fits
  };
  const Case cases[] = {{1000, 600, true}, {200, 80, false}, {120, 400, false}, {60, 30, false}};
  Option(GProps::eTextGadget).SetInt(4);
  CRKViewerImageWnd& wnd = MakeWnd();
  ASSERT_NO_FATAL_FAILURE(Show(wnd, ids_[0]));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Resize(wnd, c.width, c.height);
    auto* text = dynamic_cast<CRKViewerGadgetTextOverlay*>(wnd.FindGadget(CRKViewerGadget::eTextOverlay));
    ASSERT_TRUE(text);
    text->Update();
    EXPECT_FALSE(text->GetMarkup().IsEmpty());
    ASSERT_GT(text->GetTemplateWidth(), 0);
    CRect rect;
    text->GetRect(rect);
    EXPECT_LE(rect.Width(), std::max(0, c.width - 20));
    EXPECT_LE(rect.Height(), std::max(0, c.height - 20));
    if (c.templateWide) {
      EXPECT_EQ(rect.Width(), text->GetTemplateWidth());
      EXPECT_GT(rect.Height(), 0);
    }
  }
}

TEST_F(ViewerGadgetTest, AHiddenGadgetPassesAClickToTheImageAndAShownOneTakesIt) {
  Option(GProps::eCollectionsGadget).SetInt(16);
  CRKViewerImageWnd& wnd = MakeWnd();
  Show(wnd, ids_[0]);
  CRKViewerGadget* gadget = wnd.FindGadget(CRKViewerGadget::eCollections);
  ASSERT_TRUE(gadget);
  CRect rect;
  gadget->GetRect(rect);
  // A point of the bar that holds no button: taken all the same.
  const CPoint inside(rect.right - 3, rect.bottom - 2), outside(rect.right + 40, rect.top - 40);
  EXPECT_TRUE(Mouse(wnd, WM_LBUTTONDOWN, inside));
  EXPECT_TRUE(Mouse(wnd, WM_LBUTTONUP, inside));
  EXPECT_FALSE(Mouse(wnd, WM_LBUTTONDOWN, outside));
  Mouse(wnd, WM_LBUTTONUP, outside);
  wnd.SetGadgetsShown(false);
  wnd.LayoutGadgets();
  ASSERT_EQ(wnd.FindGadget(CRKViewerGadget::eCollections), gadget);
  EXPECT_FALSE(gadget->IsVisible());
  EXPECT_FALSE(Mouse(wnd, WM_LBUTTONDOWN, inside));
  EXPECT_FALSE(Mouse(wnd, WM_LBUTTONUP, inside));
}

TEST_F(ViewerGadgetTest, TheDashboardRendersAgainOnlyForNewDataOrANewSize) {
  Option(GProps::eDashboardGadget).SetInt(32);
  CRKViewerImageWnd& wnd = MakeWnd();
  Show(wnd, ids_[0]);
  auto* dashboard = dynamic_cast<CRKViewerGadgetDashboard*>(wnd.FindGadget(CRKViewerGadget::eDashboard));
  ASSERT_TRUE(dashboard);
  CRect rect;
  dashboard->GetRect(rect);
  EXPECT_EQ(rect.right, 1000 - 4);
  EXPECT_EQ(rect.bottom, 600 - 4);
  Paint(wnd);
  const int first = dashboard->RenderCountForTesting();
  ASSERT_GE(first, 1);
  Paint(wnd);
  Paint(wnd);
  EXPECT_EQ(dashboard->RenderCountForTesting(), first);
  dashboard->Update();
  Paint(wnd);
  EXPECT_EQ(dashboard->RenderCountForTesting(), first + 1);
  dashboard->SetSize(rect.Width() + 10, rect.Height());
  Paint(wnd);
  EXPECT_EQ(dashboard->RenderCountForTesting(), first + 2);
}

// ---- the collections bar

class ViewerCollectionsGadgetTest : public ViewerGadgetTest {
 protected:
  // The viewer over the first files with the bar shown by its command.
  Cols& ShowBar(size_t focus) {
    Make();
    Give(30, focus);
    if (viewer_->GetProperties().Int(GProps::eCollectionsGadget) & GProps::kHidden) Command(CRKViewerWnd::eCmdShowCols);
    image_ = viewer_->GetImageWnds().empty() ? nullptr : viewer_->GetImageWnds()[0];
    EXPECT_TRUE(image_);
    // The bar comes with the layout once the image is there.
    EXPECT_TRUE(dxcachetest::PumpUntil([&] {
      bar_ = image_ ? dynamic_cast<Cols*>(image_->FindGadget(CRKViewerGadget::eCollections)) : nullptr;
      return bar_ != nullptr;
    }));
    return *bar_;
  }
  CPoint Centre(int id) const {
    CRect rect;
    bar_->GetRect(rect);
    CRect button = bar_->Button(id)->rect;
    button.OffsetRect(rect.TopLeft());
    return button.CenterPoint();
  }
  // The stars lit and the reject button, as "reject 0 stars 11000".
  std::string Shown() const {
    std::string stars;
    for (int id = Cols::eStar1; id <= Cols::eStar5; ++id) stars += bar_->Button(id)->IsOn() ? '1' : '0';
    return "reject " + std::to_string(int(bar_->Button(Cols::eReject)->IsOn())) + " stars " + stars;
  }
  std::string State(UINT id) {
    bool red = false, green = false, blue = false;
    engine->CollectionManager().GetFilePins(id, red, green, blue);
    return "rating " + std::to_string(int(Rating(id))) + " flag " + std::to_string(Flag(id)) + " dot " +
           std::to_string(Dot(id)) + " bookmark " + std::to_string(int(engine->CollectionManager().GetFileBookmark(id))) +
           " pins " + std::to_string(int(red)) + std::to_string(int(green)) + std::to_string(int(blue));
  }

  CRKViewerImageWnd* image_ = nullptr;
  Cols* bar_ = nullptr;
};

TEST_F(ViewerCollectionsGadgetTest, ClicksAndDragsChangeTheFileThroughUndoableTasks) {
  // A step: press on a button, optionally move to just right of another's
  // left edge, release; the file's state and the bar afterwards.
  struct Step {
    int press;
    int dragPast;  // 0: none
    const char* state;
    const char* shown;  // null: not checked
  };
  struct Case {
    const char* what;
    double rating;
    const char* shownFirst;  // the bar over the file as it is
    std::vector<Step> steps;
  };
  const char* none = "rating 0 flag 13 dot 34 bookmark 0 pins 000";
  const std::vector<Case> cases = {
      {"a rejected file", -1, "reject 1 stars 00000",
       {{Cols::eReject, 0, "rating 0 flag 13 dot 34 bookmark 0 pins 000", "reject 0 stars 00000"}}},
      // (The store keeps whole ratings: 3.7 is read back as 4.)
      {"3 lights three", 3, "reject 0 stars 11100", {}},
      {"star 2 twice", 0, "reject 0 stars 00000",
       {{10002, 0, "rating 2 flag 13 dot 34 bookmark 0 pins 000", "reject 0 stars 11000"},
        {10002, 0, none, nullptr}}},
      {"star 1 dragged past star 4", 0, "reject 0 stars 00000",
       {{Cols::eStar1, 10004, "rating 4 flag 13 dot 34 bookmark 0 pins 000", "reject 0 stars 11110"}}},
      {"reject", 2, "reject 0 stars 11000",
       {{Cols::eReject, 0, "rating -1 flag 13 dot 34 bookmark 0 pins 000", "reject 1 stars 00000"}}},
      {"the flag cycles", 0, "reject 0 stars 00000",
       {{Cols::eFlag, 0, "rating 0 flag 11 dot 34 bookmark 0 pins 000", nullptr},
        {Cols::eFlag, 0, "rating 0 flag 12 dot 34 bookmark 0 pins 000", nullptr},
        {Cols::eFlag, 0, none, nullptr}}},
      {"the dot cycles", 0, "reject 0 stars 00000",
       {{Cols::eDot, 0, "rating 0 flag 13 dot 31 bookmark 0 pins 000", nullptr},
        {Cols::eDot, 0, "rating 0 flag 13 dot 32 bookmark 0 pins 000", nullptr},
        {Cols::eDot, 0, "rating 0 flag 13 dot 33 bookmark 0 pins 000", nullptr},
        {Cols::eDot, 0, none, nullptr}}},
      {"pin 2 and the bookmark", 0, "reject 0 stars 00000",
       {{52, 0, "rating 0 flag 13 dot 34 bookmark 0 pins 010", nullptr},
        {Cols::eBookmark, 0, "rating 0 flag 13 dot 34 bookmark 1 pins 010", nullptr},
        {52, 0, "rating 0 flag 13 dot 34 bookmark 1 pins 000", nullptr}}},
  };
  CRKTaskManager& tasks = *app_.GetTaskManager();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const UINT file = order_[i];
    if (c.rating != 0) ASSERT_TRUE(engine->Metabase().SetRating(file, c.rating));
    ASSERT_NO_FATAL_FAILURE(ShowBar(i));
    ASSERT_EQ(image_->GetCurrentId(), file);
    bar_->Update();
    EXPECT_EQ(Shown(), c.shownFirst);
    const std::string before = State(file);
    const int queued = int(tasks.UndoQueueLength());
    for (const Step& step : c.steps) {
      EXPECT_TRUE(Mouse(*image_, WM_LBUTTONDOWN, Centre(step.press)));
      if (step.dragPast) {
        CRect rect;
        bar_->GetRect(rect);
        const CPoint past(rect.left + bar_->Button(step.dragPast)->rect.left + 1, Centre(step.dragPast).y);
        POINT screen{past.x, past.y};
        ::ClientToScreen(image_->GetSafeHwnd(), &screen);
        MSG move{};
        move.hwnd = image_->GetSafeHwnd();
        move.message = WM_MOUSEMOVE;
        move.wParam = MK_LBUTTON;
        move.lParam = MAKELPARAM(past.x, past.y);
        move.pt = screen;
        image_->PreTranslateMessage(&move);
        Mouse(*image_, WM_LBUTTONUP, past);
      } else {
        Mouse(*image_, WM_LBUTTONUP, Centre(step.press));
      }
      EXPECT_EQ(State(file), step.state);
      if (step.shown) EXPECT_EQ(Shown(), step.shown);
    }
    EXPECT_EQ(int(tasks.UndoQueueLength()), queued + int(c.steps.size()));
    for (size_t undo = 0; undo < c.steps.size(); ++undo) EXPECT_TRUE(tasks.Undo());
    EXPECT_EQ(State(file), before);
  }
}

TEST_F(ViewerCollectionsGadgetTest, SmallIconSizesGiveTwentyFourPixelIconsAndAtLeast356Pixels) {
  Cols& bar = ShowBar(0);
  // The tests' settings know no icon sizes: the choice reads as 0, a small one.
  ASSERT_LE(app_.GetAppSettings()->GetIconSize(), 16);
  EXPECT_EQ(bar.GetCellSize(), 24);
  CRect rect;
  bar.GetRect(rect);
  EXPECT_GE(rect.Width(), 356);
  EXPECT_EQ(bar.Buttons().back().rect.right, 13 * 24 + 38);
  EXPECT_EQ(bar.Buttons().size(), 13u);
}

TEST_F(ViewerCollectionsGadgetTest, TheStripesCellsAreAtLeastSixPixelsAndTheLastReachesTheEdge) {
  struct Case {
    int width;
    size_t colours;
    size_t cells;
    int cellWidth;
  };
  const Case cases[] = {{300, 100, 50, 6}, {300, 3, 3, 100}, {300, 7, 7, 42}, {10, 5, 1, 10}, {300, 1, 1, 300},
                        {300, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " on " + std::to_string(c.width));
    const auto cells = Cols::StripeCells(c.width, c.colours);
    ASSERT_EQ(cells.size(), c.cells);
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
      EXPECT_EQ(cells[i].second - cells[i].first, c.cellWidth);
      EXPECT_EQ(cells[i].second, cells[i + 1].first);
    }
    if (!cells.empty()) {
      EXPECT_EQ(cells.front().first, 0);
      EXPECT_EQ(cells.back().second, c.width);
    }
  }
}

TEST_F(ViewerCollectionsGadgetTest, TheLabelMenuListsTheFirstTwentyOfTwentyOneLabels) {
  std::vector<CRKEngine5::SLabelDef> labels;
  for (int i = 0; i < 21; ++i) labels.push_back({CString(plat::FromUtf8("label " + std::to_string(i)).c_str()), RGB(i, 0, 0), 1});
  engine->XMPSetLabelDefs(labels);
  Cols& bar = ShowBar(0);
  CMenu menu;
  ASSERT_TRUE(bar.BuildLabelMenu(menu));
  std::vector<UINT> commands;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i)
    if (const UINT id = menu.GetMenuItemID(i); id >= CRKResManager::kFirstLabelCommand && id != UINT(-1))
      commands.push_back(id);
  ASSERT_EQ(commands.size(), 20u);
  EXPECT_EQ(commands.front(), CRKResManager::kFirstLabelCommand);
  EXPECT_EQ(commands.back(), CRKResManager::kFirstLabelCommand + 19);
}

}  // namespace
