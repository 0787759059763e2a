#pragma once
// What an icon of the drawing layer holds, read back through GetIconInfo and
// GetDIBits: its size, its colour pixels (0xAARRGGBB, top row first) and its
// mask (white transparent, black opaque).
#include <cstdint>
#include <vector>

#include "gdi/CommCtrl.h"
#include "gdi/WinGdi.h"

namespace testsupport {

struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> colour;
  std::vector<uint32_t> mask;

  uint32_t At(int x, int y) const { return colour.at(static_cast<size_t>(y) * width + x); }
  uint32_t Centre() const { return At(width / 2, height / 2) & 0xFFFFFF; }
  bool Transparent(int x, int y) const { return (mask.at(static_cast<size_t>(y) * width + x) & 0xFFFFFF) == 0xFFFFFF; }
};

namespace iconpixels {
inline std::vector<uint32_t> Read(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height) pixels.clear();
  return pixels;
}
}  // namespace iconpixels

// Empty (size 0) for a handle that is no icon.
inline IconPixels ReadIconPixels(HICON icon) {
  IconPixels out;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return out;
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  HDC dc = CreateCompatibleDC(nullptr);
  out.colour = iconpixels::Read(dc, info.hbmColor, bm.bmWidth, bm.bmHeight);
  out.mask = iconpixels::Read(dc, info.hbmMask, bm.bmWidth, bm.bmHeight);
  if (!out.colour.empty() && !out.mask.empty()) {
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
  }
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return out;
}

}  // namespace testsupport
