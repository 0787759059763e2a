// The thumbnail tip shown over a host window on the offscreen platform,
// with the program's engine on a catalogue whose files have stored
// thumbnails that the engine's thumbnail cache reads: each cell shows its
// file's thumbnail, centred; a protected file shows the lock picture (the
// first item of its strip, centred, the cell background through its
// transparent pixels) while protected files are hidden and its thumbnail
// once they are shown and another set of ids rebuilds the images; five ids
// in four columns fill two rows of a strip of eight slots, the last three
// empty; the same ids in another order keep the images; a file without thumbnail and an id
// the catalogue does not know leave their cells empty while the tip still
// shows; and the program's own resource file gives the lock picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gdi/XTPMarkup.h"
#include "imaging/VXPIP.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/WidgetTesting.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// 0xRRGGBB values; the thumbnails' colours lie far from each other, from
// the lock's and from the cells' dark grey.
constexpr uint32_t kThumbTipCatRed = 0xC82020, kThumbTipCatGreen = 0x20B020, kThumbTipCatBlue = 0x2020C8;
constexpr uint32_t kThumbTipCatLock = 0xFFD800, kThumbTipCatLockSecond = 0xFF00FF;
// What a slot is expected to show: a thumbnail of a colour, the lock, or
// only the cell background.
constexpr uint32_t kThumbTipCatEmpty = 0x1000000;
// The files of the catalogue: 1 red, 2 green (protected), 3 blue, 4
// without thumbnail; 99 is not in the catalogue.
constexpr UINT kThumbTipCatProtected = 2, kThumbTipCatNoThumb = 4, kThumbTipCatUnknown = 99;
// File 3's stored thumbnail is smaller than a cell (the cache does not
// enlarge it), so it shows centred with cell background around it; the
// others are larger and fill their cells. The lock picture is 32 x 32.
constexpr int kThumbTipCatLarge[] = {64, 48}, kThumbTipCatSmall[] = {40, 30};
constexpr int kThumbTipCatLockSide = 32, kThumbTipCatLockRing = 4;

uint32_t ThumbTipCatRgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF ThumbTipCatColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Within JPEG's error and the cache's sharpening and vibrance of the colour.
bool ThumbTipCatNear(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return false;
  return true;
}

// The lock strip of two items: the first the lock, opaque but for a
// transparent ring of 4 pixels, the second (and the ring's own colour) a
// colour that must never show; written beside the resource file, which
// names it.
std::string ThumbTipCatLockBitmap(const testsupport::TestFolder& folder) {
  testsupport::Picture strip = testsupport::Picture::Filled(2 * kThumbTipCatLockSide, kThumbTipCatLockSide,
                                                            0xFF000000u | kThumbTipCatLockSecond);
  strip.transparent.assign(strip.pixels.size(), false);
  for (int y = 0; y < kThumbTipCatLockSide; ++y)
    for (int x = 0; x < kThumbTipCatLockSide; ++x) {
      const bool ring = std::min({x, y, kThumbTipCatLockSide - 1 - x, kThumbTipCatLockSide - 1 - y}) < kThumbTipCatLockRing;
      if (ring) {
        strip.transparent[size_t(y) * size_t(strip.width) + size_t(x)] = true;
      } else {
        strip.At(x, y) = 0xFF000000u | kThumbTipCatLock;
      }
    }
  const std::vector<uint8_t> png = testsupport::PngBytes(strip);
  folder.Write("lock.png", std::string(png.begin(), png.end()));
  return "<bitmap resid=\"VXR_BM_PROTECTED_32x32\" itemwidth=\"32\"><bm xml:lang=\"x-default\">lock.png</bm></bitmap>";
}

// A window whose one tool fills its top left and stands for the files of
// `ids`; its messages go to its thumbnail tip, which asks its hit test for
// the tool, as a tree hands its items' files to the tip.
class ThumbTipCatHost : public CWnd {
 public:
  mutable CRKThumbTip tip;
  std::vector<UINT> ids;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    tip.FilterToolTipMessage(this, message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
    const CRect tool(0, 0, 150, 100);
    if (!tool.PtInRect(point)) return -1;
    tip.SetFileIds(ids);
    CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, tool, 1, tip.GetMarkup());
    return 1;
  }
};

struct ThumbTipCatPixels {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
  }
};

