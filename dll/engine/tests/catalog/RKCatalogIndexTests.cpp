// The catalogue's look-ups by location, by parent location and by file name
// after changes, on a real catalogue file: a change that fails at any one of
// its writes (put back by its own undo steps or by the rollback of its
// transaction) leaves every look-up answering as the catalogue opened again
// from the file answers; a change that fails its first store answers as
// before it; files and folders whose names differ only in case are found as
// they always were, exact case first, through renames, moves and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "engine/catalog/RKCatalogIndex.h"
#include "engine/core/RKURI.h"

namespace catalogtest {
namespace {

const char16_t* const kIndexLocations[] = {
    u"file://C:/Photos/",         u"file://C:/PHOTOS/2019/",      u"file://C:/Photos/2019/Summer/",
    u"file://C:/Photos/2020/",    u"file://C:/photos/2020/2019/", u"file://C:/Photos/2020/Summer/",
    u"file://C:/Photos/2019/",    u"file://D:/Photos/",           u"file://D:/photos/2019/",
    u"file://D:/Photos/2019/Beach/", u"file://C:/Elsewhere/",     u"file://C:/Photos/2020/Winter/"};
const char16_t* const kIndexNames[] = {u"a.jpg", u"A.JPG", u"b.jpg", u"c.jpg", u"d.jpg",
                                       u"e.jpg", u"f.JPG", u"g.jpg", u"renamed.jpg"};

// Every look-up the scan and the changes make, over the locations, media
// and names the cases below use, one answer a line.
std::string IndexAnswers(CRKCatalog& catalog) {
  std::string out;
  for (const char16_t* text : kIndexLocations) {
    const CRKURI location(text, true);
    const std::string place = Utf8(text);
    for (const auto& [medium, serial] : {std::pair{u"M1", u"100"}, std::pair{u"M2", u"200"}}) {
      out += place + " " + Utf8(medium) + ": at " +
             std::to_string(catalog.LookupFolder(location, medium, serial)) + ", parent " +
             std::to_string(catalog.FindParentFolder(location, medium, serial)) + "\n";
    }
    std::vector<CRKFolder5> same;
    catalog.EnumFolders(location, same);
    out += place + " any medium: at " + std::to_string(catalog.LookupFolder(location, u"", u"")) + ", " +
           std::to_string(same.size()) + " folders\n";
  }
  std::vector<UINT> folders;
  catalog.GetFolders(folders);
  for (UINT folder : folders) {
    // A rescan's look-up of a whole folder's names gives, for each name, the
    // file a look-up of that name gives when its name is exactly that: for
    // the names of the cases, and for the folder's own names in the order
    // of its list (as a read of the folder gives them), with one of them
    // cased otherwise.
    std::vector<CString> listed;
    CRKFolder5 held;
    catalog.LookupFolder(folder, held);
    for (UINT id : held.Files()) {
      CRKCatFile5 record;
      if (catalog.LookupFile(id, record) == 10001u &&
          std::find(listed.begin(), listed.end(), record.Properties().Name) == listed.end())
        listed.push_back(record.Properties().Name);
    }
    std::vector<CString> recased = listed;
    if (!recased.empty()) recased.front().MakeUpper();
    std::vector<CString> given(std::begin(kIndexNames), std::end(kIndexNames));
    for (const std::vector<CString>* names : {&given, &listed, &recased}) {
      std::vector<std::u16string_view> views;
      for (const CString& name : *names) views.push_back(name.view());
      std::vector<CRKCatalog::SNamedFile> exactly;
      catalog.FolderFilesExactly(folder, views, exactly);
      for (size_t i = 0; i < views.size(); ++i) {
        CRKCatFile5 record;
        const UINT found = catalog.LookupFile((*names)[i], folder, record);
        const bool exact = found != 0 && record.Properties().Name == (*names)[i];
        EXPECT_EQ(exactly[i].oid, exact ? found : 0u) << folder << "/" << Utf8((*names)[i].GetString());
        if (exact)
          EXPECT_TRUE(exactly[i].lastUpdated == record.Properties().LastUpdated &&
                      exactly[i].pending == record.GetPending())
              << folder << "/" << Utf8((*names)[i].GetString());
      }
    }
    for (const char16_t* name : kIndexNames) {
      const std::vector<UINT> all = catalog.LookupFiles(name, folder);
      out += std::to_string(folder) + "/" + Utf8(name) + ": " + std::to_string(catalog.LookupFile(name, folder)) +
             " of {" + MirrorIds(all) + "}\n";
      // The look-up that copies its record out answers the same.
      CRKCatFile5 record;
      const UINT copied = catalog.LookupFile(name, folder, record);
      out += "  with its record: " + std::to_string(copied) + " = " + std::to_string(record.Oid()) + " " +
             Utf8(record.Properties().Name.GetString()) + " in " + std::to_string(record.Properties().FolderId) + "\n";
    }
  }
  return out;
}

// The answers of the same file opened again on an engine of its own.
std::string IndexAnswersReopened(const std::u16string& path) {
  CRKEngine5 engine;
  EXPECT_EQ(engine.DB().Open(path.c_str(), kCatalogTestSync, true, true, true, 10), 0);
  engine.Catalog().Open();
  return IndexAnswers(engine.Catalog());
}

struct IndexCase {
  const char* what;
  std::function<DWORD(CRKEngine5&)> change;
};

const std::vector<IndexCase>& IndexChanges() {
  static const std::vector<IndexCase> cases = {
      {"a folder added inside a top-level one",
       [](CRKEngine5& e) {
         CRKFolder5 folder = testsupport::CatalogFixtureFolder(9, u"file://C:/Photos/2020/Winter/", u"M1", u"100", {});
         return e.Catalog().AddFolder(folder);
       }},
      {"a folder added around top-level ones",
       [](CRKEngine5& e) {
         return e.Catalog().AddFolder(testsupport::CatalogFixtureFolder(9, u"file://C:/", u"M1", u"100", {}));
       }},
      {"a folder renamed in another case",
       [](CRKEngine5& e) {
         return e.Catalog().RenameFolder(2, CRKURI(u"file://C:/PHOTOS/2019/", true), u"M1", u"100");
       }},
      {"a folder moved to a place not catalogued",
       [](CRKEngine5& e) {
         return e.Catalog().RenameFolder(2, CRKURI(u"file://C:/photos/2020/2019/", true), u"M1", u"100");
       }},
      {"a folder merged into a catalogued one",
       [](CRKEngine5& e) {
         return e.Catalog().RenameFolder(6, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100");
       }},
      {"a folder removed, its sub-folders kept", [](CRKEngine5& e) { return e.Catalog().RemoveFolder(6, false); }},
      {"a folder removed with its sub-folders", [](CRKEngine5& e) { return e.Catalog().RemoveFolder(2, true); }},
      {"a folder replaced by a record elsewhere",
       [](CRKEngine5& e) {
         CRKFolder5 folder;
         e.Catalog().LookupFolder(4, folder);
         folder.URI() = CRKURI(u"file://C:/Elsewhere/", true);
         folder.ParentFolder() = 0;
         return e.Catalog().UpdateFolder(folder, true);
       }},
      {"a file renamed", [](CRKEngine5& e) { return e.Catalog().RenameFile(4, u"renamed.jpg"); }},
      {"a file moved onto a file of its name", [](CRKEngine5& e) { return e.Catalog().MoveFileW(1, 2, u"c.jpg"); }},
      {"a file moved within its folder", [](CRKEngine5& e) { return e.Catalog().MoveFileW(3, 2, u"C.JPG"); }},
      {"a file copied over one of its name",
       [](CRKEngine5& e) {
         UINT copied = 0;
         return e.Catalog().CopyFileW(5, 1, copied, u"A.JPG");
       }},
      {"a file added",
       [](CRKEngine5& e) { return e.Catalog().AddFile(4, ChangesFile(9, u"g.jpg", 4, 900)); }},
      {"a file removed", [](CRKEngine5& e) { return e.Catalog().RemoveFile(3); }},
  };
  return cases;
}

}  // namespace

TEST_F(CatalogChanges, LookUpsAfterAChangeFailingAtEachOfItsWritesAnswerAsTheFileOpenedAgain) {
  for (const IndexCase& c : IndexChanges()) {
    Build();
    int writes = 0;
    {
      FailingNthWrite counting(DB(), 0);
      EXPECT_EQ(c.change(Database().Engine()), 10001u) << c.what;
      writes = counting.Count();
    }
    EXPECT_EQ(IndexAnswers(Catalog()), IndexAnswersReopened(Database().Path())) << c.what;
    for (int n = 1; n <= writes; ++n) {
      Build();
      {
        FailingNthWrite failing(DB(), n);
        c.change(Database().Engine());
      }
      EXPECT_EQ(IndexAnswers(Catalog()), IndexAnswersReopened(Database().Path()))
          << c.what << ", write " << n << " of " << writes << " failing";
    }
  }
}

// The same changes inside an outer transaction that rolls back: the
// catalogue's records come back from the file, the look-ups with them.
TEST_F(CatalogChanges, LookUpsAfterAnOuterTransactionRollsBackAnswerAsBefore) {
  for (const IndexCase& c : IndexChanges()) {
    Build();
    const std::string before = IndexAnswers(Catalog());
    {
      CSQLiteTransaction outer(&DB(), false, u"outer", __LINE__);
      ASSERT_TRUE(outer.BeginTrans(false, false));
      EXPECT_EQ(c.change(Database().Engine()), 10001u) << c.what;
    }
    EXPECT_EQ(IndexAnswers(Catalog()), before) << c.what;
  }
}

TEST_F(CatalogChanges, ChangesThatFailTheirStoreLeaveLookUpsAnsweringAsBefore) {
  struct Case {
    const char* what;
    const char16_t* table;
    UINT oid;
    std::function<DWORD(CRKCatalog&)> change;
  };
  const std::vector<Case> cases = {
      {"a folder added", kChangesFolderTable, 9,
       [](CRKCatalog& c) {
         return c.AddFolder(testsupport::CatalogFixtureFolder(9, u"file://C:/Photos/2020/Winter/", u"M1", u"100", {}));
       }},
      {"a folder renamed in another case", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.RenameFolder(2, CRKURI(u"file://C:/PHOTOS/2019/", true), u"M1", u"100"); }},
      {"a folder moved, its old parent not stored", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.RenameFolder(3, CRKURI(u"file://C:/Photos/2020/Summer/", true), u"M1", u"100"); }},
      {"a folder moved, its new parent not stored", kChangesFolderTable, 4,
       [](CRKCatalog& c) { return c.RenameFolder(3, CRKURI(u"file://C:/Photos/2020/Summer/", true), u"M1", u"100"); }},
      {"a file renamed", kChangesFileTable, 4, [](CRKCatalog& c) { return c.RenameFile(4, u"renamed.jpg"); }},
      {"a file added", kChangesFileTable, 9, [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(9, u"g.jpg", 4, 1)); }},
      {"a file moved, the target not stored", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.MoveFileW(1, 2, u"c.jpg"); }},
  };
  for (const Case& c : cases) {
    Build();
    const std::string before = IndexAnswers(Catalog());
    {
      FailingWrites failing(DB(), c.table, c.oid);
      EXPECT_EQ(c.change(Catalog()), FailingWrites::Code()) << c.what;
    }
    EXPECT_EQ(IndexAnswers(Catalog()), before) << c.what;
  }
}

