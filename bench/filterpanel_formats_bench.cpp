// The file format filter's count over 1,000,000 catalogued files of six
// formats: the files of the scope counted per format through the form's
// worker (its thread started, the count run, the counts taken), in rounds;
// the first round also makes the catalogue's file columns, the others read
// them as filters that follow one another do. Beside the anchor of the same
// run: one bare SQLite GROUP BY over a plain table of the same rows (file and
// extension), written by the bench into the same file.
// Goal: the count within 1.5 times the anchor.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchCatalogue.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/filterpanel/FPFVFileFormatDelegate.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kFormatsBenchFiles = 1000000;
constexpr int kFormatsBenchRounds = 7;
constexpr double kFormatsBenchGoal = 1.5;

struct SFormatsBenchFormat {
  const char* tag;
  UINT id;
  const char16_t* extension;
};
// The files take these in turn, by id.
constexpr SFormatsBenchFormat kFormatsBenchFormats[] = {{"JPEG", 1, u".jpg"}, {"PNG", 2, u".png"},
                                                        {"TIFF", 3, u".tif"}, {"PSD", 4, u".psd"},
                                                        {"CR2", 5, u".cr2"},  {"HEIC", 6, u".heic"}};
constexpr UINT kFormatsBenchKinds = sizeof(kFormatsBenchFormats) / sizeof(kFormatsBenchFormats[0]);

class FormatsBenchPlugIns : public VXPlugInManager {
 public:
  FormatsBenchPlugIns() = default;
};

bool FormatsBenchConfigure(const testsupport::TestFolder& folder) {
  std::filesystem::create_directories(folder.Posix("plugins"));
  std::ofstream out(folder.Posix("plugins") + "/vxpiconfig.xml");
  out << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">Image"
         "</n></name></class></classes><formats>";
  for (const SFormatsBenchFormat& format : kFormatsBenchFormats)
    out << "<format tag=\"" << format.tag << "\" class=\"image\" id=\"" << format.id << "\" priority=\"0\"><name>"
        << "<n xml:lang=\"en\">" << format.tag << " file</n></name><extensions><ext>"
        << plat::ToUtf8(format.extension) << "</ext></extensions><capabilities><c>read</c></capabilities></format>";
  out << "</formats></vxpiconfig>";
  return static_cast<bool>(out);
}

// Names and stored formats by id; the anchor's table holds the same.
void FormatsBenchShape(CRKCatFile5& file) {
  const UINT id = file.Oid();
  const SFormatsBenchFormat& format = kFormatsBenchFormats[id % kFormatsBenchKinds];
  file.Properties().Name.Format(u"IMG_%lu%s", static_cast<ULONG>(id), format.extension);
  file.Properties().Format = format.id;
}

bool FormatsBenchWritePlain(CRKSQLite& db) {
  return FileWndBenchRunSteps(db, {
      u"BEGIN",
      u"CREATE TABLE bench_plain (file INTEGER, ext TEXT)",
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      u"INSERT INTO bench_plain (file, ext) SELECT i, CASE i % 6 WHEN 0 THEN '.jpg' WHEN 1 THEN '.png' "
      u"WHEN 2 THEN '.tif' WHEN 3 THEN '.psd' WHEN 4 THEN '.cr2' ELSE '.heic' END FROM n",
      u"COMMIT",
  });
}

// One count through the worker, as the form runs it.
bool FormatsBenchCount(CFPFVFileFormatDelegate& worker, const CBitVector& scope,
                       CFPFVFileFormatDelegate::Counts& counts) {
  const ULONG run = worker.Start(scope);
  if (run == 0) return false;
  worker.WaitForThreadEnd(INFINITE);
  return worker.TakeCounts(run, counts);
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  if (!FormatsBenchConfigure(folder)) return 1;
  CTZLLogfile log;
  FormatsBenchPlugIns plugIns;
  if (!plugIns.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) return 2;
  FileWndBenchCatalogue catalogue(folder, u"formats.rkd5", kFormatsBenchFiles, 100, FormatsBenchShape,
                                  FormatsBenchWritePlain);
  if (!catalogue.Opened()) return 3;
  CRKEngine5& engine = catalogue.Engine();
  engine.SetPlugInManager(&plugIns);
  plat::sq::BareQuery bare;
  if (!bare.Open(folder.Posix("formats.rkd5"))) return 4;
  CBitVector scope;
  for (UINT id = 1; id <= kFormatsBenchFiles; ++id) scope.Set(id, 32);
  std::vector<double> counts, anchors;
  double firstMs = 0;
  CFPFVFileFormatDelegate::Counts result;
  {
    CFPFVFileFormatDelegate worker(&engine, nullptr);
    for (int round = 0; round < kFormatsBenchRounds; ++round) {
      const double ms = bench_tools::TimeMs([&] { FormatsBenchCount(worker, scope, result); });
      if (round == 0)
        firstMs = ms;
      else
        counts.push_back(ms);
      std::vector<std::pair<std::u16string, int64_t>> rows;
      anchors.push_back(bench_tools::TimeMs(
          [&] { bare.Read("SELECT ext, COUNT(*) FROM bench_plain WHERE ?1 = ?1 GROUP BY ext", 0, rows); }));
      if (rows.size() != result.size())
        std::printf("  (the anchor counted %zu formats, the worker %zu)\n", rows.size(), result.size());
    }
  }
  UINT total = 0;
  for (const auto& [format, n] : result) total += n;
  const double c = bench_tools::MedianOf(counts), a = bench_tools::MedianOf(anchors);
  std::printf("file format filter: %u files of %zu formats counted per format, median of %zu rounds\n", total,
              result.size(), counts.size());
  std::printf("  anchor: bare SQLite GROUP BY over a plain table of the same rows:  %7.1f ms\n", a);
  std::printf("  counted through the worker, the file columns kept:                %7.1f ms  ratio %.2f\n", c,
              a > 0 ? c / a : 0);
  std::printf("  the first count, the file columns made with it:                   %7.1f ms  ratio %.2f\n", firstMs,
              a > 0 ? firstMs / a : 0);
  std::printf("  goal: within %.1f times the anchor\n", kFormatsBenchGoal);
  engine.SetPlugInManager(nullptr);
  engine.Close(nullptr, 0);
  return 0;
}
