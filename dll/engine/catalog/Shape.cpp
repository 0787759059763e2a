/*
 * Reduces a picture to a 20 by 20 grid of cells, each with three opponent colour values and a
 * share of bright pixels, and measures how far two such grids lie apart. CalcShapeInfo builds a
 * signature in two passes: the pixel iterator gathers sums, histogram and luminance, then a second
 * loop counts bright pixels. Compare sets a signature against the one given to SetOriginal, while
 * CompareColor sets it against the colours given to SetColorInfo, so the matching setter has to
 * run first. Lower results mean closer pictures.
 */
#include "engine/catalog/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPPixelIterator.h"

namespace {

constexpr int kShapeGrid = SRKMatchInfo::kGrid;
constexpr int kShapeCells = SRKMatchInfo::kCells;

// Cells are stored column by column: column 3, row 5 is 3 * 20 + 5 = 65. Adding a row to the index
// of a column's row 0 therefore gives the cell, which the iterator and the bright count rely on.
inline int ShapeCell(int column, int row) { return column * kShapeGrid + row; }

// The offsets and divisors keep each result within 0 to 255 for byte inputs: r - b + 255 spans 0
// to 510, and r + b - 2g + 510 spans 0 to 1020. Any grey gives 127 for both c1 and c2; pure red
// gives i 85, c1 255, c2 191.
void ShapeOpponentColors(int r, int g, int b, BYTE& i, BYTE& c1, BYTE& c2) {
  i = static_cast<BYTE>((r + g + b) / 3);
  c1 = static_cast<BYTE>((r - b + 255) / 2);
  c2 = static_cast<BYTE>((r + b - 2 * g + 510) / 4);
}

// The cell sums, the luminance histogram and the luminance of each pixel.
class CShapePixelIterator : public VXPIPPixelIterator {
 public:
  struct SCellSums {
    uint64_t Red = 0, Green = 0, Blue = 0, Pixels = 0, Bright = 0;
  };

  // The column table is held by reference and must outlive the iterator; the luminance buffer
  // needs width times height bytes.
  CShapePixelIterator(VXPIP* image, const std::vector<int>& cellColumns, int width, int cellHeight, BYTE* luminance)
      : VXPIPPixelIterator(image), m_cellColumns(cellColumns), m_width(width), m_cellHeight(cellHeight),
        m_luminance(luminance) {}

  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override {
    const RGBTRIPLE* p = rowStart + firstX;
    const int cellRow = row / m_cellHeight;
    const int* columns = m_cellColumns.data();
    uint64_t* histogram = Histogram;
    BYTE* out = m_luminance + static_cast<size_t>(row) * m_width;
    // Sums of one run of pixels in one cell, kept in locals: the byte
    // stores of the luminance could alias the members.
    int x = 0;
    while (x < count) {
      const int cell = columns[x];
      uint64_t red = 0, green = 0, blue = 0;
      const int runStart = x;
      for (; x < count && columns[x] == cell; ++x, ++p) {
        // The weights add up to 100000, so white gives exactly 255 and the result always fits the
        // 256 histogram entries.
        const int l = (59000 * p->rgbtGreen + 30000 * p->rgbtRed + 11000 * p->rgbtBlue) / 100000;
        ++histogram[l];
        red += p->rgbtRed;
        green += p->rgbtGreen;
        blue += p->rgbtBlue;
        out[x] = static_cast<BYTE>(l);
      }
      SCellSums& sums = Cells[cell + cellRow];
      sums.Pixels += uint64_t(x - runStart);
      sums.Red += red;
      sums.Green += green;
      sums.Blue += blue;
    }
    return true;
  }
  using VXPIPPixelIterator::ProcessRow;

  uint64_t Histogram[256] = {};
  SCellSums Cells[kShapeCells];

