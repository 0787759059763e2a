#pragma once
// The one way the build's strip makers write a strip: straight-alpha pixels
// (0xAARRGGBB, rows top to bottom) as a 32-bit PNG through the image layer,
// which keeps the alpha at that depth.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"

inline bool StripPngWrite(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  const BITMAPINFO info = VXPIP::DibInfo32(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return false;
  std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  VXPIP image;
  const bool loaded = image.Load(bitmap);
  ::DeleteObject(bitmap);
  VXBlob png;
  if (!loaded || !image.SaveToMemory(png, VXPIP::eFormatPNG, 32, 0, 0.0, false)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.Buffer()), png.Size());
  return static_cast<bool>(out.flush());
}
