// The printers against file printers the test sets up (no CUPS server
// answers): the list in the spooler's order with servers and attributes, the
// default printer, a printer's DEVMODE and DEVNAMES blocks byte for byte,
// the settings dialog over the blocks (and blocks too short for what they
// claim, which are refused), the print queue's device cache, its
// enumeration run, the last printer, and a server that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "base/TZLLogfile.h"
#include "gdi/WinSpool.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrinter.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "win32/GlobalMemory.h"
#include "win32/TextConv.h"

namespace {

std::vector<BYTE> PrinterBlockBytes(HGLOBAL block) {
  std::vector<BYTE> bytes(GlobalSize(block));
  const void* data = GlobalLock(block);
  if (data) std::memcpy(bytes.data(), data, bytes.size());
  GlobalUnlock(block);
  return bytes;
}

// A movable block holding the bytes, as the settings store hands one back.
HGLOBAL PrinterBlockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"log.txt"), 10));
    plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
    SetFilePrinters(u"");
  }
  void TearDown() override {
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting("");
    plat::gdi::SetPrintServerTimeoutForTesting(0);
    plat::gdi::SetPrintSettingsDialog(nullptr);
    m_app.GetLog()->Close();
  }
  // Proofs (A5, the default: the first file printer) and Archive, then what is added.
  void SetFilePrinters(const std::u16string& more) {
    plat::gdi::SetFilePrintersForTesting(u"Proofs=" + Port(m_proofs) + u",A5;Archive=" + Port(m_archive) + more);
  }
  static std::u16string Port(const testsupport::TestFolder& folder) {
    return plat::FromUtf8(folder.Posix().string());
  }
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("log.txt"));
  }

  testsupport::TestFolder m_folder;
  testsupport::TestFolder m_proofs;
  testsupport::TestFolder m_archive;
  COrvidaApp m_app;
};

TEST_F(Printers, AreListedInTheSpoolersOrderWithTheDefaultPrinter) {
  VXPrinter printer(m_app.GetLog());
  std::vector<SPrinterInfo> printers{{u"stale", u"", 0}};
  ASSERT_TRUE(printer.ListPrinters(printers));
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printtest::Utf8(printers[0].PrinterName), "Proofs");
  EXPECT_EQ(printers[0].Attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
  EXPECT_EQ(printtest::Utf8(printers[1].PrinterName), "Archive");
  EXPECT_EQ(printers[1].Attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL));
  for (const auto& p : printers) EXPECT_TRUE(p.ServerName.IsEmpty()) << printtest::Utf8(p.PrinterName);
  EXPECT_EQ(printtest::Utf8(VXPrinter::GetDefaultPrinterName()), "Proofs");
  // The log's detail level is 10: the count and each name are there.
  const std::string log = Log();
  EXPECT_EQ(testsupport::LogLinesWith(log, "Enumerating 2 printers."), 1u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "Archive"), 1u) << log;
}

TEST_F(Printers, ASystemWithoutPrintersGivesAnEmptyListAndTheFirstWarning) {
  plat::gdi::SetFilePrintersForTesting(u"");
  VXPrinter printer(m_app.GetLog());
  std::vector<SPrinterInfo> printers{{u"stale", u"", 0}};
  EXPECT_FALSE(printer.ListPrinters(printers));
  EXPECT_TRUE(printers.empty());
  EXPECT_TRUE(VXPrinter::GetDefaultPrinterName().IsEmpty());
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Failed to enumerate any printers (1). Last Error: "), 1u);
}

