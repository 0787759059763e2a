#pragma once
// The OLE colour of the automation interfaces and its translation into a
// colour the drawing calls take. An OLE colour is a COLORREF (high byte 0),
// a palette index (0x01), a palette-relative colour (0x02), or a system
// colour (0x80 and the index of GetSysColor in the low byte).
//
// Error rule: E_INVALIDARG for a value of another form and for a system
// colour index GetSysColor does not know; the out colour is then unchanged.
#include "ui/Export.h"
#include "win32/WinTypes.h"

typedef DWORD OLE_COLOR;
struct HPALETTE__;
typedef HPALETTE__* HPALETTE;

// There are no logical palettes here, so a palette index is checked against
// none: without a palette (the only form callers use) every form but the
// system colours comes back as it is.
UIP_API HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE hpal, COLORREF* lpcolorref);
