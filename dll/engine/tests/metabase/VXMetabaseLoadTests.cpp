// Opening the store: the load of the tag tables, the language it settles
// on, the tool drivers it makes, the write-back file cache, and the
// asynchronous open on the loader.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/metabase/MetabaseLoadTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/Eventually.h"

namespace {

using namespace metabasetest;

// Installs a load hook that holds every load until released; the test
// takes the hook off again before this goes.
class BlockedLoadHook {
 public:
  // The future is taken from release_, so release_ has to stay declared before released_: members
  // are initialised in the order of their declaration. The hook holds a pointer to this object,
  // which therefore must outlive every load that can still call it.
  explicit BlockedLoadHook(VXMetabase& store) : released_(release_.get_future().share()) {
    store.SetLoadHookForTesting([this] {
      // Set before the wait, so once Entered() is true the load has reached the hook and cannot
      // pass it until Release.
      entered_ = true;
      released_.wait();
    });
  }
  bool Entered() const { return entered_.load(); }
  // May be called once for each object, as a second set_value throws. The shared future stays
  // ready afterwards, so later loads run through the hook without waiting.
  void Release() { release_.set_value(); }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  // Atomic because the load may set it on another thread while the test polls it.
  std::atomic<bool> entered_{false};
};

class VXMetabaseLoad : public ::testing::Test {
 protected:
  // The language definitions and the tag rows have to be in place before a test opens the store,
  // as the load reads them. A failure here keeps the test body from running.
  void SetUp() override {
    db_.WriteConfig(kLoadConfigDeEn);
    ASSERT_EQ(db_.DB().Execute(kLoadRows), 0);
  }
  // The tables as a synchronous load gives them, read by a second load as
  // every later one reads them; the store is left closed.
  std::vector<std::string> SynchronousSnapshot() {
    // A failed open returns an empty list, which the callers turn into a failure before they
    // compare anything with it.
    VXMetabase& store = db_.Store();
    std::vector<std::string> snapshot;
    if (!store.Open(&db_.DB(), u"en", u"de", false) || !store.Open(&db_.DB(), u"en", u"de", false)) return snapshot;
    snapshot = LoadSnapshot(store);
    EXPECT_TRUE(store.Close());
    return snapshot;
  }
  LoadDatabase db_;
};

// One load is checked against the whole snapshot, then by lookups, category sets and the log. The
// rows hold two irregular cases: tags 12 and 13 share one key, and tag 17 names group 99, which
// does not exist.
TEST_F(VXMetabaseLoad, LoadsEveryGroupAndTagWithTheNamesOfTheUILanguage) {
  VXMetabase& store = db_.Store();
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de-ch", false));
  ASSERT_TRUE(store.IsReady(false));
  // de-ch is served by the input language de.
  EXPECT_EQ(store.UILangID(), CString(u"de"));
  EXPECT_EQ(LoadSnapshot(store),
            (std::vector<std::string>{
                "G Composite 5",
                "  T 20 Composite\\GPSPosition\\GPSPosition\\0 2 0 [en:GPSPosition]",
                "G Exif::Main 1 [en:EXIF] <EXIF> <IFD0>",
                // One English name, under the UI language; the three descriptions.
                "  T 10 Exif::Main\\271\\Make\\0 2 0 [de:Make] {en:Maker} {de:Hersteller} {fr:Fabricant}",
                // The later of two tags of one key wins the key.
                "  T 13 Exif::Main\\272\\Model\\0 2 0 [de:Model two]",
                "  T 19 Exif::Main\\305\\Software\\0 2 65536 [en:Software]",
                "G IPTC::ApplicationRecord 4",
                "  T 16 IPTC::ApplicationRecord\\25\\Keywords\\0 2 2 [de:Keywords]",
                // A group named only in German loads, with its tag.
                "G Nur::Deutsch 3",
                "  T 15 Nur::Deutsch\\Tiefe\\Tiefe\\0 2 0 [en:Tiefe]",
                "G XMP::exif 2 [:XMP exif] <XMP>",
                "  T 14 XMP::exif\\ExposureTime\\ExposureTime\\0 220 0 [de:Belichtung]",
            }));
  // Both tags of the repeated key stay reachable by id.
  EXPECT_EQ(store.GetTagKey(12), CString(u"Exif::Main\\272\\Model\\0"));
  // The key leads to 13, the later of the two, although tag 12 still answers with the same key.
  // Tag 17 was dropped with its missing group, so its key is empty.
  EXPECT_EQ(store.GetOid(u"Exif::Main\\272\\Model\\0"), 13u);
  EXPECT_TRUE(store.GetTagKey(17).IsEmpty());

  // The sets hold the tags of the snapshot: 12 is not in the EXIF set, having lost its key to 13,
  // and 15, of the group Nur::Deutsch, is in none of the four.
  std::vector<UINT> xmp, exif, iptc, composite;
  store.CategorySet(VXMetabase::eCatXMP).Convert(xmp);
  store.CategorySet(VXMetabase::eCatEXIF).Convert(exif);
  store.CategorySet(VXMetabase::eCatIPTC).Convert(iptc);
  store.CategorySet(VXMetabase::eCatComposite).Convert(composite);
  EXPECT_EQ(xmp, (std::vector<UINT>{14}));
  EXPECT_EQ(exif, (std::vector<UINT>{10, 13, 19}));
  EXPECT_EQ(iptc, (std::vector<UINT>{16}));
  EXPECT_EQ(composite, (std::vector<UINT>{20}));
  std::vector<UINT> unsafe;
  // Tag 19 is the one the snapshot shows with flags 65536.
  store.GetWriteBackUnsafeTags().Convert(unsafe);
  EXPECT_EQ(unsafe, (std::vector<UINT>{19}));
  // Zero stands for no group of the program's own; a database that has one is opened in
  // OpeningAnotherDatabaseKeepsNothingOfTheFirst.
  EXPECT_EQ(store.OwnGroupOid(), 0u);
  EXPECT_TRUE(store.OwnTags().IsEmpty());
  EXPECT_FALSE(db_.Engine().Stats().Snapshot(u"metabase.loadtime").Unit.empty());

  const std::string log = db_.LogText();
  EXPECT_EQ(Occurrences(log, "Duplicate tag 'Exif::Main\\272\\Model\\0' found in the database. Run diagnosis."), 1u)
      << log;
  EXPECT_EQ(Occurrences(log, "Group 99 for tag 17 not found."), 1u) << log;
  // This count includes the line about group 99, so one means that nothing else was reported as
  // missing.
  EXPECT_EQ(Occurrences(log, "not found."), 1u) << log;
  EXPECT_EQ(Occurrences(log, "Metabase: 1 unsafe tags for write-back loaded."), 1u) << log;
  EXPECT_EQ(Occurrences(log, "#STS#: \"metabase.loadtime\""), 1u) << log;
}

// A language with a region falls back to its base language if the configuration has it: de-ch
// gives de with the first configuration. The second has no German, so de-ch ends at en there, as
// does an empty language.
TEST_F(VXMetabaseLoad, TheUILanguageFollowsTheInputLanguages) {
  struct Case {
    const char* config;
    const char16_t* ui;
    const char16_t* expected;
  };
  constexpr const char* kEnFr = R"(<?xml version="1.0" encoding="UTF-8"?>
<vx_mbconfig><langdef><lang code="en"><name lang="en">English</name></lang>
<lang code="fr"><name lang="en">French</name></lang></langdef></vx_mbconfig>)";
  for (const Case& c : {Case{kLoadConfigDeEn, u"de-ch", u"de"}, Case{kEnFr, u"de-ch", u"en"},
                        Case{kLoadConfigDeEn, u"de", u"de"}, Case{kEnFr, u"fr-ca", u"fr"},
                        Case{kEnFr, u"", u"en"}}) {
    // Written before the open, which reads it. The store is not closed between the rows, so each
    // open also has to replace the language the row before settled on.
    db_.WriteConfig(c.config);
    ASSERT_TRUE(db_.Store().Open(&db_.DB(), u"en", c.ui, false));
    EXPECT_EQ(db_.Store().UILangID(), CString(c.expected)) << Utf8(c.ui) << " " << c.config;
  }
}

