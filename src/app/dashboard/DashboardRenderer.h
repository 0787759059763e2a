#pragma once
// CDashboardRenderer: what the viewer's dashboard gadget and the metadata
// panel ask of a camera dashboard, the shooting data of the focused file
// drawn as a camera's top display: give it the file ids, ask its size, let
// it render into a DC. CDashboardRendererImage (DashboardRendererImage.h)
// is the one implementation.
//
// Everything runs on the user-interface thread.
#include <vector>

#include "win32/Geometry.h"

class CDC;

class CDashboardRenderer {
 public:
  virtual ~CDashboardRenderer() = default;
  virtual CSize GetSize() const { return CSize(m_nWidth, m_nHeight); }
  virtual void SetSize(CSize size) {
    m_nWidth = size.cx;
    m_nHeight = size.cy;
  }
  // The files shown and the focused one among them (0: none).
  virtual void SetFiles(const std::vector<unsigned int>& ids, unsigned int focused) = 0;
  // Draws into the rectangle of the DC; the int is not used.
  virtual void Render(CDC* pDC, const CRect& rect, int nUnused) = 0;

 protected:
  CDashboardRenderer() = default;
  int m_nWidth = 10;
  int m_nHeight = 10;
};
