// The group cache on the catalogue fixture's database read by the engine:
// metadata-tag groupings and the four pseudo-tags as one table (unknown and
// miswritten names, a key asked twice, two options, dimensions with their
// aspect-ratio classes, extensions, cameras through the make and model
// values with their normalised names, exposure times in logical order), the
// camera-name table, the usage list across runs of one storage database,
// the two file-set operations of a record, the statistics, and threads that
// miss one key at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "webservices/caches/RKWSGroupCache.h"
#include "webservices/tests/WebCacheTestSupport.h"

namespace {

using GroupCacheGroups = std::vector<std::tuple<UINT, std::string, std::vector<std::string>>>;

// The tags a case writes values of.
struct GroupCacheTags {
  // Zero until GroupCacheMakeTags fills them in; the ids belong to one database.
  UINT make = 0, model = 0, city = 0, exposure = 0;
};

// The table of cases is written before any database exists, so a value names its tag by a pointer
// to member, and the test reads the real id from that case's GroupCacheTags. A null text stands
// for a missing value and is handed to AddValue as it is.
struct GroupCacheValue {
  std::string file;
  UINT GroupCacheTags::*tag;
  const char16_t* text;
};

struct GroupCacheCase {
  const char* what;
  std::vector<wstest::CacheTestFile> files;
  std::vector<GroupCacheValue> values;
  std::vector<std::pair<const char16_t*, DWORD>> calls;
  bool built;               // the last call gives a record
  GroupCacheGroups groups;  // of the last call: id, name, files
  // Keys as name|option, least recently used first. Asking for City, vxc-hasgpsdata and City again
  // leaves City at the end.
  std::vector<std::string> usage;
};

// These files are in each catalogue before a case adds its own, so they turn up wherever a
// grouping covers all files, as the one by extension does.
const std::vector<std::string> kGroupCacheFixtureFiles = {"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg",
                                                          "party.jpg"};

std::vector<std::string> GroupCacheWith(std::vector<std::string> files) {
  files.insert(files.end(), kGroupCacheFixtureFiles.begin(), kGroupCacheFixtureFiles.end());
  return files;
}

// Has to run before values are added, since AddValue needs the ids. Make and Model feed
// vxc-camera, ShutterSpeed the case of logical order, and City stands for a plain tag.
GroupCacheTags GroupCacheMakeTags(wstest::CacheTestCatalogue& db) {
  GroupCacheTags tags;
  tags.make = db.AddTag(u"Exif::Main", u"271", u"Make", 1);
  tags.model = db.AddTag(u"Exif::Main", u"272", u"Model", 2);
  tags.exposure = db.AddTag(u"Composite", u"ShutterSpeed", u"ShutterSpeed", 6, u"ShutterSpeed");
  tags.city = db.AddTag(u"XMP::photoshop", u"City", u"City", -1, u"City");
  return tags;
}

TEST(RKWSGroupCache, GroupingsOfTagsAndPseudoTags) {
  using T = GroupCacheTags;
  // A file with a size falls into two groups, one by orientation and one by ratio. 300 x 200 is
  // landscape and 3:2, and 200 x 300 is portrait but 3:2 as well. A height of 0 gives landscape
  // and other, 1000 x 100 matches no named ratio, and 0 x 0 is in no group.
  const std::vector<wstest::CacheTestFile> shapes = {
      {u"wide.jpg", 300, 200}, {u"tall.jpg", 200, 300}, {u"box.jpg", 100, 100},
      {u"flat.jpg", 100, 0},   {u"zero.jpg", 0, 0},     {u"odd.jpg", 1000, 100}};
  // Ids need not follow the order of the groups: 1/8 comes first with id 3. Cameras merge only
  // between neighbours in the order of the raw names: Canon Canon EOS and Canon EOS both shorten
  // to Canon EOS, but Canon D30 sorts between them, so they stay two groups. An empty model leaves
  // the joining space, as in "Leica ", a missing make gives the empty name, and a file with both
  // values empty or without a model is left out.
  const GroupCacheCase cases[] = {
      {"an unknown tag", {}, {{"beach.jpg", &T::city, u"Paris"}}, {{u"NoSuchTag", 0}}, false, {}, {}},
      {"a pseudo-tag written in upper case", {}, {{"beach.jpg", &T::make, u"Canon"}, {"beach.jpg", &T::model, u"EOS"}},
       {{u"VXC-camera", 0}}, false, {}, {}},
      {"an unknown pseudo-tag", {}, {}, {{u"vxc-colour", 0}}, false, {}, {}},
      {"the camera without camera values", {}, {{"beach.jpg", &T::city, u"Paris"}}, {{u"vxc-camera", 0}}, false, {}, {}},
      {"one key twice",
       {},
       {{"beach.jpg", &T::city, u"Paris"}, {"family.jpg", &T::city, u"Paris"}, {"birthday.jpg", &T::city, u"Rome"}},
       {{u"City", 0}, {u"vxc-hasgpsdata", 0}, {u"City", 0}},
       true,
       {{1, "Paris", {"beach.jpg", "family.jpg"}}, {2, "Rome", {"birthday.jpg"}}},
       {"vxc-hasgpsdata|0", "City|0"}},
      {"options 0 and 5",
       {},
       {{"beach.jpg", &T::city, u"Paris"}, {"birthday.jpg", &T::city, u"Rome"}, {"party.jpg", &T::city, u""}},
       {{u"City", 0}, {u"City", 5}},
       true,
       {{1, "Paris", {"beach.jpg"}}, {2, "Rome", {"birthday.jpg"}}},
       {"City|0", "City|5"}},
      {"dimensions with their aspect-ratio classes",
       shapes,
       {},
       {{u"vxc-dimensions", 0}},
       true,
       {{2, "landscape", {"wide.jpg", "flat.jpg", "odd.jpg"}},
        {1, "portrait", {"tall.jpg"}},
        {3, "square", {"box.jpg"}},
        {4, "3:2", {"wide.jpg", "tall.jpg"}},
        {5, "1:1", {"box.jpg"}},
        {6, "other", {"flat.jpg", "odd.jpg"}}},
       {"vxc-dimensions|0"}},
      {"GPS data",
       {{u"here.jpg", 10, 10, true}, {u"there.jpg", 10, 10, false}},
       {},
       {{u"vxc-hasgpsdata", 3}},
       true,
       {{1, "hasGpsData", {"here.jpg"}}},
       {"vxc-hasgpsdata|3"}},
      {"no file with GPS data", {}, {}, {{u"vxc-hasgpsdata", 0}}, true, {{1, "hasGpsData", {}}}, {"vxc-hasgpsdata|0"}},
      {"extensions in upper case, none first",
       {{u"a.JPG"}, {u"b.jpg"}, {u"noext"}, {u"c.tif"}},
       {},
       {{u"vxc-file-extension", 0}},
       true,
       {{1, "", {"noext"}}, {2, "JPG", GroupCacheWith({"a.JPG", "b.jpg"})}, {3, "TIF", {"c.tif"}}},
       {"vxc-file-extension|0"}},
      {"cameras by normalised name, apart when not neighbours",
       {},
       {{"beach.jpg", &T::make, u"Canon"},
        {"beach.jpg", &T::model, u"Canon EOS"},
        {"harbour.jpg", &T::make, u"Canon"},
        {"harbour.jpg", &T::model, u"D30"},
        {"family.jpg", &T::make, u"Canon"},
        {"family.jpg", &T::model, u"EOS"},
        {"birthday.jpg", &T::make, u"NIKON CORPORATION"},
        {"birthday.jpg", &T::model, u"NIKON D70"},
        {"party.jpg", &T::make, u"NIKON"},
        {"party.jpg", &T::model, u"D70"}},
       {{u"vxc-camera", 0}},
       true,
       {{1, "Canon EOS", {"beach.jpg"}},
        {2, "Canon D30", {"harbour.jpg"}},
        {3, "Canon EOS", {"family.jpg"}},
        {4, "NIKON D70", {"birthday.jpg", "party.jpg"}}},
       {"vxc-camera|0"}},
      {"a camera with an empty model or a missing value",
       {},
       {{"beach.jpg", &T::make, u"Leica"},
        {"beach.jpg", &T::model, u""},
        {"harbour.jpg", &T::make, u""},
        {"harbour.jpg", &T::model, u""},
        {"family.jpg", &T::make, nullptr},
        {"family.jpg", &T::model, u"X1"},
        {"birthday.jpg", &T::make, u"Leica"}},
       {{u"vxc-camera", 0}},
       true,
       {{1, "", {"family.jpg"}}, {2, "Leica ", {"beach.jpg"}}},
       {"vxc-camera|0"}},
      {"exposure times in logical order",
       {},
       {{"beach.jpg", &T::exposure, u"1/125"}, {"harbour.jpg", &T::exposure, u"1/8"},
        {"family.jpg", &T::exposure, u"1/60"}},
       {{u"ShutterSpeed", 0}},
       true,
       {{3, "1/8", {"harbour.jpg"}}, {2, "1/60", {"family.jpg"}}, {1, "1/125", {"beach.jpg"}}},
       {"ShutterSpeed|0"}},
  };
  for (const GroupCacheCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new catalogue for each case keeps ids, values and usage of one case out of the next.
    wstest::CacheTestCatalogue db;
    GroupCacheTags tags = GroupCacheMakeTags(db);
    // Files come before values, because a value finds its file by name, and both come before the
    // first GetData, which builds its record from them.
    for (const wstest::CacheTestFile& file : c.files) db.AddFile(file);
    for (const GroupCacheValue& value : c.values) db.AddValue(value.file, tags.*value.tag, value.text);
    // Start is not called, so nothing is preloaded and the usage list holds only what this case
    // asks for.
    CRKWSGroupCache cache(&db.Service());
    // Holding all the records until the comparison keeps them alive, so equal pointers really mean
    // one shared record and not a reused address.
    std::vector<std::pair<CRKWSGroupCache::SGroupCacheKey, CRKWSGroupCache::DataPtr>> answers;
    for (const auto& [tag, option] : c.calls) answers.emplace_back(CRKWSGroupCache::SGroupCacheKey{tag, option}, cache.GetData(tag, option));
    // Every answer to one key is the one record stored under it.
    for (const auto& [key, record] : answers)
      for (const auto& [other, otherRecord] : answers)
        if (key == other) {
          EXPECT_EQ(record, otherRecord) << wstest::Utf8(key.TagName);
        }
    const CRKWSGroupCache::DataPtr last = answers.back().second;
    // An ASSERT, as the record is dereferenced further down; a mismatch ends the whole test, later
    // cases included.
    ASSERT_EQ(last != nullptr, c.built);
    // Compared before the early exit, so it also shows that a name which builds nothing leaves no
    // usage key.
    EXPECT_EQ(wstest::Utf8List(cache.UsageListForTesting()), c.usage);
    if (!last) {
      EXPECT_EQ(cache.EntriesForTesting(), 0u);
      continue;
    }
    GroupCacheGroups groups;
    for (const VXMetabase::SGroupResultItem& item : last->Items) {
      EXPECT_EQ(item.Count, item.Oids.size());
      groups.emplace_back(item.Index, wstest::Utf8(item.Value), db.Names(item.Oids));
    }
    GroupCacheGroups expected = c.groups;
    // The table's names are turned into ids and back, so that both sides of the comparison come
    // out of db.Names and the order in which a case lists its files does not matter.
    for (auto& [id, name, files] : expected) files = db.Names(db.Ids(files));
    EXPECT_EQ(groups, expected);
    const CString& lastTag = answers.back().first.TagName;
    // A real tag's record carries the tag's id in the database; the pseudo-tags have no such id
    // and carry 0.
    EXPECT_EQ(last->TagId, lastTag == u"City" ? tags.city : lastTag == u"ShutterSpeed" ? tags.exposure : 0u);
    // The first of equal names answers for its value.
    for (const auto& [id, name, files] : expected) {
      CBitVector found;
      last->GetValueFiles({CString(plat::FromUtf8(name).c_str())}, &found, false);
      std::vector<UINT> ids;
      found.Convert(ids);
      // With two groups called Canon EOS, asking for the name gives beach.jpg of the first both
      // times, and family.jpg of the second is not reached. The search cannot fail, since the name
      // comes from the same list.
      const auto first = std::find_if(expected.begin(), expected.end(), [&](const auto& g) { return std::get<1>(g) == name; });
      EXPECT_EQ(db.Names(ids), std::get<2>(*first)) << name;
    }
  }
}

// A longer company name has to be replaced before a shorter one it starts with: were OLYMPUS
// OPTICAL shortened first, OLYMPUS OPTICAL CO.,LTD C2 would become OLYMPUS CO.,LTD C2 and the
// longer row would no longer match. Matching respects case, so canon canon eos stays, and it is
// not tied to the start of the text, as Sony A7 Canon Canon shows.
TEST(RKWSGroupCache, CameraNamesAreShortenedRowByRowInOrder) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"NIKON CORPORATION NIKON D70", "NIKON D70"},
      {u"NIKON CORPORATION D70", "NIKON D70"},
      {u"PENTAX Corporation PENTAX K-5", "PENTAX K-5"},
      {u"RICOH IMAGING COMPANY, LTD. GR", "Ricoh GR"},
      {u"Leica Camera AG M9", "Leica M9"},
      {u"CASIO COMPUTER CO.,LTD EX-Z", "CASIO EX-Z"},
      {u"OLYMPUS IMAGING CORP. E-M5", "OLYMPUS E-M5"},
      {u"OLYMPUS OPTICAL CO.,LTD C2", "OLYMPUS C2"},
      {u"Canon Canon EOS", "Canon EOS"},
      {u"Nikon Nikon P7", "Nikon P7"},
      {u"EASTMAN KODAK COMPANY KODAK DX", "KODAK DX"},
      {u"Eastman Kodak Company DC", "Kodak DC"},
      {u"FUJI PHOTO FILM CO., LTD. S2", "FUJI S2"},
      {u"HP HP R707", "HP R707"},
      {u"Hasselblad Hasselblad H5", "Hasselblad H5"},
      {u"Konica Corporation Konica Digital Camera KD", "Konica KD"},
      {u"Minolta Co., Ltd. Dimage", "Minolta Dimage"},
      {u"Nokia Nokia N95", "NokiaN95"},
      {u"OLYMPUS CORPORATION E-1", "OLYMPUS E-1"},
      {u"OLYMPUS OPTICAL C5", "OLYMPUS C5"},
      {u"PENTAX PENTAX K10", "PENTAX K10"},
      {u"SAMSUNG SAMSUNG S8", "SAMSUNG S8"},
      {u"SAMSUNG TECHWIN Co. NV", "SAMSUNG NV"},
      {u"Samsung Techwin WB", "Samsung WB"},
      {u"SEIKO EPSON CORP. R-D1", "SEIKO R-D1"},
      {u"SONY ERICSSON SONY ERICSSON K800", "SONY ERICSSON K800"},
      {u"canon canon eos", "canon canon eos"},
      {u"Sony A7 Canon Canon", "Sony A7 Canon"},
  };
  for (const auto& [camera, expected] : cases)
    EXPECT_EQ(wstest::Utf8(CRKWSGroupCache::NormalizeCameraName(camera)), expected) << wstest::Utf8(camera);
}

