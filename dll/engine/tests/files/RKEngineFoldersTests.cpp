// The catalogue's folders through the engine: lists, records, lookups and tests of a folder.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/EngineFoldersTestSupport.h"
#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKFolder5.h"
#include "win32/AfxMt.h"

namespace {

// Checks the engine's folder answers against a catalogue of five folders in which 2 lies under 1
// and holds 3. Result 10001 means the folder was found, 10020 that the id is unknown.
TEST(RKEngineFolders, ListsRecordsAndNames) {
  relationfindtest::Shoot shoot;
  CRKEngine5& engine = shoot.Engine();
  std::vector<UINT> folders;
  EXPECT_EQ(engine.GetFolders(folders), 10001u);
  EXPECT_EQ(folders, (std::vector<UINT>{1, 2, 3, 4, 5}));
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(2, &folder), 10001u);
  EXPECT_EQ(folder.ParentFolder(), 1u);
  EXPECT_EQ(folder.Children(), (std::vector<UINT>{3}));
  EXPECT_EQ(folder.URI().WindowsPath(), shoot.FolderPath(2));
  // A null record pointer is accepted: the call then only tells whether the folder exists.
  EXPECT_EQ(engine.GetFolder(3, nullptr), 10001u);
  // Only the result code is checked here, since the record still belongs to the earlier call for
  // folder 2.
  EXPECT_EQ(engine.GetFolder(99, &folder), 10020u);
  // The reverse lookup, from path to id; null and 0 name no particular medium.
  EXPECT_EQ(engine.GetFolderOid(CString(shoot.FolderPath(5).c_str()), nullptr, 0), 5u);
  EXPECT_TRUE(engine.HasFolderFile(2, u"dsc_0001.nef"));
  // The file of folder 2 must not be found through folder 3, although 3 lies below it: the lookup
  // covers one folder only.
  EXPECT_FALSE(engine.HasFolderFile(3, u"DSC_0001.NEF"));
  EXPECT_FALSE(engine.HasFolderFile(2, u"DSC_0001-2.DNG"));
}

}  // namespace

// ---- the reading members on two media

