// The tag-list cache: the first new catalogue reads the tool's list and keeps
// its tables in the user's cache folder; a later one copies them (a mark
// planted in the kept file shows where the rows came from), with the same
// rows, ids, memory and system rows; a kept file of another key, a damaged
// one, or a store that already holds tags leaves the list to the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// A short account of each tag table's rows (counts, sums of ids, lengths of
// texts), for comparing two catalogues.
std::vector<std::u16string> TagListCacheTestTables(const std::u16string& path) {
  std::vector<std::u16string> tables;
  for (const char16_t* sql :
       {u"SELECT count(*)||'|'||total(oid*src)||'|'||total(oid*length(id))||'|'||max(id) FROM md_tag_group",
        u"SELECT count(*)||'|'||total(group_oid)||'|'||length(group_concat(lang||value, '')) FROM md_tag_group_name",
        u"SELECT count(*)||'|'||total(group_oid)||'|'||length(group_concat(value, '')) FROM md_tag_group_etg",
        u"SELECT count(*)||'|'||total(oid*group_oid)||'|'||total(flags)||'|'||length(group_concat(tag, '')) "
        u"FROM md_tag",
        u"SELECT count(*)||'|'||total(tag_oid)||'|'||length(group_concat(value, '')) FROM md_tag_name",
        u"SELECT count(*)||'|'||total(tag_oid)||'|'||length(group_concat(value, '')) FROM md_tag_desc",
        u"SELECT count(*)||'|'||total(tag_oid)||'|'||length(group_concat(tkey||value, '')) FROM md_tag_value",
        u"SELECT group_concat(sname||'='||coalesce(tvalue,''), ';') FROM (SELECT * FROM md_system "
        u"WHERE sname<>'lastimport' ORDER BY sname)"}) {
    const std::vector<std::u16string> rows = metabasetest::Column(path, sql);
    tables.push_back(rows.empty() ? u"" : rows.front());
  }
  return tables;
}

// The files the cache folder keeps.
std::vector<std::string> TagListCacheTestFiles(const std::string& cacheHome) {
  std::vector<std::string> names;
  const std::filesystem::path folder = std::filesystem::path(cacheHome) / "orvida" / "taglists";
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
  return names;
}

void TagListCacheTestRun(const std::string& file, const char16_t* sql) {
  CRKSQLite db;
  ASSERT_EQ(db.Open(plat::FromUtf8(file).c_str(), 1, false, true, true, 10), 0) << file;
  EXPECT_EQ(db.Execute(sql), 0) << plat::ToUtf8(sql);
  // The library opens its files in WAL mode; the cache keeps a file alone.
  EXPECT_EQ(db.Execute(u"PRAGMA journal_mode=DELETE"), 0);
  db.Close();
}

std::string TagListCacheTestBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first catalogue of the test program, made once in the cache folder of
// the test that first asks (empty then): its tables, its file, and what
// that folder held right after it, the kept file's bytes included.
struct TagListCacheFirst {
  metabasetest::StoreDatabase db;
  std::vector<std::u16string> read;
  std::vector<std::string> keptNames;
  std::string keptBytes;
};

class MetabaseTagListCache : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(metabasetest::RealTagList().empty()) << "no exiftool"; }
  // A new store filled as a new catalogue is: the tables made, then the list.
  static std::vector<std::u16string> NewCatalogue(metabasetest::StoreDatabase& db) {
    VXMetabase& store = db.Create();
    EXPECT_TRUE(store.UpdateETTagTable());
    EXPECT_GT(store.Groups().size(), 1090u) << "the list's groups and the program's own";
    return TagListCacheTestTables(db.Path());
  }
  // The first catalogue; this test's cache folder then holds its kept file
  // as it was made (a copy of it when an earlier test made the catalogue),
  // and nothing else.
  const TagListCacheFirst& First() {
    static TagListCacheFirst first;
    static bool made = false;
    const std::string cache = home_.Posix("cache");
    if (!made) {
      made = true;
      EXPECT_TRUE(TagListCacheTestFiles(cache).empty());
      first.read = NewCatalogue(first.db);
      // Its file alone is kept: the store's tool ends with its engine, not
      // at the program's exit among the children of later tests.
      first.db.Disconnect();
      first.keptNames = TagListCacheTestFiles(cache);
      if (first.keptNames.size() == 1) first.keptBytes = TagListCacheTestBytes(first.keptNames[0]);
      for (std::string& name : first.keptNames) name = std::filesystem::path(name).filename().string();
    } else if (first.keptNames.size() == 1) {
      const std::filesystem::path folder = std::filesystem::path(cache) / "orvida" / "taglists";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / first.keptNames[0], std::ios::binary) << first.keptBytes;
    }
    return first;
  }
  testsupport::TestFolder home_;
  testsupport::ScopedEnv cache_{"XDG_CACHE_HOME", home_.Posix("cache").c_str()};
};

