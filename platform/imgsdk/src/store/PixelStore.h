#pragma once
// The pixel store of one picture, in the layout the public header describes:
// bottom-up padded DIB rows for 8, 24 and 32 bits (with the colour table for
// 8), 16-bit sample rows for 16 and 48 bits, the mask apart for all but 32.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "imgsdk/ImagingSdk.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img::store {

// The largest picture the store takes: each side at most kMaxSide pixels and
// no single buffer (rows, samples, mask) above kMaxBufferBytes. Larger sizes
// are refused before anything is allocated.
inline constexpr int kMaxSide = 262144;
inline constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 31;

// A pixel at full range: 8-bit values are widened as v * 257.
struct Rgb16 {
  WORD r = 0, g = 0, b = 0;
};

// 8-bit luminance (0.299 R + 0.587 G + 0.114 B, rounded) and its 16-bit form.
BYTE Luminance8(BYTE r, BYTE g, BYTE b);
WORD Luminance16(WORD r, WORD g, WORD b);

// The bytes of one bottom-up DIB row of the width and depth, padded to 4
// bytes; nullopt when the size overflows the store's limits.
std::optional<uint64_t> DibStride(int width, int bitsPerPixel);
// width x height x bytesPerPixel checked against the limits.
std::optional<uint64_t> CheckedBytes(int width, int height, uint64_t bytesPerPixel);

// Leaves the elements a vector grows by uninitialised, so a decode that
// writes every pixel does not pay for a clearing pass first (above malloc's
// mmap threshold that pass also takes every page fault). Copies and the
// value-taking forms (assign, resize(n, v)) behave as usual.
template <typename T>
struct UnclearedAllocator {
  using value_type = T;
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const UnclearedAllocator&, const UnclearedAllocator&) noexcept { return true; }
};

class Picture {
 public:
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BitsPerPixel() const { return m_bits; }
  bool IsGrey() const;
  bool HasSixteenBitSamples() const { return m_bits == 16 || m_bits == 48; }
  bool HasMask() const { return m_bits == 32 || m_hasMask; }

  // What Allocate clears: every byte, or only the padding at the end of each
  // DIB row, for a caller that writes every pixel before anyone reads it and
  // drops the picture when it cannot.
  enum class Clear { All, PaddingOnly };

  // An empty picture of the size and depth (8: grey table; 16, 24, 32, 48);
  // false with the reason when the size is refused or cannot be allocated.
  bool Allocate(int width, int height, int bitsPerPixel, CString& error, Clear clear = Clear::All);