// The DEVNAMES layout the printing dialogs use: four offset words counted in
// characters (driver at 4, then the device and the port, each after the
// previous name's zero), the default flag 0, the three names, and a block
// (driver + printer + port + 2) x 2 + 12 bytes long, zero-filled.
TEST_F(Printers, ADevicesBlocksAreTheDefaultDevmodeAndTheNamesLaidOutAsTheDialogsLayThem) {
  VXPrinter printer(m_app.GetLog());
  HGLOBAL names = reinterpret_cast<HGLOBAL>(1), mode = reinterpret_cast<HGLOBAL>(1);
  ASSERT_TRUE(printer.GetPrinterDevice(u"Proofs", &names, &mode));
  const std::u16string driver = u"PDF file", device = u"Proofs", port = Port(m_proofs);
  printtest::Bytes expected;
  expected.U16(4).U16(static_cast<uint16_t>(4 + driver.size() + 1));
  expected.U16(static_cast<uint16_t>(4 + driver.size() + 1 + device.size() + 1)).U16(0);
  for (const auto* text : {&driver, &device, &port}) {
    for (char16_t c : *text) expected.U16(c);
    expected.U16(0);
  }
  expected.bytes.resize((driver.size() + device.size() + port.size() + 2) * 2 + 12, 0);
  EXPECT_EQ(PrinterBlockBytes(names), expected.bytes);

  const std::vector<BYTE> devMode = PrinterBlockBytes(mode);
  ASSERT_EQ(devMode.size(), sizeof(DEVMODEW));
  DEVMODEW read{};
  std::memcpy(&read, devMode.data(), sizeof read);
  EXPECT_EQ(read.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(read.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(std::u16string(read.dmDeviceName), u"Proofs");
  GlobalFree(names);
  GlobalFree(mode);

  // Both out arguments are needed; an unknown printer gives null handles and a warning.
  EXPECT_FALSE(printer.GetPrinterDevice(u"Proofs", &names, nullptr));
  names = mode = reinterpret_cast<HGLOBAL>(1);
  EXPECT_FALSE(printer.GetPrinterDevice(u"Nowhere", &names, &mode));
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(mode, nullptr);
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Failed to get information for printer : Nowhere"), 1u);
}

// The dialog writes into the block it was given; a block shorter than its
// DEVMODE claims, or names whose device text runs off the block, never
// reach the driver.
TEST_F(Printers, ThePropertiesDialogChangesTheBlocksInPlaceAndRefusesShortOnes) {
  static int shown = 0;
  shown = 0;
  plat::gdi::SetPrintSettingsDialog([](plat::gdi::PrintSettingsChoice& choice) {
    ++shown;
    choice.devMode.dmOrientation = DMORIENT_LANDSCAPE;
    return true;
  });
  VXPrintQueue queue(m_app.GetLog());
  SPrinterDevice* device = queue.GetPrinterDevice(u"Archive");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(VXPrinter::ShowPrinterProperties(nullptr, device->DevNames, device->DevMode));
  EXPECT_EQ(shown, 1);
  // The second caller of the cache sees the choice.
  SPrinterDevice* again = queue.GetPrinterDevice(u"Archive");
  ASSERT_EQ(again, device);
  {
    VXPrinterBlockLock lock(again->DevMode);
    ASSERT_NE(lock.DevMode(), nullptr);
    EXPECT_EQ(lock.DevMode()->dmOrientation, DMORIENT_LANDSCAPE);
  }

  const std::vector<BYTE> modeBytes = PrinterBlockBytes(device->DevMode);
  const std::vector<BYTE> nameBytes = PrinterBlockBytes(device->DevNames);
  std::vector<BYTE> claimsMore = modeBytes;
  DEVMODEW* claimed = reinterpret_cast<DEVMODEW*>(claimsMore.data());
  claimed->dmDriverExtra = 16;
  std::vector<BYTE> cutNames(nameBytes.begin(), nameBytes.begin() + 8 + 2 * 10);
  const struct {
    const char* what;
    std::vector<BYTE> names, mode;
  } refused[] = {
      {"a DEVMODE cut short", nameBytes, std::vector<BYTE>(modeBytes.begin(), modeBytes.begin() + 100)},
      {"a DEVMODE claiming driver bytes it lacks", nameBytes, claimsMore},
      {"a DEVMODE shorter than its header", nameBytes, std::vector<BYTE>(modeBytes.begin(), modeBytes.begin() + 40)},
      {"names whose device runs off the block", cutNames, modeBytes},
  };
  for (const auto& c : refused) {
    HGLOBAL names = PrinterBlockOf(c.names), mode = PrinterBlockOf(c.mode);
    EXPECT_FALSE(VXPrinter::ShowPrinterProperties(nullptr, names, mode)) << c.what;
    GlobalFree(names);
    GlobalFree(mode);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(VXPrinter::ShowPrinterProperties(nullptr, nullptr, device->DevMode));
}

TEST_F(Printers, TheDeviceCacheKeepsWhatItReadAndTriesAgainAfterAFailure) {
  VXPrintQueue queue(m_app.GetLog());
  SPrinterDevice* proofs = queue.GetPrinterDevice(u"Proofs");
  ASSERT_NE(proofs, nullptr);
  EXPECT_EQ(queue.GetPrinterDevice(u"Proofs"), proofs);
  EXPECT_NE(queue.GetPrinterDevice(u"Archive"), proofs);
  // The cache tells names apart by case, even where the spooler does not.
  SPrinterDevice* otherCase = queue.GetPrinterDevice(u"proofs");
  EXPECT_NE(otherCase, nullptr);
  EXPECT_NE(otherCase, proofs);

  EXPECT_EQ(queue.GetPrinterDevice(u"Later"), nullptr);
  SetFilePrinters(u";Later=" + Port(m_archive));
  SPrinterDevice* later = queue.GetPrinterDevice(u"Later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(queue.GetPrinterDevice(u"Later"), later);
  EXPECT_EQ(queue.GetPrinterDevice(u"Proofs"), proofs);
}

TEST_F(Printers, TheQueuesRunFillsTheListAndTheLastPrinterFallsBackToTheDefault) {
  ASSERT_TRUE(VXSettingsStore::Instance()->Open(m_folder.Win(u"settings.vxs").c_str(), true, u"settings", true));
  VXSettingsStore::Instance()->SetUserName(u"Ann");
  {
    VXPrintQueue queue(m_app.GetLog());
    // Before the first run there is no list and no default.
    EXPECT_TRUE(queue.GetPrinters().empty());
    EXPECT_TRUE(queue.GetLastPrinter().IsEmpty());
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(queue.WaitForPrinterListForTesting(120000));
    const auto printers = queue.GetPrinters();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printtest::Utf8(printers[1].PrinterName), "Archive");
    EXPECT_EQ(printtest::Utf8(queue.GetDefaultPrinterName()), "Proofs");
    EXPECT_EQ(printtest::Utf8(queue.GetLastPrinter()), "Proofs");
    ASSERT_TRUE(VXSettingsStore::Instance()->SetStringUM(u"printui.queue.lastprinter", u"Archive"));
    EXPECT_EQ(printtest::Utf8(queue.GetLastPrinter()), "Archive");

    // Each start lists afresh.
    SetFilePrinters(u";Later=" + Port(m_archive));
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(queue.WaitForPrinterListForTesting(120000));
    EXPECT_EQ(queue.GetPrinters().size(), 3u);
    queue.Stop();
    EXPECT_EQ(queue.GetPrinters().size(), 3u);
  }
  VXSettingsStore::Instance()->Close();
}

// A server that takes no connection: the run gives up within the time-out
// with the list empty, and Stop does not wait past its own limit for it.
TEST_F(Printers, AServerThatNeverAnswersLeavesTheListEmptyAndStopDoesNotWaitForIt) {
  testsupport::FullBacklogPort silent;
  ASSERT_NE(silent.Port(), 0);
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(silent.Port()));
  plat::gdi::SetFilePrintersForTesting(u"");
  plat::gdi::SetPrintServerTimeoutForTesting(300);
  {
    VXPrintQueue queue(m_app.GetLog());
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(queue.WaitForPrinterListForTesting(120000));
    EXPECT_TRUE(queue.GetPrinters().empty());
    EXPECT_TRUE(queue.GetDefaultPrinterName().IsEmpty());
    EXPECT_EQ(testsupport::LogLinesWith(Log(), "Failed to enumerate any printers (1). Last Error: 1460"), 1u) << Log();

    plat::gdi::SetPrintServerTimeoutForTesting(3000);
    queue.SetStopWaitForTesting(50);
    ASSERT_TRUE(queue.Start());
    const auto start = std::chrono::steady_clock::now();
    queue.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(testsupport::LogLinesWith(Log(), "the queue stops without waiting"), 1u);
  }
  // The run outlives its queue and ends on its own, touching nothing of it.
  EXPECT_TRUE(VXPrintQueue::WaitForAbandonedRunsForTesting(120000));
}

}  // namespace
