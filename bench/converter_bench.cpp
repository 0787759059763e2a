// A whole conversion of a generated previous-version database: 100,000
// files in 2,000 folders (all off line), 1,000 categories with formulas on
// every third, 20,000 thumbnails and a per-file property table of 100,000
// rows by three columns.
//
// BM_BareReadEngineWrite is the anchor: the same blob rows and property
// rows read with bare SQLite calls and written through the engine's own
// paths (AddFolder, AddFile, AddGroup, AddThumb, DataSet) in one
// transaction, without the commit. BM_Conversion runs CDBConverter::Run on
// the same source in the same run; its steps from the folders to the
// properties ("before_metadata_s") are held against the anchor
// ("ratio", goal at most 1.5); metadata, relations, visual query data and
// the diagnosis are reported on their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXLI.h"
#include "base/VXProperty.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/dbconverter/DBConverter.h"
#include "testsupport/Orvida4DatabaseWriter.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

using ConverterBenchClock = std::chrono::steady_clock;
constexpr DWORD kConverterBenchOk = 10001;

// ORVIDA_CONVERTER_BENCH_FILES scales the whole source (for profiling at a
// smaller size): folders, categories, thumbnails and property rows keep
// their proportions to the 100,000 files.
UINT ConverterBenchFiles() {
  // The variable is read once, so the source, the thumbnail count and the anchor's writes all work
  // from the same number.
  static const UINT files = [] {
    const char* text = std::getenv("ORVIDA_CONVERTER_BENCH_FILES");
    const long wanted = text ? std::strtol(text, nullptr, 10) : 0;
    // Unset or unreadable text gives 0, and whatever is below 500 falls back to the full size: 499
    // runs 100,000 files, 500 runs 500. At 500 the source still has 10 folders, 5 categories and
    // 100 thumbnails.
    return wanted >= 500 ? static_cast<UINT>(wanted) : 100000u;
  }();
  return files;
}

// One file in five has a thumbnail, the files 1, 6, 11 and so on. With 100,000 files the last is 1
// + 19,999 * 5 = 99,996, so the ids stay within the files.
UINT ConverterBenchThumbs() { return ConverterBenchFiles() / 5; }

// The text completes "cannot ...". Ending the process means that no figures come from a half-built
// source or a half-written target, and callers need no error path of their own.
[[noreturn]] void ConverterBenchFail(const char* what) {
  std::fprintf(stderr, "converter bench: cannot %s\n", what);
  std::abort();
}

