// Font families found through fontconfig, their design metrics and font
// line heights through Pango, and string formats.
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "gdiplus/GdipShared.h"
#include "gdiplus/GdipText.h"
#include "win32/TextConv.h"

namespace Gdiplus {

namespace {

// Windows faces the system's defaults and users' files name, and the
// installed fonts that stand in for them.
struct FontStandIn {
  const char* face;
  const char* installed;
};
// Faces are in lower case because the FontFamily constructor compares them with a lowered name.
constexpr FontStandIn kFontStandIns[] = {
    {"tahoma", "DejaVu Sans"},          {"verdana", "DejaVu Sans"},
    {"arial", "Liberation Sans"},       {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
};

// fontconfig's configuration is loaded once and read from any thread.
std::mutex& FontConfigLock() {
  static std::mutex lock;
  return lock;
}

// The installed family of that name (fontconfig compares without case), as
// it is installed; empty when there is none. The configuration is loaded
// once, so each name's answer is looked up once: objects that make their
// fonts as they load (annotations) would otherwise list the fonts each time.
std::string FontInstalledFamily(const std::string& name) {
  // Covers both the fontconfig calls and the map of answers.
  std::lock_guard guard(FontConfigLock());
  static std::map<std::string, std::string> answers;
  if (const auto known = answers.find(name); known != answers.end()) return known->second;
  // The empty entry goes in before the search, so a missing family is remembered too, and one
  // installed later is not found while the process runs. The reference stays valid because map
  // nodes do not move.
  std::string& found = answers[name];
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont && found.empty(); ++i) {
      // A font lists every family name it has; take the one asked for.
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
        if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(name.c_str())) == 0) {
          // The string belongs to the font set, so it is copied before the set is destroyed.
          found = reinterpret_cast<const char*>(family);
          break;
        }
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// Lists the fonts afresh on each call, unlike the lookup above. The std::set merges repeated names
// and orders them by their UTF-8 bytes.
std::vector<std::u16string> FontInstalledFamilies() {
  std::lock_guard guard(FontConfigLock());
  std::set<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // Only the first name of each font is listed, so a family known by several names appears
      // once.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        names.insert(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::vector<std::u16string> out;
  for (const auto& n : names) out.push_back(plat::FromUtf8(n));
  return out;
}

std::string FontLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Converts a font size to pixels through inches: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels,
// and 300 document units are 96.
double FontEmPixels(REAL size, Unit unit, double dpi) {
  switch (unit) {
    case UnitPoint: return size * dpi / 72.0;
    case UnitInch: return size * dpi;
    case UnitDocument: return size * dpi / 300.0;
    case UnitMillimeter: return size * dpi / 25.4;
    default: return size;  // world, display and pixel units are pixels here
  }
}

}  // namespace

// The caller owns the description and frees it with pango_font_description_free.
PangoFontDescription* GdipFontDescription(const std::string& family, INT style, double size) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so Pango does not apply a resolution of its own to a size
  // already in pixels.
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  return desc;
}

// The caller owns the layout and releases it with g_object_unref; the layout keeps its own
// reference to the shared context.
PangoLayout* GdipNewLayout() {
  // One context per thread: Pango contexts are not shared between threads.
  struct ContextHolder {
    PangoContext* context = nullptr;
    ~ContextHolder() {
      if (context) g_object_unref(context);
    }
  };
  thread_local ContextHolder holder;
  if (!holder.context) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    holder.context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting, advances and metrics scale evenly with the size. MetricsOf needs this, as
    // it measures at a very large size and GetHeight scales the result down.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(holder.context, options);
    cairo_font_options_destroy(options);
    // Keeps fractional glyph positions instead of rounding them to whole pixels.
    pango_context_set_round_glyph_positions(holder.context, FALSE);
  }
  return pango_layout_new(holder.context);
}

// ---- collections ----

INT FontCollection::GetFamilyCount() const { return static_cast<INT>(FontInstalledFamilies().size()); }

