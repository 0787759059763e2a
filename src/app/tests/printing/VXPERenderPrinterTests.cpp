// The printer back-end over a file printer: a static document of three
// pages printed through the engine lands as one PDF of three pages of the
// printer's paper with the device lines logged; a page or a document the
// spooler does not take (StartPage, EndPage or EndDoc failing, by the
// drawing layer's fault hook) makes the render false and lands nothing; an
// abort between pages discards the document; the status query of a printer
// that does not exist fails and the document still starts on the DC.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/PopplerPdfWitness.h"
#include "gdi/WinSpool.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderPrinter.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

std::shared_ptr<VXPrintTemplateDocument> RenderPrinterDocument(int pages) {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.PaperId = 0;
  document->Props.Width = 5.8f;
  document->Props.Height = 8.3f;
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_shared<VXPrintTemplatePage>(document);
    page->Data.Guid = plat::FromUtf8("{page-" + std::to_string(i + 1) + "}").c_str();
    document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
  }
  return document;
}

// An engine that aborts its render when the page of the number is asked for.
class RenderPrinterEngine : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  void OnRenderPage(VXPERenderContext* context) override {
    if (abortAt && context->PagesRendered + 1 == abortAt) context->Aborted = true;
  }
  int abortAt = 0;
};

class RenderPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"log.txt"), 10));
    plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
    plat::gdi::SetFilePrintersForTesting(u"Proofs=" + plat::FromUtf8(m_proofs.Posix().string()) + u",A5");
    m_app.LendPrintQueueForTesting(&m_queue);
  }
  void TearDown() override {
    m_app.LendPrintQueueForTesting(nullptr);
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting("");
    m_app.GetLog()->Close();
  }
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("log.txt"));
  }
  // Three pages rendered to Proofs as the document of the name.
  bool Print(const char16_t* name, int abortAt = 0) {
    RenderPrinterEngine engine(m_app.GetLog(), RenderPrinterDocument(3));
    engine.abortAt = abortAt;
    engine.CreateLayout({}, true);
    EXPECT_EQ(engine.GetPages().size(), 3u);
    VXPERenderContext context(m_app.GetLog());
    context.Target = VXPERenderContext::eTargetPrinter;
    context.PrinterName = u"Proofs";
    context.DocumentName = name;
    EXPECT_TRUE(context.CreatePrinterDC());
    return engine.Render(&context);
  }

  testsupport::TestFolder m_folder;
  testsupport::TestFolder m_proofs;
  COrvidaApp m_app;
  VXPrintQueue m_queue{m_app.GetLog()};
};

TEST_F(RenderPrinter, AThreePageDocumentLandsWholeOnThePrintersPaperWithTheDeviceLogged) {
  ASSERT_TRUE(Print(u"Contact sheet"));
  ASSERT_EQ(m_proofs.Entries(), std::vector<std::string>{"Contact sheet.pdf"});
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(m_proofs.Posix("Contact sheet.pdf"));
  ASSERT_TRUE(pdf.readable);
  EXPECT_EQ(pdf.title, "Contact sheet");
  ASSERT_EQ(pdf.pages.size(), 3u);
  for (const auto& page : pdf.pages) {  // A5
    EXPECT_NEAR(page.width, 148 / 25.4 * 72, 0.5);
    EXPECT_NEAR(page.height, 210 / 25.4 * 72, 0.5);
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Print: Device status is 0 for Proofs."), std::string::npos) << log;
  EXPECT_NE(log.find("Print: Device: Proofs"), std::string::npos);
  EXPECT_NE(log.find("Print: Render Rectangle: 0,0,0,0,0x0"), std::string::npos);
  EXPECT_NE(log.find("Print: page dimensions: 1748x2480, offset 0,0. Resolution: 300,300"), std::string::npos);
}

// A page or a document the spooler did not take is no printed document.
TEST_F(RenderPrinter, APageOrADocumentTheSpoolerRefusesMakesTheRenderFalseAndLandsNothing) {
  struct Case {
    plat::gdi::PrintCall call;
    int nth;
    const char* warning;
  };
  const Case cases[] = {
      {plat::gdi::PrintCall::StartPage, 2, "Print: StartPage failed."},
      {plat::gdi::PrintCall::EndPage, 2, "Print: EndPage failed."},
      {plat::gdi::PrintCall::EndDoc, 1, "Print: EndDoc failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    {
      plat::gdi::PrintCallFaultForTesting fault(c.call, c.nth);
      EXPECT_FALSE(Print(u"Refused"));
    }
    EXPECT_TRUE(m_proofs.Entries().empty());
    EXPECT_NE(Log().find(c.warning), std::string::npos);
  }
  // The printer itself is fine: the next document lands.
  EXPECT_TRUE(Print(u"Refused"));
  EXPECT_EQ(m_proofs.Entries(), std::vector<std::string>{"Refused.pdf"});
}

TEST_F(RenderPrinter, AnAbortBetweenPagesDiscardsTheDocument) {
  EXPECT_FALSE(Print(u"Stopped", 2));
  EXPECT_TRUE(m_proofs.Entries().empty());
  EXPECT_EQ(Log().find("Print: AbortDoc failed."), std::string::npos);
}

TEST_F(RenderPrinter, TheStatusOfAnUnknownPrinterIsNotReadAndItsDocumentStartsAllTheSame) {
  DWORD status = 77;
  EXPECT_FALSE(VXPERenderPrinter::GetPrinterStatus(u"Nobody", status));
  EXPECT_EQ(status, 77u);
  // A DC of Proofs under a name the spooler does not know: warned, printed.
  VXPrintEngine engine(m_app.GetLog(), RenderPrinterDocument(1));
  engine.CreateLayout({}, true);
  VXPERenderContext context(m_app.GetLog());
  context.Target = VXPERenderContext::eTargetPrinter;
  context.PrinterName = u"Proofs";
  context.DocumentName = u"Renamed";
  ASSERT_TRUE(context.CreatePrinterDC());
  context.PrinterName = u"Nobody";
  EXPECT_TRUE(engine.Render(&context));
  EXPECT_NE(Log().find("Print: Cannot determine device status for Nobody"), std::string::npos);
  EXPECT_EQ(m_proofs.Entries(), std::vector<std::string>{"Renamed.pdf"});
  // Without a name the status is not asked for.
  context.PrinterName.Empty();
  context.DocumentName = u"Unnamed";
  EXPECT_TRUE(engine.Render(&context));
  EXPECT_EQ(m_proofs.Entries().size(), 2u);
}

}  // namespace