// The program (offscreen frame, its settings, a resource file with the
// lock strip) with its engine on a catalogue of four files, three with
// stored thumbnails, file 2 protected; and the host with its tip in markup
// style, its layout from the program's settings.
class ThumbTipCatalogue {
 public:
  ThumbTipCatalogue() : program_(folder_, {}, ThumbTipCatLockBitmap(folder_)) {
    if (!program_.Started() || !program_.App().CreateAppSettingsForTesting()) return;
    engine_ = apptest::OpenFixtureCatalogue(program_.App().GetLog(), &files_, folder_, u"thumbs", 4);
    if (!engine_) return;
    const struct {
      UINT file;
      uint32_t colour;
      const int* size;
    } thumbs[] = {{1, kThumbTipCatRed, kThumbTipCatLarge},
                  {kThumbTipCatProtected, kThumbTipCatGreen, kThumbTipCatLarge},
                  {3, kThumbTipCatBlue, kThumbTipCatSmall}};
    for (const auto& t : thumbs)
      visualtest::GiveJpegThumb(*engine_, t.file, ThumbTipCatColorRef(t.colour), ThumbTipCatColorRef(t.colour),
                                t.size[0], t.size[1]);
    if (!engine_->CollectionManager().SetProtection({kThumbTipCatProtected}, true, false)) return;
    program_.App().LendEngineForTesting(engine_.get());
    host_.tip.LoadSettings();
    host_.tip.SetStyle(xtpToolTipMarkup);
    host_.tip.SetDelayTime(TTDT_INITIAL, 30);
    host_.tip.SetDelayTime(TTDT_RESHOW, 30);
    ready_ = host_.CreateEx(0, nullptr, u"thumb tip host", WS_OVERLAPPED | WS_VISIBLE, CRect(900, 100, 1200, 400),
                            nullptr, 0) != FALSE;
  }
  ~ThumbTipCatalogue() {
    if (host_.GetSafeHwnd()) host_.DestroyWindow();
    program_.App().LendEngineForTesting(nullptr);
  }
  bool Ready() const { return ready_; }
  COrvidaApp& App() { return program_.App(); }
  CRKThumbTip& Tip() { return host_.tip; }

  // The tip over the tool for the ids, as the screen shows it; empty when
  // it does not show.
  ThumbTipCatPixels Show(const std::vector<UINT>& ids) {
    host_.ids = ids;
    host_.tip.CancelToolTips();
    // Each time the pointer leaves the tool and comes back, so the tool is asked anew.
    Move(POINT{900 + 280, 100 + 280});
    Move(POINT{900 + 20 + spot_, 100 + 20});
    spot_ = (spot_ + 7) % 50;
    ThumbTipCatPixels p;
    const bool shown = testsupport::PumpUntil([&] {
      CWnd* tip = host_.tip.GetToolTip();
      return tip && tip->IsWindowVisible();
    });
    if (!shown) return p;
    p.argb = plat::ui::GrabWidgetForTesting(host_.tip.GetToolTip()->GetSafeHwnd(), folder_.Posix("tip.png"), &p.width,
                                            &p.height);
    return p;
  }

 private:
  void Move(POINT screen) {
    plat::ui::MouseEventForTesting mouse;
    mouse.type = 5;
    mouse.screen = screen;
    EXPECT_TRUE(plat::ui::SendMouseEventForTesting(host_.GetSafeHwnd(), mouse));
    testsupport::PumpUntil([] { return true; });
  }

  testsupport::TestFolder folder_;
  busytest::Program program_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  ThumbTipCatHost host_;
  bool ready_ = false;
  int spot_ = 0;
};

// The cells' places in the shown tip, from their borders (the only pixels
// of the border colour): the grid's top left and the slot pitch.
struct ThumbTipCatGrid {
  int left = 0, top = 0, pitchX = 0, pitchY = 0;
  bool found = false;
  ThumbTipCatGrid(const ThumbTipCatPixels& p, const CRKThumbTip& tip) {
    const uint32_t border = ThumbTipCatRgb(tip.Layout().clrCellBorder);
    left = p.width;
    top = p.height;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) == border) {
          left = std::min(left, x);
          top = std::min(top, y);
          found = true;
        }
    // Each cell's border sits 2 pixels inside its column and row.
    left -= 2;
    top -= 2;
    pitchX = tip.Layout().nThumbWidth + 2 * tip.Layout().nMarginX + 4;
    pitchY = tip.Layout().nThumbHeight + 2 * tip.Layout().nMarginY + 4;
  }
  CPoint Centre(int slot, UINT columns) const {
    return CPoint(left + int(slot % columns) * pitchX + pitchX / 2, top + int(slot / columns) * pitchY + pitchY / 2);
  }
};