  // Rows of 8-, 24- and 32-bit pictures (bottom-up, padded).
  BYTE* Rows() { return m_rows.data(); }
  const BYTE* Rows() const { return m_rows.data(); }
  size_t Stride() const { return m_stride; }
  BYTE* Row(int topDownY) { return m_rows.data() + size_t(m_height - 1 - topDownY) * m_stride; }
  const BYTE* Row(int topDownY) const { return m_rows.data() + size_t(m_height - 1 - topDownY) * m_stride; }
  std::vector<RGBQUAD>& ColourTable() { return m_table; }
  const std::vector<RGBQUAD>& ColourTable() const { return m_table; }
  // Entry index (0..255) of the table as the pixels and the DIB read it:
  // entries beyond the stored ones are black.
  COLORREF TableColour(int index) const {
    const RGBQUAD q = index >= 0 && size_t(index) < m_table.size() ? m_table[size_t(index)] : RGBQUAD{};
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  // Samples of 16- and 48-bit pictures (top-down, unpadded).
  WORD* Samples() { return m_samples.data(); }
  const WORD* Samples() const { return m_samples.data(); }
  WORD* SampleRow(int y) { return m_samples.data() + size_t(y) * size_t(m_width) * (m_bits == 48 ? 3 : 1); }
  const WORD* SampleRow(int y) const {
    return m_samples.data() + size_t(y) * size_t(m_width) * (m_bits == 48 ? 3 : 1);
  }

  // One pixel at full range and its mask value (255 without mask).
  Rgb16 Pixel(int x, int y) const;
  BYTE MaskAt(int x, int y) const;
  // The mask top-down (width x height bytes); empty without mask.
  std::vector<BYTE> Mask() const;
  // Takes width x height bytes as the mask: the fourth bytes at 32 bits.
  void SetMask(const BYTE* bytes);
  void DropMask();
  // The mask apart (not 32 bits), for conversions that move it.
  std::vector<BYTE>& MaskApart() { return m_mask; }
  // Row y (top-down) of the mask apart; null without one.
  const BYTE* MaskApartRow(int y) const {
    return m_hasMask && m_bits != 32 ? m_mask.data() + size_t(y) * size_t(m_width) : nullptr;
  }
  void SetMaskApart(std::vector<BYTE> mask) {
    m_mask = std::move(mask);
    m_hasMask = true;
  }

  // A new picture of the depth made from this one's pixels: the mask goes
  // into the fourth bytes at 32 bits, apart otherwise. `grey` makes the
  // luminance at 8 or 16 bits. Record values and metadata are kept.
  // progress(rows done) returns false to stop: nullopt with error "aborted".
  std::optional<Picture> Converted(int bitsPerPixel, CString& error,
                                   const std::function<bool(int)>& progress = {}) const;
  // A picture of this one's size at the depth (as Allocate takes) with its
  // record values, metadata and (apart, not at 32 bits) mask, whose pixels
  // the caller writes, every one, before anyone reads them.
  std::optional<Picture> Blank(int bitsPerPixel, CString& error) const;

  // The header and colour table of the DIB this picture reads as (8, 24 or
  // 32 bits; 16 and 48 bits read as 8 and 24), and the derived rows of 16-
  // and 48-bit pictures, rebuilt on each request into the same buffers.
  const BITMAPINFO* BitmapInfo() const;
  const BYTE* ReadRows() const;
  // A packed DIB copy: header, table, rows; `withAlpha` gives a picture with
  // mask as 32-bit BGRA.
  bool PackedDib(bool withAlpha, std::vector<BYTE>& dib, CString& error) const;

  unsigned long long StoreBytes() const;

  // The whole picture (pixels, table, mask, record values and metadata) as
  // bytes, and a picture from them: a picture a load helper decoded. The
  // bytes are checked as the store checks a new picture; nullopt when they
  // do not hold one whole picture.
  void AppendWire(std::vector<BYTE>& out) const;
  static std::optional<Picture> FromWire(const BYTE* data, size_t size);

  // Record values and metadata beside the pixels.
  WORD resolutionX = 0, resolutionY = 0;
  ULONG originalWidth = 0, originalHeight = 0;
  int format = kFormatMemory;
  ULONG infoWord = 0;
  double gamma = 2.2;
  short colorTemperature = 0;
  bool associatedAlpha = false;
  bool optionalColorSpace = false;
  std::vector<BYTE> icc, exif, iptc, xmp;
  // The colour GIF and PNG saves make transparent; on a picture with a
  // colour table, index names the one entry that does (-1: every pixel of
  // the colour). An index that no longer holds the colour (the table was
  // rebuilt) counts as -1.
  struct TransparentColour {
    COLORREF colour = COLORREF(0);
    int index = -1;
  };
  std::optional<TransparentColour> transparentColour;
  // Takes the record values and metadata above from another picture.
  void CopyRecord(const Picture& from);

 private:
  void FillHeader(BITMAPINFOHEADER& header, int bits, uint64_t stride) const;

  int m_width = 0, m_height = 0, m_bits = 0;
  size_t m_stride = 0;
  std::vector<BYTE, UnclearedAllocator<BYTE>> m_rows;
  std::vector<RGBQUAD> m_table;
  std::vector<WORD, UnclearedAllocator<WORD>> m_samples;
  std::vector<BYTE> m_mask;
  bool m_hasMask = false;
  // Rebuilt on request, so a copy of the picture starts without them.
  struct Derived {
    std::vector<BYTE> info, rows;
    Derived() = default;
    Derived(const Derived&) {}
    Derived(Derived&&) noexcept = default;
    Derived& operator=(const Derived&) {
      info.clear();
      rows.clear();
      return *this;
    }
    Derived& operator=(Derived&&) noexcept = default;
  };
  mutable Derived m_derived;
};

}  // namespace plat::img::store
