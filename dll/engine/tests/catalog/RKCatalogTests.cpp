// Lookups and listings of the catalogue in memory, over one small catalogue
// of two media, names that differ in case only and a drive root; file
// orientation with stored transforms; the size count and its stop event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKFileTransform5.h"
#include "win32/AfxMt.h"

namespace {

using Ids = std::vector<UINT>;

// Fills a record without any image on disk: checksum, size and dimensions are just what the caller
// passes. The fixture gives files 1, 2 and 4 the checksum 7 but sizes 100, 200 and 50, so a
// checksum alone matches three files and checksum 7 with size 100 matches only file 1.
CRKCatFile5 LookupsFile(UINT id, const char16_t* name, UINT folder, DWORD crc, ULONGLONG size, UINT width = 40,
                        UINT height = 30) {
  // The record's constructor takes the name before the id, the reverse of this helper's own
  // parameters.
  CRKCatFile5 file(name, id, folder);
  file.Properties().CRC = crc;
  file.Properties().Size = size;
  file.Properties().Width = width;
  file.Properties().Height = height;
  return file;
}

// Folders (stored without parents: opening connects them):
//   1 file://C:/            medium M1, serial 100   files 5
//   2 file://C:/Photos/      M1 100                 files 3
//   3 file://C:/Photos/2019/ M1 100                 files 1, 4
//   4 file://C:/Photos/      M2 200 (the same place on another medium)  files 2
//   5 file://D:/Other/2020/  M1 100 (its parent is not catalogued)
class CatalogLookups : public ::testing::Test {
 protected:
  // Writes the records as rows and only then reconnects and opens the catalogue, so the tests see
  // what Open loads and connects, not objects left over from writing. Membership is stated twice
  // and must agree: file 3 is in the list of folder 2 and names 2 as its own folder. A new file
  // needs both entries.
  void SetUp() override {
    CRKEngine5& engine = db_.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    // A fatal failure in SetUp makes gtest skip the test body, so no lookup runs against a
    // catalogue without its header.
    ASSERT_EQ(tables.PutHeader(5, 5, 3), 0);
    testsupport::PutSpecialGroups(tables);
    tables.Put(testsupport::CatalogFixtureFolder(1, u"file://C:/", u"M1", u"100", {5}));
    tables.Put(testsupport::CatalogFixtureFolder(2, u"file://C:/Photos/", u"M1", u"100", {3}));
    tables.Put(testsupport::CatalogFixtureFolder(3, u"file://C:/Photos/2019/", u"M1", u"100", {1, 4}));
    tables.Put(testsupport::CatalogFixtureFolder(4, u"file://C:/Photos/", u"M2", u"200", {2}));
    tables.Put(testsupport::CatalogFixtureFolder(5, u"file://D:/Other/2020/", u"M1", u"100", {}));
    tables.Put(LookupsFile(1, u"IMG_1.jpg", 3, 7, 100, 4000, 3000));
    tables.Put(LookupsFile(2, u"img_1.JPG", 4, 7, 200, 3000, 4000));
    tables.Put(LookupsFile(3, u"a.jpg", 2, 8, 300, 1000, 1005));
    tables.Put(LookupsFile(4, u"Notes.txt", 3, 7, 50, 0, 0));
    tables.Put(LookupsFile(5, u"b.JPEG", 1, 9, 1, 500, 400));
    // The rows must be in place before this line, because Open builds the in-memory records and
    // the parent links from them.
    db_.Reconnect().Catalog().Open();
  }

