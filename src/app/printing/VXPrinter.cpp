// VXPrinter: printer lists, device settings and their dialog (see VXPrinter.h).
#include "src/app/printing/VXPrinter.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "win32/WinError.h"

namespace {

constexpr int kPrinterTrackLevel = 10;
// The DEVMODE's fields up to dmFields: what says how long the record is.
constexpr size_t kPrinterDevModeLeast = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

size_t PrinterTextLength(LPCWSTR text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

}  // namespace

SPrinterDevice::~SPrinterDevice() {
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
}

VXPrinterBlockLock::VXPrinterBlockLock(HGLOBAL block) : m_block(block) {
  if (!block) return;
  m_data = static_cast<BYTE*>(GlobalLock(block));
  if (m_data) m_size = GlobalSize(block);
}

VXPrinterBlockLock::~VXPrinterBlockLock() {
  if (m_data) GlobalUnlock(m_block);
}

DEVMODEW* VXPrinterBlockLock::DevMode() const {
  if (!m_data || m_size < kPrinterDevModeLeast) return nullptr;
  auto* mode = reinterpret_cast<DEVMODEW*>(m_data);
  if (mode->dmSize < kPrinterDevModeLeast || size_t(mode->dmSize) + mode->dmDriverExtra > m_size) return nullptr;
  return mode;
}

const WCHAR* VXPrinterBlockLock::DevNamesText(WORD DEVNAMES::*offset) const {
  if (!m_data || m_size < sizeof(DEVNAMES)) return nullptr;
  const auto* names = reinterpret_cast<const DEVNAMES*>(m_data);
  const auto* text = reinterpret_cast<const WCHAR*>(m_data);
  const size_t count = m_size / sizeof(WCHAR);
  const size_t at = names->*offset;
  if (at < sizeof(DEVNAMES) / sizeof(WCHAR)) return nullptr;
  for (size_t i = at; i < count; ++i)
    if (text[i] == 0) return text + at;
  return nullptr;
}

void VXPrinter::Warn(const CString& text, int line) const {
  if (m_log) m_log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

bool VXPrinter::ListPrinters(std::vector<SPrinterInfo>& printers) {
  CTZLogfileMethodTracker track(m_log, kPrinterTrackLevel, u"VXPrinter::ListPrinters", __LINE__, RK_SOURCE_FILE);
  printers.clear();
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  try {
    DWORD needed = 0, returned = 0;
    SetLastError(NO_ERROR);
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0) {
      CString text;
      text.Format(u"Failed to enumerate any printers (1). Last Error: %lu", GetLastError());
      Warn(text, __LINE__);
      return false;
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
      CString text;
      text.Format(u"Failed to enumerate any printers (2). Last Error: %lu", GetLastError());
      Warn(text, __LINE__);
      return false;
    }
    if (m_log) m_log->AddFormat(u"Enumerating %lu printers.", 10, __LINE__, RK_SOURCE_FILE, returned);
    const auto* records = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
      SPrinterInfo info;
      info.PrinterName = records[i].pPrinterName ? records[i].pPrinterName : u"";
      info.ServerName = records[i].pServerName ? records[i].pServerName : u"";
      info.Attributes = records[i].Attributes;
      if (m_log) m_log->AddInformal(info.PrinterName.GetString(), 10, __LINE__, RK_SOURCE_FILE);
      printers.push_back(info);
    }
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool VXPrinter::GetPrinterDevice(const CString& printer, HGLOBAL* devNames, HGLOBAL* devMode) {
  CTZLogfileMethodTracker track(m_log, kPrinterTrackLevel, u"VXPrinter::GetPrinterDevice", __LINE__, RK_SOURCE_FILE);
  if (!devNames || !devMode) return false;
  *devNames = nullptr;
  *devMode = nullptr;
  std::u16string name(printer.GetString());
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) {
    Warn(u"Failed to get information for printer : " + printer, __LINE__);
    return false;
  }
  DWORD needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  HGLOBAL infoBlock = needed ? GlobalAlloc(GHND, needed) : nullptr;
  bool ok = false;
  if (infoBlock) {
    auto* record = reinterpret_cast<PRINTER_INFO_2W*>(GlobalLock(infoBlock));
    if (record && GetPrinterW(handle, 2, reinterpret_cast<LPBYTE>(record), needed, &needed) && record->pDevMode)
      ok = CopyDevice(*record, devNames, devMode);
    if (record) GlobalUnlock(infoBlock);
  }
  ClosePrinter(handle);
  if (infoBlock) GlobalFree(infoBlock);
  if (!ok) Warn(u"Failed in GetPrinter : " + printer, __LINE__);
  return ok;
}

// The default DEVMODE copied whole (with the driver's extra bytes) and the
// DEVNAMES block laid out as the printing dialogs lay it out.
bool VXPrinter::CopyDevice(const PRINTER_INFO_2W& info, HGLOBAL* devNames, HGLOBAL* devMode) {
  const DEVMODEW* source = info.pDevMode;
  if (source->dmSize < kPrinterDevModeLeast) return false;
  const size_t modeBytes = size_t(source->dmSize) + source->dmDriverExtra;
  const size_t driver = PrinterTextLength(info.pDriverName);
  const size_t device = PrinterTextLength(info.pPrinterName);
  const size_t port = PrinterTextLength(info.pPortName);
  const size_t namesBytes = (driver + device + port + 2) * sizeof(WCHAR) + 12;
  if (4 + driver + 1 + device + 1 > 0xFFFF) return false;
  HGLOBAL mode = GlobalAlloc(GHND, modeBytes);
  HGLOBAL names = GlobalAlloc(GHND, namesBytes);
  void* modeData = mode ? GlobalLock(mode) : nullptr;
  auto* namesData = names ? static_cast<WCHAR*>(GlobalLock(names)) : nullptr;
  if (modeData && namesData) {
    std::memcpy(modeData, source, modeBytes);
    auto* header = reinterpret_cast<DEVNAMES*>(namesData);
    header->wDriverOffset = 4;
    header->wDeviceOffset = static_cast<WORD>(4 + driver + 1);
    header->wOutputOffset = static_cast<WORD>(header->wDeviceOffset + device + 1);
    header->wDefault = 0;
    if (driver) std::memcpy(namesData + header->wDriverOffset, info.pDriverName, driver * sizeof(WCHAR));
    if (device) std::memcpy(namesData + header->wDeviceOffset, info.pPrinterName, device * sizeof(WCHAR));
    if (port) std::memcpy(namesData + header->wOutputOffset, info.pPortName, port * sizeof(WCHAR));
  }
  if (modeData) GlobalUnlock(mode);
  if (namesData) GlobalUnlock(names);
  if (!modeData || !namesData) {
    if (mode) GlobalFree(mode);
    if (names) GlobalFree(names);
    return false;
  }
  *devMode = mode;
  *devNames = names;
  return true;
}

CString VXPrinter::GetDefaultPrinterName() {
  DWORD count = 0;
  if (GetDefaultPrinterW(nullptr, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || count == 0)
    return CString();
  std::u16string name(count + 1, u'\0');
  DWORD size = count + 1;
  if (!GetDefaultPrinterW(name.data(), &size)) return CString();
  return CString(name.c_str());
}

bool VXPrinter::ShowPrinterProperties(HWND parent, HGLOBAL devNames, HGLOBAL devMode) {
  VXPrinterBlockLock names(devNames);
  const WCHAR* device = names.DevNamesText(&DEVNAMES::wDeviceOffset);
  if (!device) return false;
  std::u16string printer(device);
  VXPrinterBlockLock modeLock(devMode);
  DEVMODEW* mode = modeLock.DevMode();
  if (!mode) return false;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) return false;
  DocumentPropertiesW(parent, handle, printer.data(), mode, mode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  ClosePrinter(handle);
  return true;
}
