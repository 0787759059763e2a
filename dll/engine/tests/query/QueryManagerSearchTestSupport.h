/*
 * Builds the database in two stages: a plain connection writes the catalogue and closes, then an
 * engine opened on the same file adds the metadata and attribute rows. The query manager under
 * test is a separate object, opened last on that engine and closed before it goes. Further engines
 * from OpenEngine share the log, file system layer and event queue of the SearchDatabase, so they
 * must be destroyed before it. Tests compare search results with the rows of ValueRows, using
 * FileIds and FileSet to move between bit sets and id lists.
 */
#pragma once
// A database of known metadata values for the searches: four catalogued
// files (a.jpg, b.jpg, c.png, d.txt with format ids 1, 1, 2, 0) and values
// of five tags in md_tag_data, one value of a file that is not catalogued
// (5), and attribute values of files 2 and 4. An engine opens it for
// writing, and a second one can open it read-only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace querysearchtest {

// The tags: 1 title, 2 keyword, 3 rating (numbers), 4 comment, 5 subjects (several values a file).
enum : UINT { kTitle = 1, kKeyword = 2, kRating = 3, kComment = 4, kSubject = 5 };

// The pointers refer to string literals, so rows can be copied freely. A null is written as SQL
// NULL, which differs from an empty text.
struct SValueRow {
  UINT file, tag;
  const char16_t* text;
  const char16_t* raw;   // null: none
  const char16_t* lang;  // null: none
};

// Several values are close pairs that catch wrong matching. "a_b" and "axb" differ only where a
// LIKE pattern has its one-character wildcard, so an unescaped underscore finds files 2 and 4
// instead of 2 alone. The ratings 3, 5, 1.5 and 10 sort differently as text, where "10" comes
// before "3". Quotes and a percent sign test the building of SQL. File 3 has titles in two
// languages and the subject "sun" twice, so counting rows and counting files give different
// results.
inline const std::vector<SValueRow>& ValueRows() {
  static const std::vector<SValueRow> rows = {
      {1, kTitle, u"red car", nullptr, u"en-us"},
      {1, kKeyword, u"blue", nullptr, nullptr},
      {1, kRating, u"3", nullptr, nullptr},
      {1, kComment, u"O'Neil 100% sure", nullptr, nullptr},
      {1, kSubject, u"sun", nullptr, nullptr},
      {1, kSubject, u"sea", nullptr, nullptr},
      {2, kTitle, u"red bike", nullptr, u"en-us"},
      {2, kKeyword, u"car", nullptr, nullptr},
      {2, kRating, u"5", nullptr, nullptr},
      {2, kComment, u"a_b", nullptr, nullptr},
      {2, kSubject, u"sun", nullptr, nullptr},
      {3, kTitle, u"Green car", nullptr, u"en-us"},
      {3, kTitle, u"rotes Auto", nullptr, u"de"},
      {3, kKeyword, u"tilde~x", nullptr, nullptr},
      {3, kRating, u"1.5", nullptr, nullptr},
      {3, kComment, u"100 percent", nullptr, nullptr},
      {3, kSubject, u"sun", nullptr, u"en-us"},
      {3, kSubject, u"sun", nullptr, u"de"},
      {3, kSubject, u"sea", nullptr, nullptr},
      {4, kTitle, u"(paren) text", nullptr, u"en-us"},
      {4, kKeyword, u"say \"hi\"", nullptr, nullptr},
      {4, kRating, u"10", nullptr, nullptr},
      {4, kComment, u"axb", nullptr, nullptr},
      {4, kSubject, u"sea", u"SEA_RAW", nullptr},
      {5, kTitle, u"quoted", nullptr, u"x'y"},
  };
  return rows;
}

