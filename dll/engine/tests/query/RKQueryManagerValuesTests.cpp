// The files that have, or lack, given values of a tag, as one table over a
// database of known values; and the files and formats of the catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/query/QueryManagerSearchTestSupport.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "sq/RKSQLite.h"

namespace {


// Looks up which files hold given tag values, then which files have given formats and how many
// files each format has, over small databases whose contents are known in advance. The values test
// walks a table of these records, one look-up per row, and compares ids. Later tests cover a
// closed connection, format scopes and extension counts through a plug-in manager. Result sets and
// count maps are often seeded with a stale entry first, so a call that adds to its output instead
// of replacing it is caught.
struct QueryManagerValuesCase {
  const char* name;
  UINT tag;
  std::vector<SMDQueryValue> values;
  CRKQueryManager::EGFVType type;
  bool raw;
  bool scoped;  // the catalogue's files as scope
  // Compared as a vector, so order matters: the ids are listed ascending, as FileIds gives them
  // here.
  std::vector<UINT> files;
};

// The expected sets follow from two facts about the subject tag: sun is in files 1, 2 and 3, sea
// in files 1, 3 and 4. "Any" is their union, {1, 2, 3, 4}, and "all" their intersection, {1, 3}.
TEST(RKQueryManagerValues, FilesForValuesByTypeFlagsAndScope) {
  querysearchtest::SearchDatabase db;
  using querysearchtest::kComment;
  using querysearchtest::kSubject;
  using querysearchtest::kTitle;
  const auto any = CRKQueryManager::eGFVAny;
  const auto all = CRKQueryManager::eGFVAll;
  const auto nonEmpty = CRKQueryManager::eGFVNonEmpty;
  // The second argument is a set of bits: 1 wants the value, 2 excludes it, 4 skips the entry. The
  // last one has 5 = 4 + 1, and its row expects no file, so the skip bit beats the wanted bit.
  const SMDQueryValue sun(u"sun", 1), sea(u"sea", 1), seaOut(u"sea", 2), moonSkipped(u"moon", 4),
      sunSkippedAndWanted(u"sun", 5);
  // An excluded value stands for the files that have the tag but not that value: sea excluded
  // leaves {2}, from {1, 2, 3, 4} less {1, 3, 4}. With "any" it is united with sun, giving {1, 2,
  // 3}; with "all" it is intersected with sun, giving {2}.
  const QueryManagerValuesCase cases[] = {
      {"any of one", kSubject, {sun}, any, false, false, {1, 2, 3}},
      {"any of two", kSubject, {sun, sea}, any, false, false, {1, 2, 3, 4}},
      // File 3 has sun in two languages and sea: it has both values.
      {"all, no scope", kSubject, {sun, sea}, all, false, false, {1, 3}},
      {"all, scope", kSubject, {sun, sea}, all, false, true, {1, 3}},
      {"all, a skipped entry counts for nothing", kSubject, {sun, sea, moonSkipped}, all, false, true, {1, 3}},
      {"all, a value listed twice", kSubject, {sun, sun}, all, false, true, {1, 2, 3}},
      {"all, excluded entry", kSubject, {sun, seaOut}, all, false, true, {2}},
      {"all, only excluded", kSubject, {seaOut}, all, false, true, {2}},
      {"skipped wins over wanted", kSubject, {sunSkippedAndWanted}, any, false, true, {}},
      {"only excluded", kSubject, {seaOut}, any, false, false, {2}},
      {"wanted or not excluded", kSubject, {sun, seaOut}, any, false, false, {1, 2, 3}},
      {"only skipped", kSubject, {moonSkipped}, any, false, false, {}},
      {"non-empty, no scope", kTitle, {}, nonEmpty, false, false, {1, 2, 3, 4, 5}},
      {"non-empty, scope", kTitle, {}, nonEmpty, false, true, {1, 2, 3, 4}},
      {"non-empty ignores wanted values", kTitle, {sun}, nonEmpty, false, true, {1, 2, 3, 4}},
      {"raw data", kSubject, {SMDQueryValue(u"SEA_RAW", 1)}, any, true, false, {4}},
      {"raw data falls back to the text", kSubject, {sea}, any, true, false, {1, 3}},
      {"text is not raw", kSubject, {SMDQueryValue(u"SEA_RAW", 1)}, any, false, false, {}},
      {"quote and percent", kComment, {SMDQueryValue(u"O'Neil 100% sure", 1)}, any, false, false, {1}},
      {"exact text only", kComment, {SMDQueryValue(u"O'Neil 100%", 1)}, any, false, false, {}},
      {"two languages", kTitle, {SMDQueryValue(u"rotes Auto", 1), SMDQueryValue(u"Green car", 1)}, all, false, false,
       {3}},
      {"tag 0", 0, {sun}, any, false, false, {}},
      {"no values", kSubject, {}, any, false, false, {}},
  };
  // File 5 has a title but is left out here, which is why the non-empty rows expect it without a
  // scope and not with one.
  const CBitVector catalogue = querysearchtest::FileSet({1, 2, 3, 4});
  for (const QueryManagerValuesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // File 7 is in no expected set, so it shows up if the look-up keeps what the caller's set held
    // before.
    CBitVector files = querysearchtest::FileSet({7});
    // True is required for rows that expect no file as well, such as tag 0 or an empty value list:
    // finding nothing is a success. The assertion ends the test at the first look-up that fails.
    ASSERT_TRUE(
        db.Manager().GetFilesForValues(c.tag, c.values, files, c.scoped ? &catalogue : nullptr, c.type, c.raw));
    EXPECT_EQ(querysearchtest::FileIds(files), c.files);
  }
  // A smaller scope keeps its own files only.
  const CBitVector two = querysearchtest::FileSet({1, 2});
  // Unscoped, "any" of sun and sea gives {1, 2, 3, 4}; the scope cuts that to {1, 2}.
  CBitVector files;
  ASSERT_TRUE(db.Manager().GetFilesForValues(kSubject, {sun, sea}, files, &two, any, false));
  EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{1, 2}));
}

