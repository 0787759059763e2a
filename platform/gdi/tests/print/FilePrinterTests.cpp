// The file printers, the spooler calls over them and printer DCs: what the
// caps answer for a DEVMODE, documents that land as PDF files, and the
// records that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "gdi/Icm.h"
#include "gdi/PopplerPdfWitness.h"
#include "print/PrintTestTools.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "ui/Dialogs.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using printtest::DevModeBlock;

class FilePrinters : public ::testing::Test {
 protected:
  void SetUp() override {
    // No CUPS server answers: only the file printers are there.
    plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
    plat::gdi::SetFilePrintersForTesting(u"Proofs=" + plat::FromUtf8(m_proofs.Posix().string()) + u",A5;Archive=" +
                                         plat::FromUtf8(m_archive.Posix().string()));
  }
  void TearDown() override {
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting("");
    plat::gdi::SetPrintSettingsDialog(nullptr);
  }

  HDC PrinterDc(const std::u16string& printer, const DEVMODEW* mode) {
    return CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, mode);
  }
  // The temporary PDF files this process has left.
  static std::vector<std::string> LeftTemporaryFiles() {
    char16_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    const std::string prefix = "orvprint-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(*plat::ToPosixPath(folder), ec))
      if (e.path().filename().string().rfind(prefix, 0) == 0) left.push_back(e.path().string());
    return left;
  }

  testsupport::TestFolder m_proofs;
  testsupport::TestFolder m_archive;
};

