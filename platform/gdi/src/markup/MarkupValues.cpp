// The markup's attribute values: colours, lengths, font sizes, thicknesses,
// grid lengths and points, each read whole or refused.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "markup/MarkupTree.h"
#include "win32/TextConv.h"

namespace plat::gdi::markup {

namespace {

// The value is 0xAARRGGBB, so Transparent is white with an alpha of zero, while the other entries
// are opaque.
struct ValuesNamedColor {
  const char16_t* name;
  uint32_t argb;
};

// The language's colour names that texts use, with their values.
constexpr ValuesNamedColor kValuesNamedColors[] = {
    {u"Transparent", 0x00FFFFFF}, {u"Black", 0xFF000000},     {u"White", 0xFFFFFFFF},
    {u"Red", 0xFFFF0000},         {u"Green", 0xFF008000},     {u"Blue", 0xFF0000FF},
    {u"Yellow", 0xFFFFFF00},      {u"Gray", 0xFF808080},      {u"DarkGray", 0xFFA9A9A9},
    {u"LightGray", 0xFFD3D3D3},   {u"Silver", 0xFFC0C0C0},    {u"Maroon", 0xFF800000},
    {u"Navy", 0xFF000080},        {u"Teal", 0xFF008080},      {u"Olive", 0xFF808000},
    {u"Purple", 0xFF800080},      {u"Orange", 0xFFFFA500},    {u"Cyan", 0xFF00FFFF},
    {u"Aqua", 0xFF00FFFF},        {u"Magenta", 0xFFFF00FF},   {u"Fuchsia", 0xFFFF00FF},
    {u"Lime", 0xFF00FF00},        {u"DarkBlue", 0xFF00008B},  {u"DarkRed", 0xFF8B0000},
    {u"DarkGreen", 0xFF006400},   {u"Brown", 0xFFA52A2A},     {u"Pink", 0xFFFFC0CB},
    {u"Gold", 0xFFFFD700},        {u"WhiteSmoke", 0xFFF5F5F5}, {u"Gainsboro", 0xFFDCDCDC},
    {u"SteelBlue", 0xFF4682B4},   {u"DimGray", 0xFF696969},   {u"LightBlue", 0xFFADD8E6},
    {u"LightYellow", 0xFFFFFFE0}, {u"Khaki", 0xFFF0E68C},     {u"Crimson", 0xFFDC143C},
};

// Only these four characters count as blank; a no-break space stays in the text and makes a number
// or a name fail to match.
bool ValuesBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The size test comes first because the subtraction would wrap for a text shorter than the suffix.
// Case is ignored, so "12PX" ends with "px".
bool ValuesEndsWith(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && SameNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The blank- or comma-separated numbers of the text.
bool ValuesNumberList(std::u16string_view text, double scale, std::vector<double>& out) {
  // Each pass skips a run of separators and reads the token from i up to j. A run counts as one
  // separator, so "4,,8" and "4, 8" both give 4 and 8.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (ValuesBlank(text[i]) || text[i] == u',')) ++i;
    size_t j = i;
    while (j < text.size() && !ValuesBlank(text[j]) && text[j] != u',') ++j;
    // Separators at the end leave an empty token here. Without this exit "4,8 " would be refused,
    // because an empty text is no number.
    if (j == i) break;
    double v = 0;
    // Tokens may carry "px" and are scaled one by one. "Auto" parses as a length but comes back as
    // NaN, which has no place in a list.
    if (!ParseLength(text.substr(i, j - i), scale, v) || std::isnan(v)) return false;
    out.push_back(v);
    i = j;
  }
  return !out.empty();
}

}  // namespace

// Folds only A to Z, so the result does not depend on the locale, and letters outside ASCII must
// match exactly.
bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

std::u16string_view TrimBlank(std::u16string_view text) {
  while (!text.empty() && ValuesBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && ValuesBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The value is written before the verdict is known, so callers may use it only when the result is
// true.
bool ParseNumber(std::u16string_view text, double& value) {
  text = TrimBlank(text);
  if (text.empty() || text.size() > 32) return false;
  std::string ascii;
  for (char16_t c : text) {
    // Filtering first keeps out what strtod would accept by itself, such as "inf", "nan" or
    // hexadecimal "0x10". What passes is ASCII, so the narrowing cast below loses nothing.
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    ascii += static_cast<char>(c);
  }
  char* end = nullptr;
  value = std::strtod(ascii.c_str(), &end);
  // The whole text must be consumed: "1-2" passes the filter but stops strtod after the 1. The
  // finite test refuses overflow such as "1e999".
  return end == ascii.c_str() + ascii.size() && std::isfinite(value);
}

bool ParseColor(std::u16string_view text, uint32_t& argb) {
  text = TrimBlank(text);
  if (!text.empty() && text.front() == u'#') {
    const std::u16string_view digits = text.substr(1);
    // Only the six- and eight-digit forms are taken; the colour passed in stays unchanged on
    // refusal.
    if (digits.size() != 6 && digits.size() != 8) return false;
    uint32_t v = 0;
    for (char16_t c : digits) {
      int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    // Six digits carry no alpha and become opaque: "#102030" gives 0xFF102030, while "#80102030"
    // keeps its 0x80.
    argb = digits.size() == 6 ? 0xFF000000 | v : v;
    return true;
  }
  for (const auto& named : kValuesNamedColors) {
    if (SameNoCase(text, named.name)) {
      argb = named.argb;
      return true;
    }
  }
  return false;
}

// A caller that cannot use an unset length has to test for NaN after success. Negative lengths
// pass; callers that need a lower bound check it themselves.
bool ParseLength(std::u16string_view text, double scale, double& value) {
  text = TrimBlank(text);
  if (SameNoCase(text, u"Auto")) {
    value = kUnset;
    return true;
  }
  // Blanks before the unit are harmless, since ParseNumber trims again: "10 px" at scale 1.5 gives
  // 15.
  if (ValuesEndsWith(text, u"px")) text.remove_suffix(2);
  if (!ParseNumber(text, value)) return false;
  value *= scale;
  return true;
}

bool ParseFontSize(std::u16string_view text, double scale, double& pixels) {
  text = TrimBlank(text);
  double factor = 1;
  if (ValuesEndsWith(text, u"pt")) {
    text.remove_suffix(2);
    // A point is 1/72 inch and a pixel 1/96 inch, so "12pt" is 16 pixels, and 24 at scale 1.5.
    factor = 96.0 / 72.0;
  } else if (ValuesEndsWith(text, u"px")) {
    text.remove_suffix(2);
  }
  // The range applies to the number as written, before the unit factor and the scale.
  if (!ParseNumber(text, pixels) || pixels <= 0 || pixels > 10000) return false;
  pixels *= factor * scale;
  return true;
}

bool ParseThickness(std::u16string_view text, double scale, Thickness& value) {
  std::vector<double> n;
  if (!ValuesNumberList(text, scale, n)) return false;
  // Two numbers are horizontal then vertical: "4,8" gives left 4, top 8, right 4, bottom 8. Four
  // run left, top, right, bottom; any other count is refused.
  switch (n.size()) {
    case 1: value = {n[0], n[0], n[0], n[0]}; return true;
    case 2: value = {n[0], n[1], n[0], n[1]}; return true;
    case 4: value = {n[0], n[1], n[2], n[3]}; return true;
    default: return false;
  }
}

bool ParseGridLength(std::u16string_view text, double scale, GridLength& value) {
  text = TrimBlank(text);
  if (SameNoCase(text, u"Auto")) {
    value = {GridLength::Unit::Auto, 0};
    return true;
  }
  if (!text.empty() && text.back() == u'*') {
    text.remove_suffix(1);
    // A bare "*" weighs 1 and "2*" weighs 2. The weight is a share and not a length, so it is not
    // scaled; zero is allowed.
    double weight = 1;
    if (!text.empty() && (!ParseNumber(text, weight) || weight < 0)) return false;
    value = {GridLength::Unit::Star, weight};
    return true;
  }
  double pixels = 0;
  if (!ParseLength(text, scale, pixels) || std::isnan(pixels) || pixels < 0) return false;
  value = {GridLength::Unit::Pixel, pixels};
  return true;
}

bool ParsePoint(std::u16string_view text, double& x, double& y) {
  std::vector<double> n;
  // Scale 1 keeps the coordinates as written. x and y are set only when there are exactly two
  // numbers.
  if (!ValuesNumberList(text, 1, n) || n.size() != 2) return false;
  x = n[0];
  y = n[1];
  return true;
}

}  // namespace plat::gdi::markup