// The return value is the one way to tell "no file matches" from "could not look", since the set
// is empty in both cases.
TEST(RKQueryManagerValues, ATransactionThatCannotBeginIsAFailureNotAnEmptySet) {
  querysearchtest::SearchDatabase db;
  CRKSQLite& connection = db.Engine().DB();
  const std::vector<SMDQueryValue> sea{SMDQueryValue(u"sea", 1)};
  CBitVector files;
  {
    // Inside the caller's read transaction the look-up's own one nests.
    CSQLiteTransaction outer(&connection, false, u"test", __LINE__);
    ASSERT_TRUE(outer.BeginTrans(false, true));
    // The caller's transaction is still open during this call, and the look-up must succeed inside
    // it with the same files as it would find alone.
    ASSERT_TRUE(db.Manager().GetFilesForValues(querysearchtest::kSubject, sea, files, nullptr,
                                               CRKQueryManager::eGFVAny, false));
    EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{1, 3, 4}));
  }
  // A closed connection: no transaction begins.
  connection.Close();
  // Seeded again, so the emptiness checked below proves that a failing look-up clears the set too.
  files = querysearchtest::FileSet({1});
  EXPECT_FALSE(db.Manager().GetFilesForValues(querysearchtest::kSubject, sea, files, nullptr,
                                              CRKQueryManager::eGFVAny, false));
  EXPECT_TRUE(files.IsEmpty());
}

// Format 1 belongs to files 1 and 2, format 2 to file 3. Several formats unite, and a scope
// intersects: {1, 2} within {2, 3, 4} leaves {2}.
TEST(RKQueryManagerFormats, FilesForFormatWithAndWithoutAScope) {
  querysearchtest::SearchDatabase db;
  CBitVector files = querysearchtest::FileSet({9});
  db.Manager().GetFilesForFormat({1}, files, nullptr);
  EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{1, 2}));
  db.Manager().GetFilesForFormat({1, 2}, files, nullptr);
  EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{1, 2, 3}));
  const CBitVector scope = querysearchtest::FileSet({2, 3, 4});
  db.Manager().GetFilesForFormat({1}, files, &scope);
  EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{2}));
  // The set still holds file 2 from the call before, so an empty format list must clear it rather
  // than return early with it untouched.
  db.Manager().GetFilesForFormat({}, files, &scope);
  EXPECT_TRUE(files.IsEmpty());
}