// The name ends at the first bar and the option is the run of digits right after it, or 0 if there
// is none. So a|b|3 gives a with 0, because b follows the bar, and City|12x4 gives 12. No text is
// refused.
TEST(RKWSGroupCache, UsageKeysParseBackToNameAndOption) {
  const std::tuple<const char16_t*, const char*, DWORD> cases[] = {
      {u"City|7", "City", 7},      {u"City", "City", 0},           {u"City|", "City", 0},
      {u"City|12x4", "City", 12},  {u"a|b|3", "a", 0},             {u"|9", "", 9},
      {u"vxc-camera|1024", "vxc-camera", 1024},
  };
  for (const auto& [text, name, option] : cases) {
    const CRKWSGroupCache::SGroupCacheKey key = CRKWSGroupCache::ParseUsageKey(text);
    EXPECT_EQ(wstest::Utf8(key.TagName), name) << wstest::Utf8(text);
    EXPECT_EQ(key.Option, option) << wstest::Utf8(text);
  }
  EXPECT_EQ(wstest::Utf8(CRKWSGroupCache::UsageKey({u"City", 5})), "City|5");
}

// Stands for one storage file that several caches use in turn, as successive runs of the service
// would. The server store is opened here because the cache's Start and Stop read and write the
// usage list through it.
class GroupCacheUsage : public ::testing::Test {
 protected:
  GroupCacheUsage() : storage_(wstest::Win(db_.Catalogue().dir.Win(u"storage.rkws"))) {
    GroupCacheMakeTags(db_);
    // The ids returned by GroupCacheMakeTags were dropped, so City is looked up by its path.
    // Without this one value City would have no group to show.
    db_.AddValue("beach.jpg", db_.Store().GetOid(u"XMP::photoshop\\City\\City\\0"), u"Paris");
    EXPECT_TRUE(db_.Service().ServerStore()->Open(storage_, true, u"RKWS", true));
    // The list is stored under the database's unique id, so the tests must build the same key as
    // the cache to see its list.
    key_ = u"caches.groups." + db_.Engine().GetUniqueIDString();
  }
  // Closes the store while the service and the folder holding its file still exist; db_ is
  // destroyed only after this body.
  ~GroupCacheUsage() override { db_.Service().ServerStore()->Close(); }

