#pragma once
// How the vector-drawing layer lays text out through Pango: one unhinted
// layout context for measuring and outlines, so sizes are exact at any em.
#include <pango/pangocairo.h>

#include <string>

#include "gdi/GdiPlus.h"

namespace Gdiplus {

// A Pango description of the installed family at the style (bold, italic)
// with an absolute size in pixels (world units).
PangoFontDescription* GdipFontDescription(const std::string& family, INT style, double size);

// A new layout on a context without hinting or glyph-position rounding, for
// this thread; the caller unrefs it.
PangoLayout* GdipNewLayout();

}  // namespace Gdiplus
