// Text as path outlines: laid out by Pango in the rectangle, traced with
// pango_cairo_layout_path, and turned into the path's points and types.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "gdiplus/GdipCairo.h"
#include "gdiplus/GdipShared.h"
#include "gdiplus/GdipText.h"
#include "win32/TextConv.h"

namespace Gdiplus {

namespace {

// Turns a string into outline points and appends them to a GraphicsPath. AddString checks its
// arguments, has Pango lay the text out, works out where the block sits in the rectangle, and
// traces it on a scratch Cairo context. The traced elements are translated into local point and
// type arrays, which join the path only when the whole conversion has succeeded, so a failed call
// leaves the path's points as they were. The share computed here is the part of the spare room
// that goes before the text: 0, a half or the whole.
double TextPathShare(StringAlignment align) {
  return align == StringAlignmentCenter ? 0.5 : align == StringAlignmentFar ? 1.0 : 0.0;
}

// Lets unique_ptr drop the layout's GObject reference on each way out, early returns included.
struct TextPathUnref {
  void operator()(void* p) const noexcept { g_object_unref(p); }
};

}  // namespace

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format) {
  // An empty rectangle at the origin turns wrapping off and makes alignment work about the point:
  // a centred block 40 wide starts 20 to the left of it.
  return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format) {
  // A length of -1 means the string ends at its zero; smaller values are refused.
  if (!string || !family || length < -1 || !GdipFinite({emSize, layoutRect.X, layoutRect.Y, layoutRect.Width,
                                                         layoutRect.Height}) || emSize <= 0) {
    return Fail(InvalidParameter);
  }
  // Tested before the text, so an unavailable family fails even for an empty string.
  if (!family->IsAvailable()) return Fail(FontFamilyNotFound);
  std::u16string_view text = length < 0 ? std::u16string_view(string) : std::u16string_view(string, length);
  if (text.empty()) return Ok;
  const StringFormat defaults;
  const StringFormat& f = format ? *format : defaults;

  std::unique_ptr<PangoLayout, TextPathUnref> layout(GdipNewLayout());
  PangoFontDescription* desc = GdipFontDescription(family->InstalledName(), style, emSize);
  pango_layout_set_font_description(layout.get(), desc);
  // The layout keeps its own copy of the description, so this one can be freed at once.
  pango_font_description_free(desc);
  const std::string utf8 = plat::ToUtf8(text);
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  if (style & (FontStyleUnderline | FontStyleStrikeout)) {
    // The new attributes cover the whole text by default. The list takes ownership of them and the
    // layout takes its own reference to the list, hence the unref here.
    PangoAttrList* attrs = pango_attr_list_new();
    if (style & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  // A width of zero or less means no limit, as does the no-wrap flag.
  const bool wrap = !(f.GetFormatFlags() & StringFormatFlagsNoWrap) && layoutRect.Width > 0;
  if (wrap) {
    // Words wrap at the width; a word longer than a line is broken.
    pango_layout_set_width(layout.get(), static_cast<int>(std::lround(layoutRect.Width * PANGO_SCALE)));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  const StringAlignment across = f.GetAlignment();
  pango_layout_set_alignment(layout.get(), across == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                           : across == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double w = static_cast<double>(logical.width) / PANGO_SCALE;
  const double h = static_cast<double>(logical.height) / PANGO_SCALE;
  // With a width Pango aligns the lines inside it; without, the block
  // itself is placed about the rectangle.
  double x = layoutRect.X;
  // Wrapped text skips this because Pango has already aligned its lines within the width; shifting
  // again would count the alignment twice. Subtracting logical.x puts the block's logical edge,
  // not the layout's origin, at the wanted place.
  if (!wrap) x += (layoutRect.Width - w) * TextPathShare(across) - static_cast<double>(logical.x) / PANGO_SCALE;
  // For a rectangle 100 high and text 20 high, centred text moves down 40 and far text 80. Text
  // taller than the rectangle gives a negative spare height and sticks out above it unless aligned
  // near.
  const double y = layoutRect.Y - static_cast<double>(logical.y) / PANGO_SCALE +
                   (layoutRect.Height - h) * TextPathShare(f.GetLineAlignment());

  cairo_t* cr = GdipScratchContext();
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, layout.get());
  cairo_path_t* traced = cairo_copy_path(cr);
  // Clears the outline from the scratch context before the error check, so neither outcome leaves
  // it there.
  cairo_new_path(cr);
  if (!traced || traced->status != CAIRO_STATUS_SUCCESS) {
    if (traced) cairo_path_destroy(traced);
    return Fail(OutOfMemory);
  }
  std::vector<PointF> points;
  std::vector<BYTE> types;
  size_t figureStart = 0;
  // The header's length counts itself and its points, so a move advances by 2 and a curve by 4;
  // the points start at index 1.
  for (int i = 0; i < traced->num_data; i += traced->data[i].header.length) {
    const cairo_path_data_t* d = &traced->data[i];
    auto at = [&](int k) { return PointF(static_cast<REAL>(d[k].point.x), static_cast<REAL>(d[k].point.y)); };
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        // A lone start point (Cairo moves after every close) is replaced.
        if (!types.empty() && figureStart == points.size() - 1) {
          points.pop_back();
          types.pop_back();
        }
        figureStart = points.size();
        points.push_back(at(1));
        types.push_back(PathPointTypeStart);
        break;
      case CAIRO_PATH_LINE_TO:
        points.push_back(at(1));
        types.push_back(PathPointTypeLine);
        break;
      case CAIRO_PATH_CURVE_TO:
        for (int k = 1; k <= 3; ++k) {
          points.push_back(at(k));
          types.push_back(PathPointTypeBezier);
        }
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Closing adds no point; it sets a flag on the figure's last one, keeping its line or
        // curve type.
        if (!types.empty()) types.back() |= PathPointTypeCloseSubpath;
        break;
    }
  }
  cairo_path_destroy(traced);
  // Drops the start point left by the move after the last close. Text without outlines, such as a
  // single space, ends up adding nothing and still returns Ok.
  if (!types.empty() && figureStart == points.size() - 1 && !(types.back() & PathPointTypeCloseSubpath)) {
    points.pop_back();
    types.pop_back();
  }
  if (!GdipFinitePoints(points.data(), static_cast<INT>(points.size()))) return Fail(GenericError);
  m_points.insert(m_points.end(), points.begin(), points.end());
  m_types.insert(m_types.end(), types.begin(), types.end());
  // Whatever is added to the path next must not continue the last glyph's figure.
  m_figureOpen = false;
  return Ok;
}

}  // namespace Gdiplus

namespace Gdiplus {

// Lays the text out with the same font and wrapping steps as AddString, but without decoration or
// alignment. The result is the ink box relative to the layout's own origin, in pixels; a width of
// zero or less means no wrapping.
RectF TextInkExtentsForTesting(const std::u16string& text, const FontFamily& family, INT style, REAL emSize,
                               REAL width) {
  std::unique_ptr<PangoLayout, TextPathUnref> layout(GdipNewLayout());
  PangoFontDescription* desc = GdipFontDescription(family.InstalledName(), style, emSize);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);
  const std::string utf8 = plat::ToUtf8(text);
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  if (width > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  PangoRectangle ink;
  pango_layout_get_extents(layout.get(), &ink, nullptr);
  const double s = PANGO_SCALE;
  return RectF(static_cast<REAL>(ink.x / s), static_cast<REAL>(ink.y / s), static_cast<REAL>(ink.width / s),
               static_cast<REAL>(ink.height / s));
}

}  // namespace Gdiplus
