#pragma once
// An engine on a database file of one test, for the update queue: the
// settings store attached, a recording event queue, a file system for the
// folder monitor, and the queue's rows read on a connection of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"

namespace updqtest {

using Queue = CRKEngineUpdateQueue;

// One row of "updqueue" as stored.
struct StoredRow {
  UINT oid;
  UINT type;
  int priority;
  DWORD flags;
  bool operator==(const StoredRow& o) const {
    return oid == o.oid && type == o.type && priority == o.priority && flags == o.flags;
  }
};

inline std::ostream& operator<<(std::ostream& out, const StoredRow& r) {
  return out << "{" << r.oid << "," << r.type << "," << r.priority << "," << r.flags << "}";
}

class QueueDatabase {
 public:
  QueueDatabase() : path_(dir_.Win(u"queue.db")) {
    CRKSQLite db;
    EXPECT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
    VXSettingsStore settings;
    EXPECT_TRUE(settings.Attach(&db, u"dbset"));
    settings.Close();
    db.Close();
    Reopen();
  }

  // A new engine on the file: a fresh start of the program.
  CRKEngine5& Reopen(bool readOnly = false, int busySeconds = 10) {
    engine_.reset();
    engine_ = std::make_unique<CRKEngine5>(nullptr, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), 1, readOnly, true, true, busySeconds), 0);
    EXPECT_TRUE(engine_->Settings()->Attach(&engine_->DB(), u"dbset"));
    engine_->SetEventQueue(&events_);
    // These tests hand the work out themselves.
    engine_->UpdateQueue().SetStartsWorkersForTesting(startsWorkers_);
    return *engine_;
  }

  CRKEngine5& Engine() { return *engine_; }
  // For the next Reopen: whether Start makes the workers.
  void SetStartsWorkers(bool on) { startsWorkers_ = on; }
  Queue& UpdateQueue() { return engine_->UpdateQueue(); }
  catalogtest::RecordingQueue& Events() { return events_; }
  VXFileSystem& FileSystem() { return fs_; }
  const std::u16string& Path() const { return path_; }

  // The rows, ordered by type and id, read on a connection of their own.
  std::vector<StoredRow> Rows() {
    CRKSQLite db;
    std::vector<StoredRow> rows;
    if (db.Open(path_.c_str(), 1, true, true, true, 10) != 0) return rows;
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT oid,type,priority,flags FROM updqueue ORDER BY type,oid") == 0)
      for (int step = statement.Execute(true); step == 100; step = statement.Step(true))
        rows.push_back({static_cast<UINT>(statement.GetInt(0)), static_cast<UINT>(statement.GetInt(1)),
                        static_cast<int>(statement.GetInt(2)), static_cast<DWORD>(statement.GetInt(3))});
    statement.Finalize();
    db.Close();
    return rows;
  }

  // The statements run on a connection of their own, as another program
  // would run them; SQLite's result.
  int ExecuteElsewhere(const char16_t* sql) {
    CRKSQLite other;
    if (const int opened = other.Open(path_.c_str(), 1, false, true, true, 10); opened != 0) return opened;
    const int result = other.Execute(sql);
    other.Close();
    return result;
  }

  // How many times the event was raised.
  size_t EventCount(UINT group, UINT code) {
    size_t count = 0;
    for (const catalogtest::SeenEvent& e : events_.Seen())
      if (e.group == group && e.code == code) ++count;
    return count;
  }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  catalogtest::RecordingQueue events_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  bool startsWorkers_ = false;
};

// The ids of a batch, in hand-out order.
inline std::vector<UINT> BatchIds(const std::vector<Queue::SEntry>& batch) {
  std::vector<UINT> ids;
  for (const Queue::SEntry& entry : batch) ids.push_back(entry.oid);
  return ids;
}

inline std::vector<UINT> IdRange(UINT first, UINT last) {
  std::vector<UINT> ids;
  for (UINT id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

}  // namespace updqtest
