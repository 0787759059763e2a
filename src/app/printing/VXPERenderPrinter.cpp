// VXPERenderPrinter: the spooler's document and page calls around the
// device-context back-end's drawing (see VXPERenderPrinter.h).
#include "src/app/printing/VXPERenderPrinter.h"

#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "src/app/printing/VXPERenderContext.h"

namespace {

constexpr int kRenderPrinterInfoLevel = 5;
constexpr int kRenderPrinterTrackLevel = 10;

}  // namespace

VXPERenderPrinter::VXPERenderPrinter(VXPrintEngine* engine) : VXPERenderDC(engine) {
  m_docInfo.cbSize = sizeof(DOCINFOW);
  if (CTZLLogfile* log = m_engine->GetLog())
    log->AddInformal(u"Print: printer back-end made.", kRenderPrinterTrackLevel, __LINE__, RK_SOURCE_FILE);
}

VXPERenderPrinter::~VXPERenderPrinter() = default;

bool VXPERenderPrinter::GetPrinterStatus(const CString& printer, DWORD& status) {
  std::u16string name(printer.GetString());
  DEVMODEW devMode{};
  PRINTER_DEFAULTSW defaults{nullptr, &devMode, PRINTER_ACCESS_USE};
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(name.data(), &handle, &defaults)) return false;
  DWORD needed = 0;
  ::GetPrinterW(handle, 2, nullptr, 0, &needed);
  bool read = false;
  if (needed > 0) {
    std::vector<BYTE> buffer(needed);
    read = ::GetPrinterW(handle, 2, buffer.data(), needed, &needed);
    if (read) status = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Status;
  }
  ::ClosePrinter(handle);
  return read;
}

bool VXPERenderPrinter::BeginRender(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderPrinterTrackLevel, u"VXPERenderPrinter::BeginRender",
                                __LINE__, RK_SOURCE_FILE);
  if (!context || !context->DC) return false;
  CTZLLogfile* log = m_engine->GetLog();
  m_docInfo = DOCINFOW{sizeof(DOCINFOW), context->DocumentName.GetString(), nullptr, nullptr, 0};
  if (!context->PrinterName.IsEmpty()) {
    DWORD status = 0;
    if (GetPrinterStatus(context->PrinterName, status)) {
      if (log)
        log->AddFormat(u"Print: Device status is %lu for %s.", kRenderPrinterInfoLevel, __LINE__, RK_SOURCE_FILE,
                       status, context->PrinterName.GetString());
    } else if (log) {
      CString text;
      text.Format(u"Print: Cannot determine device status for %s", context->PrinterName.GetString());
      log->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
    }
  }
  bool result = false;
  if (::StartDocW(context->DC->GetSafeHdc(), &m_docInfo) > 0) {
    result = VXPERenderDC::BeginRender(context);
    if (!result && log) log->AddError(u"Print: BeginRender failed.", __LINE__, RK_SOURCE_FILE);
    // The document opened: a start that failed after it must not leave it open.
    if (!result) ::AbortDoc(context->DC->GetSafeHdc());
  } else if (log) {
    log->AddError(u"Print: StartDoc failed.", __LINE__, RK_SOURCE_FILE);
  }
  LogDevice(context);
  return result;
}

void VXPERenderPrinter::LogDevice(const VXPERenderContext* context) const {
  CTZLLogfile* log = m_engine->GetLog();
  if (!log) return;
  const CRect& r = context->RenderRect;
  log->AddFormat(u"Print: Device: %s", kRenderPrinterInfoLevel, __LINE__, RK_SOURCE_FILE, context->PrinterName.GetString());
  log->AddFormat(u"Print: Render Rectangle: %d,%d,%d,%d,%dx%d", kRenderPrinterInfoLevel, __LINE__, RK_SOURCE_FILE,
                 r.left, r.top, r.right, r.bottom, r.Width(), r.Height());
  CDC* dc = context->DC;
  log->AddFormat(u"Print: page dimensions: %ldx%ld, offset %ld,%ld. Resolution: %lu,%lu", kRenderPrinterInfoLevel,
                 __LINE__, RK_SOURCE_FILE, LONG(dc->GetDeviceCaps(HORZRES)), LONG(dc->GetDeviceCaps(VERTRES)),
                 LONG(dc->GetDeviceCaps(PHYSICALOFFSETX)), LONG(dc->GetDeviceCaps(PHYSICALOFFSETY)),
                 DWORD(dc->GetDeviceCaps(LOGPIXELSX)), DWORD(dc->GetDeviceCaps(LOGPIXELSY)));
}

// A page that did not reach the spooler whole answers false: the engine
// then aborts the document instead of handing the printer one short of it.
bool VXPERenderPrinter::RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  if (!context || !context->DC || context->Aborted) return false;
  CTZLLogfile* log = m_engine->GetLog();
  const HDC hdc = context->DC->GetSafeHdc();
  if (::StartPage(hdc) <= 0) {
    if (log) log->AddWarning(u"Print: StartPage failed.", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  }
  VXPERenderDC::RenderPage(context, page);
  if (::EndPage(hdc) <= 0) {
    if (log) log->AddWarning(u"Print: EndPage failed.", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  }
  return true;
}

bool VXPERenderPrinter::FinishRender(VXPERenderContext* context) {
  if (!context || !context->DC) return false;
  CTZLLogfile* log = m_engine->GetLog();
  const HDC hdc = context->DC->GetSafeHdc();
  bool delivered = true;
  if (context->Aborted) {
    if (::AbortDoc(hdc) <= 0) {
      delivered = false;
      if (log) log->AddWarning(u"Print: AbortDoc failed.", 1, __LINE__, RK_SOURCE_FILE);
    }
  } else if (::EndDoc(hdc) <= 0) {
    delivered = false;
    if (log) log->AddWarning(u"Print: EndDoc failed.", 1, __LINE__, RK_SOURCE_FILE);
  }
  return VXPERenderDC::FinishRender(context) && delivered;
}

void VXPERenderPrinter::PrepareDC(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  VXPERenderDC::PrepareDC(context, page);
}
