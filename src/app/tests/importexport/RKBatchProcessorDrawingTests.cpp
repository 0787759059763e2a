// The image export's drawing steps on pictures the tests write (a 400 x 300
// gradient, a red picture with a transparent hole), their results saved as
// PNG files and read back with libvips' tools: the canvas with each
// alignment, margins, transparency and a canvas smaller than the picture;
// line borders on the outermost pixels and a picture border turned for its
// frame; the shadow's offset and softness; picture overlays with opacity;
// QR overlays decoded with zbarimg; text overlays, with what variables put
// in escaped for the markup and the box turned; the same lengths in every
// unit giving the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using DrawingRgba = std::array<int, 4>;

// The sizes set the gradient's steps. 400 columns share 256 red values, so neighbours can look
// alike: x 0 and x 1 both give red 0, x 2 gives 510 / 399 = 1. A shift by a single pixel therefore
// shows at some probes and not at others.
constexpr int kPhotoWidth = 400, kPhotoHeight = 300;
// All 32 bits set. RGB() leaves the top byte zero, so opaque white is 0x00FFFFFF and cannot be
// mistaken for this value.
constexpr COLORREF kTransparent = COLORREF(0xFFFFFFFF);

// The gradient's pixel: red grows to the right, green downwards.
DrawingRgba DrawingPhoto(int x, int y) { return {x * 255 / (kPhotoWidth - 1), y * 255 / (kPhotoHeight - 1), 64, 255}; }

// Built from DrawingPhoto, the same function the tests ask for expected colours. Changing the
// formula there changes the picture and the expectations together.
testsupport::Picture DrawingPhotoPicture() {
  testsupport::Picture p = testsupport::Picture::Filled(kPhotoWidth, kPhotoHeight, 0);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const DrawingRgba c = DrawingPhoto(x, y);
      // Packed as 0xAARRGGBB, with red in the higher byte. COLORREF, used for the colours in the
      // settings, keeps red in the lowest byte instead, so the two forms must not be exchanged.
      p.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
    }
  return p;
}

