// The colour sketch grid on the offscreen platform: mouse strokes at each
// brush size as the window receives them, read back through GetCells and a
// few pixels; a repaint in the brush colour invalidating nothing; the end
// of a stroke reaching the parent; and the stored form surviving a store,
// clear and load, whatever its leading count, while a short stream fails
// with the grid cleared and the stream left where it was.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/controls/ColorDisplay.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

namespace {

// A client of 162 pixels lays out cells of 10 by 10.
constexpr int kCellSide = 10;
// With 16 cells a side this is 16 * 10 + 2 = 162 for the client, and the last 2 is the one-pixel
// border that WS_BORDER puts on either side, so the window is 164 wide and high.
constexpr int kWindowSide = CColorDisplay::kCount * kCellSide + 2 + 2;

using Cell = std::pair<int, int>;  // column, row

// The result is in the grid's client pixels and ignores any edge inside the client: cell {5, 7}
// gives (55, 75). Aiming at the centre keeps the point inside its cell even if the cells start a
// pixel further in.
CPoint CellCentre(Cell cell) { return {cell.first * kCellSide + kCellSide / 2, cell.second * kCellSide + kCellSide / 2}; }

// Mouse messages carry client coordinates with x in the low word and y in the high word, which is
// the packing MAKELPARAM does.
LPARAM At(Cell cell) {
  const CPoint p = CellCentre(cell);
  return MAKELPARAM(p.x, p.y);
}

// The parent that counts the ends of strokes and the grid they name.
class ColorDisplayParent : public CWnd {
 public:
  // Both fields are written only by OnStroke, so a stroke that never ends leaves 0 and nullptr.
  int strokes = 0;
  CColorDisplay* sender = nullptr;

