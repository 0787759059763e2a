// The thesaurus's XML form at the size of a large vocabulary: 50,000
// elements (100 top levels of 499 children, every fifth with a synonym and
// every seventh with a description) exported to a file and imported from it,
// beside a bare libxml2 parse of the same file (the *Plain anchor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/metabase/VXThesaurus.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "xml/BareXmlAnchor.h"

namespace {

constexpr int kThesaurusXMLBenchTop = 100;
constexpr int kThesaurusXMLBenchChildren = 499;

CString ThesaurusXMLBenchText(const char* prefix, int n) {
  // Appended: a literal joined to a temporary string draws GCC 12's false -Wrestrict alarm at -O3.
  std::string text = prefix;
  text += std::to_string(n);
  return CString(plat::FromUtf8(text).c_str());
}

VXThesaurus::SElement ThesaurusXMLBenchElem(int serial, const CString& name) {
  VXThesaurus::SElement e;
  e.ID = ThesaurusXMLBenchText("E", serial);
  e.EntryID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SValue value;
  value.LangID() = u"en";
  value.Value() = name;
  if (serial % 7 == 0) value.Desc = u"A description & more";
  e.Names.push_back(value);
  if (serial % 5 == 0) e.Synonyms.push_back(VXLangString(u"en", (name + u" too").GetString()));
  return e;
}

struct ThesaurusXMLBenchData {
  VXThesaurus thesaurus;
  std::string posixPath;
  CString path;

  ThesaurusXMLBenchData() {
    thesaurus.SetLangID(u"en");
    VXThesaurus::STEntry entry;
    entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
    entry.Names.push_back(VXLangString(u"en", u"Keywords"));
    int serial = 0;
    for (int a = 0; a < kThesaurusXMLBenchTop; ++a) {
      VXThesaurus::SElement top = ThesaurusXMLBenchElem(serial++, ThesaurusXMLBenchText("Top", a));
      for (int b = 0; b < kThesaurusXMLBenchChildren; ++b) {
        VXThesaurus::SElement child = ThesaurusXMLBenchElem(serial++, ThesaurusXMLBenchText("Child", b));
        child.ParentID = top.ID;
        top.Elements.push_back(std::move(child));
      }
      entry.Elements.push_back(std::move(top));
    }
    thesaurus.Entries().push_back(std::move(entry));
    posixPath = (std::filesystem::temp_directory_path() /
                 ("orvida-thesaurus-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".xml")).string();
    path = CString(plat::ToWindowsPath(posixPath).value_or(u"").c_str());
  }
  ~ThesaurusXMLBenchData() {
    std::error_code ignored;
    std::filesystem::remove(posixPath, ignored);
  }
};

ThesaurusXMLBenchData& ThesaurusXMLBenchShared() {
  static ThesaurusXMLBenchData data;
  return data;
}

void BM_ThesaurusExportXML(benchmark::State& state) {
  ThesaurusXMLBenchData& data = ThesaurusXMLBenchShared();
  for (auto _ : state) {
    if (!data.thesaurus.ExportXML(data.path)) state.SkipWithError("the export failed");
  }
  state.SetItemsProcessed(state.iterations() * kThesaurusXMLBenchTop * (kThesaurusXMLBenchChildren + 1));
}

void BM_ThesaurusImportXML(benchmark::State& state) {
  ThesaurusXMLBenchData& data = ThesaurusXMLBenchShared();
  data.thesaurus.ExportXML(data.path);
  VXThesaurus read;
  read.SetLangID(u"en");
  for (auto _ : state) {
    CString error;
    if (!read.ImportXML(data.path, error)) state.SkipWithError("the import failed");
  }
  state.SetItemsProcessed(state.iterations() * kThesaurusXMLBenchTop * (kThesaurusXMLBenchChildren + 1));
}

// The anchor: the same file parsed into a libxml2 tree and freed.
void BM_ThesaurusXMLParsePlain(benchmark::State& state) {
  ThesaurusXMLBenchData& data = ThesaurusXMLBenchShared();
  data.thesaurus.ExportXML(data.path);
  for (auto _ : state) {
    if (plat::xml::BareParseFile(data.posixPath) == 0) state.SkipWithError("the parse failed");
  }
  state.SetItemsProcessed(state.iterations() * kThesaurusXMLBenchTop * (kThesaurusXMLBenchChildren + 1));
}

BENCHMARK(BM_ThesaurusXMLParsePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThesaurusExportXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThesaurusImportXML)->Unit(benchmark::kMillisecond);

}  // namespace
