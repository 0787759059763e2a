// The imaging component's bitmaps made from GDI bitmaps: the drawing layer
// reads a bitmap's pixels for it, installed as this library loads (nothing
// can hand the component a bitmap handle before the drawing layer is there).
#include <vector>

#include "gdi/WinGdi.h"
#include "imgsdk/Wincodec.h"

namespace {

bool WicBitmapsReadPixels(HBITMAP bitmap, UINT& width, UINT& height, std::vector<BYTE>& pixels) {
  BITMAP record{};
  if (GetObjectW(bitmap, sizeof record, &record) != int(sizeof record) || record.bmWidth <= 0 ||
      record.bmHeight <= 0)
    return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = record.bmWidth;
  info.bmiHeader.biHeight = -record.bmHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.assign(size_t(record.bmWidth) * size_t(record.bmHeight) * 4, 0);
  const HDC screen = GetDC(nullptr);
  const int lines = GetDIBits(screen, bitmap, 0, UINT(record.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != record.bmHeight) return false;
  width = UINT(record.bmWidth);
  height = UINT(record.bmHeight);
  return true;
}

const bool g_wicBitmapsReaderInstalled = [] {
  plat::img::SetHBitmapPixelsReader(&WicBitmapsReadPixels);
  return true;
}();

}  // namespace