namespace {

using FolderReadIds = std::vector<UINT>;

// Derives without adding anything, so that these tests form a suite of their own on the shared
// fixture.
class EngineFolderReads : public enginefolderstest::EngineFolders {};

// A result followed by the list it filled.
FolderReadIds FoldersReadJoin(DWORD result, const FolderReadIds& ids) {
  // The result goes first, so one comparison covers code and list: {10001, 5, 8} is success with
  // two folders, {10020} a failure with an emptied list. The ids come in by reference and are read
  // only here, after the engine call among the arguments has filled them, whichever argument is
  // evaluated first.
  FolderReadIds out{result};
  out.insert(out.end(), ids.begin(), ids.end());
  return out;
}

TEST_F(EngineFolderReads, ReadingAnswersFromTheCatalogue) {
  CRKEngine5& engine = Engine();
  // The ids and sizes expected below hold for exactly this tree, so another tree ends the test
  // here.
  ASSERT_EQ(Tree(), enginefolderstest::kFoldersTree);
  // This path exists on two media, as folder 5 and as folder 8. With no name and serial 0 the
  // volume decides and gives 5; "card" with 4242 gives 8; "CARD" with serial 0 takes the serial
  // from the volume, fits neither and gives 0.
  const CString dPhotos(u"D:\\Photos\\");
  const struct {
    const char* what;
    // Nothing is asked until the loop calls it. Each lambda makes its own list, so no row depends
    // on another.
    std::function<FolderReadIds()> ask;
    // Yes and no appear as 1 and 0. Where the row returns a result code it stands first: {10001,
    // 300, 2} is success, 300 bytes, 2 files.
    FolderReadIds expected;
  } cases[] = {
      {"existence", [&] { return FolderReadIds{engine.FolderExists(9), engine.FolderExists(10), engine.FileExists(6), engine.FileExists(7), engine.GroupExists(3), engine.GroupExists(4)}; }, {1, 0, 1, 0, 1, 0}},
      {"file count", [&] { return FolderReadIds{engine.GetNumberOfFiles()}; }, {6}},
      {"root folders", [&] { FolderReadIds ids; return FoldersReadJoin(engine.GetRootFolders(ids), ids); }, {10001, 1, 5, 8, 9}},
      {"top folders of a drive", [&] { FolderReadIds ids; return FoldersReadJoin(engine.GetTopFolders(ids, u"d:", ULONG(0)), ids); }, {10001, 5, 8}},
      {"top folders of a serial", [&] { FolderReadIds ids; engine.GetTopFolders(ids, static_cast<LPCWSTR>(nullptr), ULONG(4242)); return ids; }, {8}},
      {"top folders of a drive and a serial", [&] { FolderReadIds ids; engine.GetTopFolders(ids, u"Q:", ULONG(4242)); return ids; }, {}},
      {"top folders on a path's drive", [&] { FolderReadIds ids; engine.GetTopFolders(ids, u"d:\\x\\", static_cast<LPCWSTR>(nullptr)); return ids; }, {5, 8}},
      {"top folders of a medium, named in other case", [&] { FolderReadIds ids; engine.GetTopFolders(ids, static_cast<LPCWSTR>(nullptr), u"card"); return ids; }, {8}},
      {"top folders on a path's drive and medium", [&] { FolderReadIds ids; engine.GetTopFolders(ids, u"Q:\\", u"net"); return ids; }, {9}},
      {"all descendants", [&] { FolderReadIds ids; return FoldersReadJoin(engine.GetFolderChildren(1, ids), ids); }, {10001, 2, 3, 4}},
      {"descendants of an unknown folder", [&] { FolderReadIds ids{7}; return FoldersReadJoin(engine.GetFolderChildren(99, ids), ids); }, {10020}},
      {"size of a folder's files", [&] { __int64 bytes = 0, files = 0; const DWORD r = engine.CalculateFolderFileSize(2, false, bytes, files, nullptr, nullptr); return FolderReadIds{r, UINT(bytes), UINT(files)}; }, {10001, 300, 2}},
      {"size with sub-folders, of a subset", [&] { __int64 bytes = 0, files = 0; const CBitVector only(FolderReadIds{2, 3}); const DWORD r = engine.CalculateFolderFileSize(1, true, bytes, files, &only, nullptr); return FolderReadIds{r, UINT(bytes), UINT(files)}; }, {10001, 500, 2}},
      {"size stopped", [&] { __int64 bytes = 0, files = 0; CEvent stop(FALSE, TRUE); return FolderReadIds{engine.CalculateFolderFileSize(2, false, bytes, files, nullptr, &stop)}; }, {10000}},
      {"folders by pattern, any case", [&] { FolderReadIds ids; return FoldersReadJoin(engine.FindFoldersRegEx(u"\\\\summer$", ids, 0, false), ids); }, {10001, 3, 6}},
      {"folders by pattern below a folder", [&] { FolderReadIds ids; engine.FindFoldersRegEx(u".*S.*", ids, 5, true); return ids; }, {6, 7}},
      {"folders by a bad pattern", [&] { FolderReadIds ids; return FoldersReadJoin(engine.FindFoldersRegEx(u"(", ids, 0, false), ids); }, {10125}},
      {"folder on the volume's medium", [&] { return FolderReadIds{engine.GetFolderOid(dPhotos, nullptr, 0)}; }, {5}},
      {"folder path in other case", [&] { return FolderReadIds{engine.GetFolderOid(CString(u"d:\\PHOTOS\\summer\\"), nullptr, 0)}; }, {6}},
      {"folder on a medium given by name and serial", [&] { return FolderReadIds{engine.GetFolderOid(dPhotos, u"card", 4242)}; }, {8}},
      {"folder on a named medium, the serial from the volume", [&] { return FolderReadIds{engine.GetFolderOid(dPhotos, u"CARD", 0)}; }, {0}},
      {"folder on an unknown volume: by location alone", [&] { return FolderReadIds{engine.GetFolderOid(CString(u"Q:\\elsewhere\\"), u"OTHER", 0)}; }, {9}},
      {"no folder at a file's place", [&] { return FolderReadIds{engine.GetFolderOid(CString(u"Q:\\Elsewhere\\x.jpg"), u"NET", 7)}; }, {0}},
      {"flags", [&] { return FolderReadIds{engine.GetFolderFlags(3), engine.GetFolderFlags(99)}; }, {0, 0}},
      {"top-level parent", [&] { return FolderReadIds{engine.GetFolderTopLevelParent(3), engine.GetFolderTopLevelParent(7), engine.GetFolderTopLevelParent(1), engine.GetFolderTopLevelParent(99)}; }, {1, 5, 0, 0}},
      {"file name in a folder, any case", [&] { return FolderReadIds{engine.HasFolderFile(2, u"b.JPG"), engine.HasFolderFile(3, u"a.jpg"), engine.HasFolderFile(99, u"a.jpg")}; }, {1, 1, 0}},
      {"child of", [&] { return FolderReadIds{engine.IsFolderChildOf(2, 1, false), engine.IsFolderChildOf(3, 1, false), engine.IsFolderChildOf(3, 1, true), engine.IsFolderChildOf(1, 3, true), engine.IsFolderChildOf(6, 99, true)}; }, {1, 0, 1, 0, 0}},
  };
  // A failing row doesn't stop the others, and its label tells which one it was.
  for (const auto& c : cases) EXPECT_EQ(c.ask(), c.expected) << c.what;
  CBitVector used = engine.UsedFileFormats();
  // Compared by count only, not format by format.
  EXPECT_EQ(used.Count(), Engine().Catalog().UsedFileFormats().Count());
  // Checked last so that it covers all the reads above: none of them may raise an event.
  EXPECT_EQ(Events().Take(), "");
}

// Climbing from 2 leads to 3 and back to 2 without meeting a folder that has no parent, so the
// climb must end by itself. It then answers 0, as for a top-level or unknown folder.
TEST_F(EngineFolderReads, ATopLevelParentAcrossAParentCycleIsNone) {
  // Folders 2 and 3 name each other as parents, as a damaged or hostile file may.
  {
    // Writes the records directly to the tables; the block ends this access before the catalogue
    // is reopened.
    testsupport::CatalogTables tables(Engine().DB());
    CRKFolder5 two = Folder(2), three = Folder(3);
    // Only the parents change; the child lists in both records stay as they were read.
    two.ParentFolder() = 3;
    three.ParentFolder() = 2;
    // The tables report success as 0, not as the engine's 10001.
    ASSERT_EQ(tables.Put(two), 0);
    ASSERT_EQ(tables.Put(three), 0);
  }
  Reopen();
  // Makes sure the cycle really was loaded, as the answers below mean nothing without it.
  ASSERT_EQ(Folder(2).ParentFolder(), 3u);
  EXPECT_EQ(Engine().GetFolderTopLevelParent(2), 0u);
  // Folder 4 lies below the cycle but isn't part of it, so the climb never returns to its start:
  // comparing with the first folder alone would not end it.
  EXPECT_EQ(Engine().GetFolderTopLevelParent(4), 0u);
  // A branch outside the cycle still gets its real top folder.
  EXPECT_EQ(Engine().GetFolderTopLevelParent(7), 5u);
}

}  // namespace