// The temporary stream is closed at the end of its statement, so the whole file is on disk before
// the caller loads it.
void DrawingWrite(const std::string& path, const testsupport::Picture& picture) {
  const std::vector<uint8_t> bytes = testsupport::PngBytes(picture);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Gives a test an application object with its log, settings store and variables, and two source
// pictures in a folder of its own. No engine is open at first: a test that needs one sets engine_
// before its first call of Processor(), because the processor is built with the pointer held at
// that moment.
class BatchDrawingTest : public ::testing::Test {
 public:
  // ASSERT_TRUE ends the set-up at the first failure, and googletest then leaves the test body
  // out, so a test does not run with half of its surroundings.
  void SetUp() override {
    app_.GetLog()->Open(dir_.Win(u"log.txt"), 10);
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_TRUE(app_.LoadAppVariablesForTesting());
    SAppVariable title;
    title.nType = SAppVariable::eTypeText;
    title.strName = u"title";
    // Holds &, < and >, the characters that have a meaning in markup, so a caption made from it
    // comes out right only if the value is escaped on its way in.
    title.strText = u"Tom & Jerry <2024>";
    app_.GetAppVariables()->Variables().push_back(title);
    DrawingWrite(dir_.Posix("photo.png"), DrawingPhotoPicture());
    // 200 x 100, red, with a transparent hole at (80, 30)-(120, 70).
    testsupport::Picture hole = testsupport::Picture::Filled(200, 100, 0xFFFF0000u);
    // One flag for a pixel, row after row: pixel (80, 30) is entry 30 * 200 + 80 = 6080. The
    // vector needs its full size before the loop below writes into it.
    hole.transparent.assign(200 * 100, false);
    for (int y = 30; y < 70; ++y)
      for (int x = 80; x < 120; ++x) hole.transparent[y * 200 + x] = true;
    DrawingWrite(dir_.Posix("hole.png"), hole);
  }
  // The processor goes first because it was given a bare pointer to the engine. The settings store
  // is reached through Instance(), not owned by the fixture, so it is closed here for the next
  // test to open with a file of its own.
  void TearDown() override {
    processor_.reset();
    if (engine_) engine_->Close(nullptr, 0);
    VXSettingsStore::Instance()->Close();
    app_.GetLog()->Close();
  }

  // Built on first use and then kept for the rest of the test, so what a test sets on it, such as
  // the file of its variable context, still holds in later calls. Tests that want no state carried
  // from case to case make a local processor instead.
  CRKBatchProcessor& Processor() {
    if (!processor_) processor_ = std::make_unique<CRKBatchProcessor>(engine_.get());
    return *processor_;
  }
  // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A failed load is
  // reported, and the test goes on with the picture as it is.
  VXPIP Load(const char16_t* name) {
    VXPIP picture;
    EXPECT_TRUE(picture.Load(CString(dir_.Win(name).c_str())));
    return picture;
  }
  // A picture written with a solid colour (0xAARRGGBB).
  std::u16string WriteSolid(const char* name, int width, int height, uint32_t pixel) {
    // Written under the Posix form of the path and returned in the Windows form, which is what the
    // overlay settings and VXPIP::Load are given.
    DrawingWrite(dir_.Posix(name), testsupport::Picture::Filled(width, height, pixel));
    return dir_.Win(plat::FromUtf8(name));
  }
  // The picture saved as a PNG file, the way every result is read back.
  std::string Save(VXPIP& picture, const char* name = "out.png") {
    // PNG is lossless, which is what allows exact colour comparisons on the file. The default name
    // is used again by later calls and overwrites the earlier result, so a test that needs two
    // results at a time must name them.
    EXPECT_TRUE(picture.Save(CString(dir_.Win(plat::FromUtf8(name)).c_str()), VXPIP::eFormatPNG, false, 0, 0.1, true));
    return dir_.Posix(name);
  }
  // If the tool prints no number, atoi gives 0, so a file that is missing or unreadable shows up
  // as a size of 0 x 0 and fails the comparison.
  static std::pair<int, int> Size(const std::string& file) {
    const std::string w = testsupport::ToolOutput({"vipsheader", "-f", "width", file});
    const std::string h = testsupport::ToolOutput({"vipsheader", "-f", "height", file});
    return {std::atoi(w.c_str()), std::atoi(h.c_str())};
  }
  // The pixel as libvips reads it; alpha 255 for a file without one.
  static DrawingRgba At(const std::string& file, int x, int y) {
    std::istringstream values(
        testsupport::ToolOutput({"vips", "getpoint", file, std::to_string(x), std::to_string(y)}));
    // The defaults tell the cases apart. Three values printed leave alpha at 255; no values at all
    // leave (-1,-1,-1,255), which equals no real colour, so a failed read cannot pass for black.
    DrawingRgba c{-1, -1, -1, 255};
    for (int& v : c) {
      double d = 0;
      // Once a read fails the stream stays failed, so the remaining channels keep their defaults.
      if (values >> d) v = static_cast<int>(d);
    }
    return c;
  }

  // Members are destroyed in reverse order. The folder comes first so that it outlives what has
  // files open in it, and log_ and fs_ stand before engine_ because the engine is handed their
  // addresses.
  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<CRKBatchProcessor> processor_;
};

// Comparing these strings instead of the arrays makes a failure print the colours in a short form
// such as (0,0,64,255).
std::string DrawingText(const DrawingRgba& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
         std::to_string(c[3]) + ")";
}

// The tolerance holds for each channel by itself, alpha included; differences are not summed. It
// is meant for scaled or blended pixels, where rounding may move a value by a step or two.
bool DrawingNear(const DrawingRgba& a, const DrawingRgba& b, int tolerance = 2) {
  for (int k = 0; k < 4; ++k)
    if (std::abs(a[k] - b[k]) > tolerance) return false;
  return true;
}

// RGB(0, 0, 255), the canvas colour of several tests, as At() reads it back.
constexpr DrawingRgba kBlue{0, 0, 255, 255};

// ---- the canvas and the picture's place on it

TEST_F(BatchDrawingTest, TheCanvasTakesItsSizeAndPutsThePictureWhereItsAlignmentSays) {
  struct Case {
    const char* name;
    int mode;
    float width, height;
    DWORD align;
    std::array<float, 4> margins;
    float left, top;
    int expectWidth, expectHeight;
    int x, y;              // where the picture's visible top left pixel lands
    int sourceX, sourceY;  // which pixel of the picture that is
  };
  using P = CRKBatchProcessor;
  // Offsets are canvas minus picture: centred (600 - 400) / 2 = 100, right 600 - 400 = 200.
  // Fractions are cut, not rounded: 30.9 lands on 30, and margins of 20 and 40.7 give a height of
  // 20 + 300 + 40 = 360. On a smaller canvas the offset turns negative: (300 - 400) / 2 = -50, so
  // column 50 of the picture is the first one visible.
  const Case cases[] = {
      {"left and top", 1, 600, 500, P::eAlignLeft | P::eAlignTop, {}, 0, 0, 600, 500, 0, 0, 0, 0},
      {"centred", 1, 600, 500, P::eAlignCenter | P::eAlignMiddle, {}, 0, 0, 600, 500, 100, 100, 0, 0},
      {"right and bottom", 1, 600, 500, P::eAlignRight | P::eAlignBottom, {}, 0, 0, 600, 500, 200, 200, 0, 0},
      {"at a position", 1, 600, 500, P::eAlignAbsoluteX | P::eAlignAbsoluteY, {}, 30.9f, 40.2f, 600, 500, 30, 40, 0, 0},
      {"the picture's size and margins", 2, 0, 0, 0, {10.5f, 20, 30, 40.7f}, 0, 0, 440, 360, 10, 20, 0, 0},
      {"a fixed canvas smaller than the picture, centred",
       1,
       300,
       200,
       P::eAlignCenter | P::eAlignMiddle,
       {},
       0,
       0,
       300,
       200,
       0,
       0,
       50,
       50},
      {"smaller, right and bottom", 1, 300, 200, P::eAlignRight | P::eAlignBottom, {}, 0, 0, 300, 200, 0, 0, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    data.CanvasMode = c.mode;
    data.CanvasWidth = c.width;
    data.CanvasHeight = c.height;
    data.CanvasAlign = c.align;
    data.CanvasMargins = c.margins;
    data.ImageLeft = c.left;
    data.ImageTop = c.top;
    data.CanvasColor = RGB(0, 0, 255);
    // A new processor without an engine for this case, so nothing from the case before can
    // influence the placing.
    CRKBatchProcessor processor;
    VXPIP image = Load(u"photo.png");
    CRKBatchProcessor::SPlacedRect placed;
    ASSERT_TRUE(processor.PlaceOnCanvas(data, image, placed));
    const std::string file = Save(image);
    EXPECT_EQ(Size(file), std::make_pair(c.expectWidth, c.expectHeight));
    EXPECT_EQ(DrawingText(At(file, c.x, c.y)), DrawingText(DrawingPhoto(c.sourceX, c.sourceY)));
    // The last visible column is limited by the canvas or by the picture, whichever ends first.
    // Centred on 600: min(600, 100 + 400) - 1 = 499. On the 300 canvas: min(300, 0 + 400 - 50) - 1
    // = 299, which shows the picture's column 50 + 299 = 349.
    const int lastX = std::min(c.expectWidth, c.x + kPhotoWidth - c.sourceX) - 1;
    const int lastY = std::min(c.expectHeight, c.y + kPhotoHeight - c.sourceY) - 1;
    EXPECT_EQ(DrawingText(At(file, lastX, lastY)),
              DrawingText(DrawingPhoto(c.sourceX + lastX - c.x, c.sourceY + lastY - c.y)));
    // A neighbour to the left exists only where the picture does not touch the canvas edge; at x 0
    // the probe would lie outside the file. The checks below are guarded for the same reason.
    if (c.x > 0) {
      EXPECT_EQ(DrawingText(At(file, c.x - 1, c.y)), DrawingText(kBlue));
    }
    if (c.y > 0) {
      EXPECT_EQ(DrawingText(At(file, c.x, c.y - 1)), DrawingText(kBlue));
    }
    if (lastX + 1 < c.expectWidth) {
      EXPECT_EQ(DrawingText(At(file, lastX + 1, lastY)), DrawingText(kBlue));
    }
    // The placed rectangle keeps the unclipped position.
    EXPECT_EQ(placed.x, static_cast<float>(c.x - c.sourceX));
    // A clipped picture has a negative position: on the centred 300 x 200 canvas it is 0 - 50 =
    // -50 in both directions. Borders and overlays are later placed from this rectangle.
    EXPECT_EQ(placed.y, static_cast<float>(c.y - c.sourceY));
    // Still the full 400 where only 300 columns are visible.
    EXPECT_EQ(placed.width, static_cast<float>(kPhotoWidth));
  }
}

TEST_F(BatchDrawingTest, ATransparentCanvasKeepsItsTransparencyAndThePicturesHole) {
  CRKBatchProcessor::SData data;
  data.CanvasMode = 2;
  data.CanvasMargins = {20, 20, 20, 20};
  data.CanvasColor = kTransparent;
  VXPIP image = Load(u"hole.png");
  CRKBatchProcessor::SPlacedRect placed;
  ASSERT_TRUE(Processor().PlaceOnCanvas(data, image, placed));
  VXBlob mask;
  ASSERT_TRUE(image.GetAlphaMask(mask));
  // One byte per pixel without padding at the row ends: (20 + 200 + 20) by (20 + 100 + 20). The
  // indices below are row * 240 + column.
  ASSERT_EQ(mask.Size(), 240u * 140u);
  EXPECT_EQ(mask.Buffer()[5 * 240 + 5], 0);
  EXPECT_EQ(mask.Buffer()[30 * 240 + 30], 255);
  // Canvas point (120, 70) is the picture's (100, 50) after the margin of 20, inside the hole. The
  // mask in memory is checked before saving, so a failure can be told from one in the PNG file.
  EXPECT_EQ(mask.Buffer()[70 * 240 + 120], 0);
  const std::string file = Save(image);
  EXPECT_EQ(Size(file), std::make_pair(240, 140));
  EXPECT_EQ(At(file, 5, 5)[3], 0) << "outside the picture";
  EXPECT_EQ(At(file, 239, 139)[3], 0) << "outside the picture";
  EXPECT_EQ(DrawingText(At(file, 30, 30)), DrawingText({255, 0, 0, 255})) << "the picture";
  EXPECT_EQ(At(file, 20 + 100, 20 + 50)[3], 0) << "the picture's own hole";
  // The hole begins at column 80, so column 79 is the last opaque one. A hole moved or blurred by
  // scaling would show here.
  EXPECT_EQ(At(file, 20 + 79, 20 + 50)[3], 255) << "beside the hole";
}

TEST_F(BatchDrawingTest, ACanvasSideOver10000PixelsIsRefusedAndThePictureStays) {
  CRKBatchProcessor::SData data;
  data.CanvasMode = 1;
  // One pixel over the limit in the width alone; the height of 10 is harmless, so it is the single
  // side that counts.
  data.CanvasWidth = 10001;
  data.CanvasHeight = 10;
  VXPIP image = Load(u"photo.png");
  CRKBatchProcessor::SPlacedRect placed;
  EXPECT_FALSE(Processor().PlaceOnCanvas(data, image, placed));
  EXPECT_EQ(image.Width(), kPhotoWidth);
  data.CanvasMode = 2;
  // 9601 + 400 = 10001: the limit is held against the finished canvas and not against the margin.
  // This relies on the refused call above having left the picture 400 wide.
  data.CanvasMargins = {9601, 0, 0, 0};
  EXPECT_FALSE(Processor().PlaceOnCanvas(data, image, placed));
  EXPECT_EQ(image.Width(), kPhotoWidth);
}

TEST_F(BatchDrawingTest, TheCanvasPictureIsCentredFittedStretchedOrTiledAndTurnedForTheCanvas) {
  // 40 x 20: its left half green, its right half yellow.
  testsupport::Picture halves = testsupport::Picture::Filled(40, 20, 0xFFFFFF00u);
  // Halves of different colours show both the position of the picture and the way it was turned,
  // which a plain picture could not.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) halves.At(x, y) = 0xFF00FF00u;
  DrawingWrite(dir_.Posix("halves.png"), halves);
  const DrawingRgba green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
  struct Case {
    const char* name;
    int mode;
    int width, height;
    // Added to CanvasFlags as it stands. Here 0x8 turns right and 0x4 turns left; in BorderFlags
    // the same 0x8 turns left, so the values cannot be carried over from one set of flags to the
    // other.
    DWORD turn;
    std::vector<std::pair<std::pair<int, int>, DrawingRgba>> probes;
  };
  // Centred, the 40 x 20 picture covers columns 180 to 219 and the colours meet at 200. Fitted, it
  // grows by min(400 / 40, 100 / 20) = 5 to 200 x 100 and starts at the left edge, so column 300
  // stays black. Tiled, column 65 is 65 - 40 = 25 of the second tile, in the yellow half, and
  // column 395 is 35 of the tenth.
  const Case cases[] = {
      {"centred", 0, 400, 100, 0, {{{185, 45}, green}, {{215, 45}, yellow}, {{175, 45}, black}, {{225, 45}, black}}},
      {"fitted keeping proportions", 2, 400, 100, 0, {{{50, 50}, green}, {{150, 50}, yellow}, {{300, 50}, black}}},
      {"stretched", 3, 400, 100, 0, {{{100, 50}, green}, {{300, 50}, yellow}}},
      {"tiled", 1, 400, 100, 0, {{{45, 5}, green}, {{65, 5}, yellow}, {{5, 25}, green}, {{395, 95}, yellow}}},
      {"turned right for a portrait canvas", 3, 100, 400, 0x8, {{{50, 100}, green}, {{50, 300}, yellow}}},
      {"turned left for a portrait canvas", 3, 100, 400, 0x4, {{{50, 100}, yellow}, {{50, 300}, green}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    data.CanvasMode = 1;
    data.CanvasWidth = static_cast<float>(c.width);
    data.CanvasHeight = static_cast<float>(c.height);
    data.CanvasColor = RGB(0, 0, 0);
    data.CanvasFlags = CRKBatchProcessor::SData::CanvasOn | CRKBatchProcessor::SData::CanvasBitmap | c.turn;
    data.CanvasBitmapFile = CString(dir_.Win(u"halves.png").c_str());
    data.CanvasBitmapMode = c.mode;
    CRKBatchProcessor processor;
    VXPIP canvas;
    // Only the canvas is made; the photo is passed in but not drawn. Placed on it, a 400 x 300
    // picture would cover the probes of the 400 x 100 canvases.
    ASSERT_TRUE(processor.CreateCanvas(data, canvas, Load(u"photo.png")));
    const std::string file = Save(canvas);
    EXPECT_EQ(Size(file), std::make_pair(c.width, c.height));
    for (const auto& [at, colour] : c.probes)
      EXPECT_TRUE(DrawingNear(At(file, at.first, at.second), colour))
          << at.first << "," << at.second << " " << DrawingText(At(file, at.first, at.second));
  }
}

TEST_F(BatchDrawingTest, ATemplatePictureIsLoadedIntoItsSizeHintAndOneWiderThan10000PixelsIsRefused) {
  // One pixel over the limit in width and only 2 high, so the file is small and still too wide to
  // be taken whole.
  const std::u16string wide = WriteSolid("wide.png", 10001, 2, 0xFF000000u);
  struct Case {
    const char* name;
    unsigned hint;
    bool loaded;
    int width;
  };
  // The limit applies to the picture as loaded, not as stored: with a hint of 100 the same file
  // comes in 100 wide and is accepted. A hint of 0 asks for the full size.
  const Case cases[] = {
      {"whole: wider than 10000 pixels", 0, false, 0},
      {"into a box of 100", 100, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXPIP picture;
    EXPECT_EQ(Processor().LoadTemplatePicture(CString(wide.c_str()), c.hint, picture), c.loaded);
    // The width is asked for only when there is a picture, so 0 stands for nothing loaded.
    EXPECT_EQ(picture.HasImage() ? picture.Width() : 0, c.width);
  }
  VXPIP missing;
  EXPECT_FALSE(Processor().LoadTemplatePicture(CString(dir_.Win(u"none.png").c_str()), 0, missing));
  // Both refusals are expected in this log: the too wide picture of the first case and the missing
  // file. SetUp opened it for the application object, so the processor's messages reach it even
  // without an engine.
  const std::string log = testsupport::LogFileAsUtf8(dir_.Posix("log.txt"));
  EXPECT_NE(log.find("larger than 10000 pixels and is left out"), std::string::npos) << log;
  EXPECT_NE(log.find("could not be loaded"), std::string::npos) << log;
}

// ---- borders

TEST_F(BatchDrawingTest, LineBordersLieOnTheFramesOutermostPixels) {
  struct Case {
    const char* name;
    float width;
    bool aroundCanvas;
    // Points that must carry the line and points next to it that must not. The second list catches
    // a line that is too thick or lies one pixel off.
    std::vector<std::pair<int, int>> red, notRed;
  };
  // The picture on a canvas of 50-pixel margins: 500 x 400, placed at (50, 50).
  const Case cases[] = {
      {"width 1 around the canvas",
       1,
       true,
       {{0, 0}, {499, 0}, {499, 399}, {0, 399}, {250, 0}, {0, 200}},
       {{1, 1}, {250, 1}, {498, 200}}},
      {"width 1 around the picture",
       1,
       false,
       {{50, 50}, {449, 50}, {449, 349}, {50, 349}, {200, 50}},
       {{49, 49}, {51, 51}, {450, 200}}},
      {"width 10 around the canvas",
       10,
       true,
       {{0, 200}, {8, 200}, {250, 0}, {250, 8}, {499, 200}, {250, 399}},
       {{12, 200}, {250, 12}, {487, 200}}},
  };
  // The picture's own frame runs from (50, 50) to (449, 349). With width 1 both 49 and 51 must be
  // free of red, so the line lies on the picture's outermost pixels, neither outside nor further
  // in. With width 10 the probes at 8 and 12 keep a little distance from the line's inner edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    // CanvasMode is left at its default, under which the margins alone size the canvas: 50 + 400 +
    // 50 by 50 + 300 + 50.
    data.CanvasMargins = {50, 50, 50, 50};
    data.CanvasColor = RGB(0, 0, 255);
    data.BorderFlags = CRKBatchProcessor::SData::BorderLine |
                       (c.aroundCanvas ? DWORD(CRKBatchProcessor::SData::BorderAroundCanvas) : DWORD(0));
    data.BorderWidth = c.width;
    data.BorderColor = RGB(255, 0, 0);
    VXPIP image = Load(u"photo.png");
    CRKBatchProcessor::SPlacedRect placed;
    ASSERT_TRUE(Processor().PlaceOnCanvas(data, image, placed));
    // Needs the rectangle PlaceOnCanvas has just filled in; without BorderAroundCanvas the line
    // follows that rectangle and not the image's edge.
    ASSERT_TRUE(Processor().DrawBorder(data, image, placed));
    const std::string file = Save(image);
    for (const auto& [x, y] : c.red)
      EXPECT_EQ(DrawingText(At(file, x, y)), DrawingText({255, 0, 0, 255})) << x << "," << y;
    // Comparing with pure red is enough: the canvas is blue, and the gradient has blue 64 in all
    // of its pixels, so neither can be taken for the line.
    for (const auto& [x, y] : c.notRed)
      EXPECT_NE(DrawingText(At(file, x, y)), DrawingText({255, 0, 0, 255})) << x << "," << y;
  }
}

TEST_F(BatchDrawingTest, ABorderPictureIsTurnedForAFrameOfTheOtherOrientation) {
  // 40 x 20: its left half green, its right half yellow.
  testsupport::Picture frame = testsupport::Picture::Filled(40, 20, 0xFFFFFF00u);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) frame.At(x, y) = 0xFF00FF00u;
  DrawingWrite(dir_.Posix("frame.png"), frame);
  struct Case {
    const char* name;
    // Added to BorderFlags as it stands: 0x10 turns right and 0x8 turns left, other values than
    // CanvasFlags uses for the same turns.
    DWORD turn;
    DrawingRgba top, bottom;
  };
  const DrawingRgba green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
  // Turning right moves the left side to the top, so green comes first from above; turning left
  // moves it to the bottom.
  const Case cases[] = {
      {"turned right: its left half on top", 0x10, green, yellow},
      {"turned left: its left half at the bottom", 0x8, yellow, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    data.BorderFlags = CRKBatchProcessor::SData::BorderBitmap | CRKBatchProcessor::SData::BorderAroundCanvas | c.turn;
    data.BorderBitmapFile = CString(dir_.Win(u"frame.png").c_str());
    data.BorderColor = kTransparent;
    VXPIP image;
    // Upright, while the frame picture lies on its side, which is what calls for the turn. Black
    // is neither of the frame's colours, so a border that was not drawn fails both probes.
    ASSERT_TRUE(image.Create(300, 400, 24, RGB(0, 0, 0)));
    ASSERT_TRUE(Processor().DrawBorder(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 300, 400}));
    const std::string file = Save(image);
    EXPECT_TRUE(DrawingNear(At(file, 150, 40), c.top)) << DrawingText(At(file, 150, 40));
    EXPECT_TRUE(DrawingNear(At(file, 150, 360), c.bottom)) << DrawingText(At(file, 150, 360));
  }
}

// ---- the shadow

TEST_F(BatchDrawingTest, TheShadowFallsRightAndDownByItsSizeAndItsSoftnessBlursItsEdge) {
  // White on a white canvas: whatever turns dark can only be the shadow.
  const std::u16string white = WriteSolid("white.png", 100, 80, 0xFFFFFFFFu);
  CRKBatchProcessor::SData data;
  data.CanvasMargins = {40, 40, 40, 40};
  data.CanvasColor = RGB(255, 255, 255);
  data.ShadowOn = 1;
  // The picture covers columns 40 to 139 and rows 40 to 119. The shadow is the same area moved by
  // 10, so it shows at columns 140 to 149 on the right and rows 120 to 129 below, beginning at
  // column 50.
  data.ShadowSize = 10;
  data.ShadowAlpha = 255;
  data.ShadowColor = RGB(0, 0, 0);
  data.ShadowSoftness = 0;
  {
    VXPIP image;
    ASSERT_TRUE(image.Load(CString(white.c_str())));
    CRKBatchProcessor::SPlacedRect placed;
    ASSERT_TRUE(Processor().PlaceOnCanvas(data, image, placed));
    const std::string file = Save(image, "hard.png");
    EXPECT_LT(At(file, 40 + 100 + 5, 40 + 40)[0], 40) << "right of the picture, inside the offset";
    EXPECT_LT(At(file, 40 + 50, 40 + 80 + 5)[0], 40) << "below the picture";
    EXPECT_EQ(At(file, 40 + 100 + 15, 40 + 40)[0], 255) << "past the offset";
    EXPECT_EQ(At(file, 40 - 5, 40 + 40)[0], 255) << "nothing falls left";
    EXPECT_EQ(At(file, 40 + 50, 40 - 5)[0], 255) << "nothing falls up";
    // (45, 125) lies under the picture but left of column 50. Dark here would mean the shadow was
    // enlarged instead of moved.
    EXPECT_EQ(At(file, 40 + 5, 40 + 80 + 5)[0], 255) << "the shadow starts its size in from the left";
  }
  // The other settings stay, so the difference from the first picture comes from the softness
  // alone.
  data.ShadowSoftness = 8;
  VXPIP image;
  ASSERT_TRUE(image.Load(CString(white.c_str())));
  CRKBatchProcessor::SPlacedRect placed;
  ASSERT_TRUE(Processor().PlaceOnCanvas(data, image, placed));
  const std::string file = Save(image, "soft.png");
  // Column 150 is the first one past the offset. A blurred edge gives a middle grey here, and
  // column 154 below must be lighter again.
  const int edge = At(file, 40 + 100 + 10, 40 + 40)[0];
  EXPECT_GT(edge, 20) << "the shadow's edge is blurred";
  EXPECT_LT(edge, 235) << "the shadow's edge is blurred";
  EXPECT_LT(At(file, 40 + 100 + 10, 40 + 40)[0], At(file, 40 + 100 + 14, 40 + 40)[0]) << "fading outwards";
}

// ---- picture and QR-code overlays

TEST_F(BatchDrawingTest, APictureOverlayAtTheBottomRightIsBlendedAtItsOpacity) {
  CRKBatchProcessor::SImageOverlay overlay;
  // Black: the same in every RGB space the overlay is converted to.
  overlay.File = CString(WriteSolid("logo.png", 40, 30, 0xFF000000u).c_str());
  overlay.Align = CRKBatchProcessor::eAlignRight | CRKBatchProcessor::eAlignBottom;
  overlay.Alpha = 128;
  CRKBatchProcessor::SData data;
  data.ImageOverlays = {overlay};
  VXPIP image = Load(u"photo.png");
  ASSERT_TRUE(Processor().DrawImageOverlays(data, image,
                                            CRKBatchProcessor::SPlacedRect{0, 0, kPhotoWidth, kPhotoHeight}, false));
  const std::string file = Save(image);
  const auto mixed = [](const DrawingRgba& p) {
    // Alpha 128 leaves 127 / 255 of the photo under a black overlay: the bottom right pixel
    // (255,255,64) becomes (127,127,31).
    return DrawingRgba{p[0] * 127 / 255, p[1] * 127 / 255, p[2] * 127 / 255, 255};
  };
  // The overlay covers columns 360 to 399 and rows 270 to 299; these are its first pixel, its last
  // and one in the middle. The two probes after the loop lie just outside its left edge.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{360, 270}, {399, 299}, {380, 285}})
    EXPECT_TRUE(DrawingNear(At(file, x, y), mixed(DrawingPhoto(x, y)), 3))
        << x << "," << y << " " << DrawingText(At(file, x, y));
  EXPECT_EQ(DrawingText(At(file, 359, 269)), DrawingText(DrawingPhoto(359, 269))) << "outside the overlay";
  EXPECT_EQ(DrawingText(At(file, 359, 299)), DrawingText(DrawingPhoto(359, 299))) << "outside the overlay";

  // The under pass draws only those marked to go under the picture.
  VXPIP untouched = Load(u"photo.png");
  ASSERT_TRUE(Processor().DrawImageOverlays(data, untouched,
                                            CRKBatchProcessor::SPlacedRect{0, 0, kPhotoWidth, kPhotoHeight}, true));
  EXPECT_EQ(DrawingText(At(Save(untouched, "under.png"), 399, 299)), DrawingText(DrawingPhoto(399, 299)));
}

TEST_F(BatchDrawingTest, APictureOverlayOfAHugePictureIsLoadedIntoItsBoxAndOneOver10000PixelsIsLeftOut) {
  const std::u16string big = WriteSolid("big.png", 2400, 1200, 0xFF000000u);
  CRKBatchProcessor::SImageOverlay overlay;
  overlay.File = CString(big.c_str());
  overlay.Align = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
  overlay.Width = 100;
  overlay.Height = 100;
  CRKBatchProcessor::SData data;
  data.ImageOverlays = {overlay};
  VXPIP image = Load(u"photo.png");
  ASSERT_TRUE(Processor().DrawImageOverlays(data, image,
                                            CRKBatchProcessor::SPlacedRect{0, 0, kPhotoWidth, kPhotoHeight}, false));
  std::string file = Save(image);
  // 2400 x 1200 in a box of 100 x 100 becomes 100 x 50, so (99, 49) is the overlay's last pixel
  // and row 51 must show the photo again.
  EXPECT_EQ(DrawingText(At(file, 99, 49)), DrawingText({0, 0, 0, 255})) << "fitted into 100 x 100 keeping 2:1";
  EXPECT_EQ(DrawingText(At(file, 50, 51)), DrawingText(DrawingPhoto(50, 51)));

  VXPIP loaded;
  EXPECT_TRUE(Processor().LoadTemplatePicture(CString(big.c_str()), 100, loaded));
  EXPECT_EQ(std::make_pair(loaded.Width(), loaded.Height()), std::make_pair(100, 50)) << "loaded into the hint's box";

  // Grown past 10000 pixels: skipped, the image as it was.
  data.ImageOverlays[0].Width = 20000;
  // Keeping 2:1, the box of 20000 would make the overlay 20000 x 10000, too wide to be drawn.
  data.ImageOverlays[0].Height = 20000;
  VXPIP second = Load(u"photo.png");
  // Still returns true: an overlay that is left out is not an error of the drawing step, and the
  // picture goes on without it.
  ASSERT_TRUE(Processor().DrawImageOverlays(data, second,
                                            CRKBatchProcessor::SPlacedRect{0, 0, kPhotoWidth, kPhotoHeight}, false));
  file = Save(second, "skipped.png");
  EXPECT_EQ(DrawingText(At(file, 10, 10)), DrawingText(DrawingPhoto(10, 10)));
}

TEST_F(BatchDrawingTest, AQROverlayShowsItsExpandedTextAndAnEmptyExpansionDrawsNothing) {
  // Must come before the first Processor() call in this test, or the processor would be built
  // without the engine that knows file 2.
  engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Holiday Pictures", 3);
  ASSERT_NE(engine_, nullptr);
  // The variables in the QR text are expanded for this file; {File.NameExt} becomes IMG_2.jpg,
  // which is what the decoder has to read.
  Processor().VarContext()->SetFile(2, true);
  CRKBatchProcessor::SImageOverlay overlay;
  overlay.Kind = CRKBatchProcessor::SImageOverlay::eKindQRCode;
  overlay.QrText = u"{File.NameExt}";
  overlay.QrSize = 160;
  overlay.Align = CRKBatchProcessor::eAlignCenter | CRKBatchProcessor::eAlignMiddle;
  CRKBatchProcessor::SData data;
  data.ImageOverlays = {overlay};
  VXPIP image;
  ASSERT_TRUE(image.Create(400, 300, 24, RGB(255, 255, 255)));
  ASSERT_TRUE(Processor().DrawImageOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}, false));
  const std::string file = Save(image);
  // zbarimg ends its text with a line break, hence the \n.
  EXPECT_EQ(testsupport::ToolOutput({"zbarimg", "--raw", "-q", file}), "IMG_2.jpg\n");

  // No variable of that name was added, so the text expands to nothing. The call still succeeds.
  data.ImageOverlays[0].QrText = u"{Application.Variables.nothing}";
  VXPIP blank;
  ASSERT_TRUE(blank.Create(400, 300, 24, RGB(255, 255, 255)));
  ASSERT_TRUE(Processor().DrawImageOverlays(data, blank, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}, false));
  const std::string none = Save(blank, "none.png");
  // Points inside the centred square of 160, columns 120 to 279 and rows 70 to 229, where the code
  // would be.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 150}, {130, 80}, {270, 220}})
    EXPECT_EQ(DrawingText(At(none, x, y)), DrawingText({255, 255, 255, 255}));
}

