#pragma once
// Reads QR codes back from a picture the tests drew: the picture as grey
// bytes handed to the zbar decoder. Only the tests link the decoder.
#include <zbar.h>

#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "win32/Geometry.h"
#include "win32/Gdi.h"

namespace printtest {

// The texts of the QR codes in the rectangle of the picture.
inline std::vector<std::string> DecodeQR(const VXPIP& picture, const CRect& area) {
  const int width = area.Width(), height = area.Height();
  std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = COLORREF(0);
      if (picture.GetPixelColor(CPoint(area.left + x, area.top + y), c))
        grey[static_cast<size_t>(y) * width + x] =
            static_cast<unsigned char>((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3);
    }
  std::vector<std::string> texts;
  using namespace zbar;  // its C interface, in C++
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  if (zbar_scan_image(scanner, image) > 0)
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
      texts.emplace_back(zbar_symbol_get_data(symbol));
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

}  // namespace printtest