TEST_F(VXMetabaseLoad, AnAsynchronousOpenReturnsAtOnceAndGivesTheSameTables) {
  VXMetabase& store = db_.Store();
  const std::vector<std::string> synchronous = SynchronousSnapshot();
  ASSERT_FALSE(synchronous.empty());
  // The snapshot left the store closed and empty, so what is compared at the end can only come
  // from the asynchronous load.
  EXPECT_TRUE(store.Groups().empty());

  // Installed before the open, or the load could run past the point where it is to be held.
  BlockedLoadHook hook(store);
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true));
  EXPECT_TRUE(testsupport::Eventually([&] { return hook.Entered(); }));
  // Asked with false, the store answers at once, and asking again changes nothing. Asking with
  // true here would wait for good, as this same thread has to release the load.
  EXPECT_FALSE(store.IsReady(false));
  EXPECT_FALSE(store.IsReady(false));
  hook.Release();
  EXPECT_TRUE(store.IsReady(true));
  EXPECT_TRUE(store.IsReady(false));
  // The hook is taken off before the local object it points to is destroyed.
  store.SetLoadHookForTesting(nullptr);
  EXPECT_EQ(LoadSnapshot(store), synchronous);
}

// A store once seen ready is unready again while a reopening loads, held
// or not, and ready once that load is done.
TEST_F(VXMetabaseLoad, AReopenedStoreIsUnreadyUntilItsNewLoadIsDone) {
  // Each pass opens the store twice: once without a hook until it is seen ready, then again with
  // the load blocked. An answer remembered from the first opening would show as ready during the
  // second.
  VXMetabase& store = db_.Store();
  const std::vector<std::string> synchronous = SynchronousSnapshot();
  ASSERT_FALSE(synchronous.empty());
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "at once");
    store.SetLoadHookForTesting(nullptr);
    ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true));
    ASSERT_TRUE(store.IsReady(true));
    ASSERT_TRUE(store.IsReady(false));

    BlockedLoadHook hook(store);
    // The last argument asks for a held load. In the first pass the load starts with the open, in
    // the second with the IsReady call that follows.
    ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true, held));
    // A held load begins with this question.
    EXPECT_FALSE(store.IsReady(false));
    EXPECT_TRUE(testsupport::Eventually([&] { return hook.Entered(); }));
    EXPECT_FALSE(store.IsReady(false));
    hook.Release();
    EXPECT_TRUE(store.IsReady(true));
    EXPECT_TRUE(store.IsReady(false));
    // Needed in each pass, since the hook object ends with it.
    store.SetLoadHookForTesting(nullptr);
    EXPECT_EQ(LoadSnapshot(store), synchronous);
  }
}