// ---- text overlays

// The bounding box of the dark pixels (every channel under 100).
CRect DrawingInk(VXPIP& image) {
  // Starts turned inside out, left at the width and right at 0, so a picture without dark pixels
  // gives an empty rectangle and the first dark pixel sets all four sides.
  CRect ink(image.Width(), image.Height(), 0, 0);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      COLORREF c{};
      // All three channels have to be dark. Red, green, blue and light grey backgrounds do not
      // count as ink, so the tests can use them behind black text.
      if (image.GetPixelColor(CPoint(x, y), c) && std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) < 100) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        // Right and bottom are exclusive: one dark pixel at (5, 7) gives 5, 7, 6, 8, a width and
        // height of 1.
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
    }
  return ink;
}

// The common start of the text tests: black text with its box in the middle. The font is named
// because text measures and the reference picture depend on it; another font would change both.
CRKBatchProcessor::STextOverlay DrawingCaption(const char16_t* text) {
  CRKBatchProcessor::STextOverlay o;
  o.Text = text;
  o.FontName = u"DejaVu Sans";
  o.FontSize = 20;
  o.TextColor = RGB(0, 0, 0);
  o.BoxAlign = CRKBatchProcessor::eAlignCenter | CRKBatchProcessor::eAlignMiddle;
  return o;
}