TEST_F(CatalogChanges, FileNamesThatDifferOnlyInCaseAreFoundExactCaseFirst) {
  // Folder 2 holds 3 A.JPG and 4 c.jpg; twins of both join it.
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(9, u"a.jpg", 2, 1)), 10001u);
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(10, u"a.JPG", 2, 1)), 10001u);
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(11, u"C.jpg", 2, 1)), 10001u);
  struct Look {
    const char16_t* name;
    UINT found;
    std::vector<UINT> all;
  };
  auto check = [&](const char* when, const std::vector<Look>& looks) {
    for (const Look& look : looks) {
      EXPECT_EQ(Catalog().LookupFile(look.name, 2), look.found) << when << ": " << Utf8(look.name);
      EXPECT_EQ(Catalog().LookupFiles(look.name, 2), look.all) << when << ": " << Utf8(look.name);
    }
  };
  // Exact case first, then by code units: "A.JPG" < "a.JPG" < "a.jpg".
  check("added", {{u"a.jpg", 9, {9, 3, 10}},
                  {u"A.JPG", 3, {3, 10, 9}},
                  {u"a.JPG", 10, {10, 3, 9}},
                  {u"A.jpg", 3, {3, 10, 9}},
                  {u"c.JPG", 11, {11, 4}}});
  ASSERT_EQ(Catalog().RenameFile(3, u"other.jpg"), 10001u);
  check("the upper-case twin renamed", {{u"A.JPG", 10, {10, 9}}, {u"OTHER.JPG", 3, {3}}});
  // Into folder 1, over its 1 a.jpg.
  ASSERT_EQ(Catalog().MoveFileW(10, 1, CString()), 10001u);
  check("a twin moved away", {{u"A.JPG", 9, {9}}, {u"a.JPG", 9, {9}}});
  EXPECT_FALSE(Catalog().FileExists(1));
  EXPECT_EQ(Catalog().LookupFile(u"a.jpg", 1), 10u);
  EXPECT_EQ(Catalog().LookupFiles(u"A.jpg", 1), (std::vector<UINT>{10}));
  ASSERT_EQ(Catalog().RemoveFile(9), 10001u);
  check("the last twin removed", {{u"a.jpg", 0, {}}, {u"C.JPG", 11, {11, 4}}});
  EXPECT_TRUE(MatchesReopened());
}

