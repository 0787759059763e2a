// DirectWrite's factory, text formats and layouts over Pango, and their
// drawing on a context's Cairo target.
#include <pango/pangocairo.h>

#include <algorithm>
#include <list>
#include <string>

#include "d2d/D2DObjects.h"
#include "gdi/DWrite.h"
#include "gdi/GdiPlus.h"
#include "gdiplus/GdipText.h"
#include "win32/TextConv.h"

namespace plat::gdi::d2d {

namespace {

// What a format holds; a layout takes a copy of its format's.
struct TextStyle {
  // The name of an installed family, which may differ from the one asked for.
  std::string family;
  // Gdiplus font style flags, bold and italic combined.
  INT style = 0;
  FLOAT size = 0;
  DWRITE_TEXT_ALIGNMENT alignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  DWRITE_PARAGRAPH_ALIGNMENT paragraph = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
};

// The interface is a virtual base because TextLayoutObject also has it through IDWriteTextLayout;
// sharing one base lets the methods here serve both.
class TextFormatObject : public virtual IDWriteTextFormat {
 public:
  explicit TextFormatObject(TextStyle style) : m_s(std::move(style)) {}
  const TextStyle& Style() const { return m_s; }
  HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) override {
    // Leading, trailing and centred only; justified text lies beyond the range and is refused.
    if (alignment < DWRITE_TEXT_ALIGNMENT_LEADING || alignment > DWRITE_TEXT_ALIGNMENT_CENTER) return E_INVALIDARG;
    m_s.alignment = alignment;
    return S_OK;
  }
  HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) override {
    if (alignment < DWRITE_PARAGRAPH_ALIGNMENT_NEAR || alignment > DWRITE_PARAGRAPH_ALIGNMENT_CENTER)
      return E_INVALIDARG;
    m_s.paragraph = alignment;
    return S_OK;
  }
  DWRITE_TEXT_ALIGNMENT GetTextAlignment() override { return m_s.alignment; }
  DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() override { return m_s.paragraph; }
  FLOAT GetFontSize() override { return m_s.size; }

  // A Pango layout of the text wrapped at the width (0: no wrapping); the caller unrefs it.
  PangoLayout* Layout(const WCHAR* text, UINT32 length, double width) const {
    PangoLayout* layout = Gdiplus::GdipNewLayout();
    PangoFontDescription* desc = Gdiplus::GdipFontDescription(m_s.family, m_s.style, m_s.size);
    pango_layout_set_font_description(layout, desc);
    // Pango has copied the description, so ours can go at once.
    pango_font_description_free(desc);
    const std::string utf8 = plat::ToUtf8(std::u16string_view(text, length));
    // Pango counts bytes of UTF-8, not UTF-16 units: a single "é" has length 1 coming in and 2
    // here.
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    if (width > 0) {
      // Pango measures in units of 1/1024, so a width of 100 becomes 102400. Without this call a
      // layout does not wrap.
      pango_layout_set_width(layout, int(width * PANGO_SCALE));
      // Breaks between words, and inside a word only when it is too long for a line by itself.
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, m_s.alignment == DWRITE_TEXT_ALIGNMENT_CENTER     ? PANGO_ALIGN_CENTER
                                       : m_s.alignment == DWRITE_TEXT_ALIGNMENT_TRAILING ? PANGO_ALIGN_RIGHT
                                                                                         : PANGO_ALIGN_LEFT);
    return layout;
  }

  // The layout placed in the box: where its top-left corner goes.
  D2D1_POINT_2F Place(PangoLayout* layout, const D2D1_RECT_F& box) const {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    const double height = double(logical.height) / PANGO_SCALE;
    const double room = box.bottom - box.top;
    double y = box.top;
    // In a box from 10 to 110, text 40 high starts at 40 when centred, at 70 when far and at 10
    // when near. Text higher than the box gives a negative offset and sticks out above it.
    if (m_s.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) y += (room - height) / 2;
    if (m_s.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_FAR) y += room - height;
    return {box.left, FLOAT(y)};
  }

 private:
  TextStyle m_s;
};

