// The camera dashboard over a real catalogue whose files carry camera
// values in the metadata store, with the icon strips the build drew into
// the shared resources, rendered into a memory DC and read back by pixels:
// - exposure compensation as a fraction, a decimal and past the scale's end
//   gives its value and a bar of 15 pixels an EV from the middle; its text
//   is read with a point under a comma-decimal locale;
// - the ISO text is red from the threshold on, black below it or without one;
// - metering 255 shows the slice registered for it, an unknown 7 the base;
//   the flash that fired with red-eye reduction shows the red-eye slice;
// - two ids and no focused one read no values: empty texts, the bases'
//   icons, no bar; no ids draw the empty text and no scale;
// - the exposure time's digits are drawn in the first row, the 35 mm mark
//   lower than the focal length beside it;
// - a strip missing from the shared folder leaves only its own icons out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "gdi/AfxGdi.h"
#include "gdi/GdiPlus.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dashboard/DashboardRendererImage.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/Scenes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr COLORREF kDashTestsInk = static_cast<COLORREF>(0x202020);

// One file's camera values, as the metadata tool would have stored them
// (printed text, raw value).
struct DashTestsFile {
  UINT id;
  std::vector<std::pair<int, std::pair<const char16_t*, const char16_t*>>> values;  // slot, printed, raw
};

// The standard tags the dashboard reads, by slot.
struct DashTestsTag {
  int slot;
  const char16_t* group;
  const char16_t* id;
  const char16_t* name;
};
constexpr DashTestsTag kDashTestsTags[] = {
    {1, u"Exif::Main", u"271", u"Make"},          {2, u"Exif::Main", u"272", u"Model"},
    {4, u"Exif::Main", u"34850", u"ExposureProgram"}, {6, u"Composite", u"ShutterSpeed", u"ShutterSpeed"},
    {7, u"Composite", u"Aperture", u"Aperture"},   {8, u"Exif::Main", u"37383", u"MeteringMode"},
    {9, u"Exif::Main", u"37380", u"ExposureCompensation"}, {13, u"Exif::Main", u"37385", u"Flash"},
    {15, u"Exif::Main", u"34855", u"ISO"},         {17, u"Exif::Main", u"37386", u"FocalLength"},
    {18, u"Exif::Main", u"41989", u"FocalLengthIn35mmFormat"}, {31, u"Exif::Main", u"37384", u"LightSource"},
};

class DashboardRendererImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.Open(dir_.Win(u"dash.log"), 10);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, dir_, u"dash", 8);
    ASSERT_NE(engine_, nullptr);
    VXMetabase& store = engine_->Metabase();
    for (const DashTestsTag& tag : kDashTestsTags) ASSERT_TRUE(store.AddTag(tag.group, tag.id, tag.name, 0)) << tag.slot;
    store.PrepareStandardTagOids();
    app_.LendEngineForTesting(engine_.get());
    StoreAll();
  }
  void TearDown() override {
    app_.LendEngineForTesting(nullptr);
    engine_.reset();
    log_.Close();
  }

  void Store(const DashTestsFile& file) {
    VXMetabase& store = engine_->Metabase();
    for (const auto& [slot, value] : file.values) {
      const UINT oid = store.GetTagOid(mbslot::Of(slot));
      ASSERT_NE(oid, 0u) << slot;
      CString sql;
      sql.Format(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (%u, %u, '%s', '%s', NULL, 0)",
                 file.id, oid, value.first, value.second);
      ASSERT_EQ(engine_->DB().Execute(sql.GetString()), 0) << plat::ToUtf8(sql.str());
    }
  }

  // The dashboard at its own size, kept as a scene.
  void Draw(CDashboardRendererImage& dashboard, const std::u16string& scene) {
    const CSize size = dashboard.GetSize();
    canvas_ = std::make_unique<testsupport::DibCanvas>(size.cx, size.cy);
    CDC dc;
    dc.Attach(canvas_->Dc());
    dashboard.Render(&dc, CRect(0, 0, size.cx, size.cy), 0);
    dc.Detach();
    Gdiplus::Bitmap picture(size.cx, size.cy, Gdiplus::PixelFormat32bppRGB);
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) picture.SetPixel(x, y, Gdiplus::Color(0xFF000000u | canvas_->Pixel(x, y)));
    Gdiplus::SaveAsPngForTesting(picture, testsupport::SceneFile(dir_, scene));
  }
  bool Ink(int x, int y) const { return canvas_->At(x, y) == kDashTestsInk; }
  // The pixels of the rectangle (within the canvas) the test holds true of.
  template <typename Test>
  int Count(const CRect& r, Test test) const {
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(canvas_->Height(), r.bottom); ++y)
      for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(canvas_->Width(), r.right); ++x) n += test(canvas_->Pixel(x, y));
    return n;
  }
  static bool Red(uint32_t p) { return ((p >> 16) & 0xFF) >= 0xA0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }
  static bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; }
  // The pixels of the rectangle, row by row.
  std::vector<uint32_t> Pixels(const CRect& r) const {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(canvas_->Pixel(x, y));
    return out;
  }
  // The row the bar runs through, below the scale's labels.
  int BarRow(const CDashboardRendererImage& dashboard) const {
    const CRect s = dashboard.GetScaleRect(CRect(0, 0, canvas_->Width(), canvas_->Height()));
    return s.top + CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal)->tmHeight + 2 + 10;
  }
  int Middle(const CDashboardRendererImage& dashboard) const {
    return dashboard.GetScaleRect(CRect(0, 0, canvas_->Width(), canvas_->Height())).left + 46;
  }
  // The dashboard of one file (0: ids 1 and 2 and none focused) drawn.
  std::unique_ptr<CDashboardRendererImage> Shown(UINT file, int threshold, const std::u16string& scene) {
    auto dashboard = std::make_unique<CDashboardRendererImage>();
    dashboard->SetISOThreshold(threshold);
    dashboard->SetEmptyText(u"No files");
    if (file != 0) dashboard->SetFiles({file}, 0);
    else dashboard->SetFiles({1, 2}, 0);
    Draw(*dashboard, scene);
    return dashboard;
  }
  void StoreAll() {
    Store({1, {{1, {u"Maker & Co", u"Maker & Co"}}, {2, {u"Model X", u"Model X"}}, {4, {u"Aperture-priority AE", u"3"}},
               {6, {u"1/250", u"0.004"}}, {7, {u"5.6", u"5.6"}}, {8, {u"Other", u"255"}}, {9, {u"-2/3", u"-0.67"}},
               {13, {u"Fired", u"9"}}, {15, {u"3200", u"3200"}}, {17, {u"50.0 mm", u"50"}}, {18, {u"75 mm", u"75"}},
               {31, {u"Daylight", u"1"}}}});
    Store({2, {{8, {u"7", u"7"}}, {9, {u"+0.7", u"0.7"}}, {13, {u"On, Red-eye reduction", u"73"}}, {15, {u"1600", u"1600"}}}});
    Store({3, {{8, {u"Unknown", u"0"}}, {9, {u"+5", u"5"}}, {13, {u"No Flash", u"0"}}}});
    Store({4, {{8, {u"Spot", u"3"}}}});
  }

  testsupport::TestFolder dir_;
  // The strips the build drew, in the shared folder beside the test.
  testsupport::ScopedEnv data_{"XDG_DATA_DIRS", (testsupport::OwnProgramFolder() + "/../share").c_str()};
  CTZLLogfile log_;
  VXFileSystem files_;
  COrvidaApp app_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<testsupport::DibCanvas> canvas_;
};

}  // namespace

TEST_F(DashboardRendererImageTest, ExposureCompensationGivesItsValueAndABarOf15PixelsAnEV) {
  struct Case {
    UINT file;
    double value;
    std::vector<int> ink, clear;  // columns from the middle, on the bar's row
  };
  const Case cases[] = {
      {1, -0.667, {-10, -5, -2}, {-11, 5}},   // -2/3: 10 pixels left
      {2, 0.7, {0, 5, 9}, {10, -5}},          // +0.7: 10 pixels right
      {3, 5.0, {5, 24, 40}, {-5, 46}},        // +5: the bar held at +3, 45 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto dashboard = Shown(c.file, -1, u"dashboard-compensation.png");
    EXPECT_NEAR(dashboard->GetExposureCompValue(), c.value, 0.0005);
    const int row = BarRow(*dashboard), middle = Middle(*dashboard);
    for (int dx : c.ink) EXPECT_TRUE(Ink(middle + dx, row)) << dx;
    for (int dx : c.clear) EXPECT_FALSE(Ink(middle + dx, row)) << dx;
    EXPECT_FALSE(Ink(middle + c.ink[1], row - 5)) << "the bar is 4 rows high";
  }
}