// A held load starts no thread of its own: it begins with the first caller
// that asks for the store, and a Close before anyone asked drops it.
TEST_F(VXMetabaseLoad, AHeldLoadBeginsWhenTheStoreIsAskedForAndCloseDropsIt) {
  // The counter is installed after the synchronous snapshot, so that the two loads made there are
  // not counted. From then on each load adds one.
  VXMetabase& store = db_.Store();
  const std::vector<std::string> synchronous = SynchronousSnapshot();
  ASSERT_FALSE(synchronous.empty());
  std::atomic<int> loads{0};
  store.SetLoadHookForTesting([&] { ++loads; });

  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true, true));
  EXPECT_EQ(loads.load(), 0) << "a held load began before anyone asked";
  // Asking with true both begins the held load and waits for its end, so the count can be read
  // right after.
  EXPECT_TRUE(store.IsReady(true));
  EXPECT_EQ(loads.load(), 1);
  EXPECT_EQ(LoadSnapshot(store), synchronous);
  ASSERT_TRUE(store.Close());

  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true, true));
  ASSERT_TRUE(store.Close());
  // A closed store answers ready although it has no tables: ready means that no load is
  // outstanding, not that there is something to read.
  EXPECT_TRUE(store.IsReady(false));
  // After Close there is nothing held to begin, so the count stays at one and the groups stay
  // empty.
  store.StartLoad();
  EXPECT_TRUE(store.IsReady(true));
  EXPECT_EQ(loads.load(), 1) << "a closed store loaded";
  EXPECT_TRUE(store.Groups().empty());

  // StartLoad begins it as the first question would.
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true, true));
  store.StartLoad();
  EXPECT_TRUE(store.IsReady(true));
  EXPECT_EQ(loads.load(), 2);
  store.SetLoadHookForTesting(nullptr);
  EXPECT_EQ(LoadSnapshot(store), synchronous);
}

// Callers on several threads that ask for a held store at once begin one
// load between them, and each gets the store only once it has loaded.
class VXMetabaseLoadThreads : public VXMetabaseLoad {};

