// The renamer's preview of 10,000 catalogued files with a text step holding
// a file variable, a date step and a counter step (RunRename, the sample
// and list a person sees before renaming), beside the anchor: the same new
// paths built by a bare loop over the same files of CRKVarParser::Parse
// through the engine's file context and plain string appends of the date
// and counter texts, in the same run. The anchor has every file's date at
// hand; the run fetches the records itself. Each figure is the median of
// the rounds. Goal: the run within 1.5 times the anchor.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kRenamerRunBenchFiles = 10000, kRenamerRunBenchFolders = 10;
constexpr int kRenamerRunBenchRounds = 7;
// The text and the width are used by both the preset and the anchor. The date format has to give
// the same text as the preset's date operation, or the comparison of names fails.
constexpr const char16_t* kRenamerRunBenchText = u"{File.Name}_";
constexpr const char16_t* kRenamerRunBenchDate = u"%Y-%m-%d";
constexpr int kRenamerRunBenchWidth = 5;

// Every file dated, a day apart.
void RenamerRunBenchShape(CRKCatFile5& file) {
  // The offset repeats every 1,000 files: file 1 gets 1 day, file 999 gets 999, file 1000 gets 0
  // and file 1001 gets 1 again.
  file.Properties().DateTime = COleDateTime(2020, 1, 1, 12, 0, 0) + COleDateTimeSpan(file.Oid() % 1000, 0, 0, 0);
  file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
}

CRenamer::SPreset RenamerRunBenchPreset() {
  CRenamer::SPreset preset;
  preset.Reset(false);
  CRenamer::SOperation text(CRenamer::SOperation::eTypeText);
  text.strText = kRenamerRunBenchText;
  CRenamer::SOperation date(CRenamer::SOperation::eTypeDateYYYY_MM_DD);
  CRenamer::SOperation counter(CRenamer::SOperation::eTypeSequence);
  counter.nNumber1 = kRenamerRunBenchWidth;
  // The order of this list is the order of the parts in the new name, and the anchor appends in
  // the same order with nothing between date and counter.
  preset.operations = {text, date, counter};
  return preset;
}

// The same new path by hand: the folder, the expanded text, the date, the
// counter, the extension.
std::vector<CString> RenamerRunBenchAnchor(CRKEngine5& engine, const std::vector<CRenamer::SFileRec>& files,
                                           const std::vector<COleDateTime>& dates) {
  // One parser and one context serve the whole pass; only the file is changed for each name.
  // Building them is part of the anchor's time.
  CRKVarParser parser(&engine);
  CRKVarParserContextEngine context(&parser);
  context.Create();
  std::vector<CString> paths;
  paths.reserve(files.size());
  // Counts from 1 in list order, so file 10,000 gets "10000", which just fills the five digits.
  // The 64-bit type is what %I64d reads; a narrower one would break the formatting.
  __int64 counter = 1;
  for (size_t k = 0; k < files.size(); ++k) {
    const CRenamer::SFileRec& file = files[k];
    // Must come before Parse, which gets the file behind {File.Name} from the context.
    context.SetFile(file.nFileId, false);
    CString name;
    parser.Parse(kRenamerRunBenchText, name, false, false, false);
    // dates runs parallel to files, so both need the same length and order.
    name += dates[k].Format(kRenamerRunBenchDate);
    CString number;
    number.Format(u"%0*I64d", kRenamerRunBenchWidth, counter++);
    name += number;
    const int slash = file.strPath.ReverseFind(u'\\');
    // Left(slash + 1) keeps the backslash. For a path without one, ReverseFind gives -1 and the
    // folder part is empty. No dot is added here, so the extension has to come with its own.
    paths.push_back(file.strPath.Left(slash + 1) + name + VXFileSystem::GetExtFromFileName(file.strPath));
  }
  return paths;
}