  // The list as a second opener of the storage file reads it.
  std::vector<std::string> Stored() {
    // Reading through a separate store shows that the list has reached the file and is not just
    // held in memory by the server store.
    VXSettingsStore store;
    EXPECT_TRUE(store.Open(storage_, false, u"RKWS", false));
    std::vector<CString> list;
    store.Get(key_.GetString(), list);
    store.Close();
    return wstest::Utf8List(list);
  }
  // Plants a list as an earlier run might have left it; call it before the cache's Start, which is
  // when the list is read.
  void Store(const std::vector<CString>& list) {
    EXPECT_TRUE(db_.Service().ServerStore()->Set(key_.GetString(), list));
  }

  // Declared first because storage_ is initialised from its folder.
  wstest::CacheTestCatalogue db_;
  CString storage_, key_;
};

TEST_F(GroupCacheUsage, EachKeyOnceAndTheTenMostRecentlyUsedStoredAcrossRuns) {
  std::vector<std::string> expected;
  {
    CRKWSGroupCache cache(&db_.Service());
    ASSERT_TRUE(cache.Start());
    // Twelve options make twelve separate keys, two more than are stored.
    for (DWORD option = 0; option < 12; ++option) ASSERT_NE(cache.GetData(u"City", option), nullptr) << option;
    // Using option 3 again moves it to the end: 0, 1, 2, 4 to 11, 3. Stop keeps the last ten, so 0
    // and 1 go and 2 becomes the oldest.
    ASSERT_NE(cache.GetData(u"City", 3), nullptr);
    ASSERT_TRUE(cache.Stop());
    expected = {"City|2", "City|4", "City|5", "City|6", "City|7", "City|8", "City|9", "City|10", "City|11", "City|3"};
    EXPECT_EQ(Stored(), expected) << "first run";
  }
  {
    CRKWSGroupCache cache(&db_.Service());
    ASSERT_TRUE(cache.Start());
    EXPECT_EQ(cache.EntriesForTesting(), 10u);
    // Preloading must keep the stored order; if it counted as use in some other order, the wrong
    // key would be dropped next.
    EXPECT_EQ(wstest::Utf8List(cache.UsageListForTesting()), expected);
    ASSERT_NE(cache.GetData(u"vxc-file-extension", 0), nullptr);
    ASSERT_TRUE(cache.Stop());
    // The new key is the eleventh, so the oldest, City|2, gives way.
    expected.erase(expected.begin());
    expected.push_back("vxc-file-extension|0");
    EXPECT_EQ(Stored(), expected) << "second run: a grouping first used in it is kept";
  }
  {
    CRKWSGroupCache cache(&db_.Service());
    ASSERT_TRUE(cache.Start());
    // Keys that were only preloaded keep their places, so a run without requests writes back the
    // list it read.
    EXPECT_EQ(wstest::Utf8List(cache.UsageListForTesting()), expected);
    ASSERT_TRUE(cache.Stop());
    EXPECT_EQ(Stored(), expected) << "third run: nothing new used";
  }
}

