#pragma once
// The set difference and the set comparison of file sets the catalogue's
// computations need.
#include "base/BitVector.h"

namespace rk {

// Takes every file of removed out of files, word by word.
inline void SubtractFiles(CBitVector& files, const CBitVector& removed) {
  if (files.Size() == 0 || removed.Size() == 0) return;
  CBitVector mask(removed);
  mask.Resize(files.Size());
  files &= ~mask;
}

// The same members, whatever the sizes (an empty set may hold no storage).
inline bool SameFiles(const CBitVector& a, const CBitVector& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  return a == b;
}

}  // namespace rk
