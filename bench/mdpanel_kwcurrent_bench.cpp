// The current keywords' markup page of 2,000 keywords written, parsed,
// measured, arranged and drawn into a memory DC 400 pixels wide, against a
// bare Pango layout of the same texts joined by the separator, wrapped at
// the same width and shown into a Cairo surface in the same run (the
// anchor). Goal: at most 3 times the anchor. Apart: the input line's worker
// listing the candidates of a thesaurus of 50,000 elements (50 groups of
// 1,000) on its own thread, start to end; goal under 200 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchGui.h"
#include "engine/metabase/VXThesaurus.h"
#include "gdi/PangoMeasureAnchor.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKWCurrentEditor.h"
#include "win32/TextConv.h"

namespace {

constexpr int kKWCurrentBenchItems = 2000;
constexpr int kKWCurrentBenchWidth = 400, kKWCurrentBenchHeight = 800;
constexpr int kKWCurrentBenchGroups = 50, kKWCurrentBenchPerGroup = 1000;

std::vector<SKWEntry> KWCurrentBenchItems() {
  std::vector<SKWEntry> items;
  for (int k = 0; k < kKWCurrentBenchItems; ++k) {
    CString text;
    text.Format(u"Places|Region %d|Keyword %d", k % 40, k);
    // Every third some files carry, every seventh marked for removal.
    items.push_back({k % 3 == 0 ? DWORD(SKWEntry::eDisplayPartial) : 0, k % 7 == 0 ? DWORD(SKWEntry::eStateRemove) : 0,
                     text});
  }
  return items;
}

void BM_KWCurrentPage(benchmark::State& state) {
  CRKControlKWCurrent current(nullptr);
  current.AssignItems(KWCurrentBenchItems());
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kKWCurrentBenchWidth, kKWCurrentBenchHeight);
  HGDIOBJ before = SelectObject(dc, bitmap);
  const CRect rect(0, 0, kKWCurrentBenchWidth, kKWCurrentBenchHeight);
  for (auto _ : state) {
    current.Rebuild(false);
    CXTPMarkupUIElement* root = current.GetRoot();
    if (!root) {
      state.SkipWithError("the page does not parse");
      break;
    }
    CXTPMarkupDrawingContext context(dc);
    root->Measure(&context, rect.Size());
    root->Arrange(rect);
    root->Render(&context);
  }
  SelectObject(dc, before);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_KWCurrentPage)->Iterations(20)->Unit(benchmark::kMillisecond);

// The steps apart: the page's text written, then parsed.
void BM_KWCurrentPageWrite(benchmark::State& state) {
  CRKControlKWCurrent current(nullptr);
  current.AssignItems(KWCurrentBenchItems());
  for (auto _ : state) {
    current.BuildMarkup();
    benchmark::DoNotOptimize(current.GetMarkup().GetLength());
  }
}
BENCHMARK(BM_KWCurrentPageWrite)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_KWCurrentPageParse(benchmark::State& state) {
  CRKControlKWCurrent current(nullptr);
  current.AssignItems(KWCurrentBenchItems());
  current.BuildMarkup();
  CXTPMarkupContext context;
  for (auto _ : state) {
    CXTPMarkupUIElement* root = context.Parse(current.GetMarkup().GetString());
    if (!root) state.SkipWithError("the page does not parse");
    XTPMarkupReleaseElement(root);
  }
}
BENCHMARK(BM_KWCurrentPageParse)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_DirectPangoKeywords(benchmark::State& state) {
  std::string text;
  for (const SKWEntry& item : KWCurrentBenchItems()) {
    const std::string keyword = plat::ToUtf8(item.strText.GetString());
    text += keyword.substr(keyword.rfind('|') + 1) + ";  ";
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(kKWCurrentBenchWidth) * kKWCurrentBenchHeight, 0);
  for (auto _ : state) {
    if (!plat::gdi::AnchorShowText(reinterpret_cast<uint8_t*>(pixels.data()), kKWCurrentBenchWidth,
                                   kKWCurrentBenchHeight, text, "DejaVu Sans", 11, kKWCurrentBenchWidth))
      state.SkipWithError("pango");
  }
}
BENCHMARK(BM_DirectPangoKeywords)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_KWInputLineCandidates(benchmark::State& state) {
  VXThesaurus thesaurus;
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  for (int g = 0; g < kKWCurrentBenchGroups; ++g) {
    VXThesaurus::SElement group;
    group.ID = group.Key = CString(plat::FromUtf8("G" + std::to_string(g)).c_str());
    group.Names.emplace_back(u"en", CString(plat::FromUtf8("Group " + std::to_string(g)).c_str()), u"");
    for (int k = 0; k < kKWCurrentBenchPerGroup; ++k) {
      VXThesaurus::SElement element;
      element.ID = element.Key = CString(plat::FromUtf8("E" + std::to_string(g) + "_" + std::to_string(k)).c_str());
      element.Names.emplace_back(u"en", CString(plat::FromUtf8("Keyword " + std::to_string(k)).c_str()), u"");
      if (k % 10 == 0) element.Synonyms.emplace_back(u"en", CString(plat::FromUtf8("Alias " + std::to_string(k)).c_str()));
      group.Elements.push_back(std::move(element));
    }
    entry.Elements.push_back(std::move(group));
  }
  if (thesaurus.AddEntry(entry) != VXThesaurus::Ok) {
    state.SkipWithError("the thesaurus");
    return;
  }
  // A worker without an edit: it lists and hands nothing over.
  CRKControlKWCurrentEditor::CKWCEInnerEditDelegate worker(nullptr);
  for (auto _ : state) {
    if (!worker.Start(&thesaurus, u"en", u"|")) state.SkipWithError("the worker does not start");
    worker.WaitForThreadEnd(INFINITE);
  }
}
BENCHMARK(BM_KWInputLineCandidates)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
