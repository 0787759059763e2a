// QR codes painted into 32-bit DIB sections and loaded into pictures.
#include "imaging/VXPIPQR.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/WinGdi.h"
#include "imgsdk/QrEncode.h"
#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// The source name under which failures reach the image's log.
constexpr const char16_t* kVXPIPQRSource = u"VXPIPQR";

std::optional<plat::img::QrSymbol> VXPIPQREncode(const CString& text, VXPIPQR::EErrorCorrectionLevel level) {
  return plat::img::EncodeQr(plat::ToUtf8(text.str()), int(level));
}

// Inside a catch block: the exception being handled as an error of the
// image's log.
void VXPIPQRLogCurrentException(const VXPIP& image, int line) {
  if (CTZLLogfile* log = image.LogFile()) log->AddCurrentException(line, kVXPIPQRSource, u"unknown exception");
}

}  // namespace

int VXPIPQR::GetCodeWidth(const CString& text, EErrorCorrectionLevel level) {
  try {
    const std::optional<plat::img::QrSymbol> symbol = VXPIPQREncode(text, level);
    return symbol ? symbol->width : -1;
  } catch (...) {
    return -1;
  }
}

bool VXPIPQR::Generate(const CString& text, VXPIP* image, int margin, int moduleSize, EErrorCorrectionLevel level) {
  if (text.IsEmpty() || !image) return false;
  try {
    // Scripts pass these numbers on: a negative one would place modules
    // outside the bitmap.
    if (margin < 0 || moduleSize < 1) return false;
    const std::optional<plat::img::QrSymbol> symbol = VXPIPQREncode(text, level);
    if (!symbol) return false;
    // The side and the byte count in 64 bits; the bitmap's bytes must fit a
    // 32-bit signed count.
    const int64_t modules = int64_t(symbol->width) + 2 * int64_t(margin);
    if (modules > INT32_MAX / moduleSize) return false;
    const int64_t side = modules * moduleSize;
    if (side * side > INT32_MAX / 4) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(side);
    info.bmiHeader.biHeight = -LONG(side);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    auto deleteBitmap = plat::MakeScopeExit([bitmap] { ::DeleteObject(bitmap); });
    if (!bits) return false;

    // White and opaque, then each dark module an s x s square of black
    // (alpha stays 255); a module row is painted once and copied down.
    BYTE* pixels = static_cast<BYTE*>(bits);
    const size_t stride = size_t(side) * 4;
    std::memset(pixels, 255, stride * size_t(side));
    const int width = symbol->width;
    const size_t quiet = size_t(margin) * size_t(moduleSize);
    for (int my = 0; my < width; ++my) {
      BYTE* first = pixels + (quiet + size_t(my) * size_t(moduleSize)) * stride;
      DWORD* row = reinterpret_cast<DWORD*>(first) + quiet;
      for (int mx = 0; mx < width; ++mx)
        if (symbol->modules[size_t(my) * size_t(width) + size_t(mx)] & 1)
          std::fill_n(row + size_t(mx) * size_t(moduleSize), moduleSize, DWORD(0xFF000000u));
      for (int r = 1; r < moduleSize; ++r) std::memcpy(first + size_t(r) * stride, first, stride);
    }
    return image->Load(bitmap);
  } catch (...) {
    VXPIPQRLogCurrentException(*image, __LINE__);
  }
  return false;
}

bool VXPIPQR::Generate(const CString& text, VXPIP* image, unsigned size, int moduleSize, int margin) {
  if (text.IsEmpty() || !image) return false;
  try {
    if (margin == 0) margin = 4;
    if (moduleSize == 0) {
      if (size != 0) {
        // Signed, so that a size below twice the margin gives 1.
        const int64_t modules = std::max(GetCodeWidth(text, eLevelL), 2);
        moduleSize = int(std::clamp<int64_t>((int64_t(size) - 2 * int64_t(margin)) / modules, 1, INT_MAX));
      } else {
        const int length = text.GetLength();
        moduleSize = length < 20 ? 2 : length < 50 ? 4 : length < 100 ? 6 : 8;
      }
    }
    bool done = Generate(text, image, margin, moduleSize, eLevelL);
    // A failed resize leaves a picture larger than asked for: not a success.
    if (done && size != 0 && unsigned(std::max(image->Width(), image->Height())) > size)
      done = image->Resize(int(size), int(size), VXPIP::eResampleNearest, true);
    return done;
  } catch (...) {
    VXPIPQRLogCurrentException(*image, __LINE__);
  }
  return false;
}
