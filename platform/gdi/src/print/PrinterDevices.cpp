// Printer DCs: the page geometry of a printer's settings, pages drawn on a
// raster of the printable area and put onto PDF pages of the paper's size,
// and the document handed to the printer at its end.
#include "print/PrinterDevices.h"

#include <cairo-pdf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::gdi::print {

namespace {

// Shared by all devices of the process; StartDoc increments it before use, so the first job is
// number 1.
std::atomic<int> g_printerJobs{0};

// The faults of FailPrintCall: per kind the call that fails and
// the calls counted since it was set.
struct PrinterDevicesFault {
  std::atomic<int> failing{0};
  std::atomic<int> calls{0};
};
// Indexed by the PrintCall value; StartPage, EndPage and EndDoc each ask for their own entry.
PrinterDevicesFault g_printerFaults[3];

// Fails exactly one call: with failing at 2 the first call counts to 1 and passes, the second
// matches, and later ones count past it. While failing is 0 nothing is counted.
bool PrinterDevicesFaulted(plat::gdi::PrintCall call) {
  PrinterDevicesFault& fault = g_printerFaults[static_cast<int>(call)];
  const int failing = fault.failing.load();
  return failing > 0 && ++fault.calls == failing;
}

// An inch is 254 tenths of a millimetre: A4's 2100 by 2970 at 300 dpi becomes 2480 by 3508 pixels.
int PrinterDevicesPixels(int tenthsMm, int dpi) {
  return static_cast<int>(std::lround(tenthsMm * static_cast<double>(dpi) / 254.0));
}

// The stream callback of the PDF surface, also used by PrinterDevicesCopy. The closure points at
// the descriptor rather than holding its value, so once DiscardLocked sets m_fd to -1 any later
// write of the surface fails here.
cairo_status_t PrinterDevicesWrite(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<int*>(closure);
  if (fd < 0) return CAIRO_STATUS_WRITE_ERROR;
  // write may take only part of the data or be interrupted by a signal, so it is repeated until
  // everything is out.
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= static_cast<unsigned>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// The whole file copied into a descriptor the caller opened (and closes).
bool PrinterDevicesCopy(const std::string& from, int to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error and the end of the file both leave the loop, but only the error makes the copy
    // fail.
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = PrinterDevicesWrite(&to, reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned>(n)) ==
         CAIRO_STATUS_SUCCESS;
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

// The document's name as a file name: no slashes, control characters or
// leading dots; "document" when nothing is left.
std::string PrinterDevicesFileName(const std::string& title) {
  std::string name;
  // Works on bytes; those of 0x80 and above pass unchanged, which keeps UTF-8 text whole. "../a/b"
  // loses its two leading dots and becomes "_a_b".
  for (unsigned char c : title) {
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) c = '_';
    if (name.empty() && (c == '.' || c == ' ')) continue;
    name += static_cast<char>(c);
  }
  // Cut at a character's start, within the usual 255 bytes of a name.
  if (name.size() > 200) name = plat::CutUtf8(name, 200);
  return name.empty() ? "document" : name;
}

// The paper is white: GDI's white, with the alpha byte GDI draws with.
void PrinterDevicesWhiten(Bitmap& page) {
  // The pixels are written behind cairo's back: the flush finishes cairo's pending drawing first,
  // and the mark afterwards tells it that the memory changed. Rows are filled one at a time
  // because a row may be longer in memory than its visible pixels.
  std::lock_guard pixels(page.pixels);
  cairo_surface_flush(page.surface);
  const uint32_t white = PixelOfColor(COLORREF(0xFFFFFF));
  for (int y = 0; y < page.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(page.Row(y));
    std::fill(row, row + page.width, white);
  }
  cairo_surface_mark_dirty(page.surface);
}

}  // namespace

// A document still open when the device goes is thrown away, not printed.
PrinterDevice::~PrinterDevice() {
  std::lock_guard guard(m_lock);
  DiscardLocked();
}

int PrinterDevice::Caps(int index) const {
  switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return printWidth;
    case VERTRES: return printHeight;
    // Millimetres are worked out from the pixels of the printable area: 2480 pixels at 300 dpi
    // give 210.
    case HORZSIZE: return static_cast<int>(std::lround(printWidth * 25.4 / settings.dpiX));
    case VERTSIZE: return static_cast<int>(std::lround(printHeight * 25.4 / settings.dpiY));
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: return settings.dpiX;
    case LOGPIXELSY: return settings.dpiY;
    case PHYSICALWIDTH: return paperWidth;
    case PHYSICALHEIGHT: return paperHeight;
    case PHYSICALOFFSETX: return offsetX;
    case PHYSICALOFFSETY: return offsetY;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

// Returns the device to the state without a document, whatever stage it had reached, so failed
// starts, aborts and normal ends share it. The caller holds m_lock; the destination is never
// touched, only the temporary file.
void PrinterDevice::DiscardLocked() {
  // The file goes first: what the surface would still write of a document
  // thrown away fails at once instead of going to disk.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_pdf) {
    cairo_surface_destroy(m_pdf);
    m_pdf = nullptr;
  }
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  m_output.clear();
  m_inPage = false;
  m_job = 0;
}

int PrinterDevice::StartDoc(const DOCINFOW* info) {
  std::lock_guard guard(m_lock);
  // m_pdf doubles as the mark of an open document: one device has at most one at a time.
  if (m_pdf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::string output;
  if (info && info->lpszOutput && *info->lpszOutput) {
    const auto posix = plat::ToPosixPath(info->lpszOutput);
    if (!posix) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SP_ERROR;
    }
    output = *posix;
  }
  char16_t tempFolder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, tempFolder);
  const auto folder = n > 0 && n <= MAX_PATH ? plat::ToPosixPath(tempFolder) : std::nullopt;
  if (!folder) return SP_ERROR;
  std::string path = *folder;
  if (path.empty() || path.back() != '/') path += '/';
  // The process's number in the name tells whose a file left behind by a crash is.
  path += "orvprint-" + std::to_string(::getpid()) + "-XXXXXX.pdf";
  // The 4 is the length of ".pdf", which mkstemps must leave alone behind the X's. It writes the
  // chosen name into path and creates the file exclusively.
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  m_fd = fd;
  m_tempPath = path;
  m_output = output;
  m_title = info && info->lpszDocName ? plat::ToUtf8(info->lpszDocName) : std::string();
  // PDF sizes are in points, 72 to the inch: 2480 pixels at 300 dpi are 595.2 points.
  const double pointsWide = paperWidth * 72.0 / settings.dpiX;
  const double pointsHigh = paperHeight * 72.0 / settings.dpiY;
  // The surface keeps the address of m_fd, which stays valid because the device can be neither
  // copied nor assigned. Cairo returns a surface object even on failure, so its status is tested
  // instead of the pointer.
  m_pdf = cairo_pdf_surface_create_for_stream(PrinterDevicesWrite, &m_fd, pointsWide, pointsHigh);
  if (cairo_surface_status(m_pdf) != CAIRO_STATUS_SUCCESS) {
    DiscardLocked();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  if (!m_title.empty()) cairo_pdf_surface_set_metadata(m_pdf, CAIRO_PDF_METADATA_TITLE, m_title.c_str());
  m_job = ++g_printerJobs;
  return m_job;
}

int PrinterDevice::StartPage() {
  std::lock_guard guard(m_lock);
  if (!m_pdf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // A page left open is put into the PDF before the raster is whitened, as every page is drawn on
  // the same raster and would otherwise be lost.
  if (m_inPage) EndPageLocked();
  if (PrinterDevicesFaulted(PrintCall::StartPage)) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  // Whatever was drawn before this call, between pages included, is wiped.
  PrinterDevicesWhiten(*page);
  m_inPage = true;
  return 1;
}

// Copies the raster onto the current PDF page and finishes that page. The caller holds m_lock and
// has an open document; the page counts as closed even when this fails.
bool PrinterDevice::EndPageLocked() {
  m_inPage = false;
  // The view below uses the raster's own memory without a copy, so drawing must stay out until it
  // is destroyed. The lock order is m_lock first, then the pixels.
  std::lock_guard pixels(page->pixels);
  cairo_surface_flush(page->surface);
  // GDI's drawing leaves alpha bytes of no meaning: the page is read as RGB.
  cairo_surface_t* view =
      cairo_image_surface_create_for_data(cairo_image_surface_get_data(page->surface), CAIRO_FORMAT_RGB24, page->width,
                                          page->height, cairo_image_surface_get_stride(page->surface));
  cairo_t* cr = cairo_create(m_pdf);
  // From here one unit is a device pixel, so the offsets can be given in pixels: at 300 dpi, pixel
  // 300 lands at point 72.
  cairo_scale(cr, 72.0 / settings.dpiX, 72.0 / settings.dpiY);
  cairo_set_source_surface(cr, view, offsetX, offsetY);
  cairo_paint(cr);
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(view);
  return ok;
}

int PrinterDevice::EndPage() {
  std::lock_guard guard(m_lock);
  if (!m_pdf || !m_inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (PrinterDevicesFaulted(PrintCall::EndPage)) {
    // The page is dropped: its drawing does not reach the PDF, and EndDoc will not try to add it.
    m_inPage = false;
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  if (!EndPageLocked()) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  return 1;
}

// Hands over the finished temporary file and returns 0 or the system error. An output path from
// StartDoc wins over the printer, even a CUPS one, and an existing file there is overwritten. The
// caller holds m_lock, and the PDF must already be finished.
DWORD PrinterDevice::DeliverLocked() {
  if (!m_output.empty() || printer.isFile) {
    int fd = -1;
    if (!m_output.empty()) {
      fd = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } else {
      // A name of its own: never over an earlier document.
      const std::string base = printer.folder + "/" + PrinterDevicesFileName(m_title);
      // Tries "Report.pdf", "Report-1.pdf", "Report-2.pdf" and so on. O_EXCL makes the test and
      // the creation one step, so two processes cannot take the same name; an error other than an
      // existing file ends the search at once.
      for (int i = 0; fd < 0 && i < 10000; ++i) {
        const std::string path = i == 0 ? base + ".pdf" : base + "-" + std::to_string(i) + ".pdf";
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
      }
    }
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    const bool copied = PrinterDevicesCopy(m_tempPath, fd);
    // Some file systems report a failed write only at close, so its result counts too.
    const bool closed = ::close(fd) == 0;
    return copied && closed ? 0 : ERROR_WRITE_FAULT;
  }
  return CupsSubmit(printer.queue, m_tempPath, m_title.empty() ? "document" : m_title, CupsOptionsOf(settings));
}

// Finishes the PDF, delivers it and clears the document whether or not that worked. An open page
// is completed first; if any step of the PDF failed, nothing is delivered.
int PrinterDevice::EndDoc() {
  std::lock_guard guard(m_lock);
  if (!m_pdf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (PrinterDevicesFaulted(PrintCall::EndDoc)) {
    DiscardLocked();
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  bool ok = !m_inPage || EndPageLocked();
  // Finishing writes the rest of the PDF through PrinterDevicesWrite, so it must come before
  // delivery and while m_fd is still open.
  cairo_surface_finish(m_pdf);
  ok = ok && cairo_surface_status(m_pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(m_pdf);
  // Cleared so that DiscardLocked does not destroy the surface a second time.
  m_pdf = nullptr;
  const DWORD error = ok ? DeliverLocked() : ERROR_WRITE_FAULT;
  // DiscardLocked resets m_job, so the number to return is saved first.
  const int job = m_job;
  DiscardLocked();
  if (error) {
    SetLastError(error);
    return SP_ERROR;
  }
  return job;
}

int PrinterDevice::AbortDoc() {
  std::lock_guard guard(m_lock);
  if (!m_pdf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Works inside or outside a page; the pages made so far go with the temporary file.
  DiscardLocked();
  return 1;
}

std::shared_ptr<PrinterDevice> MakePrinterDevice(LPCWSTR deviceName, const void* given) {
  if (!deviceName || !*deviceName) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  DEVMODEW asked{};
  // The caller's DEVMODE is checked before the printer is looked up, which may mean asking the
  // CUPS server.
  if (given && !ReadDevMode(static_cast<const DEVMODEW*>(given), asked)) return nullptr;
  auto printer = FindDestination(deviceName);
  if (!printer) return nullptr;
  auto device = std::make_shared<PrinterDevice>();
  device->printer = std::move(*printer);
  const Destination& p = device->printer;
  device->devMode = DefaultDevMode(p);
  if (given) MergeDevMode(device->devMode, asked);
  device->settings = SettingsOf(device->devMode, p);
  // The DEVMODE is rewritten from the settings worked out of it, so both describe the same page.
  StoreSettings(device->settings, device->devMode);
  const PageSettings& s = device->settings;
  // The margins the printer keeps on this paper (none for a file printer).
  PaperMargins m;
  // Papers and margins are matched by position, and the margins may be missing or fewer, so both
  // lengths bound the loop. The paper is compared by size, not by number. This happens before any
  // turning, as both are kept portrait.
  for (size_t i = 0; i < p.papers.size() && i < p.margins.size(); ++i)
    if (p.papers[i].width == s.paper.width && p.papers[i].length == s.paper.length) m = p.margins[i];
  // Margins that leave no page are no margins.
  if (m.left + m.right >= s.paper.width || m.top + m.bottom >= s.paper.length) m = PaperMargins{};
  int width = s.paper.width, length = s.paper.length;
  if (s.landscape) {
    // The portrait paper turned a quarter to the left: its top edge is now on the left.
    std::swap(width, length);
    // Margins of left 30, top 40, right 50 and bottom 60 become left 40, top 50, right 60 and
    // bottom 30.
    m = PaperMargins{m.top, m.right, m.bottom, m.left};
  }
  device->paperWidth = PrinterDevicesPixels(width, s.dpiX);
  device->paperHeight = PrinterDevicesPixels(length, s.dpiY);
  device->offsetX = PrinterDevicesPixels(m.left, s.dpiX);
  device->offsetY = PrinterDevicesPixels(m.top, s.dpiY);
  // Subtracting rounded margins makes offset, printable width and right margin add up exactly to
  // the paper. A4 at 300 dpi with 42 tenths on each side: 2480 - 50 - 50 = 2380 pixels.
  device->printWidth = device->paperWidth - device->offsetX - PrinterDevicesPixels(m.right, s.dpiX);
  device->printHeight = device->paperHeight - device->offsetY - PrinterDevicesPixels(m.bottom, s.dpiY);
  device->page = MakeDeviceBitmap(device->printWidth, device->printHeight);
  if (!device->page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Makes the raster white for anything drawn or read before the first StartPage.
  PrinterDevicesWhiten(*device->page);
  return device;
}

}  // namespace plat::gdi::print

// Makes the nth call of that kind from now on fail once; 0 turns it off. The fault is disarmed
// while the count is reset, so the old number cannot match the new count.
void plat::gdi::FailPrintCall(PrintCall call, int nth) {
  auto& fault = print::g_printerFaults[static_cast<int>(call)];
  fault.failing = 0;
  fault.calls = 0;
  fault.failing = nth;
}

namespace {

// The table's lock is held only for the lookup, so a slow print call does not block other users of
// the table. The returned shared pointer keeps the device alive even if the DC is deleted
// meanwhile.
std::shared_ptr<plat::gdi::print::PrinterDevice> PrinterDevicesOf(HDC hdc) {
  auto& table = plat::gdi::ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc->printer;
}

}  // namespace

// This and the four calls below only find the device; the checks of document and page order are
// made in its methods, under its own lock.
int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  auto device = PrinterDevicesOf(hdc);
  return device ? device->StartDoc(lpdi) : SP_ERROR;
}

int StartPage(HDC hdc) {
  auto device = PrinterDevicesOf(hdc);
  return device ? device->StartPage() : SP_ERROR;
}

int EndPage(HDC hdc) {
  auto device = PrinterDevicesOf(hdc);
  return device ? device->EndPage() : SP_ERROR;
}

int EndDoc(HDC hdc) {
  auto device = PrinterDevicesOf(hdc);
  return device ? device->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC hdc) {
  auto device = PrinterDevicesOf(hdc);
  return device ? device->AbortDoc() : SP_ERROR;
}