// The layouts drawn last on this thread, by style, text and width: a window
// that paints the same words at every frame ("Loading" on each cell of a
// grid) shapes them once. Pango layouts belong to the thread's context
// (GdipNewLayout), hence one list per thread; a layout lays itself out
// again when its context's fonts change.
class LayoutCache {
 public:
  ~LayoutCache() {
    for (Entry& entry : m_entries) g_object_unref(entry.layout);
  }
  // The layout of the text in the format at the width, kept by the cache.
  PangoLayout* Get(const TextFormatObject& format, const WCHAR* text, UINT32 length, double width) {
    const TextStyle& style = format.Style();
    const std::u16string_view words(text, length);
    for (auto at = m_entries.begin(); at != m_entries.end(); ++at) {
      // The paragraph alignment is left out of the comparison on purpose, because it changes where
      // a layout is placed and not the layout; formats that differ only in it share an entry.
      if (at->width != width || at->text != words || at->style.size != style.size || at->style.style != style.style ||
          at->style.alignment != style.alignment || at->style.family != style.family)
        continue;
      // Keeps the list in order of last use. Splicing moves the node without copying the entry or
      // touching its layout.
      if (at != m_entries.begin()) m_entries.splice(m_entries.begin(), m_entries, at);
      return m_entries.front().layout;
    }
    // The last entry is the one unused for longest; its reference is given up before the entry
    // goes, as Entry has no destructor of its own to do it.
    if (m_entries.size() >= kKept) {
      g_object_unref(m_entries.back().layout);
      m_entries.pop_back();
    }
    // The text is copied, since the caller's buffer need not outlive the call; the entry takes
    // over the reference that Layout returns.
    m_entries.push_front(Entry{style, std::u16string(words), width, format.Layout(text, length, width)});
    return m_entries.front().layout;
  }

 private:
  static constexpr size_t kKept = 32;
  struct Entry {
    TextStyle style;
    std::u16string text;
    double width;
    PangoLayout* layout;
  };
  std::list<Entry> m_entries;
};

PangoLayout* CachedLayout(const TextFormatObject& format, const WCHAR* text, UINT32 length, double width) {
  thread_local LayoutCache cache;
  return cache.Get(format, text, length, width);
}

// A format with its own text and box. The style is copied at creation, so later changes to the
// source format do not reach it, while the inherited setters change this layout alone.
class TextLayoutObject final : public IDWriteTextLayout, public TextFormatObject {
 public:
  TextLayoutObject(const TextFormatObject& format, std::u16string text, FLOAT width, FLOAT height)
      : TextFormatObject(format.Style()), m_text(std::move(text)), m_width(width), m_height(height) {}
  HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics) override {
    if (!metrics) return E_INVALIDARG;
    // A layout of its own, not a cached one, so that measuring pushes no drawn text out of the
    // cache; it is released below.
    PangoLayout* layout = Layout(m_text.data(), UINT32(m_text.size()), m_width);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    // With the box at the origin, the y found is the distance from the layout box's top.
    const D2D1_POINT_2F at = Place(layout, {0, 0, m_width, m_height});
    *metrics = {};
    // Pango's x includes the alignment: text 50 wide centred in a width of 200 has left = 75.
    metrics->left = FLOAT(double(logical.x) / PANGO_SCALE);
    metrics->top = at.y;
    metrics->width = metrics->widthIncludingTrailingWhitespace = FLOAT(double(logical.width) / PANGO_SCALE);
    metrics->height = FLOAT(double(logical.height) / PANGO_SCALE);
    metrics->layoutWidth = m_width;
    metrics->layoutHeight = m_height;
    metrics->lineCount = UINT32(pango_layout_get_line_count(layout));
    g_object_unref(layout);
    return S_OK;
  }
  void Draw(cairo_t* cr, D2D1_POINT_2F origin) const {
    PangoLayout* layout = CachedLayout(*this, m_text.data(), UINT32(m_text.size()), m_width);
    // The box only places the text; nothing here cuts off what runs over it.
    const D2D1_POINT_2F at = Place(layout, {origin.x, origin.y, origin.x + m_width, origin.y + m_height});
    cairo_move_to(cr, at.x, at.y);
    pango_cairo_show_layout(cr, layout);
  }

 private:
  std::u16string m_text;
  FLOAT m_width, m_height;
};

