#pragma once
// File operations on a real database made and opened as the program does,
// over folders of small files the test writes: a file-operation interface
// that records its calls and answers from a script, the catalogue as text
// (from memory, and as a fresh opening of the file reads it), and the trash
// under the test's own XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace fileoptest {

inline std::string U8(const CString& text) { return plat::ToUtf8(text.GetString()); }
inline std::string U8(const char16_t* text) { return text ? plat::ToUtf8(text) : std::string("-"); }

// Records every call as a line of text; each prompt takes the next scripted
// answer (its result, the answer word it leaves and whether it cancels),
// by default yes.
class RecordingUI : public CRKEngine5::CRKEngine5FileOpUI {
 public:
  struct Answer {
    bool result = true;
    UINT word = eAnswerYes;
    bool cancel = false;
  };
  explicit RecordingUI(CRKEngine5* engine) : CRKEngine5FileOpUI(engine) {}

  void BatchBegin(CRKEngine5::EFileOpBatchType type) override {
    CRKEngine5FileOpUI::BatchBegin(type);
    calls.push_back("BatchBegin " + std::to_string(type));
  }
  void BatchEnd() override {
    CRKEngine5FileOpUI::BatchEnd();
    calls.push_back("BatchEnd");
  }
  void BatchProgress(int percent, const VXEvent* event) override {
    progress.push_back(percent);
    if (onProgress) onProgress(percent, event);
  }
  bool ReportError(UINT kind, UINT, UINT id, LPCWSTR path, UINT id2, LPCWSTR path2) override {
    calls.push_back("ReportError " + std::to_string(kind) + " " + std::to_string(id) + " " + Name(path) + " " +
                    std::to_string(id2) + " " + Name(path2));
    if (onError) onError();
    return true;
  }
  bool ConfirmDeleteFile(UINT file, LPCWSTR, UINT) override {
    calls.push_back("ConfirmDeleteFile " + std::to_string(file));
    return Take();
  }
  bool ConfirmDeleteFiles(const std::vector<UINT>& files, UINT) override {
    calls.push_back("ConfirmDeleteFiles " + std::to_string(files.size()));
    return Take();
  }
  bool ConfirmDeleteProtectedFile(UINT file, UINT, LPCWSTR, UINT flags) override {
    calls.push_back("ConfirmDeleteProtectedFile " + std::to_string(file) + " " + std::to_string(flags));
    return Take();
  }
  bool ReservedPrompt1(UINT, UINT) override { return true; }
  bool ReservedPrompt2(UINT, UINT) override { return true; }
  bool ConfirmReplaceFile(UINT source, UINT target, LPCWSTR targetPath, UINT flags) override {
    calls.push_back("ConfirmReplaceFile " + std::to_string(source) + " " + std::to_string(target) + " " +
                    Name(targetPath) + " " + std::to_string(flags));
    return Take();
  }
  void Cancel() { m_aborted = true; }

  std::vector<std::string> calls;
  std::vector<int> progress;
  std::deque<Answer> answers;
  std::function<void(int, const VXEvent*)> onProgress;
  std::function<void()> onError;

 private:
  // The file name only: the test's folder differs from run to run.
  static std::string Name(LPCWSTR path) {
    if (!path) return "-";
    return U8(VXFileSystem::GetNameExtFromFileName(CString(path)));
  }
  bool Take() {
    Answer answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    m_flags = answer.word;
    if (answer.cancel) m_aborted = true;
    return answer.result;
  }
};

