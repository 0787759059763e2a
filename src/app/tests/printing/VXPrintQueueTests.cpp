// The print queue's jobs, against a file printer and a real catalogue, with
// a status window of the test's own that records every message it gets
// (and frees its record):
// - a three-page job to the printer lands as one PDF of three pages of the
//   printer's paper; messages 0, 4, 5, 7 three times and 6 with success
//   arrive in that order; each used file has one 'printed' event; the
//   template copy is gone;
// - a page or a document the printer does not take ends the job with the
//   printer's failure, no event and no document;
// - Stop during a twenty-page job ends it at the next page as cancelled
//   (then message 1), and the pending jobs go with their copies;
// - Start discards jobs added while stopped, and ids begin again at 1;
// - Print through the test's chooser: OK queues a job that prints, Cancel
//   queues nothing, no chooser refuses; no temporary copy stays;
// - records posted to a window that is gone, or with no window, are freed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "gdi/PopplerPdfWitness.h"
#include "gdi/WinSpool.h"
#include "imaging/VXPIP.h"
#include "imgsdk/ImagingSdk.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintQueueWorker.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "engine/core/RKURI.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/CupsTestServer.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// What the status window heard, as "event:job,value1,value2,text".
std::vector<std::string> g_printQueueHeard;

LRESULT CALLBACK PrintQueueStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT queueMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintQueueMsg);
  if (message != queueMessage) return DefWindowProcW(window, message, wParam, lParam);
  std::unique_ptr<SPrintQueueMsg> record(reinterpret_cast<SPrintQueueMsg*>(lParam));
  std::string line = std::to_string(wParam);
  if (record)
    line += ":" + std::to_string(record->JobId) + "," + std::to_string(record->Value1) + "," +
            std::to_string(record->Value2) + "," + printtest::Utf8(record->Text) + (record->Posted ? "" : " unposted");
  g_printQueueHeard.push_back(line);
  return 0;
}

std::string PrintQueueMarker() { return "Cards of process " + std::to_string(::getpid()); }

// One file container a page, each taking the next file: a page a file.
std::shared_ptr<VXPrintTemplateDocument> PrintQueueDocument() {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.DocumentType = VXPrintTemplateDocument::eDocumentDynamic;
  document->Props.PaperId = 0;
  document->Props.Width = 5.8f;
  document->Props.Height = 8.3f;
  document->FilePath = u"C:\\templates\\Cards.rkptx";
  // The process's number in the name tells this test's copies from those of
  // other test processes in the shared temporary folder.
  document->Props.Names = {VXLangString(u"en", plat::FromUtf8(PrintQueueMarker()).c_str())};
  auto page = std::make_shared<VXPrintTemplatePage>(document);
  page->Data.Section = VXPrintTemplateDocument::eSectionGroupPage;
  page->Data.Guid = u"{cards}";
  auto picture = std::make_shared<VXPrintTemplateContainerFile>(page);
  picture->Data.Guid = u"{picture}";
  picture->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
  EXPECT_TRUE(page->AddContainer(picture, true));
  document->Props.Sections[VXPrintTemplateDocument::eSectionGroupPage].Pages.push_back(page);
  return document;
}

// The names in the folder, sorted.
std::vector<std::string> PrintQueueEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

VXPrintEngine::SFileSource PrintQueueFiles(UINT count) {
  VXPrintEngine::SFileSource source;
  source.SourceType = VXPrintEngine::eSourceFiles;
  for (UINT id = 1; id <= count; ++id) source.Ids.push_back(id);
  return source;
}

class PrintQueueJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    g_printQueueHeard.clear();
    m_copiesBefore = TemplateCopies();
    ASSERT_TRUE(m_log.Open(m_folder.Win(u"log.txt"), 10));
    plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
    plat::gdi::SetFilePrintersForTesting(u"Proofs=" + plat::FromUtf8(m_proofs.Posix().string()) + u",A5");
    m_catalogue = apptest::OpenFixtureCatalogue(&m_log, &m_files, m_folder, u"Prints", 24);
    ASSERT_NE(m_catalogue, nullptr);
    if (!m_catalogue->FileHistory()) ASSERT_EQ(m_catalogue->OpenFileHistoryForTesting(), 10001u);
    m_app.LendEngineForTesting(m_catalogue.get());
    m_app.LendPrintQueueForTesting(&m_queue);
    m_window = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, PrintQueueStatusProc);
    ASSERT_NE(m_window, nullptr);
    m_queue.SetStatusWindow(m_window);
  }
  void TearDown() override {
    m_queue.Stop();
    m_queue.SetStatusWindow(nullptr);
    Pump();
    if (m_window) DestroyWindow(m_window);
    m_app.LendPrintQueueForTesting(nullptr);
    m_app.LendEngineForTesting(nullptr);
    m_catalogue.reset();
    plat::gdi::SetFilePrintersForTesting(u"");
    plat::gdi::SetPrintServerForTesting("");
    m_log.Close();
  }
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  // Pumps until the window has heard a message that starts with the text.
  static bool HeardEventually(const std::string& start) {
    return testsupport::Eventually([&] {
      Pump();
      for (const auto& line : g_printQueueHeard)
        if (line.rfind(start, 0) == 0) return true;
      return false;
    });
  }
  std::string Log() {
    m_log.Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("log.txt"));
  }
  // A template copy in the program's temporary folder, as Print writes it.
  CString TemplateCopy() {
    CString path;
    EXPECT_TRUE(VXFileSystem::GetTempFileNameW(VXFileSystem::GetTempPathW(), u"rkp", path));
    VXPrintTemplateLoader writer(&m_log);
    EXPECT_TRUE(writer.StoreTemplate(path, PrintQueueDocument(), false, nullptr, nullptr));
    return path;
  }
  std::unique_ptr<VXPERenderContext> PrinterTarget(const char16_t* document) {
    auto target = std::make_unique<VXPERenderContext>(&m_log);
    target->Target = VXPERenderContext::eTargetPrinter;
    target->PrinterName = u"Proofs";
    target->DocumentName = document;
    return target;
  }
  // A target of page image files at 100 dots an inch into the folder.
  std::unique_ptr<VXPERenderContext> FileTarget(const std::u16string& folder, const char16_t* name, int format) {
    auto target = std::make_unique<VXPERenderContext>(&m_log);
    target->Target = VXPERenderContext::eTargetImageFiles;
    target->Resolution = CSize(100, 100);
    target->OutputFolder = folder.c_str();
    target->FileName = name;
    target->OutputFormat = format;
    target->ColorProfile = VXPERenderContext::eProfileNone;
    return target;
  }
  // The job run to its end; the status it ended with.
  int RunJob(std::unique_ptr<VXPERenderContext> target, UINT files) {
    const size_t before = g_printQueueHeard.size();
    EXPECT_TRUE(m_queue.AddNewJob(std::move(target), u"C:\\templates\\Cards.rkptx", TemplateCopy(), PrintQueueFiles(files)));
    int status = -1;
    EXPECT_TRUE(testsupport::Eventually([&] {
      Pump();
      for (size_t i = before; i < g_printQueueHeard.size(); ++i)
        if (g_printQueueHeard[i].rfind("6:", 0) == 0) {
          status = std::stoi(g_printQueueHeard[i].substr(g_printQueueHeard[i].find(',') + 1));
          return true;
        }
      return false;
    }));
    return status;
  }
  bool AddJob(const char16_t* document, UINT files, CString* copy = nullptr) {
    const CString path = TemplateCopy();
    if (copy) *copy = path;
    return m_queue.AddNewJob(PrinterTarget(document), u"C:\\templates\\Cards.rkptx", path, PrintQueueFiles(files));
  }
  // The 'printed' events of the catalogue, as "file|type".
  std::vector<std::string> PrintedEvents() {
    m_catalogue->FileHistory()->Flush(false);
    std::vector<std::string> rows;
    CRKSQLite::CStatement statement(&m_catalogue->DB());
    EXPECT_EQ(statement.Prepare(u"SELECT oid, type FROM filehist WHERE type = 101 ORDER BY oid"), 0);
    for (int step = statement.Step(); step == 100; step = statement.Step())
      rows.push_back(std::to_string(statement.GetInt(0)) + "|" + std::to_string(statement.GetInt(1)));
    return rows;
  }
  // The template copies ("rkp...") of this process in the temporary folder
  // that were not there when the test began (other programs of the user
  // share the folder).
  std::vector<std::string> TemplateCopiesLeft() const {
    std::vector<std::string> left;
    const auto folder = plat::ToPosixPath(VXFileSystem::GetTempPathW().GetString());
    for (const auto& name : TemplateCopies()) {
      if (std::find(m_copiesBefore.begin(), m_copiesBefore.end(), name) != m_copiesBefore.end()) continue;
      std::ifstream file(*folder + "/" + name);
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (text.find(PrintQueueMarker()) != std::string::npos) left.push_back(name);
    }
    return left;
  }
  static std::vector<std::string> TemplateCopies() {
    std::vector<std::string> left;
    std::error_code ec;
    const auto folder = plat::ToPosixPath(VXFileSystem::GetTempPathW().GetString());
    for (const auto& e : std::filesystem::directory_iterator(*folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 3 && (name.rfind("rkp", 0) == 0 || name.rfind("RKP", 0) == 0)) left.push_back(name);
    }
    return left;
  }

  testsupport::TestFolder m_folder;
  testsupport::TestFolder m_proofs;
  CTZLLogfile m_log;
  VXFileSystem m_files;
  COrvidaApp m_app;
  std::unique_ptr<CRKEngine5> m_catalogue;
  VXPrintQueue m_queue{&m_log};
  HWND m_window = nullptr;
  std::vector<std::string> m_copiesBefore;
};

