// The service's life on a real engine database in the test's folder: Start
// opens the two stores on the storage file (made with its folder), makes a
// new instance id, fills the all-files set only when read-only, adds the
// default user once and begins from the host's settings at every start;
// Stop empties sessions, ID lists, messages, the schema cache and the
// sorted orders kept while read-only; a failed
// start (application-data folder, schema file, storage database) answers
// false with its log line and message, and the object starts once the cause
// is gone. Also the small accessors and the root folder of the document root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/query/RKSortDefinition.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FileFaults.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/Paths.h"

namespace {


// A Windows path of the test folder as CString.
CString ServiceTestPath(const testsupport::TestFolder& dir, const char16_t* relative) {
  return wstest::Win(dir.Win(relative));
}

bool ServiceTestIsInstanceId(const std::string& id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i])) || std::islower(id[i]))
      return false;
  }
  return true;
}

// The table exists in the file, as a second opener finds it.
bool ServiceTestHasTable(const CString& file, const char16_t* table) {
  VXSettingsStore store;
  const bool open = store.Open(file, false, table, false);
  store.Close();
  return open;
}

class ServiceLife : public ::testing::Test {
 protected:
  wstest::Settings HostSettings(bool readOnly) const {
    wstest::Settings settings;
    settings.DBReadOnly = readOnly;
    settings.DefaultUser = u"guest";
    settings.StorageDBFileName = ServiceTestPath(dir_, u"store\\deeper\\storage.rkws");
    settings.DocumentRoot = u"web";
    return settings;
  }

  testsupport::TestFolder dir_;
};

TEST_F(ServiceLife, StartOpensTheStoresAndBeginsFromTheHostSettingsEachTime) {
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  EXPECT_FALSE(service.IsRunning());

  const wstest::Settings writable = HostSettings(false);
  ASSERT_TRUE(service.Start(writable)) << log.Text();
  EXPECT_TRUE(service.IsRunning());
  EXPECT_TRUE(dir_.Exists("store/deeper/storage.rkws"));
  EXPECT_TRUE(service.ServerStore() && service.ServerStore()->IsOpen());
  EXPECT_FALSE(service.ReadOnly());
  EXPECT_EQ(service.AllFilesCount(), 0u);  // filled only for a read-only service
  const std::string firstId = wstest::Utf8(service.ServerInstanceId());
  EXPECT_TRUE(ServiceTestIsInstanceId(firstId)) << firstId;
  ASSERT_EQ(service.Settings().Users.size(), 1u);
  const wstest::Settings::SUser& user = service.Settings().Users[0];
  EXPECT_EQ(wstest::Utf8(user.UserId), "guest");
  EXPECT_EQ(user.Role, wstest::Settings::SUser::RoleAdmin);
  EXPECT_TRUE(user.AppId.IsEmpty());
  EXPECT_TRUE(user.GroupNames.empty());
  EXPECT_TRUE(CRKWSConfig::CheckPassword(u"", user.PasswordHash));
  EXPECT_EQ(wstest::Utf8(service.RootFolder()).substr(wstest::Utf8(service.RootFolder()).size() - 5), "\\web\\");

  // The stores write into the storage file, under their own tables.
  {
    VXCriticalSectionLock lock(&service.CSServerStore());
    EXPECT_TRUE(service.ServerStore()->Set(u"probe.value", static_cast<__int64>(42)));
  }
  service.Stop();
  EXPECT_FALSE(service.IsRunning());
  EXPECT_FALSE(service.ServerStore()->IsOpen());
  for (const char16_t* table : {u"settings", u"RKWS"}) EXPECT_TRUE(ServiceTestHasTable(writable.StorageDBFileName, table));
  {
    VXSettingsStore server;
    ASSERT_TRUE(server.Open(writable.StorageDBFileName, false, u"RKWS", false));
    EXPECT_EQ(server.GetInt64(u"probe.value", 0), 42);
  }

  // Read-only: every file of the engine; a new id; still one default user.
  ASSERT_TRUE(service.Start(HostSettings(true))) << log.Text();
  EXPECT_TRUE(service.ReadOnly());
  EXPECT_EQ(service.AllFilesCount(), 4u);
  for (UINT id = 1; id <= 4; ++id) EXPECT_TRUE(service.AllFilesHas(id)) << id;
  EXPECT_NE(wstest::Utf8(service.ServerInstanceId()), firstId);
  EXPECT_TRUE(ServiceTestIsInstanceId(wstest::Utf8(service.ServerInstanceId())));
  EXPECT_EQ(service.Settings().Users.size(), 1u);
  EXPECT_NE(log.Text().find("Engine total files: 4"), std::string::npos);

  // With authentication the host's users stand alone.
  wstest::Settings authenticated = HostSettings(false);
  authenticated.Flags |= wstest::Settings::eFlagAuthentication;
  authenticated.Users.emplace_back(u"ann", CRKWSConfig::HashPasswordForTesting(u"pw", 2), u"");
  ASSERT_TRUE(service.Start(authenticated));
  ASSERT_EQ(service.Settings().Users.size(), 1u);
  EXPECT_EQ(wstest::Utf8(service.Settings().Users[0].UserId), "ann");
  EXPECT_FALSE(service.AllFilesCount());
  service.Stop();
}

