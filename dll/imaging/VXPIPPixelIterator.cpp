// The row walk of per-pixel operations.
#include "imaging/VXPIPPixelIterator.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/VXPIP.h"

// Drives a per-pixel operation as a template method: ProcessPixels prepares the picture and calls
// the virtual hooks around and for the rows. The row hooks here change nothing and return true, so
// a subclass that overrides one depth leaves pictures of the other depth untouched. The image is
// borrowed and must outlive the walk.
VXPIPPixelIterator::VXPIPPixelIterator(VXPIP* image) : m_pImage(image), m_bFailed(false), m_nProgress(0) {}

void VXPIPPixelIterator::Attach(VXPIP* image) {
  m_pImage = image;
  m_bFailed = false;
  m_nProgress = 0;
}

bool VXPIPPixelIterator::BeginIter() { return true; }

void VXPIPPixelIterator::EndIter(bool /*failed*/) {}

bool VXPIPPixelIterator::ProcessRow(int /*row*/, int /*firstX*/, int /*count*/, RGBQUAD* /*rowStart*/) {
  return true;
}

bool VXPIPPixelIterator::ProcessRow(int /*row*/, int /*firstX*/, int /*count*/, RGBTRIPLE* /*rowStart*/) {
  return true;
}

bool VXPIPPixelIterator::ProcessPixels() {
  m_bFailed = false;
  if (!m_pImage || !m_pImage->HasImage()) return false;
  if (!BeginIter()) {
    m_bFailed = true;
    return false;
  }
  // The result is not tested here because the depth is read again below. Info and bits are fetched
  // after the raise so that they describe the raised picture.
  if (m_pImage->BPP() < 24) m_pImage->IncreaseBPP(24);
  const int bits = m_pImage->BPP();
  const BITMAPINFO* info = m_pImage->GetDIBBitmapInfo();
  BYTE* pixels = m_pImage->GetDIBBitsPtr();
  const int width = m_pImage->Width(), height = m_pImage->Height();
  if ((bits != 24 && bits != 32) || !info || !pixels || info->bmiHeader.biBitCount != bits ||
      info->bmiHeader.biWidth != width || std::abs(info->bmiHeader.biHeight) != height) {
    // No early return: BeginIter has run, so EndIter must still be reached.
    m_bFailed = true;
  } else {
    CRect rect;
    short flag = 0;
    m_pImage->GetOpRect(rect, flag);
    const int firstX = rect.left, count = rect.Width(), rows = std::max(0, rect.Height());
    // DIB rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
    const size_t stride = bits == 24 ? (size_t(width) * 3 + 3) / 4 * 4 : size_t(width) * 4;
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    for (int i = 0; i < rows && count > 0; ++i) {
      m_nProgress = std::min(100, int(i * 100LL / rows));
      const int line = bottomUp ? height - rect.top - 1 - i : rect.top + i;
      BYTE* start = pixels + size_t(line) * stride;
      const bool go = bits == 24 ? ProcessRow(i, firstX, count, reinterpret_cast<RGBTRIPLE*>(start))
                                 : ProcessRow(i, firstX, count, reinterpret_cast<RGBQUAD*>(start));
      if (!go) {
        m_bFailed = true;
        break;
      }
    }
  }
  EndIter(m_bFailed);
  return !m_bFailed;
}
