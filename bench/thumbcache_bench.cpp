// A page of 200 thumbnails through the thumbnail cache, each beside its
// anchor in the same run:
// - BM_ThumbCacheWarmPage: CThumbCache::Get of 200 cached thumbnails (an
//   ordered-map look-up and an image copy each), against
//   BM_WarmPagePixelReads: the same prepared pixel bytes read from 200 files.
// - BM_ThumbCacheColdPage: the cache cleared, then Get of the 200 (stored
//   record read, decoded, resized, sharpened and saturated), against
//   BM_ColdPageRecordDecodes: the 200 stored records read from files and
//   decoded with VXPIP::LoadData.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKThumb.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

// Each benchmark and the fixture walk the same page: index i runs from 0 to 199 and names the
// files on disk, while the engine knows the same thumbnail as id 1000 + i, so the ids end at 1199.
constexpr UINT kThumbBenchPage = 200;
constexpr UINT kThumbBenchFirstId = 1000;
// Both the fixture's first pass and the timed calls ask for this one size. It keeps the 4:3 shape
// of the 240 x 180 records, so both sides shrink by the same factor of 2/3.
const CSize kThumbBenchSize(160, 120);

// A 24-bit picture of coloured bands, different for each file.
bool ThumbBenchPicture(VXPIP& image, UINT seed) {
  std::vector<BYTE> samples;
  // Three bytes a pixel make 129,600 in all. A row takes 720 bytes, already a multiple of four, so
  // packed rows and rows padded to four bytes are the same here.
  samples.reserve(size_t(240) * 180 * 3);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      // The mask makes the bands wrap instead of overflowing: x = 239 with seed 199 gives 2826,
      // which is stored as 10.
      samples.push_back(BYTE((x + seed * 13) & 0xFF));
      samples.push_back(BYTE((y * 2 + seed) & 0xFF));
      samples.push_back(BYTE(((x ^ y) + seed * 7) & 0xFF));
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  return image.SetImage16(blob, 240, 180, 24);
}

