// Text blocks: the inlines become one Pango layout, each run with the font,
// colours and underline it inherits (from its inlines, the block and the
// elements around it, else the DC's font), line breaks as line separators
// and elements among the inlines as boxes of their size on the baseline.
// The block wraps, trims with an ending ellipsis and aligns within the
// width it is arranged to. A block measured again in the font, resolution
// and thread of its last measuring keeps its layout: what the layout holds
// follows from those and from properties that only the pointer's hover
// changes, so a block under a hover style or holding elements builds anew.
//
// Colours, backgrounds and decorations stay out of the attributes Pango lays
// the text out with: Pango applies such attributes to every glyph run by
// walking the block's whole list from its start, which makes a block of
// thousands of differently coloured runs cost the square of their number.
// They are applied line by line instead, from a list of the line's own,
// once the lines are laid out and before they are drawn (TextApplyPaint).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "gdi/GdiPlus.h"
#include "markup/MarkupTree.h"
#include "gdiplus/GdipText.h"
#include "text/TextLayout.h"
#include "win32/TextConv.h"

namespace plat::gdi::markup {

struct TextLayout {
  PangoLayout* layout = nullptr;
  struct Range {
    int start, end;  // bytes of the layout's text
    CXTPMarkupInputElement* element;
  };
  std::vector<Range> ranges;  // outer inlines before those they hold
  struct Embedded {
    int index;
    ElementData* element;
  };
  std::vector<Embedded> embedded;
  int x = 0, y = 0;  // where the layout's origin lies once arranged
  // What the layout was built for; kept only when it may be measured again.
  bool reusable = false;
  std::shared_ptr<const plat::gdi::ColorTransform> managed;  // the colour management its colours were made for
  LOGFONTW font{};
  int dpi = 0;
  std::thread::id thread;
  // The last measure's offered width and answer: the same offer to a kept
  // layout answers the same, and leaves the lines that arranging laid out.
  double measuredFor = std::nan("");
  CSize measured;
  // The colour, background and decoration attributes by their start, and
  // the layout's serial its lines last had them applied at (0: never).
  std::vector<PangoAttribute*> paint;
  guint paintedSerial = 0;
  ~TextLayout() {
    for (PangoAttribute* a : paint) pango_attribute_destroy(a);
    if (layout) g_object_unref(layout);
  }
};

void TextLayoutFree::operator()(TextLayout* layout) const noexcept { delete layout; }

namespace {

// The nearest value an element or one around it sets.
template <typename T>
const std::optional<T>* TextInherited(const ElementData& e, std::optional<T> ElementProperties::*member) {
  for (const ElementData* at = &e; at; at = at->parent ? &DataOf(at->parent) : nullptr) {
    const ElementProperties& p = PropsOf(*at);
    if ((p.*member).has_value()) return &(p.*member);
  }
  return nullptr;
}

// A decoration the run or an inline or block around it sets (the nearest wins).
bool TextDecorated(const ElementData& e, std::optional<bool> ElementProperties::*member) {
  for (const ElementData* at = &e; at; at = at->parent ? &DataOf(at->parent) : nullptr) {
    const ElementProperties& p = PropsOf(*at);
    if ((p.*member).has_value()) return *(p.*member);
    if (at->kind == Kind::TextBlock) break;
  }
  return false;
}

class TextBuilder {
 public:
  TextBuilder(DrawingState& state, TextLayout& out) : m_state(state), m_out(out) {
    PangoFontDescription* base = plat::gdi::TextFontDescription(state.font, state.dpi);
    m_family = pango_font_description_get_family(base) ? pango_font_description_get_family(base) : "DejaVu Sans";
    m_size = pango_font_description_get_size(base) / double(PANGO_SCALE);
    m_weight = pango_font_description_get_weight(base);
    m_italic = pango_font_description_get_style(base) != PANGO_STYLE_NORMAL;
    pango_font_description_free(base);
    m_attrs = pango_attr_list_new();
  }
  ~TextBuilder() {
    if (m_blockFont) pango_font_description_free(m_blockFont);
    pango_attr_list_unref(m_attrs);
    for (PangoAttribute* a : m_paint) pango_attribute_destroy(a);
  }

