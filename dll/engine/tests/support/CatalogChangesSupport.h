#pragma once
// The small catalogue the file and folder changes are tried on, a short
// rendering of its folders to compare steps against, and writes made to
// fail on real SQLite by temporary triggers on one record id or at the nth write.
//
// Folders (stored without parents; opening connects them), files in brackets:
//   1 file://C:/Photos/               M1 100  [1 a.jpg, 2 b.jpg]
//   2 file://C:/Photos/2019/          M1 100  [3 A.JPG, 4 c.jpg]
//   3 file://C:/Photos/2019/Summer/   M1 100  [5 d.jpg]
//   4 file://C:/Photos/2020/          M1 100  []
//   5 file://D:/Photos/               M2 200  [6 B.JPG]
//   6 file://D:/Photos/2019/          M2 200  [7 e.JPG]
//   7 file://D:/Photos/2019/Summer/   M2 200  [8 f.jpg]
//   8 file://D:/Photos/2019/Beach/    M2 200  []
// Categories: the three special ones, 4 "Trip" with the files 3 and 6
// assigned, 5 "In 2019" whose formula names folder 2.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogMirrorSupport.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"

namespace catalogtest {

inline CRKCatFile5 ChangesFile(UINT id, const char16_t* name, UINT folder, ULONGLONG size) {
  CRKCatFile5 file(name, id, folder);
  file.Properties().Size = size;
  file.Properties().CRC = id * 11;
  return file;
}

inline CRKGroup5::SExpr ChangesFolderOperand(UINT folderId, int kind = CRKGroup5::eExprFolder) {
  CRKGroup5::SExpr e;
  e.Type = kind;
  e.Id = folderId;
  e.MediaId = u"M1";
  e.MediaSerial = u"100";
  e.Arg = u"C:\\Photos\\2019";
  return e;
}

constexpr UINT kChangesTrip = 4;
constexpr UINT kChangesFormula = 5;

class CatalogChanges : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }
  // A new file of the catalogue above, opened.
  void Build() {
    db_holder_ = std::make_unique<CatalogDatabase>();
    CatalogDatabase& db_ = *db_holder_;
    CRKEngine5& engine = db_.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    ASSERT_EQ(tables.PutHeader(8, 8, 5), 0);
    testsupport::PutSpecialGroups(tables);
    CRKGroup5 trip = testsupport::CatalogFixtureGroup(kChangesTrip, u"Trip", 0, 0);
    trip.Files().Set(3);
    trip.Files().Set(6);
    tables.Put(trip);
    CRKGroup5 formula = testsupport::CatalogFixtureGroup(kChangesFormula, u"In 2019", 0, 0);
    formula.StackExpr().push_back(ChangesFolderOperand(2));
    formula.InfixExpr().push_back(ChangesFolderOperand(2));
    tables.Put(formula);
    tables.Put(testsupport::CatalogFixtureFolder(1, u"file://C:/Photos/", u"M1", u"100", {1, 2}));
    tables.Put(testsupport::CatalogFixtureFolder(2, u"file://C:/Photos/2019/", u"M1", u"100", {3, 4}));
    tables.Put(testsupport::CatalogFixtureFolder(3, u"file://C:/Photos/2019/Summer/", u"M1", u"100", {5}));
    tables.Put(testsupport::CatalogFixtureFolder(4, u"file://C:/Photos/2020/", u"M1", u"100", {}));
    tables.Put(testsupport::CatalogFixtureFolder(5, u"file://D:/Photos/", u"M2", u"200", {6}));
    tables.Put(testsupport::CatalogFixtureFolder(6, u"file://D:/Photos/2019/", u"M2", u"200", {7}));
    tables.Put(testsupport::CatalogFixtureFolder(7, u"file://D:/Photos/2019/Summer/", u"M2", u"200", {8}));
    tables.Put(testsupport::CatalogFixtureFolder(8, u"file://D:/Photos/2019/Beach/", u"M2", u"200", {}));
    const char16_t* names[] = {u"a.jpg", u"b.jpg", u"A.JPG", u"c.jpg", u"d.jpg", u"B.JPG", u"e.JPG", u"f.jpg"};
    const UINT folders[] = {1, 1, 2, 2, 3, 5, 6, 7};
    for (UINT id = 1; id <= 8; ++id) tables.Put(ChangesFile(id, names[id - 1], folders[id - 1], 100 * id));
    db_.Reconnect().Catalog().Open();
  }

  CatalogDatabase& Database() { return *db_holder_; }
  CRKCatalog& Catalog() { return Database().Engine().Catalog(); }
  CRKSQLite& DB() { return Database().Engine().DB(); }
  ::testing::AssertionResult MatchesReopened() { return CatalogMatchesReopened(Catalog(), Database().Path()); }

  CRKCatFile5 File(UINT id) {
    CRKCatFile5 file;
    EXPECT_EQ(Catalog().LookupFile(id, file), 10001u) << "file " << id;
    return file;
  }
  CRKFolder5 Folder(UINT id) {
    CRKFolder5 folder;
    EXPECT_EQ(Catalog().LookupFolder(id, folder), 10001u) << "folder " << id;
    return folder;
  }
  CRKGroup5 Group(UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(Catalog().LookupGroup(id, group), 10001u) << "category " << id;
    return group;
  }
  std::vector<UINT> GroupFiles(UINT id) {
    std::vector<UINT> files;
    Group(id).Files().Convert(files);
    return files;
  }

  // Each folder as "id[file names]"; a listed file whose record names
  // another folder is marked '!', an id with no record '?'.
  std::string Files() {
    std::vector<UINT> folders;
    Catalog().GetFolders(folders);
    std::string out;
    for (UINT id : folders) {
      out += (out.empty() ? "" : " ") + std::to_string(id) + "[";
      const CRKFolder5 folder = Folder(id);
      for (size_t i = 0; i < folder.Files().size(); ++i) {
        CRKCatFile5 file;
        if (i) out += ",";
        if (Catalog().LookupFile(folder.Files()[i], file) != 10001u) {
          out += "?";
          continue;
        }
        out += Utf8(file.Properties().Name.GetString());
        if (file.Properties().FolderId != id) out += "!";
      }
      out += "]";
    }
    return out;
  }
  // Each folder as "id:location{children}" without "file://"; a child whose
  // parent field does not name the folder that lists it is marked '!'.
  std::string Tree() {
    std::vector<UINT> folders;
    Catalog().GetFolders(folders);
    std::string out;
    for (UINT id : folders) {
      const CRKFolder5 folder = Folder(id);
      std::string location = Utf8(folder.URI().AsString());
      if (location.rfind("file://", 0) == 0) location = location.substr(7);
      out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + location;
      if (folder.ParentFolder() == 0) out += "^";
      if (folder.Children().empty()) continue;
      out += "{";
      for (size_t i = 0; i < folder.Children().size(); ++i) {
        const UINT child = folder.Children()[i];
        out += (i ? "," : "") + std::to_string(child);
        CRKFolder5 record;
        if (Catalog().LookupFolder(child, record) != 10001u || record.ParentFolder() != id) out += "!";
      }
      out += "}";
    }
    return out;
  }

  // A change, its result, and the catalogue as the test's view shows it after.
  struct Step {
    const char* what;
    std::function<DWORD(CRKCatalog&)> change;
    DWORD result;
    std::string view;
    std::function<void()> check;
  };
  // Each step in turn, each followed by its view, its check and memory
  // against the file opened again.
  void RunSteps(const std::vector<Step>& steps, const std::function<std::string()>& view) {
    for (const Step& step : steps) {
      EXPECT_EQ(step.change(Catalog()), step.result) << step.what;
      EXPECT_EQ(view(), step.view) << step.what;
      if (step.check) step.check();
      EXPECT_TRUE(MatchesReopened()) << step.what;
    }
  }
  // A change on a new catalogue while the writes of one id into one table fail.
  struct FailingStep {
    const char* what;
    const char16_t* table;
    UINT oid;
    std::function<DWORD(CRKCatalog&)> change;
    std::string view;
    std::function<void()> check;
  };
  void RunFailing(const std::vector<FailingStep>& steps, const std::function<std::string()>& view);

  // The engine restarted without waiting for locks, then another connection
  // takes the write lock and keeps it for the rest of the test.
  void HoldWriteLockElsewhere() {
    Database().Reconnect(false, 0);
    ASSERT_EQ(other_.Open(Database().Path().c_str(), kCatalogTestSync, false, true, true, 0), 0);
    held_ = std::make_unique<CSQLiteTransaction>(&other_, true, u"held", __LINE__);
    ASSERT_TRUE(held_->BeginTrans(false, false));
    Catalog().Open();
  }

  std::unique_ptr<CatalogDatabase> db_holder_;
  CRKSQLite other_;
  std::unique_ptr<CSQLiteTransaction> held_;
};