 protected:
  // lParam is the address of a variable holding the grid's pointer, not the pointer itself, hence
  // the extra dereference. It is read while the message is being handled and only the grid pointer
  // is kept.
  LRESULT OnStroke(WPARAM, LPARAM lParam) {
    ++strokes;
    sender = *reinterpret_cast<CColorDisplay**>(lParam);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// The message number is held in a variable, so the map needs the registered form of the entry,
// which reads m_RegMsg instead of a constant.
BEGIN_MESSAGE_MAP(ColorDisplayParent, CWnd)
ON_REGISTERED_MESSAGE(CColorDisplay::m_RegMsg, OnStroke)
END_MESSAGE_MAP()

class ColorDisplayOnScreen {
 public:
  // The grid is a child and needs the parent's window first. The parent's 240 by 240 pixels hold
  // the whole 164-pixel grid at offset 4, so no cell is clipped when pixels or update regions are
  // examined.
  ColorDisplayOnScreen() {
    parent.CreateEx(0, nullptr, u"colour sketch", WS_OVERLAPPED | WS_VISIBLE, CRect(10, 10, 250, 250), nullptr, 0);
    grid.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(4, 4, 4 + kWindowSide, 4 + kWindowSide),
                  &parent, 5);
    grid.Setup(RGB(32, 32, 32));
  }
  // The child goes before its parent, while both C++ objects still exist.
  ~ColorDisplayOnScreen() {
    grid.DestroyWindow();
    parent.DestroyWindow();
  }
  // GetCells exports column by column: index 87 is column 87 / 16 = 5, row 87 % 16 = 7. The stored
  // stream runs row by row instead, so the two indexes must not be mixed. A flag other than 0xFF
  // or 0 is reported as a failure and counts as unpainted.
  std::set<Cell> Painted() const {
    std::array<CColorDisplay::SExport, CColorDisplay::kCells> cells{};
    grid.GetCells(cells);
    std::set<Cell> painted;
    for (int i = 0; i < CColorDisplay::kCells; ++i) {
      if (cells[i].set == 0xFF) painted.insert({i / CColorDisplay::kCount, i % CColorDisplay::kCount});
      else EXPECT_EQ(cells[i].set, 0) << "cell " << i;
    }
    return painted;
  }
  // At brush size 0 one call changes one cell, so a call for each centre fills the grid in the
  // current brush colour. The caller's brush size is put back afterwards, because the strokes that
  // follow depend on it.
  void PaintAll() {
    const int size = grid.m_nBrushSize;
    grid.m_nBrushSize = 0;
    for (int c = 0; c < CColorDisplay::kCount; ++c)
      for (int r = 0; r < CColorDisplay::kCount; ++r) grid.PaintAt(CellCentre({c, r}), CColorDisplay::EStroke::Paint);
    grid.m_nBrushSize = size;
  }
  // The FALSE asks Windows not to erase the background, so the query leaves the pending update as
  // it was and can be repeated.
  bool AnythingInvalid() {
    RECT update{};
    return ::GetUpdateRect(grid.GetSafeHwnd(), &update, FALSE) != FALSE;
  }

  ColorDisplayParent parent;
  CColorDisplay grid;
};

// One message as sent to the grid: flags is the wParam with the buttons and keys held, so a
// release no longer names its own button.
struct ColorDisplayMouse {
  UINT message;
  WPARAM flags;
  Cell cell;
};

// One stroke and its result. startPainted selects the starting grid, and with it whether changed
// lists the cells gained or the cells lost.
struct ColorDisplayStrokeCase {
  const char* what;
  int brushSize;
  bool startPainted;
  std::vector<ColorDisplayMouse> input;
  // The cells that change: painted on an empty grid, erased on a full one.
  std::set<Cell> changed;
};

// Both corners are included: Block(7, 3, 9, 5) is 3 by 3, nine cells.
std::set<Cell> Block(int c0, int r0, int c1, int r1) {
  std::set<Cell> cells;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) cells.insert({c, r});
  return cells;
}

// At size 1 the brush reaches one cell each way from the cell hit and is cut at the edges: {0, 0}
// gives 2 by 2, {8, 4} gives columns 7 to 9 and rows 3 to 5. The erasing cases start from a full
// grid, since on an empty one an erase could not be told from doing nothing.
std::vector<ColorDisplayStrokeCase> ColorDisplayStrokeCases() {
  return {
      {"a click at size 0 paints its cell", 0, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {5, 7}}, {WM_LBUTTONUP, 0, {5, 7}}}, {{5, 7}}},
      {"a drag at size 0 paints the cells it passes", 0, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {2, 2}}, {WM_MOUSEMOVE, MK_LBUTTON, {3, 2}}, {WM_MOUSEMOVE, MK_LBUTTON, {4, 3}},
        {WM_LBUTTONUP, 0, {4, 3}}},
       {{2, 2}, {3, 2}, {4, 3}}},
      {"size 1 in the corner paints the 2 by 2 block inside the grid", 1, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {0, 0}}, {WM_LBUTTONUP, 0, {0, 0}}}, Block(0, 0, 1, 1)},
      {"size 1 in the opposite corner", 1, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {15, 15}}, {WM_LBUTTONUP, 0, {15, 15}}}, Block(14, 14, 15, 15)},
      {"size 1 inside paints 3 by 3", 1, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {8, 4}}, {WM_LBUTTONUP, 0, {8, 4}}}, Block(7, 3, 9, 5)},
      {"size 2 paints nothing", 2, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON, {8, 4}}, {WM_MOUSEMOVE, MK_LBUTTON, {9, 4}}, {WM_LBUTTONUP, 0, {9, 4}}}, {}},
      {"a right click erases one cell at size 1", 1, true,
       {{WM_RBUTTONDOWN, MK_RBUTTON, {6, 6}}, {WM_RBUTTONUP, 0, {6, 6}}}, {{6, 6}}},
      {"a right drag at size 1 erases 3 by 3 where it moves", 1, true,
       {{WM_RBUTTONDOWN, MK_RBUTTON, {3, 3}}, {WM_MOUSEMOVE, MK_RBUTTON, {10, 10}}, {WM_RBUTTONUP, 0, {10, 10}}},
       [] {
         // The press takes out {3, 3} alone and the move takes the nine cells around {10, 10}, so
         // 10 cells go and 246 stay painted.
         std::set<Cell> cells = Block(9, 9, 11, 11);
         cells.insert({3, 3});
         return cells;
       }()},
      {"Ctrl with the left button paints nothing, pressed or moving", 1, false,
       {{WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, {4, 4}}, {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, {5, 5}},
        {WM_LBUTTONUP, MK_CONTROL, {5, 5}}},
       {}},
      {"Ctrl with the right button erases nothing while moving", 0, true,
       {{WM_MOUSEMOVE, MK_RBUTTON | MK_CONTROL, {5, 5}}}, {}},
  };
}

