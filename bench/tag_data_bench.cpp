// Every stored value of 1,000 files read as a script reads them: each
// file's TagData (through the File object), its enumerator of TagValues,
// each one's enumerator of TagValue objects and each value's Value through
// IDispatch::Invoke. Anchor, in the same run: VXMetabase::GetFileValues of
// the same files, one call per file, reading the same texts. Both read
// through the store's value cache alike. Goal: within 3 times the anchor.
// A whole-process program: it prints the best of five rounds and the ratio.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTagStore.h"
#include "base/TZLLogfile.h"
#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/TagData.h"
#include "testsupport/TestFolder.h"

namespace {

using TagDataBenchClock = std::chrono::steady_clock;
constexpr int kTagDataBenchRounds = 5;
constexpr UINT kTagDataBenchFiles = 1000;
constexpr UINT kTagDataBenchTags = 20;
// Values per tag: the even tags hold lists of three.
constexpr UINT kTagDataBenchListLength = 3;

double TagDataBenchMillisSince(TagDataBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TagDataBenchClock::now() - start).count();
}

struct TagDataBenchSums {
  size_t values = 0;
  size_t units = 0;
};

// The values as rows of the store's table, each file's in one statement.
bool TagDataBenchFill(CRKSQLite& db) {
  if (db.Execute(u"BEGIN") != 0) return false;
  for (UINT file = 1; file <= kTagDataBenchFiles; ++file) {
    CString sql = u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES ";
    for (UINT tag = 1; tag <= kTagDataBenchTags; ++tag) {
      const UINT count = tag % 2 == 0 ? kTagDataBenchListLength : 1;
      for (UINT n = 0; n < count; ++n) {
        CString row;
        row.Format(u"%s(%u, %u, 'value %u.%u of file %u', 'raw', NULL, 0)", tag == 1 && n == 0 ? u"" : u",", file,
                   tag, tag, n, file);
        sql += row;
      }
    }
    if (db.Execute(sql.GetString()) != 0) return false;
  }
  return db.Execute(u"COMMIT") == 0;
}

TagDataBenchSums TagDataBenchPlain(VXMetabase& store) {
  TagDataBenchSums sums;
  for (UINT file = 1; file <= kTagDataBenchFiles; ++file) {
    VXMetabase::CTagValues values(&store);
    if (!store.GetFileValues(file, values, nullptr, nullptr, false)) continue;
    for (const auto& [tag, record] : values.Data())
      for (const VXMetabase::STagValue& value : record.values) {
        sums.units += static_cast<size_t>(value.value.Value().GetLength());
        ++sums.values;
      }
  }
  return sums;
}

// Each item of the enumerator the object's dispatch id -4 gives, to the visitor.
template <typename Visit>
bool TagDataBenchEnumerate(IDispatch* object, Visit visit) {
  DISPPARAMS none{};
  VARIANT result;
  if (object->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                     nullptr) != S_OK)
    return false;
  void* asked = nullptr;
  const bool isEnum = result.vt == VT_UNKNOWN && result.punkVal->QueryInterface(IID_IEnumVARIANT, &asked) == S_OK;
  // As a script's engine does: every reference it was handed is let go.
  VariantClear(&result);
  if (!isEnum) return false;
  auto* enumerator = static_cast<IEnumVARIANT*>(asked);
  VARIANT item;
  ULONG fetched = 0;
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    visit(item.pdispVal);
    VariantClear(&item);
  }
  enumerator->Release();
  return true;
}

TagDataBenchSums TagDataBenchScripted() {
  TagDataBenchSums sums;
  DISPPARAMS none{};
  for (UINT file = 1; file <= kTagDataBenchFiles; ++file) {
    _com_ptr_t<IFile> object;
    object.Attach(RKNewScriptObject<CFileScript>(file));
    ITagData* data = nullptr;
    if (object->TagData(&data) != S_OK) continue;
    TagDataBenchEnumerate(data, [&](IDispatch* values) {
      TagDataBenchEnumerate(values, [&](IDispatch* value) {
        VARIANT text;
        if (value->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &text, nullptr, nullptr) != S_OK)
          return;
        sums.units += static_cast<size_t>(text.Text().GetLength());
        ++sums.values;
        VariantClear(&text);
      });
    });
    data->Release();
  }
  return sums;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  COrvidaApp app;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<ITypeLib> lib;
  if (plat::com::LoadTypeLibFromModule(nullptr, &lib) != S_OK ||
      RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr) != S_OK) {
    std::fprintf(stderr, "the object library cannot be registered\n");
    return 1;
  }
  auto engine = std::make_unique<CRKEngine5>();
  if (!bench_tools::MakeBenchTagStore(*engine, folder.Win(u"tags.db"), kTagDataBenchFiles, kTagDataBenchTags) ||
      !TagDataBenchFill(engine->DB())) {
    std::fprintf(stderr, "the store could not be made\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());

  double bestScripted = 1e300, bestPlain = 1e300;
  TagDataBenchSums scripted, plain;
  for (int round = 0; round < kTagDataBenchRounds; ++round) {
    auto start = TagDataBenchClock::now();
    scripted = TagDataBenchScripted();
    bestScripted = std::min(bestScripted, TagDataBenchMillisSince(start));
    start = TagDataBenchClock::now();
    plain = TagDataBenchPlain(engine->Metabase());
    bestPlain = std::min(bestPlain, TagDataBenchMillisSince(start));
  }
  app.LendEngineForTesting(nullptr);

  printf("All values of %u files (%u tags each)\n", kTagDataBenchFiles, kTagDataBenchTags);
  printf("  TagData, __NewEnum of TagValues and TagValue, Value through Invoke: %.2f ms (%zu values, %zu units)\n",
         bestScripted, scripted.values, scripted.units);
  printf("  anchor, VXMetabase::GetFileValues per file: %.2f ms (%zu values, %zu units)\n", bestPlain, plain.values,
         plain.units);
  printf("  ratio scripted / anchor: %.2f (goal at most 3)\n", bestScripted / bestPlain);
  const bool same = scripted.values == plain.values && scripted.units == plain.units && plain.values > 0;
  if (!same) std::fprintf(stderr, "the two reads found different values\n");
  return same ? 0 : 1;
}
