// The QR encoder behind plat::img::EncodeQr. libqrencode 4.1 keeps no
// tables between calls (its QRcode_clearCache is deprecated), so there is
// nothing to free when the image library is unloaded.
#include "imgsdk/QrEncode.h"

#include <qrencode.h>

#include <memory>

namespace plat::img {

namespace {

struct QrEncodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrSymbol> EncodeQr(const std::string& utf8, int level) {
  if (level < kQrLevelL || level > kQrLevelH) return std::nullopt;
  // Version 0: the smallest version that holds the text.
  std::unique_ptr<QRcode, QrEncodeFree> code(
      QRcode_encodeString(utf8.c_str(), 0, static_cast<QRecLevel>(level), QR_MODE_8, 1));
  if (!code || code->width <= 0) return std::nullopt;
  QrSymbol symbol;
  symbol.width = code->width;
  symbol.modules.assign(code->data, code->data + size_t(code->width) * size_t(code->width));
  return symbol;
}

}  // namespace plat::img
