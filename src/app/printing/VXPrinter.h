#pragma once
// VXPrinter: the small spooler wrapper of the print engine. It lists the
// installed printers, reads one printer's device settings as the two global
// blocks the printing interfaces pass around (DEVMODE and DEVNAMES), shows
// the driver's settings dialog over such blocks and names the default
// printer. SPrinterInfo is one entry of a printer list, SPrinterDevice one
// entry of the print queue's device cache (VXPrintQueue.h), owning both blocks.
//
// A VXPrinter is made on the stack wherever it is needed and may be used on
// any thread; it keeps only the log it was given (not owned, may be null).
//
// Error rule: every call answers false (or an empty text) after logging the
// reason as a warning; none throws. A block handed in is read only once its
// global size is known to hold what its header claims: a DEVMODE whose
// dmSize and dmDriverExtra pass its block, or a DEVNAMES offset whose text
// is not ended inside its block, is refused, since blocks come back from
// the settings store and the designer as well as from the driver.
#include <memory>
#include <vector>

#include "gdi/WinSpool.h"
#include "win32/GlobalMemory.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

struct SPrinterInfo {
  CString PrinterName;
  CString ServerName;  // empty for a local printer
  DWORD Attributes = 0;  // PRINTER_ATTRIBUTE_ bits
};

// Owns both blocks and frees them with itself; callers may change the
// blocks in place (the settings dialog does) but never free them.
struct SPrinterDevice {
  SPrinterDevice(HGLOBAL devMode, HGLOBAL devNames) : DevMode(devMode), DevNames(devNames) {}
  ~SPrinterDevice();
  SPrinterDevice(const SPrinterDevice&) = delete;
  SPrinterDevice& operator=(const SPrinterDevice&) = delete;

  HGLOBAL DevMode = nullptr;
  HGLOBAL DevNames = nullptr;
};

// A global block locked for the scope, with the checked views of the two
// printing records over it.
class VXPrinterBlockLock {
 public:
  explicit VXPrinterBlockLock(HGLOBAL block);
  ~VXPrinterBlockLock();
  VXPrinterBlockLock(const VXPrinterBlockLock&) = delete;
  VXPrinterBlockLock& operator=(const VXPrinterBlockLock&) = delete;

  bool IsLocked() const { return m_data != nullptr; }
  // The DEVMODE of the block when the block holds its header and the
  // dmSize + dmDriverExtra bytes it claims; null otherwise.
  DEVMODEW* DevMode() const;
  // The zero-ended text at the DEVNAMES offset word (wDriverOffset,
  // wDeviceOffset or wOutputOffset, counted in characters); null when the
  // block is no DEVNAMES or the text does not end inside it.
  const WCHAR* DevNamesText(WORD DEVNAMES::*offset) const;

 private:
  HGLOBAL m_block;
  BYTE* m_data = nullptr;
  SIZE_T m_size = 0;
};

class VXPrinter {
 public:
  explicit VXPrinter(CTZLLogfile* log = nullptr) : m_log(log) {}
  virtual ~VXPrinter() = default;

  // The local printers and the user's connections, in the spooler's order;
  // the list is emptied first. False (with the warning logged) when the
  // spooler gave no size or the listing itself failed: the list is empty
  // then. An exception keeps what was gathered until it came.
  bool ListPrinters(std::vector<SPrinterInfo>& printers);
  // New movable blocks (the caller owns them): a copy of the printer's
  // default DEVMODE and a DEVNAMES of its driver, name and port. Both out
  // arguments are set to null first; false for a null one.
  bool GetPrinterDevice(const CString& printer, HGLOBAL* devNames, HGLOBAL* devMode);
  // Empty when there is no default printer.
  static CString GetDefaultPrinterName();
  // The driver's settings dialog for the printer that DEVNAMES names,
  // writing the choices back into the DEVMODE block; true also when the
  // user cancels. False for a block that cannot be locked or is refused
  // (see the error rule) and for a printer that cannot be opened.
  static bool ShowPrinterProperties(HWND parent, HGLOBAL devNames, HGLOBAL devMode);

 private:
  bool CopyDevice(const PRINTER_INFO_2W& info, HGLOBAL* devNames, HGLOBAL* devMode);
  void Warn(const CString& text, int line) const;

  CTZLLogfile* m_log;
};
