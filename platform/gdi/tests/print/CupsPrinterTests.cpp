// Printers of a CUPS server: a cupsd the test starts on 127.0.0.1 with one
// raw queue whose back-end captures each job's file (CupsTestServer.h).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "gdi/PopplerPdfWitness.h"
#include "testsupport/CupsTestServer.h"
#include "print/PrintTestTools.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TestFolder.h"

namespace {

using printtest::CupsTestServer;

class CupsPrinters : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CupsTestServer::Installed()) GTEST_SKIP() << "cupsd or lpadmin is not installed (Debian: cups-daemon, cups-client)";
    m_server = std::make_unique<CupsTestServer>();
    ASSERT_TRUE(m_server->Ready()) << m_server->Log();
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting(m_server->Address());
  }
  void TearDown() override {
    plat::gdi::SetPrintServerForTesting("");
    plat::gdi::SetPrintServerTimeoutForTesting(0);
  }

  // A document of two pages through a printer DC with the settings (to the
  // file instead of the queue when one is named).
  bool PrintTwoPages(const DEVMODEW& mode, const char16_t* title, const std::u16string& output = {}) {
    printtest::DevModeBlock block(mode);
    HDC dc = CreateDCW(u"WINSPOOL", u"Capture", nullptr, block.Lock());
    if (!dc) return false;
    DOCINFOW info{sizeof(DOCINFOW), title, output.empty() ? nullptr : output.c_str(), nullptr, 0};
    const bool printed = StartDocW(dc, &info) > 0 && printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 10, 10, 20) &&
                         printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 10, 10, 20) && EndDoc(dc) > 0;
    DeleteDC(dc);
    return printed;
  }
  // Waits for the job's file (the back-end renames it into place when whole).
  bool JobArrives(const std::string& name) {
    return testsupport::Eventually([&] {
      const auto jobs = m_server->Jobs();
      return std::find(jobs.begin(), jobs.end(), name) != jobs.end();
    });
  }

  std::unique_ptr<CupsTestServer> m_server;
};

TEST_F(CupsPrinters, TheQueueIsListedAsTheDefaultWithItsState) {
  const printtest::Listing listing = printtest::ListPrinters();
  ASSERT_TRUE(listing.ok) << listing.error;
  ASSERT_EQ(listing.printers.size(), 1u);
  EXPECT_EQ(listing.printers[0].name, u"Capture");
  EXPECT_TRUE(listing.printers[0].attributes & PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_TRUE(listing.printers[0].attributes & PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_EQ(printtest::DefaultPrinter(), u"Capture");

  std::vector<BYTE> info = printtest::PrinterInfo(u"capture");
  ASSERT_FALSE(info.empty());
  const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(record->pPrinterName), u"Capture");
  EXPECT_EQ(std::u16string(record->pPortName), u"CUPS:Capture");
  EXPECT_EQ(record->Status, 0u);
  ASSERT_NE(record->pDevMode, nullptr);
  EXPECT_EQ(record->pDevMode->dmCopies, 1);

  // A queue that was stopped reads as paused.
  ASSERT_TRUE(m_server->Run({"/usr/sbin/cupsdisable", "-h", m_server->Address(), "Capture"}));
  info = printtest::PrinterInfo(u"Capture");
  ASSERT_FALSE(info.empty());
  EXPECT_TRUE(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status & PRINTER_STATUS_PAUSED);
}

// The status word follows what the queue is doing and what its printer reports.
TEST_F(CupsPrinters, StatusFollowsTheQueuesStateAndReasons) {
  auto status = [] {
    const std::vector<BYTE> info = printtest::PrinterInfo(u"Capture");
    return info.empty() ? DWORD(0xFFFFFFFF) : reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status;
  };
  std::ofstream(m_server->CaptureFolder() + "/hold").put('1');
  DEVMODEW mode = printtest::PrinterDevMode(u"Capture");
  mode.dmPrintQuality = mode.dmYResolution = 72;
  ASSERT_TRUE(PrintTwoPages(mode, u"Held"));
  const DWORD printing = PRINTER_STATUS_PRINTING | PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_ERROR;
  EXPECT_TRUE(testsupport::Eventually([&] { return (status() & printing) == printing; })) << status();
  std::ofstream(m_server->CaptureFolder() + "/release").put('1');
  ASSERT_TRUE(JobArrives("job-1.pdf")) << m_server->Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return (status() & PRINTER_STATUS_PRINTING) == 0; })) << status();
}