 private:
  const std::vector<int>& m_cellColumns;  // per x: the cell index of its column, row 0
  int m_width, m_cellHeight;
  BYTE* m_luminance;
};

// Cell weights are percentages: 50 halves a cell's share in the sum, 0 removes it. With weights
// off every cell counts fully.
inline double ShapeCellWeight(const COrvidaSettings::SData& settings, int cell) {
  return settings.UseCellWeights ? settings.CellWeights[cell] / 100.0 : 1.0;
}

inline int ShapeDiff(BYTE a, BYTE b) { return std::abs(int(a) - int(b)); }

// A reference colour against a signature cell, within the tolerance.
inline bool ShapeColorMatches(const SColPercMatchInfo& color, const ShapeColorInfo& cell, int tolerance) {
  return ShapeDiff(color.I, cell.I) * 0.5 <= tolerance && ShapeDiff(color.C1, cell.C1) <= tolerance &&
         ShapeDiff(color.C2, cell.C2) <= tolerance;
}

}  // namespace

CShape::CShape() = default;

// The luminance buffer is scratch space of CalcShapeInfo and is not copied.
CShape::CShape(const CShape& other) : CRKBase(other), m_original(other.m_original) {
  std::copy(std::begin(other.m_colors), std::end(other.m_colors), std::begin(m_colors));
}

CShape& CShape::operator=(const CShape& other) {
  if (this != &other) {
    m_original = other.m_original;
    std::copy(std::begin(other.m_colors), std::end(other.m_colors), std::begin(m_colors));
  }
  return *this;
}

CShape::~CShape() = default;

void CShape::SetOriginal(const SRKMatchInfo& signature) { m_original = signature; }

// The grid must hold 400 entries. I, C1 and C2 are worked out anew from red, green and blue, so
// whatever the caller put there is overwritten.
void CShape::SetColorInfo(const SColPercMatchInfo* grid) {
  for (int i = 0; i < kShapeCells; ++i) {
    SColPercMatchInfo& c = m_colors[i];
    c = grid[i];
    ShapeOpponentColors(c.Red, c.Green, c.Blue, c.I, c.C1, c.C2);
  }
}

void CShape::RGB2C(int r, int g, int b, ShapeColorInfo& info) { ShapeOpponentColors(r, g, b, info.I, info.C1, info.C2); }

