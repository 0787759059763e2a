#pragma once
// A pixel of a window's surface as the drawing layer painted it (0xRRGGBB;
// 0xFFFFFFFF for a window without a surface), and a COLORREF in that form,
// for tests that check what a control drew.
#include <cstdint>

#include "gdi/WindowPaint.h"
#include "gdi/WinGdi.h"

namespace testsupport {

inline uint32_t SurfacePixel(HWND hwnd, POINT at) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const auto* bits = static_cast<const uint32_t*>(plat::gdi::SurfaceBitsForTesting(hwnd));
  return bits ? bits[at.y * client.right + at.x] & 0xFFFFFF : 0xFFFFFFFFu;
}

inline uint32_t SurfaceRgb(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

}  // namespace testsupport
