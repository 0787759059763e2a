// The file printers as the environment gives them, read in a process of
// their own (the layer reads ORVIDA_FILE_PRINTERS once), and printing from
// several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gdi/PopplerPdfWitness.h"
#include "print/PrintTestTools.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/SetEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

TEST(PrintEnvironment, FilePrintersComeFromTheVariable) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // Set before the layer first lists printers, on the test's own thread.
  const std::string list = "Letters=" + folder.Posix().string() + ",Letter";
  testsupport::SetEnv("ORVIDA_FILE_PRINTERS", list.c_str());
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  const printtest::Listing listing = printtest::ListPrinters();
  ASSERT_EQ(listing.printers.size(), 1u);
  EXPECT_EQ(listing.printers[0].name, u"Letters");
  EXPECT_EQ(printtest::DefaultPrinter(), u"Letters");
  HDC dc = CreateDCW(u"WINSPOOL", u"Letters", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"letter", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(folder.Posix("letter.pdf"));
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NEAR(pdf.pages[0].width, 612, 0.5);
  EXPECT_NEAR(pdf.pages[0].height, 792, 0.5);
}

// Threads that list printers and print documents of their own at once each
// get every document whole, under its own unique name.
TEST(PrintThreads, DocumentsPrintedAtOnceLandWhole) {
  testsupport::TestFolder folder;
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  plat::gdi::SetFilePrintersForTesting(u"Shared=" + plat::FromUtf8(folder.Posix().string()) + u",A6");
  constexpr int kThreads = 4, kDocuments = 3;
  std::vector<std::thread> threads;
  std::vector<int> printed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      DEVMODEW mode = printtest::PrinterDevMode(u"Shared");
      mode.dmPrintQuality = mode.dmYResolution = 72;
      for (int d = 0; d < kDocuments; ++d) {
        if (printtest::ListPrinters().printers.size() != 1) continue;
        HDC dc = CreateDCW(u"WINSPOOL", u"Shared", nullptr, &mode);
        DOCINFOW info{sizeof(DOCINFOW), u"same name", nullptr, nullptr, 0};
        if (dc && StartDocW(dc, &info) > 0 && printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), t, d, 5) &&
            printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), t, d, 5) && EndDoc(dc) > 0)
          ++printed[t];
        if (dc) DeleteDC(dc);
      }
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(printed[t], kDocuments);
  const auto names = folder.Entries();
  ASSERT_EQ(names.size(), size_t(kThreads * kDocuments));
  for (const auto& name : names) EXPECT_EQ(plat::gdi::WitnessReadPdf(folder.Posix(name)).pages.size(), 2u) << name;
  plat::gdi::SetFilePrintersForTesting(u"");
  plat::gdi::SetPrintServerForTesting("");
}

}  // namespace
