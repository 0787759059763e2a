// Drawing an arranged tree with Cairo: backgrounds and brushes (solid and
// linear gradients over the element's box), borders inside the box with
// their corner radius, pictures by number from the context's image
// manager, rectangles, the check box's box, and the texts (MarkupText.cpp).
#include <algorithm>
#include <cmath>

#include "gdi/GdiPlus.h"
#include "markup/MarkupTree.h"

namespace plat::gdi::markup {

namespace {

// The shift picks the byte of the ARGB value: 24 for alpha, 16 red, 8 green, 0 blue. For
// 0x80FF0000, shift 24 gives 128 / 255, about 0.5.
double RenderChannel(uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; }

void RenderRoundedPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Arcs wider than half a side would overlap, so a radius of 8 in a 40 by 10 box becomes 5 and
  // the short sides turn into half circles.
  r = std::min({r, w / 2, h / 2});
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Without a new sub-path the first arc would be joined by a line to the current point, which
  // matters when the border adds its inner outline after the outer one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The border: a uniform one as a ring of the radius, others as four sides.
void RenderBorder(cairo_t* cr, const ElementData& e, const ColorTransform* managed) {
  const ElementProperties& p = PropsOf(e);
  const Thickness& t = p.borderThickness;
  if (!p.borderBrush || (t.left <= 0 && t.top <= 0 && t.right <= 0 && t.bottom <= 0)) return;
  const CRect& b = e.final;
  SetSource(cr, *p.borderBrush, b, managed);
  cairo_new_path(cr);
  if (t.left == t.top && t.left == t.right && t.left == t.bottom) {
    // Both outlines run in the same direction, so the winding rule would fill the inside as well;
    // even-odd leaves only the ring between them.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    RenderRoundedPath(cr, b.left, b.top, b.Width(), b.Height(), e.cornerRadius);
    // The inner radius shrinks by the thickness to keep the ring even round the corners: radius 6
    // with thickness 2 gives 4. A border thicker than its radius gets square inner corners.
    RenderRoundedPath(cr, b.left + t.left, b.top + t.top, b.Width() - 2 * t.left, b.Height() - 2 * t.top,
                      std::max(0.0, e.cornerRadius - t.left));
    cairo_fill(cr);
    // The fill rule stays set on the shared context, so the default is put back for later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    return;
  }
  cairo_rectangle(cr, b.left, b.top, b.Width(), t.top);
  cairo_rectangle(cr, b.left, b.bottom - t.bottom, b.Width(), t.bottom);
  // The left and right strips run only between the top and bottom ones, so the corners belong to
  // those. The corner radius has no effect on uneven borders.
  cairo_rectangle(cr, b.left, b.top + t.top, t.left, b.Height() - t.Height());
  cairo_rectangle(cr, b.right - t.right, b.top + t.top, t.right, b.Height() - t.Height());
  cairo_fill(cr);
}

void RenderBackground(cairo_t* cr, const ElementData& e, const ColorTransform* managed) {
  const ElementProperties& p = PropsOf(e);
  // Inlines have no box painted here; their backgrounds are painted with the text.
  if (!p.background || IsInline(e.kind)) return;
  const CRect& b = e.final;
  SetSource(cr, *p.background, b, managed);
  cairo_new_path(cr);
  RenderRoundedPath(cr, b.left, b.top, b.Width(), b.Height(), e.kind == Kind::Border ? e.cornerRadius : 0);
  cairo_fill(cr);
}

void RenderImage(cairo_t* cr, const ElementData& e) {
  CXTPImageManager* images = e.context->GetImageManager();
  // Holding a shared pointer keeps the surface alive until the drawing ends. The element's own
  // picture goes before the image manager's.
  std::shared_ptr<void> kept = e.picture;
  if (!kept && e.source && images) kept = images->GetImageSurface(*e.source);
  auto* surface = static_cast<cairo_surface_t*>(kept.get());
  const CSize natural = surface ? CSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface))
                                : CSize(0, 0);
  if (!surface || natural.cx <= 0 || natural.cy <= 0) return;
  // The picture at its desired size (margin aside), from the box's corner.
  const double w = std::max(0.0, e.desired.cx - e.margin.Width());
  const double h = std::max(0.0, e.desired.cy - e.margin.Height());
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  // The clip is set before the transform because it is in the box's coordinates. Translating
  // before scaling keeps the offset unscaled; a 32 pixel wide picture at a desired width of 16 is
  // scaled by 0.5.
  cairo_rectangle(cr, e.final.left, e.final.top, e.final.Width(), e.final.Height());
  cairo_clip(cr);
  cairo_translate(cr, e.final.left, e.final.top);
  cairo_scale(cr, w / natural.cx, h / natural.cy);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void RenderCheckBox(cairo_t* cr, const ElementData& e) {
  // The half pixel puts the one pixel outline on pixel centres, so a 12 unit square covers 13
  // whole pixels. In a box 21 high it starts (21 - 13) / 2 = 4 pixels down.
  const double x = e.final.left + 0.5, y = e.final.top + (e.final.Height() - 13) / 2 + 0.5;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, x, y, 12, 12);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (!e.checked) return;
  cairo_move_to(cr, x + 2.5, y + 6);
  cairo_line_to(cr, x + 5, y + 9);
  cairo_line_to(cr, x + 10, y + 3);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

}  // namespace

