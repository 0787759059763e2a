// The write-back of 200 small JPEGs with a pending rating, label and
// keywords each (tag differences, one write request per file, the marks,
// catalogue, history and queue afterwards), against a bare stay-open tool
// fed the same requests, in the same run. Each side runs warm and once cold
// (cold:1: the files marked and the requests made, then the page cache
// dropped, so that the files the pass rewrites come from the disk); every
// pass writes values of its own, so that no file is left as it was.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "BareExifTool.h"
#include "JpegBenchFiles.h"
#include "bench/PageCache.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagDiff.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// 200 files unless ORVIDA_WRITEBACK_BENCH_FILES says otherwise.
const int kWriteBackBenchFiles = bench_tools::CountFromEnv("ORVIDA_WRITEBACK_BENCH_FILES", 200);

// Adjacent literals join into one string, so a single Execute runs the three statements. The
// groups' oids tie the rows together: tag 56, Keywords, has group_oid 4, which is
// IPTC::ApplicationRecord and maps to IPTC in md_tag_group_etg. A tag added here needs a group_oid
// that the first statement inserts.
constexpr const char16_t* kWriteBackBenchTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::xmp'), (2, 1, 'XMP::dc'), (3, 1, 'XMP::Lightroom'), "
    u"(4, 1, 'IPTC::ApplicationRecord');"
    u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'XMP'), (1, 1, 'XMP-xmp'), (2, 1, 'XMP-dc'), (3, 1, 'XMP-lr'), "
    u"(4, 1, 'IPTC');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(44, 0, 1, 'Rating', 'Rating', 0, 200, 'real', 0, 1, 1), "
    u"(48, 0, 1, 'Label', 'Label', 0, 2, 'string', 0, 1, 1), "
    u"(56, 0, 4, '25', 'Keywords', 0, 2, 'string', 0, 1, 3), "
    u"(85, 0, 3, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 3), "
    u"(107, 0, 2, 'subject', 'Subject', 0, 2, 'string', 0, 1, 3);";

// The files are made on the first call and kept for the process, so both benchmarks rewrite the
// same ones.
const jpegbench::Files& WriteBackBenchFiles() {
  static const jpegbench::Files files = jpegbench::MakeJpegs("orvida-writebackbench", 64, 48, kWriteBackBenchFiles);
  return files;
}

// The database and engine both benchmarks work on. Members are destroyed in reverse order, so the
// engine goes before the file system and folder it was given; keep it declared after them.
struct WriteBackBenchSetup {
  testsupport::TestFolder folder;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  std::vector<UINT> ids;
  std::vector<std::string> requests;
  bool ready = false;

  // Each early return leaves ready false, and the first one also leaves engine null, so callers
  // must test ready before they call Mark or TakeRequests.
  WriteBackBenchSetup() {
    const jpegbench::Files& files = WriteBackBenchFiles();
    if (files.files.size() != static_cast<size_t>(kWriteBackBenchFiles)) return;
    engine = std::make_unique<CRKEngine5>(nullptr, nullptr, &fs);
    if (engine->DB().Create(folder.Win(u"writeback.db").c_str(), 1, true, true, true) != 0) return;
    engine->AttachBlobStoresForTesting(true);
    const std::u16string tool = plat::ToWindowsPath(bench_tools::BareExifToolFolder() + "/exiftool").value_or(u"");
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(tool.c_str()));
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    engine->SetMDOptionsForTesting({{u".JPG", jpeg}});
    VXMetabase& store = engine->Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine->DB(), u"en", u"en") || engine->DB().Execute(kWriteBackBenchTags) != 0) return;
    {
      // The catalogue rows are written in a block of their own, so that the table helper is gone
      // before Catalog().Open() below.
      testsupport::CatalogTables tables(engine->DB());
      // The second value is one above the highest file id: 200 files get ids 1 to 200, and the
      // header gets 201.
      tables.PutHeader(1, static_cast<UINT>(files.files.size()) + 1, 3);
      testsupport::PutSpecialGroups(tables);
      const std::u16string dir = plat::ToWindowsPath(files.folder).value_or(u"");
      VXFileSystem::SVolumeInfo volume;
      if (!VXFileSystem::GetVolumeInfoStatic(CString(dir.c_str()), volume)) return;
      CString serial;
      // The volume's serial number is stored as decimal text, not in hexadecimal.
      serial.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
      CString medium = volume.m_strVolumeName;
      medium.MakeUpper();
      // Ids start at 1 and the vector at 0, so id 1 takes files[0] and id 200 takes files[199].
      for (UINT id = 1; id <= files.files.size(); ++id) {
        ids.push_back(id);
        const std::string& path = files.files[id - 1];
        // Only the name after the last slash is stored. Without a slash, rfind gives npos, npos +
        // 1 wraps to 0, and the whole path is taken.
        CRKCatFile5 record(plat::FromUtf8(path.substr(path.rfind('/') + 1)), id, 1);
        record.Properties().Format = 1;
        tables.Put(record);
      }
      // The folder record lists every file id, so it can only be put once the loop has filled ids.
      tables.Put(testsupport::CatalogFixtureFolder(1, CRKURI(dir + u"\\", true).AsString().c_str(), medium.GetString(),
                                                   serial.GetString(), ids));
    }
    engine->Catalog().Open();
    if (!store.Open(&engine->DB(), u"en", u"en", false)) return;
    engine->RelationManager().Create();
    engine->RelationManager().Open();
    // Start reports success here as 10001, not as zero or true.
    if (engine->UpdateQueue().Start() != 10001) return;
    ready = true;
  }

  // Every file gets a rating, a label and keywords that wait for write-back.
  bool Mark(int round) {
    VXMetabase& store = engine->Metabase();
    // Successive rounds differ in all three values. File 1 gets 1 + 2 % 5 = 3 stars in round 1 and
    // 4 in round 2, the label goes from Red to Blue, and the keyword from "Set 1" to "Set 2". The
    // first failure stops the loop and leaves the earlier files marked.
    for (UINT id : ids) {
      if (!store.SetRating(id, 1 + (id + round) % 5) || !store.SetLabel(id, round % 2 ? u"Red" : u"Blue") ||
          !store.SetKeywords(id,
                             {CString(u"Harbour"), CString((u"Set " + plat::FromUtf8(std::to_string(round))).c_str())},
                             true, true, nullptr))
        return false;
    }
    return true;
  }

  // The requests the write-back sends, as the bytes a bare tool reads
  // (written once through the driver to take them).
  bool TakeRequests() {
    // The cold run calls this on the same setup as the warm one, so the earlier run's requests
    // must go first.
    requests.clear();
    VXMetabase& store = engine->Metabase();
    // One diff covers all the ids; the loop below then takes each file's part from it.
    VXMetabaseTagDiff diff(engine.get());
    if (!diff.CreateDiff(ids, 3, u"en")) return false;
    VXETWrapper driver(nullptr, engine->GetTextOption(CRKEngine5::eOptETPath).GetString());
    const ULONG flags = VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor | VXETWrapper::eWriteQuiet |
                        VXETWrapper::eWriteStampXMP | 0xFF000;
    for (UINT id : ids) {
      VXETWrapper::SFileNamePair names;
      if (!store.GetWriteBackFileName(id, names, false)) return false;
      // A writer and result map for each file keep one file's differences out of the next file's
      // request.
      VXETWrapper::Writer writer(&driver, 0);
      if (!diff.ToWriter(id, writer)) return false;
      VXETWrapper::CResultMap results;
      std::u16string request;
      if (!driver.Write(&store, names, writer, results, flags, &request)) return false;
      requests.push_back(bench_tools::BareToolRequestBytes(request));
    }
    return true;
  }
};