TEST_F(BatchDrawingTest, AnEmptyTextDrawsNothingNotEvenItsBackground) {
  CRKBatchProcessor::STextOverlay o = DrawingCaption(u"");
  // A background colour is set on purpose: it is the part that could still be drawn when there is
  // no text.
  o.BackColor = RGB(255, 0, 0);
  CRKBatchProcessor::SData data;
  data.TextOverlays = {o};
  VXPIP image;
  ASSERT_TRUE(image.Create(400, 300, 24, RGB(255, 255, 255)));
  ASSERT_TRUE(Processor().DrawTextOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}));
  const std::string file = Save(image);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {200, 150}, {399, 299}})
    EXPECT_EQ(DrawingText(At(file, x, y)), DrawingText({255, 255, 255, 255}));
}

TEST_F(BatchDrawingTest, ACaptionFromAVariableShowsItsCharactersAsWrittenAndTheUsersMarkupStaysMarkup) {
  struct Case {
    const char* name;
    const char16_t* text;
    bool drawn;
  };
  // Only what a variable puts in is escaped. Text typed by the user is taken as markup, so <Bold>
  // works, while a bare & or <2024> makes the whole caption fail to parse and no ink appears.
  const Case cases[] = {
      {"a variable holding & and <", u"{Application.Variables.title}", true},
      {"markup the user typed around it", u"<Bold>{Application.Variables.title}</Bold>", true},
      {"the same characters typed as they are do not parse", u"Tom & Jerry <2024>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    CRKBatchProcessor::STextOverlay o = DrawingCaption(c.text);
    // Grey 200 is above the ink limit of 100, so the box does not count as text.
    o.BackColor = RGB(200, 200, 200);
    data.TextOverlays = {o};
    VXPIP image;
    ASSERT_TRUE(image.Create(400, 300, 24, RGB(255, 255, 255)));
    // True is expected for the text that does not parse as well: the caption is missing, but the
    // step does not fail.
    ASSERT_TRUE(Processor().DrawTextOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}));
    const CRect ink = DrawingInk(image);
    EXPECT_EQ(!ink.IsRectEmpty(), c.drawn) << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    if (c.drawn) {
      // The measured box about the image's middle holds the text.
      EXPECT_LT(ink.left, 200);
      EXPECT_GT(ink.right, 200);
      EXPECT_GT(ink.Width(), ink.Height() * 4) << "one line of 18 characters";
    }
  }
  const CString markup =
      Processor().BuildTextMarkup(CRKBatchProcessor::SData(), DrawingCaption(u"{Application.Variables.title}"), 0, 0);
  // The > before and the < after the text show that the escaped value is the whole content of its
  // element, with nothing added around it.
  EXPECT_NE(markup.Find(u">Tom &amp; Jerry &lt;2024&gt;<"), -1) << plat::ToUtf8(markup.GetString());
}

