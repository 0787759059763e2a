#pragma once
// A memory DC over a 32-bit top-down DIB the test reads back, for tests of
// what a control or helper draws on a DC it is handed: fill it, let the
// code draw, then look at pixels (0xRRGGBB) or count those of a colour.
#include <cstdint>

#include "gdi/WinGdi.h"
#include "testsupport/SurfacePixels.h"

namespace testsupport {

class DibCanvas {
 public:
  DibCanvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = ::CreateCompatibleDC(nullptr);
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = ::SelectObject(dc_, bitmap_);
  }
  ~DibCanvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool Valid() const { return bits_ != nullptr; }
  HDC Dc() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Fill(COLORREF color) {
    for (int i = 0; i < width_ * height_; ++i) Pixels()[i] = SurfaceRgb(color);
  }
  uint32_t Pixel(int x, int y) const { return Pixels()[y * width_ + x] & 0xFFFFFF; }
  // The pixel as a COLORREF.
  COLORREF At(int x, int y) const {
    const uint32_t p = Pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int Count(COLORREF color) const {
    int n = 0;
    for (int i = 0; i < width_ * height_; ++i) n += (Pixels()[i] & 0xFFFFFF) == SurfaceRgb(color);
    return n;
  }

 private:
  uint32_t* Pixels() const { return static_cast<uint32_t*>(bits_); }

  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace testsupport