// Built on the first call and then shared. A setup that failed is not tried again: ready stays
// false and both benchmarks skip.
WriteBackBenchSetup& WriteBackBench() {
  static WriteBackBenchSetup setup;
  return setup;
}

void WriteBackBenchBareTool(benchmark::State& state) {
  WriteBackBenchSetup& setup = WriteBackBench();
  // Rounds of their own: the write-back's passes give other values.
  static int round = 1000;
  // The order matters: Mark uses the engine, which may be null when ready is false. Marking and
  // taking the requests happen ahead of the loop, so they are not timed.
  if (!setup.ready || !setup.Mark(round++) || !setup.TakeRequests()) {
    state.SkipWithError("the database, the files or the requests could not be made");
    return;
  }
  bench_tools::BareExifTool tool;
  // Waiting for the answer to a first, trivial command keeps the tool's start-up out of the
  // measured pass.
  if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
    state.SkipWithError("the tool did not start");
    return;
  }
  size_t answered = 0;
  for (auto _ : state) {
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    // Reset in each pass, so the check after the loop compares one pass's answers with the number
    // of requests.
    answered = 0;
    for (const std::string& request : setup.requests) answered += tool.Run(request, "{ready9999}\n") ? 1 : 0;
  }
  if (answered != setup.requests.size()) state.SkipWithError("not every request was answered");
  // A rate counter is divided by the elapsed time: 200 files in one pass of 2 seconds show as 100
  // files per second.
  state.counters["files"] =
      benchmark::Counter(double(setup.requests.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void WriteBackBenchWriteBack(benchmark::State& state) {
  WriteBackBenchSetup& setup = WriteBackBench();
  if (!setup.ready) {
    state.SkipWithError("the database or the files could not be made");
    return;
  }
  // Static, so the cold run goes on from the warm run's number and does not write its values
  // again.
  static int round = 1;
  std::vector<UINT> written;
  for (auto _ : state) {
    // Marking and building the file list are not part of the write-back, so the clock stands still
    // for them. A failed Mark is acted on only after the clock runs again.
    state.PauseTiming();
    const bool marked = setup.Mark(round++);
    std::vector<VXMetabase::SFileDef> files;
    for (UINT id : setup.ids) {
      VXMetabase::SFileDef entry;
      entry.fileId = id;
      files.push_back(entry);
    }
    state.ResumeTiming();
    // Dropped after the marking, which could otherwise bring pages back into the cache before the
    // measured pass.
    if (state.range(0) != 0 && !bench_cache::DropPageCacheOrSkip(state)) return;
    if (!marked ||
        !setup.engine->Metabase().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &written))
      break;
  }
  // This also catches a failed Mark: the loop breaks before WriteBack, written stays empty and the
  // run is reported as an error.
  if (written.size() != setup.ids.size()) state.SkipWithError("not every file was written");
  state.counters["files"] =
      benchmark::Counter(double(setup.ids.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Arg(0) is the warm run and Arg(1) the cold one. Real time is needed because the tool works in a
// process of its own, whose CPU time is not counted in this one.
BENCHMARK(WriteBackBenchBareTool)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(WriteBackBenchWriteBack)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