TEST_F(BatchDrawingTest, TheBackgroundAndTheTextAreBlendedAtTheirOwnOpacities) {
  struct Case {
    const char* name;
    BYTE backAlpha, textAlpha;
    DrawingRgba back;            // the box beside the text
    int darkestFrom, darkestTo;  // the darkest red value inside the text
  };
  // Red at 128 over white leaves 255 * 127 / 255 = 127 in green and blue. Black text at 128 over
  // opaque red leaves 127 in red, the middle of the range 110 to 145.
  const Case cases[] = {
      {"both opaque", 255, 255, {255, 0, 0, 255}, 0, 40},
      {"a half transparent background", 128, 255, {255, 127, 127, 255}, 0, 40},
      {"a half transparent text", 255, 128, {255, 0, 0, 255}, 110, 145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::STextOverlay o = DrawingCaption(u"MMMM");
    o.FontSize = 40;
    o.Flags = CRKBatchProcessor::STextOverlay::RelativeToImage;
    o.BoxAlign = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
    // The text goes to the top left so that the probe at (380, 280) meets the background alone.
    o.TextAlign = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
    o.BackColor = RGB(255, 0, 0);
    o.BackAlpha = c.backAlpha;
    o.TextAlpha = c.textAlpha;
    o.TextColor = RGB(0, 0, 0);
    o.Left = 10;
    o.Top = 10;
    o.Width = 390;
    o.Height = 290;
    CRKBatchProcessor::SData data;
    data.TextOverlays = {o};
    VXPIP image;
    ASSERT_TRUE(image.Create(400, 300, 24, RGB(255, 255, 255)));
    ASSERT_TRUE(Processor().DrawTextOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}));
    const std::string file = Save(image);
    EXPECT_TRUE(DrawingNear(At(file, 380, 280), c.back)) << DrawingText(At(file, 380, 280));
    EXPECT_EQ(DrawingText(At(file, 5, 5)), DrawingText({255, 255, 255, 255})) << "outside the box";
    int darkest = 255;
    for (int y = 10; y < 80; ++y)
      for (int x = 10; x < 200; ++x) {
        COLORREF p{};
        // Red alone is enough: the white image and the red box both have red 255 at either
        // opacity, so only the text can lower it.
        if (image.GetPixelColor(CPoint(x, y), p)) darkest = std::min<int>(darkest, GetRValue(p));
      }
    EXPECT_GE(darkest, c.darkestFrom);
    EXPECT_LE(darkest, c.darkestTo);
  }
}

