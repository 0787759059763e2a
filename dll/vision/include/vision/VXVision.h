#pragma once
// Small descriptions of a picture for the visual searches: colour layout,
// edge histogram and dominant colours, each with a stored form and a
// distance, and the 16 x 16 colour matrix of sketch searches. The stored
// forms are ours; only the dominant colours' 22 weights (one byte per
// palette bin) and the 256 matrix bytes are read by others.
#include <cstddef>

#include "imaging/VXPIPPixelIterator.h"
#include "vision/VXVisionExport.h"
#include "win32/Gdi.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXBlob;
class VXPIP;

// A descriptor of one kind. Distances are 0 or more, 0 for identical
// descriptors; descriptors of different kinds are as far apart as can be.
class VXVISION_API VXVisionDescriptor {
 public:
  VXVisionDescriptor() = default;
  VXVisionDescriptor(const VXVisionDescriptor&) = default;
  VXVisionDescriptor& operator=(const VXVisionDescriptor&) = default;
  virtual ~VXVisionDescriptor();

  virtual float Distance(const VXVisionDescriptor* other) const = 0;
  // Takes a stored form; false, with the descriptor unchanged, for a length
  // this kind does not have.
  virtual bool Set(const BYTE* data, unsigned length) = 0;
  virtual bool Set(const VXBlob* blob);
  // The length of the stored form.
  virtual unsigned GetSize() const = 0;
  // Writes GetSize bytes; false without a buffer.
  virtual bool Get(BYTE* buffer) const = 0;
  virtual bool Get(VXBlob* blob) const;
};

// The layout of the colours: 8 x 8 cell means in YCrCb, each channel's
// cosine transform read in zig-zag order; the distance weighs the low
// frequencies and the luminance most.
class VXVISION_API VXVisionDescriptorCLD : public VXVisionDescriptor {
 public:
  static constexpr unsigned kLuminance = 6;
  static constexpr unsigned kChroma = 3;
  // Y coefficients, then Cb, then Cr, one byte each.
  static constexpr unsigned kSize = kLuminance + 2 * kChroma;

  VXVisionDescriptorCLD();
  ~VXVisionDescriptorCLD() override;
  float Distance(const VXVisionDescriptor* other) const override;
  using VXVisionDescriptor::Set;
  bool Set(const BYTE* data, unsigned length) override;
  unsigned GetSize() const override { return kSize; }
  using VXVisionDescriptor::Get;
  bool Get(BYTE* buffer) const override;

  BYTE m_coefficients[kSize];
};

// The dominant colours: one weight (0-255, 0 = absent) per bin of the
// 22-colour palette, the share of the picture nearest that colour.
class VXVISION_API VXVisionDescriptorDomColor : public VXVisionDescriptor {
 public:
  static constexpr unsigned kBins = 22;
  static constexpr unsigned kSize = kBins;

  VXVisionDescriptorDomColor();
  ~VXVisionDescriptorDomColor() override;
  float Distance(const VXVisionDescriptor* other) const override;
  using VXVisionDescriptor::Set;
  bool Set(const BYTE* data, unsigned length) override;
  unsigned GetSize() const override { return kSize; }
  using VXVisionDescriptor::Get;
  bool Get(BYTE* buffer) const override;

  BYTE m_weights[kBins];
};

// The edges: the picture in 4 x 4 parts, each part's small blocks sorted
// into five kinds (vertical, horizontal, 45 degrees, 135 degrees, without
// direction); 80 bins, the share of the part's blocks of each kind
// (0-255). The distance is the L1 distance of the shares.
class VXVISION_API VXVisionDescriptorEdgeHistogram : public VXVisionDescriptor {
 public:
  static constexpr unsigned kParts = 16;
  static constexpr unsigned kKinds = 5;
  static constexpr unsigned kSize = kParts * kKinds;

  VXVisionDescriptorEdgeHistogram();
  ~VXVisionDescriptorEdgeHistogram() override;
  float Distance(const VXVisionDescriptor* other) const override;
  using VXVisionDescriptor::Set;
  bool Set(const BYTE* data, unsigned length) override;
  unsigned GetSize() const override { return kSize; }
  using VXVisionDescriptor::Get;
  bool Get(BYTE* buffer) const override;

  BYTE m_bins[kSize];
};

// The 22-colour palette of the dominant colours and the colour matrix.
class VXVISION_API VXDominantColorExtractor {
 public:
  static constexpr int kBins = 22;
  // The palette's colour of a bin; black for an index outside it.
  static COLORREF GetBinColor(int index);
  // The bin whose colour is nearest.
  static int GetBinIndex(COLORREF color);
  static int GetBinIndex(BYTE red, BYTE green, BYTE blue);
};

// 16 x 16 cells, row by row from the top, each the palette bin of its mean colour.
class VXVISION_API VXVisionColorMatrix {
 public:
  static constexpr int kSide = 16;
  static constexpr int kSize = kSide * kSide;

  VXVisionColorMatrix();
  bool Set(const BYTE* data, unsigned length);
  const BYTE* Get() const { return m_cells; }
  BYTE Cell(int x, int y) const { return m_cells[y * kSide + x]; }
  // The number of cells whose bins differ.
  unsigned Distance(const VXVisionColorMatrix& other) const;

  BYTE m_cells[kSize];
};

// Fills its colour matrix from the picture it is attached to, in one pixel pass.
class VXVISION_API VXColorMatrixExtractor : public VXPIPPixelIterator {
 public:
  explicit VXColorMatrixExtractor(VXPIP* image = nullptr);

  const VXVisionColorMatrix& Matrix() const { return m_matrix; }
  // The 256 bytes of the matrix.
  const BYTE* GetMatrix() const { return m_matrix.Get(); }

  bool BeginIter() override;
  void EndIter(bool failed) override;
  bool ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart) override;
  bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart) override;

 private:
  void AddPixel(int row, int column, BYTE red, BYTE green, BYTE blue);

  VXVisionColorMatrix m_matrix;
  int m_width = 0;
  int m_height = 0;
  double m_sums[VXVisionColorMatrix::kSize][3];
  unsigned m_counts[VXVisionColorMatrix::kSize];
};

// Computes the three descriptors of a picture of 24 or 32 bits.
class VXVISION_API VXVisionDesc {
 public:
  explicit VXVisionDesc(CTZLLogfile* log);
  ~VXVisionDesc();
  VXVisionDesc(const VXVisionDesc&) = delete;
  VXVisionDesc& operator=(const VXVisionDesc&) = delete;

  // The stored forms of the colour layout, edge histogram and dominant
  // colours; false (blobs emptied) without a picture or for one it cannot read.
  bool ComputeDescriptors(VXPIP* image, VXBlob* colorLayout, VXBlob* edgeHistogram, VXBlob* dominantColor);

 private:
  CTZLLogfile* m_log;
};