TEST_F(CupsPrinters, ADocumentArrivesWithItsPagesPaperAndOptions) {
  DEVMODEW mode = printtest::PrinterDevMode(u"Capture");
  ASSERT_EQ(mode.dmSize, sizeof(DEVMODEW));
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmCopies = 2;
  mode.dmPrintQuality = mode.dmYResolution = 100;
  ASSERT_TRUE(PrintTwoPages(mode, u"Two pages")) << GetLastError();
  ASSERT_TRUE(JobArrives("job-1.pdf")) << m_server->Log();
  const std::string path = m_server->CaptureFolder() + "/job-1.pdf";
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(path);
  ASSERT_TRUE(pdf.readable);
  EXPECT_EQ(pdf.title, "Two pages");
  ASSERT_EQ(pdf.pages.size(), 2u);
  for (const auto& page : pdf.pages) {
    EXPECT_NEAR(page.width, 297 / 25.4 * 72, 0.5);
    EXPECT_NEAR(page.height, 210 / 25.4 * 72, 0.5);
  }
  // The square drawn 10 pixels in at 100 dots an inch.
  EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 1, 14, 14), 0x000000u);
  const std::string options = m_server->Options(1);
  EXPECT_NE(options.find("copies=2 "), std::string::npos) << options;
  EXPECT_NE(options.find("orientation-requested=4"), std::string::npos) << options;
  EXPECT_NE(options.find("media=iso_a4_210x297mm"), std::string::npos) << options;

  // What the queue got is the document as the DC wrote it: the same one
  // written to a file is the same, byte for byte, but for its dates.
  testsupport::TestFolder folder;
  ASSERT_TRUE(PrintTwoPages(mode, u"Two pages", folder.Win(u"same.pdf")));
  auto withoutDates = [](std::string pdf) {
    for (const char* key : {"/CreationDate (", "/ModDate ("}) {
      const size_t at = pdf.find(key);
      if (at != std::string::npos) pdf.erase(at, pdf.find(')', at) + 1 - at);
    }
    return pdf;
  };
  const std::string written = folder.Read("same.pdf");
  const std::string arrived = testsupport::FileBytes(path);
  EXPECT_EQ(written.size(), arrived.size());
  EXPECT_TRUE(withoutDates(written) == withoutDates(arrived));
}

TEST_F(CupsPrinters, AnAbortedDocumentMakesNoJob) {
  HDC dc = CreateDCW(u"WINSPOOL", u"Capture", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"Aborted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
  EXPECT_GT(AbortDoc(dc), 0);
  DeleteDC(dc);
  // The next document is the server's first job: the aborted one never became one.
  DEVMODEW mode = printtest::PrinterDevMode(u"Capture");
  mode.dmPrintQuality = mode.dmYResolution = 72;
  ASSERT_TRUE(PrintTwoPages(mode, u"After"));
  ASSERT_TRUE(JobArrives("job-1.pdf")) << m_server->Log();
  EXPECT_EQ(plat::gdi::WitnessReadPdf(m_server->CaptureFolder() + "/job-1.pdf").title, "After");
  EXPECT_EQ(m_server->Jobs(), std::vector<std::string>{"job-1.pdf"});
}

// The printable area and its place on the paper come from the margins the
// queue's printer keeps, turned with the paper.
TEST_F(CupsPrinters, CapsTellTheMarginsOfThePrinter) {
  ASSERT_TRUE(m_server->AddQueueWithMargins()) << m_server->Log();
  struct Case {
    short orientation;
    int physicalWidth, physicalHeight, offsetX, offsetY;
  };
  // A4 at 100 dots an inch is 827 x 1169; a quarter inch is 25 dots, half an inch 50.
  const Case cases[] = {{DMORIENT_PORTRAIT, 827, 1169, 25, 50}, {DMORIENT_LANDSCAPE, 1169, 827, 50, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    DEVMODEW mode = printtest::PrinterDevMode(u"Margins");
    // The server's paper is the queue's default (cupsd puts it over the PPD's).
    EXPECT_TRUE(mode.dmPaperSize == DMPAPER_A4 || mode.dmPaperSize == DMPAPER_LETTER) << mode.dmPaperSize;
    mode.dmPaperSize = DMPAPER_A4;
    mode.dmOrientation = c.orientation;
    mode.dmPrintQuality = mode.dmYResolution = 100;
    printtest::DevModeBlock block(mode);
    HDC dc = CreateDCW(u"WINSPOOL", u"Margins", nullptr, block.Lock());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physicalWidth);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physicalHeight);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.offsetX);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.offsetY);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.physicalWidth - 2 * c.offsetX);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.physicalHeight - 2 * c.offsetY);
    // What is drawn at the printable area's corner lands that far in on the paper.
    testsupport::TestFolder folder;
    const std::u16string output = folder.Win(u"margins.pdf");
    DOCINFOW info{sizeof(DOCINFOW), u"Margins", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string path = folder.Posix("margins.pdf");
    const double x = c.offsetX * 0.72, y = c.offsetY * 0.72;  // points
    EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, x + 3, y + 3), 0x000000u);
    EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, x - 3, y + 3), 0xFFFFFFu);
    EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, x + 3, y - 3), 0xFFFFFFu);
  }
}

// A server that takes the connection and never answers must not hang the
// caller (the enumeration thread, and the database closing that waits for it).
TEST_F(CupsPrinters, AServerThatDoesNotAnswerEndsTheListingWithinTheTimeOut) {
  plat::gdi::SetPrintServerTimeoutForTesting(300);
  ASSERT_TRUE(m_server->Hold());
  const auto start = std::chrono::steady_clock::now();
  const printtest::Listing listing = printtest::ListPrinters();
  const auto took = std::chrono::steady_clock::now() - start;
  m_server->Resume();
  EXPECT_FALSE(listing.ok);
  EXPECT_EQ(listing.error, DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(listing.needed, 0u);
  EXPECT_TRUE(listing.printers.empty());
  // Well short of the 5 seconds the layer waits otherwise.
  EXPECT_LT(took, std::chrono::milliseconds(4000));
  EXPECT_GE(took, std::chrono::milliseconds(300));
  // Answering again, it lists its queue again.
  plat::gdi::SetPrintServerTimeoutForTesting(0);
  EXPECT_EQ(printtest::ListPrinters().printers.size(), 1u);
}

}  // namespace