TEST_F(PrintQueueJobs, AThreePageJobLandsAsOnePdfWithItsMessagesInOrderAndAPrintedEventPerFile) {
  ASSERT_TRUE(m_queue.Start());
  CString copy;
  ASSERT_TRUE(AddJob(u"Cards", 3, &copy));
  ASSERT_TRUE(HeardEventually("6:"));
  const std::vector<std::string> expected{"0",
                                          "4:1,0,0,",
                                          "5:1,3,0,C:\\templates\\Cards.rkptx",
                                          "7:1,1,3,",
                                          "7:1,2,3,",
                                          "7:1,3,3,",
                                          "6:1,0,0,C:\\templates\\Cards.rkptx"};
  EXPECT_EQ(g_printQueueHeard, expected) << Log();
  ASSERT_EQ(m_proofs.Entries(), std::vector<std::string>{"Cards.pdf"});
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(m_proofs.Posix("Cards.pdf"));
  ASSERT_EQ(pdf.pages.size(), 3u);
  for (const auto& page : pdf.pages) {  // A5
    EXPECT_NEAR(page.width, 148 / 25.4 * 72, 0.5);
    EXPECT_NEAR(page.height, 210 / 25.4 * 72, 0.5);
  }
  EXPECT_EQ(PrintedEvents(), (std::vector<std::string>{"1|101", "2|101", "3|101"}));
  EXPECT_FALSE(VXFileSystem::FileExistsStatic(copy));
  EXPECT_FALSE(m_queue.IsBusy());
  EXPECT_NE(Log().find("PrintQueue: Printing 3 pages."), std::string::npos);
}

