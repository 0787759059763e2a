// The descriptors' stored forms and distances, the palette and the colour matrix.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "vision/VXVision.h"
#include "win32/Gdi.h"

namespace {

// Holds the colour palette and the nearest-colour lookup, the storing and comparing of the three
// descriptors, and the building of the 16 x 16 colour matrix. Colour lookups go through a table
// that is filled from the palette on first use and then only read. Each descriptor keeps a fixed
// array of bytes that Set and Get copy whole and Distance compares with another of the same class.
// The matrix extractor gathers sums in three steps that must run in order: BeginIter sets the size
// and clears the sums, ProcessRow adds pixels, EndIter turns the cell means into palette bins.
struct VisionPaletteColor {
  BYTE red, green, blue;
};

// Greys first, then the hues, then their darker kin.
constexpr std::array<VisionPaletteColor, VXDominantColorExtractor::kBins> kVisionPalette = {{
    {0, 0, 0},       {255, 255, 255}, {64, 64, 64},    {128, 128, 128}, {192, 192, 192}, {220, 20, 20},
    {128, 0, 0},     {255, 140, 0},   {139, 69, 19},   {255, 230, 0},   {128, 128, 0},   {154, 205, 50},
    {0, 170, 0},     {0, 90, 0},      {0, 220, 220},   {0, 128, 128},   {100, 170, 255}, {0, 0, 230},
    {0, 0, 110},     {140, 60, 220},  {220, 0, 220},   {255, 160, 200},
}};

// The distance the eye sees better than plain RGB: red and blue weighed by the mean red.
int VisionPaletteNearest(int red, int green, int blue) {
  // Compares with every palette entry; -1 marks that none has been taken yet. The strict
  // comparison below lets the lower index win a tie.
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < VXDominantColorExtractor::kBins; ++i) {
    const VisionPaletteColor& c = kVisionPalette[size_t(i)];
    const long meanRed = (red + c.red) / 2;
    const long dr = red - c.red, dg = green - c.green, db = blue - c.blue;
    // Squared and without a root, which is enough for ranking. Grey 100 is 11658 away from grey 64
    // (bin 2) and 7052 from grey 128 (bin 3), so it falls in bin 3.
    const long distance = (((512 + meanRed) * dr * dr) >> 8) + 4 * dg * dg + (((767 - meanRed) * db * db) >> 8);
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The bin of every colour at 5 bits a channel, made once.
const std::array<BYTE, 32 * 32 * 32>& VisionPaletteTable() {
  // A function-local static is initialised once even when several threads arrive together. Each of
  // the 32768 entries is judged at the middle of its 8-value step: reds 96 to 103 share step 12
  // and are judged as 100.
  static const std::array<BYTE, 32 * 32 * 32> table = [] {
    std::array<BYTE, 32 * 32 * 32> bins{};
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b)
          bins[size_t((r << 10) | (g << 5) | b)] =
              static_cast<BYTE>(VisionPaletteNearest(r * 8 + 4, g * 8 + 4, b * 8 + 4));
    return bins;
  }();
  return table;
}

// Gives null for a null pointer as well as for another kind, so the Distance methods answer
// FLT_MAX in both cases.
template <typename Descriptor>
const Descriptor* VisionDescriptorSameKind(const VXVisionDescriptor* other) {
  return dynamic_cast<const Descriptor*>(other);
}

}  // namespace

// ---- the base
VXVisionDescriptor::~VXVisionDescriptor() = default;

// Passes on to the derived class's Set, which checks the data pointer and the length.
bool VXVisionDescriptor::Set(const VXBlob* blob) { return blob && Set(blob->Buffer(), blob->Size()); }

bool VXVisionDescriptor::Get(VXBlob* blob) const {
  if (!blob) return false;
  // The blob is sized first because the derived Get copies GetSize bytes and has no length to
  // check against.
  blob->Create(GetSize());
  return Get(blob->Buffer());
}

// ---- colour layout
VXVisionDescriptorCLD::VXVisionDescriptorCLD() { std::memset(m_coefficients, 0, sizeof(m_coefficients)); }
VXVisionDescriptorCLD::~VXVisionDescriptorCLD() = default;

bool VXVisionDescriptorCLD::Set(const BYTE* data, unsigned length) {
  if (!data || length != kSize) return false;
  std::memcpy(m_coefficients, data, kSize);
  return true;
}

bool VXVisionDescriptorCLD::Get(BYTE* buffer) const {
  if (!buffer) return false;
  std::memcpy(buffer, m_coefficients, kSize);
  return true;
}