// Each folder keeps the names of its own files: a file moved out of a
// folder searched by name is found only in the one it went to, and a folder
// removed after a search takes its names along, so that a folder given its
// id and place afterwards answers with its own files alone.
TEST_F(CatalogChanges, AFileLeavingASearchedFolderIsFoundOnlyWhereItWent) {
  EXPECT_EQ(Catalog().LookupFile(u"B.JPG", 1), 2u);
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 2), 0u);
  EXPECT_EQ(Catalog().LookupFile(u"c.jpg", 2), 4u);
  ASSERT_EQ(Catalog().MoveFileW(2, 2, CString()), 10001u);
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 1), 0u);
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 2), 2u);
  EXPECT_EQ(Catalog().LookupFiles(u"B.jpg", 2), (std::vector<UINT>{2}));
  EXPECT_EQ(IndexAnswers(Catalog()), IndexAnswersReopened(Database().Path()));

  ASSERT_EQ(Catalog().RemoveFolder(2, false), 10001u);
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 2), 0u);
  ASSERT_EQ(Catalog().AddFolder(testsupport::CatalogFixtureFolder(2, u"file://C:/Photos/2019/", u"M1", u"100", {})),
            10001u);
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 2), 0u);
  EXPECT_EQ(Catalog().LookupFile(u"c.jpg", 2), 0u);
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(9, u"b.JPG", 2, 1)), 10001u);
  EXPECT_EQ(Catalog().LookupFile(u"B.jpg", 2), 9u);
  EXPECT_EQ(Catalog().LookupFiles(u"b.jpg", 2), (std::vector<UINT>{9}));
  EXPECT_EQ(Catalog().LookupFile(u"b.jpg", 1), 0u);
  EXPECT_EQ(IndexAnswers(Catalog()), IndexAnswersReopened(Database().Path()));
  EXPECT_TRUE(MatchesReopened());
}

