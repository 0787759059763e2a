#pragma once
// Fractions: the greatest common divisor, a fraction read from text such as
// "1/250", and a real number written as a short fraction (exposure times,
// aspect ratios) or, where none fits, as a localised decimal number.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXMath {
 public:
  enum {
    // A "+" in front of positive results.
    RationalForcePlus = 1,
    // Fractions with a denominator above 9 only with a numerator of 1 (1/250
    // stays a fraction, 3/10 becomes a decimal number).
    RationalSimpleOnly = 2,
  };

  // Binary GCD; when either is 0 the other.
  static ULONGLONG GCD(ULONGLONG a, ULONGLONG b);
  // Without "/", the text as a number in the current C locale; with one, the
  // part before the first "/" divided by the part after it, both read in the
  // "C" locale (1/0 gives infinity).
  static double GetRational(const CString& text);
  // "1/250", "+1/3", "2", or the localised decimal number.
  static CString FormatRational(double value, DWORD flags);
};
