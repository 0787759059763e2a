// Saved filters written through the engine narrowing a request's file list
// (each later filter within the matches of the one before, filters without
// an enabled part skipped, unknown names refused, an empty list left alone),
// and the metadata search tags Start reads from the database's own tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "testsupport/FreshProcess.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

class SavedFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    CRKQueryManager& manager = *catalogue_.Engine().QueryManager();
    // The stored set starts empty, so that the built-in filters are not made.
    CRKQueryStack none;
    ASSERT_TRUE(manager.StoreQueries(none));
    AddNameFilter(u"With r", u"r", true);   // harbour, birthday, party
    AddNameFilter(u"With h", u"h", true);   // beach, harbour, birthday
    AddNameFilter(u"With y", u"y", true);   // family, birthday, party
    AddNameFilter(u"Switched off", u"z", false);
  }

  // A stored filter of the files whose names contain the text.
  void AddNameFilter(const char16_t* name, const char16_t* text, bool enabled) {
    CRKQueryManager& manager = *catalogue_.Engine().QueryManager();
    CRKQuery query(&manager);
    query.Name() = name;
    CRKQueryFileName::SParams params;
    params.Mode = CRKQueryBase::eOpContains;
    params.Pattern = text;
    static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName))->SetParams(params);
    query.EnableQuery(CRKQueryBase::eQueryFileName, enabled);
    ASSERT_TRUE(manager.AddQuery(&query, 0)) << wstest::Utf8(name);
  }

  std::vector<UINT> Ids(const std::vector<std::string>& names) const { return catalogue_.Ids(names); }

  wstest::CacheTestCatalogue catalogue_;
};

TEST_F(SavedFilters, EachFilterNarrowsTheListInTheOrderOfTheNames) {
  const std::vector<std::string> all = {"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg"};
  struct Case {
    const char* what;
    std::vector<CString> names;
    std::vector<std::string> files;  // the list given
    bool result;
    std::vector<std::string> left;  // ascending
  };
  const Case cases[] = {
      {"no filter", {}, {"party.jpg", "beach.jpg"}, true, {"party.jpg", "beach.jpg"}},
      {"one", {u"With r"}, all, true, {"harbour.jpg", "birthday.jpg", "party.jpg"}},
      {"the second within the first's matches", {u"With r", u"With h"}, all, true, {"harbour.jpg", "birthday.jpg"}},
      {"three", {u"With r", u"With h", u"With y"}, all, true, {"birthday.jpg"}},
      {"only within the list", {u"With r"}, {"party.jpg", "beach.jpg", "family.jpg"}, true, {"party.jpg"}},
      {"the same name twice", {u"With h", u"With h"}, all, true, {"beach.jpg", "harbour.jpg", "birthday.jpg"}},
      {"nothing left", {u"With h", u"With y", u"With r"}, {"beach.jpg", "party.jpg"}, true, {}},
      {"one without an enabled part last", {u"With y", u"Switched off"}, all, true,
       {"family.jpg", "birthday.jpg", "party.jpg"}},
      {"only one without an enabled part", {u"Switched off"}, {"party.jpg", "beach.jpg"}, true,
       {"party.jpg", "beach.jpg"}},
      {"an unknown name", {u"With r", u"Nowhere"}, all, false, all},
      {"names compare with case", {u"with r"}, all, false, all},
  };
  for (const Case& c : cases) {
    std::vector<UINT> ids;
    for (const std::string& file : c.files) ids.push_back(catalogue_.Id(file));
    EXPECT_EQ(catalogue_.Service().ApplyFilters(c.names, ids), c.result) << c.what;
    std::vector<UINT> expected;
    for (const std::string& file : c.left) expected.push_back(catalogue_.Id(file));
    if (c.result && c.left != c.files) expected = Ids(c.left);
    EXPECT_EQ(catalogue_.Names(ids), catalogue_.Names(expected)) << c.what;
  }
}

TEST_F(SavedFilters, AnEmptyListStaysEmptyWhateverTheNames) {
  for (const std::vector<CString>& names : {std::vector<CString>{u"Nowhere"}, std::vector<CString>{u"With r"}}) {
    std::vector<UINT> ids;
    EXPECT_TRUE(catalogue_.Service().ApplyFilters(names, ids)) << wstest::Utf8(names[0]);
    EXPECT_TRUE(ids.empty()) << wstest::Utf8(names[0]);
  }
}

TEST(WebServicesSearchTags, StartReadsTheSearchTagsTheDatabaseDefinesInTheirOrder) {
  if (!testsupport::InFreshProcess()) return;
  wstest::CacheTestCatalogue catalogue;
  testsupport::WebServiceFixture& fixture = catalogue.Catalogue();
  // Four of the 31 tags, added out of the search's order; the store finds
  // its standard tags when it loads the database again.
  struct Added {
    const char16_t *group, *id, *name;
  };
  const Added added[] = {{u"PDF::Info", u"Title", u"Title"},
                         {u"ID3::v1", u"3", u"Title"},
                         {u"Composite", u"City", u"City"},
                         {u"XMP::dc", u"title", u"Title"},
                         {u"XMP::dc", u"subject", u"Subject"}};  // a standard tag no search covers
  std::vector<UINT> ids;
  for (const Added& tag : added) ids.push_back(catalogue.AddTag(tag.group, tag.id, tag.name));
  CRKEngine5& engine = catalogue.Engine();
  engine.Close(nullptr, 0);
  ASSERT_EQ(engine.Open(CString(fixture.databasePath.c_str()), nullptr, 0, false, true, false),
            testsupport::WebServiceFixture::kEngineOk);

  wstest::UseAppDataBelow(fixture.dir);
  wstest::Settings settings;
  settings.StorageDBFileName = CString(fixture.dir.Win(u"storage.rkws").c_str());
  settings.DocumentRoot = u"web";
  wstest::ProbeService& service = catalogue.Service();
  ASSERT_TRUE(service.Start(settings)) << catalogue.Log().Text();
  // Title (105), City (208), the ID3 v1 title (175) and the PDF title (199).
  EXPECT_EQ(service.MDSearchTags(), (std::vector<UINT>{ids[3], ids[2], ids[1], ids[0]}));
  service.Stop();
}

TEST(WebServicesSearchTags, AStoreWithoutTheTagsGivesNone) {
  wstest::CacheTestCatalogue catalogue;
  catalogue.Service().LoadMDSearchTags();
  EXPECT_TRUE(catalogue.Service().MDSearchTags().empty());
  wstest::ProbeService noEngine(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  noEngine.LoadMDSearchTags();
  EXPECT_TRUE(noEngine.MDSearchTags().empty());
}

}  // namespace