// Opening, reading and closing all count when this is called in a timed loop. A file that cannot
// be opened gives an empty vector, not an error.
std::vector<char> ThumbBenchReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database with the page's stored thumbnails (240 x 180 JPEG records),
// the same records as files, and the prepared pixels of each as files.
class ThumbBenchDatabase {
 public:
  ThumbBenchDatabase() {
    engine_ = std::make_unique<CRKEngine5>(nullptr, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder_.Win(u"no-tool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path(folder_.Win(u"thumbs.rkd5").c_str());
    CRKEngine5::SCreateInfo info;
    // The cache pointer is tested along with the two result codes because Cache() dereferences it
    // unchecked. Once ok_ is false, both loops below are passed over.
    ok_ = engine_->Create(path, nullptr, 0, info) == 10001u &&
          engine_->Open(path, nullptr, 0, false, true, false) == 10001u && engine_->ThumbCache();
    engine_->SetEventQueue(nullptr);
    for (UINT i = 0; ok_ && i < kThumbBenchPage; ++i) {
      VXPIP image;
      VXBlob bytes;
      ok_ = ThumbBenchPicture(image, i) && image.SaveToMemory(bytes, VXPIP::eFormatJPG, 0, 85, 0, false);
      CRKThumb thumb;
      thumb.Create(240, 180, CRKThumb::eFormatJPEG, bytes.Size(), bytes.Buffer());
      ok_ = ok_ && engine_->AddThumb(kThumbBenchFirstId + i, thumb) == 10001u;
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before anything reads it back.
      std::ofstream(RecordPath(i), std::ios::binary).write(reinterpret_cast<const char*>(bytes.Buffer()), bytes.Size());
      files_.push_back(kThumbBenchFirstId + i);
    }
    // The prepared pixels, as the cache would hand them out.
    for (UINT i = 0; ok_ && i < kThumbBenchPage; ++i) {
      VXPIP prepared;
      // This pass also fills the cache, so the warm benchmark finds its page there even when it
      // runs first.
      ok_ = Cache().Get(files_[i], kThumbBenchSize, prepared, 0, nullptr);
      VXBlob dib;
      ok_ = ok_ && prepared.GetDIB(dib, 32);
      std::ofstream(PixelPath(i), std::ios::binary).write(reinterpret_cast<const char*>(dib.Buffer()), dib.Size());
    }
  }
  // The engine is closed here while all members are still alive; the test covers a setup that
  // stopped before the database was open.
  ~ThumbBenchDatabase() {
    if (engine_->IsOpen()) engine_->Close(nullptr, 0);
  }
  bool ok() const { return ok_; }
  CThumbCache& Cache() { return *engine_->ThumbCache(); }
  const std::vector<UINT>& Files() const { return files_; }
  std::string RecordPath(UINT i) const { return folder_.Posix("record" + std::to_string(i) + ".jpg"); }
  std::string PixelPath(UINT i) const { return folder_.Posix("pixels" + std::to_string(i) + ".bin"); }

 private:
  // Members are destroyed in reverse order: the engine goes before the file system it holds a
  // pointer to, and before the folder with its database.
  testsupport::TestFolder folder_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<UINT> files_;
  bool ok_ = false;
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the setup is
// never measured.
ThumbBenchDatabase& ThumbBenchShared() {
  static ThumbBenchDatabase db;
  return db;
}

void BM_ThumbCacheWarmPage(benchmark::State& state) {
  ThumbBenchDatabase& db = ThumbBenchShared();
  if (!db.ok()) return state.SkipWithError("no database");
  VXPIP image;
  for (auto _ : state) {
    for (UINT fileId : db.Files()) benchmark::DoNotOptimize(db.Cache().Get(fileId, kThumbBenchSize, image, 0, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchPage);
}
BENCHMARK(BM_ThumbCacheWarmPage)->Unit(benchmark::kMillisecond);

void BM_WarmPagePixelReads(benchmark::State& state) {
  ThumbBenchDatabase& db = ThumbBenchShared();
  if (!db.ok()) return state.SkipWithError("no database");
  for (auto _ : state) {
    for (UINT i = 0; i < kThumbBenchPage; ++i) benchmark::DoNotOptimize(ThumbBenchReadFile(db.PixelPath(i)));
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchPage);
}
BENCHMARK(BM_WarmPagePixelReads)->Unit(benchmark::kMillisecond);

void BM_ThumbCacheColdPage(benchmark::State& state) {
  ThumbBenchDatabase& db = ThumbBenchShared();
  if (!db.ok()) return state.SkipWithError("no database");
  VXPIP image;
  for (auto _ : state) {
    // Clearing belongs inside the loop: without it only the first iteration would be cold. The
    // database stays open, so only the thumbnail cache starts empty.
    db.Cache().Clear();
    for (UINT fileId : db.Files()) benchmark::DoNotOptimize(db.Cache().Get(fileId, kThumbBenchSize, image, 0, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchPage);
}
BENCHMARK(BM_ThumbCacheColdPage)->Unit(benchmark::kMillisecond);

void BM_ColdPageRecordDecodes(benchmark::State& state) {
  ThumbBenchDatabase& db = ThumbBenchShared();
  if (!db.ok()) return state.SkipWithError("no database");
  VXPIP image;
  for (auto _ : state) {
    for (UINT i = 0; i < kThumbBenchPage; ++i) {
      // The read is timed with the decode, since a cold Get must fetch its record too.
      std::vector<char> bytes = ThumbBenchReadFile(db.RecordPath(i));
      benchmark::DoNotOptimize(image.LoadData(reinterpret_cast<const BYTE*>(bytes.data()), ULONG(bytes.size()), 0, 0,
                                              0, VXPIP::eResampleSmooth, "jpg"));
    }
  }
  state.SetItemsProcessed(state.iterations() * kThumbBenchPage);
}
BENCHMARK(BM_ColdPageRecordDecodes)->Unit(benchmark::kMillisecond);

}  // namespace
