// The pixel data of a picture: depth, DIB copies and pointers into the SDK's
// store, samples, planes, single pixels and histograms.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// Bytes per pixel of the sample forms SetImage16 takes; 0 for any other.
size_t VXPIPPixelsSampleBytes(int bits) {
  // A depth of 32 also gives 0, so SetImage16 refuses such buffers.
  switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 48: return 6;
    default: return 0;
  }
}

}  // namespace

bool VXPIP::ToBlob(const std::vector<BYTE>& bytes, VXBlob& blob) {
  // Blob sizes are 32-bit; a larger vector is refused before the cast could cut its size, and the
  // blob is left as it was.
  if (bytes.size() > 0xFFFFFFFFu) return false;
  if (bytes.empty())
    blob.Clear();
  else
    blob.Create(UINT(bytes.size()), bytes.data());
  return true;
}

// Negative sides count as 0, since casting them to unsigned would give huge counts; the product is
// formed in 64 bits.
ULONGLONG VXPIP::PixelCount() const { return ULONGLONG(std::max(Width(), 0)) * ULONGLONG(std::max(Height(), 0)); }

// Gives the first pixel of a 32-bit DIB, or null when the SDK delivers another depth or size. The
// pointer leads into the caller's vector and is valid only while that vector is neither changed
// nor destroyed.
const BYTE* VXPIP::GetDIB32(std::vector<BYTE>& dib) const {
  if (img::GetDIB(m_nSession, 1, dib) != 1 || dib.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  if (header.biBitCount != 32 || header.biWidth != Width() || header.biHeight != Height()) return nullptr;
  // Pixels follow the header, the colour table and, with BI_BITFIELDS, three masks: a 40-byte
  // header without colours gives offset 40, or 52 with masks.
  size_t offset = header.biSize + size_t(header.biClrUsed) * sizeof(RGBQUAD);
  if (header.biCompression == BI_BITFIELDS) offset += 3 * sizeof(DWORD);
  // The offset is compared first because the unsigned subtraction after it would otherwise wrap to
  // a huge size.
  if (offset > dib.size() || dib.size() - offset < PixelCount() * 4) return nullptr;
  return dib.data() + offset;
}

bool VXPIP::IncreaseBPP(BYTE bits) {
  if (!NeedImage()) return false;
  const bool done = img::IncreaseDepth(m_nSession, bits) == 1;
  if (!done) LogWarning(u"VXPIP::IncreaseBPP failed with %s", __LINE__);
  // Called on failure too, so the image info is refreshed whatever the SDK did.
  FillImageInfo(false);
  return done;
}

bool VXPIP::Remove16BitPrecision() {
  if (!NeedImage()) return false;
  const bool done = img::Remove16BitPrecision(m_nSession) == 1;
  if (!done) LogWarning(u"VXPIP::Remove16BitPrecision failed with %s", __LINE__);
  FillImageInfo(false);
  return done;
}

bool VXPIP::GetDIB(VXBlob& dib, BYTE bits) {
  try {
    if (!NeedImage()) return false;
    // This raises the picture itself, not just the copy: asking for 24 bits turns an 8-bit picture
    // into a 24-bit one. 0 keeps the depth, and a deeper picture is not lowered.
    if (bits != 0 && BPP() < bits) IncreaseBPP(bits);
    std::vector<BYTE> bytes;
    if (img::GetDIB(m_nSession, 1, bytes) != 1) LogWarning(u"VXPIP::GetDIB failed with %s", __LINE__);
    return ToBlob(bytes, dib);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

const BITMAPINFO* VXPIP::GetDIBBitmapInfo() {
  if (!NeedImage()) return nullptr;
  const BITMAPINFO* info = img::GetBitmapInfoPtr(m_nSession);
  if (!info) LogWarning(u"VXPIP::GetBitmapInfo failed with %s", __LINE__);
  return info;
}

// The pointer leads into the session's own store, so writes change the picture and the caller must
// not free it. Fetch it again after a change of depth, as ProcessPixels does.
BYTE* VXPIP::GetDIBBitsPtr() {
  if (!NeedImage()) return nullptr;
  BYTE* bits = img::GetBitsPtr(m_nSession);
  if (!bits) LogWarning(u"VXPIP::GetBitsPtr failed with %s", __LINE__);
  return bits;
}

WORD* VXPIP::GetDIBBits16Ptr() {
  if (!NeedImage()) return nullptr;
  WORD* bits = img::GetBits16Ptr(m_nSession);
  if (!bits) LogWarning(u"VXPIP::GetBits16Ptr failed with %s", __LINE__);
  return bits;
}

bool VXPIP::GetImage16(VXBlob& samples) const {
  try {
    // Cleared before any test, so a failed call leaves no old samples behind.
    samples.Clear();
    if (!NeedImage()) return false;
    std::vector<BYTE> bytes;
    if (img::GetSamples(m_nSession, bytes) != 1) {
      LogWarning(u"VXPIP::GetImage16 failed with %s", __LINE__);
      return false;
    }
    return ToBlob(bytes, samples);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// Replaces the picture with raw samples, so no existing image is required. The blob must match
// exactly: 100 x 50 at 48 bits needs 100 * 50 * 6 = 30000 bytes. Negative sides are ruled out
// before the casts to unsigned.
bool VXPIP::SetImage16(VXBlob& samples, int width, int height, BYTE bits) {
  bool done = false;
  try {
    const size_t bytesPerPixel = VXPIPPixelsSampleBytes(bits);
    if (bytesPerPixel == 0) {
      SetLastError(eErrorArgument, u"unknown sample form");
    } else if (width < 0 || height < 0 ||
               ULONGLONG(samples.Size()) != ULONGLONG(width) * ULONGLONG(height) * bytesPerPixel) {
      // Nothing may read past the blob.
      SetLastError(eErrorArgument, u"the samples' size does not match the picture");
    } else if (img::LoadSamples(m_nSession, samples.Buffer(), samples.Size(), width, height, bits) != 1) {
      LogWarning(u"VXPIP::SetImage16 failed with %s", __LINE__);
    } else {
      done = true;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Reached on every path, including refused arguments and caught exceptions.
  FillImageInfo(true);
  return done;
}

bool VXPIP::GetImageChannels(VXBlob* red, VXBlob* green, VXBlob* blue, VXBlob* alpha) const {
  try {
    if (!NeedImage()) return false;
    std::vector<BYTE> r, g, b, a;
    // A null blob means that plane is not wanted, and the SDK gets null for it in turn.
    if (img::GetPlanes(m_nSession, red ? &r : nullptr, green ? &g : nullptr, blue ? &b : nullptr,
                       alpha ? &a : nullptr) != 1) {
      LogWarning(u"VXPIP::GetImageChannels failed with %s", __LINE__);
      return false;
    }
    return (!red || ToBlob(r, *red)) && (!green || ToBlob(g, *green)) && (!blue || ToBlob(b, *blue)) &&
           (!alpha || ToBlob(a, *alpha));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::SetImageChannels(const VXBlob* red, const VXBlob* green, const VXBlob* blue, const VXBlob* alpha,
                             bool eightBits) {
  try {
    if (!NeedImage()) return false;
    // Every plane is one of the picture's size; nothing may read past a blob.
    const ULONGLONG expected = PixelCount() * (eightBits ? 1 : 2);
    // A null plane does not fit, which makes red, green and blue compulsory; only alpha may be
    // left out. For 100 x 50 pixels a plane has 5000 bytes at eight bits, otherwise 10000.
    const auto fits = [&](const VXBlob* plane) { return plane && ULONGLONG(plane->Size()) == expected; };
    if (!fits(red) || !fits(green) || !fits(blue) || (alpha && !fits(alpha))) {
      SetLastError(eErrorArgument, u"a plane's size does not match the picture");
      return false;
    }
    // Passes the blob's own buffer without copying it, so the blobs must stay unchanged until
    // LoadPlanes returns.
    const auto input = [](const VXBlob* plane) { return img::PlaneInput{plane->Buffer(), plane->Size()}; };
    const img::PlaneInput a = alpha ? input(alpha) : img::PlaneInput{};
    const bool done = img::LoadPlanes(m_nSession, Width(), Height(), eightBits, input(red), input(green),
                                      input(blue), alpha ? &a : nullptr) == 1;
    if (!done) LogWarning(u"VXPIP::SetImageChannels failed with %s", __LINE__);
    FillImageInfo(false);
    return done;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetPixelColor(CPoint point, COLORREF& color) const {
  // Set first, so failures that return before the final assignment leave black.
  color = COLORREF(0);
  if (!m_nSession) return false;
  if (point.x < 0 || point.y < 0 || point.x >= Width() || point.y >= Height()) {
    SetLastError(eErrorArgument, u"the point lies outside the picture");
    return false;
  }
  WORD rgb[3] = {0, 0, 0};
  if (img::GetPixel(m_nSession, point.x, point.y, rgb) != 1) return false;
  // 16-bit components give their high byte.
  const int shift = (BPP() == 16 || BPP() >= 48) ? 8 : 0;
  // At 16 or 48 bits a component of 0xABCD gives 0xAB; at lower depths the shift is 0 and the
  // value is used as it is.
  color = RGB(BYTE(rgb[0] >> shift), BYTE(rgb[1] >> shift), BYTE(rgb[2] >> shift));
  return true;
}

bool VXPIP::GetImageHistogram(VXBlob& red, VXBlob& green, VXBlob& blue, VXBlob* luminance, bool flag) const {
  try {
    if (!NeedImage()) return false;
    UINT r[256] = {}, g[256] = {}, b[256] = {}, l[256] = {};
    if (img::GetHistogram(m_nSession, r, g, b, luminance ? l : nullptr, flag) != 1)
      LogWarning(u"VXPIP::GetImageHistogram failed with %s", __LINE__);
    // With a mask the SDK's counts are thrown away and the pixels counted again from a 32-bit DIB,
    // in byte order blue, green, red, mask. The flag goes only to the SDK call, so it has no
    // effect on this count.
    if (img::HasAlphaMask(m_nSession)) {
      // Fully transparent pixels are not part of what the picture shows.
      std::fill(r, r + 256, 0u);
      std::fill(g, g + 256, 0u);
      std::fill(b, b + 256, 0u);
      std::fill(l, l + 256, 0u);
      std::vector<BYTE> dib;
      const BYTE* px = GetDIB32(dib);
      // When GetDIB32 gives null, n is 0 and the loop is skipped.
      for (ULONGLONG i = 0, n = px ? PixelCount() : 0; i < n; ++i, px += 4) {
        if (px[3] == 0) continue;
        ++b[px[0]];
        ++g[px[1]];
        ++r[px[2]];
        // The sum is cut to an integer: pure red gives 0.299 * 255 = 76.245, counted in slot 76.
        // The minimum keeps the index inside the 256 slots.
        if (luminance) ++l[std::min(255, int(0.587 * px[1] + 0.299 * px[2] + 0.114 * px[0]))];
      }
    }
    const auto store = [](const UINT* counters, VXBlob& blob) {
      // Each blob receives 256 UINT counters, 1024 bytes, indexed by component value.
      blob.Create(256 * sizeof(UINT));
      std::memcpy(blob.Buffer(), counters, 256 * sizeof(UINT));
    };
    store(r, red);
    store(g, green);
    store(b, blue);
    if (luminance) store(l, *luminance);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