// A 5 x 5 patch around the point, all near the colour.
bool ThumbTipCatPatch(const ThumbTipCatPixels& p, CPoint at, uint32_t colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (!ThumbTipCatNear(p.At(at.x + dx, at.y + dy), colour)) return false;
  return true;
}

// The centre pixel of the tip's image of that id, drawn through the tip's
// own markup context; 0xFFFFFFFF when it draws nothing.
uint32_t ThumbTipCatImageCentre(CRKThumbTip& tip, int id) {
  CString text;
  text.Format(u"<Image Source='%ld' HorizontalAlignment='Left' VerticalAlignment='Top'/>", LONG(id));
  CXTPMarkupUIElement* element = tip.GetThumbMarkupContext()->Parse(text);
  if (!element) return 0xFFFFFFFFu;
  const int w = tip.Layout().nThumbWidth, h = tip.Layout().nThumbHeight;
  testsupport::DibCanvas canvas(w, h);
  canvas.Fill(RGB(255, 0, 255));
  const RECT all{0, 0, w, h};
  XTPMarkupRenderElement(element, canvas.Dc(), &all);
  XTPMarkupReleaseElement(element);
  return ThumbTipCatRgb(canvas.At(w / 2, h / 2));
}

size_t ThumbTipCatCount(const ThumbTipCatPixels& p, uint32_t colour) {
  size_t n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += ThumbTipCatNear(p.At(x, y), colour);
  return n;
}

}  // namespace