TEST(RKQueryManagerFormats, FormatsForFilesCountTheTagsOfKnownExtensionsOnly) {
  querysearchtest::SearchDatabase db;
  // The entry for format 99 is stale on purpose; the map must come back empty, not merely without
  // new entries.
  std::map<UINT, UINT> counts{{99, 1}};
  // Without a plug-in manager no extension is known.
  db.Manager().GetFormatsForFiles(querysearchtest::FileSet({1, 2, 3}), counts);
  EXPECT_TRUE(counts.empty());

  vxpimgrtest::PlugInFolder folder;
  // The second argument is the tag that the counts are keyed by: 1 for .JPG and 2 for .PNG.
  folder.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG", 0, "") + vxpimgrtest::Format("PNG", 2, "", ".PNG", 0, ""),
                   "");
  vxpimgrtest::TestManager plugIns;
  ASSERT_TRUE(plugIns.Startup(&folder.log, folder.Win(), nullptr));
  db.Engine().SetPlugInManager(&plugIns);
  db.Manager().GetFormatsForFiles(querysearchtest::FileSet({1, 2, 3, 4, 77}), counts);
  // Files 1 and 2 count for tag 1 and file 3 for tag 2. Files 4 and 77 add nothing, not even an
  // entry with a count of zero.
  EXPECT_EQ(counts, (std::map<UINT, UINT>{{1, 2}, {2, 1}}));
  // Only a file whose extension no plug-in knows, and one not catalogued.
  db.Manager().GetFormatsForFiles(querysearchtest::FileSet({4, 77}), counts);
  EXPECT_TRUE(counts.empty());
  // The manager is a local declared after the database, so it is destroyed first. Without this
  // reset the engine would keep a pointer to a dead object while it shuts down.
  db.Engine().SetPlugInManager(nullptr);
}

// One walk of the catalogue's names: extensions as written in any case, a
// POSIX name's trailing dot, a name without one, and a renamed file seen.
TEST(RKQueryManagerFormats, FormatsForFilesReadEachExtensionAsAPlugInKnowsIt) {
  // The names get ids 1 to 8 in this order. Files 1 to 3 count as JPEG whatever their case, and 5
  // and 6 as PNG; U+F02E after d.png does not hide its extension. File 8 counts for nothing,
  // because .jpeg is not the registered .JPG.
  querycachetest::CacheDatabase db(std::vector<std::u16string>{u"a.JPG", u"b.jpg", u"c.Jpg", u"noext", u"d.png\uF02E",
                                                               u"e.tar.PNG", u"f.xyz", u"g.jpeg"});
  vxpimgrtest::PlugInFolder folder;
  folder.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG") + vxpimgrtest::Format("PNG", 2, "", ".PNG"));
  vxpimgrtest::TestManager plugIns;
  ASSERT_TRUE(plugIns.Startup(&folder.log, folder.Win(), nullptr));
  db.Engine().SetPlugInManager(&plugIns);
  const struct Case {
    const char* what;
    std::vector<UINT> scope;
    std::map<UINT, UINT> expected;
  } cases[] = {
      {"every file", {1, 2, 3, 4, 5, 6, 7, 8}, {{1, 3}, {2, 2}}},
      {"a part", {1, 5, 7}, {{1, 1}, {2, 1}}},
      {"none known", {4, 7, 8, 99}, {}},
  };
  // One map serves the whole loop, so the last row, which expects nothing, also shows that the
  // counts of the row before are dropped.
  std::map<UINT, UINT> counts;
  for (const Case& c : cases) {
    db.Manager().GetFormatsForFiles(querysearchtest::FileSet(c.scope), counts);
    EXPECT_EQ(counts, c.expected) << c.what;
  }
  // File 2 moves from .jpg to .png after its name has already been counted: tag 1 falls from 3 to
  // 2 and tag 2 rises from 2 to 3.
  db.Change(2, [](CRKCatFile5::SData& p) { p.Name = u"b.png"; });
  db.Manager().GetFormatsForFiles(querysearchtest::FileSet({1, 2, 3, 4, 5, 6, 7, 8}), counts);
  EXPECT_EQ(counts, (std::map<UINT, UINT>{{1, 2}, {2, 3}})) << "the renamed file counts by its new name";
  // Set before the call starts, so the count stops at once; the map still holds the earlier counts
  // and must be emptied.
  const std::atomic<bool> cancelled{true};
  db.Manager().GetFormatsForFiles(querysearchtest::FileSet({1, 2, 3}), counts, &cancelled);
  EXPECT_TRUE(counts.empty()) << "a count cancelled before its first file";
  db.Engine().SetPlugInManager(nullptr);
}

}  // namespace
