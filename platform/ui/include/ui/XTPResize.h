#pragma once
// The toolkit's resize layer: CXTPResize keeps the children of a window in
// place as the window grows or shrinks. Each child registered with
// SetResize has two anchors, for its top-left and its bottom-right corner:
// fractions of the window's growth since the child was registered, across
// and down (0 stays, 1 follows the growth, 0.5 half of it). The window's
// own class hands CXTPResize its WM_SIZE (Size) and WM_GETMINMAXINFO
// (GetMinMaxInfo), so it works over any CWnd: the toolkit's resizable
// dialog and form view (ui/AfxView.h) are two such classes.
//
// Init takes the window's size as its smallest one (unless SetMinSize gave
// another) and puts a size grip in its lower right corner (unless
// SetFlag(xtpResizeNoSizeIcon)): a small child window that draws the grip
// and resizes its top-level window when dragged. The window layer keeps a
// resizable top-level window (WS_THICKFRAME or WS_CAPTION) within the
// sizes WM_GETMINMAXINFO answers, whether a call or the user resizes it.
// Sizes are the window's (there is no frame: its client area's).
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/Export.h"

// An anchor: the fractions of the growth across (x) and down (y).
struct XTP_RESIZEPOINT {
  float x = 0;
  float y = 0;
  constexpr XTP_RESIZEPOINT() = default;
  constexpr XTP_RESIZEPOINT(float cx, float cy) : x(cx), y(cy) {}
};

inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPLEFT(0, 0);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPCENTER(0.5f, 0);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPRIGHT(1, 0);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLELEFT(0, 0.5f);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLECENTER(0.5f, 0.5f);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLERIGHT(1, 0.5f);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMLEFT(0, 1);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMCENTER(0.5f, 1);
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMRIGHT(1, 1);

enum XTPResizeFlags : UINT {
  // No size grip.
  xtpResizeNoSizeIcon = 0x0001,
};

class CXTPResizeGrip;

class UIP_API CXTPResize {
 public:
  // pWnd is the window whose children move: the object deriving from this
  // one, as a rule.
  explicit CXTPResize(CWnd* pWnd, UINT nFlags = 0);
  virtual ~CXTPResize();
  CXTPResize(const CXTPResize&) = delete;
  CXTPResize& operator=(const CXTPResize&) = delete;

  // The child's place now and the window's size now are where its anchors
  // count from; a second call for the same child replaces its anchors.
  // FALSE when there is no such child.
  BOOL SetResize(int nID, XTP_RESIZEPOINT ptTopLeft, XTP_RESIZEPOINT ptBottomRight);
  BOOL SetResize(int nID, float left, float top, float right, float bottom);
  BOOL SetResize(CWnd* pWnd, XTP_RESIZEPOINT ptTopLeft, XTP_RESIZEPOINT ptBottomRight);
  // The smallest and largest size of the window (0 in a direction: no
  // bound there).
  void SetMinSize(CSize size);
  void SetMaxSize(CSize size);
  // XTPResizeFlags; before Init.
  void SetFlag(XTPResizeFlags nFlag);

  // ---- for the window's class
  // Once the window and its children exist (OnInitDialog, OnCreate).
  void Init();
  // From WM_SIZE: every registered child and the grip to their places.
  void Size();
  // From WM_GETMINMAXINFO: the bounds set.
  void GetMinMaxInfo(MINMAXINFO* pMMI) const;
  // From WM_DESTROY: the children and the grip are let go.
  void Reset();
  // ----

 protected:
  // The rectangle the children are laid out in, in the window's client
  // coordinates: the client area. A scrolling window gives its scrolled
  // origin and the size it scrolls instead.
  virtual CRect LayoutArea() const;
  CWnd* m_pwnd;
  UINT m_nFlags;
  CSize m_szMin{0, 0};
  CSize m_szMax{0, 0};

 private:
  struct Item {
    HWND hwnd;
    XTP_RESIZEPOINT topLeft;
    XTP_RESIZEPOINT bottomRight;
    // Its place (the window's client coordinates) and the window's size
    // when it was registered.
    CRect rect;
    CSize base;
  };
  BOOL AddItem(HWND hwnd, XTP_RESIZEPOINT topLeft, XTP_RESIZEPOINT bottomRight);
  void PlaceGrip();
  std::vector<Item> m_items;
  std::unique_ptr<CXTPResizeGrip> m_grip;
  bool m_minSizeSet = false;
};
