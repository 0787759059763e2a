#pragma once
// DEVMODEs of the layer's printers: the defaults of a printer, the safe
// reading and merging of a caller's record, and what a record means for
// the page (paper, orientation, resolution) and for the job (CUPS options).
#include <string>
#include <utility>
#include <vector>

#include "print/PrintDestinations.h"

namespace plat::gdi::print {

// What a DEVMODE asks of a page and a job, checked against the printer.
struct PageSettings {
  PaperSize paper;  // portrait
  bool landscape = false;
  int dpiX = 300, dpiY = 300;  // 72 to 600: a page raster of more is not made
  int copies = 1;
  bool color = true;
  short duplex = DMDUP_SIMPLEX;
};

DEVMODEW DefaultDevMode(const Destination& printer);
// A copy of the caller's record (its fields beyond dmSize zero). False with
// ERROR_INVALID_PARAMETER when dmSize is too small to be a DEVMODE or when
// dmSize and dmDriverExtra together claim more than the block holds whose
// address it is (GlobalHandle, GlobalSize): a block edited elsewhere or read
// back from settings may be short.
bool ReadDevMode(const DEVMODEW* given, DEVMODEW& copy);
// Whether a record of ours fits where the caller wants it (its block, when
// the address starts one, holds sizeof(DEVMODEW) bytes).
bool DevModeFits(const DEVMODEW* target);
// The fields the given record sets (dmFields), where their values are sound.
void MergeDevMode(DEVMODEW& base, const DEVMODEW& given);
PageSettings SettingsOf(const DEVMODEW& mode, const Destination& printer);
// Writes the settings into the record's fields.
void StoreSettings(const PageSettings& settings, DEVMODEW& mode);
std::vector<std::pair<std::string, std::string>> CupsOptionsOf(const PageSettings& settings);

}  // namespace plat::gdi::print