// The same job to a queue of the CUPS server the test starts.
TEST_F(PrintQueueJobs, AThreePageJobReachesTheCupsServerAsOneDocumentOfThreePages) {
  if (!printtest::CupsTestServer::Installed()) GTEST_SKIP() << "cupsd or lpadmin is not installed";
  printtest::CupsTestServer server;
  ASSERT_TRUE(server.Ready()) << server.Log();
  plat::gdi::SetFilePrintersForTesting(u"");
  plat::gdi::SetPrintServerForTesting(server.Address());
  ASSERT_TRUE(m_queue.Start());
  auto target = PrinterTarget(u"Cards");
  target->PrinterName = u"Capture";
  ASSERT_TRUE(m_queue.AddNewJob(std::move(target), u"C:\\templates\\Cards.rkptx", TemplateCopy(), PrintQueueFiles(3)));
  ASSERT_TRUE(HeardEventually("6:"));
  EXPECT_EQ(g_printQueueHeard.back(), "6:1,0,0,C:\\templates\\Cards.rkptx") << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return server.Jobs().size() == 1; })) << server.Log();
  const plat::gdi::WitnessPdf pdf = plat::gdi::WitnessReadPdf(server.CaptureFolder() + "/" + server.Jobs()[0]);
  ASSERT_EQ(pdf.pages.size(), 3u);
  EXPECT_EQ(pdf.title, "Cards");
  EXPECT_EQ(PrintedEvents(), (std::vector<std::string>{"1|101", "2|101", "3|101"}));
}

// A job the printer did not take whole is no printed job: no event, no file.
TEST_F(PrintQueueJobs, APageOrDocumentThePrinterRefusesEndsTheJobAsAPrinterFailureWithoutEvents) {
  struct Case {
    plat::gdi::PrintCall call;
    int nth;
    const char* name;
  };
  const Case cases[] = {
      {plat::gdi::PrintCall::StartPage, 2, "StartPage on page 2"},
      {plat::gdi::PrintCall::EndPage, 3, "EndPage on page 3"},
      {plat::gdi::PrintCall::EndDoc, 1, "EndDoc"},
  };
  ASSERT_TRUE(m_queue.Start());
  UINT job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::gdi::PrintCallFaultForTesting fault(c.call, c.nth);
    ASSERT_TRUE(AddJob(u"Refused", 3));
    ++job;
    const std::string ended = "6:" + std::to_string(job) + ",";
    ASSERT_TRUE(HeardEventually(ended));
    EXPECT_EQ(g_printQueueHeard.back(), ended + std::to_string(VXPrintQueue::eJobPrinterFailed) +
                                            ",0,C:\\templates\\Cards.rkptx");
    EXPECT_TRUE(m_proofs.Entries().empty());
    EXPECT_TRUE(PrintedEvents().empty());
  }
  EXPECT_TRUE(TemplateCopiesLeft().empty());
}

TEST_F(PrintQueueJobs, StopDuringALongJobCancelsItAtTheNextPageAndDropsThePendingJobs) {
  std::atomic<bool> reached{false};
  m_queue.SetPageHookForTesting([&](UINT page) {
    if (page != 3) return;
    reached = true;
    // Holds the page until Stop has cleared running.
    testsupport::Eventually([&] { return !m_queue.IsRunning(); });
  });
  ASSERT_TRUE(m_queue.Start());
  CString pendingCopy;
  ASSERT_TRUE(AddJob(u"Long", 20));
  ASSERT_TRUE(AddJob(u"Waiting", 2, &pendingCopy));
  ASSERT_TRUE(testsupport::Eventually([&] { return reached.load(); }));
  EXPECT_EQ(m_queue.GetPendingJobCount(), 1u);
  EXPECT_TRUE(m_queue.IsBusy());
  ASSERT_TRUE(m_queue.Stop());
  EXPECT_FALSE(m_queue.IsBusy());
  EXPECT_EQ(m_queue.GetPendingJobCount(), 0u);
  ASSERT_TRUE(HeardEventually("1"));
  // Pages 1 and 2 were reported, the third never began; then the end, then
  // the stop. (The waiting job's "added" message goes out from this thread
  // while the worker reports pages, so it may fall among them: left out.)
  std::vector<std::string> heard;
  for (const std::string& message : g_printQueueHeard)
    if (message.rfind("4:", 0) != 0) heard.push_back(message);
  ASSERT_GE(heard.size(), 4u);
  const std::vector<std::string> tail(heard.end() - 4, heard.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"7:1,1,20,", "7:1,2,20,",
                                            "6:1," + std::to_string(VXPrintQueue::eJobCancelled) +
                                                ",0,C:\\templates\\Cards.rkptx",
                                            "1"}));
  EXPECT_EQ(m_queue.GetJobsTakenForTesting(), 1u);
  EXPECT_TRUE(m_proofs.Entries().empty());
  EXPECT_TRUE(PrintedEvents().empty());
  EXPECT_TRUE(TemplateCopiesLeft().empty());
  EXPECT_NE(Log().find("PrintQueue: Job 1 cancelled."), std::string::npos);
}