// The signature is written only after the pixel walk has succeeded, so a false result leaves it
// untouched. The luminance buffer belongs to the object, so two calls must not run on one CShape
// at the same time.
bool CShape::CalcShapeInfo(VXPIP& image, SRKMatchInfo& signature, BYTE brightThreshold) {
  try {
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0) return false;
    // Rounded up so that no pixel lands beyond cell 19. A width of 90 gives cells 5 wide and fills
    // only columns 0 to 17; the last two stay empty.
    const int cellWidth = (width + kShapeGrid - 1) / kShapeGrid;
    const int cellHeight = (height + kShapeGrid - 1) / kShapeGrid;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (m_luminance.size() < pixels) m_luminance.resize(pixels);

    std::vector<int> cellColumns(width);
    for (int x = 0; x < width; ++x) cellColumns[x] = ShapeCell(x / cellWidth, 0);
    auto it = std::make_unique<CShapePixelIterator>(&image, cellColumns, width, cellHeight, m_luminance.data());
    if (!it->ProcessPixels()) return false;

    // Whether a pixel is bright depends on its luminance alone: decided once per level.
    bool bright[256];
    uint64_t running = 0;
    for (int i = 0; i < 256; ++i) {
      running += it->Histogram[i];
      // The test uses a level's rank in the picture, not its absolute value. If 600 of 1000 pixels
      // are at or below a level, it scores 600 * 255 / 1000 = 153 and is bright for a threshold of
      // 150. The score never exceeds 255, so a threshold of 255 makes nothing bright.
      bright[i] = running * 255 / pixels > brightThreshold;
    }
    // Pixels the walk did not reach (a 32-bit picture) were not counted:
    // with an empty histogram no pixel is bright.
    if (running) {
      for (int y = 0; y < height; ++y) {
        const BYTE* row = m_luminance.data() + size_t(y) * width;
        const int cellRow = y / cellHeight;
        for (int x = 0; x < width; ++x) {
          if (bright[row[x]]) ++it->Cells[cellColumns[x] + cellRow].Bright;
        }
      }
    }

    // The share in percent of a full cell's pixels, in floating point: the
    // cell's size over 100 is a fraction for cells under 100 pixels.
    const double percentUnit = double(cellWidth) * double(cellHeight) / 100.0;
    for (int i = 0; i < kShapeCells; ++i) {
      const CShapePixelIterator::SCellSums& sums = it->Cells[i];
      // Cells without pixels would divide by zero; with 1 they come out as black: I 0, C1 and C2
      // 127.
      const uint64_t n = std::max<uint64_t>(sums.Pixels, 1);
      ShapeColorInfo& cell = signature.Cells[i];
      RGB2C(int(sums.Red / n), int(sums.Green / n), int(sums.Blue / n), cell);
      // With cells of 5 by 5 the unit is 0.25, so 10 bright pixels give 40. A cell cut off by the
      // picture's edge is still measured against the full size: 15 pixels, all bright, give 60.
      cell.P = static_cast<BYTE>(std::min(255.0, double(sums.Bright) / percentUnit + 0.5));
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Colour modes 6 and 7 belong to CompareColor; here they give 0, which is also the result for
// identical signatures.
double CShape::Compare(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const {
  switch (settings.MatchMode) {
    case 1:
      return MatchDuplicates(signature, settings);
    case 2:
      return MatchShapeColorQuick(signature, settings);
    case 3:
      return MatchShapeColor(signature, settings);
    default:
      return 0;
  }
}

double CShape::MatchDuplicates(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const {
  double sum = 0;
  // Every fourth row and column is sampled, 25 cells in all, and the bright share P is ignored.
  for (int row = 0; row < kShapeGrid; row += 4) {
    for (int column = 0; column < kShapeGrid; column += 4) {
      const int cell = ShapeCell(column, row);
      const ShapeColorInfo& a = m_original.Cells[cell];
      const ShapeColorInfo& b = signature.Cells[cell];
      sum += ShapeCellWeight(settings, cell) * (ShapeDiff(a.I, b.I) + ShapeDiff(a.C1, b.C1) + ShapeDiff(a.C2, b.C2));
      // 765 is three differences of 255, so a result of 1 equals one cell of full weight that
      // differs completely. Stopping early relies on the sum never falling, which holds while the
      // weights are not negative.
      if (sum / 765 > settings.MatchThreshold) return kNoMatch;
    }
  }
  return sum / 765;
}

double CShape::MatchShapeColorQuick(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const {
  const double b = settings.IntensityWeight * 0.02;
  const double d = settings.ColorWeight * 0.02;
  // The bracket is the largest cost of one cell at weight 1. With both weights at 50, b and d are
  // 1, the bracket is 1020 and e is 20400; 400 cells at that cost would give 20.
  const double e = ((255 * b + 510) * d + 255) * 400 / 20;
  double sum = 0;
  for (int row = 0; row < kShapeGrid; ++row) {
    for (int column = 0; column < kShapeGrid; ++column) {
      const int cell = ShapeCell(column, row);
      const ShapeColorInfo& p = m_original.Cells[cell];
      const ShapeColorInfo& q = signature.Cells[cell];
      const double w = ShapeCellWeight(settings, cell);
      sum += (ShapeDiff(p.I, q.I) * b + ShapeDiff(p.C1, q.C1) + ShapeDiff(p.C2, q.C2)) * w * d +
             std::fabs(std::trunc((int(p.P) - int(q.P)) * w));
    }
    if (sum / e > settings.MatchThreshold) return kNoMatch;
  }
  return sum > 0 ? sum / e : 0;
}

double CShape::MatchShapeColor(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const {
  const double b = settings.IntensityWeight * 0.02;
  const double d = settings.ColorWeight * 0.02;
  // The cost of a cell with no counterpart, charged in full whatever the cell's own weight. If all
  // 400 cells fail, the result is 400 * 25 / 800 = 12.5.
  const double unmatched = (255 * b + 510) * d + 255;
  const double e = unmatched * 800 / 25;
  double sum = 0;
  for (int i = 0; i < kShapeGrid; ++i) {
    for (int k = 0; k < kShapeGrid; ++k) {
      const int cell = ShapeCell(k, i);
      const ShapeColorInfo& t = m_original.Cells[cell];
      const double w = ShapeCellWeight(settings, cell);
      // The limits apply to weighted differences, so a lightly weighted cell is matched more
      // easily, and one of weight 0 always matches at no cost.
      const auto close = [&](const ShapeColorInfo& o) {
        return ShapeDiff(t.I, o.I) * b * w <= 50 && ShapeDiff(t.C1, o.C1) * w <= 50 && ShapeDiff(t.C2, o.C2) * w <= 50;
      };
      const auto cost = [&](const ShapeColorInfo& o) {
        return (ShapeDiff(t.I, o.I) * b + ShapeDiff(t.C1, o.C1) + ShapeDiff(t.C2, o.C2)) * w * d +
               ShapeDiff(t.P, o.P) * w;
      };
      const ShapeColorInfo& here = signature.Cells[cell];
      double c = unmatched;
      if (close(here)) {
        c = cost(here);
      } else {
        bool found = false;
        // Looks up to two cells away in each direction, clipped at the grid's edge, and takes the
        // first close cell in row order, not the cheapest one.
        for (int y = std::max(0, i - 2); !found && y <= std::min(kShapeGrid - 1, i + 2); ++y) {
          for (int x = std::max(0, k - 2); x <= std::min(kShapeGrid - 1, k + 2); ++x) {
            const ShapeColorInfo& o = signature.Cells[ShapeCell(x, y)];
            if (close(o)) {
              // The cost grows with the steps moved: one row and one column away triples it, and
              // the far corner multiplies it by 5.
              c = cost(o) * (std::abs(i - y) + std::abs(k - x) + 1);
              found = true;
              break;
            }
          }
        }
      }
      sum += c;
    }
    if (sum / e > settings.MatchThreshold) return kNoMatch;
  }
  return sum > 0 ? sum / e : 0;
}

// Returns a distance in percent and does not apply MatchThreshold; modes other than 6 and 7 give
// 100.
double CShape::CompareColor(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const {
  const int tolerance = settings.ColorTolerance;
  if (settings.MatchMode == 7) {
    bool used[kShapeCells] = {};
    int colors = 0;
    int missing = 0;
    // The colours of the set are the entries 0, 20, ..., 380.
    for (int entry = 0; entry < kShapeCells; entry += kShapeGrid) {
      const SColPercMatchInfo& color = m_colors[entry];
      if (!color.InUse) continue;
      ++colors;
      int matches = 0;
      for (int row = 0; row < kShapeGrid && matches <= kShapeGrid; ++row) {
        for (int column = 0; column < kShapeGrid && matches <= kShapeGrid; ++column) {
          const int cell = ShapeCell(column, row);
          // Each cell can serve one colour only, so similar colours compete and the earlier entry
          // takes its cells first.
          if (!used[cell] && ShapeColorMatches(color, signature.Cells[cell], tolerance)) {
            used[cell] = true;
            ++matches;
          }
        }
      }
      // Each colour is expected in 20 cells, and a surplus of one does not make up for the lack of
      // another.
      missing += std::max(0, kShapeGrid - matches);
    }
    if (colors == 0) return 100;
    // With two colours, one found in full and one in 5 cells, 15 are missing out of 40, which
    // gives 37.5.
    return missing / (kShapeGrid * colors / 100.0);
  }
  if (settings.MatchMode == 6) {
    int matches = 0;
    for (int column = 0; column < kShapeGrid; ++column) {
      for (int row = 0; row < kShapeGrid; ++row) {
        const SColPercMatchInfo& color = m_colors[ShapeCell(column, row)];
        if (!color.InUse) continue;
        // The position itself, one row up, one column to the left, and both.
        const int offsets[4][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
        for (const auto& o : offsets) {
          const int c = column + o[0], r = row + o[1];
          // Only the lower bound needs a test, since the offsets never move right or down.
          if (c < 0 || r < 0) continue;
          if (ShapeColorMatches(color, signature.Cells[ShapeCell(c, r)], tolerance)) {
            ++matches;
            break;
          }
        }
      }
    }
    // Each of the 400 positions is worth a quarter percent, and those not in use count as
    // unmatched: 100 matches give 75.
    return matches ? (kShapeCells - matches) * 0.25 : 100;
  }
  return 100;
}
