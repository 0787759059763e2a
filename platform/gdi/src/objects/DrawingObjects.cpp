// Stock objects, solid and hatched brushes and pens (solid, styled and null).
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::ObjectTable;

HGDIOBJ GetStockObject(int i) {
  // An index inside the table with no object made for it, such as LTGRAY_BRUSH, fails just as an
  // index out of range does.
  HGDIOBJ object = ObjectTable::Get().StockObject(i);
  if (!object) SetLastError(ERROR_INVALID_PARAMETER);
  return object;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<plat::gdi::Brush>();
  brush->color = color;
  return static_cast<HBRUSH>(ObjectTable::Get().Add(std::move(brush)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  // The hatch styles run from 0 to 5, so -1, the mark of a solid brush, cannot come in here.
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<plat::gdi::Brush>();
  brush->color = color;
  brush->hatch = iHatch;
  return static_cast<HBRUSH>(ObjectTable::Get().Add(std::move(brush)));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  // PS_INSIDEFRAME and the styles above it lie past PS_NULL and are refused.
  if (iStyle < PS_SOLID || iStyle > PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<plat::gdi::Pen>();
  pen->null = iStyle == PS_NULL;
  pen->style = iStyle;
  // A width of -3 gives width 1 and givenWidth 0; a width of 5 gives 5 in both.
  pen->width = cWidth < 1 ? 1 : cWidth;
  pen->givenWidth = cWidth < 0 ? 0 : cWidth;  // drawn as one pixel, as a width of 0
  pen->color = color;
  return static_cast<HPEN>(ObjectTable::Get().Add(std::move(pen)));
}
