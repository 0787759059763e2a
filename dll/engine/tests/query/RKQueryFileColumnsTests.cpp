// The name, format and size filters read the catalogue's file columns: on
// names and folders of every awkward form, against what each file's own
// location gives; the columns follow the catalogue's changes; the query's
// combination of filters that only accept gives the general combination's
// entries; the catalogue's set of all files keeps its bits and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXStringHelper.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKQueryFile.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace {

// One row of the table. The id is not stored but follows from the row's position through
// ColumnsId, so inserting a row shifts the ids that the tests write out as numbers.
struct ColumnsFile {
  const char16_t* name;
  UINT folder;
  UINT format;
  ULONGLONG size;
};

// Ids 1.. in order; ids from 3000 on leave a gap wider than the growth step
// of the set of all files.
const ColumnsFile kColumnsFiles[] = {
    {u"Photo.jpg", 1, 1, 1000},         {u"Straße.JPG", 1, 2, 5000},      {u"été Beach.png", 2, 3, 20},
    {u"ÀBÇ.tif", 2, 1, 0},              {u"a\\b.jpg", 1, 1, 700},          {u"sub/c.jpg", 2, 3, 800},
    {u"", 1, 4, 1},                     {u"x", 3, 4, 2},                   {u".hidden", 3, 5, 3},
    {u"dots.in.name.tif", 3, 1, 4000},  {u"UPPER.JPG", 4, 2, 100000},      {u"mixedCase.Jpg", 4, 3, 100001},
    {u"beach", 99, 1, 10},              {u"ǅemal ﬁle.jpg", 4, 1, 12},       {u"photo beach.jpg", 1, 3, 1100},
};
constexpr UINT kColumnsCount = sizeof(kColumnsFiles) / sizeof(kColumnsFiles[0]);
constexpr UINT kColumnsFarId = 3000;

// Rows 0 to 9 get the ids 1 to 10, rows 10 to 14 the ids 3010 to 3014. Ids rise with the index, so
// a loop over the table produces expected lists in the ascending order that the filters' matches
// have.
UINT ColumnsId(UINT index) { return index < 10 ? index + 1 : kColumnsFarId + index; }

