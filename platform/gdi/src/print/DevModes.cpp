/*
 * Turns a printer's properties and a caller's DEVMODEW into checked page settings, and those into
 * CUPS job options. A caller's record goes through ReadDevMode first, because MergeDevMode and
 * SettingsOf take a full-size structure by reference and read it without a size check. SettingsOf
 * then lays the record over the printer's defaults and limits the outcome to what the printer
 * offers. CupsOptionsOf takes the settings from there to the job. No state is shared between calls
 * apart from the last error.
 */
#include "print/DevModes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "win32/GlobalMemory.h"
#include "win32/WinError.h"

namespace plat::gdi::print {

namespace {

// A record must reach through dmFields to count as one: without that mask MergeDevMode could not
// tell which other fields are set.
constexpr size_t kDevModesLeast = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Each axis is limited by itself, so 1200x600 becomes 600x600 and 0 becomes 72.
int DevModesClampDpi(int dpi) { return std::clamp(dpi, 72, 600); }

}  // namespace

// The bits are added to dmFields, so those of fields not written here stay set. The casts to short
// rely on limited input, such as at most 999 copies and 600 dpi from DefaultDevMode.
void StoreSettings(const PageSettings& settings, DEVMODEW& mode) {
  mode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                   DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_DUPLEX;
  mode.dmOrientation = settings.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  mode.dmPaperSize = settings.paper.paper;
  mode.dmPaperWidth = static_cast<short>(settings.paper.width);
  mode.dmPaperLength = static_cast<short>(settings.paper.length);
  mode.dmScale = 100;
  mode.dmCopies = static_cast<short>(settings.copies);
  mode.dmPrintQuality = static_cast<short>(settings.dpiX);
  mode.dmYResolution = static_cast<short>(settings.dpiY);
  mode.dmColor = settings.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  mode.dmDuplex = settings.duplex;
}

DEVMODEW DefaultDevMode(const Destination& printer) {
  DEVMODEW mode{};
  // A longer name is cut to leave room for the closing zero, which comes from the zeroed record.
  const size_t n = std::min<size_t>(printer.name.size(), CCHDEVICENAME - 1);
  std::memcpy(mode.dmDeviceName, printer.name.data(), n * sizeof(char16_t));
  mode.dmSpecVersion = DM_SPECVERSION;
  mode.dmSize = sizeof(DEVMODEW);
  PageSettings settings;
  settings.paper = printer.paper;
  settings.landscape = printer.landscape;
  settings.dpiX = DevModesClampDpi(printer.dpiX);
  settings.dpiY = DevModesClampDpi(printer.dpiY);
  // The upper limit is the one MergeDevMode uses and keeps the count within a short.
  settings.copies = std::clamp(printer.copies, 1, 999);
  settings.color = printer.colorOffered && printer.color;
  settings.duplex = printer.duplexOffered ? printer.duplex : DMDUP_SIMPLEX;
  StoreSettings(settings, mode);
  return mode;
}

bool ReadDevMode(const DEVMODEW* given, DEVMODEW& copy) {
  if (!given) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // An address that starts no global block has no known size, so only the check of dmSize can
  // refuse it. With a block of 256 bytes, a dmSize of 200 and a dmDriverExtra of 100 are refused,
  // as they need 300.
  size_t available = std::numeric_limits<size_t>::max();
  if (HGLOBAL block = GlobalHandle(given)) available = GlobalSize(block);
  // dmSize and dmDriverExtra are read only once the block is known to hold them.
  if (available < kDevModesLeast || given->dmSize < kDevModesLeast ||
      size_t(given->dmSize) + given->dmDriverExtra > available) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  copy = DEVMODEW{};
  std::memcpy(&copy, given, std::min<size_t>(given->dmSize, sizeof(DEVMODEW)));
  // The copy is a full record without driver data, whatever sizes the caller's had.
  copy.dmSize = sizeof(DEVMODEW);
  copy.dmDriverExtra = 0;
  // The caller's arrays may be filled to the end, so both names are closed by force.
  copy.dmDeviceName[CCHDEVICENAME - 1] = 0;
  copy.dmFormName[CCHFORMNAME - 1] = 0;
  return true;
}

bool DevModeFits(const DEVMODEW* target) {
  if (!target) return false;
  HGLOBAL block = GlobalHandle(target);
  return !block || GlobalSize(block) >= sizeof(DEVMODEW);
}

// A field that is not flagged or holds an unusable value leaves the base as it was; nothing is
// reported to the caller.
void MergeDevMode(DEVMODEW& base, const DEVMODEW& given) {
  const DWORD f = given.dmFields;
  if ((f & DM_ORIENTATION) && (given.dmOrientation == DMORIENT_PORTRAIT || given.dmOrientation == DMORIENT_LANDSCAPE))
    base.dmOrientation = given.dmOrientation;
  // A paper number outranks the measures: a record with DMPAPER_A4 and a length and width of its
  // own gets plain A4. An unknown number changes nothing, even if measures come with it.
  if (f & DM_PAPERSIZE) {
    if (given.dmPaperSize == DMPAPER_USER) {
      // A paper of its own needs its size too.
      if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && given.dmPaperLength > 0 && given.dmPaperWidth > 0) {
        base.dmPaperSize = DMPAPER_USER;
        base.dmPaperLength = given.dmPaperLength;
        base.dmPaperWidth = given.dmPaperWidth;
      }
    } else if (auto paper = PaperOfNumber(given.dmPaperSize)) {
      base.dmPaperSize = paper->paper;
      base.dmPaperWidth = static_cast<short>(paper->width);
      base.dmPaperLength = static_cast<short>(paper->length);
    }
  } else if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && given.dmPaperLength > 0 && given.dmPaperWidth > 0) {
    // Measures without a number make a custom paper, but only as a pair; a length alone is
    // ignored.
    base.dmPaperSize = DMPAPER_USER;
    base.dmPaperLength = given.dmPaperLength;
    base.dmPaperWidth = given.dmPaperWidth;
  }
  if ((f & DM_COPIES) && given.dmCopies >= 1) base.dmCopies = std::min<short>(given.dmCopies, 999);
  // The quality sets both axes, so it must come before dmYResolution: 600 alone gives 600x600,
  // with a dmYResolution of 300 it gives 600x300. Negative values, the DMRES_ grades, are passed
  // over.
  if ((f & DM_PRINTQUALITY) && given.dmPrintQuality > 0) {
    base.dmPrintQuality = given.dmPrintQuality;
    base.dmYResolution = given.dmPrintQuality;
  }
  if ((f & DM_YRESOLUTION) && given.dmYResolution > 0) base.dmYResolution = given.dmYResolution;
  if ((f & DM_COLOR) && (given.dmColor == DMCOLOR_COLOR || given.dmColor == DMCOLOR_MONOCHROME))
    base.dmColor = given.dmColor;
  if ((f & DM_DUPLEX) && given.dmDuplex >= DMDUP_SIMPLEX && given.dmDuplex <= DMDUP_HORIZONTAL)
    base.dmDuplex = given.dmDuplex;
  // The name is only carried along; the choice of paper does not look at it.
  if ((f & DM_FORMNAME)) std::memcpy(base.dmFormName, given.dmFormName, sizeof base.dmFormName);
}

