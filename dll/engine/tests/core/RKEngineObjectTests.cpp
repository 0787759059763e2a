// The engine object on a real database: the panic sequence, which sets of
// files may change, valid names, the state queries on real files, the
// cache manager's folder and the thumbnail layout.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/caches/ThumbCache.h"
#include "testsupport/ScopedEnv.h"
#include "win32/FileApi.h"

namespace {

using EngineObjectDatabase = engineobjecttest::EngineDatabase;
using EngineObjectSeen = engineobjecttest::PriorityQueue::SSeen;

struct SCallbackLog {
  int calls = 0;
  int answer = 1;
  int priority = 0;
};

int EngineObjectCallback(VXEvent* event, DWORD_PTR value) {
  auto* log = reinterpret_cast<SCallbackLog*>(value);
  ++log->calls;
  log->priority = event->Priority();
  return log->answer;
}

VXEvent PanicEvent(UINT code) { return VXEvent(SEventID{80, code}, 7, 8, u"one", u"two", nullptr, 100, 0); }

TEST(EngineObject, PanicOfCodeOneIsRecordedOnceAndResetClearsIt) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  SCallbackLog callback;
  engine.SetOpenerForTesting(EngineObjectCallback, reinterpret_cast<DWORD_PTR>(&callback));

  engine.EnginePanic(PanicEvent(1));
  EXPECT_TRUE(engine.IsEngineInPanic());
  EXPECT_TRUE(engine.IsDBDamaged());
  EXPECT_EQ(callback.calls, 1);
  EXPECT_EQ(callback.priority, 99999);
  EXPECT_TRUE(db.Queue().Seen().empty());  // the callback took it
  const std::string log = db.LogText();
  EXPECT_NE(log.find("<<ENGINE PANIC>>: major:80 minor:1 d1:7 d2:8 s1:'one' s2:'two'"), std::string::npos);
  EXPECT_NE(log.find("The database file has been physically damaged. Replace from backup immediately."),
            std::string::npos);
  db.ReadSettings([](VXSettingsStore& store) {
    int value = 0;
    EXPECT_TRUE(store.Get(u"db.lasterror", value, 0));
    EXPECT_EQ(value, 1);
  });

  // A second code 1 changes nothing; 200 is handled again.
  engine.EnginePanic(PanicEvent(1));
  EXPECT_EQ(callback.calls, 1);
  callback.answer = 0;
  engine.EnginePanic(PanicEvent(200));
  EXPECT_EQ(callback.calls, 2);
  // The callback did not take it: the queue gets the copy.
  EXPECT_EQ(db.Queue().Seen(), (std::vector<EngineObjectSeen>{{80, 200, 7, 99999}}));
  EXPECT_NE(db.LogText().find("minor:200"), std::string::npos);

  engine.ResetEnginePanic();
  EXPECT_FALSE(engine.IsEngineInPanic());
  EXPECT_FALSE(engine.IsDBDamaged());
  db.ReadSettings([](VXSettingsStore& store) { EXPECT_FALSE(store.Has(u"db.lasterror")); });
}

TEST(EngineObject, PanicOfAnotherCodeIsOnlyAWarning) {
  EngineObjectDatabase db;
  db.Engine().EnginePanic(PanicEvent(3));
  EXPECT_TRUE(db.Engine().IsEngineInPanic());
  EXPECT_FALSE(db.Engine().IsDBDamaged());
  // Without a callback the queue has it.
  EXPECT_EQ(db.Queue().Seen(), (std::vector<EngineObjectSeen>{{80, 3, 7, 99999}}));
  db.ReadSettings([](VXSettingsStore& store) { EXPECT_FALSE(store.Has(u"db.lasterror")); });
  EXPECT_EQ(db.LogText().find("physically damaged"), std::string::npos);
}