// The grabbed pixels hold red in bits 16 to 23, while a COLORREF keeps red in its lowest byte, so
// the channels are taken apart and rebuilt. Alpha is dropped. Rows follow each other without
// padding, and the caller must keep x and y inside the image.
COLORREF Pixel(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  const uint32_t argb = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

TEST(ColorDisplay, MouseStrokesAtEachBrushSize) {
  // The toolkit starts once per process.
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  for (const ColorDisplayStrokeCase& c : ColorDisplayStrokeCases()) {
    SCOPED_TRACE(c.what);
    // New windows for each case keep cells, stroke counts and the sender from carrying over.
    ColorDisplayOnScreen screen;
    screen.grid.m_clrBrush = RGB(0, 0, 200);
    screen.grid.m_nBrushSize = c.brushSize;
    if (c.startPainted) screen.PaintAll();
    int ups = 0;
    for (const ColorDisplayMouse& m : c.input) {
      // SendMessage returns after the window has handled the message, so the grid can be read
      // straight after the loop without pumping.
      screen.grid.SendMessage(m.message, m.flags, At(m.cell));
      if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) ++ups;
    }
    // For an empty start the changed cells are the whole result; for a full start they are removed
    // from all 256.
    std::set<Cell> expected = c.changed;
    if (c.startPainted) {
      expected = Block(0, 0, 15, 15);
      for (const Cell& erased : c.changed) expected.erase(erased);
    }
    EXPECT_EQ(screen.Painted(), expected);
    EXPECT_EQ(screen.parent.strokes, ups) << "each button release ends a stroke";
    // The last case only moves the mouse, so it has no release and no sender to compare.
    if (ups) EXPECT_EQ(screen.parent.sender, &screen.grid);
    EXPECT_EQ(::GetCapture(), nullptr) << "the capture ends with the stroke";
  }
}

TEST(ColorDisplay, ThePaintedCellsShowInTheBrushColourAndEmptyOnesHatched) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  ColorDisplayOnScreen screen;
  constexpr COLORREF kBrush = RGB(0, 160, 40);
  screen.grid.m_clrBrush = kBrush;
  screen.grid.m_nBrushSize = 1;
  screen.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At({0, 0}));
  screen.grid.SendMessage(WM_LBUTTONUP, 0, At({0, 0}));
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The window paints on the toolkit's schedule: wait for the brush colour.
  const CPoint inside = CellCentre({1, 1});
  const CPoint empty = CellCentre({5, 5});
  // Each try grabs the window again, and the last grab stays in pixels for the checks below. The
  // emptiness and width tests come first because Pixel indexes without checking.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    pixels = plat::ui::GrabWidgetForTesting(screen.grid.GetSafeHwnd(), folder.Posix("grid.png"), &width, &height);
    return !pixels.empty() && width > inside.x + 1 && Pixel(pixels, width, inside.x + 1, inside.y + 1) == kBrush;
  }));
  // Points one pixel past a cell's centre lie in that cell with or without the border.
  EXPECT_EQ(Pixel(pixels, width, CellCentre({0, 1}).x + 1, CellCentre({0, 1}).y + 1), kBrush);
  EXPECT_NE(Pixel(pixels, width, empty.x + 1, empty.y + 1), kBrush) << "an unpainted cell";
  // The size 1 stroke at {0, 0} covers columns 0 and 1, so column 2 is the first that must not
  // have the brush colour.
  EXPECT_EQ(Pixel(pixels, width, CellCentre({2, 0}).x + 1, CellCentre({2, 0}).y + 1) == kBrush, false)
      << "the block stops at its third column";
}

TEST(ColorDisplay, ARepaintInTheBrushColourInvalidatesNothing) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  ColorDisplayOnScreen screen;
  screen.grid.m_nBrushSize = 1;
  // This first stroke sets the cells from {3, 3} to {5, 5}. Its own invalidation has to be
  // validated away, or the check after the second stroke would see the old update region.
  screen.grid.PaintAt(CellCentre({4, 4}), CColorDisplay::EStroke::Paint);
  ::ValidateRect(screen.grid.GetSafeHwnd(), nullptr);
  ASSERT_FALSE(screen.AnythingInvalid());
  screen.grid.PaintAt(CellCentre({4, 4}), CColorDisplay::EStroke::Paint);
  EXPECT_FALSE(screen.AnythingInvalid()) << "the same colour over the same block";
  screen.grid.m_clrBrush = RGB(10, 20, 30);
  screen.grid.PaintAt(CellCentre({4, 4}), CColorDisplay::EStroke::Paint);
  EXPECT_TRUE(screen.AnythingInvalid()) << "a new colour repaints";
  // {3, 3} is the corner of the block around {4, 4}, so the new colour reached the block's edge
  // and not just the cell hit.
  EXPECT_EQ(screen.grid.Cell(3, 3).color, RGB(10, 20, 30));
}