// The order of the members matters: path_ is built from dir_, and engine_ is given the addresses
// of log_, fs_ and queue_, so it is declared after them and destroyed before them.
class SearchDatabase {
 public:
  SearchDatabase() : path_(dir_.Win(u"search.rkd5")) {
    log_.Open(dir_.Win(u"search.log"), 50);
    {
      // The block ends this connection's life before the engine opens the same file.
      CRKSQLite db;
      EXPECT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
      testsupport::CatalogTables tables(db);
      CRKFolder5 folder(CRKURI(dir_.Win(u"files") + u"\\", true), 1, 0);
      const struct {
        const char16_t* name;
        UINT format;
      } files[] = {{u"a.jpg", 1}, {u"b.jpg", 1}, {u"c.png", 2}, {u"d.txt", 0}};
      UINT id = 0;
      for (const auto& f : files) {
        CRKCatFile5 file(f.name, ++id, 1);
        file.Properties().Format = f.format;
        // The file names its folder and the folder lists the file, so both sides of the link are
        // written. Appending at the end keeps the ids in the order 1 to 4.
        folder.InsertFileAt(folder.Files().size(), id);
        EXPECT_EQ(tables.Put(file), 0);
      }
      EXPECT_EQ(tables.Put(folder), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(1, 4, 3), 0);
      VXSettingsStore settings;
      EXPECT_TRUE(settings.Attach(&db, u"dbset"));
      settings.Close();
      db.Close();
    }
    engine_ = OpenEngine(false);
    CRKEngine5& engine = *engine_;
    // This has to come before Create, the call it affects.
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en-us", u"en-us"));
    EXPECT_TRUE(engine.SimpleDB().Create());
    CRKSQLite& db = engine.DB();
    // The reference resolves in two steps: file 4 has '7' for Client, and 7 is the inst_oid of the
    // Name row 'Walrus'. That row belongs to object 900, which is not one of the four files, so a
    // search for Walrus through Client should lead to file 4.
    EXPECT_EQ(db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 0, 'one'), (2, 0, 'two');"
                         u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (1, 1, 'Title', 'Title'),"
                         u"(2, 1, 'Keyword', 'Keyword'), (3, 2, 'Rating', 'Rating'), (4, 2, 'Comment', 'Comment'),"
                         u"(5, 1, 'Subject', 'Subject');"
                         // A text attribute and a reference attribute whose value names a row of the text one.
                         u"INSERT INTO vxsdb_domain (oid, class, name) VALUES (1, 0, 'Clients');"
                         u"INSERT INTO vxsdb_attribute (oid, domain_oid, name, dtype) VALUES (1, 1, 'Name', 1),"
                         u"(2, 1, 'Client', 1000);"
                         u"UPDATE vxsdb_attribute SET ref_attribute_oid = 1 WHERE oid = 2;"
                         u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid, val) VALUES (2, 1, 0, 'Zebra'),"
                         u"(900, 1, 7, 'Walrus'), (4, 2, 0, '7');"),
              0);
    // One statement serves all rows. SQLite keeps bindings between executions, so each round must
    // bind the NULLs too, or a row without a language would take over the one before it.
    CRKSQLite::CStatement insert(&db);
    EXPECT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                             u"(?1, ?2, ?3, ?4, ?5, 0)"),
              0);
    for (const SValueRow& row : ValueRows()) {
      insert.BindInt(1, row.file);
      insert.BindInt(2, row.tag);
      insert.BindString(3, row.text);
      if (row.raw)
        insert.BindString(4, row.raw);
      else
        insert.BindNull(4);
      if (row.lang)
        insert.BindString(5, row.lang);
      else
        insert.BindNull(5);
      EXPECT_EQ(insert.Execute(), 0);
    }
    // Releases the insert statement before the query manager starts working on the same
    // connection.
    insert.Finalize();
    manager_.Open(&engine);
  }

  // The body runs before the members are destroyed, so the manager closes while its engine still
  // exists.
  ~SearchDatabase() { manager_.Close(); }

  // Another engine on the same file, with the catalogue and settings open.
  std::unique_ptr<CRKEngine5> OpenEngine(bool readOnly) {
    // The constructor calls this as well, which works because path_, log_, fs_ and queue_ are
    // already built by then. The caller owns the result.
    auto engine = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    EXPECT_EQ(engine->DB().Open(path_.c_str(), 1, readOnly, true, true, 10), 0);
    engine->Catalog().Open();
    EXPECT_TRUE(engine->Settings()->Attach(&engine->DB(), u"dbset"));
    engine->SetEventQueue(&queue_);
    return engine;
  }

  CRKEngine5& Engine() { return *engine_; }
  CRKQueryManager& Manager() { return manager_; }
  engineobjecttest::PriorityQueue& Queue() { return queue_; }
  const std::u16string& Path() const { return path_; }
  std::string LogText() { return engineobjecttest::ReadLog(log_, dir_.Posix("search.log")); }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  engineobjecttest::PriorityQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
  CRKQueryManager manager_;
};

// Convert fills a vector of unsigned int, which is copied into the UINT list the tests compare
// with.
inline std::vector<UINT> FileIds(const CBitVector& files) {
  std::vector<unsigned int> ids;
  files.Convert(ids);
  return std::vector<UINT>(ids.begin(), ids.end());
}

inline CBitVector FileSet(std::vector<UINT> ids) { return CBitVector(std::vector<unsigned int>(ids.begin(), ids.end())); }

}  // namespace querysearchtest
