// The visual query data: the descriptors of one thumbnail against decoding
// that thumbnail (LoadData), and the descriptor cache's load over 100,000
// files against a bare SELECT of the same rows, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "imaging/VXPIP.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"
#include "vision/VXVision.h"
#include "win32/Gdi.h"
#include "win32/TextConv.h"

namespace {

// A 160 x 120 JPEG thumbnail of bands and a gradient.
const VXBlob& VisionBenchThumb() {
  // The picture is encoded once, on the first call, so both thumbnail benchmarks read the same
  // bytes and neither times the encoding.
  static const VXBlob jpeg = [] {
    VXPIP pip;
    pip.Create(160, 120, 24, RGB(0, 0, 0));
    BYTE* bits = pip.GetDIBBitsPtr();
    // DIB rows are padded to a multiple of four bytes. 160 pixels take 480 bytes, so the rounding
    // adds nothing here, but another width could need it.
    const size_t stride = (160 * 3 + 3) / 4 * 4;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        BYTE* p = bits + size_t(y) * stride + size_t(x) * 3;
        // The first channel runs from 0 at x = 0 to 255 at x = 159, the second alternates between
        // 40 and 200 every ten rows, and the third wraps past 255, so x + y = 278 gives 22.
        p[0] = static_cast<BYTE>(x * 255 / 159);
        p[1] = static_cast<BYTE>((y / 10) % 2 ? 200 : 40);
        p[2] = static_cast<BYTE>((x + y) % 256);
      }
    VXBlob out;
    if (!pip.SaveToMemory(out, VXPIP::eFormatJPG, 24, 85, 0.1, true)) std::abort();
    return out;
  }();
  return jpeg;
}

void BM_VisionDecodeThumb(benchmark::State& state) {
  const VXBlob& jpeg = VisionBenchThumb();
  for (auto _ : state) {
    VXPIP pip;
    benchmark::DoNotOptimize(pip.LoadData(jpeg.Buffer(), jpeg.Size(), 0, 0, 0, VXPIP::eResampleSmooth, "jpg"));
  }
}
BENCHMARK(BM_VisionDecodeThumb)->Unit(benchmark::kMicrosecond);

void BM_VisionComputeDescriptors(benchmark::State& state) {
  const VXBlob& jpeg = VisionBenchThumb();
  VXPIP pip;
  if (!pip.LoadData(jpeg.Buffer(), jpeg.Size(), 0, 0, 0, VXPIP::eResampleSmooth, "jpg")) std::abort();
  // Decoding and resizing come before the loop, so only the descriptor work is timed.
  pip.Resize(128, 128, static_cast<VXPIP::EResampleType>(0), false);
  VXVisionDesc desc(nullptr);
  for (auto _ : state) {
    // Fresh blobs and a fresh extractor in each pass put their setup inside the measured time.
    VXBlob layout, edges, colors;
    benchmark::DoNotOptimize(desc.ComputeDescriptors(&pip, &layout, &edges, &colors));
    VXColorMatrixExtractor matrix(&pip);
    benchmark::DoNotOptimize(matrix.ProcessPixels());
  }
}
BENCHMARK(BM_VisionComputeDescriptors)->Unit(benchmark::kMicrosecond);

testsupport::TestFolder& VisionBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// A database of that many files' rows, with our form's version, and an
// engine on it whose query manager loads from it.
struct VisionBenchData {
  std::string path;
  std::unique_ptr<CRKEngine5> engine;
};

// Builds the database on the first call for a given count and returns the same entry afterwards.
// The engine pointer marks an entry as built, and a failed step aborts, so a half-built entry is
// not returned. References into a std::map stay valid when other counts are added.
VisionBenchData& VisionBenchDatabase(int64_t files) {
  static std::map<int64_t, VisionBenchData> all;
  VisionBenchData& d = all[files];
  if (d.engine) return d;
  const std::u16string path = VisionBenchFolder().Win(plat::FromUtf8("vision" + std::to_string(files) + ".db"));
  d.path = VisionBenchFolder().Posix("vision" + std::to_string(files) + ".db");
  {
    // This block ends the writing connection before the engine opens the file. Once a step clears
    // ok, the later guarded steps are skipped and the failure is reported once, below.
    CRKSQLite db;
    bool ok = db.Create(path.c_str(), 1, true, true, true) == 0;
    ok = ok && db.Execute(u"CREATE TABLE vxv_core (oid INTEGER, type INTEGER, data BLOB);"
                          u"CREATE INDEX vxv_core_oid ON vxv_core (oid);CREATE INDEX vxv_core_type ON vxv_core (type);") == 0;
    // One transaction holds four rows per file, 400,000 for 100,000 files; without it SQLite would
    // commit each insert on its own.
    CSQLiteTransaction transaction(&db, true, u"VisionBenchDatabase", __LINE__);
    ok = ok && transaction.BeginTrans();
    CRKSQLite::CStatement insert(&db);
    ok = ok && insert.Prepare(u"INSERT INTO vxv_core (oid,type,data) VALUES (?1,?2,?3)") == 0;
    BYTE bytes[256] = {};
    const struct {
      UINT type, size;
    } kinds[] = {{10, 12}, {20, 22}, {30, 80}, {40, 256}};
    for (int64_t file = 1; ok && file <= files; ++file) {
      for (const auto& kind : kinds) {
        // The buffer is shared by the four kinds and not cleared, so the blobs change from file to
        // file: file 300 at size 80 sets byte 60 to 44, the low byte of 300.
        bytes[file % kind.size] = static_cast<BYTE>(file);
        insert.BindInt(1, file);
        insert.BindInt(2, kind.type);
        insert.BindData(3, bytes, static_cast<int>(kind.size));
        ok = ok && insert.Execute() == 0;
      }
    }
    insert.Finalize();
    ok = ok && transaction.Commit();
    VXSettingsStore settings;
    ok = ok && settings.Attach(&db, u"dbset") && settings.Set(u"vxv.version", CRKQueryManager::kVisualDataVersion);
    settings.Close();
    if (!ok) {
      std::fprintf(stderr, "cannot write the visual data\n");
      std::abort();
    }
    db.Close();
  }
  d.engine = std::make_unique<CRKEngine5>();
  if (d.engine->DB().Open(path.c_str(), 1, false, true, true, 10) != 0 ||
      !d.engine->Settings()->Attach(&d.engine->DB(), u"dbset")) {
    std::fprintf(stderr, "cannot open the visual data\n");
    std::abort();
  }
  d.engine->QueryManager()->SetEngineForTesting(d.engine.get());
  return d;
}

void BM_VisionLoadVQCache(benchmark::State& state) {
  VisionBenchData& d = VisionBenchDatabase(state.range(0));
  for (auto _ : state) {
    if (!d.engine->QueryManager()->LoadVQCache(false)) state.SkipWithError("the load failed");
  }
  // The rate counts files, not rows, in both database benchmarks, so the two can be compared
  // directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisionLoadVQCache)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_VisionBareSelect(benchmark::State& state) {
  VisionBenchData& d = VisionBenchDatabase(state.range(0));
  plat::sq::BareQuery bare;
  if (!bare.Open(d.path)) {
    // SkipWithError only marks the run as failed; the return is what leaves the function.
    state.SkipWithError("cannot open");
    return;
  }
  // The query leaves out type 40, the 256-byte blobs, so 100,000 files give 300,000 rows.
  for (auto _ : state)
    benchmark::DoNotOptimize(bare.Rows("SELECT data,oid FROM vxv_core WHERE type <> ?1 ORDER BY oid,type", 40));
  bare.Close();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisionBareSelect)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