// A database made by Create (without the tool's tag list) and opened by Open
// (background work deferred), with a trash of this process's own: the tests
// that use it run in a fresh process, so that GIO has not found another.
class FileOpDatabase {
 public:
  FileOpDatabase() {
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = MakeEngine();
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_EQ(engine_->Create(Path(), nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
    Open();
  }
  ~FileOpDatabase() {
    if (engine_) engine_->Close(nullptr, 0);
  }

  CRKEngine5& Engine() { return *engine_; }
  const testsupport::TestFolder& Folder() const { return dir_; }
  CString Path() const { return CString(dir_.Win(u"db.rkd5").c_str()); }
  CString Win(const std::string& relative) const {
    return CString(dir_.Win(plat::FromUtf8(relative)).c_str());
  }

  // A folder of the test on disk and in the catalogue (under the catalogued parent, if any).
  UINT AddFolder(const std::string& relative, UINT parent = 0) {
    std::filesystem::create_directories(dir_.Posix(relative));
    return AddFolderAt(Win(relative), parent);
  }
  UINT AddFolderAt(const CString& path, UINT parent = 0) {
    CString location = path;
    VXFileSystem::AppendBackslash(location);
    CSQLiteTransaction transaction(&engine_->DB(), false, u"FileOpDatabase::AddFolder", __LINE__);
    EXPECT_TRUE(transaction.BeginTrans());
    const UINT id = engine_->Catalog().GenerateFolderOID();
    CRKFolder5 folder(CRKURI(location, true), id, parent);
    VXFileSystem::SVolumeInfo info;
    EXPECT_TRUE(VXFileSystem::GetVolumeInfoStatic(location, info));
    folder.MediaSerial().Format(u"%lu", info.m_dwSerialNumber);
    EXPECT_EQ(engine_->Catalog().AddFolder(folder), 10001u);
    transaction.Commit();
    return id;
  }
  // A file written into the folder (relative to the test's folder), catalogued when folder is not 0.
  UINT AddFile(UINT folder, const std::string& relative, const std::string& content = "x") {
    dir_.Write(relative, content);
    if (folder == 0) return 0;
    CSQLiteTransaction transaction(&engine_->DB(), false, u"FileOpDatabase::AddFile", __LINE__);
    EXPECT_TRUE(transaction.BeginTrans());
    const UINT id = engine_->Catalog().GenerateFileOID();
    const CString name = VXFileSystem::GetNameExtFromFileName(Win(relative));
    EXPECT_EQ(engine_->Catalog().AddFile(folder, CRKCatFile5(name, id, folder)), 10001u);
    transaction.Commit();
    return id;
  }
  // RAW files with JPEGs of their base name (and a suffix) as buddies.
  void AddRawBuddyRule(UINT scope = SRelationDef::eScopeOwnFolder) {
    SRelationDef def;
    def.Type = eRelationBuddy;
    def.MapType = 10;
    def.Name = u"RAW and JPEG";
    def.MasterPattern = u"\\.cr2$";
    def.VersionPattern = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg)$";
    def.SearchScope = scope;
    def.Depth = 1;
    def.Flags = SRelationDef::eFlagEnabled;
    EXPECT_TRUE(engine_->RelationManager().AddDef(def));
  }
  void SetOption(int id, __int64 value) { engine_->VXPGetProperty(id)->SetInt(value); }

  // "folder|name" of every catalogued file by id ("id=folder|name"), ascending.
  std::vector<std::string> Catalogue() {
    std::vector<UINT> ids;
    engine_->Catalog().GetFiles(ids);
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> out;
    const std::string base = plat::ToUtf8(dir_.Win()) + "\\";
    for (UINT id : ids) {
      CRKURI location;
      EXPECT_EQ(engine_->Catalog().GetFileURI(id, location), 10001u);
      std::string path = plat::ToUtf8(location.WindowsPath());
      if (path.compare(0, base.size(), base) == 0) path = path.substr(base.size());
      out.push_back(std::to_string(id) + "=" + path);
    }
    return out;
  }
  // The catalogue in memory equals the one a fresh opening of the file reads; gives that text.
  std::vector<std::string> CatalogueAsStored() {
    const std::vector<std::string> memory = Catalogue();
    EXPECT_EQ(engine_->Close(nullptr, 0), 10001u);
    engine_ = MakeEngine();
    Open();
    const std::vector<std::string> stored = Catalogue();
    EXPECT_EQ(memory, stored);
    return stored;
  }
  // The engine closed (another process may then work on the file) and a
  // new one opened on it, reading only what the file holds.
  void Close() { EXPECT_EQ(engine_->Close(nullptr, 0), 10001u); }
  void Reopen() {
    engine_ = MakeEngine();
    Open();
  }
  // Reopened with that metadata tool: the store's load starts it, and brings
  // the tag tables up to date from its list when the database has none yet.
  // beforeLoad runs on the loader as each load of the store begins.
  void ReopenWithTool(const std::u16string& tool, std::function<void()> beforeLoad = {}) {
    engine_->Close(nullptr, 0);
    engine_ = MakeEngine();
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(tool.c_str()));
    if (beforeLoad) engine_->LoadingMetabase().SetLoadHookForTesting(std::move(beforeLoad));
    Open();
  }
  // The names a folder of the test holds, sorted.
  std::vector<std::string> Disk(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Posix(relative)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The trash of this process: GIO finds its place (under XDG_DATA_HOME) once.
  static const testsupport::TestFolder& TrashHome() {
    static const testsupport::TestFolder home;
    static const bool set = ::setenv("XDG_DATA_HOME", home.Posix("").c_str(), 1) == 0;
    EXPECT_TRUE(set);
    return home;
  }
  // Where the trashed files of this test's folder came from (relative to it), sorted.
  std::vector<std::string> Trashed() const {
    std::vector<std::string> out;
    const std::filesystem::path info = TrashHome().Posix("Trash/info");
    if (!std::filesystem::exists(info)) return out;
    const std::string base = dir_.Posix("");
    for (const auto& e : std::filesystem::directory_iterator(info)) {
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);)
        if (line.rfind("Path=", 0) == 0) {
          std::string path = line.substr(5);
          if (path.compare(0, base.size() + 1, base + "/") != 0) continue;
          out.push_back(path.substr(base.size() + 1));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string LogText() {
    log_.Flush();
    return testsupport::LogFileAsUtf8(dir_.Posix("engine.log"));
  }

 private:
  std::unique_ptr<CRKEngine5> MakeEngine() {
    auto engine = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine->VXPGetProperty(35)->SetString(u"tester");
    // No metadata tool: opening then has no tool version to check the tag tables against.
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool").c_str()));
    return engine;
  }
  void Open() {
    ASSERT_EQ(engine_->Open(Path(), nullptr, 0, false, true, false), 10001u);
    engine_->SetEventQueue(&queue_);
  }

  // The trash's environment is set before the file system's monitor thread
  // starts: setenv races with every other thread's getenv.
  const bool trashHomeSet_ = (TrashHome(), true);
  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  catalogtest::RecordingQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
};

// The protocol's entries as "kind:id:source>target:ids" with names only.
inline std::vector<std::string> ProtocolText(const CRKEngine5::CRKEngine5FileOpProtocol& protocol) {
  std::vector<std::string> out;
  auto name = [](const CRKURI& location) {
    if (location.AsString().empty()) return std::string("-");
    CString path(location.WindowsPath().c_str());
    if (location.IsFolder()) {
      VXFileSystem::RemoveBackslash(path);
      return U8(VXFileSystem::GetNameExtFromFileName(path)) + "\\";
    }
    return U8(VXFileSystem::GetNameExtFromFileName(path));
  };
  for (const auto& e : protocol.Entries()) {
    std::string ids;
    for (UINT id : e.ids) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    out.push_back(std::to_string(e.kind) + ":" + std::to_string(e.id) + ":" + name(e.source) + ">" + name(e.target) +
                  ":" + ids);
  }
  return out;
}

}  // namespace fileoptest