TEST_F(BatchDrawingTest, ARotatedTextTurnsItsBox) {
  CRect inks[2];
  for (int k = 0; k < 2; ++k) {
    CRKBatchProcessor::STextOverlay o = DrawingCaption(u"Rotated caption");
    o.Rotation = k == 0 ? 0 : 90;
    CRKBatchProcessor::SData data;
    data.TextOverlays = {o};
    VXPIP image;
    ASSERT_TRUE(image.Create(400, 300, 24, RGB(255, 255, 255)));
    ASSERT_TRUE(Processor().DrawTextOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 400, 300}));
    // Saved but not read back; the ink is measured on the picture in memory.
    Save(image, k == 0 ? "upright.png" : "turned.png");
    inks[k] = DrawingInk(image);
  }
  ASSERT_FALSE(inks[0].IsRectEmpty());
  ASSERT_FALSE(inks[1].IsRectEmpty());
  // Shows that the upright caption is long enough for the swap of width and height to mean
  // something in the next check.
  EXPECT_GT(inks[0].Width(), inks[0].Height() * 3);
  EXPECT_GT(inks[1].Height(), inks[1].Width() * 3);
  // A quarter turn swaps the two sides; the 4 pixels allow for smoothed edges falling differently.
  EXPECT_NEAR(inks[1].Height(), inks[0].Width(), 4) << "the same text, turned";
}

