// The catalogue shows a visitor the record of every id it is given, each
// index once, whether it looks the ids up one by one (a few) or walks its
// whole map (many), ids named twice included; an id it lacks gives not found.
// A folder's record is shown the same way, one folder at a time or several
// under one look.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/catalog/RKCatalog.h"

namespace {

// Files without metadata in a few folders.
testsupport::QueryFixtureShape CatalogVisitShape(UINT files, UINT folders) {
  testsupport::QueryFixtureShape shape;
  shape.files = files;
  shape.folders = folders;
  shape.metadataEvery = 0;
  return shape;
}

class CatalogVisitRecorder : public CRKCatalog::CFileVisitor {
 public:
  explicit CatalogVisitRecorder(size_t count) : seen(count, 0), names(count) {}
  void Visit(size_t index, const CRKCatFile5& file) override {
    ++seen[index];
    ids.push_back(file.Oid());
    names[index] = file.Properties().Name.view();
  }
  std::vector<int> seen;
  std::vector<std::u16string> names;
  std::vector<UINT> ids;
};

TEST(CatalogVisit, EveryIdsRecordOnceAtItsIndex) {
  querytest::QueryDatabase db(CatalogVisitShape(6000, 10));
  std::vector<UINT> all;
  for (const auto& f : db.Files()) all.push_back(f.id);
  testsupport::QueryFixtureRandom random(5);
  for (size_t i = all.size(); i > 1; --i) std::swap(all[i - 1], all[random.Below(static_cast<UINT>(i))]);
  std::vector<UINT> manyTwice = all;
  manyTwice.insert(manyTwice.begin() + 100, all[7]);
  manyTwice.push_back(all[7]);
  std::vector<UINT> manyMissing = all;
  manyMissing[3000] = 999999;
  struct Case {
    const char* label;
    std::vector<UINT> ids;
    DWORD expected;
  };
  const Case cases[] = {
      {"few", {all[0], all[1], all[0], all[2]}, 10001},
      {"none", {}, 10001},
      {"many", all, 10001},
      {"many, one twice", manyTwice, 10001},
      {"few, one missing", {all[0], 999999, all[1]}, 10020},
      {"many, one missing", manyMissing, 10020},
  };
  for (const Case& c : cases) {
    CatalogVisitRecorder recorder(c.ids.size());
    EXPECT_EQ(db.Engine().Catalog().VisitFiles(c.ids, recorder), c.expected) << c.label;
    if (c.expected != 10001) continue;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      ASSERT_EQ(recorder.seen[i], 1) << c.label << " " << i;
      EXPECT_EQ(recorder.names[i], db.Files()[c.ids[i] - 1].name) << c.label << " " << i;
    }
    EXPECT_EQ(recorder.ids.size(), c.ids.size()) << c.label;
  }
}

class CatalogVisitFolderRecorder : public CRKCatalog::CFolderVisitor {
 public:
  void Visit(const CRKFolder5& folder) override {
    ++seen;
    location = folder.URI().AsString();
    files = folder.Files();
  }
  int seen = 0;
  std::u16string location;
  std::vector<UINT> files;
};

TEST(CatalogVisit, AFoldersRecordAsLookingItUpCopiesIt) {
  querytest::QueryDatabase db(CatalogVisitShape(200, 4));
  struct Case {
    const char* label;
    UINT folder;
    DWORD expected;
  } const cases[] = {{"first", 1, 10001}, {"last", 4, 10001}, {"unknown", 999, 10020}, {"none", 0, 10020}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CatalogVisitFolderRecorder recorder;
    EXPECT_EQ(db.Engine().Catalog().VisitFolder(c.folder, recorder), c.expected);
    if (c.expected != 10001) {
      EXPECT_EQ(recorder.seen, 0);
      continue;
    }
    CRKFolder5 copy;
    ASSERT_EQ(db.Engine().GetFolder(c.folder, &copy), 10001u);
    EXPECT_EQ(recorder.seen, 1);
    EXPECT_EQ(recorder.location, copy.URI().AsString());
    EXPECT_EQ(recorder.files, copy.Files());
    EXPECT_FALSE(recorder.files.empty());
  }
}

// Several folders at once are shown as one by one, each at its index in
// the list, an unknown one passed over.
TEST(CatalogVisit, SeveralFoldersAsOneByOneAtTheirIndexes) {
  querytest::QueryDatabase db(CatalogVisitShape(200, 4));
  class Recorder : public CRKCatalog::CFolderListVisitor {
   public:
    void Visit(size_t index, const CRKFolder5& folder) override {
      seen.emplace_back(index, folder.URI().AsString());
      files.push_back(folder.Files());
    }
    std::vector<std::pair<size_t, std::u16string>> seen;
    std::vector<std::vector<UINT>> files;
  };
  struct Case {
    const char* label;
    std::vector<UINT> folders;
    DWORD expected;
  } const cases[] = {
      {"none", {}, 10001},
      {"all in order", {1, 2, 3, 4}, 10001},
      {"backwards, one twice", {4, 2, 4, 1}, 10001},
      {"an unknown one among them", {3, 999, 1}, 10020},
      {"only unknown ones", {0, 999}, 10020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Recorder recorder;
    EXPECT_EQ(db.Engine().Catalog().VisitFolders(c.folders, recorder), c.expected);
    Recorder oneByOne;
    for (size_t i = 0; i < c.folders.size(); ++i) {
      CatalogVisitFolderRecorder one;
      if (db.Engine().Catalog().VisitFolder(c.folders[i], one) != 10001) continue;
      oneByOne.seen.emplace_back(i, one.location);
      oneByOne.files.push_back(one.files);
    }
    EXPECT_EQ(recorder.seen, oneByOne.seen);
    EXPECT_EQ(recorder.files, oneByOne.files);
  }
}

}  // namespace