TEST_F(DashboardRendererImageTest, TheISOIsRedFromTheThresholdOnAndBlackWithoutOne) {
  struct Case {
    int threshold;
    UINT file;
    const char16_t* foreground;
  };
  const Case cases[] = {{3200, 1, u"#c80000"}, {3200, 2, u"#000000"}, {-1, 1, u"#000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SCOPED_TRACE(c.threshold);
    const auto dashboard = Shown(c.file, c.threshold, u"dashboard-iso.png");
    const CString expected = CString(u"Foreground='") + c.foreground + u"'>ISO ";
    EXPECT_NE(dashboard->GetPageMarkup().Find(expected.GetString()), -1);
    // The ISO's place: right-aligned in the first row, right of the
    // aperture, inside the panel (the dark ground around it left out).
    const CRect firstRow(canvas_->Width() - 100, 5, canvas_->Width() - 5, dashboard->GetScaleRect(CRect()).top);
    const int red = Count(firstRow, Red), dark = Count(firstRow, Dark);
    EXPECT_EQ(red > 20, c.foreground[1] == u'c') << red << " red pixels";
    EXPECT_EQ(dark > 20, c.foreground[1] == u'0') << dark << " dark pixels";
  }
}

TEST_F(DashboardRendererImageTest, IconsAreTheSlicesTheirValuesChoose) {
  // Metering: 255 has its own icon (slice 0), 7 none (the base's), 0 the
  // base's, 3 the spot slice; the icon sits left in the scale's band.
  auto meter = [&](UINT file) {
    const auto dashboard = Shown(file, -1, u"dashboard-icons.png");
    const CRect s = dashboard->GetScaleRect(CRect(0, 0, canvas_->Width(), canvas_->Height()));
    return std::make_pair(dashboard->GetPageMarkup(), Pixels(CRect(4, s.top, 36, s.bottom)));
  };
  const auto [page255, icon255] = meter(1);
  const auto [page7, icon7] = meter(2);
  const auto [page0, icon0] = meter(3);
  const auto [page3, icon3] = meter(4);
  EXPECT_NE(page255.Find(u"Source='1255'"), -1);
  EXPECT_NE(page7.Find(u"Source='1000'"), -1);
  EXPECT_NE(page3.Find(u"Source='1003'"), -1);
  EXPECT_EQ(icon255, icon0);
  EXPECT_EQ(icon7, icon0);
  EXPECT_NE(icon3, icon0);
  // Flash: 9 fired (slice 1), 73 fired with red-eye reduction (slice 2, the
  // only red ink below the scale).
  struct Case {
    UINT file;
    const char16_t* source;
    bool red;
  };
  for (const Case& c : {Case{1, u"Source='4001'", false}, Case{2, u"Source='4069'", true}, Case{3, u"Source='4000'", false}}) {
    const auto dashboard = Shown(c.file, -1, u"dashboard-flash.png");
    EXPECT_NE(dashboard->GetPageMarkup().Find(c.source), -1) << c.file;
    const CRect below(0, dashboard->GetScaleRect(CRect()).bottom, canvas_->Width(), canvas_->Height());
    EXPECT_EQ(Count(below, Red) > 5, c.red) << c.file;
  }
  EXPECT_TRUE(Shown(1, -1, u"dashboard-flash.png")->GetImageManager()->IsImage(1255));
}

TEST_F(DashboardRendererImageTest, TwoIdsWithoutAFocusedOneShowEmptyTextsAndTheBasesIcons) {
  const auto empty = Shown(0, 3200, u"dashboard-two-ids.png");
  EXPECT_EQ(empty->GetFocusedId(), 0u);
  const CString page = empty->GetPageMarkup();
  for (const char16_t* part : {u"Source='2000'", u"Source='1000'", u"Source='3000'", u"Source='4000'",
                               u"Foreground='#000000'>ISO </TextBlock>", u"<Bold></Bold> <Italic>f</Italic> </TextBlock>"})
    EXPECT_NE(page.Find(part), -1) << plat::ToUtf8(part);
  const int row = BarRow(*empty), middle = Middle(*empty);
  EXPECT_FALSE(Ink(middle - 5, row));
  EXPECT_FALSE(Ink(middle + 5, row));
  // The first row holds only the "f" where file 1 has its time and aperture.
  const CRect digits(36, 5, canvas_->Width() / 2, empty->GetScaleRect(CRect()).top);
  const int without = Count(digits, Dark);
  Shown(1, 3200, u"dashboard-one-file.png");
  EXPECT_GT(Count(digits, Dark), without + 100) << without;
}

TEST_F(DashboardRendererImageTest, NoIdsDrawTheEmptyTextAndNoScale) {
  CDashboardRendererImage dashboard;
  dashboard.SetEmptyText(u"No files");
  Draw(dashboard, u"dashboard-empty.png");
  const CSize size = dashboard.GetSize();
  const CRect middle(size.cx / 2 - 30, size.cy / 2 - 10, size.cx / 2 + 30, size.cy / 2 + 10);
  EXPECT_GT(Count(middle, [](uint32_t p) { return (p & 0xFF) < 0x80; }), 10) << "the text's ink";
  const int row = BarRow(dashboard);
  const CRect s = dashboard.GetScaleRect(CRect(0, 0, size.cx, size.cy));
  EXPECT_FALSE(Ink(s.left, row)) << "no first tick";
  EXPECT_FALSE(Ink(Middle(dashboard), row)) << "no middle tick";
}

TEST_F(DashboardRendererImageTest, TheThirtyFiveMillimetreMarkSitsBelowTheFocalLengthsBaseline) {
  const auto dashboard = Shown(1, -1, u"dashboard-focal.png");
  // Where the runs lie: the widths of what comes before each, measured alone.
  CXTPMarkupContext context;
  auto width = [&](const CString& text) {
    CXTPMarkupUIElement* e = context.Parse(text.GetString());
    const int cx = e ? XTPMarkupMeasureElement(e).cx : 0;
    XTPMarkupReleaseElement(e);
    return cx;
  };
  const CString fs12 = CMarkupHelper::FormatFontSize(12, nullptr), fs11 = CMarkupHelper::FormatFontSize(11, nullptr);
  const CString fs6 = CMarkupHelper::FormatFontSize(6, nullptr);
  const int start = 4 + 8;  // the panel's margin and the text's padding
  const int before = width(u"<TextBlock FontSize='" + fs12 + u"'><Bold>50.0 mm</Bold> (</TextBlock>");
  const int focal35 = width(u"<TextBlock FontSize='" + fs11 + u"'>75 mm</TextBlock>");
  const int mark = width(u"<TextBlock FontSize='" + fs6 + u"'>35mm</TextBlock>");
  ASSERT_GT(mark, 4);
  const int top = dashboard->GetScaleRect(CRect()).bottom, bottom = canvas_->Height() - 4;
  auto lowestInk = [&](int x0, int x1) {
    int lowest = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = x0; x < x1; ++x)
        if (Dark(canvas_->Pixel(x, y))) lowest = y;
    return lowest;
  };
  const int focalBottom = lowestInk(start + before + 1, start + before + focal35 - 1);
  const int markBottom = lowestInk(start + before + focal35 + 1, start + before + focal35 + mark - 1);
  ASSERT_GT(focalBottom, 0);
  // A third of the mark's 8 pixels below the baseline the focal length stands on.
  EXPECT_NEAR(markBottom - focalBottom, 3, 1) << focalBottom << " " << markBottom;
}