// The scan asks with the record: the answer is the plain look-up's, the
// record its own, and no answer leaves the caller's record alone.
TEST_F(CatalogChanges, TheLookUpWithItsRecordFindsTheSameTwinAndCopiesItsRecord) {
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(9, u"a.jpg", 2, 1)), 10001u);
  ASSERT_EQ(Catalog().AddFile(2, ChangesFile(10, u"a.JPG", 2, 1)), 10001u);
  auto answer = [&](const char16_t* name, UINT folder) {
    CRKCatFile5 record = ChangesFile(77, u"untouched.jpg", 1, 1);
    const UINT id = Catalog().LookupFile(name, folder, record);
    return std::to_string(id) + " " + std::to_string(record.Oid()) + " " + Utf8(record.Properties().Name.GetString());
  };
  EXPECT_EQ(answer(u"a.jpg", 2), "9 9 a.jpg");
  EXPECT_EQ(answer(u"A.JPG", 2), "3 3 A.JPG");
  EXPECT_EQ(answer(u"A.jpg", 2), "3 3 A.JPG");
  EXPECT_EQ(answer(u"nothing.jpg", 2), "0 77 untouched.jpg");
  EXPECT_EQ(answer(u"a.jpg", 99), "0 77 untouched.jpg");
  ASSERT_EQ(Catalog().RenameFile(3, u"other.jpg"), 10001u);
  EXPECT_EQ(answer(u"A.JPG", 2), "10 10 a.JPG");
  EXPECT_EQ(answer(u"OTHER.JPG", 2), "3 3 other.jpg");
  ASSERT_EQ(Catalog().MoveFileW(10, 1, CString()), 10001u);
  EXPECT_EQ(answer(u"a.JPG", 2), "9 9 a.jpg");
  EXPECT_EQ(answer(u"A.jpg", 1), "10 10 a.JPG");
  ASSERT_EQ(Catalog().RemoveFile(9), 10001u);
  EXPECT_EQ(answer(u"a.jpg", 2), "0 77 untouched.jpg");
}