CSize PictureSize(const ElementData& e) {
  if (e.picture) return CSize(cairo_image_surface_get_width(e.picture.get()), cairo_image_surface_get_height(e.picture.get()));
  CXTPImageManager* images = e.context ? e.context->GetImageManager() : nullptr;
  return e.source && images ? images->GetImageSize(*e.source) : CSize(0, 0);
}

// Returns a copy that shares no pixels with the loaded image, or null when loading or copying
// fails.
std::shared_ptr<cairo_surface_t> LoadPicture(const std::u16string& path) {
  Gdiplus::Image image(path.c_str());
  const auto& bitmap = image.Surface();
  if (image.GetLastStatus() != Gdiplus::Ok || !bitmap || !bitmap->surface) return nullptr;
  std::shared_ptr<cairo_surface_t> copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->width, bitmap->height),
                                        cairo_surface_destroy);
  std::lock_guard pixels(bitmap->pixels);
  bitmap->BeginPixels();
  cairo_t* cr = cairo_create(copy.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, bitmap->surface, 0, 0);
  cairo_paint(cr);
  // The status has to be read before the context is destroyed; it also reports a copy surface that
  // could not be created.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  bitmap->EndPixels(false);
  return ok ? copy : nullptr;
}

// The hover style applies while the pointer is over the element or anything inside it, found by
// climbing from the element under the pointer. The result refers into the element, so it must not
// outlive it.
const ElementProperties& PropsOf(const ElementData& e) {
  if (!e.hover || !e.context) return e;
  for (auto* at = e.context->GetMouseOver(); at; at = at->GetParent()) {
    if (at == e.self) return *e.hover;
  }
  return e;
}

// Leaves the brush as the context's source for the caller's next fill. A gradient's x0 of 0.25 in
// a box at left 100 and 200 wide lies at 150; a gradient without stops paints from colour 0, fully
// transparent before colour management.
void SetSource(cairo_t* cr, const Brush& brush, const CRect& box, const ColorTransform* managed) {
  if (brush.type == Brush::Type::Solid || brush.stops.empty()) {
    const uint32_t c = ManagedArgb(managed, brush.type == Brush::Type::Solid ? brush.argb : 0);
    cairo_set_source_rgba(cr, RenderChannel(c, 16), RenderChannel(c, 8), RenderChannel(c, 0), RenderChannel(c, 24));
    return;
  }
  // Gradient points are relative to the box the brush paints.
  cairo_pattern_t* p = cairo_pattern_create_linear(box.left + brush.x0 * box.Width(), box.top + brush.y0 * box.Height(),
                                                   box.left + brush.x1 * box.Width(), box.top + brush.y1 * box.Height());
  auto stops = brush.stops;
  // Stable, so stops sharing an offset keep their given order, which decides the side each colour
  // takes at a hard edge.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto [offset, c] : stops) {
    c = ManagedArgb(managed, c);
    cairo_pattern_add_color_stop_rgba(p, std::clamp(offset, 0.0, 1.0), RenderChannel(c, 16), RenderChannel(c, 8),
                                      RenderChannel(c, 0), RenderChannel(c, 24));
  }
  cairo_set_source(cr, p);
  // The context holds its own reference to the pattern, so this one can go.
  cairo_pattern_destroy(p);
}

// Paints background, content, then border, children in list order with later ones on top. An
// invisible or empty element skips its whole subtree.
void RenderElement(ElementData& e, DrawingState& state) {
  if (e.visibility != Visibility::Visible || !state.cr || e.final.Width() <= 0 || e.final.Height() <= 0) return;
  cairo_t* cr = state.cr;
  RenderBackground(cr, e, state.managed.get());
  switch (e.kind) {
    // The text draws the elements embedded in it itself, so the children are not walked here.
    case Kind::TextBlock: RenderText(e, state); break;
    case Kind::Image: RenderImage(cr, e); break;
    case Kind::Rectangle:
      if (e.fill) {
        SetSource(cr, *e.fill, e.final, state.managed.get());
        cairo_rectangle(cr, e.final.left, e.final.top, e.final.Width(), e.final.Height());
        cairo_fill(cr);
      }
      break;
    case Kind::CheckBox: RenderCheckBox(cr, e); [[fallthrough]];
    default: {
      // A scroll viewer shows its content only within its box.
      cairo_save(cr);
      if (e.kind == Kind::ScrollViewer) {
        cairo_rectangle(cr, e.final.left, e.final.top, e.final.Width(), e.final.Height());
        cairo_clip(cr);
      }
      for (auto& child : e.children) RenderElement(DataOf(child.get()), state);
      // Ends the scroll viewer's clip before its border is drawn, and undoes state the children
      // left behind.
      cairo_restore(cr);
    }
  }
  RenderBorder(cr, e, state.managed.get());
}

}  // namespace plat::gdi::markup