TEST_F(ServiceLife, StopEmptiesWhatTheRunKeptAndTheNextStartSeesNone) {
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  ASSERT_TRUE(service.Start(HostSettings(true))) << log.Text();

  service.AddSession(u"t1", rkws::RoleUser);
  service.AddSession(u"t2", rkws::RoleAdmin);
  service.AddIDList(u"t1|picked", {3, 1});
  service.AddSystemMessage({u"db.filename", u"x", 1}, false);
  service.FillSchemaCache("{\"schema\": 1}");
  service.SetMaintenanceMode(true);
  ASSERT_EQ(service.SessionTokens().size(), 1u);

  EXPECT_TRUE(service.Stop());
  EXPECT_TRUE(service.SessionTokens().empty());
  EXPECT_TRUE(service.IDListKeys().empty());
  EXPECT_TRUE(service.MessageIds().empty());
  EXPECT_TRUE(service.SchemaCacheEmpty());
  EXPECT_EQ(service.AllFilesCount(), 0u);
  EXPECT_FALSE(service.MaintenanceMode());
  EXPECT_FALSE(service.IsRunning());
  EXPECT_TRUE(service.DiagnosisCanceled());

  service.AddSession(u"t3", rkws::RoleUser);
  service.AddIDList(u"t3|x", {1});
  service.AddSystemMessage({u"db.user-name", u"y", 1}, false);
  service.FillSchemaCache("{}");
  ASSERT_TRUE(service.Start(HostSettings(true)));
  EXPECT_TRUE(service.SessionTokens().empty());
  EXPECT_TRUE(service.IDListKeys().empty());
  // Only what this start raised: the catalogue's folder on a drive that is not mapped.
  EXPECT_EQ(service.MessageIds(), std::vector<std::string>{"drive.unavailable"});
  EXPECT_TRUE(service.SchemaCacheEmpty());
  COrvidaWebServices::SStats stats;
  ASSERT_TRUE(service.GetStats(stats));
  EXPECT_EQ(stats.RequestsProcessed, 0u);
  EXPECT_EQ(stats.WindowLength, 60000u);
  service.Stop();
}

