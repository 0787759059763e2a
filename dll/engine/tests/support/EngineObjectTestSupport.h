#pragma once
// An engine as a program makes it (its own log in a file, the file system
// layer), on a database file with its settings store, a catalogue of real
// files in a folder of the test, and the file history table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace engineobjecttest {

// Every event raised, with its priority, kept in order.
class PriorityQueue : public VXEventQueue {
 public:
  struct SSeen {
    UINT group, code, data1;
    int priority;
    bool operator==(const SSeen&) const = default;
  };
  bool RaiseEvent(VXEvent* event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({event->Major(), event->Minor(), event->Data1(), event->Priority()});
    return true;
  }
  std::vector<SSeen> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<SSeen> seen_;
};

constexpr const char16_t* kFileHistScript =
    u"CREATE TABLE IF NOT EXISTS filehist (oid INTEGER, ts REAL, type INT, userid TEXT, oid2 INTEGER, flags INTEGER, "
    u"title TEXT, tdata TEXT, bdata BLOB);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oid ON filehist (oid);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oid2 ON filehist (oid2);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_type ON filehist (type);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_filehist_oidtype ON filehist (oid,type);";

// The log file's text.
inline std::string ReadLog(CTZLLogfile& log, const std::string& path) {
  log.Flush();
  return testsupport::LogFileAsUtf8(path);
}

// The first column of every row of the query, as UTF-8 texts.
inline std::vector<std::string> ColumnTexts(CRKSQLite& db, const char16_t* sql) {
  std::vector<std::string> values;
  CRKSQLite::CStatement statement(&db);
  EXPECT_EQ(statement.Prepare(sql), 0) << plat::ToUtf8(sql);
  for (int step = statement.Execute(true); step == 100; step = statement.Step(true))
    values.push_back(plat::ToUtf8(statement.GetString(0).GetString()));
  return values;
}

// Files 1 to 4 in folder 1 ("files\"): a.jpg, b.jpg, c.jpg on disk, d.jpg
// catalogued but removed from disk. Folder 2 lies on a drive that is not mapped.
class EngineDatabase {
 public:
  explicit EngineDatabase(bool readOnly = false) : path_(dir_.Win(u"engine.rkd5")) {
    log_.Open(dir_.Win(u"engine.log"), 50);
    {
      CRKSQLite db;
      EXPECT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
      std::filesystem::create_directories(dir_.Posix("files"));
      for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) dir_.Write(std::string("files/") + name, "x");
      testsupport::CatalogTables tables(db);
      DWORD serial = 0;
      fs_.GetVolumeSerialNumber(CString(dir_.Win(u"files\\").c_str()), serial);
      CRKFolder5 folder(CRKURI(dir_.Win(u"files") + u"\\", true), 1, 0);
      folder.MediaSerial().Format(u"%lu", static_cast<ULONG>(serial));
      for (UINT id = 1; id <= 4; ++id) {
        CRKCatFile5 file(CString(std::u16string(1, static_cast<char16_t>(u'a' + id - 1)).c_str()) + u".jpg", id, 1);
        if (id == 2) file.SetPending(true);
        if (id == 3) file.SetPendingMetadata(true);
        folder.InsertFileAt(folder.Files().size(), id);
        EXPECT_EQ(tables.Put(file), 0);
      }
      EXPECT_EQ(tables.Put(folder), 0);
      CRKFolder5 offline(CRKURI(u"Q:\\Elsewhere\\", true), 2, 0);
      EXPECT_EQ(tables.Put(offline), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(2, 4, 3), 0);
      EXPECT_EQ(db.Execute(kFileHistScript), 0);
      // The settings table, so that a read-only opening finds it.
      VXSettingsStore settings;
      EXPECT_TRUE(settings.Attach(&db, u"dbset"));
      settings.Close();
      db.Close();
    }
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), 1, readOnly, true, true, 10), 0);
    engine_->Catalog().Open();
    EXPECT_TRUE(engine_->Settings()->Attach(&engine_->DB(), u"dbset"));
    engine_->SetEventQueue(&queue_);
  }

  CRKEngine5& Engine() { return *engine_; }
  PriorityQueue& Queue() { return queue_; }
  const testsupport::TestFolder& Folder() const { return dir_; }
  const std::u16string& Path() const { return path_; }
  // Ends the engine; what it stored is in the file.
  void Destroy() { engine_.reset(); }

  // The log so far.
  std::string LogText() { return ReadLog(log_, dir_.Posix("engine.log")); }

  // "oid|type" of every history row, oldest first, read on a connection of its own.
  std::vector<std::string> HistoryRows() {
    CRKSQLite other;
    std::vector<std::string> rows;
    EXPECT_EQ(other.Open(path_.c_str(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT oid, type FROM filehist ORDER BY rowid"), 0);
    while (statement.Step() == 100)
      rows.push_back(std::to_string(statement.GetInt(0)) + "|" + std::to_string(statement.GetInt(1)));
    statement.Finalize();
    other.Close();
    return rows;
  }

  // A setting as another connection reads it.
  template <typename Read>
  void ReadSettings(Read read) {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(path_.c_str(), false, u"dbset", false));
    read(store);
    store.Close();
  }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  PriorityQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace engineobjecttest
