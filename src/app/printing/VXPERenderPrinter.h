#pragma once
// VXPERenderPrinter: the back-end of the printer target. It draws pages as
// the device-context back-end does for its printer target (the paper
// cleared, the page clipped to it, placed by Position and scaled), inside
// the spooler's document and page calls on the context's DC: BeginRender
// opens the document, each RenderPage is one spooled page, FinishRender
// hands the document to the printer (EndDoc) or, after an abort, discards
// it (AbortDoc).
//
// Rules as VXPERenderBase.h. Errors: a page the spooler did not take whole
// (a failed StartPage or EndPage) makes RenderPage false, and a document
// the spooler did not take (a failed EndDoc or AbortDoc) makes FinishRender
// false, so that a job is never reported printed when its pages did not
// reach the printer; each failure is logged as a warning. The printer's
// status is only informative.
#include "gdi/WinSpool.h"
#include "src/app/printing/VXPERenderDC.h"

class VXPERenderPrinter : public VXPERenderDC {
 public:
  explicit VXPERenderPrinter(VXPrintEngine* engine);
  ~VXPERenderPrinter() override;

  bool BeginRender(VXPERenderContext* context) override;
  bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override;
  bool FinishRender(VXPERenderContext* context) override;
  void PrepareDC(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override;

  // The Status word of the printer's level-2 information; false when the
  // printer cannot be opened or read.
  static bool GetPrinterStatus(const CString& printer, DWORD& status);

 private:
  void LogDevice(const VXPERenderContext* context) const;

  DOCINFOW m_docInfo{};
};