CRenamer::SPreset RenamerRunBenchCollisionPreset() {
  CRenamer::SPreset preset;
  preset.Reset(false);
  CRenamer::SOperation text(CRenamer::SOperation::eTypeText);
  text.strText = u"same";
  CRenamer::SOperation unique(CRenamer::SOperation::eTypeUniqueNumber);
  // The separator and the width of 4 must agree with the "-%04d" of the collision anchor, which
  // gives same-0001 for the first file.
  unique.strText = u"-";
  unique.nNumber1 = 4;
  preset.operations = {text, unique};
  return preset;
}

// The numbered paths one after the other, each taken into the set and
// looked for on disk once (inWay counts those found there); the numbers
// end at 9998, the names after them stay unnumbered.
std::vector<CString> RenamerRunBenchCollisionAnchor(const std::vector<CRenamer::SFileRec>& files, size_t& inWay) {
  std::set<CString> taken;
  std::vector<CString> paths;
  paths.reserve(files.size());
  inWay = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const CRenamer::SFileRec& file = files[k];
    const CString stem = file.strPath.Left(file.strPath.ReverseFind(u'\\') + 1) + u"same";
    const CString extension = VXFileSystem::GetExtFromFileName(file.strPath);
    // k counts from 0, so k = 9997 takes the last number, 9998, and the two files at k = 9998 and
    // 9999 keep the plain name.
    if (k >= 9998) {
      paths.push_back(stem + extension);
      continue;
    }
    CString number;
    number.Format(u"-%04d", static_cast<int>(k + 1));
    paths.push_back(stem + number + extension);
    // A copy is put in upper case, so names that differ only in case count as one while the
    // returned path keeps its spelling.
    CString upper = paths.back();
    upper.MakeUpper();
    // The disk is asked only if the path was new to the set. A repeat in the set would also count
    // as in the way, but the running number rules that out within one folder.
    if (!taken.insert(upper).second || VXFileSystem::FileExistsStatic(paths.back())) ++inWay;
  }
  return paths;
}

