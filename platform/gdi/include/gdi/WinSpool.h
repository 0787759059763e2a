#pragma once
// Printers and printing: the spooler calls the system makes (listing
// printers, reading one, its device settings and their dialog), the device
// settings records DEVMODEW and DEVNAMES (passed in GlobalAlloc blocks), and
// the document and page calls of a printer DC (CreateDCW, gdi/WinGdi.h).
//
// Printers are the destinations of the CUPS server (the one the environment
// names, CUPS_SERVER or the client configuration, else the local one),
// followed by the file printers of ORVIDA_FILE_PRINTERS: "name=folder" or
// "name=folder,paper" entries separated by ";" (paper as "A4", "Letter",
// ... or a PWG media name such as "iso_a5_148x210mm"). The variable is read
// once, when printers are first listed. A file printer writes each document
// as a PDF file of a unique name into its folder; nothing else tells the two
// kinds apart.
//
// What a printer DC draws goes onto a raster of the printable area at the
// DEVMODE's resolution; each page becomes a page of a PDF file of the
// paper's size, kept in a private temporary file until EndDoc hands it to
// the printer (or writes it to DOCINFOW's lpszOutput) and AbortDoc discards
// it. A printer DC has no colour profile: GetICMProfileW fails on it.
//
// The CUPS server is asked with a time-out (5 seconds): a server that does
// not answer ends the call with ERROR_TIMEOUT instead of hanging it.
#include <string>
#include <vector>

#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "win32/WinTypes.h"

// ---- device settings ----

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// The printer form of the record (the display form shares its size and
// only renames the fields of the middle union).
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;         // bytes of the record itself
  WORD dmDriverExtra;  // bytes that follow it
  DWORD dmFields;      // DM_ bits of the fields that are set
  short dmOrientation;
  short dmPaperSize;    // DMPAPER_
  short dmPaperLength;  // tenths of a millimetre, for DMPAPER_USER
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;  // dots per inch across (above 0), or DMRES_
  short dmColor;
  short dmDuplex;
  short dmYResolution;  // dots per inch down
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
static_assert(sizeof(DEVMODEW) == 220);

#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMPAPER_LETTER 1
#define DMPAPER_TABLOID 3
#define DMPAPER_LEGAL 5
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_A6 70
// A paper of its own: dmPaperLength and dmPaperWidth give its size.
#define DMPAPER_USER 256

// The names of a printer's driver, device and port: offsets in characters
// from the start of the block to three zero-ended texts that follow it.
typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

// ---- the spooler ----

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004

#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;  // the printer's default settings
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;  // PRINTER_STATUS_ bits
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;  // null for a local printer
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

// Levels 2 and 4 (others: ERROR_INVALID_LEVEL), with PRINTER_ENUM_LOCAL,
// PRINTER_ENUM_CONNECTIONS or both; pName must be null. The size query: a
// buffer too small gives FALSE with ERROR_INSUFFICIENT_BUFFER and the bytes
// needed in *pcbNeeded. No printers: TRUE with 0 records. A CUPS server that
// does not answer in time: FALSE with ERROR_TIMEOUT (and only the file
// printers, if there are any, in place of the list).
GDIP_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                            LPDWORD pcbNeeded, LPDWORD pcReturned);
// The default printer's name: the CUPS default destination, else the first
// file printer. *pcchBuffer counts characters with the zero; too small:
// FALSE with ERROR_INSUFFICIENT_BUFFER and the count needed. None:
// FALSE with ERROR_FILE_NOT_FOUND.
GDIP_API BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
// A handle of a printer that exists now (ERROR_INVALID_PRINTER_NAME
// otherwise); ClosePrinter frees it.
GDIP_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
GDIP_API BOOL ClosePrinter(HANDLE hPrinter);
// Level 2, read afresh: the printer's state, its default DEVMODE (in the
// buffer, after the record) and its names. The size query as EnumPrintersW's.
GDIP_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

