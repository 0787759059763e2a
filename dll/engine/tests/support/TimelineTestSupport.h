#pragma once
// A catalogue of files with capture dates of the test's choosing, the
// timeline's table, an engine on it with an event queue that keeps what it
// is given, and the timeline's tree written out as text: from memory, from
// the stored rows, and from a timeline opened again on the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/core/RKURI.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"

namespace timelinetest {

// The timeline with its file steps in reach of the tests.
class TreeTimeline : public CRKTimeline {
 public:
  using CRKTimeline::AddFile;
  using CRKTimeline::CRKTimeline;
  using CRKTimeline::PruneNode;
};

inline std::string KeyText(const CRKTimelineNode::SKey& k) {
  return std::to_string(k.type) + "/" + std::to_string(k.year) + "/" + std::to_string(k.value) + "/" +
         std::to_string(k.month) + "/" + std::to_string(k.week);
}

inline std::string NodeText(int parentId, const CRKTimelineNode& node) {
  std::vector<UINT> files;
  node.Data().files.Convert(files);
  std::string text = std::to_string(node.ID()) + "<" + std::to_string(parentId) + ":" + KeyText(node.Data().key);
  for (const UINT f : files) text += " " + std::to_string(f);
  return text;
}

// Every node of the tree by id, one line each; the maps must agree with the tree.
inline std::string MemoryText(CRKTimeline& timeline) {
  std::string text;
  size_t inTree = 0;
  std::vector<const CRKTimelineNode*> pending{timeline.Root()};
  while (!pending.empty()) {
    const CRKTimelineNode* node = pending.back();
    pending.pop_back();
    for (const VXGroupBase* child : node->Children()) {
      pending.push_back(static_cast<const CRKTimelineNode*>(child));
      ++inTree;
    }
  }
  EXPECT_EQ(inTree, timeline.Data().nodesById.size());
  EXPECT_EQ(inTree, timeline.Data().nodesByKey.size());
  const std::map<int, CRKTimelineNode*> byId(timeline.Data().nodesById.begin(), timeline.Data().nodesById.end());
  for (const auto& [id, node] : byId) {
    EXPECT_EQ(id, node->ID());
    EXPECT_EQ(timeline.Data().nodesByKey[node->Data().key], node);
    text += NodeText(node->Parent() ? node->Parent()->ID() : -1, *node) + "\n";
  }
  return text;
}

// The stored rows in the same form, by oid.
inline std::string TableText(CRKSQLite& db) {
  std::string text;
  CRKSQLite::CStatement rows(&db);
  EXPECT_EQ(rows.Prepare(u"SELECT oid,pid,bdata FROM timeline WHERE tid = 1 ORDER BY oid"), 0);
  for (int step = rows.Execute(true); step == 100; step = rows.Step(true)) {
    CRKTimelineNode node(nullptr);
    VXBlob blob;
    rows.GetBlob(2, blob);
    CRKMemFile file(false, 4096, 4096);
    file.Attach(blob);
    node.Load(&file);
    EXPECT_EQ(node.ID(), rows.GetInt(0));
    text += NodeText(static_cast<int>(rows.GetInt(1)), node) + "\n";
  }
  return text;
}

// The stored rows as they are: id, parent and the stored form byte for byte.
inline std::vector<std::string> StoredRows(CRKSQLite& db) {
  std::vector<std::string> rows;
  CRKSQLite::CStatement select(&db);
  EXPECT_EQ(select.Prepare(u"SELECT oid,pid,bdata FROM timeline WHERE tid = 1 ORDER BY oid"), 0);
  for (int step = select.Execute(true); step == 100; step = select.Step(true)) {
    VXBlob blob;
    select.GetBlob(2, blob);
    std::string row = std::to_string(select.GetInt(0)) + "<" + std::to_string(select.GetInt(1)) + ":";
    static constexpr char kHex[] = "0123456789abcdef";
    for (UINT k = 0; k < blob.Size(); ++k) {
      row += kHex[blob.Buffer()[k] >> 4];
      row += kHex[blob.Buffer()[k] & 15];
    }
    rows.push_back(row);
  }
  return rows;
}

inline int CountRows(CRKSQLite& db, const char16_t* sql = u"SELECT count(*) FROM timeline") {
  CRKSQLite::CStatement count(&db);
  EXPECT_EQ(count.Prepare(sql), 0);
  return count.Execute(true) == 100 ? static_cast<int>(count.GetInt(0)) : -1;
}

// Files 1..n in folder 1, each with its capture date (12:00).
struct FileDate {
  int year, month, day;
};

class TimelineDatabase {
 public:
  explicit TimelineDatabase(const std::vector<FileDate>& dates, bool readOnly = false, int busySeconds = 1)
      : path_(dir_.Win(u"timeline.rkd5")) {
    log_.Open(dir_.Win(u"engine.log"), 50);
    {
      CRKSQLite db;
      EXPECT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
      testsupport::CatalogTables tables(db);
      CRKFolder5 folder(CRKURI(dir_.Win(u"files") + u"\\", true), 1, 0);
      UINT id = 0;
      for (const FileDate& d : dates) {
        ++id;
        CRKCatFile5 file(CString(u"f") + CString(std::to_string(id).c_str()) + u".jpg", id, 1);
        file.Properties().DateTime = static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
        file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
        folder.InsertFileAt(folder.Files().size(), id);
        EXPECT_EQ(tables.Put(file), 0);
      }
      EXPECT_EQ(tables.Put(folder), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(1, id, 3), 0);
      EXPECT_EQ(db.Execute(u"CREATE TABLE timeline (oid INTEGER PRIMARY KEY, tid INTEGER, ts REAL, pid INTEGER, "
                           u"bdata BLOB)"),
                0);
      db.Close();
    }
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), 1, readOnly, true, true, busySeconds), 0);
    engine_->Catalog().Open();
    engine_->SetEventQueue(&queue_);
  }

  CRKEngine5& Engine() { return *engine_; }
  CRKSQLite& DB() { return engine_->DB(); }
  engineobjecttest::PriorityQueue& Queue() { return queue_; }
  const testsupport::TestFolder& Folder() const { return dir_; }
  std::string PosixPath() const { return dir_.Posix("timeline.rkd5"); }
  std::string LogText() { return engineobjecttest::ReadLog(log_, dir_.Posix("engine.log")); }

  // A new capture date of file id in the catalogue.
  void Redate(UINT id, FileDate d) {
    CRKCatFile5 record;
    ASSERT_EQ(engine_->Catalog().LookupFile(id, record), 10001u);
    record.Properties().DateTime = static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
    ASSERT_EQ(engine_->Catalog().UpdateFile(record), 10001u);
  }

  // Codes of the timeline's events (group 10000) since the last call, with their node ids.
  std::vector<std::pair<UINT, UINT>> TakeEvents() {
    std::vector<std::pair<UINT, UINT>> out;
    for (const auto& seen : queue_.Seen())
      if (seen.group == 10000 && seen.code >= 420 && seen.code <= 424) out.emplace_back(seen.code, seen.data1);
    queue_.Forget();
    return out;
  }

  // The tree of a timeline opened again on the stored rows.
  std::string ReopenedText() {
    TreeTimeline again(engine_.get());
    EXPECT_EQ(again.Open(1), 10001u);
    return MemoryText(again);
  }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  engineobjecttest::PriorityQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
};

inline size_t CountCode(const std::vector<std::pair<UINT, UINT>>& events, UINT code) {
  return static_cast<size_t>(
      std::count_if(events.begin(), events.end(), [code](const auto& e) { return e.first == code; }));
}

}  // namespace timelinetest
