/*
 * Turns paper numbers, PWG media names and short names into portrait sizes in tenths of a
 * millimetre, and sizes back into names for CUPS and for people. One constant table answers every
 * lookup. A name that is not in it is read for the dimensions it carries, and those are matched
 * against the table before the paper is left as DMPAPER_USER. Nothing is cached or changed, so
 * calls need no order or lock.
 */
#include "print/PrintPapers.h"

#include <cstdlib>
#include <cstring>

namespace plat::gdi::print {

namespace {

struct PrintPapersEntry {
  short paper;
  int width;   // tenths of a millimetre
  int length;
  const char* pwg;
  const char* shortName;
};

// Rows must be portrait: parsed sizes are turned so before they are compared with them.
// DefaultPaper also relies on the A4 and Letter rows being present.
constexpr PrintPapersEntry kPrintPapers[] = {
    {DMPAPER_A4, 2100, 2970, "iso_a4_210x297mm", "A4"},
    {DMPAPER_LETTER, 2159, 2794, "na_letter_8.5x11in", "Letter"},
    {DMPAPER_A5, 1480, 2100, "iso_a5_148x210mm", "A5"},
    {DMPAPER_A3, 2970, 4200, "iso_a3_297x420mm", "A3"},
    {DMPAPER_A6, 1050, 1480, "iso_a6_105x148mm", "A6"},
    {DMPAPER_LEGAL, 2159, 3556, "na_legal_8.5x14in", "Legal"},
    {DMPAPER_TABLOID, 2794, 4318, "na_ledger_11x17in", "Tabloid"},
    {DMPAPER_EXECUTIVE, 1842, 2667, "na_executive_7.25x10.5in", "Executive"},
    {DMPAPER_B4, 2570, 3640, "jis_b4_257x364mm", "B4 (JIS)"},
    {DMPAPER_B5, 1820, 2570, "jis_b5_182x257mm", "B5 (JIS)"},
};

// Folds ASCII letters only, so the result does not depend on the process's locale.
bool PrintPapersSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "210x297mm" or "8.5x11in" (the part after a PWG name's last "_"), in
// tenths of a millimetre.
bool PrintPapersParseSize(std::string_view text, int& width, int& length) {
  double scale = 0;
  if (text.size() > 2 && text.substr(text.size() - 2) == "mm") scale = 10.0;
  else if (text.size() > 2 && text.substr(text.size() - 2) == "in") scale = 254.0;
  else return false;
  const std::string body(text.substr(0, text.size() - 2));
  const size_t x = body.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= body.size()) return false;
  // Keeps signs, exponents and words such as "inf", which strtod would accept, out of the numbers.
  for (char c : body)
    if (!(c == 'x' || c == '.' || (c >= '0' && c <= '9'))) return false;
  const double w = std::strtod(body.c_str(), nullptr);
  const double l = std::strtod(body.c_str() + x + 1, nullptr);
  // Up to two metres: anything larger is no paper a page raster is made for.
  if (!(w > 0 && l > 0 && w * scale <= 20000 && l * scale <= 20000)) return false;
  // Rounds to the nearest tenth: "8.5x11in" gives 2159 by 2794.
  width = static_cast<int>(w * scale + 0.5);
  length = static_cast<int>(l * scale + 0.5);
  if (width > length) std::swap(width, length);
  // A tiny size can round to zero; after the swap, width is the smaller side, so testing it covers
  // both.
  return width > 0;
}

}  // namespace

std::optional<PaperSize> PaperOfNumber(short paper) {
  for (const auto& e : kPrintPapers)
    if (e.paper == paper) return PaperSize{e.paper, e.width, e.length};
  return std::nullopt;
}

std::optional<PaperSize> PaperOfName(std::string_view name) {
  for (const auto& e : kPrintPapers)
    if (PrintPapersSameText(name, e.pwg) || PrintPapersSameText(name, e.shortName))
      return PaperSize{e.paper, e.width, e.length};
  // "custom_215.9x279.4mm_215.9x279.4mm" is read from its last part as 2159 by 2794 and so becomes
  // Letter.
  const size_t last = name.rfind('_');
  if (last == std::string_view::npos) return std::nullopt;
  PaperSize size;
  if (!PrintPapersParseSize(name.substr(last + 1), size.width, size.length)) return std::nullopt;
  // A size the table has (within a tenth of a millimetre) is that paper.
  for (const auto& e : kPrintPapers)
    if (std::abs(e.width - size.width) <= 1 && std::abs(e.length - size.length) <= 1)
      return PaperSize{e.paper, e.width, e.length};
  return size;
}

std::string PwgNameOfPaper(const PaperSize& size) {
  // A number without a table row falls through to a custom name made from its size.
  if (size.paper != DMPAPER_USER)
    for (const auto& e : kPrintPapers)
      if (e.paper == size.paper) return e.pwg;
  // Integer arithmetic keeps the decimal sign a point in any locale: 1055 gives "105.5", 1000
  // gives "100".
  auto mm = [](int tenths) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) text += "." + std::to_string(tenths % 10);
    return text;
  };
  const std::string dims = mm(size.width) + "x" + mm(size.length) + "mm";
  return "custom_" + dims + "_" + dims;
}

std::u16string DisplayNameOfPaper(const PaperSize& size) {
  std::string text;
  for (const auto& e : kPrintPapers)
    if (size.paper != DMPAPER_USER && e.paper == size.paper) text = e.shortName;
  if (text.empty()) {
    auto mm = [](int tenths) {
      std::string t = std::to_string(tenths / 10);
      if (tenths % 10) t += "." + std::to_string(tenths % 10);
      return t;
    };
    text = mm(size.width) + " x " + mm(size.length) + " mm";
  }
  // The text is plain ASCII, so widening it byte by byte is enough.
  return std::u16string(text.begin(), text.end());
}

PaperSize DefaultPaper() {
  // The first variable that is set and not empty decides alone: LC_ALL "C" gives A4 even when LANG
  // is "en_US.UTF-8".
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const bool letter = std::strstr(value, "_US") || std::strstr(value, "_CA");
    return *PaperOfNumber(letter ? DMPAPER_LETTER : DMPAPER_A4);
  }
  return *PaperOfNumber(DMPAPER_A4);
}

}  // namespace plat::gdi::print
