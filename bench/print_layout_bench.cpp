// The print engine's layout of 100,000 files in 1,000 folders (a root
// folder and its sub-folders, one group each) over a four-up template with
// a group header and footer: VXPrintEngine::CreateLayout beside the anchor,
// a bare loop over the same sorted ids of each folder that makes a header
// page, pages of four slots and a footer page per group and marks each id
// used. Both in the same run, each figure the median of the rounds; the run
// fails when the pages differ from the anchor's. Goal: within 5 times the
// anchor.
#include <cstdio>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "bench/BenchRounds.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintEngineGroup.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kPrintLayoutBenchFiles = 100000;
constexpr UINT kPrintLayoutBenchFolders = 1000;
constexpr int kPrintLayoutBenchRounds = 5;

std::shared_ptr<VXPrintTemplateDocument> PrintLayoutBenchTemplate() {
  using Doc = VXPrintTemplateDocument;
  auto doc = std::make_shared<Doc>();
  doc->Props.DocumentType = Doc::eDocumentDynamic;
  int guid = 0;
  for (int section : {Doc::eSectionGroupHeader, Doc::eSectionGroupPage, Doc::eSectionGroupFooter}) {
    auto page = std::make_shared<VXPrintTemplatePage>(doc);
    page->Data.Section = section;
    for (int i = 0; section == Doc::eSectionGroupPage && i < 4; ++i) {
      auto c = std::make_shared<VXPrintTemplateContainerFile>(page);
      c->Data.Guid = plat::FromUtf8("b" + std::to_string(++guid)).c_str();
      c->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
      page->AddContainer(c, true);
    }
    doc->Props.Sections[section].Pages.push_back(page);
  }
  return doc;
}

struct PrintLayoutBenchPage {
  UINT Position = 0;
  UINT Group = 0;
  std::vector<UINT> Files;
};

std::vector<PrintLayoutBenchPage> PrintLayoutBenchAnchor(const std::vector<std::vector<UINT>>& groups, CBitVector& used) {
  std::vector<PrintLayoutBenchPage> pages;
  used.Clear();
  UINT group = 0;
  for (const std::vector<UINT>& files : groups) {
    if (files.empty()) continue;
    ++group;
    pages.push_back({static_cast<UINT>(pages.size()) + 1, group, {}});
    for (size_t at = 0; at < files.size(); at += 4) {
      PrintLayoutBenchPage page{static_cast<UINT>(pages.size()) + 1, group, {}};
      for (size_t k = at; k < at + 4 && k < files.size(); ++k) {
        page.Files.push_back(files[k]);
        used.Set(files[k]);
      }
      pages.push_back(std::move(page));
    }
    pages.push_back({static_cast<UINT>(pages.size()) + 1, group, {}});
  }
  return pages;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem fs;
  auto engine = apptest::OpenFixtureCatalogue(&log, &fs, folder, u"layout", kPrintLayoutBenchFiles,
                                              kPrintLayoutBenchFolders);
  if (!engine) return 2;
  engine->UpdateQueue().Enable(false);
  COrvidaApp app;
  app.LendEngineForTesting(engine.get());

  VXPrintEngine print(&log, nullptr);
  print.LoadTemplate(PrintLayoutBenchTemplate());
  VXPrintEngine::SFileSource source;
  source.SourceType = VXPrintEngine::eSourceFolders;
  source.Mode = 1;
  source.Ids = {1};
  if (!print.CreateLayout(source, false)) return 3;
  // The anchor starts from the same sorted ids the layout grouped.
  std::vector<std::vector<UINT>> groups;
  for (const auto& group : print.GetGroups()) groups.push_back(group->Files);

  std::vector<double> anchor, run;
  bool same = true;
  size_t pageCount = 0;
  for (int round = 0; round < kPrintLayoutBenchRounds; ++round) {
    CBitVector used;
    std::vector<PrintLayoutBenchPage> expected;
    anchor.push_back(bench_tools::TimeMs([&] { expected = PrintLayoutBenchAnchor(groups, used); }));
    bool ok = false;
    run.push_back(bench_tools::TimeMs([&] { ok = print.CreateLayout(source, false); }));
    const auto& pages = print.GetPages();
    same = same && ok && pages.size() == expected.size() && print.GetUsedFiles().Count() == used.Count() &&
           used.Count() == kPrintLayoutBenchFiles;
    for (size_t k = 0; same && k < pages.size(); ++k)
      same = pages[k]->Position == expected[k].Position && pages[k]->GroupIndex == expected[k].Group &&
             pages[k]->Files == expected[k].Files;
    pageCount = pages.size();
  }
  app.LendEngineForTesting(nullptr);
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(run);
  std::printf("print layout: %u files in %u folders, %zu pages (median of %d rounds)%s\n", kPrintLayoutBenchFiles,
              kPrintLayoutBenchFolders, pageCount, kPrintLayoutBenchRounds,
              same ? "" : "  FAILED: the layout differs from the anchor's");
  std::printf("  anchor: bare pages of four over the sorted ids: %8.1f ms\n", a);
  std::printf("  VXPrintEngine::CreateLayout:                   %8.1f ms  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at most 5\n");
  return same ? 0 : 7;
}