TEST_F(FilePrinters, AreListedAtBothLevelsWithTheSizeQuery) {
  const printtest::Listing listing = printtest::ListPrinters();
  ASSERT_TRUE(listing.ok) << listing.error;
  ASSERT_EQ(listing.printers.size(), 2u);
  EXPECT_EQ(listing.printers[0].name, u"Proofs");
  EXPECT_EQ(listing.printers[0].attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
  EXPECT_EQ(listing.printers[1].name, u"Archive");
  EXPECT_EQ(listing.printers[1].attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_TRUE(listing.printers[1].server.empty());
  // They are local printers, no connections.
  EXPECT_TRUE(printtest::ListPrinters(PRINTER_ENUM_CONNECTIONS).printers.empty());
  EXPECT_EQ(printtest::DefaultPrinter(), u"Proofs");

  // Level 2: one byte short of the size needed is refused, the size itself fills.
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> buffer(needed);
  DWORD again = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed - 1, &again, &returned));
  EXPECT_EQ(again, needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &again, &returned));
  ASSERT_EQ(returned, 2u);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info[0].pPrinterName), u"Proofs");
  EXPECT_EQ(std::u16string(info[0].pPortName), plat::FromUtf8(m_proofs.Posix().string()));
  ASSERT_NE(info[0].pDevMode, nullptr);
  EXPECT_EQ(info[0].pDevMode->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(info[0].pDevMode->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(std::u16string(info[0].pDevMode->dmDeviceName), u"Proofs");
  EXPECT_EQ(info[0].Status, 0u);
  // Everything the records point at lies inside the buffer.
  for (DWORD i = 0; i < returned; ++i)
    for (const void* p : {static_cast<const void*>(info[i].pPrinterName), static_cast<const void*>(info[i].pDevMode),
                          static_cast<const void*>(info[i].pDriverName)}) {
      EXPECT_GE(static_cast<const BYTE*>(p), buffer.data());
      EXPECT_LT(static_cast<const BYTE*>(p), buffer.data() + needed);
    }

  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(FilePrinters, ListsReadFromTheVariableKeepWhatIsSound) {
  struct Case {
    const char16_t* list;
    std::vector<std::u16string> names;
    short paper;  // of the first; 0: the locale's (A4 or Letter)
    int width;
  };
  const Case cases[] = {
      {u"A=/tmp", {u"A"}, 0, 0},
      {u" Wide = /tmp , Letter ;B=/tmp", {u"Wide", u"B"}, DMPAPER_LETTER, 2159},
      {u"Pwg=/tmp,iso_a5_148x210mm", {u"Pwg"}, DMPAPER_A5, 1480},
      {u"Photo=/tmp,custom_100x150mm_100x150mm", {u"Photo"}, DMPAPER_USER, 1000},
      // No folder, no name, a paper not known, a name twice, a name with a backslash.
      {u"nofolder;=/tmp;Odd=/tmp,Q7;C=/tmp;c=/var;Back\\slash=/tmp", {u"C"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.list));
    plat::gdi::SetFilePrintersForTesting(c.list);
    const printtest::Listing listing = printtest::ListPrinters();
    ASSERT_EQ(listing.printers.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(listing.printers[i].name, c.names[i]);
    const DEVMODEW mode = printtest::PrinterDevMode(c.names[0]);
    if (c.paper) {
      EXPECT_EQ(mode.dmPaperSize, c.paper);
      EXPECT_EQ(mode.dmPaperWidth, c.width);
    } else {
      EXPECT_TRUE(mode.dmPaperSize == DMPAPER_A4 || mode.dmPaperSize == DMPAPER_LETTER) << mode.dmPaperSize;
    }
    const std::vector<BYTE> info = printtest::PrinterInfo(c.names[0]);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPortName), u"/tmp");
  }
}

TEST_F(FilePrinters, CapsFollowTheDevMode) {
  struct Case {
    short paper, length, width;  // length and width for DMPAPER_USER
    short orientation;
    short dpi;
    int horzres, vertres;
  };
  const Case cases[] = {
      {DMPAPER_A4, 0, 0, DMORIENT_PORTRAIT, 300, 2480, 3508},
      {DMPAPER_A5, 0, 0, DMORIENT_LANDSCAPE, 150, 1240, 874},
      {DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, 72, 612, 792},
      {DMPAPER_USER, 1500, 1000, DMORIENT_PORTRAIT, 254, 1000, 1500},
      // Above 600 dots an inch the page is drawn at 600.
      {DMPAPER_A6, 0, 0, DMORIENT_PORTRAIT, 1200, 2480, 3496},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper * 10000 + c.dpi);
    DEVMODEW mode = printtest::PrinterDevMode(u"Archive");
    mode.dmPaperSize = c.paper;
    mode.dmPaperLength = c.length;
    mode.dmPaperWidth = c.width;
    mode.dmOrientation = c.orientation;
    mode.dmPrintQuality = c.dpi;
    mode.dmYResolution = c.dpi;
    DevModeBlock block(mode);
    HDC dc = PrinterDc(u"Archive", block.Lock());
    ASSERT_NE(dc, nullptr) << GetLastError();
    const int dpi = std::min<int>(c.dpi, 600);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzres);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertres);
    // A file printer prints to the paper's edges.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.horzres);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.vertres);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
    EXPECT_EQ(GetDeviceCaps(dc, SHADEBLENDCAPS), SB_CONST_ALPHA | SB_PIXEL_ALPHA);
    // No device profile: the caller falls back to sRGB.
    DWORD size = MAX_PATH;
    char16_t profile[MAX_PATH] = {};
    EXPECT_FALSE(GetICMProfileW(dc, &size, profile));
    EXPECT_TRUE(DeleteDC(dc));
  }
  // The printer's own settings without a DEVMODE: its default paper.
  HDC dc = PrinterDc(u"Proofs", nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1748);  // A5 at 300 dots an inch
  DeleteDC(dc);
  SetLastError(NO_ERROR);
  EXPECT_EQ(PrinterDc(u"Nobody", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(FilePrinters, TwoPagesLandInTheFolderUnderUniqueNames) {
  DEVMODEW mode = printtest::PrinterDevMode(u"Archive");
  mode.dmPaperSize = DMPAPER_A5;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPrintQuality = mode.dmYResolution = 100;
  DevModeBlock block(mode);
  for (int round = 0; round < 2; ++round) {
    HDC dc = PrinterDc(u"archive", block.Lock());
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Contact sheet", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    // A square 100 pixels (72 points) in from the top left, on a red page and then a blue one.
    ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0x0000FF), 100, 100, 100));
    ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFF0000), 100, 100, 100));
    EXPECT_GT(EndDoc(dc), 0) << GetLastError();
    DeleteDC(dc);
  }
  EXPECT_EQ(m_archive.Entries(), (std::vector<std::string>{"Contact sheet-1.pdf", "Contact sheet.pdf"}));
  EXPECT_TRUE(m_proofs.Entries().empty());
  const std::string path = m_archive.Posix("Contact sheet.pdf");
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(path);
  ASSERT_TRUE(pdf.readable);
  EXPECT_EQ(pdf.title, "Contact sheet");
  ASSERT_EQ(pdf.pages.size(), 2u);
  for (const auto& page : pdf.pages) {
    // A5 turned: 210 x 148 mm.
    EXPECT_NEAR(page.width, 210 / 25.4 * 72, 0.5);
    EXPECT_NEAR(page.height, 148 / 25.4 * 72, 0.5);
  }
  EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, 108, 108), 0x000000u);
  EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, 60, 60), 0xFF0000u);
  EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 0, 150, 108), 0xFF0000u);
  EXPECT_EQ(plat::gdi::WitnessPdfColor(path, 1, 60, 60), 0x0000FFu);
  EXPECT_TRUE(LeftTemporaryFiles().empty());
}

