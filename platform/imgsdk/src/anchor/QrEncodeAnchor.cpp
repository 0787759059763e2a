/*
 * Encodes a string with libqrencode in byte mode and returns the symbol's width in modules, or -1
 * on failure.
 */
#include "imgsdk/QrEncodeAnchor.h"

#include <qrencode.h>

namespace plat::img {

int AnchorQrEncodeWidth(const char* utf8, int level) {
  QRcode* code = QRcode_encodeString(utf8, 0, static_cast<QRecLevel>(level), QR_MODE_8, 1);
  if (!code) return -1;
  const int width = code->width;
  QRcode_free(code);
  return width;
}

}  // namespace plat::img
