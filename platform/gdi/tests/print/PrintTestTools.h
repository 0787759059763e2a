#pragma once
// What the print tests share: the printers listed, the default printer, a
// printer's DEVMODE in a global block, and pages drawn onto a printer DC.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/WinSpool.h"
#include "win32/GlobalMemory.h"
#include "win32/WinError.h"

namespace printtest {

struct ListedPrinter {
  std::u16string name;
  std::u16string server;
  DWORD attributes = 0;
};

// EnumPrintersW at level 4 with its size query; ok false when either call failed.
struct Listing {
  bool ok = false;
  DWORD error = 0;
  DWORD needed = 0;
  std::vector<ListedPrinter> printers;
};

inline Listing ListPrinters(DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS) {
  Listing listing;
  DWORD returned = 0;
  SetLastError(NO_ERROR);
  if (!EnumPrintersW(flags, nullptr, 4, nullptr, 0, &listing.needed, &returned)) listing.error = GetLastError();
  if (listing.needed == 0) {
    listing.ok = listing.error == NO_ERROR;
    return listing;
  }
  std::vector<BYTE> buffer(listing.needed);
  DWORD needed = 0;
  if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), listing.needed, &needed, &returned)) {
    listing.error = GetLastError();
    return listing;
  }
  const auto* records = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    listing.printers.push_back(
        {records[i].pPrinterName, records[i].pServerName ? records[i].pServerName : u"", records[i].Attributes});
  listing.ok = true;
  return listing;
}

inline std::u16string DefaultPrinter() {
  DWORD count = 0;
  if (GetDefaultPrinterW(nullptr, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::u16string name(count, u'\0');
  if (!GetDefaultPrinterW(name.data(), &count)) return {};
  name.resize(count - 1);
  return name;
}

// The printer's level-2 record with what follows it (empty when it cannot be read).
inline std::vector<BYTE> PrinterInfo(const std::u16string& printer) {
  HANDLE handle = nullptr;
  std::u16string name = printer;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return {};
  DWORD needed = 0;
  std::vector<BYTE> buffer;
  if (!GetPrinterW(handle, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(needed);
    if (!GetPrinterW(handle, 2, buffer.data(), needed, &needed)) buffer.clear();
  }
  ClosePrinter(handle);
  return buffer;
}

// A movable global block with the DEVMODE, as the device cache keeps one.
class DevModeBlock {
 public:
  explicit DevModeBlock(const DEVMODEW& mode, SIZE_T bytes = sizeof(DEVMODEW)) {
    m_block = GlobalAlloc(GHND, bytes);
    auto* p = static_cast<BYTE*>(GlobalLock(m_block));
    std::memcpy(p, &mode, std::min<SIZE_T>(bytes, sizeof mode));
    GlobalUnlock(m_block);
  }
  ~DevModeBlock() { GlobalFree(m_block); }
  DevModeBlock(const DevModeBlock&) = delete;
  DevModeBlock& operator=(const DevModeBlock&) = delete;
  HGLOBAL Handle() const { return m_block; }
  // Locked while the object lives, as a caller holds it over a call.
  DEVMODEW* Lock() {
    if (!m_locked) m_locked = static_cast<DEVMODEW*>(GlobalLock(m_block));
    return m_locked;
  }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes(GlobalSize(m_block));
    const auto* p = static_cast<const BYTE*>(GlobalLock(m_block));
    std::memcpy(bytes.data(), p, bytes.size());
    GlobalUnlock(m_block);
    return bytes;
  }

 private:
  HGLOBAL m_block = nullptr;
  DEVMODEW* m_locked = nullptr;
};

// The printer's own DEVMODE through DocumentPropertiesW.
inline DEVMODEW PrinterDevMode(const std::u16string& printer) {
  DEVMODEW mode{};
  std::u16string name = printer;
  HANDLE handle = nullptr;
  if (OpenPrinterW(name.data(), &handle, nullptr)) {
    DocumentPropertiesW(nullptr, handle, name.data(), &mode, nullptr, DM_OUT_BUFFER);
    ClosePrinter(handle);
  }
  return mode;
}

// A page filled with one colour but for a black square of side pixels at (x, y).
inline bool DrawTestPage(HDC dc, COLORREF background, int x, int y, int side) {
  if (StartPage(dc) <= 0) return false;
  RECT all{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  HBRUSH fill = CreateSolidBrush(background);
  HBRUSH black = CreateSolidBrush(COLORREF(0));
  RECT square{x, y, x + side, y + side};
  const bool drawn = FillRect(dc, &all, fill) && FillRect(dc, &square, black);
  DeleteObject(fill);
  DeleteObject(black);
  return EndPage(dc) > 0 && drawn;
}

}  // namespace printtest
