// A print job of 50 pages, four photographs a page (200 catalogued JPEGs of
// 1600 x 1200), written as JPEG page files at 300 dpi through the print
// queue: the template copied to the temporary folder, the job added, the
// queue's worker loading the copy, laying it out, rendering and saving each
// page under a name of its own and recording the printed files in the
// catalogue's history. Anchor, in the same run: the same template laid out
// by a print engine of its own and its pages rendered into one page image
// and saved by a bare loop of VXPrintEngine::RenderPage and VXPIP::Save.
// Each figure the median of the rounds; the run fails when either writes
// another number of pages. Goal: the queue within 1.2 times the anchor.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "bench/BenchRounds.h"
#include "bench/JpegBenchFiles.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "ui/WinUser.h"

namespace {

constexpr int kPrintQueueBenchRounds = 4;
constexpr UINT kPrintQueueBenchFiles = 200, kPrintQueueBenchPages = 50;
constexpr int kPrintQueueBenchWidth = 2550, kPrintQueueBenchHeight = 3300;  // letter at 300 dpi
constexpr int kPrintQueueBenchQuality = 90;

// A dynamic template whose page takes the next four files, two by two.
std::shared_ptr<VXPrintTemplateDocument> PrintQueueBenchTemplate() {
  using Doc = VXPrintTemplateDocument;
  auto document = std::make_shared<Doc>();
  document->Props.DocumentType = Doc::eDocumentDynamic;
  document->Props.PaperId = 0;
  document->Props.Unit = ePrintUnitPixel;
  document->Props.Width = kPrintQueueBenchWidth;
  document->Props.Height = kPrintQueueBenchHeight;
  document->FilePath = u"C:\\templates\\FourUp.rkptx";
  document->Props.Names = {VXLangString(u"en", u"Four up")};
  auto page = std::make_shared<VXPrintTemplatePage>(document);
  page->Data.Section = Doc::eSectionGroupPage;
  page->Data.Guid = u"{four-up}";
  for (int i = 0; i < 4; ++i) {
    auto picture = std::make_shared<VXPrintTemplateContainerFile>(page);
    picture->Data.Guid = plat::FromUtf8("{picture-" + std::to_string(i) + "}").c_str();
    picture->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
    picture->Data.Rect = {float(150 + (i % 2) * 1150), float(200 + (i / 2) * 1500), 1100.0f, 1400.0f};
    page->AddContainer(picture, true);
  }
  document->Props.Sections[Doc::eSectionGroupPage].Pages.push_back(page);
  return document;
}

VXPrintEngine::SFileSource PrintQueueBenchSource() {
  VXPrintEngine::SFileSource source;
  source.SourceType = VXPrintEngine::eSourceFiles;
  for (UINT id = 1; id <= kPrintQueueBenchFiles; ++id) source.Ids.push_back(id);
  return source;
}

// The status window's count of ended jobs and the last one's status.
int g_printQueueBenchEnded = 0, g_printQueueBenchStatus = -1;

LRESULT CALLBACK PrintQueueBenchStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT queueMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintQueueMsg);
  if (message != queueMessage) return DefWindowProcW(window, message, wParam, lParam);
  std::unique_ptr<SPrintQueueMsg> record(reinterpret_cast<SPrintQueueMsg*>(lParam));
  if (wParam == VXPrintQueue::eEventJobEnded) {
    ++g_printQueueBenchEnded;
    g_printQueueBenchStatus = record ? static_cast<int>(record->Value1) : -1;
  }
  return 0;
}

size_t PrintQueueBenchEntries(const std::string& folder) {
  std::error_code ec;
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++count;
  return count;
}

// The anchor: the pages rendered one after the other into one page image
// and each saved as the queue saves it, on a thread of the queue worker's
// priority (below normal), so that a busy machine slows both alike.
size_t PrintQueueBenchBare(CTZLLogfile& log, const std::shared_ptr<VXPrintTemplateDocument>& document,
                           const std::string& out) {
  VXPrintEngine engine(&log, nullptr);
  engine.LoadTemplate(document);
  if (!engine.CreateLayout(PrintQueueBenchSource(), false)) return 0;
  VXPIP image;
  if (!image.Create(kPrintQueueBenchWidth, kPrintQueueBenchHeight, 24, RGB(0, 0, 0))) return 0;
  CDC display;
  display.Attach(::CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr));
  size_t saved = 0;
  {
    VXPIPDC pageDC(&image, &display, true);
    VXPERenderContext target(&log);
    target.Target = VXPERenderContext::eTargetImageFiles;
    target.Resolution = CSize(300, 300);
    target.RenderRect = CRect(0, 0, kPrintQueueBenchWidth, kPrintQueueBenchHeight);
    target.DC = &pageDC;
    if (engine.BeginRender(&target)) {
      UINT number = 0;
      for (const auto& page : std::vector<std::shared_ptr<VXPrintPage>>(engine.GetPages())) {
        if (!engine.RenderPage(&target, page)) break;
        pageDC.Update();
        image.SetJPEGParams(kPrintQueueBenchQuality, 0.1, false, false);
        image.SetJPEGChromaSubsampling(1, 1, 1, 1, 1, 1);
        const std::u16string path = plat::ToWindowsPath(out + "/a-" + std::to_string(++number) + ".jpg").value_or(u"");
        if (!image.Save(path.c_str(), VXPIP::EFormat(1), false, 75, 0.1, true)) break;
        ++saved;
      }
      engine.FinishRender(&target);
    }
    target.DC = nullptr;
  }
  display.DeleteDC();
  return saved;
}