TEST_F(GroupCacheUsage, StoredKeysArePreloadedWithTheirOptions) {
  // Covers a repeated key, one without an option, which is read as option 0, and one whose tag
  // does not exist. Of the two City|7 the later place counts, which puts it behind vxc-hasgpsdata.
  Store({u"City|7", u"vxc-hasgpsdata", u"City|7", u"NoSuchTag|2"});
  CRKWSGroupCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  // Built before anyone asked, each key once; a key that no longer builds
  // becomes the oldest, the first to give way to new ones.
  EXPECT_EQ(cache.EntriesForTesting(), 2u);
  EXPECT_EQ(wstest::Utf8List(cache.UsageListForTesting()),
            (std::vector<std::string>{"NoSuchTag|2", "vxc-hasgpsdata|0", "City|7"}));
  const CRKWSGroupCache::DataPtr city = cache.GetData(u"City", 7);
  ASSERT_NE(city, nullptr);
  ASSERT_EQ(city->Items.size(), 1u);
  EXPECT_EQ(wstest::Utf8(city->Items[0].Value), "Paris");
  // The logged number counts the entries of the stored list, 4 with the duplicate and the unknown
  // tag, not the 2 records built.
  EXPECT_NE(db_.Log().Text().find("CRKWSGroupCache: 4 caches pre-loaded in "), std::string::npos) << db_.Log().Text();
}