TEST_F(PrintQueueJobs, StartDiscardsTheJobsAddedWhileStoppedAndIdsBeginAgain) {
  ASSERT_TRUE(AddJob(u"Early", 1));
  ASSERT_TRUE(AddJob(u"Earlier", 1));
  EXPECT_EQ(m_queue.GetPendingJobCount(), 2u);
  ASSERT_TRUE(m_queue.Start());
  EXPECT_EQ(m_queue.GetPendingJobCount(), 0u);
  EXPECT_TRUE(TemplateCopiesLeft().empty());
  ASSERT_TRUE(AddJob(u"Late", 1));
  ASSERT_TRUE(HeardEventually("6:"));
  EXPECT_EQ(g_printQueueHeard, (std::vector<std::string>{"4:1,0,0,", "4:2,0,0,", "0", "4:1,0,0,", "5:1,1,0,C:\\templates\\Cards.rkptx",
                                                         "7:1,1,1,", "6:1,0,0,C:\\templates\\Cards.rkptx"}));
  EXPECT_EQ(m_queue.GetJobsTakenForTesting(), 1u);
  EXPECT_EQ(m_proofs.Entries(), std::vector<std::string>{"Late.pdf"});
}

TEST_F(PrintQueueJobs, PrintQueuesThroughTheChooserAndLeavesNoTemporaryCopy) {
  auto document = PrintQueueDocument();
  // No target dialog: refused, logged, nothing left.
  EXPECT_FALSE(m_queue.Print(nullptr, document, PrintQueueFiles(2)));
  EXPECT_NE(Log().find("PrintQueue: no print target dialog"), std::string::npos);
  EXPECT_TRUE(TemplateCopiesLeft().empty());

  ASSERT_TRUE(m_queue.Start());
  UINT askedPages = 0;
  int answer = IDCANCEL;
  m_queue.SetTargetChooser([&](CWnd*, UINT pages, std::unique_ptr<VXPERenderContext>& target) {
    askedPages = pages;
    if (answer == IDOK) target = PrinterTarget(u"Chosen");
    return answer;
  });
  EXPECT_TRUE(m_queue.Print(nullptr, document, PrintQueueFiles(2)));
  EXPECT_EQ(askedPages, 2u);
  EXPECT_EQ(m_queue.GetPendingJobCount(), 0u);
  EXPECT_TRUE(TemplateCopiesLeft().empty());

  answer = IDOK;
  ASSERT_TRUE(m_queue.Print(nullptr, document, PrintQueueFiles(2)));
  ASSERT_TRUE(HeardEventually("6:1,0,"));
  EXPECT_EQ(m_proofs.Entries(), std::vector<std::string>{"Chosen.pdf"});
  EXPECT_EQ(plat::gdi::WitnessReadPdf(m_proofs.Posix("Chosen.pdf")).pages.size(), 2u);
  EXPECT_TRUE(TemplateCopiesLeft().empty());
  EXPECT_EQ(PrintedEvents(), (std::vector<std::string>{"1|101", "2|101"}));
}