TEST_F(CatalogChanges, FolderLocationsThatDifferOnlyInCaseAreFoundLowestIdFirst) {
  ASSERT_EQ(Catalog().AddFolder(testsupport::CatalogFixtureFolder(9, u"file://C:/photos/2019/", u"M1", u"100", {})),
            10001u);
  const CRKURI lower(u"file://C:/photos/2019/", true);
  EXPECT_EQ(Catalog().LookupFolder(lower, u"M1", u"100"), 2u);
  EXPECT_EQ(Catalog().FindParentFolder(CRKURI(u"file://C:/PHOTOS/2019/New/", true), u"M1", u"100"), 2u);
  std::vector<CRKFolder5> twins;
  ASSERT_EQ(Catalog().EnumFolders(lower, twins), 10001u);
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_EQ(twins[0].Oid(), 2u);
  EXPECT_EQ(twins[1].Oid(), 9u);
  // The lower id moves away: the twin is found in its place.
  ASSERT_EQ(Catalog().RenameFolder(2, CRKURI(u"file://C:/Photos/2021/", true), u"M1", u"100"), 10001u);
  EXPECT_EQ(Catalog().LookupFolder(lower, u"M1", u"100"), 9u);
  EXPECT_EQ(Catalog().FindParentFolder(CRKURI(u"file://C:/Photos/2019/Summer/", true), u"M1", u"100"), 9u);
  EXPECT_EQ(Catalog().LookupFolder(CRKURI(u"file://C:/PHOTOS/2021/", true), u"", u""), 2u);
  ASSERT_EQ(Catalog().RemoveFolder(9, false), 10001u);
  EXPECT_EQ(Catalog().LookupFolder(lower, u"", u""), 0u);
  EXPECT_TRUE(MatchesReopened());
}

// Names of a searched folder follow its files however many leave it in one
// change: one at a time (a move), a few or many at once (a rolled-back
// transaction takes back what it moved in), while others arrive; every name
// is found where its file is, as the file opened again finds it.
TEST_F(CatalogChanges, NamesFollowFilesLeavingASearchedFolderInAnyNumber) {
  constexpr UINT kFirst = 20;
  constexpr UINT kCount = 30;
  auto name = [](UINT i) {
    std::u16string text = u"p" + std::u16string(1, char16_t(u'0' + i / 10)) + char16_t(u'0' + i % 10);
    return text + (i % 2 ? u".JPG" : u".jpg");
  };
  for (UINT i = 0; i < kCount; ++i)
    ASSERT_EQ(Catalog().AddFile(1, ChangesFile(kFirst + i, name(i).c_str(), 1, 1)), 10001u);
  // Each name looked up in another case, in both folders.
  auto answers = [&](CRKCatalog& catalog) {
    std::string out;
    for (UINT folder : {1u, 2u})
      for (UINT i = 0; i < kCount; ++i) {
        CString asked(name(i).c_str());
        asked.MakeUpper();
        out += std::to_string(folder) + "/" + Utf8(asked.GetString()) + ": " +
               std::to_string(catalog.LookupFile(asked, folder)) + " of {" +
               MirrorIds(catalog.LookupFiles(asked, folder)) + "}\n";
      }
    return out;
  };
  auto reopened = [&] {
    CRKEngine5 engine;
    EXPECT_EQ(engine.DB().Open(Database().Path().c_str(), kCatalogTestSync, true, true, true, 10), 0);
    engine.Catalog().Open();
    return answers(engine.Catalog());
  };
  auto moveOut = [&](UINT from, UINT to, UINT step) {
    for (UINT i = from; i < to; i += step) ASSERT_EQ(Catalog().MoveFileW(kFirst + i, 2, CString()), 10001u);
  };
  EXPECT_EQ(answers(Catalog()), reopened()) << "all in folder 1";
  moveOut(0, kCount, 3);
  EXPECT_EQ(answers(Catalog()), reopened()) << "every third moved out one at a time";
  for (const UINT many : {5u, 12u}) {
    const std::string before = answers(Catalog());
    {
      CSQLiteTransaction outer(&DB(), false, u"outer", __LINE__);
      ASSERT_TRUE(outer.BeginTrans(false, false));
      moveOut(1, 1 + 2 * many, 2);
      EXPECT_NE(answers(Catalog()), before) << many << " moved";
    }
    EXPECT_EQ(answers(Catalog()), before) << many << " moved and taken back";
  }
  // Out of the middle of folder 2's list and appended to folder 1's.
  ASSERT_EQ(Catalog().MoveFileW(kFirst + 9, 1, CString()), 10001u);
  EXPECT_EQ(answers(Catalog()), reopened()) << "one moved back";
  EXPECT_TRUE(MatchesReopened());
}

}  // namespace catalogtest