TEST_F(FilePrinters, OutputFileTakesTheDocumentAndAbortLeavesNothing) {
  HDC dc = PrinterDc(u"Proofs", nullptr);
  ASSERT_NE(dc, nullptr);
  const std::u16string output = m_archive.Win(u"chosen.pdf");
  DOCINFOW toFile{sizeof(DOCINFOW), u"To a file", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &toFile), 0);
  // A second document cannot start while one is open.
  EXPECT_EQ(StartDocW(dc, &toFile), SP_ERROR);
  ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(plat::gdi::WitnessReadPdf(m_archive.Posix("chosen.pdf")).pages.size(), 1u);
  EXPECT_TRUE(m_proofs.Entries().empty());

  // Aborted, or left open when the DC goes: nothing anywhere.
  DOCINFOW toPrinter{sizeof(DOCINFOW), u"Not wanted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &toPrinter), 0);
  ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
  EXPECT_FALSE(LeftTemporaryFiles().empty());
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ASSERT_GT(StartDocW(dc, &toPrinter), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(m_proofs.Entries().empty());
  EXPECT_EQ(m_archive.Entries(), std::vector<std::string>{"chosen.pdf"});
  EXPECT_TRUE(LeftTemporaryFiles().empty());
  // Document calls on a DC that is no printer's.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDocW(memory, &toPrinter), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  DeleteDC(memory);
}

// The fault hook of the callers' tests: the chosen call fails once, with
// what a failure of its kind leaves of the document.
TEST_F(FilePrinters, AFaultedPageOrDocumentCallFailsOnceAndLeavesWhatItsKindLeaves) {
  struct Case {
    plat::gdi::PrintCall call;
    const char* name;
    size_t pagesLanded;  // of three, the second call of the kind failing
  };
  const Case cases[] = {
      {plat::gdi::PrintCall::StartPage, "StartPage", 2},
      {plat::gdi::PrintCall::EndPage, "EndPage", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = PrinterDc(u"Proofs", nullptr);
    ASSERT_NE(dc, nullptr);
    const std::u16string output = m_archive.Win(plat::FromUtf8(std::string(c.name) + ".pdf"));
    DOCINFOW info{sizeof(DOCINFOW), u"Faulted", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    plat::gdi::PrintCallFaultForTesting fault(c.call, 2);
    std::vector<bool> answered;
    for (int page = 0; page < 3; ++page) {
      const bool started = StartPage(dc) > 0;
      const bool ended = started && EndPage(dc) > 0;
      answered.push_back(ended);
      if (!started || !ended) EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
    }
    EXPECT_EQ(answered, (std::vector<bool>{true, false, true}));
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(plat::gdi::WitnessReadPdf(m_archive.Posix(std::string(c.name) + ".pdf")).pages.size(), c.pagesLanded);
    DeleteDC(dc);
  }
  // A failed EndDoc: nothing lands, nothing stays behind, and the next document goes through.
  HDC dc = PrinterDc(u"Proofs", nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), u"Lost", nullptr, nullptr, 0};
  {
    plat::gdi::PrintCallFaultForTesting fault(plat::gdi::PrintCall::EndDoc, 1);
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
  }
  EXPECT_TRUE(m_proofs.Entries().empty());
  EXPECT_TRUE(LeftTemporaryFiles().empty());
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_TRUE(printtest::DrawTestPage(dc, COLORREF(0xFFFFFF), 0, 0, 10));
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(m_proofs.Entries(), std::vector<std::string>{"Lost.pdf"});
  DeleteDC(dc);
}

// A block shorter than the record it claims to hold is refused before any
// read past its end (AddressSanitizer watches the reads).
TEST_F(FilePrinters, DevModeLongerThanItsBlockIsRefused) {
  const DEVMODEW mode = printtest::PrinterDevMode(u"Archive");
  struct Case {
    SIZE_T blockBytes;
    WORD driverExtra;
  };
  const Case cases[] = {{100, 0}, {40, 0}, {sizeof(DEVMODEW), 16}, {sizeof(DEVMODEW) - 1, 0}};
  std::u16string name = u"Archive";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockBytes);
    DEVMODEW claimed = mode;
    claimed.dmDriverExtra = c.driverExtra;
    DevModeBlock block(claimed, c.blockBytes);
    SetLastError(NO_ERROR);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Archive", nullptr, block.Lock()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DEVMODEW out{};
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), &out, block.Lock(), DM_IN_BUFFER | DM_OUT_BUFFER), -1);
  }
  // Nor is a record of ours written into a block too short for it.
  DevModeBlock shortOut(mode, 100);
  const std::vector<BYTE> untouched = shortOut.Bytes();
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), shortOut.Lock(), nullptr, DM_OUT_BUFFER), -1);
  EXPECT_EQ(shortOut.Bytes(), untouched);
  // The whole record is taken, and so is one of an older, shorter kind.
  DevModeBlock whole(mode);
  HDC dc = CreateDCW(u"WINSPOOL", u"Archive", nullptr, whole.Lock());
  EXPECT_NE(dc, nullptr);
  DeleteDC(dc);
  DEVMODEW older = mode;
  older.dmSize = offsetof(DEVMODEW, dmFormName);
  older.dmOrientation = DMORIENT_LANDSCAPE;
  DevModeBlock shorter(older, older.dmSize);
  dc = CreateDCW(u"WINSPOOL", u"Archive", nullptr, shorter.Lock());
  ASSERT_NE(dc, nullptr);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  DeleteDC(dc);
  ClosePrinter(printer);
}