TEST(EngineObject, StartupChecksTheToolTheConfigurationFolderAndTheLanguage) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  db.Folder().Write("exiftool", "#!/bin/sh\n");
  std::filesystem::create_directories(db.Folder().Posix("config"));
  engine.VXPGetProperty(140)->SetString(db.Folder().Win(u"exiftool").c_str());
  engine.VXPGetProperty(10)->SetString(db.Folder().Win(u"config").c_str());
  engine.VXPGetProperty(30)->SetString(u"de");
  engine.VXPGetProperty(5500)->SetString(u"WHO|Leute");
  EXPECT_TRUE(engine.Startup());
  EXPECT_EQ(engine.GetTextOption(10), CString(db.Folder().Win(u"config\\").c_str()));
  EXPECT_EQ(engine.GetTextOption(251), CString(u"WHO|Leute"));
  EXPECT_NE(db.LogText().find("Engine config folder at '"), std::string::npos);

  // Each missing piece is logged and makes start-up fail.
  engine.VXPGetProperty(140)->SetString(db.Folder().Win(u"missing-tool").c_str());
  engine.VXPGetProperty(10)->SetString(db.Folder().Win(u"missing").c_str());
  engine.VXPGetProperty(30)->SetString(u"");
  EXPECT_FALSE(engine.Startup());
  const std::string log = db.LogText();
  EXPECT_NE(log.find("ET executable does not exist or is inaccessible: '"), std::string::npos);
  EXPECT_NE(log.find("Config folder does not exist or is inaccessible: '"), std::string::npos);
  EXPECT_NE(log.find("UILangID not set"), std::string::npos);
}

TEST(EngineObject, CanModifySetByFlagsAndTheWriteBackOption) {
  // File 1 is plain, 2 waits for a core update, 3 for a metadata update.
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  struct Case {
    std::vector<UINT> files;
    DWORD flags;
    __int64 writeBack;
    bool answer;
  };
  const Case cases[] = {
      {{}, 0, 0, false},        {{}, 31, 1, false},       {{1}, 0, 0, true},        {{2}, 2, 0, false},
      {{1, 2}, 2, 0, false},    {{1, 2}, 3, 0, true},     {{2}, 3, 0, false},       {{2, 2}, 3, 0, false},
      {{3}, 4, 0, true},        {{3}, 4, 1, false},       {{1, 3}, 5, 1, true},     {{3}, 2, 1, true},
      {{2}, 4, 1, true},        {{1, 2, 3}, 7, 1, true},  {{2, 3}, 7, 1, false},
  };
  for (const Case& c : cases) {
    engine.VXPGetProperty(60)->SetInt(c.writeBack);
    EXPECT_EQ(engine.CanModifySet(c.flags, c.files), c.answer) << c.flags << " option 60 " << c.writeBack;
    CBitVector set(c.files);
    EXPECT_EQ(engine.CanModifySet(c.flags, set), c.answer) << c.flags;
    if (c.files.size() == 1) {
      EXPECT_EQ(engine.CanModifySet(c.flags, c.files.front()), c.answer) << c.flags;
    }
  }
  // Online (8) and mutable (16): the removed file 4 cannot be changed.
  EXPECT_TRUE(engine.CanModifySet(8, std::vector<UINT>{1}));
  EXPECT_FALSE(engine.CanModifySet(8, std::vector<UINT>{1, 4}));
  EXPECT_TRUE(engine.CanModifySet(9, std::vector<UINT>{1, 4}));
  EXPECT_FALSE(engine.CanModifySet(16, std::vector<UINT>{4}));
}

TEST(EngineObject, ValidNames) {
  struct Case {
    const char16_t* name;
    bool valid;
  };
  for (const Case c : {Case{u"a/b", true}, Case{u"Holiday 2024", true}, Case{u"a|b", false}, Case{u"", false},
                       Case{u"say \"hi\"", false}, Case{u"me@home", false}, Case{u"a\\b", false}})
    EXPECT_EQ(CRKEngine5::IsValidName(c.name), c.valid) << plat::ToUtf8(c.name);
  EXPECT_FALSE(CRKEngine5::IsValidName(nullptr));
}

