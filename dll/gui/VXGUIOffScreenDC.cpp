#include "gui/VXGUIOffScreenDC.h"

#include <algorithm>
#include <cstdlib>

#include "ui/Mouse.h"
#include "win32/Sync.h"

namespace {
constexpr int kOffScreenFadeStart = 16;
constexpr int kOffScreenFadeFrames = 16;
// How far the cursor may wander before a fade that stops on mouse moves ends.
constexpr LONG kOffScreenMouseSlack = 4;

BYTE OffScreenAlpha(int alpha) { return static_cast<BYTE>(std::clamp(alpha, 0, 255)); }

bool OffScreenMouseMoved(const POINT& from) {
  POINT now{};
  if (!GetCursorPos(&now)) return false;
  return std::abs(now.x - from.x) > kOffScreenMouseSlack || std::abs(now.y - from.y) > kOffScreenMouseSlack;
}
}  // namespace

VXGUIOffScreenDC::VXGUIOffScreenDC(CDC* pDC, CRect rect) : m_rect(rect) {
  m_dc.CreateCompatibleDC(pDC);
  m_bitmap.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height());
  m_pOldBitmap = m_dc.SelectObject(&m_bitmap);
}

VXGUIOffScreenDC::~VXGUIOffScreenDC() {
  if (m_pOldBitmap) m_dc.SelectObject(m_pOldBitmap);
  m_bitmap.DeleteObject();
  m_dc.DeleteDC();
}

BOOL VXGUIOffScreenDC::AlphaBlend(CDC* pDC, int x, int y, int nAlpha) {
  return AlphaBlend(pDC, x, y, m_rect.Width(), m_rect.Height(), 0, 0, m_rect.Width(), m_rect.Height(), nAlpha);
}

BOOL VXGUIOffScreenDC::AlphaBlend(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nAlpha) {
  return AlphaBlend(pDC, x, y, nWidth, nHeight, xSrc, ySrc, 0, 0, nAlpha);
}

BOOL VXGUIOffScreenDC::AlphaBlend(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth,
                                  int nSrcHeight, int nAlpha) {
  if (!pDC) return FALSE;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, OffScreenAlpha(nAlpha), 0};
  return pDC->AlphaBlend(x, y, nWidth, nHeight, &m_dc, xSrc, ySrc, nSrcWidth ? nSrcWidth : nWidth,
                         nSrcHeight ? nSrcHeight : nHeight, blend);
}

BOOL VXGUIOffScreenDC::BitBlt(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc) {
  if (!pDC) return FALSE;
  return pDC->BitBlt(x, y, nWidth ? nWidth : m_rect.Width(), nHeight ? nHeight : m_rect.Height(), &m_dc, xSrc, ySrc,
                     SRCCOPY);
}

void VXGUIOffScreenDC::FadeIn(CDC* pDC, int x, int y, UINT nTime, int nFinalAlpha, bool bStopOnMouseMove) {
  FadeIn(pDC, x, y, m_rect.Width(), m_rect.Height(), 0, 0, 0, 0, nTime, nFinalAlpha, bStopOnMouseMove);
}

void VXGUIOffScreenDC::FadeIn(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, UINT nTime,
                              int nFinalAlpha, bool bStopOnMouseMove) {
  FadeIn(pDC, x, y, nWidth, nHeight, xSrc, ySrc, 0, 0, nTime, nFinalAlpha, bStopOnMouseMove);
}

void VXGUIOffScreenDC::FadeIn(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth,
                              int nSrcHeight, UINT nTime, int nFinalAlpha, bool bStopOnMouseMove) {
  const int finalAlpha = std::clamp(nFinalAlpha, 0, 255);
  const int step = std::max(1, finalAlpha / kOffScreenFadeFrames);
  const int height = nHeight ? nHeight : m_rect.Height();
  POINT start{};
  GetCursorPos(&start);
  const DWORD begun = GetTickCount();
  int alpha = kOffScreenFadeStart;
  for (int frame = 0; frame < step; ++frame) {
    AlphaBlend(pDC, x, y, nWidth, height, xSrc, ySrc, nSrcWidth, nSrcHeight, std::min(alpha, 255));
    if (GetTickCount() - begun > nTime) break;
    alpha += step;
    Sleep(nTime / static_cast<UINT>(step));
    if (bStopOnMouseMove && OffScreenMouseMoved(start)) break;
  }
  if (alpha < finalAlpha) AlphaBlend(pDC, x, y, nWidth, height, xSrc, ySrc, nSrcWidth, nSrcHeight, finalAlpha);
}