  // Goes through db_ on each call and keeps no reference, so a test gets the catalogue of the
  // engine that is current after SetUp's reconnect.
  CRKCatalog& Catalog() { return db_.Engine().Catalog(); }
  catalogtest::CatalogDatabase db_;
};

// Each case turns its answer into a list of numbers, so ids, yes or no answers, result codes and
// lists are all compared in one way. Where a call gives both a code and a value, the code comes
// first: {10001, 3} means found, in folder 3, and {10020, 0} means not found, with the output 9
// overwritten by 0.
TEST_F(CatalogLookups, AnswerFromTheLoadedRecords) {
  struct Case {
    const char* what;
    std::function<Ids(CRKCatalog&)> ask;
    // Compared as a vector, so the order of the ids counts as well as their set.
    Ids expected;
  };
  // Wraps a single answer. A lookup that finds nothing gives {0}, which differs from the {} of an
  // empty list, and a true answer becomes {1}.
  auto one = [](UINT id) { return Ids{id}; };
  const CRKURI photos(u"file://c:/PHOTOS/", true);
  const Case cases[] = {
      {"file by name ignores case", [&](CRKCatalog& c) { return one(c.LookupFile(CString(u"img_1.JPG"), 3)); }, {1}},
      {"file by name searches only the folder asked", [&](CRKCatalog& c) { return one(c.LookupFile(CString(u"IMG_1.JPG"), 4)); }, {2}},
      {"file by name elsewhere", [&](CRKCatalog& c) { return one(c.LookupFile(CString(u"a.jpg"), 3)); }, {0}},
      {"file by name in an absent folder", [&](CRKCatalog& c) { return one(c.LookupFile(CString(u"a.jpg"), 99)); }, {0}},
      {"folder holds a file", [&](CRKCatalog& c) { return one(c.HasFolderFile(3, CString(u"notes.TXT"))); }, {1}},
      {"folder of a file", [&](CRKCatalog& c) { UINT f = 9; const DWORD r = c.GetFileFolder(4, f); return Ids{r, f}; }, {10001, 3}},
      {"folder of an absent file", [&](CRKCatalog& c) { UINT f = 9; const DWORD r = c.GetFileFolder(42, f); return Ids{r, f}; }, {10020, 0}},
      {"folder on any medium: the lowest id", [&](CRKCatalog& c) { return one(c.LookupFolder(photos, CString(), CString())); }, {2}},
      {"folder on the other medium", [&](CRKCatalog& c) { return one(c.LookupFolder(photos, CString(u"m2"), CString())); }, {4}},
      {"folder on an unknown medium", [&](CRKCatalog& c) { return one(c.LookupFolder(photos, CString(u"M3"), CString())); }, {0}},
      {"folder by a file's location", [&](CRKCatalog& c) { return one(c.LookupFolder(CRKURI(u"file://C:/Photos/", false), CString(), CString())); }, {0}},
      {"parent of a folder", [&](CRKCatalog& c) { return one(c.FindParentFolder(CRKURI(u"file://C:/Photos/2019/", true), CString(u"M1"), CString(u"100"))); }, {2}},
      {"parent of a file's folder", [&](CRKCatalog& c) { return one(c.FindParentFolder(CRKURI(u"file://C:/Photos/2019/x.jpg", false), CString(u"M1"), CString(u"100"))); }, {2}},
      {"parent restricted to another folder", [&](CRKCatalog& c) { return one(c.FindParentFolder(CRKURI(u"file://C:/Photos/2019/", true), CString(u"M1"), CString(u"100"), 4)); }, {0}},
      {"parent of a drive root", [&](CRKCatalog& c) { return one(c.FindParentFolder(CRKURI(u"file://C:/", true), CString(u"M1"), CString(u"100"))); }, {0}},
      {"parent catalogued on another medium only", [&](CRKCatalog& c) { CRKFolder5 f; c.LookupFolder(4, f); return one(c.FindParentFolder(f)); }, {0}},
      {"root folders after connecting", [&](CRKCatalog& c) { Ids ids; c.GetRootFolders(ids); return ids; }, {1, 4, 5}},
      {"children", [&](CRKCatalog& c) { Ids ids; c.GetFolderChildren(1, ids, false); return ids; }, {2}},
      {"children, recursive", [&](CRKCatalog& c) { Ids ids; c.GetFolderChildren(1, ids, true); return ids; }, {2, 3}},
      {"children of an absent folder", [&](CRKCatalog& c) { Ids ids{7}; return Ids{c.GetFolderChildren(99, ids, true), UINT(ids.size())}; }, {10020, 0}},
      {"folder files", [&](CRKCatalog& c) { Ids ids; c.GetFolderFiles(1, ids, false); return ids; }, {5}},
      {"folder files, recursive", [&](CRKCatalog& c) { Ids ids; c.GetFolderFiles(1, ids, true); return ids; }, {1, 3, 4, 5}},
      {"folder files of an absent folder", [&](CRKCatalog& c) { Ids ids; return one(c.GetFolderFiles(99, ids, true)); }, {10020}},
      {"extension without dot", [&](CRKCatalog& c) { CBitVector b; c.GetFilesForExt(CString(u"jpg"), b); Ids ids; b.Convert(ids); return ids; }, {1, 2, 3}},
      {"extension with dot, upper case", [&](CRKCatalog& c) { CBitVector b; c.GetFilesForExt(CString(u".JPG"), b); Ids ids; b.Convert(ids); return ids; }, {1, 2, 3}},
      {"extension list", [&](CRKCatalog& c) { CBitVector b; c.GetFilesForExt({CString(u"jpeg"), CString(u"Txt")}, b); Ids ids; b.Convert(ids); return ids; }, {4, 5}},
      {"checksum on any medium", [&](CRKCatalog& c) { Ids ids; c.LookupFile(7, CString(), CString(), ids); return ids; }, {1, 2, 4}},
      {"checksum on a medium", [&](CRKCatalog& c) { Ids ids; c.LookupFile(7, CString(u"M1"), CString(u"100"), ids); return ids; }, {1, 4}},
      {"checksum on a medium named in other case", [&](CRKCatalog& c) { Ids ids; c.LookupFile(7, CString(u"m1"), CString(u"100"), ids); return ids; }, {}},
      {"checksum on a serial number", [&](CRKCatalog& c) { Ids ids; c.LookupFile(7, DWORD(200), ids); return ids; }, {2}},
      {"checksum and size", [&](CRKCatalog& c) { CBitVector b; c.GetFilesForCRC(7, 100, b); Ids ids; b.Convert(ids); return ids; }, {1}},
      {"checksum in a scope", [&](CRKCatalog& c) { CBitVector b; const CBitVector scope(Ids{2, 4, 5}); c.GetFilesForCRC(7, 0, b, &scope); Ids ids; b.Convert(ids); return ids; }, {2, 4}},
      {"root folders of a drive", [&](CRKCatalog& c) { Ids ids; c.GetFolders(ids, true, u"c:", DWORD(0)); return ids; }, {1, 4}},
      {"folders of a drive", [&](CRKCatalog& c) { Ids ids; c.GetFolders(ids, false, u"D:", DWORD(0)); return ids; }, {5}},
      {"folders of a serial number", [&](CRKCatalog& c) { Ids ids; c.GetFolders(ids, false, static_cast<LPCWSTR>(nullptr), DWORD(200)); return ids; }, {4}},
      {"folders of a location's drive and a medium id", [&](CRKCatalog& c) { Ids ids; c.GetFolders(ids, false, static_cast<LPCWSTR>(u"file://c:/x/"), static_cast<LPCWSTR>(u"m1")); return ids; }, {1, 2, 3}},
      {"a medium id is not a serial", [&](CRKCatalog& c) { Ids ids; c.GetFolders(ids, false, static_cast<LPCWSTR>(u"file://c:/x/"), static_cast<LPCWSTR>(u"100")); return ids; }, {}},
      {"the same place on every medium", [&](CRKCatalog& c) { std::vector<CRKFolder5> f; c.EnumFolders(photos, f); Ids ids; for (auto& x : f) ids.push_back(x.Oid()); return ids; }, {2, 4}},
      {"folder thumbnail", [&](CRKCatalog& c) { return Ids{c.GetFolderThumb(3), c.GetFolderThumb(99)}; }, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ask(Catalog()), c.expected) << c.what;
}

TEST_F(CatalogLookups, FileLocationIsTheFolderFollowedByTheName) {
  struct Case {
    UINT file;
    const char16_t* location;
  };
  for (const Case c : {Case{1, u"file://C:/Photos/2019/IMG_1.jpg"}, Case{5, u"file://C:/b.JPEG"}}) {
    CRKURI uri;
    // Fatal on failure, since the checks below read the location this call fills in.
    ASSERT_EQ(Catalog().GetFileURI(c.file, uri), 10001u);
    EXPECT_EQ(uri.AsString(), std::u16string(c.location));
    // The location is built from a folder's, yet it must be marked as a file's, because lookups
    // tell the two apart.
    EXPECT_FALSE(uri.IsFolder());
  }
  CRKURI none;
  EXPECT_EQ(Catalog().GetFileURI(42, none), 10020u);
  CRKCatFile5 file;
  EXPECT_EQ(Catalog().LookupFile(2, file), 10001u);
  EXPECT_EQ(file.Properties().Name, CString(u"img_1.JPG"));
  EXPECT_EQ(Catalog().LookupFile(42, file), 10020u);
}

// An odd number of quarter turns swaps width and height, so the 4000 x 3000 of file 1 becomes 3000
// x 4000 and portrait. 450 degrees is a full turn plus 90 and counts as one quarter turn, 270 as
// three; 180 and 360 are even and change nothing, as do 90 and -90 together.
TEST_F(CatalogLookups, OrientationCountsOnlyTheQuarterTurnsThatAreApplied) {
  // File 1 is 4000 x 3000 (landscape), file 2 3000 x 4000, file 3 1000 x 1005.
  struct Step {
    float angle;
    bool disabled;
  };
  struct Case {
    std::vector<Step> steps;
    // When false, the stored steps are ignored and the file's own width and height decide.
    bool useTransforms;
    bool portrait;  // of file 1
  };
  const Case cases[] = {
      {{}, true, false},
      {{{90, false}}, true, true},
      {{{-90, false}}, true, true},  // turned left
      {{{270, false}}, true, true},
      {{{450, false}}, true, true},
      {{{360, false}}, true, false},
      {{{180, false}}, true, false},
      {{{90, true}}, true, false},  // kept but skipped
      {{{90, false}, {-90, false}}, true, false},
      {{{90, false}}, false, false},
  };
  CRKEngine5& engine = db_.Engine();
  for (const Case& c : cases) {
    // A fresh list each round replaces what the round before stored for file 1. If steps piled up
    // instead, the -90 of the third case would cancel the 90 of the second and file 1 would not be
    // portrait.
    CRKFileTransform5 list;
    for (const Step& s : c.steps) {
      CRKFileTransform5::STransform step;
      step.m_eType = CRKFileTransform5::STransform::eRotate;
      step.m_fAngle = s.angle;
      step.m_nFlags = s.disabled ? DWORD(CRKFileTransform5::STransform::eFlagDisabled) : DWORD(0);
      list.Transforms().push_back(step);
    }
    // A list with steps must answer 10001. An empty list may also answer 10020, as in the first
    // case, where nothing has been stored for file 1 yet.
    const DWORD stored = engine.SetFileTransforms(1, &list, false);
    EXPECT_TRUE(stored == 10001u || (c.steps.empty() && stored == 10020u)) << stored;
    CBitVector portrait, landscape;
    // Portrait and landscape are asked separately, so the checks below also catch file 1 turning
    // up in both answers or in neither.
    Catalog().GetFilesForOrientation(CRKCatalog::eOrientPortrait, portrait, c.useTransforms);
    Catalog().GetFilesForOrientation(CRKCatalog::eOrientLandscape, landscape, c.useTransforms);
    // Used in the failure messages only; the test for an empty list keeps steps[0] from being read
    // when there is no step.
    const float first = c.steps.empty() ? 0 : c.steps[0].angle;
    EXPECT_EQ(portrait.Test(1), c.portrait) << "first angle " << first << " steps " << c.steps.size();
    EXPECT_EQ(landscape.Test(1), !c.portrait) << "first angle " << first;
    // File 2 has no stored steps, so its 3000 x 4000 stays portrait in every round, whatever file
    // 1 is given.
    EXPECT_TRUE(portrait.Test(2));
  }
  // Nearly square counts as square even when it is also portrait.
  CBitVector all;
  // Flags combine to a union, and together the three cover the whole catalogue, including file 4,
  // whose size is 0 x 0.
  Catalog().GetFilesForOrientation(CRKCatalog::eOrientPortrait | CRKCatalog::eOrientLandscape |
                                       CRKCatalog::eOrientSquare,
                                   all, false);
  Ids ids;
  all.Convert(ids);
  EXPECT_EQ(ids, (Ids{1, 2, 3, 4, 5}));
  CBitVector square;
  // Square takes in file 3, whose sides differ by 5 in 1000, and file 4 with its two zero sides,
  // but not file 5 at 500 x 400.
  Catalog().GetFilesForOrientation(CRKCatalog::eOrientSquare, square, false);
  // ids still holds the five ids from above, so the comparison also shows that Convert replaces
  // the contents of the list.
  square.Convert(ids);
  EXPECT_EQ(ids, (Ids{3, 4}));
}

// Folder 1 itself holds only file 5, of size 1. With its subfolders it adds files 1, 3 and 4: 100
// + 300 + 50 + 1 = 451. The subset {3, 4} leaves 300 + 50 = 350.
TEST_F(CatalogLookups, FileSizeCountsTheSubsetAndStopsWhenTheEventIsNotSet) {
  struct Case {
    bool recursive;
    const CBitVector* subset;
    int event;  // 0 none, 1 set, 2 not set
    DWORD result;
    ULONGLONG size;
    UINT count;
  };
  // The cases keep a pointer to this vector, so it has to be declared before them and outlive
  // them.
  const CBitVector subset(Ids{3, 4});
  const Case cases[] = {
      {false, nullptr, 0, 10001, 1, 1},
      {true, nullptr, 0, 10001, 451, 4},
      {true, &subset, 0, 10001, 350, 2},
      {true, nullptr, 1, 10001, 451, 4},
      // Stopped at position 0, having counted that file.
      {true, nullptr, 2, 10000, 100, 1},
  };
  for (const Case& c : cases) {
    // The second argument makes the event manual-reset, so waiting on it does not clear it. An
    // auto-reset event would be cleared by the first successful wait, and a count that checks it
    // again would then stop early.
    CEvent event(c.event == 1, TRUE);
    // Starting at 7 shows that the call sets its outputs and does not add to them: adding would
    // give 458 instead of 451.
    ULONGLONG size = 7;
    UINT count = 7;
    EXPECT_EQ(Catalog().CalculateFileSize(1, c.recursive, size, count, c.subset, c.event ? &event : nullptr),
              c.result);
    EXPECT_EQ(size, c.size) << c.recursive << c.event;
    EXPECT_EQ(count, c.count) << c.recursive << c.event;
  }
  ULONGLONG size = 7;
  UINT count = 7;
  // An absent folder gives not found and still clears both outputs, so a caller that ignores the
  // result reads 0, not its old values.
  EXPECT_EQ(Catalog().CalculateFileSize(99, true, size, count), 10020u);
  EXPECT_EQ(size + count, 0u);
}

}  // namespace