// Four threads ask together, one of them through StartLoad first and the others through IsReady
// alone, so both ways of beginning the load compete.
TEST_F(VXMetabaseLoadThreads, CallersAskingForAHeldStoreAtOnceBeginOneLoad) {
  VXMetabase& store = db_.Store();
  const std::vector<std::string> synchronous = SynchronousSnapshot();
  ASSERT_FALSE(synchronous.empty());
  std::atomic<int> loads{0};
  std::atomic<bool> loaded{false};
  store.SetLoadHookForTesting([&] { ++loads; });
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"de", true, true));
  // Registered before the first question, while the load is still held, so it cannot miss the end
  // of the load.
  store.WhenLoaded([&] { loaded = true; });
  std::vector<std::future<bool>> callers;
  for (int caller = 0; caller < 4; ++caller)
    callers.push_back(std::async(std::launch::async, [&, caller] {
      // The thread's number is captured by value because the loop changes it while threads run;
      // the rest is shared by reference and outlives them, as each future is waited for below.
      if (caller == 0) store.StartLoad();
      // The flag is read only after IsReady has returned. A caller let through before the callback
      // ran would return false.
      return store.IsReady(true) && loaded.load();
    }));
  for (std::future<bool>& caller : callers) EXPECT_TRUE(caller.get());
  EXPECT_EQ(loads.load(), 1);
  store.SetLoadHookForTesting(nullptr);
  EXPECT_EQ(LoadSnapshot(store), synchronous);
}

// The same store goes from the fixture's database to a second one with a single group and tag, and
// back. Each table the load fills is checked for leftovers, in both directions.
TEST_F(VXMetabaseLoad, OpeningAnotherDatabaseKeepsNothingOfTheFirst) {
  VXMetabase& store = db_.Store();
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"en", false));
  ASSERT_FALSE(store.Groups().empty());
  ASSERT_TRUE(store.Close());

  // A local, so it is destroyed at the end of the body, before the fixture that owns the store.
  MetabaseDatabase other;
  ASSERT_EQ(other.DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (7, 2, 'Quelltar::Orvida');"
                               u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, "
                               u"flags) VALUES (70, 4, 7, 'Rating', 'Rating', 0, 100, '', 0, 1, 0);"),
            0);
  ASSERT_TRUE(store.Open(&other.DB(), u"en", u"en", false));
  EXPECT_EQ(LoadSnapshot(store), (std::vector<std::string>{"G Quelltar::Orvida 7",
                                                           "  T 70 Quelltar::Orvida\\Rating\\Rating\\0 100 0 [en:Rating]"}));
  // Tag 10 exists only in the first database, so a key for it would be left over from there.
  EXPECT_TRUE(store.GetTagKey(10).IsEmpty());
  EXPECT_EQ(store.OwnGroupOid(), 7u);
  std::vector<UINT> own;
  store.OwnTags().Convert(own);
  EXPECT_EQ(own, (std::vector<UINT>{70}));
  EXPECT_TRUE(store.GetWriteBackUnsafeTags().IsEmpty());
  EXPECT_TRUE(store.CategorySet(VXMetabase::eCatEXIF).IsEmpty());
  // Back on the fixture's database before the other one goes.
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"en", false));
  // The own group 7 of the other database is forgotten in turn.
  EXPECT_EQ(store.OwnGroupOid(), 0u);
}

// The options are set before the open because the load makes the drivers from them. Their values
// differ from each other, so an option that reached the wrong character set would show as a wrong
// name.
TEST_F(VXMetabaseLoad, TheLoadMakesBothDriversWithTheOptionsAndTheToolsLists) {
  db_.Engine().VXPGetProperty(100)->SetInt(10);
  db_.Engine().VXPGetProperty(120)->SetInt(100);
  db_.Engine().VXPGetProperty(130)->SetInt(120);
  db_.Engine().VXPGetProperty(143)->SetInt(130);
  db_.Engine().VXPGetProperty(144)->SetInt(140);
  VXMetabase& store = db_.Store();
  ASSERT_TRUE(store.Open(&db_.DB(), u"de", u"en", false));
  const VXETWrapper* writer = store.WriteBackDriverForTesting();
  const VXETWrapper* reader = store.ImportDriverForTesting();
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(writer->CharSet(VXETWrapper::eCharSetExifToolRead), u"utf8");
  EXPECT_EQ(writer->CharSet(VXETWrapper::eCharSetIPTCWrite), u"Cyrillic");
  EXPECT_EQ(writer->CharSet(VXETWrapper::eCharSetEXIFWrite), u"Turkish");
  // The writer has no character set for reading IPTC, and the reader none for writing it: each
  // driver gets only its own side.
  EXPECT_EQ(writer->CharSet(VXETWrapper::eCharSetIPTCRead), u"");
  EXPECT_EQ(reader->CharSet(VXETWrapper::eCharSetExifToolRead), u"utf8");
  EXPECT_EQ(reader->CharSet(VXETWrapper::eCharSetIPTCRead), u"Latin");
  EXPECT_EQ(reader->CharSet(VXETWrapper::eCharSetEXIFRead), u"Greek");
  EXPECT_EQ(reader->CharSet(VXETWrapper::eCharSetIPTCWrite), u"");
  // Both drivers take the first language given to Open, here de, and not the UI language en.
  EXPECT_EQ(reader->LangID(), u"de");
  EXPECT_EQ(writer->LangID(), u"de");
  // Compared with a separate run of the tool, so the test holds for whichever version is
  // installed. The trim takes off the line end the tool prints.
  EXPECT_EQ(store.ETVersion(), CString(plat::FromUtf8(testsupport::ToolOutput({"exiftool", "-ver"})).c_str()).Trim());
  EXPECT_TRUE(store.IsSupportedExtension(u"JPG", false));
  EXPECT_TRUE(store.IsSupportedExtension(u"JPG", true));
  EXPECT_TRUE(store.IsSupportedExtension(u"CR2", false));
  // The tool reads raw files it does not write.
  EXPECT_GT(store.ReadableExtensions().size(), store.WritableExtensions().size());

  // An option change reaches the drivers.
  db_.Engine().VXPGetProperty(130)->SetInt(10);
  // Setting the property is followed by this call, which passes it on. The driver is then fetched
  // from the store again instead of through the pointer taken earlier.
  store.OnPropertiesChanged();
  EXPECT_EQ(store.WriteBackDriverForTesting()->CharSet(VXETWrapper::eCharSetIPTCWrite), u"utf8");
  ASSERT_TRUE(store.Close());
  // A closed store has no drivers, so whoever asks for them has to expect null.
  EXPECT_EQ(store.WriteBackDriverForTesting(), nullptr);
  EXPECT_EQ(store.ImportDriverForTesting(), nullptr);
}