// Each channel gets its own weighted Euclidean distance and the three are added. The result runs
// from 0 to about 7.83, that is 3 + 2 + 2.83, when every byte differs by 255.
float VXVisionDescriptorCLD::Distance(const VXVisionDescriptor* other) const {
  const VXVisionDescriptorCLD* that = VisionDescriptorSameKind<VXVisionDescriptorCLD>(other);
  if (!that) return FLT_MAX;
  // The low frequencies and the red-green difference count most.
  static constexpr double kY[kLuminance] = {2, 2, 2, 1, 1, 1};
  static constexpr double kCb[kChroma] = {2, 1, 1};
  static constexpr double kCr[kChroma] = {4, 2, 2};
  auto channel = [&](unsigned first, unsigned count, const double* weights) {
    double sum = 0;
    for (unsigned i = 0; i < count; ++i) {
      // Scaled to the range -1 to 1. A difference of 51 is 0.2: alone in the first Y coefficient
      // it gives sqrt(2 * 0.04) = 0.28, in the first Cr coefficient sqrt(4 * 0.04) = 0.4.
      const double d = (double(m_coefficients[first + i]) - double(that->m_coefficients[first + i])) / 255.0;
      sum += weights[i] * d * d;
    }
    return std::sqrt(sum);
  };
  return static_cast<float>(channel(0, kLuminance, kY) + channel(kLuminance, kChroma, kCb) +
                            channel(kLuminance + kChroma, kChroma, kCr));
}

// ---- dominant colours
VXVisionDescriptorDomColor::VXVisionDescriptorDomColor() { std::memset(m_weights, 0, sizeof(m_weights)); }
VXVisionDescriptorDomColor::~VXVisionDescriptorDomColor() = default;

bool VXVisionDescriptorDomColor::Set(const BYTE* data, unsigned length) {
  if (!data || length != kSize) return false;
  std::memcpy(m_weights, data, kSize);
  return true;
}

bool VXVisionDescriptorDomColor::Get(BYTE* buffer) const {
  if (!buffer) return false;
  std::memcpy(buffer, m_weights, kSize);
  return true;
}

// L1 distance in units of whole pictures: two pictures without a common bin are about 2 apart,
// since each one's weights add up to about 255.
float VXVisionDescriptorDomColor::Distance(const VXVisionDescriptor* other) const {
  const VXVisionDescriptorDomColor* that = VisionDescriptorSameKind<VXVisionDescriptorDomColor>(other);
  if (!that) return FLT_MAX;
  int sum = 0;
  for (unsigned i = 0; i < kBins; ++i) sum += std::abs(int(m_weights[i]) - int(that->m_weights[i]));
  return static_cast<float>(sum / 255.0);
}

// ---- edge histogram
VXVisionDescriptorEdgeHistogram::VXVisionDescriptorEdgeHistogram() { std::memset(m_bins, 0, sizeof(m_bins)); }
VXVisionDescriptorEdgeHistogram::~VXVisionDescriptorEdgeHistogram() = default;

bool VXVisionDescriptorEdgeHistogram::Set(const BYTE* data, unsigned length) {
  if (!data || length != kSize) return false;
  std::memcpy(m_bins, data, kSize);
  return true;
}

bool VXVisionDescriptorEdgeHistogram::Get(BYTE* buffer) const {
  if (!buffer) return false;
  std::memcpy(buffer, m_bins, kSize);
  return true;
}

// A block counts in at most one bin, so each of the 16 parts adds at most about 2 for computed
// histograms, about 32 in all.
float VXVisionDescriptorEdgeHistogram::Distance(const VXVisionDescriptor* other) const {
  const VXVisionDescriptorEdgeHistogram* that = VisionDescriptorSameKind<VXVisionDescriptorEdgeHistogram>(other);
  if (!that) return FLT_MAX;
  int sum = 0;
  for (unsigned i = 0; i < kSize; ++i) sum += std::abs(int(m_bins[i]) - int(that->m_bins[i]));
  return static_cast<float>(sum / 255.0);
}

// ---- the palette
COLORREF VXDominantColorExtractor::GetBinColor(int index) {
  if (index < 0 || index >= kBins) return RGB(0, 0, 0);
  const VisionPaletteColor& c = kVisionPalette[size_t(index)];
  return RGB(c.red, c.green, c.blue);
}

int VXDominantColorExtractor::GetBinIndex(COLORREF color) {
  return GetBinIndex(GetRValue(color), GetGValue(color), GetBValue(color));
}

