#pragma once
// A memory DC with a bitmap compatible with a target DC, for drawing
// without flicker: draw into it, then copy or blend it onto the target,
// at once or as a fade-in. The object owns its DC and bitmap; the target
// must outlive it only while it is being drawn onto.
#include "gdi/AfxGdi.h"
#include "gui/RKGuiExport.h"
#include "win32/Geometry.h"

class RKGUI_API VXGUIOffScreenDC {
 public:
  // A DC and bitmap of the rectangle's size, compatible with the target.
  VXGUIOffScreenDC(CDC* pDC, CRect rect);
  virtual ~VXGUIOffScreenDC();
  VXGUIOffScreenDC(const VXGUIOffScreenDC&) = delete;
  VXGUIOffScreenDC& operator=(const VXGUIOffScreenDC&) = delete;

  operator CDC&() { return m_dc; }
  operator const CDC&() const { return m_dc; }
  operator HDC() const { return m_dc.m_hDC; }
  operator CDC*() { return &m_dc; }
  operator const CDC*() const { return &m_dc; }
  CDC* DC() { return &m_dc; }
  CBitmap* Bitmap() { return &m_bitmap; }
  const CRect& Rect() const { return m_rect; }

  // The bitmap blended onto the DC with a constant opacity (clamped to
  // 0-255, no per-pixel alpha). The first form blends the whole bitmap at
  // x, y; a source width or height of 0 is the destination's.
  BOOL AlphaBlend(CDC* pDC, int x, int y, int nAlpha);
  BOOL AlphaBlend(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nAlpha);
  BOOL AlphaBlend(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                  int nAlpha);
  // A plain copy; a width or height of 0 is the rectangle's.
  BOOL BitBlt(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc);
  // Blends the bitmap in frames of rising opacity from 16 up to nFinalAlpha
  // within about nTime ms (at most 16 frames, the last at the final
  // opacity); with bStopOnMouseMove a cursor moved more than 4 pixels
  // ends it early, the final frame still drawn. The forms without source
  // sizes blend the whole rectangle or use the destination's size.
  void FadeIn(CDC* pDC, int x, int y, UINT nTime, int nFinalAlpha, bool bStopOnMouseMove);
  void FadeIn(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, UINT nTime, int nFinalAlpha,
              bool bStopOnMouseMove);
  void FadeIn(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
              UINT nTime, int nFinalAlpha, bool bStopOnMouseMove);

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_pOldBitmap = nullptr;
  CRect m_rect;
};
