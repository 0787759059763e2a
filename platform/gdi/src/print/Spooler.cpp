// The spooler calls: listing printers, printer handles, a printer's level-2
// information and the device settings with their dialog.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gdi/WinSpool.h"
#include "print/DevModes.h"
#include "print/PrintDestinations.h"
#include "ui/Dialogs.h"
#include "win32/WinError.h"

using plat::gdi::print::Destination;

namespace {

// Null until SetPrintSettingsDialog is called; DocumentPropertiesW then answers a prompt with
// IDCANCEL.
std::atomic<plat::gdi::PrintSettingsDialog> g_spoolerDialog{nullptr};

// Open printer handles: the name each was opened for.
struct SpoolerHandles {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::u16string> names;
  // Only counts up, so the value of a closed handle is not given out again.
  uintptr_t next = 1;
};

// Created at first use and deliberately kept for good, so handles still work while static objects
// are being destroyed at exit.
SpoolerHandles& TheSpoolerHandles() {
  static SpoolerHandles* handles = new SpoolerHandles;
  return *handles;
}

// Copies the name out under the lock, so callers can query the printer without holding it. An
// unknown handle leaves name untouched.
bool SpoolerNameOf(HANDLE printer, std::u16string& name) {
  auto& handles = TheSpoolerHandles();
  std::lock_guard guard(handles.lock);
  auto it = handles.names.find(reinterpret_cast<uintptr_t>(printer));
  if (it == handles.names.end()) return false;
  name = it->second;
  return true;
}

// Lays records out at the start of a caller's buffer and their texts and
// DEVMODEs after them; measures only, once the buffer is too small.
class SpoolerPacker {
 public:
  // m_used starts behind the space of all records, so texts and DEVMODEs never overlap them.
  SpoolerPacker(LPBYTE buffer, DWORD capacity, size_t recordBytes)
      : m_buffer(buffer), m_capacity(capacity), m_used(recordBytes) {}
  // A null buffer never fits, which turns the whole run into a size query. m_used only grows, so
  // once this is false it stays false.
  bool Fits() const { return m_buffer && m_used <= m_capacity; }
  size_t Used() const { return m_used; }
  BYTE* Record(size_t offset) { return Fits() ? m_buffer + offset : nullptr; }
  // Returns the place of the copied text, or null when only measuring; the size is counted either
  // way. "PDF" takes 8 bytes with its terminator, starting at an even offset.
  LPWSTR Text(const std::u16string& text) {
    m_used = (m_used + 1) & ~size_t(1);
    const size_t at = m_used;
    m_used += (text.size() + 1) * sizeof(char16_t);
    if (!Fits()) return nullptr;
    std::memcpy(m_buffer + at, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return reinterpret_cast<LPWSTR>(m_buffer + at);
  }
  LPWSTR TextOrNull(const std::u16string& text) { return text.empty() ? nullptr : Text(text); }
  LPDEVMODEW DevMode(const DEVMODEW& mode) {
    // Rounds up to a multiple of 8 for the structure's alignment: 41 becomes 48. The padding
    // counts towards the needed size.
    m_used = (m_used + 7) & ~size_t(7);
    const size_t at = m_used;
    m_used += sizeof(DEVMODEW);
    if (!Fits()) return nullptr;
    std::memcpy(m_buffer + at, &mode, sizeof mode);
    return reinterpret_cast<LPDEVMODEW>(m_buffer + at);
  }

 private:
  LPBYTE m_buffer;
  size_t m_capacity;
  size_t m_used;
};

DWORD SpoolerAttributesOf(const Destination& d) {
  DWORD attributes = d.network ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL;
  if (d.isDefault) attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  if (d.shared) attributes |= PRINTER_ATTRIBUTE_SHARED;
  return attributes;
}

// Builds the record on the stack while its texts go into the buffer, then copies it in one go. The
// packing calls also run when record is null, because they measure the needed size.
void SpoolerFillInfo2(SpoolerPacker& packer, PRINTER_INFO_2W* record, const Destination& d) {
  PRINTER_INFO_2W info{};
  // A local printer has a null server name, while the other missing texts are given as empty
  // strings.
  info.pServerName = packer.TextOrNull(d.server);
  info.pPrinterName = packer.Text(d.name);
  info.pShareName = packer.Text(d.shared ? d.name : std::u16string());
  info.pPortName = packer.Text(d.port);
  info.pDriverName = packer.Text(d.driver);
  info.pComment = packer.Text(d.comment);
  info.pLocation = packer.Text(d.location);
  info.pDevMode = packer.DevMode(plat::gdi::print::DefaultDevMode(d));
  info.pSepFile = packer.Text(u"");
  info.pPrintProcessor = packer.Text(u"");
  info.pDatatype = packer.Text(u"RAW");
  info.pParameters = packer.Text(u"");
  info.Attributes = SpoolerAttributesOf(d);
  info.Priority = 1;
  info.DefaultPriority = 1;
  info.Status = d.status;
  // A record pointer only shows that there was room before the texts; the second test covers what
  // they added.
  if (record && packer.Fits()) *record = info;
}

// The caller's buffer filled, or the size query answered.
BOOL SpoolerHandOut(const SpoolerPacker& packer, DWORD cbBuf, LPDWORD pcbNeeded) {
  *pcbNeeded = static_cast<DWORD>(packer.Used());
  // With no records nothing is needed, and even a null buffer succeeds. A null buffer with a large
  // cbBuf is still refused when there is something to return.
  if (packer.Used() > cbBuf || (packer.Used() > 0 && !packer.Fits())) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  // Only the local system is listed, so a name of another server or provider is refused.
  if (!pcbNeeded || !pcReturned || (Name && *Name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = 0;
  *pcReturned = 0;
  if (Level != 2 && Level != 4) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto list = plat::gdi::print::ListDestinations();
  std::vector<const Destination*> chosen;
  for (const auto& d : list.printers) {
    // PRINTER_ENUM_DEFAULT overrides the other flags and picks the default printer alone.
    // Otherwise a printer is either a connection or local and needs its own flag; with no flags
    // nothing is chosen.
    const bool wanted = (Flags & PRINTER_ENUM_DEFAULT) ? d.isDefault
                        : d.network                    ? (Flags & PRINTER_ENUM_CONNECTIONS) != 0
                                                       : (Flags & PRINTER_ENUM_LOCAL) != 0;
    if (wanted) chosen.push_back(&d);
  }
  const size_t recordSize = Level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_4W);
  // All records stand together at the start, so callers can index them as an array; the texts
  // follow the last one.
  SpoolerPacker packer(pPrinterEnum, cbBuf, chosen.size() * recordSize);
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Destination& d = *chosen[i];
    BYTE* record = packer.Record(i * recordSize);
    if (Level == 2) {
      SpoolerFillInfo2(packer, reinterpret_cast<PRINTER_INFO_2W*>(record), d);
    } else {
      PRINTER_INFO_4W info{};
      info.pPrinterName = packer.Text(d.name);
      info.pServerName = packer.TextOrNull(d.server);
      info.Attributes = SpoolerAttributesOf(d);
      // Writes a record only while everything so far fits; later printers are still measured, so
      // pcbNeeded covers the whole list.
      if (record && packer.Fits()) std::memcpy(record, &info, sizeof info);
    }
  }
  // An empty result after a timeout is reported as a timeout, not as a system without printers.
  if (chosen.empty() && list.timedOut) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  // A buffer too small is reported before a timeout, so the caller can retry with the right size.
  if (!SpoolerHandOut(packer, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = static_cast<DWORD>(chosen.size());
  if (list.timedOut) {
    // The file printers came; the server's did not.
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  return TRUE;
}

BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto list = plat::gdi::print::ListDestinations();
  for (const auto& d : list.printers) {
    if (!d.isDefault) continue;
    // Counted in characters with the terminator: "Office" needs 7. The same count is stored on
    // success and when the buffer is too small.
    const DWORD needed = static_cast<DWORD>(d.name.size() + 1);
    if (!pszBuffer || *pcchBuffer < needed) {
      *pcchBuffer = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(pszBuffer, d.name.c_str(), needed * sizeof(char16_t));
    *pcchBuffer = needed;
    return TRUE;
  }
  // Without a default printer, a timeout is told apart from there being none, as the server's
  // default may just not have been heard of.
  SetLastError(list.timedOut ? ERROR_TIMEOUT : ERROR_FILE_NOT_FOUND);
  return FALSE;
}

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  if (!pPrinterName || !*pPrinterName) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Done before the handle lock is taken, so waiting for the CUPS server does not block other
  // handle calls.
  const auto printer = plat::gdi::print::FindDestination(pPrinterName);
  if (!printer) return FALSE;
  auto& handles = TheSpoolerHandles();
  std::lock_guard guard(handles.lock);
  // The first handle is 0x5000010 and each next one is 16 higher, so a handle is never null.
  const uintptr_t value = handles.next++ * 16 + 0x5000000;
  // Keeps the name as the printer list spells it, not as the caller typed it. Only the name is
  // kept; later calls look the printer up again.
  handles.names[value] = printer->name;
  *phPrinter = reinterpret_cast<HANDLE>(value);
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  auto& handles = TheSpoolerHandles();
  std::lock_guard guard(handles.lock);
  if (handles.names.erase(reinterpret_cast<uintptr_t>(hPrinter)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  std::u16string name;
  if (!SpoolerNameOf(hPrinter, name)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = 0;
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Looked up afresh, so the answer shows the printer's present state, and a printer removed since
  // OpenPrinterW makes the call fail.
  const auto printer = plat::gdi::print::FindDestination(name);
  if (!printer) return FALSE;
  SpoolerPacker packer(pPrinter, cbBuf, sizeof(PRINTER_INFO_2W));
  SpoolerFillInfo2(packer, reinterpret_cast<PRINTER_INFO_2W*>(packer.Record(0)), *printer);
  return SpoolerHandOut(packer, cbBuf, pcbNeeded);
}

// Builds the settings in layers: the printer's defaults, then the caller's DEVMODE, then the
// dialog's choice. The output buffer is written only at the end, so an error or a cancelled dialog
// leaves it as it was. Returns -1 on error, IDOK or IDCANCEL otherwise, or the size needed when
// fMode is 0.
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  std::u16string name;
  // A valid handle decides the printer and the device name is ignored; the name serves only when
  // the handle is unknown.
  if (!SpoolerNameOf(hPrinter, name)) {
    if (!pDeviceName || !*pDeviceName) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    name = pDeviceName;
  }
  const auto printer = plat::gdi::print::FindDestination(name);
  if (!printer) return -1;
  // The size query comes after the lookup, so it fails for a printer that does not exist.
  if (fMode == 0) return static_cast<LONG>(sizeof(DEVMODEW));
  DEVMODEW mode = plat::gdi::print::DefaultDevMode(*printer);
  if ((fMode & DM_IN_BUFFER) && pDevModeInput) {
    DEVMODEW given;
    if (!plat::gdi::print::ReadDevMode(pDevModeInput, given)) return -1;
    plat::gdi::print::MergeDevMode(mode, given);
  }
  // Checked before the dialog, so nobody makes choices that could not be returned.
  if ((fMode & DM_OUT_BUFFER) && !plat::gdi::print::DevModeFits(pDevModeOutput)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (fMode & DM_IN_PROMPT) {
    // Loaded once, so the pointer tested is the one called even if another thread sets a new
    // dialog.
    plat::gdi::PrintSettingsDialog dialog = g_spoolerDialog.load();
    if (!dialog) return IDCANCEL;
    plat::gdi::PrintSettingsChoice choice;
    choice.owner = hWnd;
    choice.printer = printer->name;
    // The paper the settings hold is offered too, should the printer not list it.
    std::vector<plat::gdi::print::PaperSize> papers = printer->papers;
    const plat::gdi::print::PaperSize held = plat::gdi::print::SettingsOf(mode, *printer).paper;
    bool listed = false;
    // Compared by size, since papers without a number all share DMPAPER_USER.
    for (const auto& p : papers) listed = listed || (p.width == held.width && p.length == held.length);
    if (!listed) papers.insert(papers.begin(), held);
    for (const auto& p : papers)
      choice.papers.push_back(plat::gdi::PrintPaper{p.paper, static_cast<short>(p.width), static_cast<short>(p.length),
                                                    plat::gdi::print::DisplayNameOfPaper(p)});
    choice.colorOffered = printer->colorOffered;
    choice.duplexOffered = printer->duplexOffered;
    choice.devMode = mode;
    if (!dialog(choice)) return IDCANCEL;
    // Only sound values of what the dialog set come back.
    plat::gdi::print::MergeDevMode(mode, choice.devMode);
  }
  // Without DM_OUT_BUFFER the result is dropped, and the call still returns IDOK.
  if (fMode & DM_OUT_BUFFER) std::memcpy(pDevModeOutput, &mode, sizeof mode);
  return IDOK;
}

// Replaces the dialog for the whole process; null takes it away again.
void plat::gdi::SetPrintSettingsDialog(PrintSettingsDialog dialog) {
  g_spoolerDialog = dialog;
}