TEST(RKThumbTipCatalogue, EachCellShowsItsFilesThumbnailOrTheLockWhileProtectedFilesAreHidden) {
  if (!testsupport::InFreshProcess()) return;
  ThumbTipCatalogue catalogue;
  ASSERT_TRUE(catalogue.Ready());
  CRKThumbTip& tip = catalogue.Tip();
  const int tw = tip.Layout().nThumbWidth, th = tip.Layout().nThumbHeight;
  ASSERT_GE(tw, kThumbTipCatLarge[0] - 8) << "cells wide enough to tell the pictures apart";
  ASSERT_GE(th, kThumbTipCatSmall[1] + 12);
  const uint32_t cell = ThumbTipCatRgb(tip.Layout().clrCellBackground);
  const struct Case {
    const char* what;
    std::vector<UINT> ids;
    bool protectedShown;
    std::vector<uint32_t> slots;  // one a cell, in display order
  } cases[] = {
      {"a thumbnail each, the lock for the protected file, empty cells for no thumbnail and an unknown id",
       {1, kThumbTipCatProtected, 3, kThumbTipCatNoThumb, kThumbTipCatUnknown},
       false,
       {kThumbTipCatRed, kThumbTipCatLock, kThumbTipCatBlue, kThumbTipCatEmpty, kThumbTipCatEmpty}},
      {"the same ids in another order: the images kept, in their order",
       {kThumbTipCatUnknown, kThumbTipCatNoThumb, 3, kThumbTipCatProtected, 1},
       false,
       {kThumbTipCatRed, kThumbTipCatLock, kThumbTipCatBlue, kThumbTipCatEmpty, kThumbTipCatEmpty}},
      {"protected files shown: its thumbnail", {kThumbTipCatProtected, 1}, true, {kThumbTipCatGreen, kThumbTipCatRed}},
      {"hidden again: the lock alone", {kThumbTipCatProtected}, false, {kThumbTipCatLock}},
      {"no file with a thumbnail: the tip still shows", {kThumbTipCatNoThumb, kThumbTipCatUnknown}, false,
       {kThumbTipCatEmpty, kThumbTipCatEmpty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    catalogue.App().SetProtectedFilesShown(c.protectedShown);
    const ThumbTipCatPixels p = catalogue.Show(c.ids);
    ASSERT_GT(p.width, 0) << "the tip shows";
    const ThumbTipCatGrid grid(p, tip);
    ASSERT_TRUE(grid.found) << "the cells' borders";
    EXPECT_EQ(ThumbTipCatCount(p, kThumbTipCatLockSecond), 0u) << "only the strip's first item is the lock";
    if (!c.protectedShown) {
      EXPECT_EQ(ThumbTipCatCount(p, kThumbTipCatGreen), 0u) << "the protected thumbnail never shows";
    }
    // The strip's slots past the files keep the cell background; there are no more.
    const size_t slots = size_t(tip.GetColumnCount()) * tip.GetRowCount();
    for (size_t slot = c.ids.size(); slot < slots; ++slot)
      EXPECT_EQ(ThumbTipCatImageCentre(tip, tip.GetFirstImageId() + int(slot)), cell) << "slot " << slot;
    EXPECT_FALSE(tip.GetThumbImageManager()->IsImage(UINT(tip.GetFirstImageId()) + UINT(slots)));
    for (size_t slot = 0; slot < c.slots.size(); ++slot) {
      SCOPED_TRACE(slot);
      const uint32_t expected = c.slots[slot];
      const CPoint centre = grid.Centre(int(slot), tip.GetColumnCount());
      EXPECT_TRUE(ThumbTipCatPatch(p, centre, expected == kThumbTipCatEmpty ? cell : expected))
          << std::hex << p.At(centre.x, centre.y);
      // The picture's extent around the slot's centre: the cell background
      // 4 pixels beyond it where the slot is larger.
      const int halfWidth = expected == kThumbTipCatLock   ? kThumbTipCatLockSide / 2 - kThumbTipCatLockRing
                            : expected == kThumbTipCatBlue ? kThumbTipCatSmall[0] / 2
                                                           : tw / 2;
      const int halfHeight = expected == kThumbTipCatLock   ? kThumbTipCatLockSide / 2 - kThumbTipCatLockRing
                             : expected == kThumbTipCatBlue ? kThumbTipCatSmall[1] / 2
                                                            : th / 2;
      if (expected == kThumbTipCatEmpty) continue;
      for (const CPoint& side : {CPoint(1, 0), CPoint(-1, 0), CPoint(0, 1), CPoint(0, -1)}) {
        const CPoint inside(centre.x + side.x * (halfWidth - 4), centre.y + side.y * (halfHeight - 4));
        EXPECT_TRUE(ThumbTipCatPatch(p, inside, expected)) << "inside at " << side.x << "," << side.y;
        if (side.x ? halfWidth + 6 < tw / 2 : halfHeight + 6 < th / 2) {
          const CPoint beyond(centre.x + side.x * (halfWidth + 4), centre.y + side.y * (halfHeight + 4));
          EXPECT_TRUE(ThumbTipCatPatch(p, beyond, cell)) << "beyond at " << side.x << "," << side.y << ": "
                                                         << std::hex << p.At(beyond.x, beyond.y);
        }
      }
    }
  }
}

// The program's own resource file, as the build puts it into the shared
// folder, holds the lock picture the tip asks for: a strip of 32-pixel
// items; with it, a hidden protected file's cell is not left empty.
TEST(RKThumbTipCatalogue, TheProgramsResourceFileGivesTheLockPicture) {
  if (!testsupport::InFreshProcess()) return;
  ThumbTipCatalogue catalogue;
  ASSERT_TRUE(catalogue.Ready());
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(CString(*plat::ToWindowsPath(resources)), error, false))
      << plat::ToUtf8(error.view());
  VXPIP* lock = nullptr;
  ASSERT_TRUE(CRKResManager::Instance()->GetBitmap(CString(u"VXR_BM_PROTECTED_32x32"), lock));
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->ItemWidth(), kThumbTipCatLockSide);
  EXPECT_EQ(lock->Height(), kThumbTipCatLockSide);

  CRKThumbTip& tip = catalogue.Tip();
  catalogue.App().SetProtectedFilesShown(false);
  const ThumbTipCatPixels p = catalogue.Show({kThumbTipCatNoThumb, kThumbTipCatProtected});
  ASSERT_GT(p.width, 0);
  const ThumbTipCatGrid grid(p, tip);
  ASSERT_TRUE(grid.found);
  const uint32_t cell = ThumbTipCatRgb(tip.Layout().clrCellBackground);
  EXPECT_TRUE(ThumbTipCatPatch(p, grid.Centre(0, tip.GetColumnCount()), cell)) << "no thumbnail: empty";
  size_t drawn = 0;
  const CPoint centre = grid.Centre(1, tip.GetColumnCount());
  for (int dy = -kThumbTipCatLockSide / 2; dy < kThumbTipCatLockSide / 2; ++dy)
    for (int dx = -kThumbTipCatLockSide / 2; dx < kThumbTipCatLockSide / 2; ++dx)
      drawn += !ThumbTipCatNear(p.At(centre.x + dx, centre.y + dy), cell);
  EXPECT_GT(drawn, 20u) << "the lock's strokes in the protected file's cell";
  EXPECT_EQ(ThumbTipCatCount(p, kThumbTipCatGreen), 0u);
}
