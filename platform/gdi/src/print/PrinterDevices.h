#pragma once
// The device behind a printer DC: its printer, settings and page geometry,
// the raster its drawing goes onto, and the PDF document its pages make.
#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>

#include "objects/GdiObjects.h"
#include "print/DevModes.h"

namespace plat::gdi::print {

class PrinterDevice {
 public:
  PrinterDevice() = default;
  ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  Destination printer;
  DEVMODEW devMode{};
  PageSettings settings;
  // In device pixels: the paper, the printable area's place on it, its size.
  int paperWidth = 0, paperHeight = 0;
  int offsetX = 0, offsetY = 0;
  int printWidth = 0, printHeight = 0;
  std::shared_ptr<Bitmap> page;  // printWidth x printHeight

  int Caps(int index) const;
  int StartDoc(const DOCINFOW* info);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();

 private:
  void DiscardLocked();
  bool EndPageLocked();
  DWORD DeliverLocked();

  std::mutex m_lock;  // the document
  cairo_surface_t* m_pdf = nullptr;
  int m_fd = -1;
  std::string m_tempPath;
  std::string m_output;  // DOCINFOW's lpszOutput (POSIX), or empty
  std::string m_title;
  bool m_inPage = false;
  int m_job = 0;
};

// The device of a printer DC for CreateDCW; null with the error set.
std::shared_ptr<PrinterDevice> MakePrinterDevice(LPCWSTR device, const void* devMode);

}  // namespace plat::gdi::print
