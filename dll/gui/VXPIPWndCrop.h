#pragma once
// The crop frame of the image window: not a window, a tool the window owns
// (made in OnCreate, freed with it). While the window's tool is the crop
// tool it paints over the picture, sees every mouse message first and picks
// the cursor. Eight handles resize the frame, the inside moves it, a small
// button swaps width and height, a double-click inside applies it through
// VXPIPWnd::EndCrop.
//
// Frame points are pixels of the window's display image, the space of the
// crop operation's polygon; they reach the client area through the window's
// one mapping (VXPIPWnd::ImageToClient, ClientToImage), fitted or zoomed, so
// the frame lies on the same image pixels at every zoom. The crop operation
// is read for its aspect lock, ratio and angle, never changed here.
#include "gui/RKGuiExport.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CDC;
class VXPIP;
class VXPIPWnd;
class VXRPOpCrop;
struct tagMSG;

class RKGUI_API VXPIPWndCrop {
 public:
  // A quad: top-left, top-right, bottom-right, bottom-left.
  using Quad = CPoint[4];
  // Hit codes: 0 to 7 the handles clockwise from the top-left corner, 8 the
  // swap button, 9 inside, -1 none.
  enum EHit : int {
    HitNone = -1,
    HitTopLeft = 0,
    HitTop = 1,
    HitTopRight = 2,
    HitRight = 3,
    HitBottomRight = 4,
    HitBottom = 5,
    HitBottomLeft = 6,
    HitLeft = 7,
    HitSwap = 8,
    HitInside = 9,
  };
  // The swap button lies this many client pixels up and left of the
  // bottom-right corner.
  static constexpr int kSwapOffset = 32;

  VXPIPWndCrop(VXPIPWnd* pWnd, VXRPOpCrop* pCropOp);
  virtual ~VXPIPWndCrop();
  VXPIPWndCrop(const VXPIPWndCrop&) = delete;
  VXPIPWndCrop& operator=(const VXPIPWndCrop&) = delete;

  // The frame over the whole display image, or the largest of the locked
  // ratio inside it.
  void Reset();
  void Paint(CDC* pDC);
  // True when the message is handled and goes no further.
  bool RelayEvent(const tagMSG* pMsg);
  bool SetCursorForHit();
  void DropOverlay();
  const CPoint* GetPoints(int& count) const;

  int HandleSize() const { return m_nHandleSize; }
  bool Dragging() const { return m_bDragging; }
  const CPoint* Handles() const { return m_Handles; }
  // The handle's rectangle in client coordinates (empty for other indexes).
  CRect HandleRect(int index) const;
  int HitTest(CPoint client) const;
  bool OverlayCached() const;
  // Puts the committed frame where a test wants it, as a finished drag would.
  void SetQuadForTesting(const CPoint (&quad)[4]);

 private:
  struct SOverlay {
    double scale = 0.0;
    int originX = -1;
    int originY = -1;
    VXPIP* image = nullptr;
  };

  const CPoint* Current() const { return m_bDragging ? m_Working : m_Committed; }
  // The aspect ratio while the lock is in force; 0 without a lock (a
  // numerator of 0 locks nothing).
  double LockedRatio() const;
  bool IsInside(CPoint client) const;
  void UpdateHandles();
  void BeginDrag(CPoint client);
  void Drag(CPoint client);
  void EndDrag();
  void SwapOrientation();
  // Builds the cached shade when it is stale; false when there is none.
  bool BuildOverlay();
  void PaintOutline(CDC* pDC, const CPoint (&q)[4]);
  void PaintSizeLabel(CDC* pDC);
  void PaintHandles(CDC* pDC);
  void Invalidate();

  VXPIPWnd* m_pWnd;
  VXRPOpCrop* m_pCropOp;
  SOverlay m_Overlay;
  CPoint m_Committed[4];
  CPoint m_Working[4];
  int m_nHandleSize = 10;
  CPoint m_Handles[9];
  bool m_bShowThirds = true;
  bool m_bDragging = false;
  CPoint m_DragStart;
  int m_nHit = HitNone;
};