// fMode 0: the bytes of the printer's DEVMODE. Otherwise the printer's
// defaults, with DM_IN_BUFFER the fields pDevModeInput sets, with
// DM_IN_PROMPT what the person chose in the settings dialog, written to
// pDevModeOutput with DM_OUT_BUFFER; IDOK. Cancelled (or no dialog
// registered, see SetPrintSettingsDialog): IDCANCEL with the output left as
// it was. A DEVMODE that claims more bytes than its block holds (GlobalSize
// of the block its address starts), or a printer that does not exist: -1
// with ERROR_INVALID_PARAMETER or ERROR_INVALID_PRINTER_NAME.
GDIP_API LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                  PDEVMODEW pDevModeInput, DWORD fMode);

// ---- documents and pages of a printer DC ----

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;  // a file (a Windows path) that takes the document instead of the printer
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

#define SP_ERROR (-1)

// A job number above 0, or SP_ERROR (a DC that is no printer DC, a document
// already open, a PDF file that cannot be made).
GDIP_API int StartDocW(HDC hdc, const DOCINFOW* lpdi);
// A new page, white; drawing goes onto it until EndPage adds it to the document.
GDIP_API int StartPage(HDC hdc);
GDIP_API int EndPage(HDC hdc);
// Hands the document to the printer (or writes it to lpszOutput); SP_ERROR
// when that fails, with the document gone all the same.
GDIP_API int EndDoc(HDC hdc);
// Discards the document: nothing reaches the printer.
GDIP_API int AbortDoc(HDC hdc);

namespace plat::gdi {

// One paper a printer offers: its DMPAPER_ number (DMPAPER_USER for one
// without) and size in tenths of a millimetre, portrait.
struct PrintPaper {
  short paper = DMPAPER_A4;
  short width = 2100;
  short length = 2970;
  std::u16string name;  // as a person reads it ("A4", "Letter", "100 x 150 mm")
};

// What the settings dialog shows and edits: the printer's choices and the
// settings (the fields DocumentPropertiesW maps), changed in place on OK.
struct PrintSettingsChoice {
  HWND owner = nullptr;
  std::u16string printer;
  std::vector<PrintPaper> papers;
  bool colorOffered = true;
  bool duplexOffered = false;
  DEVMODEW devMode{};
};

// The dialog of DM_IN_PROMPT: true for OK (with choice.devMode changed),
// false for Cancel. The GUI library registers it when it starts; null
// takes it away again.
using PrintSettingsDialog = bool (*)(PrintSettingsChoice& choice);
GDIP_API void SetPrintSettingsDialog(PrintSettingsDialog dialog);

// Tests: the file printers as ORVIDA_FILE_PRINTERS would give them (in place
// of the variable, which is then never read); the CUPS server ("host:port",
// or a socket's path; empty: the environment's again); the time-out of every
// request to it.
GDIP_API void SetFilePrintersForTesting(const std::u16string& list);
GDIP_API void SetPrintServerForTesting(const std::string& server);
GDIP_API void SetPrintServerTimeoutForTesting(int milliseconds);

// Tests: the n-th call of the kind (counted from here, over every printer
// DC of the process, 1 the first) fails with SP_ERROR and ERROR_WRITE_FAULT:
// a failing StartPage starts no page, a failing EndPage drops its page, a
// failing EndDoc discards the document. 0 lets every call through again.
enum class PrintCall { StartPage, EndPage, EndDoc };
GDIP_API void FailPrintCall(PrintCall call, int nth);
// The same for the life of the guard.
class PrintCallFaultForTesting {
 public:
  PrintCallFaultForTesting(PrintCall call, int nth) : m_call(call) { FailPrintCall(call, nth); }
  ~PrintCallFaultForTesting() { FailPrintCall(m_call, 0); }
  PrintCallFaultForTesting(const PrintCallFaultForTesting&) = delete;
  PrintCallFaultForTesting& operator=(const PrintCallFaultForTesting&) = delete;

 private:
  PrintCall m_call;
};

}  // namespace plat::gdi