// Page files: the types and size of every format (read back by the imaging
// layer: 5.8 x 8.3 inches at 100 dots an inch), names that exist moving on
// to the next counter, and names from the target that would leave the folder.
TEST_F(PrintQueueJobs, PageFilesHaveTheirFormatsTypeAndSizeAndUniqueNamesInsideTheirFolder) {
  ASSERT_TRUE(m_queue.Start());
  struct Case {
    int format;
    const char* file;
    int code;
  };
  const Case cases[] = {{10, "f10.jpg", plat::img::kFormatJPEG},
                        {100, "f100.tif", plat::img::kFormatTIFF},
                        {110, "f110.tif", plat::img::kFormatTIFFLZW},
                        {120, "f120.tif", plat::img::kFormatTIFFDeflate},
                        {200, "f200.png", plat::img::kFormatPNG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
    ASSERT_EQ(RunJob(FileTarget(m_folder.Win(u"out\\"), plat::FromUtf8(name).c_str(), c.format), 1), 0) << Log();
    VXPIP back;
    ASSERT_TRUE(back.Load(m_folder.Win(u"out\\" + plat::FromUtf8(c.file)).c_str()));
    EXPECT_EQ(back.ImageInfo().m_nFormat, c.code);
    EXPECT_EQ(back.Width(), 580);
    EXPECT_EQ(back.Height(), 830);
  }
  // p.jpg is there: the two pages take p-1.jpg and p-1-2.jpg; the name from
  // the target cannot climb out of the folder (".._x" with its extension
  // "._x" replaced).
  std::filesystem::create_directories(m_folder.Posix("names"));
  { std::ofstream(m_folder.Posix("names/p.jpg")) << "kept"; }
  ASSERT_EQ(RunJob(FileTarget(m_folder.Win(u"names\\"), u"p", 10), 2), 0);
  ASSERT_EQ(RunJob(FileTarget(m_folder.Win(u"names\\"), u"..\\x", 10), 1), 0);
  std::vector<std::string> names = PrintQueueEntries(m_folder.Posix("names"));
  EXPECT_EQ(names, (std::vector<std::string>{"..jpg", "p-1-2.jpg", "p-1.jpg", "p.jpg"}));
  EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("x.jpg")));
  EXPECT_EQ(PrintedEvents(), (std::vector<std::string>{"1|101", "2|101"}));
}

// Pages under one long name: the numbered names grow from the last one
// tried until they would pass the longest name a folder holds (here from the
// fifteenth page), then go on from the shared name; every page lands.
TEST_F(PrintQueueJobs, PagesUnderOneLongNameAllLandWithNamesTheFolderCanHold) {
  ASSERT_TRUE(m_queue.Start());
  constexpr UINT kPages = 20;
  const std::string shared(220, 'x');
  auto target = FileTarget(m_folder.Win(u"many\\"), plat::FromUtf8(shared).c_str(), 10);
  target->Resolution = CSize(10, 10);
  ASSERT_EQ(RunJob(std::move(target), kPages), 0) << Log();
  const std::vector<std::string> names = PrintQueueEntries(m_folder.Posix("many"));
  ASSERT_EQ(names.size(), kPages);
  const auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  for (const char* first : {".jpg", "-1.jpg", "-1-2.jpg", "-1-2-3-4-5-6-7-8-9-10-11-12-13.jpg"})
    EXPECT_TRUE(has(shared + first)) << first;
  for (const char* last : {"-14.jpg", "-19.jpg"}) EXPECT_TRUE(has(shared + last)) << last;
  for (const std::string& name : names) EXPECT_LE(name.size(), 255u);
}

// What variables put into a page's folder or name cannot lead out of the
// folder the target names.
TEST(PrintQueueNames, ExpandedNamesAndFoldersStayInsideTheTargetsFolder) {
  const struct {
    const char16_t* name;
    const char16_t* safe;
  } names[] = {{u"p", u"p"},           {u"..", u"_"},         {u".", u"_"},
               {u"..\\x", u".._x"},    {u"a/b:c*d?", u"a_b_c_d_"}, {u"<\"|>", u"____"}};
  for (const auto& c : names)
    EXPECT_EQ(printtest::Utf8(CPQDelegate::SafeFileName(c.name)), plat::ToUtf8(c.safe)) << plat::ToUtf8(c.name);
  const struct {
    const char16_t* typed;
    const char16_t* expanded;
    bool inside;
  } folders[] = {
      {u"C:\\out\\{Folder}\\", u"C:\\out\\2024\\", true},
      {u"C:\\out\\{Folder}\\", u"C:\\out\\a\\b\\", true},
      {u"C:\\out\\", u"C:\\out\\", true},
      {u"C:\\out\\{Folder}\\", u"C:\\out\\..\\home\\", false},
      {u"C:\\out\\{Folder}\\", u"C:\\out\\a\\..\\..\\", false},
      {u"C:\\out\\x{Folder}\\", u"C:\\out\\x\\..\\..\\", false},
  };
  for (const auto& c : folders)
    EXPECT_EQ(CPQDelegate::ExpandedFolderStaysInside(c.typed, c.expanded), c.inside) << plat::ToUtf8(c.expanded);
}

