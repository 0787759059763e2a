#pragma once
// How a GDI font becomes a Pango font: the installed family (DejaVu Sans for
// a face that is not installed), bold from weight 600, italic, and the em in
// pixels at the DC's resolution (a negative lfHeight is the em, a positive
// one the cell height, 0 is 16 pixels).
#include <pango/pangocairo.h>

#include "gdi/WinGdi.h"

namespace plat::gdi {

// A description of the font at the resolution; the caller frees it.
PangoFontDescription* TextFontDescription(const LOGFONTW& lf, int dpi);

}  // namespace plat::gdi