TEST(EngineObject, StateQueriesOnRealFilesAndFolders) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  // The folder exists; folder 2 lies on a drive that is not mapped; 99 is unknown.
  EXPECT_TRUE(engine.IsFolderOnline(1));
  EXPECT_FALSE(engine.IsFolderOnline(2));
  EXPECT_FALSE(engine.IsFolderOnline(99));
  EXPECT_FALSE(engine.IsFolderModified(2));
  EXPECT_FALSE(engine.IsFolderModified(99));
  EXPECT_FALSE(engine.IsFolderPending(99));
  // Never updated since the files were written: changed.
  EXPECT_TRUE(engine.IsFolderModified(1));
  CRKFolder5 folder;
  ASSERT_EQ(engine.Catalog().LookupFolder(1, folder), 10001u);
  folder.LastUpdate() = COleDateTime::GetCurrentTime() + COleDateTimeSpan(1, 0, 0, 0);
  folder.Flags() |= CRKFolder5::eFlagPending;
  ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);
  EXPECT_FALSE(engine.IsFolderModified(1));
  EXPECT_TRUE(engine.IsFolderPending(1));

  // File 3 gets the read-only attribute; file 4 was removed from disk.
  ASSERT_TRUE(::SetFileAttributesW(db.Folder().Win(u"files\\c.jpg").c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    UINT file;
    bool online, mutable_, pending, pendingMetadata;
  };
  for (const Case c : {Case{1, true, true, false, false}, Case{2, true, true, true, true},
                       Case{3, true, false, false, true}, Case{4, false, false, false, false},
                       Case{99, false, false, false, false}}) {
    EXPECT_EQ(engine.IsFileOnline(c.file), c.online) << c.file;
    EXPECT_EQ(engine.IsFileMutable(c.file), c.mutable_) << c.file;
    EXPECT_EQ(engine.IsFilePending(c.file, false), c.pending) << c.file;
    EXPECT_EQ(engine.IsFilePending(c.file, true), c.pendingMetadata) << c.file;
  }
  // A page's places in one read answer as each file's own questions, in the page's order.
  const std::vector<UINT> page = {4, 1, 99, 3, 2, 1};
  std::vector<CRKEngine5::SFilePlace> places;
  engine.GetFilePlaces(page, places, true, true);
  ASSERT_EQ(places.size(), page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    SCOPED_TRACE(page[i]);
    CRKURI location;
    EXPECT_EQ(places[i].located, engine.GetFileURI(page[i], location));
    EXPECT_EQ(places[i].location.AsString(), location.AsString());
    EXPECT_EQ(places[i].online, engine.IsFileOnline(page[i]));
    EXPECT_EQ(places[i].writable, engine.IsFileMutable(page[i]));
  }
  // Asked for the locations alone, the disk is not looked at.
  engine.GetFilePlaces(page, places, false, false);
  EXPECT_EQ(places[1].located, 10001u);
  EXPECT_FALSE(places[1].online || places[1].writable);
  // The records and places of a page read together answer as the records
  // read alone and then the places of the files found.
  for (const auto& [online, writable] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, false}}) {
    SCOPED_TRACE(std::to_string(online) + "/" + std::to_string(writable));
    std::vector<CRKCatFile5> records, alone;
    std::vector<CRKEngine5::SFilePlace> together, apart;
    ASSERT_EQ(engine.GetFilePage(page, records, together, online, writable), 10001u);
    ASSERT_EQ(engine.GetFileRecords(page, alone), 10001u);
    std::vector<UINT> found;
    for (const CRKCatFile5& file : alone) found.push_back(file.Oid());
    engine.GetFilePlaces(found, apart, online, writable);
    ASSERT_EQ(records.size(), alone.size());
    ASSERT_EQ(together.size(), apart.size());
    ASSERT_EQ(together.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(found[i]);
      EXPECT_EQ(records[i].Oid(), found[i]);
      EXPECT_EQ(records[i].Properties().Name, alone[i].Properties().Name);
      EXPECT_EQ(records[i].Properties().Size, alone[i].Properties().Size);
      EXPECT_EQ(together[i].located, apart[i].located);
      EXPECT_EQ(together[i].location.AsString(), apart[i].location.AsString());
      EXPECT_EQ(together[i].online, apart[i].online);
      EXPECT_EQ(together[i].writable, apart[i].writable);
    }
  }
  EXPECT_FALSE(engine.CanModifySet(16, std::vector<UINT>{1, 3}));
  EXPECT_TRUE(engine.CanModifySet(17, std::vector<UINT>{1, 3}));
  ::SetFileAttributesW(db.Folder().Win(u"files\\c.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A page's folder answers are kept across pages only while the file
// system's folder cache would give them, and only for the folder's location
// then: after each change a page answers as each file's own question does.
TEST(EngineObject, PagePlacesFollowTheFolderCacheAndTheFoldersLocation) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  VXFileSystem& fileSystem = *engine.FileSystem();
  const std::vector<UINT> page = {1, 3};
  const auto expectPlaces = [&](bool online, const char* step) {
    SCOPED_TRACE(step);
    std::vector<CRKEngine5::SFilePlace> places;
    engine.GetFilePlaces(page, places, true, true);
    ASSERT_EQ(places.size(), page.size());
    for (size_t i = 0; i < page.size(); ++i) {
      CRKURI location;
      ASSERT_EQ(engine.GetFileURI(page[i], location), 10001u);
      EXPECT_EQ(places[i].location.AsString(), location.AsString());
      EXPECT_EQ(places[i].online, online) << page[i];
      EXPECT_EQ(places[i].online, engine.IsFileOnline(page[i])) << page[i];
    }
  };
  expectPlaces(true, "on disk");
  std::filesystem::rename(db.Folder().Posix("files"), db.Folder().Posix("moved"));
  fileSystem.InvalidateCaches();
  expectPlaces(false, "moved away on disk, the caches emptied");
  expectPlaces(false, "asked again");
  // Catalogued at its new place, with nothing told to the file system.
  CRKFolder5 folder;
  ASSERT_EQ(engine.Catalog().LookupFolder(1, folder), 10001u);
  folder.URI().Set(db.Folder().Win(u"moved") + u"\\", true);
  ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);
  expectPlaces(true, "moved in the catalogue");
  std::filesystem::rename(db.Folder().Posix("moved"), db.Folder().Posix("files"));
  fileSystem.InvalidateCaches();
  expectPlaces(false, "moved back on disk, the caches emptied");
  std::filesystem::rename(db.Folder().Posix("files"), db.Folder().Posix("moved"));
  fileSystem.InvalidateCaches();
  expectPlaces(true, "there again, the caches emptied");
}

