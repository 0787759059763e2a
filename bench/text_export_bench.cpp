// The text export of 100,000 catalogued files with five fields (name,
// extension, size, width, full name) into a delimited UTF-8 file, as the
// module writes it (CRKIETextExport::ExportText: the fields text parsed, the
// records built, the file written aside and moved into place). Anchor, in
// the same run: a bare loop over the same ids that sets the file of a
// variable context of the same mask, expands the same five variables with
// CRKVarParser::Parse and writes the values, separators and line ends with
// fwrite. Goal: the export within 1.5 times the anchor.
// A whole-process program: it prints the best of five rounds and the ratio.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIETextExport.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

using TextBenchClock = std::chrono::steady_clock;
constexpr int kTextBenchRounds = 5;
constexpr UINT kTextBenchFiles = 100000;
const char16_t* const kTextBenchFields[] = {u"{File.Name}", u"{File.Ext}", u"{File.Size}", u"{File.Width}",
                                            u"{File.FullName}"};

double TextBenchMillisSince(TextBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TextBenchClock::now() - start).count();
}

// The anchor: parse and fwrite, nothing else.
bool TextBenchBare(CRKEngine5& engine, const std::vector<UINT>& ids, const std::string& path) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return false;
  fwrite("\xEF\xBB\xBF", 1, 3, out);
  CRKVarContext variables(&engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  std::vector<CString> templates;
  for (const char16_t* field : kTextBenchFields) templates.emplace_back(field);
  CString value;
  for (const UINT id : ids) {
    variables.SetFile(id, true);
    for (size_t i = 0; i < templates.size(); ++i) {
      if (i) fwrite(";", 1, 1, out);
      if (!variables.m_parser->Parse(templates[i], value, false, false, false)) value.Empty();
      const std::string bytes = VXCharConvert::ToUTF8(value);
      fwrite(bytes.data(), 1, bytes.size(), out);
    }
    fwrite("\r\n", 1, 2, out);
  }
  return fclose(out) == 0;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  std::unique_ptr<CRKEngine5> engine =
      apptest::OpenFixtureCatalogue(&log, &files, folder, u"textexport", kTextBenchFiles, kTextBenchFiles / 100);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  std::vector<UINT> ids(kTextBenchFiles);
  std::iota(ids.begin(), ids.end(), 1u);

  CRKIETextExport module;
  std::unique_ptr<CRKImportExport::SPreset> made(module.CreatePreset());
  auto& preset = dynamic_cast<CRKIETextExport::SMyPreset&>(*made);
  preset.fileName = CString(folder.Win(u"export.txt").c_str());
  preset.fields.Empty();
  for (const char16_t* field : kTextBenchFields) preset.fields += CString(field) + u"\r\n";
  const std::string barePath = folder.Posix("bare.txt");

  double bestExport = 1e300, bestBare = 1e300;
  bool exported = true, bare = true;
  for (int round = 0; round < kTextBenchRounds; ++round) {
    module.SetFileIds(ids);
    auto start = TextBenchClock::now();
    exported = module.ExportText(nullptr, preset) && exported;
    bestExport = std::min(bestExport, TextBenchMillisSince(start));
    start = TextBenchClock::now();
    bare = TextBenchBare(*engine, ids, barePath) && bare;
    bestBare = std::min(bestBare, TextBenchMillisSince(start));
  }
  const auto exportSize = std::filesystem::file_size(folder.Posix("export.txt"));
  const auto bareSize = std::filesystem::file_size(barePath);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  if (!exported || !bare) {
    std::fprintf(stderr, "a round did not write its file\n");
    return 1;
  }

  printf("Text export of %u catalogued files with five fields\n", kTextBenchFiles);
  printf("  CRKIETextExport::ExportText: %.2f ms (%ju bytes)\n", bestExport, static_cast<uintmax_t>(exportSize));
  printf("  anchor, CRKVarParser::Parse and fwrite: %.2f ms (%ju bytes)\n", bestBare,
         static_cast<uintmax_t>(bareSize));
  printf("  ratio %.2f (goal <= 1.5)\n", bestExport / bestBare);
  return bestExport / bestBare <= 1.5 ? 0 : 2;
}