TEST_F(MetabaseTagListCache, TheFirstCatalogueKeepsTheListAndTheNextCopiesIt) {
  const TagListCacheFirst& first = First();
  const std::vector<std::u16string>& read = first.read;
  ASSERT_GE(metabasetest::Number(first.db.Path(), u"SELECT count(*) FROM md_tag"), 26742);
  ASSERT_EQ(first.keptNames.size(), 1u) << "one file, nothing left aside";
  EXPECT_EQ(first.keptNames[0].rfind("exiftool-12.57-", 0), 0u) << first.keptNames[0];
  const std::vector<std::string> kept = TagListCacheTestFiles(home_.Posix("cache"));
  ASSERT_EQ(kept.size(), 1u);

  metabasetest::StoreDatabase second;
  EXPECT_EQ(NewCatalogue(second), read);
  EXPECT_EQ(metabasetest::Number(second.Path(), u"SELECT count(*) FROM md_system WHERE sname='lastimport'"), 1);

  // A mark in the kept file reaches the next catalogue: its rows are copied.
  TagListCacheTestRun(kept[0], u"UPDATE md_tag_group SET id='Kept::Mark' WHERE id='Exif::Main'");
  metabasetest::StoreDatabase third;
  NewCatalogue(third);
  EXPECT_EQ(metabasetest::Number(third.Path(), u"SELECT count(*) FROM md_tag_group WHERE id='Kept::Mark'"), 1);
  EXPECT_EQ(third.Store().Groups().count(u"Kept::Mark"), 1u);
}

TEST_F(MetabaseTagListCache, AKeptFileOfAnotherKeyOrDamagedLeavesTheListToTheTool) {
  const std::vector<std::u16string>& read = First().read;
  const std::vector<std::string> kept = TagListCacheTestFiles(home_.Posix("cache"));
  ASSERT_EQ(kept.size(), 1u);
  struct Case {
    const char* what;
    bool damaged;  // else the key says another tool
  };
  for (const Case c : {Case{"another tool's key", false}, Case{"a damaged file", true}}) {
    SCOPED_TRACE(c.what);
    TagListCacheTestRun(kept[0], u"UPDATE md_tag_group SET id='Kept::Mark' WHERE id='Exif::Main'");
    if (c.damaged)
      std::ofstream(kept[0], std::ios::binary | std::ios::trunc) << "not a database";
    else
      TagListCacheTestRun(kept[0], u"UPDATE taglist_key SET key='another tool'");
    metabasetest::StoreDatabase next;
    EXPECT_EQ(NewCatalogue(next), read);
    // The tool's list was kept anew in place of the file that did not serve.
    EXPECT_EQ(TagListCacheTestFiles(home_.Posix("cache")), kept);
    metabasetest::StoreDatabase after;
    EXPECT_EQ(NewCatalogue(after), read);
  }
}

TEST_F(MetabaseTagListCache, AStoreThatHoldsTagsNeitherTakesNorKeepsTheList) {
  const std::vector<std::u16string>& read = First().read;
  const std::vector<std::string> kept = TagListCacheTestFiles(home_.Posix("cache"));
  ASSERT_EQ(kept.size(), 1u);
  // A store that holds the list's tags (copied from the kept file).
  metabasetest::StoreDatabase filled;
  EXPECT_EQ(NewCatalogue(filled), read);
  TagListCacheTestRun(kept[0], u"UPDATE md_tag_group SET id='Kept::Mark' WHERE id='Exif::Main'");
  // A second update of a filled store reads the tool, as before.
  EXPECT_TRUE(filled.Store().UpdateETTagTable());
  EXPECT_EQ(metabasetest::Number(filled.Path(), u"SELECT count(*) FROM md_tag_group WHERE id='Kept::Mark'"), 0);
  EXPECT_EQ(TagListCacheTestTables(filled.Path()), read);
  EXPECT_EQ(metabasetest::Number(plat::FromUtf8(kept[0]), u"SELECT count(*) FROM md_tag_group WHERE id='Kept::Mark'"), 1)
      << "the filled store's tables are not kept";
}

}  // namespace