namespace catalogtest {
namespace {

using IndexFolders = CRKCatalogIndex::FolderMap;
using IndexFiles = CRKCatalogIndex::FileMap;

const char16_t* const kListNames[] = {u"a.jpg", u"A.JPG", u"b.jpg", u"c.jpg", u"d.JPG", u"e.jpg", u"gone.jpg"};

// Every name look-up of every folder, each answer the ids whose records bear
// the name (as the catalogue tests what the index gives), ascending.
std::string ListAnswers(CRKCatalogIndex& index, const IndexFolders& folders, const IndexFiles& files) {
  std::string out;
  for (const auto& [oid, folder] : folders)
    for (const char16_t* name : kListNames) {
      std::vector<UINT> ids;
      index.FilesNamed(folder, name, files, ids);
      std::vector<UINT> named;
      for (UINT id : ids) {
        auto record = files.find(id);
        if (record == files.end()) continue;
        const CString& text = record->second.Properties().Name;
        if (CRKCatalogIndex::Key(text.view()) == CRKCatalogIndex::Key(name)) named.push_back(id);
      }
      std::sort(named.begin(), named.end());
      out += std::to_string(oid) + "/" + Utf8(name) + ": {" + MirrorIds(named) + "}\n";
    }
  return out;
}

struct ListChange {
  const char* what;
  std::function<void(IndexFolders&, IndexFiles&)> change;
};

}  // namespace

// The index brought in step after each change of folders' lists (changes
// the records tell one by one, and lists changed whole) answers every name
// look-up as an index built afresh from the same records.
TEST(CatalogIndexListChanges, EveryLookUpAfterAListChangeAnswersAsAFreshlyBuiltIndex) {
  IndexFolders folders;
  IndexFiles files;
  for (UINT oid = 1; oid <= 3; ++oid)
    folders.emplace(oid, CRKFolder5(CRKURI(u"file://C:/L" + std::u16string(1, char16_t(u'0' + oid)) + u"/", true), oid, 0));
  // Folder 1 lists files 1..30, folder 2 files 31..40, names repeating in both cases.
  auto addRecord = [&](UINT id, UINT folder) {
    files.emplace(id, CRKCatFile5(kListNames[id % 6], id, folder));
    folders.at(folder).AddFile(id);
  };
  for (UINT id = 1; id <= 40; ++id) addRecord(id, id <= 30 ? 1 : 2);
  auto moveRecord = [&](UINT id, UINT to) {
    CRKCatFile5& record = files.at(id);
    folders.at(record.Properties().FolderId).RemoveFile(id);
    record.Properties().FolderId = to;
    folders.at(to).AddFile(id);
  };
  std::optional<CRKFolder5> saved;
  const std::vector<ListChange> changes = {
      {"one appended", [&](IndexFolders&, IndexFiles&) { addRecord(41, 1); }},
      {"removed at the front", [&](IndexFolders& f, IndexFiles&) { f.at(1).RemoveFile(f.at(1).Files().front()); }},
      {"removed in the middle", [&](IndexFolders& f, IndexFiles&) { f.at(1).RemoveFile(f.at(1).Files()[10]); }},
      {"removed at the end", [&](IndexFolders& f, IndexFiles&) { f.at(1).RemoveFile(f.at(1).Files().back()); }},
      {"taken out at a place and put back there",
       [&](IndexFolders& f, IndexFiles&) {
         const UINT id = f.at(2).Files()[3];
         f.at(2).RemoveFileAt(3);
         f.at(2).InsertFileAt(3, id);
         f.at(2).RemoveFileAt(0);
       }},
      {"several in one frame",
       [&](IndexFolders&, IndexFiles&) {
         moveRecord(5, 2);
         moveRecord(6, 3);
         moveRecord(31, 1);
         moveRecord(5, 1);
       }},
      {"more in one frame than a record tells",
       [&](IndexFolders&, IndexFiles&) {
         for (UINT id = 7; id <= 27; ++id) moveRecord(id, 3);
         for (UINT id = 7; id <= 27; id += 2) moveRecord(id, 1);
       }},
      {"a list assigned whole, naming an id with no record",
       [&](IndexFolders& f, IndexFiles&) { f.at(3).SetFiles({9, 11, 999, 13, 15, 40}); }},
      {"the record of a listed id added", [&](IndexFolders&, IndexFiles& r) { r.emplace(999, CRKCatFile5(u"b.jpg", 999, 3)); }},
      {"an id listed twice, then taken out once",
       [&](IndexFolders& f, IndexFiles&) {
         f.at(3).InsertFileAt(0, 40);
         f.at(3).RemoveFile(40);
       }},
      {"a list assigned whole naming an id twice",
       [&](IndexFolders& f, IndexFiles&) {
         std::vector<UINT> twice = f.at(3).Files();
         twice.push_back(twice.front());
         f.at(3).SetFiles(twice);
       }},
      {"the id named twice taken out once", [&](IndexFolders& f, IndexFiles&) { f.at(3).RemoveFile(f.at(3).Files().back()); }},
      {"the other one taken out", [&](IndexFolders& f, IndexFiles&) { f.at(3).RemoveFile(f.at(3).Files().back()); }},
      {"a folder copied over with a list equal to its own", [&](IndexFolders& f, IndexFiles&) { f.at(2) = CRKFolder5(f.at(2)); }},
      {"a folder's record kept before changes",
       [&](IndexFolders& f, IndexFiles&) {
         saved = f.at(1);
         moveRecord(2, 2);
         moveRecord(3, 3);
       }},
      {"the folder put back as kept (a rollback)",
       [&](IndexFolders& f, IndexFiles& r) {
         f.at(1) = *saved;
         r.at(2).Properties().FolderId = 1;
         r.at(3).Properties().FolderId = 1;
         f.at(2).RemoveFile(2);
         f.at(3).RemoveFile(3);
       }},
      {"a file moved within its folder under another name",
       [&](IndexFolders& f, IndexFiles& r) {
         r.at(4).Properties().Name = u"E.JPG";
         f.at(1).RemoveFile(4);
         f.at(1).InsertFileAt(0, 4);
       }},
      {"a file gone with its record",
       [&](IndexFolders& f, IndexFiles& r) {
         f.at(1).RemoveFile(41);
         r.erase(41);
       }},
      {"a list emptied", [&](IndexFolders& f, IndexFiles&) { f.at(2).SetFiles({}); }},
  };
  CRKCatalogIndex index;
  index.Rebuild(folders, files);
  ListAnswers(index, folders, files);  // every folder named, so its list is indexed
  for (const ListChange& change : changes) {
    change.change(folders, files);
    // The catalogue marks what a change touched; marking more costs a comparison.
    for (const auto& [oid, folder] : folders) index.MarkFolder(oid);
    for (UINT id = 1; id <= 1000; ++id) index.MarkFile(id);
    index.Sync(folders, files);
    CRKCatalogIndex fresh;
    fresh.Rebuild(folders, files);
    EXPECT_EQ(ListAnswers(index, folders, files), ListAnswers(fresh, folders, files)) << change.what;
  }
}

}  // namespace catalogtest