// numFound receives the number of entries filled, not the number installed: asking for 5 of 40
// families gives 5, and asking for 0 gives 0 with Ok.
Status FontCollection::GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const {
  if (numSought < 0 || !numFound || (numSought > 0 && !gpfamilies)) return Fail(InvalidParameter);
  const auto names = FontInstalledFamilies();
  INT n = 0;
  for (; n < numSought && n < static_cast<INT>(names.size()); ++n) {
    gpfamilies[n] = FontFamily(names[static_cast<size_t>(n)].c_str());
  }
  *numFound = n;
  return Ok;
}

Status FontCollection::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status FontCollection::Fail(Status status) const { return m_lastStatus = status; }

// ---- families ----

FontFamily::FontFamily(const WCHAR* name, const FontCollection*) {
  if (!name) {
    Fail(InvalidParameter);
    return;
  }
  // m_name keeps the name as asked for, which GetFamilyName reports, while m_resolved holds the
  // installed family used for measuring.
  m_name = name;
  const std::string utf8 = plat::ToUtf8(m_name);
  m_resolved = utf8.empty() ? std::string() : FontInstalledFamily(utf8);
  if (m_resolved.empty()) {
    const std::string lower = FontLower(utf8);
    for (const auto& standIn : kFontStandIns) {
      if (lower == standIn.face) m_resolved = FontInstalledFamily(standIn.installed);
    }
  }
  if (m_resolved.empty()) Fail(FontFamilyNotFound);
}

FontFamily* FontFamily::Clone() const { return new FontFamily(*this); }

Status FontFamily::GetFamilyName(WCHAR name[32], LANGID) const {
  if (!name) return Fail(InvalidParameter);
  // 31 characters and the terminator fill the 32-element array; longer names are cut.
  const size_t n = std::min<size_t>(m_name.size(), 31);
  std::copy_n(m_name.data(), n, name);
  name[n] = 0;
  return Ok;
}

FontFamily::Metrics FontFamily::MetricsOf(INT style) const {
  Metrics m;
  if (m_resolved.empty()) return m;
  // Laid out at one pixel per design unit, Pango's metrics are the design
  // metrics themselves.
  PangoLayout* layout = GdipNewLayout();
  PangoContext* context = pango_layout_get_context(layout);
  // This size does not affect the result: the probe font is loaded only to learn its units per em,
  // which then become the size to measure at.
  PangoFontDescription* probe = GdipFontDescription(m_resolved, style, 16);
  PangoFont* font = pango_context_load_font(context, probe);
  pango_font_description_free(probe);
  if (font) {
    hb_font_t* hb = pango_font_get_hb_font(font);
    const unsigned upem = hb ? hb_face_get_upem(hb_font_get_face(hb)) : 2048;
    // The HarfBuzz font belongs to the Pango font, so upem has to be read before this release.
    g_object_unref(font);
    PangoFontDescription* desc = GdipFontDescription(m_resolved, style, upem);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
    pango_font_description_free(desc);
    // Pango units to whole design units, rounded to nearest and clamped to what a WORD holds: with
    // PANGO_SCALE at 1024, 1899820 becomes 1855.
    auto units = [](int v) { return static_cast<WORD>(std::clamp((v + PANGO_SCALE / 2) / PANGO_SCALE, 0, 65535)); };
    m.em = static_cast<WORD>(upem);
    m.ascent = units(pango_font_metrics_get_ascent(metrics));
    m.descent = units(pango_font_metrics_get_descent(metrics));
    m.spacing = units(pango_font_metrics_get_height(metrics));
    // Pango reports a height of 0 when the font gives none. Line spacing is then ascent plus
    // descent, so lines never overlap: 1901 and 483 give 2384.
    if (m.spacing < m.ascent + m.descent) m.spacing = static_cast<WORD>(m.ascent + m.descent);
    pango_font_metrics_unref(metrics);
  }
  g_object_unref(layout);
  return m;
}