// Writes of one id into one table fail (insert, update and delete) while it
// lives: temporary triggers on the connection of the calling thread.
class FailingWrites {
 public:
  FailingWrites(CRKSQLite& db, const char16_t* table, UINT oid) : db_(db), table_(table) {
    for (const char16_t* kind : {u"INSERT", u"UPDATE", u"DELETE"}) {
      CString sql;
      sql.Format(
          u"CREATE TEMP TRIGGER fail_%s_%s BEFORE %s ON main.\"%s\" WHEN %s.oid = %u "
          u"BEGIN SELECT RAISE(ABORT, 'injected'); END",
          table, kind, kind, table, CString(kind) == u"DELETE" ? u"OLD" : u"NEW", oid);
      EXPECT_EQ(db_.Execute(sql.GetString()), 0) << Utf8(sql.GetString());
    }
  }
  ~FailingWrites() {
    for (const char16_t* kind : {u"INSERT", u"UPDATE", u"DELETE"}) {
      CString sql;
      sql.Format(u"DROP TRIGGER IF EXISTS temp.fail_%s_%s", table_, kind);
      db_.Execute(sql.GetString());
    }
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  // What a store answers when the trigger stops it.
  static DWORD Code() { return static_cast<DWORD>(CRKSQLite::MapRKERR(19)); }

 private:
  CRKSQLite& db_;
  const char16_t* table_;
};

inline void CatalogChanges::RunFailing(const std::vector<FailingStep>& steps,
                                       const std::function<std::string()>& view) {
  for (const FailingStep& step : steps) {
    Build();
    {
      FailingWrites failing(DB(), step.table, step.oid);
      EXPECT_EQ(step.change(Catalog()), FailingWrites::Code()) << step.what;
    }
    EXPECT_EQ(view(), step.view) << step.what;
    if (step.check) step.check();
    EXPECT_TRUE(MatchesReopened()) << step.what;
  }
}

constexpr const char16_t* kChangesFolderTable = u"b4trkc2";
constexpr const char16_t* kChangesFileTable = u"b4trkc3";
constexpr const char16_t* kChangesGroupTable = u"b4trkc4";

// Counts the writes into the folder, file and category tables on the
// connection of the calling thread, and makes the nth one fail (none for 0)
// while it lives. RAISE(FAIL) keeps the count the trigger has just raised,
// so only that one write fails and the undo steps after it are stored.
class FailingNthWrite {
 public:
  FailingNthWrite(CRKSQLite& db, int failing) : db_(db) {
    EXPECT_EQ(db_.Execute(u"CREATE TEMP TABLE rollback_writes (n INTEGER); INSERT INTO rollback_writes VALUES (0)"),
              0);
    for (const char16_t* table : {kChangesFolderTable, kChangesFileTable, kChangesGroupTable})
      for (const char16_t* kind : {u"INSERT", u"DELETE"}) {
        CString sql;
        sql.Format(u"CREATE TEMP TRIGGER rollback_%s_%s BEFORE %s ON main.\"%s\" BEGIN "
                   u"UPDATE rollback_writes SET n = n + 1; "
                   u"SELECT RAISE(FAIL, 'injected') WHERE (SELECT n FROM rollback_writes) = %d; END",
                   table, kind, kind, table, failing);
        EXPECT_EQ(db_.Execute(sql.GetString()), 0) << Utf8(sql.GetString());
      }
  }
  ~FailingNthWrite() {
    for (const char16_t* table : {kChangesFolderTable, kChangesFileTable, kChangesGroupTable})
      for (const char16_t* kind : {u"INSERT", u"DELETE"}) {
        CString sql;
        sql.Format(u"DROP TRIGGER IF EXISTS temp.rollback_%s_%s", table, kind);
        db_.Execute(sql.GetString());
      }
    db_.Execute(u"DROP TABLE IF EXISTS temp.rollback_writes");
  }
  FailingNthWrite(const FailingNthWrite&) = delete;
  FailingNthWrite& operator=(const FailingNthWrite&) = delete;

  // The writes made so far (that the transactions kept).
  int Count() {
    CRKSQLite::CStatement count(&db_);
    if (count.Prepare(u"SELECT n FROM temp.rollback_writes") != 0 || count.Execute() != 100) return -1;
    return static_cast<int>(count.GetInt(0));
  }

 private:
  CRKSQLite& db_;
};

}  // namespace catalogtest