// The queue: one job of the template's copy; done when the worker is idle
// again with nothing pending.
size_t PrintQueueBenchQueue(CTZLLogfile& log, VXPrintQueue& queue, const std::shared_ptr<VXPrintTemplateDocument>& document,
                            const std::string& out) {
  CString copy;
  if (!VXFileSystem::GetTempFileNameW(VXFileSystem::GetTempPathW(), u"rkp", copy)) return 0;
  VXPrintTemplateLoader writer(&log);
  if (!writer.StoreTemplate(copy, document, false, nullptr, nullptr)) return 0;
  auto target = std::make_unique<VXPERenderContext>(&log);
  target->Target = VXPERenderContext::eTargetImageFiles;
  target->Resolution = CSize(300, 300);
  target->OutputFolder = plat::ToWindowsPath(out).value_or(u"").c_str();
  target->FileName = u"q";
  target->OutputFormat = 10;
  target->Quality = kPrintQueueBenchQuality;
  target->ColorProfile = VXPERenderContext::eProfileNone;
  // No output sharpening: the anchor's pages are saved as rendered.
  target->Sharpen = 0;
  if (!queue.AddNewJob(std::move(target), document->FilePath, copy, PrintQueueBenchSource())) return 0;
  const int ended = g_printQueueBenchEnded;
  while (g_printQueueBenchEnded == ended) {
    MSG message;
    if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    ::DispatchMessageW(&message);
  }
  if (g_printQueueBenchStatus != 0) std::printf("  the job ended with status %d\n", g_printQueueBenchStatus);
  return PrintQueueBenchEntries(out);
}

}  // namespace

int main() {
  const jpegbench::Files made = jpegbench::MakeJpegs("print-queue", 1600, 1200, kPrintQueueBenchFiles);
  if (made.files.size() != kPrintQueueBenchFiles) return 2;
  testsupport::TestFolder folder;
  CTZLLogfile log;
  if (!log.Open(folder.Win(u"log.txt"), 5)) return 2;
  VXFileSystem fs;
  testsupport::CatalogFixtureRoot root;
  root.location = CRKURI(plat::ToWindowsPath(made.folder).value_or(u"") + u"\\", true).AsString();
  root.serial = u"";
  // The catalogue's names are the generated files': p0.jpg, p1.jpg ...
  auto engine = treemodelstest::OpenWrittenCatalogue(&log, &fs, folder, u"prints", [&](CRKSQLite& db) {
    return testsupport::WriteCatalogFixture(
        db, kPrintQueueBenchFiles, 1, 0,
        [](CRKCatFile5& file) { file.Properties().Name = plat::FromUtf8("p" + std::to_string(file.Oid() - 1) + ".jpg").c_str(); },
        root);
  });
  if (!engine) return 3;
  engine->UpdateQueue().Enable(false);
  COrvidaApp app;
  app.LendEngineForTesting(engine.get());
  VXPrintQueue queue(&log);
  app.LendPrintQueueForTesting(&queue);
  HWND status = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, PrintQueueBenchStatusProc);
  if (!status || !queue.Start()) return 4;
  queue.SetStatusWindow(status);
  const auto document = PrintQueueBenchTemplate();

  std::vector<double> anchor, run;
  bool same = true;
  for (int round = 0; round < kPrintQueueBenchRounds; ++round) {
    const std::string bareOut = folder.Posix("bare" + std::to_string(round));
    const std::string queueOut = folder.Posix("queue" + std::to_string(round));
    std::filesystem::create_directories(bareOut);
    std::filesystem::create_directories(queueOut);
    size_t bare = 0, queued = 0;
    const auto timeBare = [&] {
      anchor.push_back(bench_tools::TimeMs([&] {
        std::thread worker([&] {
          ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
          bare = PrintQueueBenchBare(log, document, bareOut);
        });
        worker.join();
      }));
    };
    // Each goes first in every other round: the files' pages warm for both alike.
    if (round % 2) run.push_back(bench_tools::TimeMs([&] { queued = PrintQueueBenchQueue(log, queue, document, queueOut); }));
    timeBare();
    if (round % 2 == 0) run.push_back(bench_tools::TimeMs([&] { queued = PrintQueueBenchQueue(log, queue, document, queueOut); }));
    same = same && bare == kPrintQueueBenchPages && queued == kPrintQueueBenchPages;
    std::error_code ignored;
    std::filesystem::remove_all(bareOut, ignored);
    std::filesystem::remove_all(queueOut, ignored);
  }
  queue.Stop();
  queue.SetStatusWindow(nullptr);
  ::DestroyWindow(status);
  app.LendPrintQueueForTesting(nullptr);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(run);
  std::printf("print queue: %u pages of four 1600 x 1200 photographs as JPEG files at 300 dpi (median of %d rounds)%s\n",
              kPrintQueueBenchPages, kPrintQueueBenchRounds, same ? "" : "  FAILED: another number of pages");
  std::printf("  anchor: RenderPage and VXPIP::Save in a bare loop: %9.0f ms\n", a);
  std::printf("  the print queue's job:                             %9.0f ms  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at most 1.2\n");
  if (!same || std::getenv("PRINT_QUEUE_BENCH_LOG")) {
    log.Flush();
    std::ifstream text(folder.Posix("log.txt"));
    for (std::string line; std::getline(text, line);)
      if (line.find("rror") != std::string::npos || line.find("emplate") != std::string::npos || std::getenv("PRINT_QUEUE_BENCH_LOG")) std::printf("  %s\n", line.c_str());
  }
  return same ? 0 : 7;
}