int VXDominantColorExtractor::GetBinIndex(BYTE red, BYTE green, BYTE blue) {
  // The index must be packed exactly as VisionPaletteTable fills it: five bits each of red, green
  // and blue, red highest. Dropping the low three bits means colours near a border between bins
  // may get the neighbour of their exact nearest bin.
  return VisionPaletteTable()[size_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3))];
}

// ---- the colour matrix
VXVisionColorMatrix::VXVisionColorMatrix() { std::memset(m_cells, 0, sizeof(m_cells)); }

bool VXVisionColorMatrix::Set(const BYTE* data, unsigned length) {
  if (!data || length != unsigned(kSize)) return false;
  std::memcpy(m_cells, data, kSize);
  return true;
}

// Bins are only tested for equality, so a near shade counts as much as an opposite one. The result
// is 0 to 256.
unsigned VXVisionColorMatrix::Distance(const VXVisionColorMatrix& other) const {
  unsigned differing = 0;
  for (int i = 0; i < kSize; ++i) differing += m_cells[i] != other.m_cells[i];
  return differing;
}

VXColorMatrixExtractor::VXColorMatrixExtractor(VXPIP* image) : VXPIPPixelIterator(image) {
  std::memset(m_sums, 0, sizeof(m_sums));
  std::memset(m_counts, 0, sizeof(m_counts));
}

// Takes the size from the image's operation rectangle, so the matrix covers that area. Clearing
// the sums lets one extractor be run again.
bool VXColorMatrixExtractor::BeginIter() {
  CRect rect;
  short flag = 0;
  if (!m_pImage || !m_pImage->GetOpRect(rect, flag)) return false;
  m_width = rect.Width();
  m_height = rect.Height();
  // AddPixel divides by both sizes, so an empty rectangle has to end the pass here.
  if (m_width <= 0 || m_height <= 0) return false;
  std::memset(m_sums, 0, sizeof(m_sums));
  std::memset(m_counts, 0, sizeof(m_counts));
  return true;
}

// Needs row below m_height and column below m_width, which ProcessRow ensures; otherwise the cell
// index would leave the arrays. With a width of 100, column 6 falls in cell column 0, column 7 in
// 1 and column 99 in 15.
void VXColorMatrixExtractor::AddPixel(int row, int column, BYTE red, BYTE green, BYTE blue) {
  const int x = column * VXVisionColorMatrix::kSide / m_width;
  const int y = row * VXVisionColorMatrix::kSide / m_height;
  const int cell = y * VXVisionColorMatrix::kSide + x;
  m_sums[cell][0] += red;
  m_sums[cell][1] += green;
  m_sums[cell][2] += blue;
  ++m_counts[cell];
}

bool VXColorMatrixExtractor::ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart) {
  // Surplus rows are skipped with true, so they do not count as a failure.
  if (row >= m_height) return true;
  const RGBQUAD* pixel = rowStart + firstX;
  // The column passed on is i, counted from the rectangle's left edge; firstX only finds the first
  // pixel in the row.
  for (int i = 0; i < count && i < m_width; ++i, ++pixel)
    AddPixel(row, i, pixel->rgbRed, pixel->rgbGreen, pixel->rgbBlue);
  return true;
}

bool VXColorMatrixExtractor::ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) {
  if (row >= m_height) return true;
  const RGBTRIPLE* pixel = rowStart + firstX;
  for (int i = 0; i < count && i < m_width; ++i, ++pixel)
    AddPixel(row, i, pixel->rgbtRed, pixel->rgbtGreen, pixel->rgbtBlue);
  return true;
}

void VXColorMatrixExtractor::EndIter(bool failed) {
  // A failed pass leaves the matrix of the last successful one, or the initial zeros.
  if (failed) return;
  for (int cell = 0; cell < VXVisionColorMatrix::kSize; ++cell) {
    // A picture narrower than the matrix leaves cells without pixels: black.
    if (!m_counts[cell]) {
      m_matrix.m_cells[cell] = 0;
      continue;
    }
    // The mean is taken before the bin is looked up, so a cell can get a colour none of its pixels
    // has: half black and half white averages 127.5, rounds to 128 and becomes mid grey, bin 3.
    const double n = m_counts[cell];
    m_matrix.m_cells[cell] = static_cast<BYTE>(VXDominantColorExtractor::GetBinIndex(
        static_cast<BYTE>(std::lround(m_sums[cell][0] / n)), static_cast<BYTE>(std::lround(m_sums[cell][1] / n)),
        static_cast<BYTE>(std::lround(m_sums[cell][2] / n))));
  }
}
