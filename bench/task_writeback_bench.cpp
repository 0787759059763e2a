// The metadata task's write-back worker writing a pending rating into 1,000
// small JPEGs through the store and the real tool, beside the anchor: the
// same tags (the rating and the XMP stamp of every write-back) written into
// the same files by one bare stay-open tool the bench feeds one request per
// file, in the same run. Each round gives every file a
// new rating first (not timed); each figure is the median of the rounds.
// Goal: the worker within 1.3 times the anchor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BareExifTool.h"
#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksWriteBack.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kWriteBackBenchFiles = 1000;
constexpr int kWriteBackBenchRounds = 3;

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  wbtest::WriteBackDatabase db;
  const std::string folder = db.Folder().Posix("files");
  std::filesystem::create_directories(folder);
  std::vector<std::u16string> names;
  std::vector<std::string> paths;
  for (UINT k = 1; k <= kWriteBackBenchFiles; ++k) {
    const std::string name = std::string("f").append(std::to_string(k)).append(".jpg");
    names.push_back(plat::FromUtf8(name));
    paths.push_back(folder + "/" + name);
    if (k == 1)
      wbtest::WriteBackDatabase::MakeJpegAt(paths.back());
    else
      std::filesystem::copy_file(paths.front(), paths.back());
  }
  db.Load(names);
  std::vector<UINT> all;
  for (UINT id = 1; id <= kWriteBackBenchFiles; ++id) all.push_back(id);

  COrvidaApp app;
  app.LendEngineForTesting(&db.Engine());
  bench_tools::BareExifTool tool;
  if (tool.pid <= 0 || !tool.Run("-ver\n-execute1\n", "{ready1}\n")) return 2;

  std::vector<double> anchor, worker;
  bool ok = true;
  for (int round = 0; round < kWriteBackBenchRounds; ++round) {
    const int rating = 1 + round % 5;
    // The anchor: the same tags into the same files, one request each: the
    // rating and the XMP stamp every write-back adds (creator tool, document
    // ids, a new instance id, the metadata and modify dates).
    const std::string value = std::to_string(rating == 5 ? 1 : rating + 1);
    anchor.push_back(bench_tools::TimeMs([&] {
      unsigned instance = 0;
      for (const std::string& path : paths) {
        char instanceId[40];
        std::snprintf(instanceId, sizeof instanceId, "%08x-0000-4000-8000-%012x", round, ++instance);
        ok = tool.Run("-m\n-overwrite_original\n-XMP-xmp:Rating=" + value +
                          "\n-XMP:CreatorTool=Orvida bench\n"
                          "-xmp:DocumentID=xmp.did:00000000-0000-0000-0000-000000000000\n"
                          "-xmp:OriginalDocumentID=xmp.did:00000000-0000-0000-0000-000000000000\n"
                          "-xmp:InstanceID=xmp.iid:" +
                          instanceId + "\n-XMP:MetadataDate=now\n-XMP:ModifyDate=now\n" + path + "\n-execute1\n",
                      "{ready1}\n") &&
             ok;
      }
    }));
    ok = db.Store().SetRating(all, rating) && ok;
    CRKTaskMetabase task(false);
    std::vector<VXMetabase::SFileDef> files;
    for (UINT id : all) {
      VXMetabase::SFileDef def;
      def.fileId = id;
      files.push_back(def);
    }
    size_t written = 0;
    worker.push_back(bench_tools::TimeMs([&] {
      CRKTaskMetabaseWriteBackDel del(&task, files, CString());
      ok = del.Start() && ok;
      del.AsynchResult().Wait(INFINITE);
      del.WaitForThreadEnd(INFINITE);
      ok = del.Result() && ok;
      written = del.Written().size();
    }));
    ok = written == kWriteBackBenchFiles && ok;
  }
  const bool readBack = wbtest::WriteBackDatabase::Read(paths.back(), "XMP-xmp:Rating") ==
                        std::to_string(1 + (kWriteBackBenchRounds - 1) % 5);
  const double a = bench_tools::MedianOf(anchor), w = bench_tools::MedianOf(worker);
  std::printf("write-back of a rating into %u JPEGs (median of %d rounds)%s\n", kWriteBackBenchFiles,
              kWriteBackBenchRounds, ok && readBack ? "" : "  FAILED: a pass did not succeed");
  std::printf("  anchor: one bare stay-open tool, one request per file: %8.1f ms\n", a);
  std::printf("  the task's write-back worker:                          %8.1f ms  ratio %.2f\n", w, w / a);
  std::printf("  goal: the ratio at most 1.3\n");
  app.LendEngineForTesting(nullptr);
  return ok && readBack ? 0 : 10;
}
