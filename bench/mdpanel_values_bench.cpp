// Loading the metadata panel's values for 1000 chosen files of 40 tags each
// (InnerSetValues: the focused file in full, the others' values of the
// panel's tags fetched at once and merged with the mixed marks, the rows
// loaded), on Qt's offscreen platform, against one bare SQLite query of the
// same 40,000 rows from a plain table the bench writes, in the same run
// (sq/BareSqliteAnchor.h). Goal: at most 4 times the anchor and at most
// 250 ms. A whole-process program: it prints its measures and the ratio.
// Runs are repeated (ORVIDA_MDVALUES_BENCH_RUNS, default 5) and each figure
// is the best of them.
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
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kValuesBenchFiles = 1000, kValuesBenchTags = 40;

// A store of one group "XMP::bench" of 40 writable string tags, and every
// file's value of each: half the tags the same in every file, half its own.
bool ValuesBenchStore(CRKEngine5& engine, const std::u16string& path) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  if (engine.AttachBlobStoresForTesting(true) != 0) return false;
  if (!testsupport::WriteCatalogFixture(engine.DB(), kValuesBenchFiles, 10)) {
    fprintf(stderr, "mdpanel_values_bench: the catalogue cannot be written\n");
    return false;
  }
  engine.Catalog().Open();
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  // The tags as the tables hold them, so that the files' rows can refer to them.
  std::u16string sql =
      u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::bench');"
      u"INSERT INTO md_tag_group_etg VALUES (1, 1, 'XMP-bench');"
      u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES ";
  for (UINT t = 1; t <= kValuesBenchTags; ++t) {
    const std::u16string n = plat::FromUtf8(std::to_string(t));
    sql += u"(" + n + u", 0, 1, 'T" + n + u"', 'Tag" + n + u"', 0, 2, 'string', 0, 1, 1)" +
           (t == kValuesBenchTags ? u";" : u", ");
  }
  if (engine.DB().Execute(sql.c_str()) != 0 || !store.Open(&engine.DB(), u"en", u"en", false)) {
    fprintf(stderr, "mdpanel_values_bench: the tags cannot be made\n");
    return false;
  }
  CSQLiteTransaction transaction(&engine.DB(), u"bench", __LINE__);
  if (!transaction.BeginTrans(false)) {
    fprintf(stderr, "mdpanel_values_bench: no transaction\n");
    return false;
  }
  for (UINT file = 1; file <= kValuesBenchFiles; ++file) {
    VXMetabase::CTagValues values(&store);
    for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) {
      VXMetabase::STagValue value(tag);
      CString text;
      if (tag % 2)
        text.Format(u"Shared value %u", tag);
      else
        text.Format(u"Value %u of file %u", tag, file);
      value.value = VXLangString(CString(), text);
      value.flags = VXMetabase::eValueUpdate;
      values.AddValue(value, false, false);
    }
    if (!store.SetFileValues(file, values, VXMetabase::eSFVNoWriteBack, 0)) {
      fprintf(stderr, "mdpanel_values_bench: the values of file %u cannot be stored\n", file);
      return false;
    }
  }
  return transaction.Commit();
}

// The same rows in a plain table of (text, tag) for the anchor's query.
bool ValuesBenchPlainTable(const std::string& path) {
  plat::sq::BareRows rows;
  if (!rows.Open(path) || !rows.Execute("CREATE TABLE plain (file INTEGER, tag INTEGER, text TEXT)")) return false;
  std::vector<std::vector<plat::sq::BareValue>> values;
  for (UINT file = 1; file <= kValuesBenchFiles; ++file)
    for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) {
      plat::sq::BareValue f, t, x;
      f.number = file;
      t.number = tag;
      x.isText = true;
      x.text = tag % 2 ? "Shared value " + std::to_string(tag)
                       : "Value " + std::to_string(tag) + " of file " + std::to_string(file);
      values.push_back({f, t, x});
    }
  return rows.Execute("BEGIN") && rows.Insert("INSERT INTO plain VALUES (?1, ?2, ?3)", values) &&
         rows.Execute("COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* runsText = ::getenv("ORVIDA_MDVALUES_BENCH_RUNS");
  const int runs = runsText ? std::max(std::atoi(runsText), 1) : 5;
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  const std::string plain = folder.Posix("plain.db");
  if (!ValuesBenchStore(engine, folder.Win(u"values.rkd5")) || !ValuesBenchPlainTable(plain)) {
    fprintf(stderr, "mdpanel_values_bench: the store cannot be made\n");
    return 1;
  }
  VXMetabase& store = engine.Metabase();
  CRKControlContainerWnd container(0, &engine, 0);
  container.CreateEx(0, nullptr, u"metadata", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 400, 800), nullptr,
                     0);
  CRKPanelLayout layout(&store);
  layout.m_strName = u"Bench";
  auto record = std::make_unique<SPanelRecord>();
  record->strID = record->strName = u"TAGS";
  for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) {
    SControlDef def;
    def.nTagID = tag;
    record->controls.push_back(def);
  }
  layout.m_panels.push_back(std::move(record));
  container.SetFiles({1}, 1, true);
  container.BuildPanels(layout);
  BenchGuiLetTheWindowShow();
  std::vector<UINT> files;
  for (UINT id = 1; id <= kValuesBenchFiles; ++id) files.push_back(id);
  container.InnerSetValues(files, 1);
  double ours = 1e9, bare = 1e9, read = 1e9;
  std::vector<UINT> tags;
  for (UINT tag = 1; tag <= kValuesBenchTags; ++tag) tags.push_back(tag);
  int64_t rows = 0;
  plat::sq::BareQuery query;
  if (!query.Open(plain)) return 1;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    container.InnerSetValues(files, 1);
    ours = std::min(ours, BenchGuiMillisSince(start));
    start = std::chrono::steady_clock::now();
    {
      std::map<UINT, VXMetabase::CTagValues> values;
      store.GetFileValues(files, values, u"en", &tags);
    }
    read = std::min(read, BenchGuiMillisSince(start));
    start = std::chrono::steady_clock::now();
    rows = query.Rows("SELECT text, tag FROM plain WHERE file >= ?1 ORDER BY file, tag", 1);
    bare = std::min(bare, BenchGuiMillisSince(start));
  }
  printf("InnerSetValues, %u files of %u tags: %.2f ms (goal 250 ms)\n", kValuesBenchFiles, kValuesBenchTags, ours);
  printf("of which the store's one read of the files' values: %.2f ms\n", read);
  printf("bare SQLite query of the same %lld rows: %.2f ms\n", static_cast<long long>(rows), bare);
  printf("ratio (goal at most 4.0): %.2f\n", ours / bare);
  container.DestroyWindow();
  plat::ui::StopGui();
  return 0;
}
