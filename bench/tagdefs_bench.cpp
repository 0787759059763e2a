// Importing the tool's tag list (`exiftool -f -t -l -listx -use MWG`, read
// once) into a new database with VXMetabase::ParseData (BM_ParseTagList),
// beside the same rows (groups, their names and tool group names, tags,
// their names, descriptions and value names) inserted with plain SQLite
// calls in one transaction (BM_BareTagRows), in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

testsupport::TestFolder& TagDefsBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

const CString& TagDefsBenchList() {
  static const CString list(
      plat::FromUtf8(testsupport::ToolOutput({"exiftool", "-f", "-t", "-l", "-listx", "-use", "MWG"})).c_str());
  return list;
}

// A new database with the store's tables and the list imported; false when
// the import failed.
bool TagDefsBenchImport(CRKEngine5& engine, const std::u16string& path, bool timed, benchmark::State* state) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  VXMetabase& store = engine.Metabase();
  // Empty tables: the import below is what is measured.
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  if (timed && state) state->ResumeTiming();
  const bool parsed = store.ParseData(TagDefsBenchList(), u"12.57", COleDateTime::GetCurrentTime(), COleDateTime());
  if (timed && state) state->PauseTiming();
  return parsed;
}

void BM_ParseTagList(benchmark::State& state) {
  if (TagDefsBenchList().IsEmpty()) {
    state.SkipWithError("exiftool -listx gave nothing");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "parse" + std::to_string(run++) + ".db";
    {
      CRKEngine5 engine;
      if (!TagDefsBenchImport(engine, TagDefsBenchFolder().Win(std::u16string(name.begin(), name.end())), true, &state))
        state.SkipWithError("import failed");
      engine.DB().Close();
    }
    std::filesystem::remove(TagDefsBenchFolder().Posix(name));
    state.ResumeTiming();
  }
}

struct TagDefsBenchTable {
  std::string insert;
  std::vector<std::vector<plat::sq::BareValue>> rows;
};

// The rows an import wrote, table by table in the order they depend on.
std::vector<TagDefsBenchTable> TagDefsBenchRows() {
  std::vector<TagDefsBenchTable> tables;
  CRKEngine5 engine;
  const std::u16string path = TagDefsBenchFolder().Win(u"rows.db");
  if (!TagDefsBenchImport(engine, path, false, nullptr)) return tables;
  struct Source {
    const char* table;
    const char* columns;
    const char* kinds;  // n a number, t a text, per column
  };
  for (const Source s :
       {Source{"md_tag_group", "oid,src,id", "nnt"}, Source{"md_tag_group_name", "group_oid,lang,value", "ntt"},
        Source{"md_tag_group_etg", "group_oid,id,value", "nnt"},
        Source{"md_tag", "oid,class,group_oid,id,tag,idx,dtype,ntype,cnt,repeat,flags", "nnnttnntnnn"},
        Source{"md_tag_name", "tag_oid,lang,value", "ntt"}, Source{"md_tag_desc", "tag_oid,lang,value", "ntt"},
        Source{"md_tag_value", "tag_oid,tkey,lang,value", "nttt"}}) {
    const int count = static_cast<int>(std::string(s.kinds).size());
    TagDefsBenchTable table;
    std::string marks;
    for (int i = 1; i <= count; ++i) marks += (i > 1 ? ",?" : "?") + std::to_string(i);
    table.insert = std::string("INSERT INTO ") + s.table + " (" + s.columns + ") VALUES (" + marks + ")";
    CRKSQLite::CStatement statement(&engine.DB());
    const std::string select = std::string("SELECT ") + s.columns + " FROM " + s.table + " ORDER BY rowid";
    if (statement.Prepare(plat::FromUtf8(select).c_str()) != 0) return {};
    while (statement.Step() == 100) {
      std::vector<plat::sq::BareValue> row(count);
      for (int c = 0; c < count; ++c) {
        row[c].isNull = statement.IsNull(c);
        row[c].isText = s.kinds[c] == 't';
        if (row[c].isText)
          row[c].text = plat::ToUtf8(statement.GetString(c).GetString());
        else
          row[c].number = statement.GetInt(c);
      }
      table.rows.push_back(std::move(row));
    }
    tables.push_back(std::move(table));
  }
  engine.DB().Close();
  return tables;
}

void BM_BareTagRows(benchmark::State& state) {
  const std::vector<TagDefsBenchTable> tables = TagDefsBenchRows();
  if (tables.empty()) {
    state.SkipWithError("no rows to insert");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = TagDefsBenchFolder().Posix("bare" + std::to_string(run++) + ".db");
    {
      plat::sq::BareRows bare;
      if (!bare.Open(path) || !bare.Execute(plat::ToUtf8(VXMetabase::kCreateScript))) {
        state.SkipWithError("cannot make the tables");
        return;
      }
      state.ResumeTiming();
      bool ok = bare.Execute("BEGIN IMMEDIATE");
      for (const TagDefsBenchTable& table : tables) ok = ok && bare.Insert(table.insert, table.rows);
      ok = ok && bare.Execute("COMMIT");
      state.PauseTiming();
      if (!ok) state.SkipWithError("insert failed");
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_ParseTagList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareTagRows)->Unit(benchmark::kMillisecond)->Iterations(3);
