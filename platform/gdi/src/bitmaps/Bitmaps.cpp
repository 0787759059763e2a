// Creating bitmaps and moving DIB scan lines in and out of them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitmaps/DibPixels.h"
#include "gdi/DibCheck.h"
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::Bitmap;
using plat::gdi::DibLayout;
using plat::gdi::ObjectTable;

namespace {

// Looks the handle up under the table's lock and sets the last error on failure, so callers just
// return. The lock is released again before the answer is used.
bool BitmapsDcIsValid(HDC hdc) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  if (table.DcLocked(hdc)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

// The create functions call this last, so a bitmap gets its handle only once it is fully set up.
HBITMAP BitmapsAdd(std::shared_ptr<Bitmap> bitmap) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  return static_cast<HBITMAP>(table.AddLocked(std::move(bitmap)));
}

// Scan line s of a DIB (from the bottom for bottom-up rows) as a row from the top.
int BitmapsRowOfScan(const DibLayout& layout, UINT scan) {
  // In a bottom-up DIB of height 10, scan 0 is row 9 and scan 9 is row 0; in a top-down one the
  // numbers agree.
  return layout.topDown ? static_cast<int>(scan) : layout.height - 1 - static_cast<int>(scan);
}

// Writes cLines scan lines from start of a checked DIB into a bitmap.
int BitmapsWriteLines(Bitmap& bitmap, const DibLayout& layout, const RGBQUAD* colors, UINT start, UINT cLines,
                      const BYTE* bits) {
  if (start >= static_cast<UINT>(layout.height)) return 0;
  // With height 10, start 8 and cLines 5, only 2 lines are left to write. Subtracting is possible
  // because start was checked against the height above.
  const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(layout.height) - start);
  // Only the shared width is copied; pixels of a wider bitmap to the right of it stay as they
  // were.
  const int columns = std::min<int>(layout.width, bitmap.width);
  // The buffer takes a whole DIB row, since decoding fills layout.width pixels even when the
  // bitmap is narrower.
  std::vector<uint32_t> row(static_cast<size_t>(layout.width));
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  for (UINT i = 0; i < lines; ++i) {
    int y = BitmapsRowOfScan(layout, start + i);
    // Rows outside the bitmap are skipped but still counted in the result. A bottom-up DIB 10 high
    // written to a bitmap 8 high skips scans 0 and 1, which are rows 9 and 8.
    if (y < 0 || y >= bitmap.height) continue;
    plat::gdi::DecodeDibRow(layout, colors, bits + static_cast<size_t>(i) * layout.stride, layout.width, row.data());
    std::memcpy(bitmap.Row(y), row.data(), static_cast<size_t>(columns) * 4);
  }
  bitmap.EndPixels(true);
  // A section's own bits are written at once, as SetDIBits writes them on Windows.
  bitmap.FlushToBits();
  return static_cast<int>(lines);
}

}  // namespace

// The DC is only checked for validity; its own format does not affect the bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (!BitmapsDcIsValid(hdc)) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size gives the shared stock bitmap's handle rather than a new object. Negative sizes
  // were refused first, so -1 by 0 fails.
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(ObjectTable::Get().StockBitmapHandle());
  auto bitmap = plat::gdi::MakeDeviceBitmap(cx, cy);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return BitmapsAdd(std::move(bitmap));
}

