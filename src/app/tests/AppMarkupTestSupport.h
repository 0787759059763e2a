#pragma once
// What the markup tests share: the toolkit started on its offscreen
// platform (each test in a process of its own), a visible owner window, what a window
// shows on the screen (written as a PNG file), and a 32-bit memory DC to
// draw markup into.
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WidgetTesting.h"

namespace appmarkuptest {

inline bool StartGui() { return testsupport::StartOffscreenGui("app_markup_tests"); }

using testsupport::PumpUntil;

inline bool CreateOwner(CWnd& owner) {
  return owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                        nullptr, 0) != FALSE;
}

// What the window shows now, as 0xRRGGBB pixels row by row, also written
// as a PNG file into the folder.
struct ShownPixels {
  std::vector<uint32_t> rgb;
  int width = 0;
  int height = 0;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)] & 0xFFFFFF; }
  // How many pixels differ from the colour.
  int CountOtherThan(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : rgb) n += (p & 0xFFFFFF) != colour;
    return n;
  }
};

inline ShownPixels Shown(HWND hwnd, const testsupport::TestFolder& folder, const std::string& name) {
  ShownPixels shown;
  shown.rgb = plat::ui::GrabWidgetForTesting(hwnd, (folder.Posix() / (name + ".png")).string(), &shown.width,
                                             &shown.height);
  return shown;
}

// COLORREF (0x00BBGGRR) as 0xRRGGBB.
constexpr uint32_t Rgb(uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// A 32-bit top-down DIB section of the size; its pixels in *bits.
inline HBITMAP TopDownDib(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A 32-bit top-down DIB section in a memory DC, filled white.
class PixelDC : public CDC {
 public:
  PixelDC(int width, int height) : m_width(width) {
    CreateCompatibleDC(nullptr);
    m_dib = TopDownDib(m_hDC, width, height, &m_bits);
    m_old = CDC::SelectObject(static_cast<HGDIOBJ>(m_dib));
    FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  }
  ~PixelDC() override {
    CDC::SelectObject(m_old);
    DeleteObject(m_dib);
  }
  PixelDC(const PixelDC&) = delete;
  PixelDC& operator=(const PixelDC&) = delete;

  // 0xRRGGBB.
  uint32_t At(int x, int y) const {
    GdiFlush();
    return static_cast<const uint32_t*>(m_bits)[y * m_width + x] & 0xFFFFFF;
  }

 private:
  int m_width;
  HBITMAP m_dib = nullptr;
  void* m_bits = nullptr;
  HGDIOBJ m_old = nullptr;
};

}  // namespace appmarkuptest