// The collision figure; false when the names differ from the anchor's.
bool RenamerRunBenchCollisions(const testsupport::TestFolder& folder) {
  // The log and the file system are declared before the engine, which is given pointers to them,
  // so they outlive it.
  CTZLLogfile log;
  VXFileSystem fs;
  auto engine =
      apptest::OpenFixtureCatalogue(&log, &fs, folder, u"collide", kRenamerRunBenchFiles, 1, &RenamerRunBenchShape);
  if (!engine) return false;
  engine->UpdateQueue().Enable(false);
  std::vector<CRenamer::SFileRec> files(kRenamerRunBenchFiles);
  for (UINT id = 1; id <= kRenamerRunBenchFiles; ++id) {
    files[id - 1].Reset(id);
    CRKURI location;
    if (engine->GetFileURI(id, location) != 10001u) return false;
    files[id - 1].strPath = CString(location.WindowsPath().c_str());
  }
  const CRenamer::SPreset preset = RenamerRunBenchCollisionPreset();
  CRenamer renamer(engine.get(), nullptr);
  std::vector<double> anchor, run;
  std::vector<CString> expected;
  size_t inWay = 0;
  bool same = true;
  for (int round = 0; round < kRenamerRunBenchRounds; ++round) {
    // Anchor and run take turns within each round, so a slow spell of the machine tends to touch
    // both medians.
    anchor.push_back(bench_tools::TimeMs([&] { expected = RenamerRunBenchCollisionAnchor(files, inWay); }));
    // RunRename writes status and new name into the list it is given, so every round works on a
    // fresh copy, made outside the timed part.
    std::vector<CRenamer::SFileRec> work = files;
    bool ok = false;
    run.push_back(bench_tools::TimeMs([&] { ok = renamer.RunRename(preset, work, true, nullptr, 0, nullptr); }));
    // Once false, same stays false for all later rounds. inWay must be 0, since a numbered name
    // already on disk would make the anchor's simple count wrong.
    same = same && ok && inWay == 0 && work.size() == expected.size();
    // Compared outside the timing and ended at the first difference. Both the status and the path
    // have to fit: numbered up to k = 9997, no unique name after that.
    for (size_t k = 0; same && k < work.size(); ++k)
      same = work[k].nStatus == (k < 9998 ? CRenamer::SFileRec::kStatusNewNameNumbered
                                          : CRenamer::SFileRec::kStatusNoUniqueName) &&
             work[k].strNewName == expected[k];
  }
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(run);
  std::printf("renamer preview of %u files of one folder all aiming at one name (median of %d rounds)%s\n",
              kRenamerRunBenchFiles, kRenamerRunBenchRounds, same ? "" : "  FAILED: the names differ");
  // Index 9997 holds the name numbered 9998; the size check keeps a short list from being read
  // past its end.
  const std::u16string last = expected.size() < 9998 ? u"" : expected[9997].GetString();
  std::printf("  last numbered name: %s\n", plat::ToUtf8(last).c_str());
  std::printf("  anchor: a set of upper-case paths, one disk probe a name: %8.1f ms\n", a);
  std::printf("  RunRename (preview):                                    %8.1f ms  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at most 2\n");
  engine->Close(nullptr, 0);
  return same;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem fs;
  auto engine = apptest::OpenFixtureCatalogue(&log, &fs, folder, u"renamer", kRenamerRunBenchFiles,
                                              kRenamerRunBenchFolders, &RenamerRunBenchShape);
  if (!engine) return 2;
  engine->UpdateQueue().Enable(false);
  COrvidaApp app;

  std::vector<CRenamer::SFileRec> files(kRenamerRunBenchFiles);
  std::vector<COleDateTime> dates;
  for (UINT id = 1; id <= kRenamerRunBenchFiles; ++id) {
    CRenamer::SFileRec& file = files[id - 1];
    file.Reset(id);
    CRKURI location;
    CRKCatFile5 record;
    // The record is fetched only if the path was found, and any result but 10001 ends the program
    // with code 6.
    if (engine->GetFileURI(id, location) != 10001u || engine->GetFile(id, &record) != 10001u) return 6;
    file.strPath = CString(location.WindowsPath().c_str());
    // Appended in id order, so dates[id - 1] belongs to files[id - 1], as the anchor expects.
    dates.push_back(record.GetEffectiveDate());
  }
  const CRenamer::SPreset preset = RenamerRunBenchPreset();
  CRenamer renamer(engine.get(), nullptr);
  std::vector<double> anchor, run;
  std::vector<CString> expected;
  bool same = true;
  for (int round = 0; round < kRenamerRunBenchRounds; ++round) {
    anchor.push_back(bench_tools::TimeMs([&] { expected = RenamerRunBenchAnchor(*engine, files, dates); }));
    std::vector<CRenamer::SFileRec> work = files;
    bool ok = false;
    run.push_back(bench_tools::TimeMs([&] { ok = renamer.RunRename(preset, work, true, nullptr, 0, nullptr); }));
    // The sizes are compared first, because the loop below indexes expected by the positions of
    // work.
    same = same && ok && work.size() == expected.size();
    for (size_t k = 0; same && k < work.size(); ++k)
      same = work[k].nStatus == CRenamer::SFileRec::kStatusNewName && work[k].strNewName == expected[k];
  }
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(run);
  std::printf("renamer preview of %u files: a text with a file variable, a date, a counter (median of %d rounds)%s\n",
              kRenamerRunBenchFiles, kRenamerRunBenchRounds, same ? "" : "  FAILED: the names differ");
  std::printf("  first names: %s\n", plat::ToUtf8(expected.empty() ? u"" : expected.front().GetString()).c_str());
  std::printf("  anchor: Parse and appends in a bare loop: %8.1f ms\n", a);
  std::printf("  RunRename (preview):                      %8.1f ms  ratio %.2f\n", r, r / a);
  std::printf("  goal: the ratio at most 1.5\n");
  engine->Close(nullptr, 0);
  // Runs after the first engine is closed and opens a catalogue of its own in the same test
  // folder. It runs even if the names above differed.
  const bool collisions = RenamerRunBenchCollisions(folder);
  // A difference in the first part gives 7 and hides the result of the second; 8 means that only
  // the collision part failed.
  return !same ? 7 : collisions ? 0 : 8;
}