// The reference was drawn by this test on DejaVu Sans (ORVIDA_WRITE_REFERENCES
// set writes it again): a two-line caption in its box on a grey background.
TEST_F(BatchDrawingTest, ATextOverlaysAreaMatchesItsReferencePicture) {
  CRKBatchProcessor::STextOverlay o = DrawingCaption(u"Orvida 2027\r\n{Application.Variables.title}");
  o.FontSize = 16;
  o.Flags = CRKBatchProcessor::STextOverlay::RelativeToImage;
  o.BoxAlign = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
  o.Left = 20;
  o.Top = 10;
  o.Width = 220;
  o.Height = 70;
  o.TextAlign = CRKBatchProcessor::eAlignCenter | CRKBatchProcessor::eAlignMiddle;
  o.BackColor = RGB(230, 230, 230);
  o.Weight = 2;
  CRKBatchProcessor::SData data;
  data.TextOverlays = {o};
  VXPIP image;
  ASSERT_TRUE(image.Create(240, 80, 24, RGB(255, 255, 255)));
  ASSERT_TRUE(Processor().DrawTextOverlays(data, image, CRKBatchProcessor::SPlacedRect{0, 0, 240, 80}));
  Save(image, "caption.png");
  const std::string reference = std::string(IMPORTEXPORT_TEST_DATA) + "/text-overlay.png";
  // With the variable set the test writes the file and is reported as skipped, not passed, since a
  // picture compared with itself would prove nothing.
  if (std::getenv("ORVIDA_WRITE_REFERENCES")) {
    ASSERT_TRUE(image.Save(CString(plat::ToWindowsPath(reference).value_or(u"").c_str()), VXPIP::eFormatPNG, false, 0,
                           0.1, true));
    GTEST_SKIP() << "reference written";
  }
  VXPIP expected;
  ASSERT_TRUE(expected.Load(CString(plat::ToWindowsPath(reference).value_or(u"").c_str())));
  // Ends the test on a size mismatch, because the loop below reads both pictures by the same
  // coordinates.
  ASSERT_EQ(std::make_pair(expected.Width(), expected.Height()), std::make_pair(240, 80));
  int worst = 0;
  long total = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 240; ++x) {
      COLORREF a{}, b{};
      ASSERT_TRUE(image.GetPixelColor(CPoint(x, y), a));
      ASSERT_TRUE(expected.GetPixelColor(CPoint(x, y), b));
      // The shifts take red, green and blue out of a COLORREF in turn.
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((static_cast<DWORD>(a) >> shift) & 0xFF) -
                               static_cast<int>((static_cast<DWORD>(b) >> shift) & 0xFF));
        worst = std::max(worst, d);
        total += d;
      }
    }
  // Two limits together: single pixels on letter edges may differ by up to 48, but the sum over
  // all 240 * 80 * 3 = 57600 values must stay under 57600. A change spread over the picture fails
  // the second even when it passes the first.
  EXPECT_LE(worst, 48) << "a pixel far from the reference";
  EXPECT_LT(static_cast<double>(total) / (240 * 80 * 3), 1.0) << "the mean difference per channel";
  // Not a blank picture: the box and the text are there.
  EXPECT_FALSE(DrawingInk(image).IsRectEmpty());
  // These checks do not use the reference, so a wrong picture written as the new reference would
  // still be noticed. (5, 5) lies outside the box, which starts at (20, 10), and (25, 15) inside
  // it.
  COLORREF corner{}, box{};
  ASSERT_TRUE(image.GetPixelColor(CPoint(5, 5), corner));
  ASSERT_TRUE(image.GetPixelColor(CPoint(25, 15), box));
  EXPECT_EQ(static_cast<DWORD>(corner), static_cast<DWORD>(RGB(255, 255, 255)));
  EXPECT_EQ(static_cast<DWORD>(box), static_cast<DWORD>(RGB(230, 230, 230)));
}

TEST_F(BatchDrawingTest, OverlaysOnATransparentCanvasShowWhereTheyAreDrawn) {
  CRKBatchProcessor::SImageOverlay qr;
  qr.Kind = CRKBatchProcessor::SImageOverlay::eKindQRCode;
  qr.QrText = u"Orvida";
  qr.QrSize = 120;
  // With this flag the place is counted from the whole canvas and not from the placed picture: the
  // code starts at (0, 0), in the 50-pixel margin.
  qr.Flags = CRKBatchProcessor::SImageOverlay::RelativeToImage;
  qr.Align = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
  CRKBatchProcessor::SImageOverlay logo;
  logo.File = CString(WriteSolid("logo.png", 20, 20, 0xFF000000u).c_str());
  logo.Flags = CRKBatchProcessor::SImageOverlay::RelativeToImage;
  logo.Align = CRKBatchProcessor::eAlignRight | CRKBatchProcessor::eAlignBottom;
  logo.Alpha = 128;
  // Some text is needed even though only the background is probed, since an empty text draws no
  // background either.
  CRKBatchProcessor::STextOverlay box = DrawingCaption(u"x");
  box.Flags = CRKBatchProcessor::STextOverlay::RelativeToImage;
  box.BoxAlign = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
  box.Left = 460;
  box.Top = 0;
  box.Width = 500;
  box.Height = 30;
  box.BackColor = RGB(0, 255, 0);
  CRKBatchProcessor::SData data;
  data.CanvasMargins = {50, 50, 50, 50};
  data.CanvasColor = kTransparent;
  data.ImageOverlays = {qr, logo};
  data.TextOverlays = {box};
  VXPIP image = Load(u"photo.png");
  CRKBatchProcessor::SPlacedRect placed;
  // The order matters: the canvas first gives the image its final 500 x 400 pixels and fills in
  // the rectangle that both overlay steps are given.
  ASSERT_TRUE(Processor().PlaceOnCanvas(data, image, placed));
  ASSERT_TRUE(Processor().DrawImageOverlays(data, image, placed, false));
  ASSERT_TRUE(Processor().DrawTextOverlays(data, image, placed));
  const std::string file = Save(image);
  EXPECT_EQ(At(file, 2, 2)[3], 255) << "the QR code in the margin";
  EXPECT_EQ(At(file, 300, 5)[3], 0) << "the margin beside it";
  // The logo covers the last 20 columns and rows. Over nothing, its opacity of 128 must become the
  // pixel's own alpha; it must neither vanish nor turn opaque.
  EXPECT_NEAR(At(file, 495, 395)[3], 128, 2) << "the half transparent logo";
  EXPECT_EQ(DrawingText(At(file, 480, 10)), DrawingText({0, 255, 0, 255})) << "the text's background";
  EXPECT_EQ(At(file, 480, 40)[3], 0) << "below the background";
  EXPECT_EQ(testsupport::ToolOutput({"zbarimg", "--raw", "-q", file}), "Orvida\n");
}

// ---- annotations

