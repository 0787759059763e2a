// The Files collection of 100,000 catalogued files as a script walks it:
// its enumerator (__NewEnum) handing out File objects, and each one's Size
// and Name read through IDispatch::Invoke. Anchor, in the same run: a plain
// loop over the same ids through CRKEngine5::GetFile and GetFileURI reading
// the same two values. Goal: the walk within 3 times the anchor.
// Beside it, CombineFiles of two sets of 100,000 files (half of them shared)
// with XOR, against the bare CBitVector operation on copies of the same
// sets plus the ordered listing (CBitVector::Convert). Goal: within 2 times.
// A whole-process program: it prints the best of five rounds (fifty for
// the combinations) and the ratios.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/BenchObjectLibrary.h"
#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

using FilesBenchClock = std::chrono::steady_clock;
constexpr int kFilesBenchRounds = 5;
constexpr int kFilesBenchCombineRounds = 50;
constexpr UINT kFilesBenchFiles = 100000;

double FilesBenchMillisSince(FilesBenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(FilesBenchClock::now() - start).count();
}

// What both walks read: the sizes summed and the names' lengths summed.
struct FilesBenchSums {
  ULONGLONG size = 0;
  size_t names = 0;
  size_t files = 0;
};

FilesBenchSums FilesBenchPlain(CRKEngine5& engine, const std::vector<UINT>& ids) {
  FilesBenchSums sums;
  for (UINT id : ids) {
    CRKCatFile5 record;
    CRKURI location;
    if (engine.GetFile(id, &record) != 10001u || engine.GetFileURI(id, location) != 10001u) continue;
    sums.size += record.Properties().Size;
    sums.names += location.NamePart().size();
    ++sums.files;
  }
  return sums;
}

FilesBenchSums FilesBenchEnumerated(IFiles* files) {
  FilesBenchSums sums;
  DISPPARAMS none;
  VARIANT result;
  if (files->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                    nullptr) != S_OK)
    return sums;
  void* asked = nullptr;
  if (result.vt != VT_UNKNOWN || result.punkVal->QueryInterface(IID_IEnumVARIANT, &asked) != S_OK) return sums;
  auto* enumerator = static_cast<IEnumVARIANT*>(asked);
  VARIANT item;
  ULONG fetched = 0;
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    VARIANT size, name;
    if (item.pdispVal->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &size, nullptr, nullptr) != S_OK ||
        item.pdispVal->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &name, nullptr, nullptr) != S_OK)
      continue;
    sums.size += size.ullVal;
    sums.names += static_cast<size_t>(name.Text().GetLength());
    ++sums.files;
  }
  enumerator->Release();
  return sums;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::unique_ptr<CRKEngine5> engine =
      apptest::OpenFixtureCatalogue(&log, &files, folder, u"files", kFilesBenchFiles, kFilesBenchFiles / 100);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  std::vector<UINT> ids(kFilesBenchFiles);
  std::iota(ids.begin(), ids.end(), 1u);
  std::vector<UINT> shifted(kFilesBenchFiles);
  std::iota(shifted.begin(), shifted.end(), kFilesBenchFiles / 2 + 1);

  _com_ptr_t<IFiles> all;
  all.Attach(RKNewScriptObject<CFilesScript>(ids));
  _com_ptr_t<IFiles> first, second;
  first.Attach(RKNewScriptObject<CFilesScript>(ids));
  second.Attach(RKNewScriptObject<CFilesScript>(shifted));
  auto* firstObject = dynamic_cast<CFilesScript*>(first.GetInterfacePtr());

  double bestWalk = 1e300, bestPlain = 1e300, bestCombine = 1e300, bestBare = 1e300;
  FilesBenchSums walked, plain;
  size_t combined = 0, bare = 0;
  for (int round = 0; round < kFilesBenchRounds; ++round) {
    auto start = FilesBenchClock::now();
    walked = FilesBenchEnumerated(all);
    bestWalk = std::min(bestWalk, FilesBenchMillisSince(start));
    start = FilesBenchClock::now();
    plain = FilesBenchPlain(*engine, ids);
    bestPlain = std::min(bestPlain, FilesBenchMillisSince(start));
  }
  // A combination takes microseconds: the best of more rounds, each side
  // with its operands just made.
  const CBitVector left(ids), right(shifted);
  for (int round = 0; round < kFilesBenchCombineRounds; ++round) {
    firstObject->SetFiles(ids);
    auto start = FilesBenchClock::now();
    first->CombineFiles(second, rkboXOR);
    bestCombine = std::min(bestCombine, FilesBenchMillisSince(start));
    combined = firstObject->List().size();
    start = FilesBenchClock::now();
    CBitVector result(left);
    result ^= right;
    std::vector<UINT> listed;
    result.Convert(listed);
    bestBare = std::min(bestBare, FilesBenchMillisSince(start));
    bare = listed.size();
  }
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Files collection of %u catalogued files\n", kFilesBenchFiles);
  printf("  __NewEnum walk with Size and Name through Invoke: %.2f ms (%zu files, %zu name units)\n", bestWalk,
         walked.files, walked.names);
  printf("  anchor, plain GetFile and GetFileURI loop: %.2f ms (%zu files, %zu name units)\n", bestPlain, plain.files,
         plain.names);
  printf("  ratio walk / anchor: %.2f (goal at most 3)\n", bestWalk / bestPlain);
  printf("  CombineFiles XOR of two sets of %u files: %.3f ms (%zu files after)\n", kFilesBenchFiles, bestCombine,
         combined);
  printf("  anchor, bare CBitVector copy, ^= and Convert: %.3f ms (%zu files)\n", bestBare, bare);
  printf("  ratio combine / anchor: %.2f (goal at most 2)\n", bestCombine / bestBare);
  const bool same = walked.size == plain.size && walked.names == plain.names && combined == bare;
  if (!same) std::fprintf(stderr, "the walks or the combinations read different values\n");
  return same ? 0 : 1;
}
