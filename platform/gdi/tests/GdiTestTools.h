#pragma once
// Small helpers the drawing layer's tests share: headers, sections and
// pixels read back through GetDIBits.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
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

// A symbol for a pixel value in pictures of pixels.
struct Legend {
  char symbol;
  uint32_t pixel;
};

// A memory DC with a bitmap of given pixels selected; cleans up after itself.
class Canvas {
 public:
  // The fill of a canvas drawn on by shapes: a value they never paint.
  static constexpr uint32_t kMarker = 0xFF123456;
  Canvas(int width, int height, const std::vector<uint32_t>& pixels) : m_width(width), m_height(height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
    WritePixels(m_dc, m_bitmap, width, height, pixels);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  explicit Canvas(int width, int height, uint32_t fill = kMarker)
      : Canvas(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, fill)) {}
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return m_dc; }
  std::vector<uint32_t> Pixels() const { return ReadPixels(m_dc, m_bitmap, m_width, m_height); }
  // The pixels as rows of characters: each pixel the symbol of its value in
  // the legend, '.' for the marker, '?' for any other value.
  std::vector<std::string> Rows(std::initializer_list<Legend> legend) const {
    std::vector<Legend> all(legend);
    all.push_back({'.', kMarker});
    std::vector<uint32_t> pixels = Pixels();
    std::vector<std::string> rows;
    for (int y = 0; y < m_height && !pixels.empty(); ++y) {
      std::string row(static_cast<size_t>(m_width), '?');
      for (int x = 0; x < m_width; ++x) {
        for (const Legend& l : all) {
          if (pixels[static_cast<size_t>(y) * m_width + x] == l.pixel) row[static_cast<size_t>(x)] = l.symbol;
        }
      }
      rows.push_back(row);
    }
    return rows;
  }

 private:
  int m_width, m_height;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};

// x * y / 255 rounded as an 8-bit blend rounds it.
constexpr uint32_t Mul255(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace gditest