// Nothing is cached: each of these getters measures the font again, so callers needing several
// values do better with one MetricsOf call.
WORD FontFamily::GetEmHeight(INT style) const { return MetricsOf(style).em; }
WORD FontFamily::GetCellAscent(INT style) const { return MetricsOf(style).ascent; }
WORD FontFamily::GetCellDescent(INT style) const { return MetricsOf(style).descent; }
WORD FontFamily::GetLineSpacing(INT style) const { return MetricsOf(style).spacing; }
Status FontFamily::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status FontFamily::Fail(Status status) const { return m_lastStatus = status; }

// ---- fonts ----

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : m_family(family ? *family : FontFamily()), m_size(emSize), m_style(style), m_unit(unit) {
  // The result is dropped on purpose: a missing family is reported through the font's own status,
  // by Check.
  m_family.GetLastStatus();
  if (!family) {
    Fail(InvalidParameter);
    return;
  }
  Check();
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection* fontCollection)
    : m_family(familyName, fontCollection), m_size(emSize), m_style(style), m_unit(unit) {
  m_family.GetLastStatus();
  Check();
}

// The size and unit are tested first, so a bad size on a missing family reports InvalidParameter.
// Neither failure stops construction; callers learn of it from GetLastStatus.
void Font::Check() {
  if (!GdipFinite({m_size}) || m_size <= 0 || m_unit == UnitDisplay) {
    Fail(InvalidParameter);
  } else if (!m_family.IsAvailable()) {
    Fail(FontFamilyNotFound);
  }
}

Font* Font::Clone() const { return new Font(*this); }

Status Font::GetFamily(FontFamily* family) const {
  if (!family) return Fail(InvalidParameter);
  *family = m_family;
  return Ok;
}

// Without a Graphics the height is worked out for 96 dpi.
REAL Font::GetHeight(const Graphics* graphics) const { return GetHeight(graphics ? graphics->GetDpiY() : 96.0f); }

REAL Font::GetHeight(REAL dpi) const {
  if (!m_family.IsAvailable() || !GdipFinite({dpi}) || dpi <= 0) {
    Fail(InvalidParameter);
    return 0;
  }
  // Underline and strikeout are masked off, as only bold and italic select a different font.
  const FontFamily::Metrics m = m_family.MetricsOf(m_style & FontStyleBoldItalic);
  // Metrics are left at their defaults when the font cannot be loaded; this keeps the division
  // below from dividing by zero.
  if (m.em == 0) return 0;
  // Scales design units to pixels: 12 points at 96 dpi are 16 pixels, and a spacing of 2384 on an
  // em of 2048 gives 16 * 2384 / 2048 = 18.625.
  return static_cast<REAL>(FontEmPixels(m_size, m_unit, dpi) * m.spacing / m.em);
}

Status Font::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status Font::Fail(Status status) const { return m_lastStatus = status; }

// ---- string formats ----

StringFormat::StringFormat(const StringFormat* format) : m_flags(0), m_language(0) {
  if (!format) {
    Fail(InvalidParameter);
    return;
  }
  *this = *format;
  // The assignment also copied the source's status, and an old error there is not one of this
  // object.
  m_lastStatus = Ok;
}

// Goes through the constructor above, so the copy starts with Ok whatever status this format
// holds.
StringFormat* StringFormat::Clone() const { return new StringFormat(this); }

Status StringFormat::SetFormatFlags(INT flags) {
  m_flags = flags;
  return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align) {
  // Catches integers cast to the enum; a rejected value leaves the current alignment in place.
  if (align < StringAlignmentNear || align > StringAlignmentFar) return Fail(InvalidParameter);
  m_alignment = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return Fail(InvalidParameter);
  m_lineAlignment = align;
  return Ok;
}

Status StringFormat::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status StringFormat::Fail(Status status) const { return m_lastStatus = status; }

}  // namespace Gdiplus