// A failing start, then the same object once the cause is gone.
TEST_F(ServiceLife, FailedStartsAnswerFalseWithTheirReasonAndTheObjectRecovers) {
  if (!testsupport::InFreshProcess()) return;
  const std::string appData = wstest::UseAppDataBelow(dir_, false);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  wstest::Settings settings = HostSettings(false);
  auto storageMessages = [&] {
    std::vector<COrvidaWebServices::SSystemMessage> messages;
    service.GetSystemMessages(messages);
    std::vector<std::string> texts;
    for (const auto& m : messages)
      if (wstest::Utf8(m.Id) == "system.storage-db" && m.Flags == 9) texts.push_back(wstest::Utf8(m.Text));
    return texts;
  };

  // The application-data folder cannot be made: a file stands in its way.
  std::filesystem::create_directories(dir_.Posix("share"));
  dir_.Write("share/Quelltar", "not a folder");
  EXPECT_FALSE(service.Start(settings));
  const std::string noFolder = log.New();
  EXPECT_NE(noFolder.find("  Failed to access/create folder: " +
                                   wstest::Utf8(plat::DisplayPath(COrvidaWebServices::AppDataFolder().view()))),
            std::string::npos)
      << noFolder;
  EXPECT_FALSE(service.IsRunning());
  std::filesystem::remove(dir_.Posix("share/Quelltar"));

  // The folder is made, but holds no schema file.
  EXPECT_FALSE(service.Start(settings));
  EXPECT_TRUE(std::filesystem::is_directory(appData));
  const std::string noSchema = log.New();
  EXPECT_NE(noSchema.find("  Failed to accessfile: "), std::string::npos) << noSchema;
  EXPECT_TRUE(storageMessages().empty());
  wstest::UseAppDataBelow(dir_);

  // The storage folder cannot be written.
  std::filesystem::create_directories(dir_.Posix("locked"));
  ::chmod(dir_.Posix("locked").c_str(), 0500);
  settings.StorageDBFileName = ServiceTestPath(dir_, u"locked\\storage.rkws");
  {
    testsupport::ScopedPermissionChecks asAnyUser;
    EXPECT_FALSE(service.Start(settings));
  }
  EXPECT_NE(log.New().find("Failed to open/create the storage database. Check folder and file system permissions."),
            std::string::npos);
  ASSERT_EQ(storageMessages().size(), 1u);
  EXPECT_EQ(storageMessages()[0], "Unable to create the storage database '" + dir_.Posix("locked/storage.rkws") +
                                      "'. Make sre that the user under which Orvida WebServices is running has "
                                      "write access to that folder.");
  EXPECT_FALSE(dir_.Exists("locked/storage.rkws"));

  // No storage file named: no file in the current folder either.
  std::filesystem::create_directories(dir_.Posix("cwd"));
  ASSERT_EQ(::chdir(dir_.Posix("cwd").c_str()), 0);
  settings.StorageDBFileName.Empty();
  EXPECT_FALSE(service.Start(settings));
  EXPECT_NE(log.New().find("Failed to open/create the storage database."), std::string::npos);
  ASSERT_EQ(storageMessages().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Posix("cwd")));

  ::chmod(dir_.Posix("locked").c_str(), 0700);
  settings.StorageDBFileName = ServiceTestPath(dir_, u"locked\\storage.rkws");
  EXPECT_TRUE(service.Start(settings)) << log.Text();
  EXPECT_TRUE(service.IsRunning());
  EXPECT_TRUE(storageMessages().empty());
  service.Stop();
}

// A cache that answers Start as it is told, and counts its stops.
class ServiceTestCache : public CRKWSCacheBase {
 public:
  ServiceTestCache(COrvidaWebServices* owner, bool starts, std::vector<int>& calls, int slot)
      : CRKWSCacheBase(owner), starts_(starts), calls_(calls), slot_(slot) {}
  bool Start() override {
    calls_.push_back(slot_);
    return starts_;
  }
  bool Stop() override {
    calls_.push_back(-slot_);
    return true;
  }

 private:
  bool starts_;
  std::vector<int>& calls_;
  int slot_;
};

TEST_F(ServiceLife, ACacheThatFailsToStartStopsTheRestButLeavesTheServiceRunning) {
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  std::vector<int> calls;
  service.PutCache(COrvidaWebServices::eCacheFolder,
                   std::make_unique<ServiceTestCache>(&service, true, calls, COrvidaWebServices::eCacheFolder));
  service.PutCache(COrvidaWebServices::eCacheKeyword,
                   std::make_unique<ServiceTestCache>(&service, false, calls, COrvidaWebServices::eCacheKeyword));
  service.PutCache(COrvidaWebServices::eCacheGroup,
                   std::make_unique<ServiceTestCache>(&service, true, calls, COrvidaWebServices::eCacheGroup));
  EXPECT_FALSE(service.Start(HostSettings(false)));
  EXPECT_TRUE(service.IsRunning());
  EXPECT_EQ(service.SessionMonitor().ThreadId(), 0u);  // no worker after a failed cache
  // Start stopped the (stopped) caches first, then started them in table order up to the failing one.
  EXPECT_EQ(calls, (std::vector<int>{-1, -3, -5, 1, 3}));
  calls.clear();
  service.Stop();
  EXPECT_EQ(calls, (std::vector<int>{-1, -3, -5}));
  EXPECT_FALSE(service.IsRunning());
}

