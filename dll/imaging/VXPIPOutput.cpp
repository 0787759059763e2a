// The picture's own device context, its display data and printing.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"

namespace img = plat::img;

namespace {

// Colour bytes of a 32-bit BGRA pixel; the fourth byte plays no part.
constexpr DWORD kVXPIPOutputColour = 0x00FFFFFFu;

// The index of the table entry nearest to the colour (exact entries win).
unsigned VXPIPOutputNearest(const RGBQUAD* table, unsigned colours, BYTE r, BYTE g, BYTE b) {
  unsigned best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (unsigned i = 0; i < colours && bestDistance != 0; ++i) {
    const int dr = int(table[i].rgbRed) - r, dg = int(table[i].rgbGreen) - g, db = int(table[i].rgbBlue) - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

}  // namespace

HDC VXPIP::GetPIPDC() {
  try {
    if (!NeedImage()) return nullptr;
    if (m_hPIPDC) return m_hPIPDC;
    std::vector<DWORD> pixels;
    const int width = Width(), height = Height();
    if (width <= 0 || height <= 0 || !GetPixels32(pixels)) {
      SetLastError(eErrorBitmap, u"no pixels of the picture");
      return nullptr;
    }
    // The copy is opaque: a DIB section's alpha is pre-multiplied for the
    // drawing layer, and the mask never travels through the DC anyway.
    for (DWORD& p : pixels) p |= 0xFF000000u;
    const BITMAPINFO info = DibInfo32(width, height);
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
      SetLastError(eErrorBitmap, u"the picture's DC could not be created");
      return nullptr;
    }
    auto deleteSection = plat::MakeScopeExit([&] { ::DeleteObject(section); });
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) {
      SetLastError(eErrorBitmap, u"the picture's DC could not be created");
      return nullptr;
    }
    auto deleteDC = plat::MakeScopeExit([&] { ::DeleteDC(dc); });
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(DWORD));
    HGDIOBJ old = ::SelectObject(dc, section);
    if (!old) {
      SetLastError(eErrorBitmap, u"the picture's DC could not be created");
      return nullptr;
    }
    deleteDC.Release();
    deleteSection.Release();
    m_hPIPDC = dc;
    m_hPIPBitmap = section;
    m_hPIPOldBitmap = old;
    m_pPIPBits = static_cast<DWORD*>(bits);
    m_PIPCopy = std::move(pixels);
    return dc;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return nullptr;
}

bool VXPIP::ReleasePIPDC(HDC dc) {
  try {
    if (!NeedImage()) {
      DropPIPDC();
      return false;
    }
    if (!dc || dc != m_hPIPDC) {
      SetLastError(eErrorArgument, u"not the picture's DC");
      return false;
    }
    const auto drop = plat::MakeScopeExit([&] { DropPIPDC(); });
    const int width = Width(), height = Height();
    const size_t count = size_t(width) * size_t(height);
    // The picture changed size while the DC was out: there is nothing to write into.
    if (m_PIPCopy.size() != count) {
      SetLastError(eErrorArgument, u"the picture changed while its DC was out");
      return false;
    }
    ::GdiFlush();
    const DWORD* drawn = m_pPIPBits;
    const DWORD* handed = m_PIPCopy.data();
    const int bpp = BPP();
    // Only pixels that changed are written, straight into the store at the
    // picture's own depth: untouched pixels keep their 16-bit precision and
    // the mask, the profile and the metadata are never touched.
    if (bpp == 16 || bpp == 48) {
      WORD* samples = img::GetBits16Ptr(m_nSession);
      if (!samples) {
        LogWarning(u"VXPIP::ReleasePIPDC failed with %s", __LINE__);
        return false;
      }
      for (size_t i = 0; i < count; ++i) {
        if (((drawn[i] ^ handed[i]) & kVXPIPOutputColour) == 0) continue;
        const unsigned b = BYTE(drawn[i]), g = BYTE(drawn[i] >> 8), r = BYTE(drawn[i] >> 16);
        if (bpp == 48) {
          samples[i * 3] = WORD(r * 257u), samples[i * 3 + 1] = WORD(g * 257u), samples[i * 3 + 2] = WORD(b * 257u);
        } else {
          samples[i] = WORD(std::lround(0.299 * r + 0.587 * g + 0.114 * b) * 257);
        }
      }
      return true;
    }
    const BITMAPINFO* info = img::GetBitmapInfoPtr(m_nSession);
    BYTE* rows = img::GetBitsPtr(m_nSession);
    if (!info || !rows) {
      LogWarning(u"VXPIP::ReleasePIPDC failed with %s", __LINE__);
      return false;
    }
    const int bits = info->bmiHeader.biBitCount;
    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    const unsigned colours =
        bits > 8 ? 0u : (info->bmiHeader.biClrUsed ? unsigned(info->bmiHeader.biClrUsed) : 1u << bits);
    for (int y = 0; y < height; ++y) {
      BYTE* line = rows + size_t(height - 1 - y) * stride;
      for (int x = 0; x < width; ++x) {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        if (((drawn[i] ^ handed[i]) & kVXPIPOutputColour) == 0) continue;
        const BYTE b = BYTE(drawn[i]), g = BYTE(drawn[i] >> 8), r = BYTE(drawn[i] >> 16);
        if (bits == 24 || bits == 32) {
          // At 32 bits the fourth byte is the mask and stays.
          BYTE* p = line + size_t(x) * size_t(bits / 8);
          p[0] = b, p[1] = g, p[2] = r;
        } else {
          const unsigned index = VXPIPOutputNearest(info->bmiColors, colours, r, g, b);
          const size_t bit = size_t(x) * size_t(bits);
          const unsigned shift = unsigned(8 - bits - int(bit % 8));
          const unsigned mask = ((1u << bits) - 1u) << shift;
          line[bit / 8] = BYTE((line[bit / 8] & ~mask) | ((index << shift) & mask));
        }
      }
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  DropPIPDC();
  return false;
}

void VXPIP::DropPIPDC() {
  if (!m_hPIPDC) return;
  ::SelectObject(m_hPIPDC, m_hPIPOldBitmap);
  ::DeleteDC(m_hPIPDC);
  ::DeleteObject(m_hPIPBitmap);
  m_hPIPDC = nullptr;
  m_hPIPBitmap = nullptr;
  m_hPIPOldBitmap = nullptr;
  m_pPIPBits = nullptr;
  m_PIPCopy.clear();
  m_PIPCopy.shrink_to_fit();
}

// Every draw works from the picture's store directly; nothing is cached for
// display, so there is nothing to drop.
void VXPIP::DeleteDisplayInfo() {}

// The flags, in the order b, a, c, d of the draw call they stand for, choose
// nothing here: every DC takes the same smooth draw.
bool VXPIP::Print(CDC* dc, const CRect& rect, bool /*a*/, bool /*b*/, bool /*c*/, bool /*d*/) {
  try {
    if (!NeedImage()) return false;
    if (Width() <= 0 || Height() <= 0 || rect.Width() <= 0 || rect.Height() <= 0) return false;
    // The picture fills the rectangle; transparent parts show the object's background colour.
    return DrawScaled(dc, rect, m_crBackground, double(rect.Width()) / Width(), double(rect.Height()) / Height(), 4,
                      CPoint(0, 0));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::PrintImageFile(const char16_t* file, CDC* dc, const CRect& rect, bool a, bool b) {
  try {
    if (!file || !*file) return false;
    VXPIP picture(m_pLog);
    picture.SetBackgroundColor(m_crBackground);
    if (!picture.Load(CString(file))) return false;
    return picture.Print(dc, rect, a, b, false, false);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