namespace {

// The grid's stored form with the given leading count and entry count.
void WriteStoredGrid(CRKFile& file, int count, int entries) {
  // The count is written as given, even when it disagrees with entries. The casts choose what the
  // stream operator writes, a colour and then a one-byte flag. Entry 3 is RGB(3, 252, 7) and set,
  // entry 4 is RGB(4, 251, 7) and not set, so a shifted or transposed load shows up.
  file << count;
  for (int i = 0; i < entries; ++i) file << static_cast<unsigned int>(RGB(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7)) << static_cast<unsigned char>(i % 3 == 0);
}

}  // namespace

TEST(ColorDisplay, StoreClearAndLoadGiveTheSameCells) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  ColorDisplayOnScreen screen;
  screen.grid.m_nBrushSize = 1;
  screen.grid.m_clrBrush = RGB(200, 0, 0);
  // Two separate blocks in two colours: four cells in the corner, then nine around {9, 3}.
  // Position, colour and flag can then each be seen to survive.
  screen.grid.PaintAt(CellCentre({0, 0}), CColorDisplay::EStroke::Paint);
  screen.grid.m_clrBrush = RGB(0, 0, 200);
  screen.grid.PaintAt(CellCentre({9, 3}), CColorDisplay::EStroke::Paint);
  std::array<CColorDisplay::SExport, CColorDisplay::kCells> before{}, after{};
  screen.grid.GetCells(before);

  CRKMemFile file;
  ASSERT_TRUE(file.Create(u"", 0, 0));
  screen.grid.Store(file);
  // The file was new and has only been appended to, so its position equals the number of bytes
  // stored.
  LONGLONG size = 0;
  file.GetFilePosition(size);
  EXPECT_EQ(size, CColorDisplay::kStoredBytes);
  // Without the clear, a Load that did nothing would still leave the right cells behind.
  screen.grid.Clear();
  EXPECT_TRUE(screen.Painted().empty());
  file.Seek(0, CRKFile::eSeekBegin);
  ASSERT_TRUE(screen.grid.Load(file));
  screen.grid.GetCells(after);
  for (int i = 0; i < CColorDisplay::kCells; ++i) {
    EXPECT_EQ(after[i].color, before[i].color) << i;
    EXPECT_EQ(after[i].set, before[i].set) << i;
  }
  EXPECT_EQ(screen.Painted().size(), 4u + 9u);
  EXPECT_EQ(screen.grid.Cell(1, 1).color, RGB(200, 0, 0));
}

// The leading count decides nothing: 0, 16 and 1000 all load 256 entries. What decides is whether
// the stream holds them all.
TEST(ColorDisplay, AnyLeadingCountLoadsAllEntriesAndAShortStreamFailsCleanly) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  struct LoadCase {
    const char* what;
    int count;
    int entries;
    bool cutInsideAnEntry;
    bool loads;
  };
  const LoadCase cases[] = {
      {"a count of 16", 16, 256, false, true},
      {"a count of 0", 0, 256, false, true},
      {"a count of 1000", 1000, 256, false, true},
      {"255 entries", 16, 255, false, false},
      {"a stream cut inside its last entry", 16, 256, true, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ColorDisplayOnScreen screen;
    // Starting from a full grid makes the clearing visible when a load fails.
    screen.PaintAll();
    CRKMemFile file;
    ASSERT_TRUE(file.Create(u"", 0, 0));
    WriteStoredGrid(file, c.count, c.entries);
    LONGLONG end = 0;
    file.GetFilePosition(end);
    // Taking two bytes off the end leaves the last entry begun but incomplete, which must fail
    // just as a whole missing entry does.
    if (c.cutInsideAnEntry) {
      file.Seek(end - 2, CRKFile::eSeekBegin);
      file.SetEndOfFile();
    }
    // Load starts at the current position, and the failing cases compare against this same 0.
    file.Seek(0, CRKFile::eSeekBegin);
    EXPECT_EQ(screen.grid.Load(file), c.loads);
    LONGLONG position = 0;
    file.GetFilePosition(position);
    if (!c.loads) {
      EXPECT_TRUE(screen.Painted().empty()) << "the grid is cleared";
      EXPECT_EQ(position, 0) << "nothing of the stream is read";
      continue;
    }
    EXPECT_EQ(position, CColorDisplay::kStoredBytes);
    // Entries are stored row by row: entry i is column i % 16 of row i / 16.
    for (int i = 0; i < 256; ++i) {
      // Cell takes column, then row: entry 18 is column 2 of row 1.
      const CColorDisplay::SCell& cell = screen.grid.Cell(i % 16, i / 16);
      EXPECT_EQ(cell.color, RGB(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7)) << i;
      EXPECT_EQ(cell.set, i % 3 == 0) << i;
    }
  }
}
