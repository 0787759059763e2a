/*
 * Plain structs carry coordinates, free functions work on rectangles through pointers, and value
 * classes derived from the structs add constructors and operators. The free functions hold the
 * null checks and the empty-rectangle rules, and CRect forwards to them by passing itself as the
 * pointer, so both styles give the same answers. CPoint and CSize do their own arithmetic and
 * convert into each other, and CRect takes either one to move by. Coordinates are stored as given:
 * inverted edges stay inverted until NormalizeRect is called.
 */
#pragma once
// Win32 points, sizes and rectangles (32-bit LONG fields in Windows order),
// the Win32 rectangle functions, MFC's CPoint, CSize and CRect over them,
// and WINDOWPLACEMENT. Everything is inline.
//
// A rectangle includes its left and top edges and excludes its right and
// bottom ones; it is empty when right <= left or bottom <= top.
#include "win32/WinTypes.h"

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
// Three 4-byte UINTs, two 8-byte points and a 16-byte rectangle: 12 + 16 + 16 = 44, so there is no
// padding.
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// ---- The Win32 rectangle functions ----

inline BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
inline BOOL CopyRect(LPRECT dst, LPCRECT src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null pointer counts as empty. So does an inverted rectangle, which is why IntersectRect and
// UnionRect ignore one that has not been normalized.
inline BOOL IsRectEmpty(LPCRECT r) { return !r || r->right <= r->left || r->bottom <= r->top; }
inline BOOL EqualRect(LPCRECT a, LPCRECT b) {
  // Null equals nothing, not even another null. Edges are compared as they stand, so two empty
  // rectangles with different edges are unequal.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
inline BOOL PtInRect(LPCRECT r, POINT pt) {
  // In {0, 0, 10, 10} the point (9, 9) is inside and (10, 9) is not, so rectangles sharing an edge
  // never both claim a point. An inverted rectangle contains no point.
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
inline BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative amounts shrink the rectangle.
inline BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  // Both sides move, so the width changes by twice dx and the height by twice dy. Nothing stops
  // the edges from crossing: {10, 10, 20, 20} with dx = -6 and dy = 0 becomes {16, 10, 14, 20},
  // which is empty.
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// The overlap of two rectangles; none (or an empty operand) gives the
// all-zero rectangle and FALSE.
inline BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  // The larger left and top and the smaller right and bottom bound the overlap: {0, 0, 10, 10} and
  // {5, 5, 20, 20} give {5, 5, 10, 10}. The result is built in a local because dst may be one of
  // the operands, as in CRect's operator&=.
  RECT r = {a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
            a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
// The smallest rectangle holding both; an empty operand counts for nothing,
// two give the all-zero rectangle and FALSE.
inline BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  // Emptiness is settled before any edges are merged; otherwise an all-zero operand would stretch
  // the result to the origin.
  bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
  if (emptyA && emptyB) {
    SetRectEmpty(dst);
    return FALSE;
  }
  if (emptyA) {
    *dst = *b;
  } else if (emptyB) {
    *dst = *a;
  } else {
    // A local again, since dst may be a or b and writing its edges one at a time would change an
    // operand still being read.
    RECT r = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
              a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
    *dst = r;
  }
  return TRUE;
}

// ---- MFC's value classes ----

class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
  CPoint(POINT initPt) : tagPOINT(initPt) {}
  inline CPoint(SIZE initSize);
  // The low word is x, the high word y, each signed (as a mouse position).
  explicit CPoint(DWORD dwPoint) : tagPOINT{SHORT(dwPoint & 0xFFFF), SHORT(dwPoint >> 16)} {}

  void Offset(int xOffset, int yOffset) {
    x += xOffset;
    y += yOffset;
  }
  void Offset(POINT point) { Offset(point.x, point.y); }
  inline void Offset(SIZE size);
  void SetPoint(int X, int Y) {
    x = X;
    y = Y;
  }

  bool operator==(POINT point) const { return x == point.x && y == point.y; }
  bool operator!=(POINT point) const { return !(*this == point); }
  inline void operator+=(SIZE size);
  inline void operator-=(SIZE size);
  void operator+=(POINT point) { Offset(point.x, point.y); }
  // Negates both coordinates and moves by them, so subtracting (3, -2) adds (-3, 2).
  void operator-=(POINT point) { Offset(-point.x, -point.y); }

  inline CPoint operator+(SIZE size) const;
  inline CPoint operator-(SIZE size) const;
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  // The distance between two points is a size.
  inline CSize operator-(POINT point) const;
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
  CSize(SIZE initSize) : tagSIZE(initSize) {}
  CSize(POINT initPt) : tagSIZE{initPt.x, initPt.y} {}
  // Low word is cx and high word cy, each sign-extended through SHORT: 0xFFFE0003 gives cx = 3 and
  // cy = -2.
  explicit CSize(DWORD dwSize) : tagSIZE{SHORT(dwSize & 0xFFFF), SHORT(dwSize >> 16)} {}

  void SetSize(int CX, int CY) {
    cx = CX;
    cy = CY;
  }
  bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) {
    cx += size.cx;
    cy += size.cy;
  }
  void operator-=(SIZE size) {
    cx -= size.cx;
    cy -= size.cy;
  }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
  CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

inline CPoint::CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
inline void CPoint::Offset(SIZE size) { Offset(size.cx, size.cy); }
inline void CPoint::operator+=(SIZE size) { Offset(size.cx, size.cy); }
inline void CPoint::operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
inline CPoint CPoint::operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
inline CPoint CPoint::operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
// Defined down here because returning a CSize by value needs the complete class, which is only
// declared ahead of CPoint.
inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// TopLeft, BottomRight and CenterPoint return copies: MFC's references into
// the rectangle would alias a RECT as a POINT.
class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& srcRect) : tagRECT(srcRect) {}
  // A null pointer gives the all-zero rectangle here, whereas CopyRect with null leaves the
  // rectangle unchanged.
  CRect(LPCRECT lpSrcRect) : tagRECT(lpSrcRect ? *lpSrcRect : RECT{0, 0, 0, 0}) {}
  // The size is added to the corner, so a negative cx or cy produces an inverted rectangle.
  CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative while left > right; call NormalizeRect first where a true extent is needed.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give
  // -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Lets a CRect be passed wherever the free functions take a pointer. It points at this object
  // itself, so writes through it change the rectangle, and it must not outlive it.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // The :: is needed here and in the other forwarding members: the member's name hides the free
  // function of the same name.
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // All four edges are 0.
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
  BOOL EqualRect(LPCRECT lpRect) const { return ::EqualRect(this, lpRect); }

  void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
  void SetRect(POINT topLeft, POINT bottomRight) {
    ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
  // Swaps edges so that left <= right and top <= bottom.
  void NormalizeRect() {
    // The two axes are handled independently: {30, 5, 10, 2} becomes {10, 2, 30, 5}.
    if (left > right) {
      LONG t = left;
      left = right;
      right = t;
    }
    if (top > bottom) {
      LONG t = top;
      top = bottom;
      bottom = t;
    }
  }

  void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
  void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
  void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
  // Moves by the difference to the current corner, keeping width and height: {10, 20, 30, 50}
  // moved to (0, 0) becomes {0, 0, 20, 30}.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
  void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
  // Each edge moves outwards by the matching edge of the argument.
  void InflateRect(LPCRECT lpRect) {
    // lpRect is read without a check, so it must not be null. Its fields serve as four margins,
    // not as a position.
    left -= lpRect->left;
    top -= lpRect->top;
    right += lpRect->right;
    bottom += lpRect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Deflating by more than half the extent crosses the edges: {0, 0, 10, 10} by 6 gives {6, 6, 4,
  // 4}.
  void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
  void DeflateRect(SIZE size) { ::InflateRect(this, -size.cx, -size.cy); }
  void DeflateRect(LPCRECT lpRect) {
    left += lpRect->left;
    top += lpRect->top;
    right -= lpRect->right;
    bottom -= lpRect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) {
    left += l;
    top += t;
    right -= r;
    bottom -= b;
  }
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }

  bool operator==(const RECT& rect) const { return ::EqualRect(this, &rect) != FALSE; }
  bool operator!=(const RECT& rect) const { return !(*this == rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  // The operand's type picks the meaning: a point or size moves the rectangle, a rectangle pointer
  // grows it edge by edge.
  void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator-=(LPCRECT lpRect) { DeflateRect(lpRect); }
  // This rectangle is both operand and destination. Without an overlap it becomes all zero, losing
  // its old position.
  void operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); }
  // An empty rectangle takes on the other one, so a default CRect can start a running bounding
  // box.
  void operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); }

  CRect operator+(POINT point) const {
    CRect r(*this);
    r.OffsetRect(point);
    return r;
  }
  CRect operator-(POINT point) const {
    CRect r(*this);
    r.OffsetRect(-point.x, -point.y);
    return r;
  }
  CRect operator+(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(size);
    return r;
  }
  CRect operator-(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(-size.cx, -size.cy);
    return r;
  }
  CRect operator+(LPCRECT lpRect) const {
    CRect r(*this);
    r.InflateRect(lpRect);
    return r;
  }
  CRect operator-(LPCRECT lpRect) const {
    CRect r(*this);
    r.DeflateRect(lpRect);
    return r;
  }
  CRect operator&(const RECT& rect) const {
    // The BOOL result can be ignored: without an overlap r is the all-zero rectangle.
    CRect r;
    ::IntersectRect(&r, this, &rect);
    return r;
  }
  CRect operator|(const RECT& rect) const {
    CRect r;
    ::UnionRect(&r, this, &rect);
    return r;
  }
};

// The classes must add no fields or virtual functions, so that they keep the size of the structs
// they derive from.
static_assert(sizeof(CPoint) == 8 && sizeof(CSize) == 8 && sizeof(CRect) == 16);
