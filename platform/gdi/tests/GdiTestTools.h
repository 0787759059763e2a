#pragma once
// Small helpers the drawing layer's tests share: headers, sections and
// pixels read back through GetDIBits.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/WinGdi.h"

namespace gditest {

// A BITMAPINFO with room for a 256-entry colour table.
struct InfoWithTable {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

inline InfoWithTable Info(LONG width, LONG height, WORD bits) {
  InfoWithTable info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bits;
  info.header.biCompression = BI_RGB;
  return info;
}

// 0xAARRGGBB as GDI stores it (bytes B, G, R, A).
constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The bitmap's pixels, top row first, as 32-bit values.
inline std::vector<uint32_t> ReadPixels(HDC anyDc, HBITMAP bitmap, int width, int height) {
  auto info = Info(width, -height, 32);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xDEADBEEF);
  int lines = GetDIBits(anyDc, bitmap, 0, static_cast<UINT>(height), pixels.data(), info.get(), DIB_RGB_COLORS);
  if (lines != height) pixels.clear();
  return pixels;
}

// Fills a bitmap from 32-bit pixels, top row first.
inline bool WritePixels(HDC anyDc, HBITMAP bitmap, int width, int height, const std::vector<uint32_t>& pixels) {
  auto info = Info(width, -height, 32);
  return SetDIBits(anyDc, bitmap, 0, static_cast<UINT>(height), pixels.data(), info.get(), DIB_RGB_COLORS) == height;
}

// x * y / 255 rounded as an 8-bit blend rounds it.
constexpr uint32_t Mul255(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace gditest