TEST_F(PrintQueueJobs, AnOutputFolderThatCannotBeMadeOrMayNotBeEmptiedEndsTheJob) {
  ASSERT_TRUE(m_queue.Start());
  { std::ofstream(m_folder.Posix("plain")) << "a file"; }
  EXPECT_EQ(RunJob(FileTarget(m_folder.Win(u"plain\\sub\\"), u"p", 10), 1), VXPrintQueue::eJobOutputFolderFailed);
  EXPECT_NE(Log().find("PrintQueue: Failed to create or access output folder."), std::string::npos);

  // A folder the queue writes to, with what an earlier job left: emptied once, before the first page.
  std::filesystem::create_directories(m_folder.Posix("made/old"));
  { std::ofstream(m_folder.Posix("made/left.jpg")) << "left"; }
  auto emptied = FileTarget(m_folder.Win(u"made\\"), u"p", 10);
  emptied->EmptyOutputFolder = true;
  ASSERT_EQ(RunJob(std::move(emptied), 2), 0);
  EXPECT_EQ(PrintQueueEntries(m_folder.Posix("made")), (std::vector<std::string>{"p-1.jpg", "p.jpg"}));

  // A folder of the catalogue, or one above it, is never emptied: the job
  // ends before its first page and the photos stay.
  std::filesystem::create_directories(m_folder.Posix("photos"));
  { std::ofstream(m_folder.Posix("photos/IMG_1.jpg")) << "a photo"; }
  testsupport::CatalogFixtureRoot root;
  root.location = CRKURI(m_folder.Win(u"photos") + u"\\", true).AsString();
  root.serial = u"";
  auto photos = treemodelstest::OpenWrittenCatalogue(&m_log, &m_files, m_folder, u"photos", [&](CRKSQLite& db) {
    return testsupport::WriteCatalogFixture(db, 1, 1, 0, {}, root);
  });
  ASSERT_NE(photos, nullptr);
  m_app.LendEngineForTesting(photos.get());
  for (const std::u16string& folder : {m_folder.Win(u"photos\\"), m_folder.Win(u"")}) {
    SCOPED_TRACE(plat::ToUtf8(folder));
    auto catalogued = FileTarget(folder, u"p", 10);
    catalogued->EmptyOutputFolder = true;
    EXPECT_EQ(RunJob(std::move(catalogued), 1), VXPrintQueue::eJobOutputFolderFailed);
    EXPECT_TRUE(std::filesystem::exists(m_folder.Posix("photos/IMG_1.jpg")));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Posix("made/p.jpg")));
  }
  EXPECT_NE(Log().find("PrintQueue: The output folder is not emptied: "), std::string::npos);
  m_app.LendEngineForTesting(m_catalogue.get());
}

// A record nobody receives is freed by the queue: checked by the leak
// checker, which sees an unreachable record at once.
TEST_F(PrintQueueJobs, RecordsForAWindowThatIsGoneOrForNoWindowAreFreed) {
#if defined(__SANITIZE_ADDRESS__)
  ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the test";
  HWND gone = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, PrintQueueStatusProc);
  ASSERT_TRUE(DestroyWindow(gone));
  m_queue.SetStatusWindow(gone);
  ASSERT_TRUE(AddJob(u"Unseen", 1));
  m_queue.SetStatusWindow(nullptr);
  ASSERT_TRUE(AddJob(u"Unseen", 1));
  m_queue.Clear();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  Pump();
  EXPECT_TRUE(g_printQueueHeard.empty());
#else
  GTEST_SKIP() << "the leak checker is not built in";
#endif
}

}  // namespace
