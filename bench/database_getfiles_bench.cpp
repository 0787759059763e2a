// Database.GetFiles over 100,000 catalogued files as a script calls it, by a
// bare name in another case (plain mode) and by a regular expression over
// the names. Anchor, in the same run: a bare SQLite SELECT with LIKE over a
// plain table of the same 100,000 names that the benchmark writes, finding
// the same file. Goal: plain mode within 5 times the anchor; the expression's
// ratio is reported beside it.
// A whole-process program: it prints the best of five rounds and the ratios,
// and the first call's time, which builds the catalogue's name columns that
// later calls read until a file record changes.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/BareSqliteAnchor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using GetFilesBenchClock = std::chrono::steady_clock;
constexpr int kGetFilesBenchRounds = 5;
constexpr UINT kGetFilesBenchFiles = 100000;

double GetFilesBenchMillisSince(GetFilesBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(GetFilesBenchClock::now() - start).count();
}

// The number of files the call hands out; -1 when it fails.
long GetFilesBenchCall(IDatabase* database, const char16_t* name, VARIANT_BOOL regExp) {
  BSTR text = SysAllocString(name);
  IFiles* files = nullptr;
  const HRESULT hr = database->GetFiles(text, regExp, &files);
  SysFreeString(text);
  if (FAILED(hr) || files == nullptr) return -1;
  LONG count = 0;
  files->get_Count(&count);
  files->Release();
  return count;
}

// The anchor's table: the same names, one row each, in a file of its own.
bool GetFilesBenchWriteNames(const std::string& path) {
  plat::sq::BareRows rows;
  if (!rows.Open(path) || !rows.Execute("CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT)")) return false;
  std::vector<std::vector<plat::sq::BareValue>> values;
  values.reserve(kGetFilesBenchFiles);
  for (UINT id = 1; id <= kGetFilesBenchFiles; ++id) {
    plat::sq::BareValue number, name;
    number.number = id;
    name.isText = true;
    name.text = "IMG_" + std::to_string(id) + ".jpg";
    values.push_back({number, name});
  }
  return rows.Execute("BEGIN") && rows.Insert("INSERT INTO names (id, name) VALUES (?1, ?2)", values) &&
         rows.Execute("COMMIT");
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"getfiles",
                                                                     kGetFilesBenchFiles, kGetFilesBenchFiles / 100);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  const std::string namesPath = folder.Posix("names.sqlite");
  if (!GetFilesBenchWriteNames(namesPath)) {
    std::fprintf(stderr, "the anchor's table cannot be written\n");
    return 1;
  }
  plat::sq::BareQuery query;
  if (!query.Open(namesPath)) {
    std::fprintf(stderr, "the anchor's table does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());

  double bestPlain = 1e300, bestRegExp = 1e300, bestAnchor = 1e300, firstPlain = 0;
  long plain = 0, regExp = 0;
  int64_t anchor = 0;
  for (int round = 0; round < kGetFilesBenchRounds; ++round) {
    auto start = GetFilesBenchClock::now();
    plain = GetFilesBenchCall(database, u"img_50000.JPG", VARIANT_FALSE);
    const double took = GetFilesBenchMillisSince(start);
    if (round == 0) firstPlain = took;
    bestPlain = std::min(bestPlain, took);
    start = GetFilesBenchClock::now();
    regExp = GetFilesBenchCall(database, u"^img_50000\\.jpg$", VARIANT_TRUE);
    bestRegExp = std::min(bestRegExp, GetFilesBenchMillisSince(start));
    start = GetFilesBenchClock::now();
    anchor = query.Rows("SELECT name, id FROM names WHERE name LIKE 'img_50000.JPG'", 0);
    bestAnchor = std::min(bestAnchor, GetFilesBenchMillisSince(start));
  }
  database = nullptr;
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Database.GetFiles over %u catalogued files\n", kGetFilesBenchFiles);
  printf("  bare name in another case (plain mode): %.2f ms (%ld files)\n", bestPlain, plain);
  printf("  the same, first call (the catalogue's name columns built): %.2f ms\n", firstPlain);
  printf("  regular expression over the names: %.2f ms (%ld files)\n", bestRegExp, regExp);
  printf("  anchor, bare SQLite SELECT with LIKE over a table of the names: %.2f ms (%lld rows)\n", bestAnchor,
         static_cast<long long>(anchor));
  printf("  ratio plain / anchor: %.2f (goal at most 5)\n", bestPlain / bestAnchor);
  printf("  ratio expression / anchor: %.2f\n", bestRegExp / bestAnchor);
  const bool same = plain == 1 && regExp == 1 && anchor == 1;
  if (!same) std::fprintf(stderr, "the calls and the anchor found different files\n");
  return same ? 0 : 1;
}