TEST_F(GroupCacheUsage, AStopWithoutUsageLeavesTheStoredListAlone) {
  Store({u"City|7"});
  {
    CRKWSGroupCache cache(&db_.Service());
    // Stop without Start: this cache has not read the list, and writing its own empty one would
    // wipe what earlier runs stored.
    ASSERT_TRUE(cache.Stop());
  }
  EXPECT_EQ(Stored(), std::vector<std::string>{"City|7"});
  CRKWSGroupCache cache(&db_.Service());
  ASSERT_TRUE(cache.Start());
  ASSERT_TRUE(cache.Stop());
  // Stop lets go of the preloaded records, yet the stored list keeps their key for the next run.
  EXPECT_EQ(cache.EntriesForTesting(), 0u);
  EXPECT_EQ(Stored(), std::vector<std::string>{"City|7"});
}

TEST(RKWSGroupCache, ValueFilesAsUnionOrIntersectionAndAllFiles) {
  CRKWSGroupCache::SData record;
  // Paris comes twice on purpose; file 9 belongs only to the second one.
  const std::pair<const char16_t*, std::vector<UINT>> items[] = {
      {u"Paris", {1, 2}}, {u"Rome", {2, 3}}, {u"Oslo", {4}}, {u"Paris", {9}}};
  for (const auto& [name, files] : items) {
    VXMetabase::SGroupResultItem item;
    item.Value = name;
    item.Oids = files;
    item.Count = static_cast<UINT>(files.size());
    record.Items.push_back(item);
  }
  // Called once the last item is in, so that the lookups by name below cover all four.
  record.BuildByValue();
  struct Case {
    std::vector<CString> names;
    bool all;
    std::vector<UINT> expected;
  };
  // For an intersection the place of an unknown name matters: as the first name it leaves nothing,
  // while after a known one it is passed over, so Paris, Nowhere, Rome still gives 2. In a union
  // it adds nothing. Names are matched with their case, and no names give no files.
  const Case cases[] = {
      {{u"Paris", u"Rome"}, false, {1, 2, 3}},
      {{u"Paris", u"Rome"}, true, {2}},
      {{u"Paris", u"Nowhere", u"Rome"}, true, {2}},
      {{u"Paris", u"Oslo"}, true, {}},
      {{u"Nowhere", u"Paris"}, true, {}},
      {{u"Nowhere", u"Paris"}, false, {1, 2}},
      {{u"paris"}, false, {}},
      {{u"Paris"}, true, {1, 2}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const CString& name : c.names) names += wstest::Utf8(name) + ",";
    // Starts with files 7 and 8, which are in no group, so a result that was merely added to the
    // vector would show.
    CBitVector out(std::vector<unsigned int>{7, 8});
    record.GetValueFiles(c.names, &out, c.all);
    std::vector<UINT> ids;
    out.Convert(ids);
    EXPECT_EQ(ids, c.expected) << names << (c.all ? " all" : " any");
  }
  CBitVector all(std::vector<unsigned int>{7});
  record.GetAllFiles(&all);
  std::vector<UINT> ids;
  all.Convert(ids);
  // File 9 is missing: the second Paris is left out here just as in the lookup by name.
  EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 3, 4}));
}