  void Add(ElementData& e) {
    const int start = static_cast<int>(m_text.size());
    if (e.kind == Kind::Run) {
      m_text += plat::ToUtf8(e.text);
    } else if (e.kind == Kind::LineBreak) {
      m_text += "\xE2\x80\xA8";  // a line separator: a new line in the same paragraph
    } else if (!IsInline(e.kind)) {
      Embed(e);
      return;
    }
    if (IsInline(e.kind)) m_out.ranges.push_back({start, 0, e.self});
    const size_t mine = m_out.ranges.size() - 1;
    for (auto& child : e.children) Add(DataOf(child.get()));
    m_out.ranges[mine].end = static_cast<int>(m_text.size());
    if (e.kind == Kind::Run) Style(e, start, static_cast<int>(m_text.size()));
  }

  // The layout's own description: runs in that font need no attribute of
  // their own, and each attribute boundary would cut the text into one more
  // item to shape.
  void SetBlockFont(PangoFontDescription* owned) { m_blockFont = owned; }

  void Finish(PangoLayout* layout) {
    pango_layout_set_text(layout, m_text.c_str(), static_cast<int>(m_text.size()));
    pango_layout_set_attributes(layout, m_attrs);
    m_out.paint = std::move(m_paint);
    m_paint.clear();
  }