TEST_F(FilePrinters, DocumentPropertiesMergesPromptsAndKeepsACancelledBlock) {
  std::u16string name = u"Proofs";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));

  // The sound fields of the input come through; the others keep the printer's values.
  DEVMODEW given = printtest::PrinterDevMode(u"Proofs");
  given.dmFields = DM_COPIES | DM_ORIENTATION | DM_COLOR | DM_DUPLEX;
  given.dmCopies = 3;
  given.dmOrientation = 7;
  given.dmColor = DMCOLOR_MONOCHROME;
  given.dmDuplex = DMDUP_VERTICAL;
  DevModeBlock block(given);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), block.Lock(), block.Lock(), DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  const DEVMODEW merged = *block.Lock();
  EXPECT_EQ(merged.dmCopies, 3);
  EXPECT_EQ(merged.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(merged.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(merged.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(merged.dmDuplex, DMDUP_VERTICAL);

  // No dialog registered, or the dialog cancelled: IDCANCEL, the block as it was.
  const std::vector<BYTE> before = block.Bytes();
  const DWORD prompt = DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), block.Lock(), block.Lock(), prompt), IDCANCEL);
  EXPECT_EQ(block.Bytes(), before);
  plat::gdi::SetPrintSettingsDialog([](plat::gdi::PrintSettingsChoice&) { return false; });
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), block.Lock(), block.Lock(), prompt), IDCANCEL);
  EXPECT_EQ(block.Bytes(), before);

  // The dialog sees the printer's papers and what the block holds; its choice comes back.
  plat::gdi::SetPrintSettingsDialog([](plat::gdi::PrintSettingsChoice& choice) {
    if (choice.printer != u"Proofs" || choice.devMode.dmCopies != 3 || choice.papers.empty()) return false;
    choice.devMode.dmPaperSize = DMPAPER_A4;
    choice.devMode.dmOrientation = DMORIENT_LANDSCAPE;
    return true;
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), block.Lock(), block.Lock(), prompt), IDOK);
  EXPECT_EQ(block.Lock()->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(block.Lock()->dmPaperWidth, 2100);
  EXPECT_EQ(block.Lock()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(block.Lock()->dmCopies, 3);

  // A paper the printer does not list is offered as the block holds it.
  DEVMODEW custom = *block.Lock();
  custom.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  custom.dmPaperSize = DMPAPER_USER;
  custom.dmPaperWidth = 1000;
  custom.dmPaperLength = 1500;
  DevModeBlock customBlock(custom);
  static std::vector<plat::gdi::PrintPaper> offered;
  plat::gdi::SetPrintSettingsDialog([](plat::gdi::PrintSettingsChoice& choice) {
    offered = choice.papers;
    return false;
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), customBlock.Lock(), customBlock.Lock(), prompt),
            IDCANCEL);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0].paper, DMPAPER_USER);
  EXPECT_EQ(offered[0].width, 1000);
  EXPECT_EQ(offered[0].length, 1500);
  EXPECT_EQ(offered[0].name, u"100 x 150 mm");

  // A printer handle closed is no handle; a printer that is not there opens nothing.
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), -1);
  std::u16string nobody = u"Nobody";
  EXPECT_FALSE(OpenPrinterW(nobody.data(), &printer, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

}  // namespace
