// The alpha mask of a picture: width x height bytes, top-down rows, 0
// transparent, 255 opaque.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

// Moves 8-bit alpha masks between the picture's SDK session and blobs, vectors or other pictures.
// The session holds the mask, and changes are made by building or reading a whole plane, editing
// it in memory and setting it back in one call. Masks held in pictures or copied from another
// picture end in the SetAlphaMask overload for blobs, which checks the size; the fills build a
// plane of PixelCount bytes themselves and go through PutAlphaMask. An SDK result of 1 means
// success.
bool VXPIP::PutAlphaMask(const std::vector<BYTE>& mask, const char16_t* failureFormat, int line) {
  if (img::SetAlphaMask(m_nSession, mask.data(), mask.size()) == 1) return true;
  LogWarning(failureFormat, line);
  return false;
}

bool VXPIP::GetAlphaMask(VXBlob& mask) const {
  std::vector<BYTE> bytes;
  if (!m_nSession || img::GetAlphaMask(m_nSession, bytes) != 1) return false;
  return ToBlob(bytes, mask);
}

bool VXPIP::GetAlphaMask(VXPIP& mask) const {
  try {
    VXBlob bytes;
    if (!GetAlphaMask(bytes)) return false;
    if (BPP() <= 24) return mask.SetImage16(bytes, Width(), Height(), 8);
    // Deep pictures give their mask as 16-bit samples: each byte spread over the full range.
    VXBlob wide;
    wide.Create(bytes.Size() * 2);
    for (UINT i = 0; i < bytes.Size(); ++i) {
      // Multiplying by 257 repeats the byte in both halves: 128 becomes 32896 (0x8080) and 255
      // becomes 65535. Taking the high byte, as SetAlphaMask does for 16-bit masks, gives the
      // first value back exactly.
      const WORD v = WORD(bytes.Buffer()[i] * 257);
      std::memcpy(wide.Buffer() + 2 * size_t(i), &v, 2);
    }
    return mask.SetImage16(wide, Width(), Height(), 16);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::SetAlphaMask(VXBlob& mask) {
  // An empty blob counts as success and leaves the present mask alone, even when no picture is
  // loaded.
  if (mask.Size() == 0) return true;
  if (!NeedImage()) return false;
  // Nothing may read past the blob: its size must be the picture's.
  if (mask.Size() != PixelCount()) {
    SetLastError(eErrorArgument, u"the mask's size does not match the picture");
    return false;
  }
  if (img::SetAlphaMask(m_nSession, mask.Buffer(), mask.Size()) != 1) {
    SetLastError(eErrorArgument, nullptr);
    LogWarning(u"VXPIP::SetAlphaMask failed with %s", __LINE__);
    return false;
  }
  return true;
}

bool VXPIP::SetAlphaMask(VXPIP& mask) {
  try {
    if (!NeedImage()) return false;
    if (mask.Width() != Width() || mask.Height() != Height() || !mask.IsGray()) {
      SetLastError(eErrorArgument, u"the mask's size does not match the picture");
      return false;
    }
    VXBlob samples;
    if (!mask.GetImage16(samples)) return false;
    // 8-bit samples already have the mask's layout; the blob overload compares their count with
    // the picture's.
    if (mask.BPP() == 8) return SetAlphaMask(samples);
    // The loop below reads two bytes for each pixel, so the sample buffer must be exactly that
    // long.
    if (mask.BPP() != 16 || samples.Size() != PixelCount() * 2) {
      SetLastError(eErrorArgument, u"the mask's size does not match the picture");
      return false;
    }
    VXBlob bytes;
    bytes.Create(UINT(PixelCount()));
    for (UINT i = 0; i < bytes.Size(); ++i) {
      WORD v;
      std::memcpy(&v, samples.Buffer() + 2 * size_t(i), 2);
      // Keeps the high byte without rounding: 0x80FF becomes 0x80.
      bytes.Buffer()[i] = BYTE(v >> 8);
    }
    return SetAlphaMask(bytes);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::CopyAlphaMask(VXPIP& other) {
  try {
    VXBlob mask;
    if (!other.GetAlphaMask(mask)) return false;
    if (!NeedImage()) return false;
    // The blob overload would accept an empty mask as nothing to do; here it is an error for a
    // picture that has pixels.
    if (mask.Size() != PixelCount()) {
      SetLastError(eErrorArgument, u"the mask's size does not match the picture");
      return false;
    }
    return SetAlphaMask(mask);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::FillAlphaMask(BYTE value) {
  try {
    if (!NeedImage()) return false;
    const std::vector<BYTE> mask(PixelCount(), value);
    return PutAlphaMask(mask, u"VXPIP::FillAlphaMask failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::FillAlphaMask(const CRect& rect, BYTE value) {
  try {
    if (!NeedImage()) return false;
    std::vector<BYTE> mask;
    // Without a usable mask the plane starts fully transparent, so only the rectangle gets the new
    // value.
    if (img::GetAlphaMask(m_nSession, mask) != 1 || mask.size() != PixelCount()) mask.assign(PixelCount(), 0);
    // Parts outside the picture are cut off: with a width of 40, columns -10 to 50 become 0 to 40.
    // The right and bottom edges are exclusive.
    const LONG left = std::clamp<LONG>(rect.left, 0, Width()), right = std::clamp<LONG>(rect.right, 0, Width());
    const LONG top = std::clamp<LONG>(rect.top, 0, Height()), bottom = std::clamp<LONG>(rect.bottom, 0, Height());
    // An inverted rectangle must not reach std::fill, which needs its start before its end; the
    // mask is then set back unfilled.
    for (LONG y = top; y < bottom && left < right; ++y) {
      BYTE* row = mask.data() + size_t(y) * size_t(Width());
      std::fill(row + left, row + right, value);
    }
    return PutAlphaMask(mask, u"VXPIP::FillAlphaMask failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// Makes pixels near the colour transparent and all others opaque. The old mask is replaced first,
// so a later failure leaves the picture opaque, and a picture below 24 bits stays converted to 24.
bool VXPIP::FillAlphaMaskFromColor(COLORREF color, BYTE tolerance) {
  try {
    if (!FillAlphaMask(BYTE(255))) return false;
    if (BPP() < 24 && !IncreaseBPP(24)) return false;
    std::vector<BYTE> dib;
    const BYTE* bits = GetDIB32(dib);
    if (!bits) return false;
    // Computed as int so the limits stop at 0 and 255 instead of wrapping: 250 with tolerance 10
    // gives 240 to 255.
    const auto low = [&](BYTE c) { return std::max(0, int(c) - int(tolerance)); };
    const auto high = [&](BYTE c) { return std::min(255, int(c) + int(tolerance)); };
    const int rLow = low(GetRValue(color)), rHigh = high(GetRValue(color));
    const int gLow = low(GetGValue(color)), gHigh = high(GetGValue(color));
    const int bLow = low(GetBValue(color)), bHigh = high(GetBValue(color));
    const size_t width = size_t(Width()), height = size_t(Height());
    std::vector<BYTE> mask(width * height, 255);
    for (size_t i = 0; i < height; ++i) {
      const BYTE* px = bits + i * width * 4;  // DIB rows bottom-up
      // Turns the rows over: with a height of 3, DIB row 0 fills mask row 2.
      BYTE* out = mask.data() + (height - 1 - i) * width;
      for (size_t x = 0; x < width; ++x, px += 4) {
        const int b = px[0], g = px[1], r = px[2];
        // Each channel is tested on its own with inclusive limits, and one channel out of range
        // keeps the pixel opaque.
        if (r >= rLow && r <= rHigh && g >= gLow && g <= gHigh && b >= bLow && b <= bHigh) out[x] = 0;
      }
    }
    return PutAlphaMask(mask, u"VXPIP::FillAlphaMaskFromColor failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// Works in place on the blob alone: 200 becomes 55, and a second call restores it.
bool VXPIP::InvertAlphaMask(VXBlob& mask) {
  BYTE* p = mask.Buffer();
  for (UINT i = 0; i < mask.Size(); ++i) p[i] = BYTE(255 - p[i]);
  return true;
}

bool VXPIP::InvertAlphaMask() {
  VXBlob mask;
  if (!GetAlphaMask(mask)) return false;
  InvertAlphaMask(mask);
  return SetAlphaMask(mask);
}

// Builds the mask from the picture's own brightness: the copy is turned grey, while this picture
// stays as it is.
bool VXPIP::MakeAlphaMask(VXPIP& mask) const {
  try {
    if (!mask.Copy(*this)) return false;
    if (!mask.IsGray() && img::ConvertToGrey(mask.m_nSession) != 1) {
      mask.LogWarning(u"VXPIP::MakeAlphaMask failed with %s", __LINE__);
      return false;
    }
    // The grey conversion went straight to the session, so the copy's image record is refilled
    // afterwards.
    mask.FillImageInfo(false, nullptr, 0, true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::HasAssociatedAlphaMask() const { return img::HasAssociatedAlpha(m_nSession) == 1; }