  // The block's own font for text outside runs (none: every text is a run)
  // and as the layout's description.
  PangoFontDescription* FontOf(const ElementData& e) const {
    const auto* size = TextInherited(e, &ElementData::fontSize);
    const auto* weight = TextInherited(e, &ElementData::fontWeight);
    const auto* italic = TextInherited(e, &ElementData::italic);
    const auto* family = TextInherited(e, &ElementData::fontFamily);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family ? (*family)->c_str() : m_family.c_str());
    pango_font_description_set_absolute_size(d, (size ? **size : m_size) * PANGO_SCALE);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weight ? **weight : m_weight));
    pango_font_description_set_style(d, (italic ? **italic : m_italic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
  }

 private:
  void Insert(PangoAttribute* a, int start, int end) {
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(end);
    pango_attr_list_insert(m_attrs, a);
  }
  // An attribute that only paints: kept for TextApplyPaint. Runs come in
  // text order, so the list stays ordered by start.
  void Paint(PangoAttribute* a, int start, int end) {
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(end);
    m_paint.push_back(a);
  }

  void Style(const ElementData& run, int start, int end) {
    if (start == end) return;
    PangoFontDescription* d = FontOf(run);
    if (!m_blockFont || !pango_font_description_equal(d, m_blockFont)) Insert(pango_attr_font_desc_new(d), start, end);
    pango_font_description_free(d);
    const auto* fg = TextInherited(run, &ElementData::foreground);
    const uint32_t color = ManagedArgb(m_state.managed.get(), fg ? (*fg)->argb : 0xFF000000);
    auto c16 = [](uint32_t v, int shift) { return static_cast<guint16>(((v >> shift) & 0xFF) * 257); };
    Paint(pango_attr_foreground_new(c16(color, 16), c16(color, 8), c16(color, 0)), start, end);
    Paint(pango_attr_foreground_alpha_new(c16(color, 24)), start, end);
    // Backgrounds of the inlines only: the block's own is drawn as a box.
    for (const ElementData* at = &run; at && IsInline(at->kind); at = at->parent ? &DataOf(at->parent) : nullptr) {
      const ElementProperties& p = PropsOf(*at);
      if (!p.background) continue;
      const uint32_t b = ManagedArgb(m_state.managed.get(), p.background->argb);
      Paint(pango_attr_background_new(c16(b, 16), c16(b, 8), c16(b, 0)), start, end);
      Paint(pango_attr_background_alpha_new(c16(b, 24)), start, end);
      break;
    }
    if (TextDecorated(run, &ElementProperties::underline)) {
      Paint(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    if (TextDecorated(run, &ElementProperties::strikethrough)) Paint(pango_attr_strikethrough_new(TRUE), start, end);
    if (const int rise = Rise(run); rise != 0) Insert(pango_attr_rise_new(rise), start, end);
  }

  // How far the run's baseline moves up (Pango units): a subscript goes a
  // third of the run's font size below the line's baseline, a superscript
  // half of it above; the line grows to hold either.
  int Rise(const ElementData& run) const {
    const auto* baseline = TextInherited(run, &ElementData::baseline);
    if (!baseline || **baseline == Baseline::Base) return 0;
    const auto* size = TextInherited(run, &ElementData::fontSize);
    const double px = size ? **size : m_size;
    const double shift = **baseline == Baseline::Subscript ? -px / 3 : px / 2;
    return static_cast<int>(std::lround(shift * PANGO_SCALE));
  }

  void Embed(ElementData& e) {
    const CSize s = MeasureElement(e, m_state, CSize(INT_MAX, INT_MAX));
    const int start = static_cast<int>(m_text.size());
    m_text += "\xEF\xBF\xBC";  // the object replacement character holds its place
    PangoRectangle box{0, -s.cy * PANGO_SCALE, s.cx * PANGO_SCALE, s.cy * PANGO_SCALE};
    Insert(pango_attr_shape_new(&box, &box), start, static_cast<int>(m_text.size()));
    m_out.embedded.push_back({start, &e});
  }

  DrawingState& m_state;
  TextLayout& m_out;
  std::string m_text;
  PangoAttrList* m_attrs = nullptr;
  std::vector<PangoAttribute*> m_paint;
  std::string m_family;
  double m_size = 11;
  int m_weight = PANGO_WEIGHT_NORMAL;
  bool m_italic = false;
  PangoFontDescription* m_blockFont = nullptr;
};

CRect TextInner(const ElementData& block) {
  return CRect(block.final.left + static_cast<int>(std::ceil(block.padding.left)),
               block.final.top + static_cast<int>(std::ceil(block.padding.top)),
               block.final.right - static_cast<int>(std::ceil(block.padding.right)),
               block.final.bottom - static_cast<int>(std::ceil(block.padding.bottom)));
}

void TextSetWidth(ElementData& block, double width) {
  PangoLayout* layout = block.layout->layout;
  const bool bounded = std::isfinite(width) && width >= 0;
  if (bounded && (block.wrap || block.trimming || block.textAlignment != PANGO_ALIGN_LEFT)) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  } else {
    pango_layout_set_width(layout, -1);
  }
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_ellipsize(layout, bounded && block.trimming && !block.wrap ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_alignment(layout, block.textAlignment);
}

// Whether a hover style could change the block's text: on the block, an
// element around it (runs inherit from the whole way up) or an inline in it.
bool TextHoverAround(const ElementData& block) {
  for (const ElementData* at = &block; at; at = at->parent ? &DataOf(at->parent) : nullptr)
    if (at->hover) return true;
  return false;
}

bool TextHoverWithin(const ElementData& e) {
  for (const auto& child : e.children)
    if (DataOf(child.get()).hover || TextHoverWithin(DataOf(child.get()))) return true;
  return false;
}

bool TextLayoutKept(const ElementData& block, const DrawingState& state) {
  const TextLayout* kept = block.layout.get();
  return kept && kept->reusable && kept->dpi == state.dpi && kept->thread == std::this_thread::get_id() &&
         kept->managed == state.managed &&
         std::memcmp(&kept->font, &state.font, sizeof(LOGFONTW)) == 0;
}

void TextBuild(ElementData& block, DrawingState& state) {
  block.layout.reset(new TextLayout);
  block.layout->layout = Gdiplus::GdipNewLayout();
  TextBuilder builder(state, *block.layout);
  PangoFontDescription* d = builder.FontOf(block);
  pango_layout_set_font_description(block.layout->layout, d);
  builder.SetBlockFont(d);
  for (auto& child : block.children) builder.Add(DataOf(child.get()));
  builder.Finish(block.layout->layout);
  TextLayout& built = *block.layout;
  built.reusable = built.embedded.empty() && !TextHoverAround(block) && !TextHoverWithin(block);
  built.font = state.font;
  built.dpi = state.dpi;
  built.managed = state.managed;
  built.thread = std::this_thread::get_id();
}

// The paint attributes onto the laid-out lines, as Pango would apply them,
// each line from a list of the attributes that reach into it; once per
// layout of the lines (a new width lays them out again without them).
void TextApplyPaint(TextLayout& t) {
  if (t.paint.empty()) return;
  GSList* lines = pango_layout_get_lines(t.layout);
  const guint serial = pango_layout_get_serial(t.layout);
  if (t.paintedSerial == serial) return;
  const char* text = pango_layout_get_text(t.layout);
  size_t first = 0;
  for (GSList* l = lines; l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    const guint lineStart = static_cast<guint>(line->start_index);
    const guint lineEnd = lineStart + static_cast<guint>(line->length);
    while (first < t.paint.size() && t.paint[first]->end_index <= lineStart) ++first;
    PangoAttrList* own = nullptr;
    for (size_t k = first; k < t.paint.size() && t.paint[k]->start_index < lineEnd; ++k) {
      if (t.paint[k]->end_index <= lineStart) continue;
      if (!own) own = pango_attr_list_new();
      pango_attr_list_insert(own, pango_attribute_copy(t.paint[k]));
    }
    if (!own) continue;
    GSList* old = g_slist_reverse(line->runs);
    line->runs = nullptr;
    for (GSList* r = old; r; r = r->next)
      line->runs = g_slist_concat(pango_glyph_item_apply_attrs(static_cast<PangoGlyphItem*>(r->data), text, own),
                                  line->runs);
    g_slist_free(old);
    pango_attr_list_unref(own);
  }
  t.paintedSerial = serial;
}

}  // namespace

CSize MeasureText(ElementData& block, DrawingState& state, double availableWidth) {
  if (!TextLayoutKept(block, state))
    TextBuild(block, state);
  else if (block.layout->measuredFor == availableWidth)
    return block.layout->measured;
  // Measured without alignment: a line wants its own width, not the offer.
  const PangoAlignment alignment = block.textAlignment;
  block.textAlignment = PANGO_ALIGN_LEFT;
  TextSetWidth(block, availableWidth);
  block.textAlignment = alignment;
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(block.layout->layout, nullptr, &logical);
  block.layout->measuredFor = availableWidth;
  block.layout->measured = CSize(std::max(0, logical.x + logical.width), std::max(0, logical.height));
  return block.layout->measured;
}

void ArrangeText(ElementData& block) {
  if (!block.layout) return;
  const CRect inner = TextInner(block);
  TextSetWidth(block, std::max<LONG>(0, inner.Width()));
  block.layout->x = inner.left;
  block.layout->y = inner.top;
  for (const auto& e : block.layout->embedded) {
    PangoRectangle pos{};
    pango_layout_index_to_pos(block.layout->layout, e.index, &pos);
    const int x = inner.left + PANGO_PIXELS(pos.x), y = inner.top + PANGO_PIXELS(pos.y);
    ArrangeElement(*e.element, CRect(x, y, x + e.element->desired.cx, y + PANGO_PIXELS(pos.height)));
  }
}

void MoveText(ElementData& block, int dx, int dy) {
  if (!block.layout) return;
  block.layout->x += dx;
  block.layout->y += dy;
}

void RenderText(ElementData& block, DrawingState& state) {
  if (!block.layout || !state.cr) return;
  cairo_save(state.cr);
  cairo_rectangle(state.cr, block.final.left, block.final.top, block.final.Width(), block.final.Height());
  cairo_clip(state.cr);
  TextApplyPaint(*block.layout);
  cairo_move_to(state.cr, block.layout->x, block.layout->y);
  pango_cairo_show_layout(state.cr, block.layout->layout);
  cairo_restore(state.cr);
  for (const auto& e : block.layout->embedded) RenderElement(*e.element, state);
}

// Within the block's box (the clip it is drawn in), the lines' logical and
// ink extents with their paint applied, and a margin for the edge pixels
// of smoothed glyphs.
CRect TextFootprint(ElementData& block) {
  if (!block.layout) return CRect();
  constexpr int kMargin = 3;
  TextApplyPaint(*block.layout);
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(block.layout->layout, &ink, &logical);
  CRect drawn(ink.x, ink.y, ink.x + ink.width, ink.y + ink.height);
  const CRect lines(logical.x, logical.y, logical.x + logical.width, logical.y + logical.height);
  drawn.UnionRect(&drawn, &lines);
  if (drawn.IsRectEmpty()) return CRect();
  drawn.OffsetRect(block.layout->x, block.layout->y);
  drawn.InflateRect(kMargin, kMargin);
  CRect box;
  box.IntersectRect(&drawn, &block.final);
  return box;
}

CXTPMarkupInputElement* HitText(ElementData& block, POINT pt) {
  if (!block.layout) return nullptr;
  int index = 0, trailing = 0;
  const bool inside = pango_layout_xy_to_index(block.layout->layout, (pt.x - block.layout->x) * PANGO_SCALE,
                                               (pt.y - block.layout->y) * PANGO_SCALE, &index, &trailing);
  if (!inside) return nullptr;
  CXTPMarkupInputElement* found = nullptr;
  for (const auto& r : block.layout->ranges) {
    if (index >= r.start && index < r.end) found = r.element;
  }
  return found;
}

CString TextOf(const ElementData& block) {
  if (!block.layout) return CString();
  std::u16string text = plat::FromUtf8(pango_layout_get_text(block.layout->layout));
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\u2028') out += u'\n';
    else if (c != u'\uFFFC') out += c;
  }
  return CString(out.c_str());
}

}  // namespace plat::gdi::markup
