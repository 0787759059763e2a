#pragma once
// What the vector-drawing layer's sources share without Cairo: argument
// checks and the per-object status.
#include <cmath>
#include <initializer_list>

#include "gdi/GdiPlus.h"

namespace Gdiplus {

inline bool GdipFinite(std::initializer_list<REAL> values) {
  for (REAL v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

inline bool GdipFinitePoints(const PointF* points, INT count) {
  for (INT i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y)) return false;
  }
  return true;
}

// GetLastStatus answers the last failure once.
inline Status GdipTakeStatus(Status& status) {
  Status last = status;
  status = Ok;
  return last;
}

}  // namespace Gdiplus