PageSettings SettingsOf(const DEVMODEW& mode, const Destination& printer) {
  DEVMODEW merged = DefaultDevMode(printer);
  MergeDevMode(merged, mode);
  PageSettings s;
  if (merged.dmPaperSize == DMPAPER_USER) {
    s.paper.paper = DMPAPER_USER;
    // PaperSize is kept upright, so a custom 2970 by 2100 becomes 2100 wide and 2970 long. Only
    // dmOrientation decides on landscape.
    s.paper.width = std::min(merged.dmPaperWidth, merged.dmPaperLength);
    s.paper.length = std::max(merged.dmPaperWidth, merged.dmPaperLength);
  } else {
    s.paper = *PaperOfNumber(merged.dmPaperSize);
  }
  s.landscape = merged.dmOrientation == DMORIENT_LANDSCAPE;
  s.dpiX = DevModesClampDpi(merged.dmPrintQuality);
  s.dpiY = DevModesClampDpi(merged.dmYResolution > 0 ? merged.dmYResolution : merged.dmPrintQuality);
  s.copies = merged.dmCopies;
  // Colour or duplex the printer does not offer is dropped without an error.
  s.color = printer.colorOffered && merged.dmColor == DMCOLOR_COLOR;
  s.duplex = printer.duplexOffered ? merged.dmDuplex : DMDUP_SIMPLEX;
  return s;
}

std::vector<std::pair<std::string, std::string>> CupsOptionsOf(const PageSettings& s) {
  std::vector<std::pair<std::string, std::string>> options;
  options.emplace_back("media", PwgNameOfPaper(s.paper));
  // IPP numbers the orientations: 3 is portrait, 4 is landscape.
  options.emplace_back("orientation-requested", s.landscape ? "4" : "3");
  options.emplace_back("copies", std::to_string(s.copies));
  options.emplace_back("print-color-mode", s.color ? "color" : "monochrome");
  options.emplace_back("sides", s.duplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                                : s.duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                               : "one-sided");
  // Equal axes give "300dpi", unequal ones "600x300dpi", the two forms CupsResolutionOf reads.
  options.emplace_back("printer-resolution", s.dpiX == s.dpiY ? std::to_string(s.dpiX) + "dpi"
                                                              : std::to_string(s.dpiX) + "x" +
                                                                    std::to_string(s.dpiY) + "dpi");
  return options;
}

}  // namespace plat::gdi::print