TEST(ServiceAccessors, VersionFoldersAndTheObjectsGiven) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, static_cast<COrvidaWebServices::EEnvironment>(7));
  EXPECT_EQ(service.GetProductVersion(), 1716u);
  EXPECT_EQ(service.LogFile(), log.Log());
  EXPECT_EQ(service.Engine(), nullptr);
  EXPECT_EQ(static_cast<DWORD>(service.Environment()), 7u);
  EXPECT_EQ(wstest::Utf8(COrvidaWebServices::DefaultUserName()), "RKWS_DEFAULT_USER");
  EXPECT_TRUE(service.ReadOnly());  // the settings' default
  service.SetOutputDelay(25);
  EXPECT_EQ(service.OutputDelay(), 25u);
  bool available = true;
  CString info;
  // The update checker is made with the object and has no answer before its first run.
  EXPECT_FALSE(service.GetUpdateInfo(available, info));
  EXPECT_FALSE(available);
  ASSERT_NE(service.UpdateChecker(), nullptr);
  EXPECT_EQ(wstest::Utf8(service.UpdateChecker()->Name()), "OrvidaWebServices.UpdateCheck");
  EXPECT_FALSE(service.UpdateChecker()->IsRunning());
  EXPECT_EQ(wstest::Utf8(COrvidaWebServices::ProductVersionText()), "17,1,6");
  const std::string appData = wstest::Utf8(COrvidaWebServices::AppDataFolder());
  EXPECT_GT(appData.size(), std::string("\\Quelltar\\Velmora\\RKWS\\").size());
  EXPECT_EQ(appData.substr(appData.size() - 23), "\\Quelltar\\Velmora\\RKWS\\");
}

TEST(ServiceAccessors, TheRootFolderOfTheDocumentRoot) {
  struct Case {
    const char16_t* root;
    const char* folder;
  };
  const Case cases[] = {
      {u"web", "C:\\srv\\web\\"},    {u"./web", "C:\\srv\\web\\"},      {u".\\web", ".\\web\\"},
      {u"D:web", "D:web\\"},         {u"C:\\www\\", "C:\\www\\"},       {u"C:\\www", "C:\\www\\"},
      {u"./a/./b", "C:\\srv\\a/b\\"}, {u"", "C:\\srv\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wstest::Utf8(wstest::ProbeService::MakeRootFolder(c.root, u"C:\\srv")), c.folder) << plat::ToUtf8(c.root);
}

// The first request after a read-only start finds every order of the API's
// sort terms sorted: Start returns with them in the cache, none left behind
// it to sort while requests are served.
TEST_F(ServiceLife, AReadOnlyStartReturnsWithEveryOrderSortedAhead) {
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  ASSERT_TRUE(service.Start(HostSettings(true))) << log.Text();
  EXPECT_TRUE(service.SortOrdersReady());
  const size_t ahead = service.SortCacheEntries();
  // The seven terms, and the default order unless it is one of them.
  EXPECT_GE(ahead, 7u);
  EXPECT_LE(ahead, 8u);
  for (const char16_t* term : {u"filename", u"smartfilename", u"extension", u"formatid", u"folder", u"size",
                               u"datetime"}) {
    SCOPED_TRACE(plat::ToUtf8(term));
    CRKSortDefinition definition;
    ASSERT_TRUE(service.CreateSortDef({CString(term)}, &definition));
    std::vector<UINT> all = *service.AllFileList();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(service.SortFileIds(all, definition, 0, 0, false), 10001u);
    EXPECT_EQ(service.SortCacheEntries(), ahead) << "sorted by the request, not found";
  }
  service.Stop();
}

TEST_F(ServiceLife, SortedOrdersAreKeptOnlyWhileReadOnlyAndStopDropsThem) {
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir_);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  const std::vector<UINT> ids = {4, 3, 2, 1};
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    ASSERT_TRUE(service.Start(HostSettings(readOnly))) << log.Text();
    // Read-only, the start sorts the whole catalogue's orders ahead; the list here is another.
    ASSERT_TRUE(testsupport::Eventually([&] { return service.SortOrdersReady(); }));
    const size_t ahead = service.SortCacheEntries();
    if (!readOnly) EXPECT_EQ(ahead, 0u);
    wstest::ReplyProbe request(&service);
    request.SetParam(u"sortby", std::vector<CString>{u"filename"}, false);
    auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    EXPECT_TRUE(service.JSONFiles(&request, ids, root, 0, 0, false)) << request.message;
    EXPECT_EQ(service.SortCacheEntries(), ahead + (readOnly ? 1u : 0u));
    service.Stop();
    EXPECT_EQ(service.SortCacheEntries(), 0u);
  }
}

}  // namespace