// The bitmap's size comes from pbmih, while the layout and colours of the initial pixels come from
// pbmi. The two sizes may differ; BitmapsWriteLines then copies only what they share. Without
// CBM_INIT, pjBits, pbmi and iUsage are not looked at.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
  if (!BitmapsDcIsValid(hdc)) return nullptr;
  // Only the size is taken from pbmih; it may be a bare header without masks or colours.
  if (!pbmih || pbmih->biSize < sizeof(BITMAPINFOHEADER) || pbmih->biWidth <= 0 || pbmih->biHeight == 0 ||
      pbmih->biHeight < -32767 || pbmih->biHeight > 32767 || pbmih->biWidth > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<DibLayout> layout;
  if (flInit & CBM_INIT) {
    // layout is filled within this test, after the cheaper checks, and its being set later tells
    // that there are pixels to write.
    if (!pjBits || iUsage != DIB_RGB_COLORS || !(layout = plat::gdi::ValidateBitmapInfo(pbmi, SIZE_MAX))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  // The range check above keeps this negation from overflowing. The sign is dropped here, as the
  // row order of the pixels is taken from pbmi.
  const int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  auto bitmap = plat::gdi::MakeDeviceBitmap(pbmih->biWidth, height);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (layout) {
    BitmapsWriteLines(*bitmap, *layout, plat::gdi::ColorTableOf(pbmi, *layout), 0, static_cast<UINT>(layout->height),
                      static_cast<const BYTE*>(pjBits));
  }
  return BitmapsAdd(std::move(bitmap));
}

// Makes a bitmap whose bits the caller can reach directly. The output pointer is cleared first, so
// every failure leaves it null. The DC may be null, but one that is given must be valid.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (hdc && !BitmapsDcIsValid(hdc)) return nullptr;
  auto layout = plat::gdi::ValidateBitmapInfo(pbmi, SIZE_MAX);
  if (!layout) return nullptr;
  if (hSection) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The masks are in red, green, blue order.
  const bool standardMasks = layout->masks[0] == 0xFF0000 && layout->masks[1] == 0xFF00 && layout->masks[2] == 0xFF;
  if (usage != DIB_RGB_COLORS || (layout->bitCount != 8 && layout->bitCount != 24 && layout->bitCount != 32) ||
      (layout->compression == BI_BITFIELDS && !standardMasks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (layout->width > 32767 || layout->height > 32767) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->section = true;
  bitmap->createdCompression = layout->compression;
  // The standard masks at 32 bits are the BI_RGB bytes.
  layout->compression = BI_RGB;
  bitmap->layout = *layout;
  bitmap->width = layout->width;
  bitmap->height = layout->height;
  if (layout->bitCount <= 8) {
    // The colours are copied, so the section does not depend on the caller's header afterwards.
    const RGBQUAD* table = plat::gdi::ColorTableOf(pbmi, *layout);
    bitmap->colors.assign(table, table + layout->colors);
  }
  // Zeroed memory makes a new section start with every byte 0, which is black at 24 and 32 bits
  // and index 0 at 8 bits.
  bitmap->bits.reset(static_cast<BYTE*>(std::calloc(layout->imageBytes, 1)));
  if (!bitmap->bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Top-down 32-bit rows already have the layout of a cairo ARGB32 image, so cairo draws straight
  // into the section's bits. Other formats get a separate surface, and FlushToBits is called where
  // the bits must be current.
  bitmap->inPlace = layout->bitCount == 32 && layout->topDown;
  if (bitmap->inPlace) {
    bitmap->surface = cairo_image_surface_create_for_data(bitmap->bits.get(), CAIRO_FORMAT_ARGB32, layout->width,
                                                          layout->height, static_cast<int>(layout->stride));
  } else {
    bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout->width, layout->height);
  }
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The address is taken before the move below, which leaves bitmap empty. The memory stays owned
  // by the bitmap, not by the caller.
  void* bits = bitmap->bits.get();
  HBITMAP handle = BitmapsAdd(std::move(bitmap));
  if (ppvBits) *ppvBits = bits;
  return handle;
}

// Answers three kinds of request: with no buffer and a bit count of 0 it describes the bitmap,
// with no buffer and a real format it fills in the image size and any colour table, and with a
// buffer it also copies scan lines. The first two return 1, the last the number of lines copied.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  if (!BitmapsDcIsValid(hdc)) return 0;
  auto bitmap = ObjectTable::Get().FindBitmap(hbm);
  if (!bitmap) return 0;
  if (!lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WORD ownBits = bitmap->section ? bitmap->layout.bitCount : 32;
  if (!lpvBits && lpbmi->bmiHeader.biBitCount == 0) {
    // Only the first 40 bytes are written: the caller may have room for no more.
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = ownBits;
    h.biCompression = BI_RGB;
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes a row.
    h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(bitmap->width) * ownBits + 31) / 32) * 4 *
                                       static_cast<size_t>(bitmap->height));
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    return 1;
  }
  auto layout = plat::gdi::ValidateBitmapInfo(lpbmi, SIZE_MAX);
  if (!layout) return 0;
  // Indices are handed out only when the section itself is 8-bit; no colours are matched to a
  // palette here.
  const bool indexed = layout->bitCount == 8 && bitmap->section && bitmap->layout.bitCount == 8;
  if (layout->compression != BI_RGB || (layout->bitCount != 24 && layout->bitCount != 32 && !indexed) ||
      layout->width != bitmap->width || layout->height != bitmap->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  lpbmi->bmiHeader.biSizeImage = static_cast<DWORD>(layout->imageBytes);
  std::lock_guard pixels(bitmap->pixels);
  // Indexed rows are read from the section's bits, not its surface, so earlier drawing has to
  // reach them first.
  bitmap->FlushToBits();
  if (indexed) {
    // The section's own table and indices, unchanged.
    RGBQUAD* table = const_cast<RGBQUAD*>(plat::gdi::ColorTableOf(lpbmi, *layout));
    // Clearing first leaves entries beyond the section's own table black.
    std::memset(table, 0, layout->colors * sizeof(RGBQUAD));
    std::memcpy(table, bitmap->colors.data(), std::min<size_t>(layout->colors, bitmap->colors.size()) * sizeof(RGBQUAD));
  }
  if (!lpvBits) return 1;
  if (start >= static_cast<UINT>(layout->height)) return 0;
  const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(layout->height) - start);
  BYTE* out = static_cast<BYTE*>(lpvBits);
  bitmap->BeginPixels();
  for (UINT i = 0; i < lines; ++i) {
    const int y = BitmapsRowOfScan(*layout, start + i);
    BYTE* row = out + static_cast<size_t>(i) * layout->stride;
    // Clears the padding too: 5 pixels at 24 bits fill 15 of 16 bytes, and the last one becomes 0.
    std::memset(row, 0, layout->stride);
    if (indexed) {
      // y counts from the top in both layouts, so a section and a request with opposite row orders
      // still match up.
      std::memcpy(row, plat::gdi::DibRowAt(bitmap->bits.get(), bitmap->layout, y), static_cast<size_t>(layout->width));
    } else {
      // No colour table is needed, since only 24 and 32 bits get here.
      plat::gdi::EncodeDibRow(*layout, nullptr, reinterpret_cast<const uint32_t*>(bitmap->Row(y)), layout->width, row);
    }
  }
  bitmap->EndPixels(false);
  return static_cast<int>(lines);
}

// The DC is ignored. Stock bitmaps are refused because they are shared; locking and clipping
// happen in BitmapsWriteLines.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse) {
  auto bitmap = ObjectTable::Get().FindBitmap(hbm);
  if (!bitmap) return 0;
  if (bitmap->stock || !lpBits || ColorUse != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto layout = plat::gdi::ValidateBitmapInfo(lpbmi, SIZE_MAX);
  if (!layout) return 0;
  return BitmapsWriteLines(*bitmap, *layout, plat::gdi::ColorTableOf(lpbmi, *layout), start, cLines,
                           static_cast<const BYTE*>(lpBits));
}