class TextFactoryObject final : public IDWriteFactory {
 public:
  HRESULT CreateTextFormat(const WCHAR* family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                           DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH, FLOAT size, const WCHAR*,
                           IDWriteTextFormat** format) override {
    if (!format) return E_INVALIDARG;
    *format = nullptr;
    // Only the system's own fonts are served, so a collection is refused. Writing the test as
    // !(size > 0) refuses a NaN as well as zero and negative sizes.
    if (!family || collection || !(size > 0)) return E_INVALIDARG;
    std::string installed = Gdiplus::FontFamily(family).InstalledName();
    // An unknown family falls back to this one instead of failing the call.
    if (installed.empty()) installed = Gdiplus::FontFamily(u"DejaVu Sans").InstalledName();
    // Weights become plain or bold, with the border at 600: 500 is plain, 600 is bold. Oblique is
    // treated as italic.
    const INT flags = (weight >= 600 ? Gdiplus::FontStyleBold : 0) |
                      (style != DWRITE_FONT_STYLE_NORMAL ? Gdiplus::FontStyleItalic : 0);
    auto* object = new TextFormatObject(TextStyle{installed, flags, size});
    object->AddRef();
    *format = object;
    return S_OK;
  }
  HRESULT CreateTextLayout(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, FLOAT maxWidth,
                           FLOAT maxHeight, IDWriteTextLayout** layout) override {
    if (!layout) return E_INVALIDARG;
    *layout = nullptr;
    // A text layout passes this cast too and can serve as the format of another; null or a foreign
    // format is refused.
    auto* own = dynamic_cast<TextFormatObject*>(format);
    if (!string || !own) return E_INVALIDARG;
    // Negative sides become 0, and a width of 0 means that lines are not wrapped.
    auto* object = new TextLayoutObject(*own, std::u16string(string, length), std::max(0.0f, maxWidth),
                                        std::max(0.0f, maxHeight));
    static_cast<IDWriteTextLayout*>(object)->AddRef();
    *layout = object;
    return S_OK;
  }
};

}  // namespace

void DrawFormattedText(cairo_t* cr, const WCHAR* text, UINT32 length, IDWriteTextFormat* format,
                       const D2D1_RECT_F& rect) {
  auto* own = dynamic_cast<TextFormatObject*>(format);
  if (!own) return;
  // A rectangle of no or negative width gives unwrapped text. The layout belongs to the cache, so
  // it is not released here.
  PangoLayout* layout = CachedLayout(*own, text, length, rect.right - rect.left);
  const D2D1_POINT_2F at = own->Place(layout, rect);
  cairo_move_to(cr, at.x, at.y);
  pango_cairo_show_layout(cr, layout);
}

void DrawLaidOutText(cairo_t* cr, D2D1_POINT_2F origin, IDWriteTextLayout* layout) {
  // A null layout, or one of another implementation, draws nothing.
  if (auto* own = dynamic_cast<TextLayoutObject*>(layout)) own->Draw(cr, origin);
}

}  // namespace plat::gdi::d2d

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, IDWriteFactory** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  if (type != DWRITE_FACTORY_TYPE_SHARED && type != DWRITE_FACTORY_TYPE_ISOLATED) return E_INVALIDARG;
  if (type == DWRITE_FACTORY_TYPE_SHARED) {
    // Held for the process: never released, as the system's shared one.
    static IDWriteFactory* shared = [] {
      auto* object = new plat::gdi::d2d::TextFactoryObject;
      // The static pointer's own reference, which keeps the count above zero when every caller has
      // released theirs.
      object->AddRef();
      return object;
    }();
    // The caller's reference, added at each call including the first.
    shared->AddRef();
    *factory = shared;
    return S_OK;
  }
  // An isolated factory is a new object at each call, owned by the caller alone.
  auto* object = new plat::gdi::d2d::TextFactoryObject;
  object->AddRef();
  *factory = object;
  return S_OK;
}
