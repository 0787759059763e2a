#pragma once
// The printers of the layer: the CUPS server's destinations and the file
// printers, as one list with what DEVMODEs, printer DCs and the settings
// dialog need of each.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "print/PrintPapers.h"

namespace plat::gdi::print {

// Margins of a paper in tenths of a millimetre, portrait.
struct PaperMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Destination {
  std::u16string name;
  bool isFile = false;
  std::string folder;  // a file printer's folder (POSIX)
  std::string queue;   // a CUPS destination's name
  bool isDefault = false;
  bool network = false;  // a connection (a queue of another server)
  bool shared = false;
  std::u16string server;  // "\\host" for a connection, else empty
  std::u16string driver, port, comment, location;
  DWORD status = 0;  // PRINTER_STATUS_ bits
  std::vector<PaperSize> papers;  // offered, the default among them
  std::vector<PaperMargins> margins;  // of each paper offered, when the printer tells them
  PaperSize paper;                // the default
  int dpiX = 300, dpiY = 300;
  int copies = 1;
  bool landscape = false;
  bool colorOffered = true, color = true;
  bool duplexOffered = false;
  short duplex = DMDUP_SIMPLEX;
};

struct DestinationList {
  std::vector<Destination> printers;  // CUPS ones first, in the server's order
  bool timedOut = false;              // the CUPS server did not answer in time
};

DestinationList ListDestinations();
// The printer of that name (names compare without regard to case), with
// the details of a CUPS queue (CupsAddDetails); none:
// nullopt with ERROR_INVALID_PRINTER_NAME (ERROR_TIMEOUT when the server did not answer).
std::optional<Destination> FindDestination(std::u16string_view name);

// The file printers of a list as ORVIDA_FILE_PRINTERS gives it; entries
// without a name or folder, or with a paper not known, are left out.
std::vector<Destination> ParseFilePrinters(std::u16string_view list);

// ---- the CUPS side (CupsPrinters.cpp) ----
std::vector<Destination> CupsDestinations(bool& timedOut);
// What a listing does not tell of a queue: the papers it offers with their
// margins, its default paper and resolution, whether it prints in colour
// and on both sides (one request more; left as it was when that fails).
void CupsAddDetails(Destination& printer);
// Sends the PDF file to the queue as one job with the options (name, value);
// 0 or the system error (ERROR_TIMEOUT, ERROR_INVALID_PRINTER_NAME, ERROR_WRITE_FAULT ...).
DWORD CupsSubmit(const std::string& queue, const std::string& pdfPath, const std::string& title,
                 const std::vector<std::pair<std::string, std::string>>& options);

}  // namespace plat::gdi::print