TEST_F(BatchDrawingTest, AFilesStoredAnnotationsAreBurntInAtTheirPlacesAtTheImagesSize) {
  engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Holiday Pictures", 3);
  ASSERT_NE(engine_, nullptr);
  // Drawn on a picture of 400 x 300, exported at 800 x 600.
  VXAnnoContainer container(nullptr);
  // The size the shapes' measures refer to. The export below is twice as large in both directions,
  // so lengths have to double.
  container.Properties().ImageSize = Gdiplus::SizeF(400, 300);
  VXAnnoLayer* layer = container.AddLayer(u"Notes", nullptr, false);
  const auto add = [&](float x, float y, Gdiplus::Color fill) {
    auto* shape = static_cast<VXAnnoShape*>(
        VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87"));
    EXPECT_NE(shape, nullptr);
    // The location is a fraction of the picture: 0.25, 0.5 is (100, 150) on 400 x 300 and (200,
    // 300) on the export. Scaled to 200 x 200 about that point, the shape covers columns 100 to
    // 299 and rows 200 to 399.
    shape->SetLocation(Gdiplus::PointF(x, y));  // 100 x 100 about the point
    // Fill and frame share one colour, so probes near the edge do not depend on how wide the frame
    // is.
    shape->SetFillColor(fill);
    shape->SetFrameColor(fill);
    layer->AddObject(shape, nullptr, true);
    return shape;
  };
  add(0.25f, 0.5f, Gdiplus::Color(255, 255, 0, 0));
  VXAnnoShape* note = add(0.75f, 0.5f, Gdiplus::Color(255, 255, 255, 255));
  note->Text()->SetExpression(u"NOTE");
  note->Text()->SetFontFace(u"DejaVu Sans");
  note->Text()->SetFontSize(24);
  note->Text()->SetFillColor(Gdiplus::Color(255, 0, 0, 0));
  // Stored for file 1 only after the shapes and the note's text are complete; file 2 gets none and
  // serves as the counterexample below.
  ASSERT_TRUE(engine_->AnnoManager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));

  VXPIP image;
  ASSERT_TRUE(image.Create(800, 600, 24, RGB(0, 0, 255)));
  CRKBatchProcessor::SData data;
  ASSERT_TRUE(Processor().ProcessAnnotations(1, data, image));
  const std::string file = Save(image);
  EXPECT_EQ(DrawingText(At(file, 200, 300)), DrawingText({255, 0, 0, 255})) << "the rectangle's middle";
  // Would still be blue if the shape had kept its 100 pixels, as it would then begin at column
  // 150.
  EXPECT_EQ(DrawingText(At(file, 110, 210)), DrawingText({255, 0, 0, 255})) << "inside its corner, scaled";
  EXPECT_EQ(DrawingText(At(file, 90, 300)), DrawingText(kBlue)) << "left of it";
  EXPECT_EQ(DrawingText(At(file, 200, 410)), DrawingText(kBlue)) << "below it";
  // The text: dark pixels inside the white note, none outside it.
  CRect ink = DrawingInk(image);
  // The note covers columns 500 to 699 and rows 200 to 399. Its white, the red shape and the blue
  // ground are no ink, so the rectangle measures the letters alone.
  EXPECT_GT(ink.left, 500);
  EXPECT_LT(ink.right, 700);
  EXPECT_GT(ink.top, 200);
  EXPECT_LT(ink.bottom, 400);
  // Needed beside the four limits: without any dark pixel the rectangle is 800, 600, 0, 0, which
  // passes all of them.
  EXPECT_FALSE(ink.IsRectEmpty());

  // A file without annotations is left as it is.
  VXPIP plain;
  ASSERT_TRUE(plain.Create(80, 60, 24, RGB(0, 0, 255)));
  EXPECT_TRUE(Processor().ProcessAnnotations(2, data, plain));
  EXPECT_EQ(DrawingText(At(Save(plain, "plain.png"), 40, 30)), DrawingText(kBlue));
}

// ---- lengths in every unit

TEST_F(BatchDrawingTest, EveryUnitGivesThePixelsOfTheSameLengthInPixels) {
  // 254 pixels per inch: 10 pixels a millimetre, 100 a centimetre.
  struct Case {
    const char* name;
    int unit;
    // Multiplied with a length in pixels it gives the same length in the unit: 500 pixels are 50
    // millimetres, 5 centimetres or 500 / 254 inches.
    float perPixel;  // the unit's length of one pixel
    int perCm;
    float resolution;
  };
  // The pixel case has to stay first, as its result becomes the reference for the others. The last
  // case states the same density per centimetre: 254 / 2.54 = 100.
  const Case cases[] = {
      {"pixels", CRKBatchProcessor::eUnitPixels, 1, 0, 254},
      {"millimetres", CRKBatchProcessor::eUnitMillimeters, 0.1f, 0, 254},
      {"centimetres", CRKBatchProcessor::eUnitCentimeters, 0.01f, 0, 254},
      {"inches", CRKBatchProcessor::eUnitInches, 1 / 254.0f, 0, 254},
      {"millimetres at a resolution per centimetre", CRKBatchProcessor::eUnitMillimeters, 0.1f, 1, 100},
  };
  std::string reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKBatchProcessor::SData data;
    data.Unit = c.unit;
    data.Resolution = c.resolution;
    data.ResolutionPerCm = c.perCm;
    // The conversion back to pixels works on floats such as 500 / 254 inches. Placing cuts
    // fractions, so a result slightly under the whole number could lose a pixel, and the
    // comparison below would show it.
    const auto len = [&](float pixels) { return pixels * c.perPixel; };
    data.CanvasMode = 1;
    data.CanvasWidth = len(500);
    data.CanvasHeight = len(400);
    data.CanvasAlign = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
    data.ImageLeft = len(30);
    data.ImageTop = len(20);
    data.CanvasColor = RGB(0, 0, 255);
    data.BorderFlags = CRKBatchProcessor::SData::BorderLine | CRKBatchProcessor::SData::BorderAroundCanvas;
    data.BorderWidth = len(6);
    data.BorderColor = RGB(255, 0, 0);
    CRKBatchProcessor::SImageOverlay logo;
    // The 40 x 30 logo is fitted into a box of 20 x 20, which makes it 20 x 15, so the scaling
    // depends on the unit as well.
    logo.File = CString(WriteSolid("logo.png", 40, 30, 0xFF00FF00u).c_str());
    logo.Align = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
    logo.Left = len(50);
    logo.Top = len(60);
    logo.Width = len(20);
    logo.Height = len(20);
    data.ImageOverlays = {logo};
    CRKBatchProcessor processor;
    VXPIP image = Load(u"photo.png");
    CRKBatchProcessor::SPlacedRect placed;
    ASSERT_TRUE(processor.PlaceOnCanvas(data, image, placed));
    ASSERT_TRUE(processor.DrawBorder(data, image, placed));
    ASSERT_TRUE(processor.DrawImageOverlays(data, image, placed, false));
    const std::string file = Save(image, "units.png");
    // The average covers the whole picture, and the points fix the places: the photo's first
    // pixel, the logo and its surroundings, and both sides of the inner edge of the 6-pixel
    // border.
    const std::string pixels = testsupport::ToolOutput({"vips", "avg", file}) + DrawingText(At(file, 30, 20)) +
                               DrawingText(At(file, 80, 80)) + DrawingText(At(file, 99, 93)) +
                               DrawingText(At(file, 100, 94)) + DrawingText(At(file, 2, 200)) +
                               DrawingText(At(file, 7, 200));
    if (reference.empty())
      reference = pixels;
    else
      EXPECT_EQ(pixels, reference);
  }
  // Guards against cases that agree only because the reads failed alike: the photo's first pixel,
  // (0,0,64,255), must be among the values.
  EXPECT_NE(reference.find(DrawingText(DrawingPhoto(0, 0))), std::string::npos);
}

}  // namespace
