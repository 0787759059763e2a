// Annotation storage: 10,000 containers of 20 objects (ten person regions,
// ten shapes) stored one by one with CRKAnnoManager::SetContainer (each in
// its own transaction, with its object rows; keywords and region write-back
// off) and read back with GetContainer, beside the same container bytes
// inserted and selected with plain SQLite calls, one transaction per row
// (BM_BareAnnoSet, BM_BareAnnoGet: the anchor), in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "sq/BareSqliteAnchor.h"
#include "testsupport/TestFolder.h"

namespace {

// Times 10,000 annotation containers going into and out of a database, once through the engine and
// once through bare SQLite. One container is built in memory, and its stored bytes serve as the
// row of the bare runs, so both sides start from the same content. The write benchmarks make a new
// database in every iteration with the clock paused; the read benchmarks fill one before the loop
// and read it again in each iteration. They share one folder, so their file names must differ.
constexpr UINT kAnnoBenchContainers = 10000;
constexpr int kAnnoBenchPairs = 10;

testsupport::TestFolder& AnnoBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// Ten person regions and ten shapes on a picture of 4000 x 3000 pixels.
std::unique_ptr<VXAnnoContainer> AnnoBenchContainer() {
  auto container = std::make_unique<VXAnnoContainer>(nullptr);
  container->Properties().ImageSize = Gdiplus::SizeF(4000, 3000);
  VXAnnoLayer* layer = container->AddLayer(u"Persons", nullptr, false);
  for (int i = 0; i < kAnnoBenchPairs; ++i) {
    auto* region = new VXAnnoRegion(layer);
    // The step of 0.05 is larger than the side of 0.04, so no two regions overlap: the first spans
    // 0 to 0.04 on both axes, the second starts at 0.05 and the tenth ends at 0.45 + 0.04 = 0.49.
    region->CreateFace(CRKAnnoManager::kPersonRegionClassData,
                       Gdiplus::RectF(0.05f * i, 0.05f * i, 0.04f, 0.04f));
    CString name;
    name.Format(u"Person %d", i);
    region->SetTag(name);
    layer->AddObject(region, nullptr, true);
    VXAnnoObject* shape =
        VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87");
    if (shape) layer->AddObject(shape, nullptr, true);
  }
  return container;
}

// Copies the stored form out of the memory file before that file goes away on return. The length
// comes from GetFileSize and not from a terminator, so zero bytes inside the data are kept.
std::string AnnoBenchBytes(const VXAnnoContainer& container) {
  CRKMemFile file(false, 4096, 4096);
  container.Store(&file, nullptr);
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
}

// An engine on a new database with the relation and annotation tables.
struct AnnoBenchDatabase {
  // The name is widened byte by byte, which holds for ASCII names such as set0.db. posix and path
  // are two forms of one file's name: the engine takes the Windows form, the destructor removes
  // the file by the other.
  explicit AnnoBenchDatabase(const std::string& name)
      : posix(AnnoBenchFolder().Posix(name)), path(AnnoBenchFolder().Win(std::u16string(name.begin(), name.end()))) {
    // DB().Create reports success with 0 and the managers with true, hence the mixed test. A
    // failed step also keeps the later Create calls from running, and callers must look at ok
    // before they use the engine.
    ok = engine.DB().Create(path.c_str(), 1, true, true, true) == 0 && engine.RelationManager().Create();
    engine.RelationManager().Open();
    engine.VXPGetProperty(CRKAnnoManager::eOptSyncKeywords)->SetBool(false);
    engine.VXPGetProperty(CRKAnnoManager::eOptWriteRegions)->SetBool(false);
    ok = ok && engine.AnnoManager().Create();
    engine.AnnoManager().Open();
  }
  // The database is closed before its file is removed. The engine is still alive here, as members
  // are destroyed only after this body.
  ~AnnoBenchDatabase() {
    engine.DB().Close();
    std::filesystem::remove(posix);
  }
  std::string posix;
  std::u16string path;
  CRKEngine5 engine;
  bool ok = false;
};

void BM_AnnoSetContainer(benchmark::State& state) {
  const std::unique_ptr<VXAnnoContainer> container = AnnoBenchContainer();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      AnnoBenchDatabase db("set" + std::to_string(run++) + ".db");
      if (!db.ok) {
        state.SkipWithError("cannot create the database");
        return;
      }
      state.ResumeTiming();
      for (UINT id = 1; id <= kAnnoBenchContainers; ++id)
        if (!db.engine.AnnoManager().SetContainer(id, *container, CRKAnnoManager::eUpdateNone, 0, 0))
          state.SkipWithError("SetContainer failed");
      // Paused before the block ends, because the destructor of db closes the database and removes
      // the file, and neither belongs in the time of the 10,000 calls.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAnnoBenchContainers);
}

void BM_BareAnnoSet(benchmark::State& state) {
  const std::string bytes = AnnoBenchBytes(*AnnoBenchContainer());
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = AnnoBenchFolder().Posix("bare-set" + std::to_string(run++) + ".db");
    {
      plat::sq::BareBlobTable table;
      if (!table.Open(path, "annoc", true)) {
        state.SkipWithError("cannot open the table");
        return;
      }
      state.ResumeTiming();
      for (UINT id = 1; id <= kAnnoBenchContainers; ++id) {
        table.Begin();
        table.Set(id, bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (!table.Commit()) state.SkipWithError("cannot commit");
      }
      state.PauseTiming();
    }
    // Comes after the block, so that table is already destroyed when its file is removed.
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAnnoBenchContainers);
}

void BM_AnnoGetContainer(benchmark::State& state) {
  const std::unique_ptr<VXAnnoContainer> container = AnnoBenchContainer();
  AnnoBenchDatabase db("get.db");
  bool filled = db.ok;
  {
    // One outer transaction object spans the fill and goes out of scope before the first timed
    // read. The loop ends at the first id that cannot be stored, since filled is part of its
    // condition.
    CSQLiteTransaction outer(&db.engine.DB(), true, u"bench", __LINE__);
    outer.BeginTrans();
    for (UINT id = 1; id <= kAnnoBenchContainers && filled; ++id)
      filled = db.engine.AnnoManager().SetContainer(id, *container, CRKAnnoManager::eUpdateNone, 0, 0);
  }
  if (!filled) {
    state.SkipWithError("cannot fill the database");
    return;
  }
  // One container receives all the reads, so constructing an empty one is not part of the time.
  VXAnnoContainer loaded(nullptr);
  for (auto _ : state) {
    for (UINT id = 1; id <= kAnnoBenchContainers; ++id)
      if (!db.engine.AnnoManager().GetContainer(id, loaded, 0)) state.SkipWithError("GetContainer failed");
    benchmark::DoNotOptimize(loaded.Layers().size());
  }
  state.SetItemsProcessed(state.iterations() * kAnnoBenchContainers);
}

void BM_BareAnnoGet(benchmark::State& state) {
  const std::string bytes = AnnoBenchBytes(*AnnoBenchContainer());
  const std::string path = AnnoBenchFolder().Posix("bare-get.db");
  plat::sq::BareBlobTable table;
  // Unlike the timed write, this fill puts all its rows into one transaction, as only the reads
  // are measured.
  if (!table.Open(path, "annoc", true) || !table.Begin()) {
    state.SkipWithError("cannot open the table");
    return;
  }
  for (UINT id = 1; id <= kAnnoBenchContainers; ++id) table.Set(id, bytes.data(), static_cast<uint32_t>(bytes.size()));
  table.Commit();
  std::vector<unsigned char> read;
  for (auto _ : state) {
    for (UINT id = 1; id <= kAnnoBenchContainers; ++id)
      if (!table.Get(id, read)) state.SkipWithError("Get failed");
    benchmark::DoNotOptimize(read.data());
  }
  state.SetItemsProcessed(state.iterations() * kAnnoBenchContainers);
}

}  // namespace

// The counts are fixed so that the library does not choose its own: one write iteration is already
// 10,000 transactions, and three read iterations make 30,000 reads of one database.
BENCHMARK(BM_AnnoSetContainer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareAnnoSet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnnoGetContainer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareAnnoGet)->Unit(benchmark::kMillisecond)->Iterations(3);
