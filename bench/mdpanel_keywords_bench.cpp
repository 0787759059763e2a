// Loading the keywords section for 2000 chosen files of 30 keywords each,
// ten shared by all and twenty from a vocabulary of 400, and again with
// thirty keywords of each file its own
// (CRKControlKeywordsWnd::LoadKeywords: the values of every file counted
// case-sensitively, the partial marks, the thesaurus asked for synonyms,
// the list and the picker filled), on Qt's offscreen platform, against a
// bare loop merging the same values per file into a map of counts, in the
// same run. Goal: at most 3 times the anchor and at most 200 ms. The
// container's merge of the chosen files' values before it is shown apart. A
// whole-process program: it prints its measures and the ratio. Runs are
// repeated (ORVIDA_MDKEYWORDS_BENCH_RUNS, default 5) and each figure is the
// best of them.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kKeywordsBenchFiles = 2000, kKeywordsBenchPerFile = 30, kKeywordsBenchTag = 107;

// A library's vocabulary: ten keywords every file carries, the other
// twenty of each file taken from 400 more, so that most keywords are
// carried by some files only.
constexpr UINT kKeywordsBenchVocabulary = 400;
CString KeywordsBenchText(UINT file, UINT k, bool own) {
  CString text;
  if (own)
    text.Format(u"Keyword %u of file %u", k, file);
  else if (k <= 10)
    text.Format(u"Shared keyword %u", k);
  else
    text.Format(u"Keyword %u", (file * 7 + k * 20) % kKeywordsBenchVocabulary);
  return text;
}

bool KeywordsBenchStore(CRKEngine5& engine, const std::u16string& path, bool own) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  if (engine.AttachBlobStoresForTesting(true) != 0) return false;
  if (!testsupport::WriteCatalogFixture(engine.DB(), kKeywordsBenchFiles, 10)) return false;
  engine.Catalog().Open();
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  const char16_t* sql =
      u"INSERT INTO md_tag_group (oid, src, id) VALUES (2, 1, 'XMP::dc');"
      u"INSERT INTO md_tag_group_etg VALUES (2, 1, 'XMP-dc');"
      u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
      u"(107, 0, 2, 'subject', 'Subject', 0, 2, 'string', 0, 1, 3);";
  if (engine.DB().Execute(sql) != 0 || !store.Open(&engine.DB(), u"en", u"en", false)) return false;
  CSQLiteTransaction transaction(&engine.DB(), u"bench", __LINE__);
  if (!transaction.BeginTrans(false)) return false;
  for (UINT file = 1; file <= kKeywordsBenchFiles; ++file) {
    VXMetabase::CTagValues values(&store);
    for (UINT k = 1; k <= kKeywordsBenchPerFile; ++k) {
      VXMetabase::STagValue value(kKeywordsBenchTag);
      value.value = VXLangString(CString(), KeywordsBenchText(file, k, own));
      value.flags = VXMetabase::eValueUpdate;
      values.AddValue(value, false, false);
    }
    if (!store.SetFileValues(file, values, VXMetabase::eSFVNoWriteBack, 0)) return false;
  }
  return transaction.Commit();
}

// The anchor: the same values of every file counted into an ordered map.
size_t KeywordsBenchBareMerge(const std::map<UINT, VXMetabase::CTagValues>& perFile) {
  std::map<CString, size_t> counts;
  std::vector<VXMetabase::STagValue> list;
  for (const auto& [file, values] : perFile) {
    list.clear();
    values.GetValue(kKeywordsBenchTag, list);
    for (const VXMetabase::STagValue& value : list) ++counts[value.value.Value()];
  }
  return counts.size();
}

// One case: the store made, the container's merge and LoadKeywords timed.
int KeywordsBenchRun(bool own, int runs) {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  if (!KeywordsBenchStore(engine, folder.Win(u"keywords.rkd5"), own)) {
    fprintf(stderr, "mdpanel_keywords_bench: the store cannot be made\n");
    return 1;
  }
  CRKControlContainerWnd container(0, &engine, 10);
  container.CreateEx(0, nullptr, u"keywords", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 400, 800), nullptr,
                     0);
  std::unique_ptr<CRKPanelLayout> layout = RKCreatePanelLayout(&engine.Metabase(), false, true);
  container.SetFiles({1}, 1, true);
  container.BuildPanels(*layout);
  BenchGuiLetTheWindowShow();
  std::vector<UINT> files;
  for (UINT id = 1; id <= kKeywordsBenchFiles; ++id) files.push_back(id);
  double merge = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    container.InnerSetValues(files, 1);
    merge = std::min(merge, BenchGuiMillisSince(start));
  }
  auto* panel = container.GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container.GetPanel(0)) : nullptr;
  if (!panel || !panel->GetKeywords()) {
    fprintf(stderr, "mdpanel_keywords_bench: no keywords section\n");
    return 1;
  }
  CRKControlKeywordsWnd& wnd = *panel->GetKeywords()->GetWnd();
  double ours = 1e9, bare = 1e9;
  size_t merged = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    wnd.LoadKeywords();
    ours = std::min(ours, BenchGuiMillisSince(start));
    start = std::chrono::steady_clock::now();
    merged = KeywordsBenchBareMerge(container.GetFileValues());
    bare = std::min(bare, BenchGuiMillisSince(start));
  }
  printf("%s:\n", own ? "thirty keywords of each file its own" : "ten keywords shared, twenty of 400");
  printf("  the container's merge of the %u files' values: %.2f ms\n", kKeywordsBenchFiles, merge);
  printf("  LoadKeywords, %u files of %u keywords (%zu entries): %.2f ms (goal 200 ms)\n", kKeywordsBenchFiles,
         kKeywordsBenchPerFile, wnd.GetCurrent()->Entries().size(), ours);
  printf("  bare merge of the same values into a map (%zu keywords): %.2f ms\n", merged, bare);
  printf("  ratio (goal at most 3.0): %.2f\n", ours / bare);
  container.DestroyWindow();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* runsText = ::getenv("ORVIDA_MDKEYWORDS_BENCH_RUNS");
  const int runs = runsText ? std::max(std::atoi(runsText), 1) : 5;
  const int result = KeywordsBenchRun(false, runs) != 0 ? 1 : KeywordsBenchRun(true, runs);
  plat::ui::StopGui();
  return result;
}
