#pragma once
// Papers: the DMPAPER_ numbers the system knows, their PWG media names (as
// CUPS names media) and sizes, and the sizes PWG names carry in themselves.
#include <optional>
#include <string>
#include <string_view>

#include "gdi/WinSpool.h"

namespace plat::gdi::print {

// A paper in tenths of a millimetre, portrait (width <= length).
struct PaperSize {
  short paper = DMPAPER_USER;  // DMPAPER_USER for a size without a number
  int width = 0;
  int length = 0;
};

// The size of a DMPAPER_ number the table knows.
std::optional<PaperSize> PaperOfNumber(short paper);
// A PWG media name ("iso_a4_210x297mm", "na_letter_8.5x11in", also
// "custom_100x150mm_100x150mm") or a short name ("A4", "letter"): the
// table's number where the size is one of its papers, else DMPAPER_USER.
std::optional<PaperSize> PaperOfName(std::string_view name);
// The PWG name CUPS takes for a paper.
std::string PwgNameOfPaper(const PaperSize& size);
// The name a person reads ("A4", "Letter", "100 x 150 mm").
std::u16string DisplayNameOfPaper(const PaperSize& size);
// The paper of a locale without one configured: Letter in the United States
// and Canada (by LC_PAPER, LC_ALL or LANG), else A4.
PaperSize DefaultPaper();

}  // namespace plat::gdi::print
