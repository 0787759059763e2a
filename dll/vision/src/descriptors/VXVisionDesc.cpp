// The three descriptors of a picture, computed with OpenCV on the picture's
// own pixel memory (wrapped, not copied).
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "vision/VXVision.h"

namespace {

// Turns one picture into three short byte descriptors. ComputeDescriptors wraps the picture's
// pixels in a matrix header and passes it to three helpers, each filling a descriptor object on
// the stack; the bytes go to the caller's blobs only after all three have finished. The helpers
// read the wrapped pixels without writing them, so shrinking and flipping happen on their own
// copies. Colour layout and edges depend on position and are told the row order; the dominant
// colours only count pixels and are not.
constexpr const char16_t* kVisionDescSource = u"VXVisionDesc.cpp";

// The grid the edges are found on: 4 x 4 parts of 8 x 8 blocks of 4 x 4 pixels.
constexpr int kVisionEdgeSide = 128;
constexpr int kVisionEdgeBlock = 4;
// Blocks whose strongest edge is weaker than this have none.
constexpr double kVisionEdgeThreshold = 11.0;

// The first coefficients of an 8 x 8 transform in zig-zag order (row, column).
constexpr int kVisionZigZag[6][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {1, 1}, {0, 2}};

// Rounds to the nearest integer and saturates instead of wrapping: 63.75 becomes 64, 278 becomes
// 255, -3 becomes 0.
BYTE VisionClampByte(double value) { return static_cast<BYTE>(std::clamp(std::lround(value), 0L, 255L)); }

void VisionColorLayout(const cv::Mat& view, bool bottomUp, VXVisionDescriptorCLD& out) {
  cv::Mat cells;
  cv::resize(view, cells, cv::Size(8, 8), 0, 0, cv::INTER_AREA);
  // Turning the 8 x 8 copy is cheap and leaves view, which is the caller's own pixel memory, as it
  // was.
  if (bottomUp) cv::flip(cells, cells, 0);
  cv::Mat y(8, 8, CV_32F), cb(8, 8, CV_32F), cr(8, 8, CV_32F);
  for (int row = 0; row < 8; ++row) {
    const BYTE* p = cells.ptr<BYTE>(row);
    for (int column = 0; column < 8; ++column, p += cells.channels()) {
      const float b = p[0], g = p[1], r = p[2];
      y.at<float>(row, column) = 0.299f * r + 0.587f * g + 0.114f * b;
      // The colour weights add up to 0 in both chroma rows, so a grey pixel gives exactly the
      // middle value 128, up to float rounding.
      cb.at<float>(row, column) = -0.1687f * r - 0.3313f * g + 0.5f * b + 128.0f;
      cr.at<float>(row, column) = 0.5f * r - 0.4187f * g - 0.0813f * b + 128.0f;
    }
  }
  cv::dct(y, y);
  cv::dct(cb, cb);
  cv::dct(cr, cr);
  // The transform is orthonormal: the first coefficient is 8 times the mean.
  auto quantise = [](const cv::Mat& m, int i) {
    const double v = m.at<float>(kVisionZigZag[i][0], kVisionZigZag[i][1]);
    // The remaining coefficients are signed, so they are divided by 4 and centred on 128: -200 is
    // stored as 78, and magnitudes beyond about 510 saturate.
    return i == 0 ? VisionClampByte(v / 8.0) : VisionClampByte(128.0 + v / 4.0);
  };
  unsigned n = 0;
  // The order of these loops fixes the offsets 0, 6 and 9 at which VXVisionDescriptorCLD::Distance
  // looks for Y, Cb and Cr.
  for (unsigned i = 0; i < VXVisionDescriptorCLD::kLuminance; ++i) out.m_coefficients[n++] = quantise(y, int(i));
  for (unsigned i = 0; i < VXVisionDescriptorCLD::kChroma; ++i) out.m_coefficients[n++] = quantise(cb, int(i));
  for (unsigned i = 0; i < VXVisionDescriptorCLD::kChroma; ++i) out.m_coefficients[n++] = quantise(cr, int(i));
}

// Stretches a grey copy to a fixed square whatever the picture's proportions, so block and part
// sizes are constants and histograms of different pictures can be compared.
void VisionEdgeHistogram(const cv::Mat& view, bool bottomUp, VXVisionDescriptorEdgeHistogram& out) {
  cv::Mat grey;
  cv::cvtColor(view, grey, view.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  if (grey.cols != kVisionEdgeSide || grey.rows != kVisionEdgeSide)
    cv::resize(grey, grey, cv::Size(kVisionEdgeSide, kVisionEdgeSide), 0, 0,
               grey.cols > kVisionEdgeSide ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (bottomUp) cv::flip(grey, grey, 0);
  // 128 / 4 / 4 = 8 blocks along each side of a part, 64 blocks in a part.
  constexpr int blocksPerPart = kVisionEdgeSide / 4 / kVisionEdgeBlock;
  int counts[VXVisionDescriptorEdgeHistogram::kSize] = {};
  const double root2 = std::sqrt(2.0);
  const int half = kVisionEdgeBlock / 2;
  for (int by = 0; by < kVisionEdgeSide / kVisionEdgeBlock; ++by) {
    for (int bx = 0; bx < kVisionEdgeSide / kVisionEdgeBlock; ++bx) {
      // Mean grey of the block's four 2 x 2 quarters: 0 top left, 1 top right, 2 bottom left, 3
      // bottom right.
      double mean[4] = {};
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx) {
          double sum = 0;
          for (int py = 0; py < half; ++py) {
            const BYTE* p = grey.ptr<BYTE>(by * kVisionEdgeBlock + sy * half + py) + bx * kVisionEdgeBlock + sx * half;
            for (int px = 0; px < half; ++px) sum += p[px];
          }
          mean[sy * 2 + sx] = sum / (half * half);
        }
      // Vertical, horizontal, 45 degrees, 135 degrees, without direction.
      const double strength[5] = {
          std::abs(mean[0] - mean[1] + mean[2] - mean[3]), std::abs(mean[0] + mean[1] - mean[2] - mean[3]),
          std::abs(root2 * mean[0] - root2 * mean[3]), std::abs(root2 * mean[1] - root2 * mean[2]),
          std::abs(2 * mean[0] - 2 * mean[1] - 2 * mean[2] + 2 * mean[3])};
      // Means of 100, 50, 100, 50 give strengths 100, 0, 70.7, 70.7, 0, so the kind is 0,
      // vertical. On a tie the earlier kind wins.
      const int kind = int(std::max_element(strength, strength + 5) - strength);
      if (strength[kind] < kVisionEdgeThreshold) continue;
      // Block row 9, column 20 lies in part 1 * 4 + 2 = 6; a horizontal edge there counts in bin 6
      // * 5 + 1 = 31.
      const int part = (by / blocksPerPart) * 4 + bx / blocksPerPart;
      ++counts[part * 5 + kind];
    }
  }
  // The divisor is all 64 blocks, including those skipped as too weak, so a part's five bins may
  // add up to less than 255. 16 blocks of one kind give 63.75, stored as 64.
  for (unsigned i = 0; i < VXVisionDescriptorEdgeHistogram::kSize; ++i)
    out.m_bins[i] = VisionClampByte(255.0 * counts[i] / (blocksPerPart * blocksPerPart));
}

// Uses every pixel at full size. A colour holding less than 1/510 of the picture rounds to weight
// 0, the same as an absent one.
void VisionDominantColors(const cv::Mat& view, VXVisionDescriptorDomColor& out) {
  unsigned long long counts[VXVisionDescriptorDomColor::kBins] = {};
  const int channels = view.channels();
  for (int row = 0; row < view.rows; ++row) {
    const BYTE* p = view.ptr<BYTE>(row);
    for (int column = 0; column < view.cols; ++column, p += channels)
      ++counts[VXDominantColorExtractor::GetBinIndex(p[2], p[1], p[0])];
  }
  const double total = double(view.rows) * view.cols;
  for (unsigned i = 0; i < VXVisionDescriptorDomColor::kBins; ++i)
    out.m_weights[i] = VisionClampByte(255.0 * double(counts[i]) / total);
}

}  // namespace

VXVisionDesc::VXVisionDesc(CTZLLogfile* log) : m_log(log) {}
VXVisionDesc::~VXVisionDesc() = default;

bool VXVisionDesc::ComputeDescriptors(VXPIP* image, VXBlob* colorLayout, VXBlob* edgeHistogram,
                                      VXBlob* dominantColor) {
  // Emptied before the arguments are checked, so an early false does not leave results of a
  // previous picture behind.
  for (VXBlob* blob : {colorLayout, edgeHistogram, dominantColor})
    if (blob) blob->Clear();
  if (!image || !image->HasImage() || !colorLayout || !edgeHistogram || !dominantColor) return false;
  try {
    // Must come before the depth, header and pixel pointer are read below, so that they describe
    // the converted picture.
    if (image->BPP() < 24 && !image->IncreaseBPP(24)) return false;
    const int bits = image->BPP();
    const BITMAPINFO* info = image->GetDIBBitmapInfo();
    BYTE* pixels = image->GetDIBBitsPtr();
    const int width = image->Width(), height = image->Height();
    // The matrix header below trusts width, height and depth for its memory range, so they must
    // agree with the bitmap header first. biHeight is compared without its sign, which only tells
    // the row order.
    if ((bits != 24 && bits != 32) || !info || !pixels || width <= 0 || height <= 0 ||
        info->bmiHeader.biBitCount != bits || info->bmiHeader.biWidth != width ||
        std::abs(info->bmiHeader.biHeight) != height)
      return false;
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride
    // of 16. Rows of 32 bits need no padding.
    const size_t stride = bits == 24 ? (size_t(width) * 3 + 3) / 4 * 4 : size_t(width) * 4;
    // The picture's memory as it is: rows may run from the bottom up, which
    // the small grids derived from it are turned back from.
    const cv::Mat view(height, width, bits == 24 ? CV_8UC3 : CV_8UC4, pixels, stride);
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    VXVisionDescriptorCLD layout;
    VXVisionDescriptorEdgeHistogram edges;
    VXVisionDescriptorDomColor colors;
    VisionColorLayout(view, bottomUp, layout);
    VisionEdgeHistogram(view, bottomUp, edges);
    VisionDominantColors(view, colors);
    return layout.Get(colorLayout) && edges.Get(edgeHistogram) && colors.Get(dominantColor);
  } catch (const std::exception&) {
    if (m_log) m_log->AddError(u"VXVisionDesc::ComputeDescriptors: the picture could not be described", __LINE__,
                               kVisionDescSource);
  }
  // Reached only after an exception; the blobs were found to be non-null above.
  for (VXBlob* blob : {colorLayout, edgeHistogram, dominantColor}) blob->Clear();
  return false;
}
