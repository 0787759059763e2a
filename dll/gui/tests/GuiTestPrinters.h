#pragma once
// How the shared GUI library's tests print the geometry they compare.
#include <ostream>

#include "win32/Geometry.h"

inline void PrintTo(const CRect& rect, std::ostream* os) {
  *os << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}
