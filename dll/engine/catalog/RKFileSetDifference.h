#pragma once
// The one set difference of file sets the catalogue's computations need.
#include "base/BitVector.h"

namespace rk {

// Takes every file of removed out of files, word by word.
inline void SubtractFiles(CBitVector& files, const CBitVector& removed) {
  if (files.Size() == 0 || removed.Size() == 0) return;
  CBitVector mask(removed);
  mask.Resize(files.Size());
  files &= ~mask;
}

}  // namespace rk
