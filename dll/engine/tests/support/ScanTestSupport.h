#pragma once
// A database made by Create and opened with the background work deferred,
// an engine with a plug-in manager of its own formats (JPEG, PNG without XMP
// in the file, CRW with ".thm" companions), and a folder tree the test writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/TestFolder.h"

namespace scantest {

// The protected scan steps, for the tests that look at one file's answer.
class ScanEngine : public CRKEngine5 {
 public:
  using CRKEngine5::AddOrUpdateFile;
  using CRKEngine5::CRKEngine5;
};

// One small JPEG made through the image layer, shared by every file written.
inline const std::string& JpegBytes() {
  static const std::string bytes = [] {
    VXPIP pattern;
    EXPECT_TRUE(vxpiptest::MakePattern(pattern, 16, 16));
    VXBlob blob;
    EXPECT_TRUE(pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true));
    return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
  }();
  return bytes;
}

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins_.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG", 0, "<metadata><xmp>r,w,d</xmp></metadata>") +
                           vxpimgrtest::Format("PNG", 2, "", ".PNG", 0, "<metadata><xmp>r</xmp></metadata>") +
                           vxpimgrtest::Format("CRW", 3, "", ".CRW") + moreFormats_,
                       "<metadata><md format=\"thm\" options=\"r,w\">.CRW</md></metadata>");
    ASSERT_TRUE(manager_.Startup(&plugins_.log, plugins_.Win(), nullptr));
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = std::make_unique<ScanEngine>(&log_, &manager_, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"tree\\cachebase").c_str()));
    engine_->VXPGetProperty(35)->SetString(u"creator");
    // No metadata tool: opening does not bring the tool's tag list up to date.
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool\\exiftool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    std::filesystem::create_directories(dir_.Posix("tree"));
    CRKEngine5::SCreateInfo info;
    ASSERT_EQ(testsupport::TimedFixture(testsupport::fixturekind::kCatalogue,
                                        [&] { return engine_->Create(DBPath(), nullptr, 0, info); }),
              10001u);
    ASSERT_EQ(Open(false), 10001u);
  }
  void TearDown() override {
    if (engine_) engine_->Close(nullptr, 0);
  }

  // The update queue started again with the image plug-in and the real
  // metadata tool, its waits shortened: its workers do the real work.
  // The tool's path changes only while the queue is stopped: its workers
  // read the option as they start.
  void RestartQueueWithTheRealTool() {
    plugins_.Copy("vxpiimgdef5E.rkpi");
    CRKEngineUpdateQueue& queue = engine_->UpdateQueue();
    ASSERT_EQ(queue.Stop(), 10001u);
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
    engine_->SetApplicationUIIdleTime(10000);
    queue.SetWaitDivisorForTesting(1000);
    ASSERT_EQ(queue.Start(), 10001u);
  }

  DWORD Open(bool readOnly) { return engine_->Open(DBPath(), nullptr, 0, readOnly, true, false); }
  CString DBPath() const { return CString(dir_.Win(u"db.rkd5").c_str()); }
  CRKEngine5& Engine() { return *engine_; }

  // Paths below the test's "tree" folder ("" is the tree itself).
  std::string Posix(const std::string& relative) const { return dir_.Posix("tree/" + relative); }
  CString Win(const std::u16string& relative) const {
    return CString(relative.empty() ? dir_.Win(u"tree").c_str() : dir_.Win(u"tree\\" + relative).c_str());
  }
  void WriteJpeg(const std::string& relative) const { Write(relative, JpegBytes()); }
  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Posix(relative)).parent_path());
    dir_.Write("tree/" + relative, content);
  }
  // Last-write time on whole seconds: base, moved by the seconds given.
  void SetTime(const std::string& relative, std::chrono::seconds shift) const {
    std::filesystem::last_write_time(Posix(relative), BaseTime() + shift);
  }
  static std::filesystem::file_time_type BaseTime() {
    static const auto base = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) -
                             std::chrono::hours(48);
    return base;
  }

  DWORD Scan(const std::vector<std::u16string>& relatives, CRKEngine5::SScanFolderOptions* options = nullptr,
             CRKEngine5::PFNPROGRESS callback = nullptr, DWORD_PTR value = 0, CEvent* cancel = nullptr) {
    std::vector<CString> paths;
    for (const auto& r : relatives) paths.push_back(Win(r));
    return engine_->ScanFolders(paths, false, cancel, options, callback, value);
  }
  UINT FileId(const std::u16string& relative) const { return engine_->GetFile(Win(relative), 0); }
  UINT FolderId(const std::u16string& relative) const {
    CString path = Win(relative);
    VXFileSystem::AppendBackslash(path);
    return engine_->GetFolderOid(path, nullptr, 0);
  }
  CRKCatFile5 Record(UINT id) {
    CRKCatFile5 record;
    EXPECT_EQ(engine_->Catalog().LookupFile(id, record), 10001u) << id;
    return record;
  }

  // What another connection sees: the stored file records, and the queue's
  // rows as "type:flags" by file, in row order.
  int StoredFiles() const { return CountRows(u"SELECT COUNT(*) FROM b4trkc3"); }
  int CountRows(const char16_t* sql) const {
    CRKSQLite other;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(sql), 0);
    const int count = statement.Step() == 100 ? statement.GetInt(0) : -1;
    statement.Finalize();
    other.Close();
    return count;
  }
  std::map<UINT, std::string> QueueRows() const {
    CRKSQLite other;
    std::map<UINT, std::string> rows;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT oid, type, flags FROM updqueue ORDER BY rowid"), 0);
    while (statement.Step() == 100) {
      std::string& text = rows[static_cast<UINT>(statement.GetInt(0))];
      if (!text.empty()) text += " ";
      text += std::to_string(statement.GetInt(1)) + ":" + std::to_string(statement.GetInt(2));
    }
    statement.Finalize();
    other.Close();
    return rows;
  }
  std::string LogText() { return engineobjecttest::ReadLog(log_, dir_.Posix("engine.log")); }

  // Further formats of the plug-in configuration, set before SetUp.
  std::string moreFormats_;
  testsupport::TestFolder dir_;
  vxpimgrtest::PlugInFolder plugins_;
  vxpimgrtest::TestManager manager_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<ScanEngine> engine_;
};

}  // namespace scantest