TEST_F(VXMetabaseLoad, TheWriteBackFileCacheIsTakenFromTheSettingsAndPutBackByClose) {
  VXSettingsStore* settings = db_.Engine().Settings();
  ASSERT_TRUE(settings->Attach(&db_.DB(), u"dbset"));
  {
    // Writing leaves the position at the end of the memory file, so it is rewound before the
    // settings read it.
    CRKMemFile file(false, 4096, 4096);
    file << CBitVector(std::vector<UINT>{4, 9});
    file.Rewind();
    ASSERT_TRUE(settings->SetFile(u"mb.cache.wbf", &file));
  }
  VXMetabase& store = db_.Store();
  ASSERT_TRUE(store.Open(&db_.DB(), u"en", u"en", false));
  // Open moves the list: while the store is open it is in the store and not in the settings. Close
  // puts it back and marks the store's own cache as no longer valid.
  EXPECT_FALSE(settings->Has(u"mb.cache.wbf"));
  EXPECT_TRUE(store.WriteBackFileCacheValid());
  std::vector<UINT> files;
  store.WriteBackFileCacheForTesting().Convert(files);
  EXPECT_EQ(files, (std::vector<UINT>{4, 9}));
  ASSERT_TRUE(store.Close());
  EXPECT_TRUE(settings->Has(u"mb.cache.wbf"));
  EXPECT_FALSE(store.WriteBackFileCacheValid());
  const std::string log = db_.LogText();
  EXPECT_EQ(Occurrences(log, "  2 files in cache."), 1u) << log;
}

// Uses a database of its own instead of the fixture, as it has to be connected again as read-only.
TEST(VXMetabaseLoadReadOnly, TheWriteBackFileCacheOfAReadOnlyDatabaseIsLeftAlone) {
  StoreDatabase db;
  {
    // The cache entry is planted while the database can still be written. This store is closed
    // before the reconnect, and the reference to it ends with the block.
    VXMetabase& store = db.Create();
    ASSERT_TRUE(db.Engine().Settings()->Attach(&db.Engine().DB(), u"dbset"));
    CRKMemFile file(false, 4096, 4096);
    file << CBitVector(std::vector<UINT>{5});
    file.Rewind();
    ASSERT_TRUE(db.Engine().Settings()->SetFile(u"mb.cache.wbf", &file));
    store.Close();
  }
  CRKEngine5& engine = db.Reconnect(true);
  // The reconnect gives the engine to use from here on, whose settings have to be attached before
  // Open can look for the cache.
  ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
  ASSERT_TRUE(engine.Metabase().Open(&engine.DB(), u"en", u"en", false));
  // Open succeeds but does not take the list, so the cache is not valid and the entry is still
  // there, both while the store is open and after Close.
  EXPECT_FALSE(engine.Metabase().WriteBackFileCacheValid());
  EXPECT_TRUE(engine.Settings()->Has(u"mb.cache.wbf"));
  ASSERT_TRUE(engine.Metabase().Close());
  EXPECT_TRUE(engine.Settings()->Has(u"mb.cache.wbf"));
}

}  // namespace