double ConverterBenchSeconds(ConverterBenchClock::time_point from, ConverterBenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The converter's plug-in manager, made as the program's application makes its own.
class ConverterBenchPlugIns : public VXPlugInManager {
 public:
  ConverterBenchPlugIns() = default;
};

// The source, written once; every measured run gets a new empty target.
struct ConverterBenchSource {
  // The path is taken from folder, so folder has to stay declared before source.
  ConverterBenchSource() : source(folder.Win(u"old.rkd4")) {
    VXPIP picture;
    if (!picture.Create(96, 72, 24, COLORREF(0x3080C0))) ConverterBenchFail("make the thumbnail");
    VXBlob jpeg;
    if (!picture.SaveToMemory(jpeg, VXPIP::eFormatJPG, 24, 85, 0.1, true)) ConverterBenchFail("encode the thumbnail");
    // One encoded picture serves every thumbnail, in the source and in the anchor's writes, so no
    // JPEG encoding falls into the anchor's time.
    thumb.assign(jpeg.Buffer(), jpeg.Buffer() + jpeg.Size());
    testsupport::Orvida4DatabaseWriter writer(source);
    testsupport::Orvida4Shape shape;
    const UINT files = ConverterBenchFiles();
    shape.folders = files / 50, shape.depth = 4, shape.files = files, shape.categories = files / 100;
    shape.propertyTables = 1, shape.rowsPerTable = files;
    generated = testsupport::Orvida4Generate(writer, shape);
    // One transaction holds all thumbnails and the settings; without it SQLite would commit every
    // statement by itself.
    CSQLiteTransaction transaction(&writer.Db(), false, u"ConverterBenchSource", __LINE__);
    if (!transaction.BeginTrans()) ConverterBenchFail("begin the thumbnails");
    for (UINT k = 0; k < ConverterBenchThumbs(); ++k) writer.AddThumbnail({1 + k * 5, thumb});
    writer.AddSettings({});
    if (!transaction.Commit()) ConverterBenchFail("commit the thumbnails");
    // The writer closes the database before the file is copied below.
    writer.Close();
    // The bare reads open the file in WAL mode: they read a copy, so the
    // converter's source keeps its rollback journal.
    std::filesystem::copy_file(folder.Posix("old.rkd4"), folder.Posix("bare.rkd4"));
    const auto plugIns = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/plugins");
    if (!plugIns || !plugInManager.Startup(nullptr, CString(plugIns->c_str()), nullptr)) ConverterBenchFail("start the plug-ins");
  }
  // The object is a function-local static, so this runs at process exit. The engines hold a
  // pointer to the manager, but the benchmark loops own them and have destroyed them by then.
  ~ConverterBenchSource() { plugInManager.Shutdown(); }

  // A new empty target and an engine on it, opened when open is true.
  std::unique_ptr<CRKEngine5> Target(bool open) {
    // The engine gets pointers to members of this object, which therefore has to outlive every
    // engine it hands out.
    auto engine = std::make_unique<CRKEngine5>(&log, &plugInManager, &fileSystem);
    engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache" + std::u16string(1, u'0' + runs)).c_str()));
    // Nothing in this benchmark creates this path.
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    // The number is raised only here, after the cache path was made, so cache0 belongs to
    // new0.rkd5 and cache1 to new1.rkd5. The path stays in target, where BM_Conversion reads it
    // for the converter; it always names the latest target.
    target = folder.Win(u"new" + std::u16string(1, u'0' + runs++) + u".rkd5");
    if (engine->Create(CString(target.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != kConverterBenchOk)
      ConverterBenchFail("create the target");
    // Whether or not Create leaves the database open, both callers start from a closed one: the
    // anchor has it opened below, the converter is handed the closed engine and the path.
    if (engine->IsOpen()) engine->Close(nullptr, 0);
    if (open && engine->Open(CString(target.c_str()), nullptr, 0, false, true, false) != kConverterBenchOk)
      ConverterBenchFail("open the target");
    return engine;
  }

  testsupport::TestFolder folder;
  std::u16string source;
  std::u16string target;
  int runs = 0;
  std::vector<BYTE> thumb;
  testsupport::Orvida4Generated generated;
  CTZLLogfile log;
  VXFileSystem fileSystem;
  ConverterBenchPlugIns plugInManager;
};

// Built on first use. Both benchmarks call this before their timed loop, so generating the source
// is not measured.
ConverterBenchSource& ConverterBench() {
  static ConverterBenchSource source;
  return source;
}

// Seconds of the last anchor run, handed from BM_BareReadEngineWrite to BM_Conversion. It stays 0
// when the anchor has not run, and the ratio is then reported as 0.
double g_converterBenchAnchor = 0;

// The blob rows of the table read with bare calls; their number.
size_t ConverterBenchBareRows(const std::string& path, const char* table) {
  plat::sq::BareBlobTable bare;
  if (!bare.Open(path, table, false)) ConverterBenchFail("open a table bare");
  uint32_t oid = 0;
  std::vector<unsigned char> bytes;
  size_t rows = 0;
  // The first call starts the walk and the later ones go on from it; bytes is reused for each row,
  // and only the count is kept.
  for (bool first = true; bare.Iterate(first, oid, bytes); first = false) ++rows;
  return rows;
}

// Writes from the generator's records in memory, not from the rows read bare. Each map leads from
// an old id to the oid the engine gave, and files is handed back for the property rows.
void ConverterBenchWriteCatalogue(ConverterBenchSource& bench, CRKEngine5& engine, std::map<UINT, UINT>& files) {
  std::map<UINT, UINT> folders;
  for (const testsupport::Orvida4FolderRecord& old : bench.generated.folders) {
    // A parent has to come before its children in the records, since at() throws for an id not yet
    // mapped. Parent 0 means none and stays 0; the categories below follow the same rule.
    CRKFolder5 folder(CRKURI(old.path, true), 0, old.parent ? folders.at(old.parent) : 0);
    if (engine.AddFolder(&folder) != kConverterBenchOk) ConverterBenchFail("add a folder");
    folders[old.id] = folder.Oid();
  }
  for (const testsupport::Orvida4FileRecord& old : bench.generated.files) {
    CRKCatFile5 file(old.name, 0, folders.at(old.folder));
    if (engine.AddFile(&file) != kConverterBenchOk) ConverterBenchFail("add a file");
    files[old.id] = file.Oid();
  }
  std::map<UINT, UINT> groups;
  for (const testsupport::Orvida4CategoryRecord& old : bench.generated.categories) {
    CRKGroup5 group;
    group.Name() = old.name;
    group.Parent() = old.parent ? groups.at(old.parent) : 0;
    if (engine.AddGroup(&group, false) != kConverterBenchOk) ConverterBenchFail("add a category");
    groups[old.id] = group.Oid();
  }
  for (UINT k = 0; k < ConverterBenchThumbs(); ++k) {
    // The thumbnail is made for the new oid of the file that had it in the source.
    CRKThumb thumb(files.at(1 + k * 5));
    thumb.Create(96, 72, CRKThumb::eFormatJPEG, static_cast<UINT>(bench.thumb.size()), bench.thumb.data());
    engine.AddThumb(thumb.Oid(), thumb);
  }
}

// The property rows, each object's three values written as one instance.
void ConverterBenchWriteProperties(const std::string& path, CRKEngine5& engine, const std::map<UINT, UINT>& files) {
  VXSimpleDB& attributes = engine.SimpleDB();
  if (!attributes.DomainCreate(u"IMAGE", 10, nullptr, 0)) ConverterBenchFail("make the set");
  const UINT set = attributes.GetDomainOid(u"IMAGE");
  // From the source's column number, 1 to 3, to the oid of the new attribute.
  std::map<int64_t, UINT> columns;
  for (int column = 1; column <= 3; ++column) {
    VXSimpleDB::SAttribute attribute;
    attribute.domain_oid = set;
    attribute.name = VXLI::Format(u"Column%d", column);
    if (!attributes.AttributeCreate(attribute)) ConverterBenchFail("make an attribute");
    columns[column] = attribute.oid;
  }
  // File and column travel in one integer: file 7, column 2 gives 7 * 16 + 2 = 114, and 114 / 16 =
  // 7, 114 % 16 = 2 takes it apart. This holds while column numbers stay below 16. The order by
  // file keeps an object's rows together, which the grouping below relies on.
  plat::sq::BareQuery rows;
  std::vector<std::pair<std::u16string, int64_t>> read;
  if (!rows.Open(path) ||
      !rows.Read("SELECT data, foid * 16 + coid FROM rktpd WHERE toid = ?1 ORDER BY foid ASC, coid ASC", 1, read))
    ConverterBenchFail("read the property rows bare");
  VXSimpleDB::InstanceMap group;
  int64_t object = -1;
  // Writes the values gathered for the current object and empties the group for the next. At the
  // first row object is still -1 and nothing is written.
  const auto write = [&] {
    if (object < 0) return;
    UINT instance = 0;
    if (!attributes.DataSet(files.at(static_cast<UINT>(object)), group, false, &instance, 0))
      ConverterBenchFail("write a value");
    group.clear();
  };
  for (const auto& [data, key] : read) {
    // With the keys 17, 18, 19, 33 the first three gather under file 1; 33 belongs to file 2, so
    // file 1 is written before its value is added.
    if (key / 16 != object) write();
    object = key / 16;
    // The value stored is the length of the data as decimal text, not its content: 12 characters
    // become "12".
    group[0].emplace_back(columns.at(key % 16), VXLI::Format(u"%d", static_cast<int>(data.size())).GetString(), 0,
                          VXSimpleDB::EDataType(0));
  }
  // No later row follows to trigger the last object's write. With no rows at all this does
  // nothing.
  write();
}

void BM_BareReadEngineWrite(benchmark::State& state) {
  ConverterBenchSource& bench = ConverterBench();
  const std::string bare = bench.folder.Posix("bare.rkd4");
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CRKEngine5> engine = bench.Target(true);
    state.ResumeTiming();
    // A clock of its own, as the ratio needs the anchor in seconds inside the other benchmark.
    const auto start = ConverterBenchClock::now();
    {
      CSQLiteTransaction transaction(&engine->DB(), false, u"BM_BareReadEngineWrite", __LINE__);
      if (!transaction.BeginTrans(false, false)) ConverterBenchFail("begin");
      size_t rows = 0;
      // The rows are read for their cost alone; the sum only keeps the reads from being optimised
      // away.
      for (const char* table : {"b4trkc2", "b4trkc3", "b4trkc4", "b4trkt3", "b4tset"})
        rows += ConverterBenchBareRows(bare, table);
      benchmark::DoNotOptimize(rows);
      std::map<UINT, UINT> files;
      ConverterBenchWriteCatalogue(bench, *engine, files);
      ConverterBenchWriteProperties(bare, *engine, files);
      // Taken inside the block, so the end of the uncommitted transaction counts neither here nor,
      // with the timer paused next, in the benchmark's time. The block also ends the transaction
      // before the engine is closed.
      g_converterBenchAnchor = ConverterBenchSeconds(start, ConverterBenchClock::now());
      state.PauseTiming();
    }
    engine->Close(nullptr, 0);
    state.ResumeTiming();
  }
  state.counters["anchor_s"] = g_converterBenchAnchor;
}

void BM_Conversion(benchmark::State& state) {
  ConverterBenchSource& bench = ConverterBench();
  std::map<int, ConverterBenchClock::time_point> stepStarts;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CRKEngine5> engine = bench.Target(false);
    CRKFile protocol;
    if (!protocol.Create(bench.folder.Win(u"protocol.txt"), 0, 0)) ConverterBenchFail("make the protocol");
    CDBConverter run(nullptr, &protocol, engine.get(), &bench.log);
    stepStarts.clear();
    // emplace keeps the first time a step is reported, should it be reported again.
    run.SetStepHookForTesting([&](int step) { stepStarts.emplace(step, ConverterBenchClock::now()); });
    state.ResumeTiming();
    run.Run(CString(bench.source.c_str()), CString(bench.target.c_str()), CString());
    state.PauseTiming();
    // A conversion that lost files would look fast, so the file count has to match the source's.
    if (run.IsFailed() || run.Counts().files != bench.generated.files.size()) ConverterBenchFail("convert");
    protocol.Close();
    state.ResumeTiming();
  }
  // From the start of one step to the start of another, including whatever lies between. at()
  // throws if a step was never reported.
  const auto span = [&](int from, int to) { return ConverterBenchSeconds(stepStarts.at(from), stepStarts.at(to)); };
  // Equals the sum of the five spans from folders_files_s to properties_s, as each begins where
  // the one before ends.
  const double before = span(CDBConverter::eStepFoldersAndFiles, CDBConverter::eStepMetadata);
  state.counters["before_metadata_s"] = before;
  state.counters["anchor_s"] = g_converterBenchAnchor;
  state.counters["ratio"] = g_converterBenchAnchor > 0 ? before / g_converterBenchAnchor : 0;
  state.counters["folders_files_s"] = span(CDBConverter::eStepFoldersAndFiles, CDBConverter::eStepThumbnails);
  state.counters["thumbnails_s"] = span(CDBConverter::eStepThumbnails, CDBConverter::eStepTransforms);
  state.counters["transforms_s"] = span(CDBConverter::eStepTransforms, CDBConverter::eStepCategories);
  state.counters["categories_orders_s"] = span(CDBConverter::eStepCategories, CDBConverter::eStepProperties);
  state.counters["properties_s"] = span(CDBConverter::eStepProperties, CDBConverter::eStepMetadata);
  state.counters["metadata_s"] = span(CDBConverter::eStepMetadata, CDBConverter::eStepRelations);
  state.counters["relations_s"] = span(CDBConverter::eStepRelations, CDBConverter::eStepVisualQuery);
  // The commit follows the visual query data.
  state.counters["visual_query_commit_s"] = span(CDBConverter::eStepVisualQuery, CDBConverter::eStepDiagnosis);
  state.counters["diagnosis_s"] = span(CDBConverter::eStepDiagnosis, CDBConverter::eStepClosing);
}

}  // namespace

// The anchor is registered first because benchmarks run in this order and the conversion's ratio
// needs its time.
BENCHMARK(BM_BareReadEngineWrite)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Conversion)->Unit(benchmark::kSecond)->Iterations(1);
