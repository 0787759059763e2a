#pragma once
// The base of per-pixel operations: walks the rows of a picture inside its
// operation rectangle, one call per row, and reports the percentage of rows
// done. Subclasses override the row calls of the depths they change.
//
// Rows are walked in the picture's own pixel memory, so what a row call
// writes is the picture, at 24 and at 32 bits alike (the fourth byte of a
// 32-bit pixel is the mask). Pictures below 24 bits are raised to 24 first;
// 48-bit pictures (whose 8-bit rows are a read-only copy) fail the walk.
#include "imaging/VXPIFExport.h"
#include "win32/Gdi.h"

class VXPIP;

class VXPIF_API VXPIPPixelIterator {
 public:
  // A null image suits arrays; Attach binds one later.
  explicit VXPIPPixelIterator(VXPIP* image = nullptr);
  VXPIPPixelIterator(const VXPIPPixelIterator& other) = default;
  VXPIPPixelIterator& operator=(const VXPIPPixelIterator& other) = default;
  ~VXPIPPixelIterator() = default;

  // Binds the image and clears failed and progress.
  void Attach(VXPIP* image);
  bool Failed() const { return m_bFailed; }
  int Progress() const { return m_nProgress; }

  // The walk: false without picture, when BeginIter refuses (EndIter is then
  // not called), when the depth cannot be walked or a row call asks to stop.
  virtual bool ProcessPixels();
  // Before the walk; false refuses it.
  virtual bool BeginIter();
  // After the walk, with whether it failed.
  virtual void EndIter(bool failed);
  // One row of a 32-bit or a 24-bit picture: row counts from the operation
  // rectangle's top (0), firstX and count give the rectangle's pixels, and
  // rowStart points at the start of the picture's row (an override steps
  // firstX pixels on itself). False stops the walk.
  virtual bool ProcessRow(int row, int firstX, int count, RGBQUAD* rowStart);
  virtual bool ProcessRow(int row, int firstX, int count, RGBTRIPLE* rowStart);

 protected:
  VXPIP* m_pImage;
  bool m_bFailed;
  int m_nProgress;  // 0..100, set before each row
};