// Writes the table straight into the database and then opens the catalogue on a new connection, so
// the catalogue starts from stored records and not from its own add calls. Tests that change files
// afterwards go through Engine().Catalog().
class ColumnsDatabase {
 public:
  ColumnsDatabase() {
    CRKEngine5& created = db_.CreateFile();
    {
      CSQLiteTransaction transaction(&created.DB(), true, u"ColumnsDatabase", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans());
      testsupport::CatalogTables tables(created.DB());
      // Indexed by folder id; slot 0 stays empty because the catalogued folders are 1 to 4.
      std::vector<UINT> lists[5];
      for (UINT i = 0; i < kColumnsCount; ++i) {
        const ColumnsFile& f = kColumnsFiles[i];
        CRKCatFile5 file(ColumnsId(i), f.name, f.folder);
        file.Properties().Format = f.format;
        file.Properties().Size = f.size;
        EXPECT_EQ(tables.Put(file), 0);
        // The check keeps folder 99 from indexing past the array. The record of that file, 3012,
        // is stored all the same but is listed in no folder.
        if (f.folder < 5) lists[f.folder].push_back(ColumnsId(i));
      }
      // Folder 99 is not catalogued: its file has no location.
      EXPECT_EQ(tables.Put(testsupport::CatalogFixtureFolder(1, u"file://C:/Pick/Sub.dir/", u"M", u"1", lists[1])), 0);
      EXPECT_EQ(tables.Put(testsupport::CatalogFixtureFolder(2, u"file:////server/share/Été/", u"M", u"1", lists[2])), 0);
      EXPECT_EQ(tables.Put(testsupport::CatalogFixtureFolder(3, u"ftp://host/a.b/", u"M", u"1", lists[3])), 0);
      EXPECT_EQ(tables.Put(testsupport::CatalogFixtureFolder(4, u"file://D:/", u"M", u"1", lists[4])), 0);
      testsupport::PutSpecialGroups(tables);
      // The first two values are the highest folder and file ids used in the table, 99 and 3014.
      EXPECT_EQ(tables.PutHeader(99, ColumnsId(kColumnsCount - 1), 3), 0);
      EXPECT_TRUE(transaction.Commit());
    }
    // The tables and the transaction are gone by now, since the inner block ended before the
    // reconnect. From here on the engine returned by Reconnect is used, no longer the one from
    // CreateFile.
    CRKEngine5& engine = db_.Reconnect(false);
    engine.Catalog().Open();
    engine.QueryManager()->SetEngineForTesting(&engine);
    query_ = std::make_unique<querytest::TestQuery>(engine.QueryManager());
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  querytest::TestQuery& Query() { return *query_; }
  // Built from the table and not from the catalogue, so it serves as an independent list. It
  // includes file 3012, which has no location.
  CBitVector All() const {
    CBitVector all;
    for (UINT i = 0; i < kColumnsCount; ++i) all.Set(ColumnsId(i), 32);
    return all;
  }

 private:
  catalogtest::CatalogDatabase db_;
  // Declared after db_ so that it is destroyed first: the query was built on the query manager of
  // that database's engine.
  std::unique_ptr<querytest::TestQuery> query_;
};

// What the name filter accepts, from each file's location as the catalogue
// builds it, with the string type's own upper-casing and search.
std::vector<UINT> ColumnsExpectedNames(CRKCatalog& catalog, const CRKQueryFileName::SParams& p, const CBitVector& scope) {
  std::vector<CString> tokens;
  // Splits at spaces while quotes hold a phrase together: beach photo gives two tokens, either of
  // which is enough, and "photo beach" in quotes gives one.
  VXStringHelper::Tokenize(p.Pattern, tokens, u' ', u'"', false, false);
  // An empty pattern may leave no token at all. Putting it back as an empty token lets the modes
  // decide: contains accepts every name, equals only an empty one.
  if (tokens.empty()) tokens.push_back(p.Pattern);
  for (CString& token : tokens) token.MakeUpper();
  std::vector<UINT> ids;
  for (UINT id = scope.NextSet(0); id != CBitVector::npos; id = scope.NextSet(id + 1)) {
    CRKURI uri;
    // Files without a location are left out before negation is applied, so they are not accepted
    // under Negate either. This covers file 3012 and ids the catalogue does not hold.
    if (catalog.GetFileURI(id, uri) != CRKCatalog::eResultSuccess) continue;
    CString subject(p.FullPath ? uri.WindowsPath() : uri.FileName());
    // The cut is at the last dot of the whole subject. For a full path without an extension that
    // dot can lie in a folder name, and a name such as .hidden becomes empty.
    if (p.IgnoreExtension && subject.ReverseFind(u'.') >= 0) subject = subject.Left(subject.ReverseFind(u'.'));
    subject.MakeUpper();
    bool matches = false;
    for (const CString& token : tokens) {
      switch (p.Mode) {
        case CRKQueryBase::eOpEquals:
          matches = matches || subject == token;
          break;
        case CRKQueryBase::eOpContains:
          matches = matches || token.IsEmpty() || subject.Find(token) >= 0;
          break;
        case CRKQueryBase::eOpBeginsWith:
          matches = matches || token.IsEmpty() || subject.Find(token) == 0;
          break;
        case CRKQueryBase::eOpEndsWith:
          matches = matches || (subject.GetLength() >= token.GetLength() && subject.Right(token.GetLength()) == token);
          break;
        // A mode outside the four matches nothing, which is what the case with mode 55 relies on.
        default:
          break;
      }
    }
    // Negation applies to the combined result of all tokens: a negated beach photo keeps the names
    // that contain neither word.
    if (matches != p.Negate) ids.push_back(id);
  }
  return ids;
}

std::vector<UINT> ColumnsRun(CRKQueryBase& filter, const CBitVector& scope) {
  CRKQueryBase::CResultSet out;
  EXPECT_TRUE(filter.Run(out, nullptr, &scope));
  return querytest::MatchIds(out);
}

// Scopes: none of the files, all, every second, the far ones alone, and ids the catalogue does not hold.
std::vector<CBitVector> ColumnsScopes(const CBitVector& all) {
  // The ids in far begin at 3010, so that scope has a long run of unset bits in front of its first
  // file.
  CBitVector second, far, strangers;
  UINT n = 0;
  for (UINT id = all.NextSet(0); id != CBitVector::npos; id = all.NextSet(id + 1), ++n) {
    if (n % 2 == 0) second.Set(id, 32);
    if (id >= kColumnsFarId) far.Set(id, 32);
  }
  strangers = all;
  // 11 lies in the gap between the two groups of ids and 5000 beyond the last one, so a filter is
  // asked about ids both inside and outside the range of the stored files.
  strangers.Set(11, 32);
  strangers.Set(5000, 32);
  return {CBitVector(), CBitVector(100), all, second, far, strangers};
}

// Compares the filter with ColumnsExpectedNames, which builds every subject from the file's URI.
// Both get the same parameters and the same scope, so a difference points at how the filter reads
// names and folders.
TEST(RKQueryFileColumns, NamesAndPathsOfEveryFormMatchWhatTheirLocationsGive) {
  ColumnsDatabase db;
  auto& filter = *static_cast<CRKQueryFileName*>(db.Query().GetQuery(CRKQueryBase::eQueryFileName));
  // The values are mode, negate, pattern, ignore extension and full path. Patterns differ in case
  // from the stored names, for instance the lower-case ǆ against the title-case ǅ, so upper-casing
  // beyond ASCII is exercised too.
  const CRKQueryFileName::SParams cases[] = {
      {20, false, u"beach photo", true, false},    {20, true, u"beach photo", true, false},
      {20, false, u"straße", true, false},         {20, false, u"ÉTÉ", true, false},
      {20, false, u"àbç", true, false},            {20, false, u"ǆemal", true, false},
      {20, false, u"FILE", true, false},           {20, false, u"b", true, false},
      {20, false, u"", true, false},               {10, false, u"", true, false},
      {10, false, u"x", true, false},              {10, false, u"UPPER.JPG", false, false},
      {10, false, u"C.JPG", false, false},         {10, false, u"SUB.DIR\\A\\B", true, true},
      {30, false, u"c:\\pick\\", true, true},      {30, false, u"\\\\server\\share\\été\\", true, true},
      {30, false, u"HOST\\A.B\\", false, true},    {20, false, u"sub.dir", true, true},
      {20, false, u"a.b", true, true},             {40, false, u".JPG", false, false},
      {40, false, u"jpg", false, true},            {40, true, u"\"dots.in\"", true, false},
      {20, false, u"\"photo beach\"", true, false}, {55, false, u"photo", true, false},
  };
  size_t casesMatching = 0;
  for (const CRKQueryFileName::SParams& p : cases) {
    filter.SetParams(p);
    const std::vector<UINT> overAll = ColumnsExpectedNames(db.Engine().Catalog(), p, db.All());
    // A case counts when it separates files. The upper limit is 14 and not 15, because file 3012
    // has no location and can never be among the matches.
    if (!overAll.empty() && overAll.size() < kColumnsCount - 1) ++casesMatching;
    for (const CBitVector& scope : ColumnsScopes(db.All()))
      EXPECT_EQ(ColumnsRun(filter, scope), ColumnsExpectedNames(db.Engine().Catalog(), p, scope))
          << p.Mode << " '" << plat::ToUtf8(p.Pattern.GetString()) << "' negate " << p.Negate << " ext "
          << p.IgnoreExtension << " path " << p.FullPath << " scope " << scope.Count();
  }
  // Most cases tell files apart: neither none nor all of them match.
  EXPECT_GE(casesMatching, 18u);
}

TEST(RKQueryFileColumns, FormatsAndSizesOverEveryScope) {
  ColumnsDatabase db;
  auto& format = *static_cast<CRKQueryFileFormat*>(db.Query().GetQuery(CRKQueryBase::eQueryFileFormat));
  auto& size = *static_cast<CRKQueryFileSize*>(db.Query().GetQuery(CRKQueryBase::eQueryFileSize));
  struct Case {
    CRKQueryFileFormat::SParams format;
    CRKQueryFileSize::SParams size;
  };
  // Format parameters are mode, exclude and list; size parameters are mode, tolerance, lower and
  // upper bound, where a bound of 0 is open. The bounds touch real sizes: 100000 admits file 3010
  // and shuts out file 3011 with 100001 bytes, and 100002 admits nothing.
  const Case cases[] = {
      {{1, false, {1, 3}}, {1, 10, 0, 0}},          {{1, true, {1, 3}}, {1, 10, 1000, 0}},
      {{1, false, {}}, {1, 10, 0, 1000}},           {{1, true, {}}, {1, 10, 800, 100000}},
      {{1, false, {5, 4, 2}}, {1, 10, 100002, 0}},
  };
  for (const Case& c : cases) {
    format.SetParams(c.format);
    size.SetParams(c.size);
    for (const CBitVector& scope : ColumnsScopes(db.All())) {
      std::vector<UINT> formats, sizes;
      // The expected lists come from the table itself. File 3012 is part of them, since format and
      // size need no location, unlike the name. Ids in the scope that have no row never come up.
      for (UINT i = 0; i < kColumnsCount; ++i) {
        const ColumnsFile& f = kColumnsFiles[i];
        if (!scope.Test(ColumnsId(i))) continue;
        bool listed = false;
        for (UINT wanted : c.format.Formats) listed = listed || wanted == f.format;
        // An empty list accepts nothing, and everything once it excludes.
        if (listed != c.format.Exclude) formats.push_back(ColumnsId(i));
        if ((c.size.MinSize == 0 || f.size >= c.size.MinSize) && (c.size.MaxSize == 0 || f.size <= c.size.MaxSize))
          sizes.push_back(ColumnsId(i));
      }
      EXPECT_EQ(ColumnsRun(format, scope), formats) << scope.Count();
      EXPECT_EQ(ColumnsRun(size, scope), sizes) << scope.Count();
    }
  }
}

TEST(RKQueryFileColumns, TheColumnsFollowAddedRenamedChangedAndRemovedFiles) {
  ColumnsDatabase db;
  CRKCatalog& catalog = db.Engine().Catalog();
  auto& name = *static_cast<CRKQueryFileName*>(db.Query().GetQuery(CRKQueryBase::eQueryFileName));
  auto& size = *static_cast<CRKQueryFileSize*>(db.Query().GetQuery(CRKQueryBase::eQueryFileSize));
  // No file starts out with this name or with 7000 bytes, so each later match is the effect of one
  // change.
  name.SetParams({20, false, u"harbour", true, false});
  size.SetParams({1, 10, 7000, 7000});
  // The set of files is fetched anew on every call, because files are added and removed between
  // the calls.
  auto names = [&] {
    CBitVector all;
    catalog.GetFiles(all);
    return ColumnsRun(name, all);
  };
  auto sizes = [&] {
    CBitVector all;
    catalog.GetFiles(all);
    return ColumnsRun(size, all);
  };
  // These empty results matter beyond their value: they make the filters read before the first
  // change, so the later checks show that changes reach data that was already in use.
  EXPECT_EQ(names(), std::vector<UINT>{});
  EXPECT_EQ(sizes(), std::vector<UINT>{});

  ASSERT_EQ(catalog.RenameFile(1, u"Harbour.jpg"), CRKCatalog::eResultSuccess);
  EXPECT_EQ(names(), std::vector<UINT>{1});

  CRKCatFile5 record;
  // The complete record is looked up first, so the update changes the size and hands back the
  // other properties as they were.
  ASSERT_EQ(catalog.LookupFile(2, record), CRKCatalog::eResultSuccess);
  record.Properties().Size = 7000;
  ASSERT_EQ(catalog.UpdateFile(record), CRKCatalog::eResultSuccess);
  EXPECT_EQ(sizes(), std::vector<UINT>{2});

  // 5000 lies beyond the last stored id, 3014, so the columns have to take in an id outside their
  // former range.
  const UINT addedId = 5000;
  CRKCatFile5 added(u"old harbour.png", addedId, 1);
  added.Properties().Size = 7000;
  ASSERT_EQ(catalog.AddFile(1, added), CRKCatalog::eResultSuccess);
  EXPECT_EQ(names(), (std::vector<UINT>{1, addedId}));
  EXPECT_EQ(sizes(), (std::vector<UINT>{2, addedId}));

  // File 1 was matched by its name only and file 2 by its size only, so each removal must show in
  // a different list.
  ASSERT_EQ(catalog.RemoveFile(1), CRKCatalog::eResultSuccess);
  ASSERT_EQ(catalog.RemoveFile(2), CRKCatalog::eResultSuccess);
  EXPECT_EQ(names(), std::vector<UINT>{addedId});
  EXPECT_EQ(sizes(), std::vector<UINT>{addedId});

  // A rename inside a transaction is seen there and gone once it rolls back.
  {
    CSQLiteTransaction transaction(&db.Engine().DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    ASSERT_EQ(catalog.RenameFile(3, u"harbour view.png"), CRKCatalog::eResultSuccess);
    // The filter runs while the transaction is open and so sees the new name. That makes the check
    // after the rollback meaningful: the name that was just read has to be forgotten again.
    EXPECT_EQ(names(), (std::vector<UINT>{3, addedId}));
    ASSERT_TRUE(transaction.Rollback());
  }
  EXPECT_EQ(names(), std::vector<UINT>{addedId});
}

TEST(RKQueryFileColumns, TheSetOfAllFilesKeepsItsBitsAndSizeWhenReadFromTheColumns) {
  ColumnsDatabase db;
  CRKCatalog& catalog = db.Engine().Catalog();
  CBitVector walked;
  // Taken before this test asks for the columns, as the reference for the set fetched after
  // FileColumns().
  catalog.GetFiles(walked);
  catalog.FileColumns();
  CBitVector copied;
  catalog.GetFiles(copied);
  EXPECT_EQ(copied, walked);
  // The size is checked apart from the bits; the gap up to 3010 is what could make the two ways of
  // building the set grow it differently.
  EXPECT_EQ(copied.Size(), walked.Size());
  EXPECT_EQ(copied.Count(), kColumnsCount);
}

TEST(RKQueryFileColumns, AcceptingFiltersCombineAsTheGeneralCombinationDoesAndReuseTheirResults) {
  ColumnsDatabase db;
  querytest::TestQuery& query = db.Query();
  auto& name = *static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName));
  auto& format = *static_cast<CRKQueryFileFormat*>(query.GetQuery(CRKQueryBase::eQueryFileFormat));
  auto& size = *static_cast<CRKQueryFileSize*>(query.GetQuery(CRKQueryBase::eQueryFileSize));
  format.SetParams({1, false, {1, 3}});
  // Format and size alone leave 1, 3, 4, 5, 6, 10, 3012, 3013 and 3014. The name filter then drops
  // 3012 even for an empty pattern, as that file has no location.
  size.SetParams({1, 10, 0, 5000});
  query.EnableQuery(CRKQueryBase::eQueryFileFormat, true);
  query.EnableQuery(CRKQueryBase::eQueryFileSize, true);
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
  struct Step {
    const char16_t* pattern;
    std::vector<UINT> expected;
  };
  // File 4 leaves the formats after the first run; the format filter's
  // cached result still holds it, as only the name filter changed.
  const Step steps[] = {{u"photo beach", {1, 3, ColumnsId(14)}},
                        {u"nothing at all", {}},
                        {u"", {1, 3, 4, 5, 6, 10, ColumnsId(13), ColumnsId(14)}}};
  std::vector<UINT> formats;
  for (const Step& step : steps) {
    name.SetParams({20, false, step.pattern, true, false});
    ASSERT_TRUE(query.Run(nullptr, nullptr));
    // The general combination: every accepted file in ascending order with
    // the mean of the full scores, then ordered by score.
    CRKQueryBase::CResultSet expected;
    std::vector<CRKQueryBase::SResultEntry> entries;
    for (UINT id : step.expected) entries.emplace_back(100.0, id);
    expected.Entries()[0] = entries;
    // The cut-off is applied to the expected entries as well, so that both sides are in the same
    // order when they are compared.
    expected.CutOff(-1.0, 0);
    EXPECT_EQ(query.Result().Entries(), expected.Entries()) << plat::ToUtf8(step.pattern);
    const auto& cached = query.IResults().at(CRKQueryBase::eQueryFileFormat);
    ASSERT_TRUE(cached.Valid);
    // True in the first step only. The format matches are remembered first, then file 4 is changed
    // to format 2 in the catalogue; a format filter that ran again in a later step would lose it.
    if (formats.empty()) {
      formats = querytest::MatchIds(cached.Result);
      CRKCatFile5 record;
      ASSERT_EQ(db.Engine().Catalog().LookupFile(4, record), CRKCatalog::eResultSuccess);
      record.Properties().Format = 2;
      ASSERT_EQ(db.Engine().Catalog().UpdateFile(record), CRKCatalog::eResultSuccess);
    }
    EXPECT_EQ(querytest::MatchIds(cached.Result), formats);
  }
  // Confirms that file 4 was in the remembered list at all; otherwise the equality checks in the
  // loop would say nothing about reuse.
  EXPECT_TRUE(std::find(formats.begin(), formats.end(), 4u) != formats.end());
  // A new query reads the changed format.
  querytest::TestQuery fresh(db.Engine().QueryManager());
  fresh.Set(&query);
  // The reset comes before the run so that the filters are evaluated again. The settings are those
  // of the last step, with the empty pattern, and file 4 is now missing.
  fresh.ResetResults();
  ASSERT_TRUE(fresh.Run(nullptr, nullptr));
  const std::vector<UINT> now = querytest::MatchIds(fresh.Result());
  EXPECT_EQ(now, (std::vector<UINT>{1, 3, 5, 6, 10, ColumnsId(13), ColumnsId(14)}));
}

}  // namespace