TEST_F(GroupCacheUsage, StatisticsCountEntriesAndTheirMemory) {
  // The fixture already gave beach.jpg the value Paris, so Paris has two files and Rome one, which
  // the memory figure below relies on.
  db_.AddValue("family.jpg", db_.Store().GetOid(u"XMP::photoshop\\City\\City\\0"), u"Paris");
  db_.AddValue("birthday.jpg", db_.Store().GetOid(u"XMP::photoshop\\City\\City\\0"), u"Rome");
  CRKWSGroupCache cache(&db_.Service());
  EXPECT_EQ(wstest::CacheTestFigures(cache, "groups"), (std::pair<long long, long long>{0, 0}));
  ASSERT_NE(cache.GetData(u"City", 0), nullptr);
  // 32 per entry; 12 + 2 items; Paris 56 + 2 * 5 + 4 * 2; Rome 56 + 2 * 4 + 4 * 1.
  EXPECT_EQ(wstest::CacheTestFigures(cache, "groups"), (std::pair<long long, long long>{1, 32 + 14 + 74 + 68}));
}

TEST(GroupCacheThreads, ThreadsMissingOneKeyAtOnceAllHoldTheFirstRecord) {
  wstest::CacheTestCatalogue db;
  db.AddValue("beach.jpg", GroupCacheMakeTags(db).city, u"Paris");
  CRKWSGroupCache cache(&db.Service());
  constexpr int kThreads = 8;
  // Holds the threads until all have arrived, so that their first requests overlap. Its count must
  // equal the number of threads, or arrive_and_wait would not return.
  std::latch ready(kThreads);
  std::vector<std::pair<CRKWSGroupCache::DataPtr, CRKWSGroupCache::DataPtr>> held(kThreads);
  {
    // The threads are joined when this block ends, so held can be read afterwards without a lock;
    // each thread writes only its own element.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        ready.arrive_and_wait();
        held[i] = {cache.GetData(u"City", 0), cache.GetData(u"vxc-file-extension", 0)};
        // Has to be called on the thread itself, before it ends, since it releases what belongs to
        // the calling thread.
        db.Service().ReleasePerThreadResources();
      });
  }
  ASSERT_NE(held[0].first, nullptr);
  ASSERT_NE(held[0].second, nullptr);
  for (const auto& [city, extension] : held) {
    // Pointers are compared, not contents: a thread that lost the race must be given the stored
    // record, not one of its own.
    EXPECT_EQ(city, held[0].first);
    EXPECT_EQ(extension, held[0].second);
  }
  EXPECT_EQ(cache.EntriesForTesting(), 2u);
  std::vector<std::string> usage = wstest::Utf8List(cache.UsageListForTesting());
  // Which key was used last depends on how the threads ran, so only the set of keys is compared;
  // it also shows that eight requests leave one key each.
  std::sort(usage.begin(), usage.end());
  EXPECT_EQ(usage, (std::vector<std::string>{"City|0", "vxc-file-extension|0"}));
  EXPECT_EQ(cache.GetData(u"City", 0), held[0].first);
}

TEST(RKWSGroupCache, TheServiceMakesTheGroupAndKeywordCachesInTheirSlots) {
  wstest::CacheTestCatalogue db;
  // The cast gives null for an empty slot as well as for a cache of another type, so this one
  // check covers both. The keyword slot is tested only for being filled.
  EXPECT_NE(dynamic_cast<CRKWSGroupCache*>(db.Service().Cache(COrvidaWebServices::eCacheGroup)), nullptr);
  EXPECT_NE(db.Service().Cache(COrvidaWebServices::eCacheKeyword), nullptr);
}

}  // namespace
