// The entries the metadata store and the annotation manager hand to the
// file history: an edit of a file's values (not an import) and every
// change of a file's annotations, checked on a connection of its own.
#include <gtest/gtest.h>

#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"

namespace {

// "oid|type" of every history row in order, read on a connection of its own.
std::vector<std::string> HistoryEntriesRows(CRKEngine5& engine) {
  std::vector<std::string> rows;
  for (const std::u16string& row :
       metabasetest::Column(std::u16string(engine.DB().GetFileName().GetString()),
                            u"SELECT oid || '|' || type FROM filehist ORDER BY rowid"))
    rows.push_back(plat::ToUtf8(row));
  return rows;
}

// The history table and its writer; the queue kept busy, so entries stay buffered until flushed.
void HistoryEntriesOpen(CRKEngine5& engine) {
  ASSERT_EQ(engine.DB().Execute(engineobjecttest::kFileHistScript), 0);
  engine.SetWritableForTesting(true);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  engine.UpdateQueue().SetEmptyForTesting(false);
  engine.UpdateQueue().Enable(true);
}

TEST(FileHistoryEntries, AStoredEditIsAMetadataChangeAndAnImportIsNot) {
  sfvtest::SFVDatabase db;
  CRKEngine5& engine = db.Engine();
  HistoryEntriesOpen(engine);
  VXMetabase::CTagValues edit = db.Set({sfvtest::V(sfvtest::kHeadline, u"Edited", VXMetabase::eValueUpdate)});
  ASSERT_TRUE(db.Store().SetFileValues(1, edit, 8, 0));
  VXMetabase::CTagValues imported = db.Set({sfvtest::V(sfvtest::kHeadline, u"From the file")});
  ASSERT_TRUE(db.Store().SetFileValues(2, imported, 0x11, 0));
  EXPECT_EQ(engine.FileHistory()->Writer().PendingForTesting(), 1u);
  engine.FileHistory()->Flush(false);
  EXPECT_EQ(HistoryEntriesRows(engine), std::vector<std::string>{"1|60"});
}

TEST(FileHistoryEntries, AnnotationChangesAreRecordedForEveryFileTheyReach) {
  annotest::AnnoDatabase db;
  db.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
  db.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  CRKEngine5& engine = db.Engine();
  HistoryEntriesOpen(engine);
  db.LinkVersions(1, {2});
  VXAnnoContainer container(nullptr);
  annotest::AddRegion(annotest::PrepareContainer(container), u"Ann");
  ASSERT_TRUE(db.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  engine.FileHistory()->Flush(false);
  EXPECT_EQ(HistoryEntriesRows(engine), (std::vector<std::string>{"1|70", "2|70"}));
  // A copy records the target; a deletion without history records nothing.
  ASSERT_TRUE(db.Manager().CopyContainer(1, 3, 0));
  ASSERT_TRUE(db.Manager().DeleteContainer(3, 0, false, true, 0));
  engine.FileHistory()->Flush(false);
  EXPECT_EQ(HistoryEntriesRows(engine), (std::vector<std::string>{"1|70", "2|70", "3|70"}));
}

}  // namespace