TEST(EngineObject, CacheManagerOpensBelowTheConfiguredFolder) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetUniqueIDStringForTesting(u"{0A1B2C3D-0000-1111-2222-333344445555}");
  const std::u16string configured = db.Folder().Win(u"cache");
  engine.VXPGetProperty(1100)->SetString(configured.c_str());
  ASSERT_TRUE(engine.InitCacheManager());
  const CString expected = CString(configured.c_str()) + u"\\{0A1B2C3D-0000-1111-2222-333344445555}\\";
  EXPECT_EQ(engine.CacheManager()->RootFolder(), expected);
  // Nobody logged in: a fixed word stands for the empty name.
  EXPECT_EQ(engine.CacheManager()->TempFolder(), expected + u"temp\\user\\");
  EXPECT_TRUE(std::filesystem::is_directory(db.Folder().Posix("cache/{0A1B2C3D-0000-1111-2222-333344445555}/temp")));
  db.ReadSettings([&](VXSettingsStore& store) {
    CString stored;
    EXPECT_TRUE(store.Get(u"deldb.cachefolder", stored, u""));
    EXPECT_EQ(stored, CString(configured.c_str()) + u"\\{0A1B2C3D-0000-1111-2222-333344445555}");
  });
}

TEST(EngineObject, CacheManagerFallsBackToTheTemporaryFolderAndAReadOnlyDatabaseRecordsNothing) {
  EngineObjectDatabase db(true);
  CRKEngine5& engine = db.Engine();
  engine.SetUniqueIDStringForTesting(u"{FALLBACK}");
  db.Folder().Write("plain", "not a folder");
  engine.VXPGetProperty(1100)->SetString(db.Folder().Win(u"plain\\cache").c_str());
  ASSERT_TRUE(engine.InitCacheManager());
  CString temp = VXFileSystem::GetTempPathW();
  VXFileSystem::AppendBackslash(temp);
  EXPECT_EQ(engine.CacheManager()->RootFolder(), temp + u"{FALLBACK}\\");
  EXPECT_NE(db.LogText().find("not found. Fall-back to"), std::string::npos);
  db.ReadSettings([](VXSettingsStore& store) { EXPECT_FALSE(store.Has(u"deldb.cachefolder")); });
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(plat::ToUtf8(std::u16string(temp.GetString()))) / "{FALLBACK}",
                              ec);
}

TEST(EngineObject, ThumbSpecIsStoredAndAFailedWriteKeepsTheOldOne) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  const CRKEngine5::SRKThumbInfoNew initial;
  EXPECT_EQ(initial.code, 100u);
  EXPECT_EQ(initial.width, 200);
  EXPECT_EQ(initial.mode, 1u);
  // No store attached: the write fails and the layout stays.
  CRKEngine5::SRKThumbInfoNew wide;
  wide.width = 320;
  wide.reserved[255] = 9;
  EXPECT_FALSE(engine.SetThumbSpec(wide));
  EXPECT_EQ(engine.ThumbSpec().width, 200);

  ASSERT_EQ(engine.BlobStore(CRKEngine5::eBlobThumbLayout).Attach(u"b4trkd5", true, &engine.DB()), 0);
  ASSERT_TRUE(engine.SetThumbSpec(wide));
  EXPECT_EQ(engine.ThumbSpec().width, 320);
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().c_str(), 1, true, true, true, 10), 0);
  CRKBlobStore store;
  ASSERT_EQ(store.Attach(u"b4trkd5", false, &other), 0);
  CRKMemFile stored(false, 512, 512);
  ASSERT_EQ(store.Get(1, stored), 0);
  ASSERT_EQ(stored.GetFileSize(), 280);
  EXPECT_EQ(std::memcmp(std::as_const(stored).GetBuffer(), &wide, 280), 0);
  store.Close();
  other.Close();
}

