#pragma once
// The template unit of a print document: every length a document, its pages
// and their containers store is a float in it. The code is what documents
// keep; the text form is what a template file stores and the designer shows.
// These codes are not those of VXNumber (VXNumber.h).
//
// Free functions of any thread; none throws.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

enum EPrintUnit : int {
  ePrintUnitPixel = 10,  // device pixels; a physical size in it counts points (1/72 inch)
  ePrintUnitCentimetre = 20,
  ePrintUnitInch = 30,  // the unit of a new document
  ePrintUnitMillimetre = 40,
  ePrintUnitPercent = 100,  // no physical size
};

// "px", "cm", "in", "mm" or "%"; empty for any other code.
CString VXPrintUnitToString(int unit);

// The length in the target unit; px lengths count pixels at their own side's
// resolution, and a physical length keeps its size whatever the resolutions
// (it goes through pixels at the target's resolution, times 100000, in single
// precision, as the layout has always computed it). The same unit at the same
// resolution gives the value untouched.
// A length in percent or an unknown unit has no size to convert, and a px
// side at resolution 0 none either: the value comes back unchanged and a
// warning is logged.
float VXPrintConvertUnit(float value, int sourceUnit, int sourceResolution, int targetUnit, int targetResolution);