TEST(DashboardRendererImageValues, CompensationTextsReadWithAPointWhateverTheUsersLocale) {
  testsupport::CrtLocaleGuard german(u"de-DE");
  ASSERT_TRUE(german.ok());
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u"-2/3", -2.0 / 3}, {u"+0.7", 0.7}, {u"+1/3 EV", 1.0 / 3}, {u"1/0", 1.0}, {u"/3", 0.0}, {u"", 0.0}, {u"-1.3", -1.3},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CDashboardRendererImage::ParseExposureComp(c.text), c.value) << plat::ToUtf8(c.text);
}

TEST_F(DashboardRendererImageTest, AStripThatCannotBeReadLeavesOnlyItsIconsOut) {
  // The shared folder of the test: every strip but the metering one.
  namespace fs = std::filesystem;
  const std::string built = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/bitmaps/";
  const std::string bitmaps = dir_.Posix("appdata/Quelltar/Orvida5/resources/bitmaps/");
  fs::create_directories(bitmaps);
  for (const char* strip : {"cam_dashboard_programmode.png", "cam_dashboard_wb.png", "cam_dashboard_flash.png"})
    fs::copy_file(built + strip, bitmaps + strip);
  testsupport::ScopedEnv shared("XDG_DATA_DIRS", dir_.Posix("appdata").c_str());
  const auto dashboard = Shown(4, -1, u"dashboard-no-meter.png");
  CXTPImageManager& images = *dashboard->GetImageManager();
  EXPECT_FALSE(images.IsImage(1000));
  EXPECT_FALSE(images.IsImage(1003));
  EXPECT_TRUE(images.IsImage(2000));
  EXPECT_TRUE(images.IsImage(3000));
  EXPECT_TRUE(images.IsImage(4001));
  // The page still draws, and the scale beside the missing icon.
  const CRect s = dashboard->GetScaleRect(CRect(0, 0, canvas_->Width(), canvas_->Height()));
  EXPECT_TRUE(Ink(s.left, BarRow(*dashboard))) << "the first tick";
  EXPECT_GT(Count(CRect(5, 5, 36, s.top), Dark), 10) << "the program's icon";
  EXPECT_EQ(Count(CRect(5, s.top, 36, s.bottom), Dark), 0) << "no metering icon";
}