TEST(EngineObject, ReleaseMemoryClearsTheThumbnailCacheAboveLevelZero) {
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.CreateThumbCacheForTesting();
  engine.ThumbCache()->InsertForTesting(1, CSize(100, 100), 0, 1000);
  engine.ReleaseMemory(0);
  EXPECT_EQ(engine.ThumbCache()->GetCacheEntries(), 1u);
  engine.ReleaseMemory(1);
  EXPECT_EQ(engine.ThumbCache()->GetCacheEntries(), 0u);
  EXPECT_EQ(engine.ThumbCache()->GetCacheSize(), 0u);
}

TEST(EngineObject, DestructionWithQueuedEventsAndListenersIsClean) {
  VXEventQueueListener listener(0, 10);
  int delivered = 0;
  static int* s_delivered = nullptr;
  s_delivered = &delivered;
  VXEventQueueListenerCB callback(0, 5, [](const VXEvent*) { ++*s_delivered; });
  CTZLLogfile log;
  VXFileSystem fs;
  {
    CRKEngine5 engine(&log, nullptr, &fs);
    ASSERT_NE(engine.EventQueue(), nullptr);
    EXPECT_EQ(fs.EventQueue(), engine.EventQueue());
    ASSERT_TRUE(engine.EventQueue()->AddListener(&listener));
    ASSERT_TRUE(engine.EventQueue()->AddListener(&callback));
    for (UINT i = 0; i < 500; ++i) EXPECT_TRUE(engine.EQAdd(10000, 200 + i % 7, i, 0, u"text", nullptr, 0));
    VXEvent own(SEventID{10000, 999}, 1, 2, nullptr, nullptr, nullptr, 100, 0);
    EXPECT_TRUE(engine.EQAdd(&own));
    // Destroyed with the events waiting: the engine stops its queue first.
    engine.EventQueue()->RemoveListener(&listener);
  }
  // The file system no longer reports to the queue that went with the engine.
  EXPECT_EQ(fs.EventQueue(), nullptr);
}

// A panic raised on a worker thread never reaches the opener's callback;
// the queue gets the copy, and the flags the worker set are seen here.
TEST(EngineObjectThreads, PanicFromAnotherThreadGoesToTheQueue) {
  // A fixed zone: the log's clock on both threads then leaves the C library's zone name alone.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  EngineObjectDatabase db;
  CRKEngine5& engine = db.Engine();
  SCallbackLog callback;
  engine.SetOpenerForTesting(EngineObjectCallback, reinterpret_cast<DWORD_PTR>(&callback));
  std::thread worker([&] { engine.EnginePanic(PanicEvent(1)); });
  // Meanwhile this thread reads the shared flags and the idle time the worker may be writing.
  for (int i = 0; i < 1000; ++i) {
    engine.SetApplicationUIIdleTime(static_cast<DWORD>(i));
    (void)engine.IsEngineInPanic();
    (void)engine.IsDBDamaged();
  }
  worker.join();
  EXPECT_EQ(callback.calls, 0);
  EXPECT_TRUE(engine.IsEngineInPanic());
  EXPECT_TRUE(engine.IsDBDamaged());
  EXPECT_EQ(db.Queue().Seen(), (std::vector<EngineObjectSeen>{{80, 1, 7, 99999}}));
  EXPECT_EQ(engine.GetApplicationUIIdleTime(), 999u);
}

// Readers on other threads of the idle time, the panic and closing flags while the opener writes them.
TEST(EngineObjectThreads, SharedFlagsAreReadWhileWritten) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  CRKEngine5 engine;
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      DWORD last = 0;
      while (!stop.load()) {
        const DWORD now = engine.GetApplicationUIIdleTime();
        EXPECT_GE(now, last);
        last = now;
        (void)engine.IsEngineInPanic();
        (void)engine.ShuttingDown();
      }
    });
  for (DWORD i = 1; i <= 2000; ++i) engine.SetApplicationUIIdleTime(i);
  engine.EnginePanic(PanicEvent(2));
  engine.ResetEnginePanic();
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_FALSE(engine.IsEngineInPanic());
}

}  // namespace
