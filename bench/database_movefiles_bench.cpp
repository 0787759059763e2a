// A script moving 1,000 catalogued files between two catalogued folders:
// Database.MoveFiles through IDispatch::Invoke, which turns its Files and
// Folder arguments into ids and runs the file task once, non-interactive
// and off the undo list. Anchor, in the same run: the same file task run
// directly (CRKTaskFile::MoveFilesToFolder) moving them back. Goal: the
// member within 1.2 times the task. A whole-process program: it prints the
// median of the rounds of each and the ratio.
// ORVIDA_MOVEFILES_BENCH_FILES: the files (1,000); ORVIDA_MOVEFILES_BENCH_ROUNDS (7).
#include <stdio.h>

#include <string>
#include <vector>

#include "bench/BenchObjectLibrary.h"
#include "bench/BenchRounds.h"
#include "bench/BenchTools.h"
#include "bench/FileOpBenchTools.h"
#include "engine/catalog/RKCatFile5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/tasks/RKTasksFile.h"

namespace {

const int kMoveBenchFiles = bench_tools::CountFromEnv("ORVIDA_MOVEFILES_BENCH_FILES", 1000);
const int kMoveBenchRounds = bench_tools::CountFromEnv("ORVIDA_MOVEFILES_BENCH_ROUNDS", 7);
constexpr DISPID kMoveBenchMoveFiles = 108;

// Folders "a" and "b", the files in "a".
class MoveBenchDatabase : public bench_fileop::BenchDatabase {
 public:
  MoveBenchDatabase() {
    if (!ok_) return;
    a_ = AddFolder("a");
    b_ = AddFolder("b");
    CSQLiteTransaction transaction(&engine_->DB(), false, u"MoveBenchDatabase", __LINE__);
    ok_ = a_ && b_ && transaction.BeginTrans();
    for (int i = 0; i < kMoveBenchFiles && ok_; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + ".jpg";
      dir_.Write("a/" + name, std::string(4096, 'j'));
      const UINT id = engine_->Catalog().GenerateFileOID();
      ok_ = engine_->Catalog().AddFile(a_, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, a_)) == 10001u;
      files_.push_back(id);
    }
    ok_ = ok_ && transaction.Commit();
  }
  const std::vector<UINT>& Files() const { return files_; }
  UINT A() const { return a_; }
  UINT B() const { return b_; }
  // Every file in the folder, as the catalogue has it.
  bool AllIn(UINT folder) {
    for (UINT id : files_)
      if (engine_->GetFileFolder(id) != folder) return false;
    return true;
  }

 private:
  UINT a_ = 0, b_ = 0;
  std::vector<UINT> files_;
};

// Database.MoveFiles(Files, TargetFolder) as a script calls it.
bool MoveBenchThroughTheMember(IDatabase* database, IFiles* files, IRKFolder* target) {
  VARIANT arguments[2];  // in reverse order
  arguments[0].AttachDispatch(target);
  target->AddRef();
  arguments[1].AttachDispatch(files);
  files->AddRef();
  DISPPARAMS parameters{arguments, nullptr, 2, 0};
  VARIANT result;
  return database->Invoke(kMoveBenchMoveFiles, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr,
                          nullptr) == S_OK;
}

bool MoveBenchThroughTheTask(const std::vector<UINT>& files, UINT target) {
  CRKTaskFile task(false);
  return task.MoveFilesToFolder(files, target, nullptr, false) == 10001u;
}

}  // namespace

int main() {
  MoveBenchDatabase db;
  COrvidaApp app;
  testsupport::TestFolder registry;
  if (!db.Ok() || !bench_tools::RegisterObjectLibrary(registry)) {
    std::fprintf(stderr, "the catalogue or the object library is not ready\n");
    return 1;
  }
  app.LendEngineForTesting(&db.Engine());
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  _com_ptr_t<IFiles> files;
  files.Attach(RKNewScriptObject<CFilesScript>(db.Files()));
  _com_ptr_t<IRKFolder> target;
  target.Attach(RKNewScriptObject<CFolder>(db.B()));

  std::vector<double> member, task;
  bool moved = true;
  for (int round = 0; round < kMoveBenchRounds && moved; ++round) {
    member.push_back(bench_tools::TimeMs([&] { moved = MoveBenchThroughTheMember(database, files, target); }));
    moved = moved && db.AllIn(db.B());
    task.push_back(bench_tools::TimeMs([&] { moved = moved && MoveBenchThroughTheTask(db.Files(), db.A()); }));
    moved = moved && db.AllIn(db.A());
  }
  files = nullptr;
  target = nullptr;
  database = nullptr;
  app.LendEngineForTesting(nullptr);
  if (!moved) {
    std::fprintf(stderr, "a move did not move every file\n");
    return 1;
  }
  const double byMember = bench_tools::MedianOf(member), byTask = bench_tools::MedianOf(task);
  printf("MoveFiles of %d files between two folders, median of %d rounds\n", kMoveBenchFiles, kMoveBenchRounds);
  printf("  Database.MoveFiles through Invoke: %.1f ms\n", byMember);
  printf("  anchor, CRKTaskFile::MoveFilesToFolder run directly: %.1f ms\n", byTask);
  printf("  ratio member / anchor: %.2f (goal at most 1.2)\n", byMember / byTask);
  return 0;
}
