#pragma once
// VXNumber: a length typed as text ("12,5 mm", "3in", "72 pt"), with its own
// unit codes, read from what the user types in the print designer and
// shown back in the user's number format; the render context turns two of
// them into pixels of its device.
//
// Its unit codes are not the template units of a document (PrintUnits.h):
// 20 is millimetres here and centimetres there, so the two sets are two
// enumerations that never mix.
//
// A plain value class; every member may be called from any thread. Parse
// and ToPixels answer false for a unit they cannot use (no exception);
// Format always gives a text.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXNumber {
 public:
  enum EUnit : int {
    eUnitNone = 0,        // no unit typed
    eUnitUnknown = 10,    // a unit text that is none of the below
    eUnitMillimetre = 20,
    eUnitCentimetre = 30,
    eUnitMetre = 40,
    eUnitPercent = 100,
    eUnitInch = 200,
    eUnitPixel = 300,
    eUnitPoint = 400,
  };

  VXNumber() = default;
  VXNumber(double value, int unit) : Unit(unit), Value(value) {}
  virtual ~VXNumber() = default;
  VXNumber(const VXNumber&) = default;
  VXNumber& operator=(const VXNumber&) = default;

  // Unit and Value from the text: the number is the leading run of digits
  // and '+', ',', '-', '.' (a comma reads as the decimal point), the unit
  // everything after it without blanks, tabs and dots, in any case. The
  // value is kept even when the unit is not known; false only then (unit 10).
  bool Parse(const CString& text);
  // The value in the user's default number format, then the unit's suffix
  // (" mm", " in", ...; none for units 0 and 10).
  CString Format() const;
  // The length in pixels at the resolution (dots per inch): out gets unit
  // 300. Pixels stay as they are at any resolution, 0 included; no unit, an
  // unknown unit, percent or a resolution of 0 give false and leave out
  // unchanged.
  bool ToPixels(VXNumber& out, UINT resolution) const;

  // The suffix Format writes for a unit code ("" for 0, 10 and unknown codes).
  static const char16_t* UnitSuffix(int unit);

  int Unit = eUnitNone;
  double Value = 0.0;
};
